// The area, line and name layers on small parcels: colours, outlines, the
// polygon hook, class-49 lines, the perspective pen, names and their
// switches; the visibility tables and the band admission.
#include <gtest/gtest.h>

#include <vector>

#include "engine/mapdb/blocks/block_layer.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/map_layers.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/layers/visible_parcels.h"
#include "engine/render/render_results.h"
#include "engine/render/view/view_state.h"
#include "layer_fixture.h"

namespace layer_test {
namespace {

// Palette indexes and colours of the tests' styles.
constexpr uint32_t k_ground = 0x404040;
// Colours hold blue in the high byte and red in the low one, the order rgb565() unpacks: 0x00C000
// is green and becomes 0x0600 on the surface.
constexpr uint32_t k_fill = 0x00C000;
constexpr uint32_t k_edge = 0x0000C0;
constexpr uint32_t k_line = 0xC00000;
constexpr uint32_t k_casing = 0x00C0C0;
constexpr uint32_t k_other = 0xC0C000;

// Renders frames over small hand-made parcels with a known style table. A test opens its map,
// calls styles() and then frame(), and reads pixels or the canvas and counters the frame left
// behind.
class LayersTest : public LayerTest {
  protected:
    // Background 20001, area class 1 (fill and a 1-pixel edge), area class
    // 10 (patterned), line class 20 (width 5 inside a casing of 11), line
    // class 21 (width 3, no outline), line class 22 with a perspective symbol.
    void styles() {
        // own_styles() zeroes the whole table first, so anything a test adds, such as line symbol
        // 0, has to be set after styles() has run.
        gvm_style_tables& t = own_styles();
        const uint32_t colours[] = {k_ground, k_fill, k_edge, k_line, k_casing, k_other};
        // Entries are shifted by one: k_ground is palette index 1 and k_other index 6. The symbols
        // below name colours by these indexes, and index 0 stays zero.
        for (int i = 0; i < 6; ++i) t.day_palette[i + 1] = colours[i];
        t.areas[1] = {1, 0, 0, 0, 0};
        // Fill from palette 2 (k_fill), edge from palette 3 (k_edge), one pixel wide.
        t.areas[2] = {2, 3, 1, 0, 0};
        // Each row leads from a class to an area symbol. Classes 1 and 10 share symbol 2, so a
        // difference between them on the screen can only come from the polygon hook.
        t.area_classes[0] = {GVM_AREA_KEY_MAP_BACKGROUND, 1, 0};
        t.area_classes[1] = {1, 2, 0};
        t.area_classes[2] = {10, 2, 0};
        t.area_class_count = 3;
        // A line symbol starts with its palette index and its width: symbol 1 is k_line at 5
        // pixels, symbol 2 the k_casing outline at 11.
        t.lines[1] = {4, 5, 0, 0};
        t.lines[2] = {5, 11, 0, 0};
        t.lines[3] = {6, 3, 0, 0};
        t.lines[4] = {4, 7, 0, 0};
        // Class 20 draws with line symbol 1, has no perspective symbol (-1), and is outlined with
        // symbol 2. Class 22 differs only in naming symbol 4, 7 pixels wide, for the perspective
        // view.
        t.records[0] = {20, 0, 1, -1, 1, 2};
        t.records[1] = {21, 0, 3, -1, 0, -1};
        t.records[2] = {22, 0, 1, 4, 1, 2};
        t.record_count = 3;
        state()->line_mode = 1;  // plain lines: exact pixels
        state()->canvas.line_mode = 1;
    }
    // Renders the whole screen flat into slot 2, the slot pixel() reads by default. The tests take
    // a result of 0 as success.
    uint32_t frame(int32_t scale = 5000) {
        const gvm_screen_rect_record r = screen();
        return gvm_md_render_map(ctx.get(), k_x, k_y, &r, scale, 0, 0, 2, 1);
    }
    // The screen pixel of a map offset from the centre at the last frame.
    gvm_point at_screen(int32_t dx, int32_t dy) {
        gvm_point p{};
        gvm_md_project_point(&state()->main_view, k_x + dx, k_y + dy, &p.x, &p.y);
        return p;
    }
    // The offset has to project onto the screen, because pixel() indexes the surface without
    // checking its bounds.
    uint16_t pixel_at(int32_t dx, int32_t dy) {
        const gvm_point p = at_screen(dx, dy);
        return pixel(p.x, p.y);
    }
};

// The hook is a plain function pointer and can't capture, so it reports through this global. A
// test empties it before the frame it wants to observe.
std::vector<int32_t> g_hook_classes;
// A result of 1 tells the renderer that the hook has dealt with the polygon; 0 leaves the fill to
// the renderer. Classes 10 to 12 are claimed here without being painted, so the ground stays
// visible.
int hook(const int32_t*, int32_t, uint32_t, uint32_t, int32_t, int32_t cls, int32_t, int32_t) {
    g_hook_classes.push_back(cls);
    return cls >= 10 && cls <= 12 ? 1 : 0;
}

TEST_F(LayersTest, AreasFillInTheirColoursAndPatternClassesGoToTheHook) {
    // Squares are centred on the view's middle row: cx -1500 with half 600 spans -2100 to -900,
    // which is where the edge check further down gets its -2100.
    const auto square = [](int32_t cx, int32_t half) {
        return shape({{cx - half, -half}, {cx + half, -half}, {cx + half, half}, {cx - half, half}});
    };
    layer plain{1, 1, 0, {square(-1500, 600)}};
    layer patterned{10, 1, 0, {square(1500, 600)}};
    open_map({plain, patterned}, {});
    styles();
    g_hook_classes.clear();
    ctx->polygon_hook = hook;
    ASSERT_EQ(frame(), 0u);
    EXPECT_EQ(pixel_at(-1500, 0), rgb565(k_fill));
    EXPECT_EQ(pixel_at(1500, 0), rgb565(k_ground)) << "the hook filled class 10 itself (here: not at all)";
    EXPECT_EQ(pixel(5, 5), rgb565(k_ground));
    // The parcels of all four levels hold both layers, so exactly two calls also show that a frame
    // draws from one level. The background colour doesn't pass through the hook.
    EXPECT_EQ(g_hook_classes, (std::vector<int32_t>{1, 10}));
    // Without the hook class 10 is filled like any other class.
    ctx->polygon_hook = nullptr;
    ASSERT_EQ(frame(), 0u);
    EXPECT_EQ(pixel_at(1500, 0), rgb565(k_fill));
    // The edge of the symbol runs along the outline.
    const gvm_point left = at_screen(-2100, 0);
    // Projection may round the outline to a neighbouring column, so three columns are searched.
    // Exactly one may match, as the edge is one pixel wide.
    int edge = 0;
    for (int dx = -1; dx <= 1; ++dx) edge += pixel(left.x + dx, left.y) == rgb565(k_edge);
    EXPECT_EQ(edge, 1);
    // Counts the second frame alone, in which both squares are drawn.
    EXPECT_EQ(state()->frame.stats[GVM_MD_STAT_AREAS].drawn, 2u);
}

TEST_F(LayersTest, AHiddenAreaKindDrawsNothing) {
    layer plain{1, 1, 0, {shape({{-900, -900}, {900, -900}, {900, 900}, {-900, 900}})}};
    open_map({plain}, {});
    styles();
    // The list holds layer kinds, as the visibility test below shows with kind 2. Here 1 is the
    // area kind and also happens to be the layer's id.
    uint32_t hidden[] = {1};
    struct row {
        uint8_t class_hide;
        bool hidden_list;
        uint32_t expected;
    };
    // The rows cover no hiding, hiding by the display's bit for areas, and hiding by the list
    // alone, so each switch is shown to work without the other.
    for (const row& r : {row{0, false, k_fill}, row{GVM_HIDE_AREAS, false, k_ground}, row{0, true, k_ground}}) {
        nav->display.class_hide = r.class_hide;
        ctx->hidden_classes = r.hidden_list ? hidden : nullptr;
        ctx->hidden_class_count = r.hidden_list ? 1 : 0;
        ASSERT_EQ(frame(), 0u);
        EXPECT_EQ(pixel_at(0, 0), rgb565(r.expected)) << int{r.class_hide} << r.hidden_list;
    }
}

TEST_F(LayersTest, LinesDrawOverTheirOutline) {
    layer lines{20, 2, 0, {shape({{-3000, 0}, {3000, 0}})}};
    open_map({lines}, {});
    styles();
    ASSERT_EQ(frame(), 0u);
    const gvm_point c = at_screen(0, 0);
    EXPECT_EQ(pixel(c.x, c.y), rgb565(k_line));
    // Around the centre row the 5-pixel line covers offsets -2 to 2 and the 11-pixel casing -5 to
    // 5, so -4 falls in the casing and -8 on bare ground.
    EXPECT_EQ(pixel(c.x, c.y - 4), rgb565(k_casing)) << "the casing shows outside the 5-pixel line";
    EXPECT_EQ(pixel(c.x, c.y - 8), rgb565(k_ground));
}

TEST_F(LayersTest, ClassFortyNineLinesTakeTheirStyleFromEachElement) {
    // One class-49 layer: an element styled as class 21, one as class 20, one
    // with no style (skipped).  A class-49 area layer is never drawn.
    layer styled{49,
                 2,
                 0,
                 {shape({{-3000, 1200}, {3000, 1200}}, 21), shape({{-3000, -1200}, {3000, -1200}}, 20),
                  shape({{-3000, 0}, {3000, 0}})}};
    // Lies across the centre, where the unstyled line also runs, so one ground-coloured pixel
    // there proves that neither was drawn.
    layer area49{49, 1, 0, {shape({{-600, -600}, {600, -600}, {600, 600}, {-600, 600}})}};
    open_map({styled, area49}, {});
    styles();
    ASSERT_EQ(frame(), 0u);
    // Style 21 leads to line symbol 3 and so to k_other, although the layer's own class is 49.
    EXPECT_EQ(pixel_at(0, 1200), rgb565(k_other));
    EXPECT_EQ(pixel_at(0, -1200), rgb565(k_line));
    EXPECT_EQ(pixel_at(0, 0), rgb565(k_ground));
    EXPECT_EQ(state()->frame.stats[GVM_MD_STAT_STYLED_LINES].drawn, 2u);
    EXPECT_EQ(state()->frame.stats[GVM_MD_STAT_STYLED_LINES].skipped, 1u);
    EXPECT_EQ(state()->frame.stats[GVM_MD_STAT_AREAS].drawn, 0u);
}

TEST_F(LayersTest, APerspectiveLineTakesItsPerspectiveSymbolInsideAWiderOutline) {
    // The layer's pen is set once; its one element lies outside the view, so
    // no drawing touches the pen afterwards.
    layer lines{22, 2, 0, {shape({{90000, -200}, {90000, 3000}})}};
    open_map({lines}, {});
    styles();
    state()->perspective = 1;
    state()->camera_tilt = 50;
    ASSERT_EQ(frame(), 0u);
    EXPECT_EQ(state()->main_view.mode, GVM_VIEW_PERSPECTIVE);
    // The canvas keeps the inner width and the outline's width on each side.
    EXPECT_EQ(state()->canvas.pen_width, 7) << "the perspective symbol's width";
    // The outline is derived from the pen here: 7 + 2 = 9 pixels, one on each side. Symbol 2's own
    // width of 11 would have given (11 - 7) / 2 = 2.
    EXPECT_EQ(state()->canvas.outline_width, 1) << "two pixels wider: one on each side";
    EXPECT_EQ(state()->canvas.pen_colour, rgb565(k_line)) << "the line symbol's colour";
    // Ordinary line layers are counted with the areas; the one element outside the view is the
    // skipped one.
    EXPECT_EQ(state()->frame.stats[GVM_MD_STAT_AREAS].skipped, 1u);
    // Flat: the line symbol's own width and the outline symbol's.
    state()->perspective = 0;
    ASSERT_EQ(frame(), 0u);
    EXPECT_EQ(state()->canvas.pen_width, 5);
    EXPECT_EQ(state()->canvas.outline_width, 3) << "11 around 5";
}

TEST_F(LayersTest, ALineClassWithoutARecordUsesSymbolZeroForLineAndOutline) {
    layer lines{77, 2, 0, {shape({{-3000, 0}, {3000, 0}})}};
    open_map({lines}, {});
    styles();
    // Has to follow styles(), which clears the table. Colour 3 is k_edge, the colour expected at
    // the centre.
    state()->styles.lines[0] = {3, 2, 0, 0};
    ASSERT_EQ(frame(), 0u);
    EXPECT_EQ(state()->canvas.pen_width, 3) << "width 2, drawn odd";
    // Line and outline both fall back to symbol 0, so their widths are equal and nothing is left
    // over on either side.
    EXPECT_EQ(state()->canvas.outline_width, 0) << "the outline is as wide as the line";
    EXPECT_EQ(pixel_at(0, 0), rgb565(k_edge));
}

TEST_F(LayersTest, NamesGoToLabelPlacementUnlessSwitchedOffOrTakenByTheHook) {
    // Band mask 0x0004 (scales 2501..5000) and 0x0010 (10001..20000).
    layer near{30, 4, 0x0004, {name(-5000, 0, u"北门"), name(5000, 0, u"South Gate")}};
    layer far{31, 4, 0x0010, {name(0, 3000, u"中心区")}};
    open_map({}, {near, far});
    styles();
    struct row {
        int32_t scale;
        uint16_t perspective;
        uint8_t names_off;
        bool hook;
        int32_t placed;
    };
    // Scale 5000 admits only the near layer (2 names), 20000 only the far one (1), and 2500 falls
    // in neither band. Perspective ignores the masks and places all 3.
    const std::vector<row> rows = {
        {5000, 0, 0, false, 2}, {20000, 0, 0, false, 1}, {2500, 0, 0, false, 0},
        {5000, 0, 1, false, 0}, {5000, 0, 0, true, 0},   {5000, 1, 0, false, 3},  // perspective: every band
    };
    for (const row& r : rows) {
        state()->perspective = static_cast<uint8_t>(r.perspective);
        state()->camera_tilt = 20;
        nav->display.names_off = r.names_off;
        // The unary plus turns the lambda into a function pointer, which gives both branches of
        // the conditional a common type. Returning 1 claims the name, so no label is placed.
        state()->point_hook = r.hook ? +[](void*, int, int, int) { return 1; } : nullptr;
        // Empties the lists so that a row's count can't include labels of the row before.
        gvm_md_clear_labels(ctx.get());
        ASSERT_EQ(frame(r.scale), 0u);
        EXPECT_EQ(state()->label_counts[0], r.placed)
            << r.scale << " perspective " << r.perspective << " names off " << int{r.names_off} << " hook " << r.hook;
    }
}

TEST(VisibilityTables, ScaleBandsKindsAndClassThresholds) {
    // Each mask bit stands for one range of scales, with the upper bound included: 2500 still
    // belongs to 0x0002 and 2501 starts 0x0004. Bit 0 admits nothing even at scale 1, and scales
    // above 50000000 need 0x8000.
    EXPECT_TRUE(gvm_md_scale_band_visible(0x0002, 2500));
    EXPECT_FALSE(gvm_md_scale_band_visible(0x0002, 2501));
    EXPECT_TRUE(gvm_md_scale_band_visible(0x0004, 2501));
    EXPECT_TRUE(gvm_md_scale_band_visible(0x8000, 50000001));
    EXPECT_FALSE(gvm_md_scale_band_visible(0x0001, 1));
    EXPECT_FALSE(gvm_md_scale_band_visible(0x7FFF, 60000000));

    gvm_app_context ctx{};
    gvm_display_settings display{};
    ctx.display = &display;
    ctx.scale_level_count = GVM_SCALE_LEVELS;
    int32_t thresholds[32] = {};
    // Only level 4 gets a threshold: class 155 reaches 5 and 154 does not. Level 3 keeps 0 and
    // admits 154.
    thresholds[4] = 5;
    EXPECT_TRUE(gvm_md_road_class_visible(&ctx, 154, 4)) << "no table";
    ctx.class_thresholds = thresholds;
    EXPECT_TRUE(gvm_md_road_class_visible(&ctx, 155, 4));
    EXPECT_FALSE(gvm_md_road_class_visible(&ctx, 154, 4));
    EXPECT_TRUE(gvm_md_road_class_visible(&ctx, 154, 3)) << "threshold 0";
    EXPECT_TRUE(gvm_md_road_class_visible(&ctx, 154, 13)) << "beyond the levels";

    struct row {
        int32_t kind;
        uint8_t hide;
        int32_t visible;
    };
    // Kinds 1, 3, 4 and 5 each have their own hide bit: 0x02, 0x10, 0x01 and 0x04. Kinds 0, 2 and
    // 6 have none and stay visible under 0xFF, and 0xFD shows areas because it lacks just 0x02.
    const std::vector<row> rows = {{1, 0x02, 0}, {3, 0x10, 0}, {4, 0x01, 0}, {5, 0x04, 0}, {2, 0xFF, 1},
                                   {1, 0xFD, 1}, {6, 0xFF, 1}, {4, 0xFE, 1}, {0, 0xFF, 1}};
    for (const row& r : rows) {
        display.class_hide = r.hide;
        EXPECT_EQ(gvm_md_layer_kind_visible(&ctx, r.kind), r.visible) << r.kind << " " << int{r.hide};
    }
    uint32_t hidden[] = {2};
    ctx.hidden_classes = hidden;
    ctx.hidden_class_count = 1;
    // With the bits cleared only the list can hide anything, and it reaches kind 2, which no bit
    // hides.
    display.class_hide = 0;
    EXPECT_EQ(gvm_md_layer_kind_visible(&ctx, 2), 0);
}

TEST_F(LayersTest, BandAdmissionOfPerspectiveRoads) {
    gvm_view_record v = record(5000, 0);
    v.top_row = 40;
    // After the mode come two pairs of row limit and road kind. Limits count from top_row, so 48
    // means screen row 88.
    state()->bands = {1, 0, 0, 48, 57};  // mode 1: the second pair, {10% of 480, kind 57}
    EXPECT_EQ(gvm_md_road_in_band(ctx.get(), &v, 40 + 47, 55), 0) << "box ends above the row";
    EXPECT_EQ(gvm_md_road_in_band(ctx.get(), &v, 40 + 47, 57), 1);
    EXPECT_EQ(gvm_md_road_in_band(ctx.get(), &v, 40 + 48, 55), 1) << "below every limit";
    state()->bands = {2, 20, 60, 48, 57};
    // Row 10 lies above the first limit, 20, whose kind 60 keeps 57 out. Row 30 is past that limit
    // but above 48, so the second pair decides and admits 57.
    EXPECT_EQ(gvm_md_road_in_band(ctx.get(), &v, 40 + 10, 57), 0) << "first pair first";
    EXPECT_EQ(gvm_md_road_in_band(ctx.get(), &v, 40 + 30, 57), 1);
    state()->bands = {0, 20, 60, 48, 57};
    EXPECT_EQ(gvm_md_road_in_band(ctx.get(), &v, 0, 51), 1) << "mode 0 admits all";
}

}  // namespace
}  // namespace layer_test
