// The portrait (240x320, 240x400, 480x640) and small landscape (320x240,
// 400x234, 400x240, 480x234) tables: their values over fixture skins whose
// image sizes each test chooses, what a skin change moves, the
// configuration variants, what a run keeps from the run before, 480x234
// against the wide rows written from it, and every shared, map, route,
// text-entry, dialogs, settings, help, search, address-book and history
// field with a value (or kept with its reason) and on the screen with the
// demo kit's skins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hmi/layout/layout.h"
#include "hmi/toolkit/input/keyboard.h"
#include "hmi/toolkit/layout_init.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "tests/hmi/layout/layout_test_support.h"
#include "tools/layoutgen/lib/layout_model.h"

namespace {

namespace lg = gvm_layoutgen;

constexpr const char* k_seven[] = {"240x320", "240x400", "480x640", "320x240", "400x234", "400x240", "480x234"};

bool ps_family_of_this_work(const std::string& family) {
    return family == "shared" || family == "map" || family == "route" || family == "text-entry" ||
           family == "dialogs" || family == "settings" || family == "help" || family == "search" ||
           family == "addressbook" || family == "history";
}

// The generator's model of the three table files, parsed once.
const lg::program& ps_program() {
    static const lg::program prog = [] {
        lg::program p;
        lg::layout_error err;
        EXPECT_TRUE(lg::parse_groups(layout_test::read_text(layout_test::tables_dir() + "groups.layout"),
                                     "groups.layout", p, err))
            << err.text();
        for (const char* f : {"wide.layout", "portrait.layout", "small.layout"})
            EXPECT_TRUE(lg::parse_tables(layout_test::read_text(layout_test::tables_dir() + f), f, p, err))
                << err.text();
        return p;
    }();
    return prog;
}

const lg::table_decl* ps_table(const std::string& name) {
    for (const lg::table_decl& t : ps_program().tables)
        if (t.name == name) return &t;
    return nullptr;
}

// The fixture skin with image entry K (at record offset 8K) set by number.
struct ps_skin : layout_test::fixture_skin {
    ps_skin& entry(int k, int w, int h) {
        image(8 * k, w, h);
        return *this;
    }
    gvm_layout_input input(const char* table, int orientation = 1) const {
        gvm_layout_input in = fixture_skin::input(table);
        in.orientation = static_cast<int16_t>(orientation);
        return in;
    }
};

struct ps_set {
    gvm_layout_set set{};
    gvm_layout_apart apart{};
};

// A pair of 16-bit layout fields (or numbers) to compare as one.
std::pair<int, int> ps_xy(int a, int b) { return {a, b}; }

void ps_run(const char* table, const gvm_layout_input& in, ps_set& s) {
    const gvm_layout_table_info* t = gvm_layout_find_table(table);
    ASSERT_NE(t, nullptr) << table;
    t->run(in, s.set, s.apart);
}

// Whether an expression reads a skin image size or colour word, directly or
// through a field the run assigned before from one.
bool ps_reads_skin(const lg::expr& e, const std::set<int>& skin_slots) {
    switch (e.kind) {
        case lg::expr_kind::skin_w:
        case lg::expr_kind::skin_h:
        case lg::expr_kind::colour:
            return true;
        case lg::expr_kind::field:
            return skin_slots.count(lg::slot_of(ps_program(), e.ref.group, e.ref.instance, e.ref.field, e.ref.index,
                                                e.ref.part)) > 0;
        default:
            return (e.a && ps_reads_skin(*e.a, skin_slots)) || (e.b && ps_reads_skin(*e.b, skin_slots));
    }
}

}  // namespace

// Loading skin B after skin A on the same display changes only fields the
// table computes from image sizes and colours (some of those cancel out:
// a box centred by half the image's width on either side stays), and
// every colour; on the displays both families serve, the map view margin
// follows its table: 4 on 320x240 (the 240x320 and 320x240 tables), 0 on
// 400x240 after a cold start in either family.
TEST(PortraitAndSmallTables, SkinAndDisplayCases) {
    for (const char* table : k_seven) {
        const lg::table_decl* decl = ps_table(table);
        ASSERT_NE(decl, nullptr) << table;
        std::set<int> skin_slots;
        for (const lg::assignment& as : decl->assignments)
            if (ps_reads_skin(*as.value, skin_slots))
                skin_slots.insert(as.slot);
            else
                skin_slots.erase(as.slot);
        ps_skin a, b;
        uint32_t seed = 7;
        for (int k = 0; k < 25392 / 8; ++k) {
            seed = seed * 1103515245u + 12345u;
            a.entry(k, 20 + k % 37, 10 + k % 23);
            b.entry(k, 61 + static_cast<int>(seed >> 20) % 41, 35 + static_cast<int>(seed >> 12) % 29);
        }
        for (int k = 0; k < 76; ++k) b.colours[k] = 0x00F0F0F0u - a.colours[k];
        ps_set s;
        ps_run(table, a.input(table), s);
        const ps_set after_a = s;
        ps_run(table, b.input(table), s);
        size_t count = 0;
        const gvm_layout_field_info* fields = gvm_layout_fields(&count);
        int moved = 0;
        for (size_t f = 0; f < count; ++f) {
            const bool changed =
                gvm_layout_field_value(s.set, s.apart, f) != gvm_layout_field_value(after_a.set, after_a.apart, f);
            const bool from_skin = skin_slots.count(static_cast<int>(f)) > 0;
            if (changed) {
                EXPECT_TRUE(from_skin) << table << ": " << layout_test::field_name(fields[f]);
            }
            if (from_skin && fields[f].role == GVM_LAYOUT_COLOUR) {
                EXPECT_TRUE(changed) << table << ": " << layout_test::field_name(fields[f]);
            }
            moved += changed;
        }
        EXPECT_GT(moved, 30) << table;
    }

    struct display {
        bool portrait;
        int w, h, cls;
        const char* table;
        int margin;
    } displays[] = {
        {true, 320, 240, 1, "240x320", 4},  {false, 320, 240, 1, "320x240", 4}, {true, 240, 320, 0, "240x320", 4},
        {false, 240, 320, 0, "320x240", 4}, {true, 400, 240, 7, "240x400", 0},  {false, 400, 240, 7, "400x240", 0},
        {true, 640, 480, 4, "480x640", 5},  {false, 400, 234, 2, "400x234", 0}, {false, 480, 234, 3, "480x234", 0},
    };
    for (const display& d : displays) {
        const gvm_layout_initialiser init = gvm_hmi_choose_layout(d.portrait, d.w, d.h, d.cls);
        ASSERT_NE(init.run, nullptr) << d.table;
        EXPECT_STREQ(init.name, d.table);
        gvm_hmi_reset_skin_loaders();  // the set as at start-up: all zero
        init.run();
        EXPECT_EQ(gvm_hmi_layout_apart().MapViewLayout.panel_margin, d.margin) << d.table;
        const gvm_layout_table_info* t = gvm_layout_find_table(d.table);
        EXPECT_EQ(gvm_hmi_layout_set().DisplayLayout.width, t->width) << d.table;
        EXPECT_EQ(gvm_hmi_layout_set().DisplayLayout.height, t->height) << d.table;
    }
    gvm_hmi_reset_skin_loaders();
}

// The Parts' edge cases over the fixture skin.
TEST(PortraitAndSmallTables, EdgeCases) {
    ps_skin skin;
    skin.entry(1434, 50, 40).entry(1438, 50, 40).entry(1442, 50, 40).entry(871, 50, 40).entry(1120, 200, 36);
    skin.entry(1465, 50, 40).entry(829, 40, 30);
    // The title bar and the bottom hint span the portrait layouts.
    for (const char* table : {"240x320", "240x400", "480x640"}) {
        ps_set s;
        ps_run(table, skin.input(table), s);
        EXPECT_EQ(s.set.TitleBarLayout.bar_width, s.set.DisplayLayout.width) << table;
        EXPECT_EQ(s.set.BottomHintLayout.text_width, s.set.DisplayLayout.width) << table;
    }
    // 240x400 after 240x320 keeps the map view margin (240x400 leaves it)
    // and gives the zoom tick step 240x320's 20 of its own.
    {
        ps_set s;
        ps_run("240x320", skin.input("240x320"), s);
        ps_run("240x400", skin.input("240x400"), s);
        EXPECT_EQ(s.apart.MapViewLayout.panel_margin, 4);
        EXPECT_EQ(s.set.MapZoomLayout.zoom_step, 20);
        ps_set cold;
        ps_run("240x400", skin.input("240x400"), cold);
        EXPECT_EQ(cold.apart.MapViewLayout.panel_margin, 0);
        EXPECT_EQ(cold.set.MapZoomLayout.zoom_step, 20);
    }
    // 400x234 chains the main map's bottom row by image widths.
    for (int w : {50, 64}) {
        ps_skin wide = skin;
        wide.entry(1434, w, 40).entry(1438, w, 40).entry(1442, w, 40);
        ps_set s;
        ps_run("400x234", wide.input("400x234"), s);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(s.set.MainMapLayout.button_x[9 + i], i * w) << "button " << 9 + i;
    }
    // 320x240: the orientation moves the browse screen's button 14 and the
    // main map's button 13 (4 right, 40 up but on landscape).
    for (int orientation : {1, 0, -1}) {
        ps_set s;
        ps_run("320x240", skin.input("320x240", orientation), s);
        const bool landscape = orientation == 1;
        EXPECT_EQ(s.set.MapBrowseLayout.button_x[14], landscape ? 162 : 166) << orientation;
        EXPECT_EQ(s.set.MapBrowseLayout.button_y[14], landscape ? 130 : 90) << orientation;
        EXPECT_EQ(s.set.MainMapLayout.button_x[13], landscape ? 162 : 166) << orientation;
        EXPECT_EQ(s.set.MainMapLayout.button_y[13], 240 - 30 - 38 - (landscape ? 0 : 40)) << orientation;
    }
    // 240x400's bottom rows sit at y = 370 whatever the skin.
    for (int h : {30, 40, 55}) {
        ps_skin tall = skin;
        for (int entry : {1434, 1438, 1442, 871, 1465, 859, 863, 867}) tall.entry(entry, 50, h);
        ps_set s;
        ps_run("240x400", tall.input("240x400"), s);
        for (int i = 9; i <= 12; ++i) {
            EXPECT_EQ(s.set.MainMapLayout.button_y[i], 370) << h;
            EXPECT_EQ(s.set.ShortcutMapLayout.button_y[i], 370) << h;
            EXPECT_EQ(s.set.PointMapLayout.button_y[i], 370) << h;
        }
        ps_run("240x320", tall.input("240x320"), s);
        EXPECT_EQ(s.set.MainMapLayout.button_y[9], 320 - h);
        ps_run("480x640", tall.input("480x640"), s);
        EXPECT_EQ(s.set.MainMapLayout.button_y[12], 640 - h);
    }
    // 480x640: the main map's bottom buttons follow one another.
    {
        ps_skin chain = skin;
        chain.entry(1434, 90, 60).entry(1438, 110, 60).entry(1442, 70, 60);
        ps_set s;
        ps_run("480x640", chain.input("480x640"), s);
        EXPECT_EQ(s.set.MainMapLayout.button_x[10], 90);
        EXPECT_EQ(s.set.MainMapLayout.button_x[11], 200);
        EXPECT_EQ(s.set.MainMapLayout.button_x[12], 270);
    }
    // The route detail rows after a cold start.
    struct rows {
        const char* table;
        int first, gap;
    } cases[] = {{"240x320", 320 - 36 - 190, 0}, {"240x400", 112, 0}, {"480x640", 138, 5}};
    for (const rows& c : cases) {
        ps_set s;
        ps_run(c.table, skin.input(c.table), s);
        const auto& d = s.set.RouteDetailLayout;
        EXPECT_EQ(d.row_y, c.first) << c.table;
        EXPECT_EQ(d.rows, 3) << c.table;
        EXPECT_EQ(d.row_y + 2 * (36 + d.row_gap), c.first + 2 * (36 + c.gap)) << c.table;
    }
    // No table assigns the gesture help; the full-width guidance panels of
    // the portrait tables and 400x240 take 800x480's and 400x234's places.
    for (const char* table : k_seven) {
        ps_set s;
        ps_run(table, skin.input(table), s);
        const auto& g = s.set.GestureHelpLayout;
        EXPECT_EQ(g.box_x | g.box_y | g.box_width | g.box_height, 0) << table;
        EXPECT_GT(s.set.DistanceTextLayout.full_width, 0) << table;
        EXPECT_GT(s.set.HighwayPanelLayout.full_width, 0) << table;
        EXPECT_GT(s.set.ProgressBarLayout.full_x, 0) << table;
    }
}

// The display clips a touch zone that nothing draws: hot area 8 over the
// clock may run past the right edge as the tables give it, a drawn element
// may not; the page number's box, in which the number is centred, ends at
// the right edge of 480x640 (the given 82 ran it 8 pixels past).  The
// hot areas of the 3D browse button help, laid over a picture and never
// drawn, are touch zones too.
TEST(PortraitAndSmallTables, TouchZonesCountAsTheDisplayClipsThem) {
    struct rect {
        int x, y, w, h;
        bool zone, on;
    } cases[] = {
        {169, 262, 71, 22, false, true}, {169, 262, 75, 22, false, false}, {169, 262, 75, 22, true, true},
        {210, 262, 75, 22, true, false}, {-1, 262, 75, 22, true, false},   {169, 310, 75, 22, true, false},
        {239, 319, 0, 0, false, true},   {240, 100, 0, 0, true, false},    {0, 0, 240, 320, false, true},
    };
    for (const rect& c : cases)
        EXPECT_EQ(gvm_layout_on_screen(c.x, c.y, c.w, c.h, c.zone, 240, 320), c.on)
            << c.x << ", " << c.y << " " << c.w << " x " << c.h << (c.zone ? " zone" : "");
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    std::set<std::string> zones;
    for (size_t f = 0; f < count; ++f)
        if (fields[f].zone) zones.insert(std::string(fields[f].group) + "." + fields[f].element);
    EXPECT_EQ(zones, (std::set<std::string>{"MapHotAreasLayout.status", "MapHotAreasLayout.turn_box",
                                            "MapHotAreasLayout.turn_icon", "MapHotAreasLayout.volume_zone",
                                            "ThreeDButtonHelpLayout.hot_area"}));
    ps_skin skin;
    ps_set s;
    ps_run("240x320", skin.input("240x320"), s);
    const auto& h = s.set.MapHotAreasLayout;
    EXPECT_EQ(h.status_x + h.status_width, 244);
    ps_run("480x640", skin.input("480x640"), s);
    EXPECT_EQ(s.set.PageNumberLayout.box_x, 406);
    EXPECT_EQ(s.set.PageNumberLayout.box_x + s.set.PageNumberLayout.box_width, 480);
    // The route detail area lies beside the next-maneuver panel image of the
    // demo skins (given that a list row's size it lay 30 pixels on the
    // 800x480 screen).
    for (const auto& [table, resolution_class] :
         {std::pair{"800x480", 5}, std::pair{"480x240", 11}, std::pair{"480x234", 3}, std::pair{"400x234", 2}}) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> record = layout_test::demo_record(resolution_class);
        std::vector<uint32_t> colours(76, 0);
        ps_set d;
        t->run(layout_test::input_over(*t, record, colours), d.set, d.apart);
        const auto& z = d.set.MapHotAreasLayout;
        EXPECT_TRUE(gvm_layout_on_screen(z.turn_box_x, z.turn_box_y, z.turn_box_width, z.turn_box_height, false,
                                         t->width, t->height))
            << table << ": " << z.turn_box_x << ", " << z.turn_box_y << " " << z.turn_box_width << " x "
            << z.turn_box_height;
    }
}

// The input block on the seven tables: the key grids, the candidate cells
// and the stroke input as their tables lay them out, the handwriting panel
// following field 36 on the landscape tables (and on 480x640), the group
// starts the counts give.
TEST(PortraitAndSmallTables, TextEntryCases) {
    ps_skin skin;
    skin.entry(1474, 30, 30).entry(1476, 240, 100).entry(1477, 50, 40).entry(1481, 50, 40).entry(1596, 80, 20);
    skin.entry(598, 44, 27).entry(601, 27, 27).entry(596, 210, 27).entry(597, 400, 54).entry(1578, 40, 27);
    skin.entry(1582, 40, 27).entry(1494, 60, 27).entry(581, 42, 27).entry(2280, 480, 108);
    skin.entry(1500, 50, 28).entry(1600, 50, 34).entry(1630, 50, 22);
    auto run = [&](const char* table, int cfg36) {
        gvm_layout_input in = skin.input(table);
        in.cfg36 = static_cast<int16_t>(cfg36);
        ps_set s;
        ps_run(table, in, s);
        return s;
    };
    {
        const auto& t = run("240x320", 0).set.TextEntryLayout;
        const int rows[] = {153, 181, 209, 237, 265};
        for (int i = 0; i < 26; ++i) {
            EXPECT_EQ(t.letter_key_x[i], 40 * (i % 6)) << i;
            EXPECT_EQ(t.letter_key_y[i], rows[i / 6]) << i;
        }
        EXPECT_EQ(ps_xy(t.letter_key_x[25], t.letter_key_y[25]), ps_xy(40, 265));
        EXPECT_EQ(ps_xy(t.digit_key_x[9], t.digit_key_y[9]), ps_xy(120, 181));
        EXPECT_EQ(ps_xy(t.symbol_key_x[0], t.symbol_key_y[0]), ps_xy(160, 181));
        const std::pair<int, int> cells[] = {{20, 224}, {0, 224}, {20, 244}, {0, 244}};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ps_xy(t.candidate_x[10 + i], t.candidate_y[10 + i]), cells[i]) << 10 + i;
        // Stroke cells 28 apart, their texts 30.
        EXPECT_EQ(t.stroke_cell_y[7] - t.stroke_cell_y[0], 28);
        EXPECT_EQ(t.stroke_cell_dy, 30);
        EXPECT_EQ(t.stroke_per_page, 14);
    }
    // The landscape panel follows field 36; the keys and function keys stay.
    struct pad {
        const char* table;
        int start;
    } pads[] = {{"320x240", 160}, {"400x234", 200}, {"400x240", 176}, {"480x234", 240}};
    for (const pad& p : pads) {
        const ps_set left = run(p.table, 1), right = run(p.table, 0);
        EXPECT_EQ(left.set.TextEntryLayout.panel_x, 0) << p.table;
        EXPECT_EQ(right.set.TextEntryLayout.panel_x, p.start) << p.table;
        for (int b = 0; b < 2; ++b) {
            EXPECT_EQ(left.set.TextEntryLayout.writing_box_x[b], 0) << p.table;
            EXPECT_EQ(right.set.TextEntryLayout.writing_box_x[b], p.start) << p.table;
        }
        EXPECT_EQ(right.set.TextEntryLayout.candidate_x[0], p.start) << p.table;
        EXPECT_EQ(left.set.TextEntryLayout.candidate_x[0], 0) << p.table;
        EXPECT_EQ(std::memcmp(left.set.TextEntryLayout.letter_key_x, right.set.TextEntryLayout.letter_key_x,
                              sizeof left.set.TextEntryLayout.letter_key_x),
                  0)
            << p.table;
        EXPECT_EQ(std::memcmp(left.set.TextEntryLayout.function_key_x, right.set.TextEntryLayout.function_key_x,
                              sizeof left.set.TextEntryLayout.function_key_x),
                  0)
            << p.table;
    }
    {
        const auto& t = run("320x240", 1).set.TextEntryLayout;
        EXPECT_EQ(ps_xy(t.panel_y, t.panel_width), ps_xy(90, 160));
        EXPECT_EQ(t.panel_height, 120);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(t.candidate_x[i], 20 * i);
            EXPECT_EQ(t.candidate_y[i], 70);
        }
        EXPECT_EQ(ps_xy(t.letter_key_x[25], t.letter_key_y[25]), ps_xy(40, 210));
        EXPECT_EQ(ps_xy(t.digit_key_x[9], t.digit_key_y[9]), ps_xy(40, 154));
        EXPECT_EQ(ps_xy(t.symbol_key_x[0], t.symbol_key_y[0]), ps_xy(80, 154));
    }
    EXPECT_EQ(run("480x234", 1).set.TextEntryLayout.candidate_count, 7);
    EXPECT_EQ(run("480x234", 0).set.TextEntryLayout.candidate_count, 8);
    // 480x234's backdrop stands on the bottom edge.
    EXPECT_EQ(run("480x234", 0).set.TextEntryLayout.backdrop_y, 234 - 108);
    // 400x234 spaces the stroke cells by image 598 and the texts by 41;
    // 400x240 the reverse.
    {
        const auto& a = run("400x234", 0).set.TextEntryLayout;
        EXPECT_EQ(a.stroke_cell_x[1] - a.stroke_cell_x[0], 44);
        EXPECT_EQ(a.stroke_cell_dx, 41);
        const auto& b = run("400x240", 0).set.TextEntryLayout;
        EXPECT_EQ(b.stroke_cell_x[1] - b.stroke_cell_x[0], 41);
        EXPECT_EQ(b.stroke_cell_dx, 44);
    }
    // 400x240's key groups stand on the bottom by their own images.
    {
        const auto& t = run("400x240", 0).set.TextEntryLayout;
        EXPECT_EQ(t.letter_key_y[0] + 28, 240 - 84);
        EXPECT_EQ(t.digit_key_y[0] + 34, 240 - 84);
        EXPECT_EQ(t.symbol_key_y[0] + 22, 240 - 84 + 28);  // symbol 0 is cell 10, in row 1
    }
    // 480x640: the panel to the left with field 36, both writing boxes with it.
    {
        const auto& l = run("480x640", 1).set.TextEntryLayout;
        const auto& r = run("480x640", 0).set.TextEntryLayout;
        EXPECT_EQ(ps_xy(l.panel_x, r.panel_x), ps_xy(0, 120));
        EXPECT_EQ(ps_xy(l.writing_box_x[1], r.writing_box_x[1]), ps_xy(0, 120));
        EXPECT_EQ(ps_xy(l.candidate_x[0], r.candidate_x[0]), ps_xy(360, 80));
        EXPECT_EQ(r.candidate_count, 12);
    }
    // Group starts from n: n + 1, 2, 4, 5, 12, 38, 48, 64 on every table.
    for (const char* table : k_seven) {
        const auto& t = run(table, 0).set.TextEntryLayout;
        const int counts[] = {t.backdrop_count,     t.panel_count,      t.writing_box_count, t.field_count,
                              t.function_key_count, t.letter_key_count, t.digit_key_count,   t.symbol_key_count};
        const int starts[] = {1, 2, 4, 5, 12, 38, 48, 64};
        int at = 0;
        for (int g = 0; g < 8; ++g) {
            at += counts[g];
            EXPECT_EQ(at, starts[g]) << table << " group " << g;
        }
    }
}

// The dialogs, the name input and the list styles on the seven tables.
TEST(PortraitAndSmallTables, DialogCases) {
    auto run = [](const ps_skin& skin, const char* table, int cfg36) {
        gvm_layout_input in = skin.input(table);
        in.cfg36 = static_cast<int16_t>(cfg36);
        ps_set s;
        ps_run(table, in, s);
        return s;
    };
    ps_skin skin;
    skin.entry(2311, 80, 32).entry(2338, 80, 32).entry(889, 40, 40).entry(607, 30, 20).entry(1392, 300, 180);
    skin.entry(1393, 80, 32).entry(1397, 80, 32);
    // 480x234 centres the dialog frame for any panel size; one answer 35
    // left of the panel's middle.
    for (const auto& [w, h] : {std::pair{300, 160}, std::pair{360, 200}, std::pair{250, 120}}) {
        ps_skin k = skin;
        k.entry(2337, w, h);
        const auto& d = run(k, "480x234", 0).set.DialogLayout;
        EXPECT_EQ(d.panel_x, (480 - w) / 2) << w;
        EXPECT_EQ(d.panel_y, (234 - h) / 2) << h;
        EXPECT_EQ(d.single_answer_x, d.panel_x + w / 2 - 35) << w;
    }
    // 400x234: every part of the frame from the panel's top.
    for (int h : {120, 150}) {
        ps_skin k = skin;
        k.entry(2337, 200, h);
        const auto& d = run(k, "400x234", 0).set.DialogLayout;
        EXPECT_EQ(d.panel_y, 234 - h - 54) << h;
        EXPECT_EQ(d.title_y, d.panel_y + 4) << h;
        EXPECT_EQ(d.message_y, d.panel_y + 44) << h;
        EXPECT_EQ(d.answer_y[0], d.panel_y + 102) << h;
        EXPECT_EQ(d.answer_y[1], d.panel_y + 102) << h;
    }
    // 400x240's icon from image 607's height.
    EXPECT_EQ(run(skin, "400x240", 0).set.DialogLayout.icon_y, 240 - 20 - 111);
    EXPECT_EQ(run(skin, "240x320", 0).set.DialogLayout.single_answer_x, 81);
    // 320x240's name input with the panel on either side.
    for (int cfg36 : {1, 0}) {
        const auto& n = run(skin, "320x240", cfg36).set.NameInputLayout;
        EXPECT_EQ(ps_xy(n.edit_x, n.edit_y), ps_xy(cfg36 ? 165 : 5, 70));
        EXPECT_EQ(ps_xy(n.edit_width, n.edit_height), ps_xy(150, 30));
        EXPECT_EQ(n.ok_x, cfg36 ? 165 : 5);
        EXPECT_EQ(n.cancel_x, cfg36 ? 245 : 85);
    }
    // The portrait name input stands alike in both placements.
    for (const char* table : {"240x320", "240x400", "480x640"}) {
        const auto& n = run(skin, table, 0).set.NameInputLayout;
        EXPECT_EQ(ps_xy(n.edit_x, n.edit_y), ps_xy(n.keys_edit_x, n.keys_edit_y)) << table;
        EXPECT_EQ(ps_xy(n.ok_x, n.ok_y), ps_xy(n.keys_ok_x, n.keys_ok_y)) << table;
        EXPECT_EQ(ps_xy(n.cancel_x, n.cancel_y), ps_xy(n.keys_cancel_x, n.keys_cancel_y)) << table;
    }
    // 240x400's auto-closing popup: 240x320's, centred on the taller screen;
    // its message box the table's own.
    {
        const ps_set a = run(skin, "240x320", 0), b = run(skin, "240x400", 0);
        EXPECT_EQ(b.set.CountdownPopupLayout.panel_y - a.set.CountdownPopupLayout.panel_y, 40);
        EXPECT_EQ(b.set.CountdownPopupLayout.ok_y - a.set.CountdownPopupLayout.ok_y, 40);
        const auto& m = b.set.PopupMessageLayout;
        EXPECT_EQ(m.message_x, 72);
        EXPECT_EQ(m.message_y, 168);
        EXPECT_EQ(ps_xy(m.message_width, m.message_height), ps_xy(140, 60));
    }
    // The list styles' colours and size on all seven.
    for (const char* table : k_seven) {
        const auto& l = run(skin, table, 0).set.ListStyleLayout;
        EXPECT_EQ(l.track_colour, skin.colours[34]) << table;
        EXPECT_EQ(l.thumb_colour, skin.colours[35]) << table;
        EXPECT_EQ(l.text_colour, skin.colours[25]) << table;
        EXPECT_EQ(l.text_size, 3) << table;
    }
}

// The wide tables' `rule` rows noted 480x234 carry 480x234's expression of
// a field the wide tables were not given; at H = 234 each gives what the
// 480x234 table gives, over three skins.  Where a member screen's own row
// assigns a field again after the row for all members, its own row is the
// one that counts.
TEST(PortraitAndSmallTables, WideRowsFrom480x234AgreeWithIt) {
    const lg::program& prog = ps_program();
    const lg::table_decl* wide = ps_table("480x240");
    const lg::table_decl* small = ps_table("480x234");
    ASSERT_TRUE(wide && small);
    // The rows of wide.layout written from 480x234.
    std::set<int> lines;
    {
        std::istringstream in(layout_test::read_text(layout_test::tables_dir() + "wide.layout"));
        std::string text;
        for (int line = 1; std::getline(in, text); ++line)
            if (text.find("# rule: 480x234") != std::string::npos ||
                text.find("# rule again: 480x234") != std::string::npos)
                lines.insert(line);
    }
    // The last assignment of each slot: the value the run ends with.
    std::map<int, const lg::assignment*> last;
    for (const lg::assignment& as : wide->assignments) last[as.slot] = &as;
    std::vector<uint8_t> skins[3];
    uint32_t seed = 96;
    for (auto& record : skins) {
        record.assign(25392, 0);
        for (size_t at = 0; at + 4 <= record.size(); at += 8) {
            seed = seed * 1103515245u + 12345u;
            const int16_t v[2] = {static_cast<int16_t>(8 + (seed >> 16) % 90),
                                  static_cast<int16_t>(8 + (seed >> 8) % 60)};
            std::memcpy(&record[at], v, 4);
        }
    }
    std::vector<uint32_t> colours(76);
    for (size_t k = 0; k < colours.size(); ++k) colours[k] = 0x010101u * static_cast<uint32_t>(k);
    int checked = 0;
    std::set<std::string> differing;
    for (const auto& record : skins) {
        lg::eval_input in;
        in.width = 480;
        in.height = 234;
        in.skin = record.data();
        in.skin_size = record.size();
        in.colours = colours.data();
        std::vector<int64_t> values;
        lg::run_table(prog, *small, in, values);
        for (const auto& [slot, last_as] : last) {
            const lg::assignment& as = *last_as;
            if (!lines.count(as.line)) continue;
            const lg::slot_info& si = prog.slots[as.slot];
            if (!ps_family_of_this_work(prog.groups[si.group].family)) continue;
            ++checked;
            if (lg::eval_expr(prog, *as.value, in, values) != values[as.slot])
                differing.insert(lg::slot_name(prog, as.slot));
        }
    }
    EXPECT_GT(checked, 3 * 150);
    std::string names;
    for (const std::string& n : differing) names += " " + n;
    EXPECT_TRUE(differing.empty()) << names;
}

namespace {

// Fields a row keeps unassigned on a table with its reason: the `-` cells
// of rows tagged `rule` whose note says "kept".
std::set<std::string> ps_kept_with_reason(const char* file, size_t columns) {
    std::set<std::string> kept;
    std::istringstream in(layout_test::read_text(layout_test::tables_dir() + file));
    std::string cells = R"(-)";
    for (size_t c = 1; c < columns; ++c) cells += R"(\s*\|\s*-)";
    const std::regex row("^(\\S+)\\s+" + cells + R"(\s*#\s*rule:\s*kept.*)");
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, row)) kept.insert(m[1]);
    return kept;
}

// "Group.field[a..b]" covers "Group.field[i]" for a <= i <= b; a pair's
// part is named "Group.field[i].x" or ".y"; a member's field is named by its
// own row ("Group#screen.field") or by the row for all members
// ("Group#*.field").
bool ps_row_names(std::string row, const gvm_layout_field_info& f) {
    if (f.part >= 0) {
        const std::string part = f.part ? ".y" : ".x";
        if (row.size() < 2 || row.compare(row.size() - 2, 2, part) != 0) return false;
        row.resize(row.size() - 2);
    }
    std::string base = std::string(f.group) + "." + f.field;
    if (f.instance[0]) {
        const std::string own = std::string(f.group) + "#" + f.instance + "." + f.field;
        base = row.compare(0, own.size(), own) == 0 ? own : std::string(f.group) + "#*." + f.field;
    }
    if (row.compare(0, base.size(), base) != 0) return false;
    if (f.index < 0) return row == base;
    if (row == base + "[" + std::to_string(f.index) + "]") return true;
    int first = 0, last = 0;
    return std::sscanf(row.c_str() + base.size(), "[%d..%d]", &first, &last) == 2 && first <= f.index &&
           f.index <= last;
}

}  // namespace

// Every declared field of the shared, map, route, text-entry, dialogs,
// settings, help, search, address-book and history families has a value on
// each of the seven tables, or a row keeps it unassigned with its reason; a
// table run after any other of the eleven gives these fields the values it
// gives alone, but those it keeps.
TEST(PortraitAndSmallTables, FieldsHaveValuesAndDoNotCarryOver) {
    const std::set<std::string> kept_portrait = ps_kept_with_reason("portrait.layout", 3);
    const std::set<std::string> kept_small = ps_kept_with_reason("small.layout", 4);
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    size_t ntables = 0;
    const gvm_layout_table_info* tables = gvm_layout_tables(&ntables);
    ps_skin skin;
    for (int k = 0; k < 25392 / 8; ++k) skin.entry(k, 20 + k % 37, 10 + k % 23);
    for (const char* table : k_seven) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        const std::set<std::string>& reasons = t->width < t->height ? kept_portrait : kept_small;
        std::vector<bool> assigned(count, false), kept(count, false);
        for (size_t i = 0; i < t->assigned_count; ++i) assigned[t->assigned[i].field] = true;
        for (size_t i = 0; i < t->kept_count; ++i) kept[t->kept[i]] = true;
        for (size_t f = 0; f < count; ++f) {
            if (!ps_family_of_this_work(fields[f].family)) continue;
            EXPECT_TRUE(assigned[f] || kept[f])
                << table << ": " << layout_test::field_name(fields[f]) << " has no value";
            if (kept[f]) {
                EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(),
                                        [&](const std::string& row) { return ps_row_names(row, fields[f]); }))
                    << table << ": " << layout_test::field_name(fields[f]) << " kept without a row that says why";
            }
        }
        for (const char* family : {"shared", "map", "route", "text-entry", "dialogs", "settings", "help", "search",
                                   "addressbook", "history"})
            EXPECT_TRUE(gvm_layout_family_complete(*t, family)) << table << " " << family;
        ps_set alone;
        ps_run(table, skin.input(table), alone);
        for (size_t b = 0; b < ntables; ++b) {
            ps_set after;
            ps_run(tables[b].name, skin.input(tables[b].name), after);
            ps_run(table, skin.input(table), after);
            for (size_t f = 0; f < count; ++f) {
                if (!assigned[f]) continue;
                EXPECT_EQ(gvm_layout_field_value(after.set, after.apart, f),
                          gvm_layout_field_value(alone.set, alone.apart, f))
                    << table << " after " << tables[b].name << ": " << layout_test::field_name(fields[f]);
            }
        }
    }
}

// Every positioned element of the shared, map, route, text-entry, dialogs,
// settings, help, search, address-book and history families lies on the
// screen of the seven tables with the demo kit's skins, whatever its tag,
// with the text-entry panel on either side, in every orientation and with
// field 87 at 0 and 1.
// A touch zone counts as the display clips it (hot area 8 over the clock
// runs past the right edge as given, as on the wide tables).
TEST(PortraitAndSmallTables, ElementsLieOnTheScreenWithTheDemoSkins) {
    for (const char* table : k_seven) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> record = layout_test::demo_record_of(*t);
        std::vector<uint32_t> colours(76, 0);
        for (int cfg36 : {0, 1})
            for (int orientation : {-1, 0, 1})
                for (int cfg87 : {0, 1}) {
                    gvm_layout_input in = layout_test::input_over(*t, record, colours);
                    in.cfg36 = static_cast<int16_t>(cfg36);
                    in.orientation = static_cast<int16_t>(orientation);
                    in.cfg87 = static_cast<int16_t>(cfg87);
                    ps_set s;
                    t->run(in, s.set, s.apart);
                    int checked = 0;
                    for (const layout_test::element& e :
                         layout_test::positioned_elements(*t, s.set, s.apart, record, ps_family_of_this_work)) {
                        ++checked;
                        EXPECT_TRUE(e.on_screen(t->width, t->height))
                            << e.field << " on " << table << " (field 36 = " << cfg36 << ", field 72 = " << orientation
                            << ", field 87 = " << cfg87 << "): " << e.name << " at (" << e.x << ", " << e.y << ") "
                            << e.w << " x " << e.h;
                    }
                    EXPECT_GT(checked, 100) << table;
                }
    }
}

// The input block as the toolkit lays it out from the seven tables with the
// demo kit's skins, around the name input's field: with the panel on either
// side, every button a method enables (keys, cells, boxes, page keys) lies
// on the screen, shown or hidden, in each of the four methods.
TEST(PortraitAndSmallTables, TheInputBlockLiesOnTheScreenWithTheDemoSkins) {
    for (const char* table : k_seven) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> record = layout_test::demo_record_of(*t);
        for (size_t at = 0; at + 8 <= record.size(); at += 8) {
            int16_t size[2];
            std::memcpy(size, &record[at], 4);
            gvm_hmi_put_skin_image(static_cast<int>(at), {size[0], size[1], static_cast<uint32_t>(at) + 1});
        }
        std::vector<uint32_t> colours(76, 0);
        for (int cfg36 : {0, 1}) {
            gvm_layout_input in = layout_test::input_over(*t, record, colours);
            in.cfg36 = static_cast<int16_t>(cfg36);
            t->run(in, gvm_hmi_layout_set(), gvm_hmi_layout_apart());
            const auto& n = gvm_hmi_layout_set().NameInputLayout;
            std::vector<gvm_button> buttons(GVM_BUTTON_COUNT);
            ASSERT_EQ(
                gvm_hmi_layout_keyboard_buttons(buttons.data(), 2, n.edit_x, n.edit_y, n.edit_width, n.edit_height),
                2 + GVM_KEYBOARD_SLOTS);
            int checked = 0;
            for (int hidden : {0, 1})
                for (int method = 0; method < 4; ++method) {
                    gvm_hmi_set_keyboard_button_images(buttons.data(), hidden, method, 2);
                    for (int k = 0; k < GVM_KEYBOARD_SLOTS; ++k) {
                        const gvm_button& b = buttons[static_cast<size_t>(2 + k)];
                        if (!b.enabled || k == GVM_KB_NO_KEY) continue;
                        ++checked;
                        EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.right < t->width && b.bottom < t->height)
                            << table << " field 36 = " << cfg36 << (hidden ? " hidden" : "") << " method " << method
                            << ": block button " << k << " at " << b.left << ", " << b.top << " .. " << b.right << ", "
                            << b.bottom;
                    }
                }
            EXPECT_GT(checked, 100) << table;
        }
    }
    for (size_t at = 0; at + 8 <= 25392; at += 8) gvm_hmi_put_skin_image(static_cast<int>(at), {});
    gvm_hmi_layout_set() = gvm_layout_set{};
    gvm_hmi_layout_apart() = gvm_layout_apart{};
}

// Buttons a map screen shows together never overprint one another on the
// eleven tables with the demo kit's skins, in every orientation: the main
// map's column of controls (volume, view mode, GPS, the zoom bar and its
// buttons), the position-code button and the bottom row with button 13
// above it; the status strip and the road-name box; the columns of buttons 15 to 19 of the point and result maps
// and 6 to 8 of the list item map.  The position code placed by a rule from
// another display's table hid the GPS button and the zoom bar on the
// portrait displays and on 400x240, and 400x234's buttons 18 and 19 lay
// over button 17 on 400x240; on 640x480 it stood over the GPS button and
// the zoom bar, and the demo skin's columns of 30-pixel buttons, which the
// 480-wide tables space 28 apart, overlapped.
TEST(PortraitAndSmallTables, ButtonsShownTogetherDoNotOverprintEachOther) {
    const std::vector<std::set<std::string>> together = {
        {"MapButtonsLayout.volume", "MapButtonsLayout.view_mode", "MapButtonsLayout.gps", "MapButtonsLayout.zoom_bar",
         "MapButtonsLayout.zoom_in", "MapButtonsLayout.zoom_out", "Map3DButtonsLayout.view_control[4]",
         "MainMapLayout.button[9]", "MainMapLayout.button[10]", "MainMapLayout.button[11]", "MainMapLayout.button[12]",
         "MainMapLayout.button[13]"},
        {"MainMapLayout.button[14]", "RoadNameBoxLayout.road_name"},
        {"PointMapLayout.button[15]", "PointMapLayout.button[16]", "PointMapLayout.button[17]",
         "PointMapLayout.button[18]", "PointMapLayout.button[19]"},
        {"ResultMapLayout.button[15]", "ResultMapLayout.button[16]", "ResultMapLayout.button[17]",
         "ResultMapLayout.button[18]", "ResultMapLayout.button[19]"},
        {"ListItemMapLayout.button[6]", "ListItemMapLayout.button[7]", "ListItemMapLayout.button[8]"},
    };
    size_t ntables = 0;
    const gvm_layout_table_info* tables = gvm_layout_tables(&ntables);
    ASSERT_EQ(ntables, 11u);
    for (size_t k = 0; k < ntables; ++k) {
        const gvm_layout_table_info* t = &tables[k];
        const char* table = t->name;
        const std::vector<uint8_t> record = layout_test::demo_record_of(*t);
        std::vector<uint32_t> colours(76, 0);
        for (int orientation : {-1, 0, 1}) {
            gvm_layout_input in = layout_test::input_over(*t, record, colours);
            in.orientation = static_cast<int16_t>(orientation);
            ps_set s;
            t->run(in, s.set, s.apart);
            const std::vector<layout_test::element> all =
                layout_test::positioned_elements(*t, s.set, s.apart, record, ps_family_of_this_work);
            for (const std::set<std::string>& names : together) {
                std::vector<layout_test::element> placed;
                for (const layout_test::element& e : all)
                    if (names.count(e.name)) placed.push_back(e);
                // A button the table leaves out is not shown.
                for (size_t i = 0; i < placed.size(); ++i)
                    for (size_t j = i + 1; j < placed.size(); ++j) {
                        const layout_test::element &a = placed[i], &b = placed[j];
                        const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                        EXPECT_TRUE(apart) << table << " (field 72 = " << orientation << "): " << a.name << " at ("
                                           << a.x << ", " << a.y << ") " << a.w << " x " << a.h << " and " << b.name
                                           << " at (" << b.x << ", " << b.y << ") " << b.w << " x " << b.h;
                    }
            }
        }
    }
}
