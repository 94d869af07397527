// Lookups over the built-in tables, pens, text sizes and the small shared
// services.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/base/raster/canvas.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/text/wide_text.h"
#include "engine/render/style/draw_utils.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/style/text_measure.h"
#include "engine/render/view/view_state.h"
#include "style_fixture.h"

namespace style_test {
namespace {

// First record of the built-in group of flat level L (levels 0..3 map to
// groups 0..3 of the road records).
int group_start(int group_index) { return 21 + 16 * group_index; }

// Kinds 1, 4 and 5 index the same 640-entry line table, 2 the 128 areas and 3 the 128 points. The
// rows sit on the limits: index 639 is the last line and 640 gives null, as do a negative index
// and the kinds 0 and 6.
TEST_F(StyleTest, SymbolsByKindAndIndex) {
    struct row {
        int32_t kind, index;
        // Untyped because the three tables hold different symbol types. Comparing addresses also
        // proves that the table's own entry is returned, not an equal one elsewhere.
        const void* want;
    };
    const gvm_style_tables& t = tables();
    const row rows[] = {
        {1, 0, &t.lines[0]}, {4, 639, &t.lines[639]}, {5, 639, &t.lines[639]}, {5, 640, nullptr},
        {1, -1, nullptr},    {2, 127, &t.areas[127]}, {2, 128, nullptr},       {3, 0, &t.points[0]},
        {3, 128, nullptr},   {0, 0, nullptr},         {6, 0, nullptr},
    };
    for (const row& r : rows)
        EXPECT_EQ(gvm_md_get_symbol(ctx.get(), r.kind, r.index), r.want) << r.kind << "/" << r.index;
}

// Finding is lenient and looking up is strict. Group 1 starts at 21 + 16 * 1 = 37 and its class
// 160 is record 46: class 260 still finds 46, but its lookup returns -1 with three zero symbols.
// An unmatched class in a valid start falls back to the start record itself. The last group
// differs in that class 999 there looks up with result 0, again with zero symbols.
TEST_F(StyleTest, RenderRecordsFoundAndLookedUpExactly) {
    struct row {
        const char* what;
        int32_t start, cls, level, kind;
        int find;  // record index found, -1 null
        int32_t lookup;
        std::array<int32_t, 3> symbols;  // line, outline, perspective
    };
    const gvm_style_tables& t = tables();
    const row rows[] = {
        {"class 260 finds its group's 160", group_start(1), 260, 1, 5, group_start(1) + 9, -1, {0, 0, 0}},
        {"exact class in the group", group_start(1), 160, 1, 4, group_start(1) + 9, 0, {57, 441, 249}},
        {"no match ends at the next group", group_start(1), 999, 1, 5, group_start(1), -1, {0, 0, 0}},
        {"no match ends at the last record", group_start(11), 999, 12, 5, group_start(11), 0, {0, 0, 0}},
        {"kind 1 ignores start and level", 7, 10001, 9, 1, 5, 0, {10, -1, 10}},
        {"kind 1 without a match: first record", 0, 999, 0, 1, 0, -1, {0, 0, 0}},
        {"level past the levels", group_start(2), 151, 13, 5, group_start(2), -1, {0, 0, 0}},
        {"start past the records", 213, 151, 0, 5, -1, -1, {0, 0, 0}},
        {"negative start", -1, 151, 0, 5, -1, -1, {0, 0, 0}},
        {"kind 2 has no records", 0, 1, 0, 2, -1, -1, {0, 0, 0}},
        {"start in another group", group_start(3), 151, 0, 5, group_start(3), -1, {0, 0, 0}},
    };
    for (const row& r : rows) {
        const gvm_render_record* found = gvm_md_find_render_record(ctx.get(), r.start, r.cls, r.level, r.kind);
        // A start outside the records, or kind 2, must give null; other misses still give a usable
        // record pointer.
        EXPECT_EQ(found, r.find < 0 ? nullptr : &t.records[r.find]) << r.what;
        // Starts at 7 so that a failing lookup is seen to write its zeros, not merely to leave the
        // outputs alone.
        std::array<int32_t, 3> got{7, 7, 7};
        EXPECT_EQ(gvm_md_lookup_render_symbols(ctx.get(), r.start, r.cls, r.level, r.kind, &got[0], &got[1], &got[2]),
                  r.lookup)
            << r.what;
        EXPECT_EQ(got, r.symbols) << r.what;
    }
}

// A missing key returns -1 but still stores a usable default index: 0 for areas and 2 for points,
// the latter being the entry that point key 0 maps to. Keys are not indices: area key 11 maps to
// 10, and 20001 follows it at 11.
TEST_F(StyleTest, ClassKeysAndTheirMissingDefaults) {
    struct row {
        bool area;
        uint32_t key;
        int32_t result, index;
    };
    const row rows[] = {{true, 1, 0, 0},      {true, 11, 0, 10},   {true, 20001, 0, 11}, {true, 20003, 0, 13},
                        {true, 20004, -1, 0}, {false, 5000, 0, 0}, {false, 0, 0, 2},     {false, 72, 0, 11},
                        {false, 5004, -1, 2}, {false, 9999, -1, 2}};
    for (const row& r : rows) {
        // No row expects -5, so an index left unwritten on a miss would show.
        int32_t index = -5;
        const int32_t got = r.area ? gvm_md_area_symbol_index(ctx.get(), r.key, &index)
                                   : gvm_md_point_symbol_index(ctx.get(), r.key, &index);
        EXPECT_EQ(got, r.result) << r.key;
        EXPECT_EQ(index, r.index) << r.key;
    }
    // The pointer form hides the miss: it returns the default area, not null.
    EXPECT_EQ(gvm_md_area_symbol_for_key(ctx.get(), 20004), &tables().areas[0]);
    // The search is bounded by this count, so key 1, found above, now misses and gets the default
    // index.
    tables().area_class_count = 0;
    int32_t index = -5;
    EXPECT_EQ(gvm_md_area_symbol_index(ctx.get(), 1, &index), -1);
    EXPECT_EQ(index, 0);
}

// The palettes cover indices 0 to 255. Outside that range the colour is black in mode 0 and white
// in mode 1, as 300, -1 and 256 show. Index 13 has a different colour in the two modes.
TEST_F(StyleTest, ColoursFollowTheDisplayModeAlsoThroughTheCanvasPen) {
    struct row {
        int32_t index;
        int16_t mode;
        uint32_t colour;
    };
    const row rows[] = {{300, 0, 0x000000},
                        {300, 1, 0xFFFFFF},
                        {-1, 1, 0xFFFFFF},
                        {256, 0, 0},
                        {13, 0, 0x886677},
                        {13, 1, 0x4C7F99},
                        {255, 1, tables().night_palette[255]}};
    gvm_canvas& canvas = state()->canvas;
    for (const row& r : rows) {
        // The mode is shared state that the colour lookup and the pen both read, so it is set
        // before either of them runs.
        gvm_md_set_day_night(r.mode);
        EXPECT_EQ(gvm_md_class_colour(r.index), r.colour) << r.index << " mode " << r.mode;
        const gvm_line_symbol pen{static_cast<int16_t>(r.index), 3, 0, -1};
        gvm_md_set_line_pen(&pen);
        // The lookup returns a 24-bit colour while the canvas stores RGB565, hence the conversion
        // of the expected value.
        EXPECT_EQ(canvas.pen_colour, gvm_gdi_colour_to_rgb565(r.colour)) << r.index << " mode " << r.mode;
        EXPECT_EQ(canvas.outline_colour, 0xFFFF);
        EXPECT_EQ(canvas.pen_width, 3);
    }
}

// Follows a class through its record to the line symbol and on to the canvas. Class 10001 is
// record 5, whose line symbol is 10 and whose outline is -1, so the first call leaves an outline
// width of 0. The later steps edit that same record, so their order matters.
TEST_F(StyleTest, ClassPenTakesLineAndOutlineSymbols) {
    gvm_canvas& canvas = state()->canvas;
    const gvm_view_record flat = record(5000, 0);
    ASSERT_EQ(gvm_md_set_class_pen(&flat, 10001), 0);  // line symbol 10: colour 152, width 6
    EXPECT_EQ(canvas.pen_colour, gvm_gdi_colour_to_rgb565(tables().day_palette[152]));
    EXPECT_EQ(canvas.pen_width, 7);
    EXPECT_EQ(canvas.outline_colour, 0xFFFF);
    EXPECT_EQ(canvas.outline_width, 0);

    // A record with an outline: the route's class gets symbol 3's outline.
    tables().records[5].outline_switch = 1;
    tables().records[5].outline_symbol = 3;  // colour 47, width 1 ... widened below
    tables().lines[3].width = 12;
    ASSERT_EQ(gvm_md_set_class_pen(&flat, 10001), 0);
    EXPECT_EQ(canvas.outline_colour, gvm_gdi_colour_to_rgb565(tables().day_palette[47]));
    // Half the difference between the two line widths, rounded up: 12 - 6 = 6 gives 7 / 2 = 3 in
    // integer division.
    EXPECT_EQ(canvas.outline_width, 3);  // (12 - 6 + 1) / 2

    // A class without a record takes the first record's pen; no records, no pen.
    ASSERT_EQ(gvm_md_set_class_pen(&flat, 99999), 0);
    // Here an unknown class counts as success, unlike in the strict symbol lookup, and draws with
    // record 0's colour.
    EXPECT_EQ(canvas.pen_colour, gvm_gdi_colour_to_rgb565(tables().day_palette[45]));
    // Kept so the count can be put back; the check after it needs record 5 to be found again.
    const int16_t records = tables().record_count;
    tables().record_count = 0;
    EXPECT_EQ(gvm_md_set_class_pen(&flat, 10001), -1);
    tables().record_count = records;
    tables().records[5].line_symbol = -1;  // no line symbol: nothing changes
    // A marker width: the call reports success, and 99 surviving shows that the pen was not
    // touched.
    canvas.pen_width = 99;
    EXPECT_EQ(gvm_md_set_class_pen(&flat, 10001), 0);
    EXPECT_EQ(canvas.pen_width, 99);

    gvm_md_set_slot_area_style(1, &tables().areas[13]);
    const gvm_gdi_draw_style s = gvm_gdi_get_draw_style(1);
    // The mask clears bit 19, which 0xE1B5AA does not have set, so the expected value equals the
    // colour itself. Fill and pen share it.
    EXPECT_EQ(s.fill_colour, 0xE1B5AAu & 0xF7FFFFu);
    EXPECT_EQ(s.pen_colour, 0xE1B5AAu & 0xF7FFFFu);
    EXPECT_EQ(s.pen_width, 1);
}

// In perspective a line's width depends on the screen row, so the pen also fills a width per row.
// The bottom row is nearest to the viewer and must come out wider than one just below the top row.
TEST_F(StyleTest, ClassPenInPerspectiveSetsTheRowWidths) {
    const gvm_view_record v = record(5000, 0, 1, 60);
    ASSERT_EQ(v.mode, GVM_VIEW_PERSPECTIVE);
    gvm_canvas& canvas = state()->canvas;
    // Cleared first so that the widths compared below come from this call and not from an earlier
    // pen.
    std::memset(canvas.row_widths, 0, sizeof canvas.row_widths);
    ASSERT_EQ(gvm_md_set_class_pen(&v, 10001), 0);
    EXPECT_EQ(canvas.perspective, 1);
    EXPECT_GT(canvas.row_widths[v.bottom], canvas.row_widths[v.top_row + 1]);
}

// Units up to U+00FF take half the font size and those above take the full size. At code 3, size
// 16, three letters and two ideographs give 3 * 8 + 2 * 16 = 56; at code 1, size 12, U+00FF and
// U+0100 give 6 + 12. Code 0 shares size 16 with codes 3 and 4.
TEST(TextMeasure, SizeCodesAndWidths) {
    const int32_t codes[][2] = {{1, 12}, {2, 14}, {3, 16}, {4, 16}, {5, 20}, {10, 24}, {20, 28}, {30, 32}, {0, 16}};
    for (const auto& c : codes) EXPECT_EQ(gvm_md_font_size(c[0]), c[1]) << c[0];

    struct row {
        const char16_t* text;
        // The capacity is in bytes, two per unit: 8 bytes hold three units and the terminator, 3
        // bytes hold the terminator alone, and 1 byte holds nothing, so the call returns 0 and
        // leaves width and height as they were.
        int32_t code, buffer_bytes, result, width, height;
        const char16_t* copied;
    };
    const row rows[] = {
        {u"abc\u4E2D\u6587", 3, 64, 1, 56, 16, u"abc\u4E2D\u6587"},
        {u"abc\u4E2D\u6587", 3, 8, 1, 24, 16, u"abc"},  // cut to 3 units and the terminator
        {u"\u00FF\u0100", 1, 64, 1, 6 + 12, 12, u"\u00FF\u0100"},
        {nullptr, 3, 64, 1, 0, 0, u""},
        {u"abc", 3, 1, 0, -1, -1, u""},
        {u"abc", 3, 3, 1, 0, 16, u""},
    };
    for (const row& r : rows) {
        std::array<char16_t, 32> buffer;
        // Filled with a visible letter so that the terminator must come from the call.
        buffer.fill(u'x');
        int32_t w = -1, h = -1;
        EXPECT_EQ(gvm_md_measure_text(r.text, r.code, buffer.data(), r.buffer_bytes, &w, &h), r.result);
        EXPECT_EQ(w, r.width);
        EXPECT_EQ(h, r.height);
        // With less than one unit of room no terminator can be written, and reading the buffer as
        // a string would run past its end.
        if (r.buffer_bytes >= 2) {
            EXPECT_EQ(std::u16string(buffer.data()), std::u16string(r.copied));
        }
    }
    EXPECT_EQ(gvm_md_text_length(u"abc"), 3);
    EXPECT_EQ(gvm_md_text_length(nullptr), 0);
    EXPECT_EQ(gvm_md_text_is_empty(u""), 1);
    EXPECT_EQ(gvm_md_text_is_empty(nullptr), 1);
    EXPECT_EQ(gvm_md_text_is_empty(u"a"), 0);
}

// Box b gets width 20 + b, so the returned width tells which box was chosen. The band limits count
// from the top row: with top_row 100 they fall on rows 150 and 250. In mode 3, row 249 still gives
// box 1 while row 250 gives box 2, so a limit row belongs to the band below it. Modes 0 and 4 give
// box 2 at row 120.
TEST_F(StyleTest, LabelBoxesByViewAndBand) {
    gvm_view_state* st = state();
    for (int16_t b = 0; b < 3; ++b) st->label_styles.box_sizes[b] = {static_cast<int16_t>(20 + b), 30};
    gvm_view_record v = record(5000, 0, 1, 60);
    v.top_row = 100;
    st->bands = {0, 50, 3, 150, 2};  // band 0 ends 50 rows below the top, band 1 at 150
    struct row {
        uint16_t mode;
        int32_t y;
        int16_t width;
    };
    const row rows[] = {{0, 120, 22}, {1, 120, 21}, {1, 140, 21}, {1, 260, 22}, {2, 120, 20},
                        {2, 160, 21}, {3, 249, 21}, {3, 250, 22}, {4, 120, 22}};
    for (const row& r : rows) {
        st->bands.mode = r.mode;
        gvm_size_pair p{};
        EXPECT_EQ(gvm_md_label_box_size(&p, &v, 0, r.y)->width, r.width) << "mode " << r.mode << " row " << r.y;
    }
    const gvm_view_record flat = record(5000, 0);
    gvm_size_pair p{};
    // A flat view ignores the band boxes and uses the icon size, which is 16 wide until one is
    // set.
    EXPECT_EQ(gvm_md_label_box_size(&p, &flat, 0, 0)->width, 16);
    // The size is packed with the height in the high 16 bits and the width in the low 16.
    ASSERT_EQ(gvm_md_set_icon_size(ctx.get(), (24u << 16) | 20u), 0);
    gvm_md_label_box_size(&p, &flat, 0, 0);
    EXPECT_EQ(p.width, 20);
    EXPECT_EQ(p.height, 24);
}

// Index 0 is the oldest sample kept. With room for three, pushing AB and then CD overwrites A and
// reads back as BCD. The samples live in the caller's storage, which must outlive the ring's use.
TEST(DrawUtils, RingKeepsTheNewest) {
    std::array<char, 3> storage{};
    gvm_sample_ring ring{};
    ASSERT_EQ(gvm_md_ring_init(&ring, storage.data(), 3, 1), 0);
    char c = 0;
    EXPECT_EQ(gvm_md_ring_get(&ring, 0, &c), -1);
    ASSERT_EQ(gvm_md_ring_push(&ring, "AB", 2), 0);
    EXPECT_EQ(gvm_md_ring_get(&ring, 1, &c), 0);
    EXPECT_EQ(c, 'B');
    ASSERT_EQ(gvm_md_ring_push(&ring, "CD", 2), 0);
    std::string got;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(gvm_md_ring_get(&ring, i, &c), 0);
        got += c;
    }
    EXPECT_EQ(got, "BCD");
    EXPECT_EQ(gvm_md_ring_get(&ring, 3, &c), -1);
    // A push of zero samples succeeds, whereas a null ring or one with no capacity is refused.
    EXPECT_EQ(gvm_md_ring_push(&ring, "E", 0), 0);
    EXPECT_EQ(gvm_md_ring_push(nullptr, "E", 1), -1);
    gvm_sample_ring empty{};
    gvm_md_ring_init(&empty, storage.data(), 0, 1);
    EXPECT_EQ(gvm_md_ring_push(&empty, "E", 1), -1);
}

// Wide text compares by unsigned code unit, so U+FFFF sorts after U+0041, and null sorts before
// text. Results there are exactly -1, 0 or 1.
TEST(DrawUtils, ComparatorsAndOffsets) {
    struct row {
        const char16_t *a, *b;
        int32_t want;
    };
    const row rows[] = {{u"abc", u"abc", 0}, {u"ab", u"abc", -1}, {u"abd", u"abc", 1}, {u"\uFFFF", u"\u0041", 1},
                        {nullptr, u"a", -1}, {u"a", nullptr, 1},  {u"", u"", 0}};
    for (const row& r : rows) EXPECT_EQ(gvm_md_compare_wide_text(r.a, r.b), r.want);
    const uint32_t a[2] = {5, 9}, b[2] = {7, 9}, c[2] = {1, 2};
    // The second id is compared first and the first id breaks ties. Against b the second ids are
    // equal, so 5 - 7 = -2; against c they differ, so the result is 9 - 2 = 7.
    EXPECT_EQ(gvm_md_compare_id_pair(a, b), -2);
    EXPECT_EQ(gvm_md_compare_id_pair(a, c), 7);
    const uint32_t big[2] = {0, 0x80000001u};
    // The result is the unsigned difference cast to signed, here 0x7FFFFFFF, the largest positive
    // value.
    EXPECT_EQ(gvm_md_compare_id_pair(big, c), static_cast<int32_t>(0x80000001u - 2u));
    gvm_rect r{1, 2, 3, 4};
    EXPECT_EQ(gvm_md_offset_rect(&r, 10, -1), 1);
    EXPECT_EQ(r.left, 11);
    EXPECT_EQ(r.right, 13);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.bottom, 3);
    int32_t x = 5, y = 6;
    EXPECT_EQ(gvm_md_offset_point(&x, &y, -5, 4), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 10);
}

}  // namespace
}  // namespace style_test
