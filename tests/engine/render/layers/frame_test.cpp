// The frame: layer order and callbacks, cancel, frame buffers, background,
// style level, render group and the perspective row widths.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/mem_pool.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/mdb_state.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/view/view_state.h"
#include "layer_fixture.h"

namespace layer_test {
namespace {

// The trace of one frame: 100 for the callback before the layers, then the number of each layer
// reported. Negative entries mark a call with a missing view or buffer and match no expected list.
std::vector<int32_t> g_calls;

// Calls for single road elements are left out, so the trace depends on the order of the layers and
// not on how many roads the data holds.
int record_call(int16_t, const gvm_view_record* view, int32_t layer) {
    if (layer != GVM_MD_LAYER_ROAD_ELEMENT) g_calls.push_back(view ? layer : -100);
    return 0;
}
// Checks that the parcel list and the point buffer are already attached to the view when the first
// callback runs.
int record_before(int16_t, const gvm_view_record* view, int32_t) {
    g_calls.push_back(view && view->parcel_list && view->map_points ? 100 : -101);
    return 0;
}

class FrameTest : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        g_calls.clear();
        gvm_md_set_layer_callbacks(record_before, record_call);
    }
    // Draws at the centre of the test map, unturned. A main_view of 1 stores the view in
    // state()->main_view, 0 in state()->second_view.
    uint32_t frame(int32_t scale = 20000, uint16_t main_view = 1) {
        const gvm_screen_rect_record r = screen();
        return gvm_md_render_map(ctx.get(), k_x, k_y, &r, scale, 0, 0, 2, main_view);
    }
    // An area layer of one square around the centre: the frame has something to draw.
    void open_square() {
        layer areas{1, 1, 0, {shape({{-3000, -3000}, {3000, -3000}, {3000, 3000}, {-3000, 3000}})}};
        open_map({areas}, {});
    }
};

// Line order 0 reports layer 9 before layer 2, and 1 swaps them. Layer 5 comes with POI mode 4,
// with mode 3 once a category is chosen, or in any mode shown here when point objects are on;
// otherwise it is missing from the trace.
TEST_F(FrameTest, LayerCallbacksComeInTheFixedOrder) {
    open_square();
    struct row {
        uint8_t line_order;
        uint8_t poi_mode;
        uint16_t chosen;
        uint8_t point_objects;
        std::vector<int32_t> calls;
    };
    const std::vector<row> rows = {
        {0, 1, 0, 0, {100, 1, 9, 2, 6}},    {1, 1, 0, 0, {100, 1, 2, 9, 6}},    {0, 4, 0, 0, {100, 1, 9, 2, 5, 6}},
        {0, 3, 0, 0, {100, 1, 9, 2, 6}},    {0, 3, 2, 0, {100, 1, 9, 2, 5, 6}}, {0, 2, 0, 0, {100, 1, 9, 2, 6}},
        {0, 4, 0, 1, {100, 1, 9, 2, 5, 6}}, {1, 1, 0, 1, {100, 1, 2, 9, 5, 6}},
    };
    for (const row& r : rows) {
        g_calls.clear();
        state()->line_order = r.line_order;
        nav->display.poi_mode = r.poi_mode;
        nav->poi_category_count = r.chosen;
        nav->point_objects = r.point_objects;
        EXPECT_EQ(frame(), 0u);
        EXPECT_EQ(g_calls, r.calls) << "line order " << int{r.line_order} << ", POI mode " << int{r.poi_mode}
                                    << ", point objects " << int{r.point_objects};
    }
}

// A flag set beforehand still lets the first callback and layer 1 through, so the cancel takes
// effect after the areas. The area scratch must be given back on this way out too.
TEST_F(FrameTest, CancelBeforeTheFrameEndsItAfterTheAreas) {
    open_square();
    state()->cancel = 1;
    EXPECT_EQ(frame(), GVM_MD_FRAME_CANCELLED);
    EXPECT_EQ(g_calls, (std::vector<int32_t>{100, 1}));
    EXPECT_EQ(state()->frame.area_scratch, nullptr);
}

// Leaves `bytes` of the engine pool's gap free (one filler holds the rest,
// cached data is evicted first) for the life of the value.
class pool_squeeze {
  public:
    // Takes blocks from 16 MiB downwards, repeating a size while it succeeds and halving it on
    // failure, until not even 8 bytes can be had. That pushes out the cached data. After
    // everything is freed again, one filler takes the gap less the wanted bytes, so the gap must
    // be larger than those. Rounding the filler down to a multiple of 8 leaves up to 7 bytes more
    // free: a gap of 1003 with 100 wanted gives a filler of 896 and leaves 107.
    explicit pool_squeeze(int32_t bytes) {
        std::vector<void*> all;
        for (int32_t s = 1 << 24; s >= 8;) {
            if (void* p = gvm_mdb_alloc(s))
                all.push_back(p);
            else
                s /= 2;
        }
        for (auto it = all.rbegin(); it != all.rend(); ++it) gvm_mdb_free(*it);
        const int32_t gap = gvm_sys_pool_gap_size(gvm_mdb_current_state()->pool);
        filler_ = gvm_mdb_alloc((gap - bytes) & ~7);
    }
    ~pool_squeeze() { gvm_mdb_free(filler_); }
    // A copy would free the same filler twice.
    pool_squeeze(const pool_squeeze&) = delete;
    pool_squeeze& operator=(const pool_squeeze&) = delete;

  private:
    void* filler_ = nullptr;
};

// The rows let the frame get one allocation further each time: first the parcel list fails, then
// the point buffer, then the area scratch, and at last everything fits. The first two failures end
// the frame before any callback, which is why their traces are empty. The third costs only the
// areas.
TEST_F(FrameTest, EachFrameAllocationMayFailAndEverythingGoesBack) {
    open_square();
    struct row {
        int32_t free_bytes;
        uint32_t result;
        std::vector<int32_t> calls;
        uint32_t areas_drawn;
    };
    const std::vector<row> rows = {
        {GVM_MD_PARCEL_LIST_BYTES / 2, GVM_MD_FRAME_NO_MEMORY, {}, 0},
        {GVM_MD_PARCEL_LIST_BYTES + GVM_MD_POINT_BUFFER_BYTES / 2, GVM_MD_FRAME_NO_MEMORY, {}, 0},
        // The area scratch is short: the areas stay undrawn, the frame goes on.
        {GVM_MD_PARCEL_LIST_BYTES + GVM_MD_POINT_BUFFER_BYTES + 60000, 0, {100, 1, 9, 2, 6}, 0},
        {1 << 20, 0, {100, 1, 9, 2, 6}, 1},
    };
    for (const row& r : rows) {
        g_calls.clear();
        {
            // Lives in its own block so that the filler is gone before the next row measures the
            // gap anew.
            const pool_squeeze squeeze(r.free_bytes);
            EXPECT_EQ(frame(), r.result) << r.free_bytes;
            EXPECT_EQ(g_calls, r.calls) << r.free_bytes;
            EXPECT_EQ(state()->frame.stats[GVM_MD_STAT_AREAS].drawn, r.areas_drawn) << r.free_bytes;
            EXPECT_EQ(state()->frame.area_scratch, nullptr);
            // Every byte the frame took is free again.
            void* again = gvm_mdb_alloc(r.free_bytes - 64);
            // A block just 64 bytes smaller than the space left free can only fit if the frame's
            // buffers are back. Parcels the frame read may still be cached, as the allocation
            // evicts them.
            EXPECT_NE(again, nullptr) << r.free_bytes;
            gvm_mdb_free(again);
        }
    }
}

TEST_F(FrameTest, SecondaryViewLeavesTheMainRecordAlone) {
    open_square();
    EXPECT_EQ(frame(20000, 1), 0u);
    // A copy by value, compared byte for byte after the second view is drawn, so a change in any
    // field shows.
    const gvm_view_record main_before = state()->main_view;
    const gvm_screen_rect_record r{100, 100, 299, 199, 200, 150};
    EXPECT_EQ(gvm_md_render_map(ctx.get(), k_x + 5000, k_y, &r, 5000, 0, 0, 2, 0), 0u);
    EXPECT_EQ(std::memcmp(&main_before, &state()->main_view, sizeof main_before), 0);
    EXPECT_EQ(state()->second_view.centre_x, k_x + 5000);
    EXPECT_EQ(state()->second_view.scale, 5000);
    // The frame buffers are not left behind in the stored records.
    EXPECT_EQ(state()->second_view.parcel_list, nullptr);
    // The buffers are freed with the frame; a pointer kept in the stored record would dangle.
    EXPECT_EQ(state()->main_view.map_points, nullptr);
}

TEST_F(FrameTest, ViewOutsideTheMapDrawsOnlyTheBackground) {
    open_square();
    const gvm_screen_rect_record r = screen();
    // A view far off the data is no error: the result is 0 and the layer callbacks come in their
    // usual order, though no area is drawn.
    EXPECT_EQ(gvm_md_render_map(ctx.get(), k_x + 90000000, k_y, &r, 20000, 0, 0, 2, 1), 0u);
    EXPECT_EQ(g_calls, (std::vector<int32_t>{100, 1, 9, 2, 6}));
    EXPECT_EQ(state()->frame.stats[GVM_MD_STAT_AREAS].drawn, 0u);
}

// A label option of 1 or 2 turns the background off: the canvas word stays 0 and the pixels keep
// what they held.
TEST_F(FrameTest, BackgroundColourAndItsWord) {
    open_square();
    struct row {
        bool with_key;
        uint32_t colour;  // 0x00BBGGRR
        uint16_t label_options;
        uint16_t word;
        uint16_t pixel;
    };
    // Pure blue keeps blue 0xF7 (the lowest bit of the packed blue stays clear).
    const std::vector<row> rows = {
        {true, 0xFF0000, 0, 0x001E, 0x001E},
        {false, 0x00FF00, 0, 0x07E0, 0x07E0},  // no key 20001: area symbol 0
        {true, 0x0000FF, 1, 0, 0x1234},        // the background is off: untouched
        {true, 0x0000FF, 2, 0, 0x1234},
    };
    for (const row& r : rows) {
        gvm_style_tables& t = own_styles();
        t.areas[0].fill = 3;
        // Symbols 0 and 5 use different palette entries, 3 and 4, which get the same colour below.
        // The expected word is therefore the row's colour whether the key leads to symbol 5 or its
        // absence to symbol 0.
        t.areas[5].fill = 4;
        t.day_palette[3] = r.colour;
        t.day_palette[4] = r.colour;
        if (r.with_key) {
            t.area_classes[0] = {GVM_AREA_KEY_MAP_BACKGROUND, 5, 0};
            t.area_class_count = 1;
        }
        state()->canvas.background_colour = 0;
        // A value that none of the backgrounds produces, so an untouched pixel can be told from a
        // painted one.
        for (int i = 0; i < width(2) * height(2); ++i) pixels(2)[i] = 0x1234;
        nav->display.label_options = r.label_options;
        EXPECT_EQ(frame(), 0u);
        EXPECT_EQ(state()->canvas.background_colour, r.word) << std::hex << r.colour;
        EXPECT_EQ(pixel(799, 0), r.pixel) << std::hex << r.colour;
    }
}

// The upper bound of a level belongs to it: in table 0, 2500 is level 0 and 2501 is level 1.
// Scales beyond the last bound stay at level 12. Table 1 has bounds of its own, so 2700 is level 3
// there.
TEST_F(FrameTest, StyleLevelAndRenderGroupOfTheScale) {
    struct row {
        int32_t scale;
        int32_t table;
        int16_t level;
    };
    const std::vector<row> rows = {{2500, 0, 0}, {2501, 0, 1}, {20000, 0, 3}, {200000000, 0, 12},
                                   {1, 0, 0},    {2700, 1, 3}, {2701, 1, 4},  {999999999, 1, 12}};
    for (const row& r : rows) EXPECT_EQ(gvm_md_style_level_of_scale(ctx.get(), r.scale, r.table), r.level) << r.scale;
    // With no levels loaded the answer is level 0. The count is put back afterwards because the
    // context is used again below.
    ctx->scale_level_count = 0;
    EXPECT_EQ(gvm_md_style_level_of_scale(ctx.get(), 5000, 0), 0);
    ctx->scale_level_count = GVM_SCALE_LEVELS;

    gvm_style_tables& t = own_styles();
    // Groups repeat on purpose. Level 3 has group 20000, which records 2 and 3 share, and the
    // lower index is the answer.
    const uint32_t groups[] = {0, 0, 20000, 20000, 80000};
    for (int i = 0; i < 5; ++i) t.records[i] = {static_cast<uint32_t>(51 + i), groups[i], 1, -1, 0, -1};
    t.record_count = 5;
    for (int i = 0; i < GVM_LEVEL_GROUPS; ++i) t.level_groups[i] = i == 3 ? 20000 : i == 5 ? 80000 : 500;
    EXPECT_EQ(gvm_md_first_render_record_of_level(ctx.get(), 3), 2);
    EXPECT_EQ(gvm_md_first_render_record_of_level(ctx.get(), 5), 4);
    EXPECT_EQ(gvm_md_first_render_record_of_level(ctx.get(), 4), 0);   // group 500 has no record
    EXPECT_EQ(gvm_md_first_render_record_of_level(ctx.get(), 40), 0);  // outside: group 0
}

// The road name key leads to symbol 9, {5, 8, 6, 0}: size code 5, colour from palette entry 8,
// second colour from entry 6. The halo keys are not in the table, so they fall back to symbol 2,
// whose colour index 7 gives 0x445566.
TEST_F(FrameTest, FrameSetUpFillsTheLabelColoursFromTheirKeys) {
    gvm_style_tables& t = own_styles();
    t.points[2] = {20, 7, -1, 0};  // what a missing key gives
    t.points[9] = {5, 8, 6, 0};
    t.point_classes[0] = {GVM_POINT_KEY_ROAD_NAME, 9, 0};
    t.point_class_count = 1;
    t.day_palette[6] = 0x112233;
    t.day_palette[7] = 0x445566;
    t.day_palette[8] = 0x778899;
    gvm_view_record v{};
    const gvm_screen_rect_record r = screen();
    ASSERT_EQ(gvm_md_prepare_frame_view(ctx.get(), 2, k_x, k_y, &r, 20000, 0, 0, 1, &v), 0);
    EXPECT_EQ(v.road_name_colour, 0x778899u);
    EXPECT_EQ(v.road_name_second_colour, 0x112233u);
    EXPECT_EQ(v.road_name_size_code, 5);
    EXPECT_EQ(v.point_halo_colour, 0x445566u);
    EXPECT_EQ(v.road_halo_colour, 0x445566u);
    EXPECT_EQ(v.style_level, 3u);
    EXPECT_EQ(v.surface_slot, 2);
    EXPECT_EQ(v.perspective_frame, 0);
    EXPECT_EQ(state()->main_view.scale, 20000);
}

// The tilt values are the sine and cosine of 60 degrees times 1024, rounded, with the sine
// negated: 0.866 * 1024 = 887 is near the 886 used, and 0.5 * 1024 = 512. The factors grow from 0
// in the top row to 62 in the bottom row, with 31 in the middle.
TEST_F(FrameTest, RowWidthsOfTheDefaultCameraAndTheirCacheKey) {
    gvm_view_record v = record(20000, 0);
    v.mode = GVM_VIEW_PERSPECTIVE;
    v.focal = -415;
    v.camera_height = -622;
    v.tilt_sin = -886;
    v.tilt_cos = 512;
    v.centre_row = 239;
    v.top = 0;
    v.bottom = 479;
    v.camera_tilt = 60;
    gvm_md_build_row_width_table(ctx.get(), &v);
    // Points into the canvas itself, so later rebuilds and the markers written below show through
    // it.
    const uint8_t* f = state()->canvas.perspective_width_factors;
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[240], 31);
    EXPECT_EQ(f[479], 62);
    // Same key: the table stays, even if the camera fields differ.
    v.focal = -300;
    // 99 is a marker: it survives if the table is kept and is overwritten if it is rebuilt, where
    // this row would get 31.
    state()->canvas.perspective_width_factors[240] = 99;
    gvm_md_build_row_width_table(ctx.get(), &v);
    EXPECT_EQ(f[240], 99);
    // Another scale, tilt or screen size rebuilds it.
    v.focal = -415;
    // The changes add up from round to round, but the table was rebuilt in between, so each round
    // differs from the last key in a single field.
    for (int change = 0; change < 3; ++change) {
        state()->canvas.perspective_width_factors[240] = 99;
        if (change == 0) v.scale = 5000;
        if (change == 1) v.camera_tilt = 50;
        if (change == 2) ctx->screen_height = 481;
        gvm_md_build_row_width_table(ctx.get(), &v);
        EXPECT_NE(f[240], 99) << change;
    }
}

// Perspective changes the view's mode and flag but not the order of the callbacks, which is the
// same as for a flat frame.
TEST_F(FrameTest, PerspectiveFrameSetsItsFlagAndDrawsWithoutFault) {
    open_square();
    state()->perspective = 1;
    state()->camera_tilt = 50;
    EXPECT_EQ(frame(5000), 0u);
    EXPECT_EQ(state()->main_view.mode, GVM_VIEW_PERSPECTIVE);
    EXPECT_EQ(state()->main_view.perspective_frame, 1);
    EXPECT_EQ(g_calls, (std::vector<int32_t>{100, 1, 9, 2, 6}));
}

}  // namespace
}  // namespace layer_test
