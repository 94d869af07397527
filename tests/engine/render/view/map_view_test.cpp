// The redraw: render only when the view changed or the window left the
// rendered image, copy the window, report through the layer callbacks; the
// window move inside one surface, the scene summary and the junction entry.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/render_hooks.h"
#include "engine/render/view/map_view.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "view_fixture.h"

namespace view_test {
namespace {

// What the test renderer saw and what the redraw reported.
struct counters {
    int renders = 0;
    int cancel_after = -1;  // raise the cancel byte in this render (1-based)
    std::vector<int32_t> after_ids;
    int scenes = 0;
    gvm_scene_view scene{};
};
counters g;

// The colour of a map pixel: a pattern tied to the map, so that a copied
// window and a fresh rendering agree pixel for pixel.
uint16_t pattern(int64_t column, int64_t row) { return static_cast<uint16_t>((column * 31 + row * 17) & 0xFFFF); }

// Paints the whole slot as the view record places the map (north-up views
// whose centre lies on a multiple of the units per pixel).
int painter(int16_t slot, const gvm_view_record* v, int32_t) {
    ++g.renders;
    uint16_t* px = gvm_gdi_get_surface_pixels(slot);
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    const int64_t c0 = v->centre_x / v->units_x - v->screen_centre_x;
    const int64_t r0 = -(v->centre_y / v->units_y) - v->screen_centre_y;
    const int rows = g.renders == g.cancel_after ? s->height / 2 : s->height;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < s->width; ++x) px[static_cast<size_t>(y) * s->width + x] = pattern(c0 + x, r0 + y);
    if (g.renders == g.cancel_after) gvm_md_current_view_state()->cancel = 1;
    return 0;
}

// The redraw's reports come without a record; the renderer's layer reports
// (with its frame's record) are the renderer's tests' concern.
int after(int16_t slot, const gvm_view_record* v, int32_t id) {
    if (v) return 0;
    EXPECT_EQ(slot, 2);
    g.after_ids.push_back(id);
    return 0;
}

int scene(gvm_app_context*, const gvm_scene_view* s) {
    ++g.scenes;
    g.scene = *s;
    return 0;
}

class MapView : public SurfaceTest {
  protected:
    int32_t ux = 0, uy = 0;
    int32_t cx = 0, cy = 0;  // a centre on whole pixels
    static constexpr int32_t k_scale = 20000;

    // The frame takes its buffers from the engine pool of an open map data
    // set: the builder's small demo set, whose parcels lie far from the view.
    std::filesystem::path dir;
    std::vector<uint64_t> buffer;

    void SetUp() override {
        SurfaceTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("map_view_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write(mapbuild_demo_model(), dir.string(), &report), 0) << report.error;
        buffer.assign((gvm_mdb_fixed_size() + (4u << 20)) / 8, 0);
        const std::string folder = dir.string();
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        g = counters{};
        gvm_md_set_layer_callbacks(painter, after);
        const gvm_view_record v = record(k_scale, 0);
        ux = v.units_x;
        uy = v.units_y;
        cx = k_x / ux * ux;
        cy = k_y / uy * uy;
        std::fill_n(pixels(2), 800 * 480, 0x0841);
    }

    void TearDown() override {
        gvm_mdb_release_buffer();
        std::filesystem::remove_all(dir);
        SurfaceTest::TearDown();
    }

    int32_t draw(int32_t x, int32_t y, int16_t force = 0, int16_t angle = 0) {
        return gvm_md_draw_map_view(x, y, 0, 0, 799, 479, 400, 240, k_scale, angle, force);
    }

    // Pixels of the display that differ from a fresh rendering at the centre.
    int wrong_pixels(int32_t x, int32_t y) const {
        const int64_t c0 = x / ux - 400, r0 = -(y / uy) - 240;
        int wrong = 0;
        const uint16_t* px = pixels(2);
        for (int row = 0; row < 480; ++row)
            for (int col = 0; col < 800; ++col)
                if (px[row * 800 + col] != pattern(c0 + col, r0 + row)) ++wrong;
        return wrong;
    }
};

TEST_F(MapView, SameArgumentsRenderOnceAndSmallPansOnlyCopy) {
    ASSERT_EQ(draw(cx, cy), 0);
    EXPECT_EQ(g.renders, 1);
    EXPECT_EQ(wrong_pixels(cx, cy), 0);
    EXPECT_EQ(state()->redraw, 0);
    EXPECT_EQ(g.after_ids, (std::vector<int32_t>{8, 0})) << "window copied, then frame complete";
    ASSERT_EQ(draw(cx, cy), 0);
    EXPECT_EQ(g.renders, 1) << "the second call only copies";

    const int32_t steps[][2] = {{10, 0}, {-37, 25}, {300, -200}, {-390, 230}};
    for (const auto& s : steps) {
        const int32_t x = cx + s[0] * ux, y = cy + s[1] * uy;
        ASSERT_EQ(draw(x, y), 0);
        EXPECT_EQ(g.renders, 1) << "a pan of " << s[0] << "," << s[1] << " pixels stays on the render surface";
        EXPECT_EQ(wrong_pixels(x, y), 0) << s[0] << "," << s[1];
    }
}

TEST_F(MapView, LeavingTheRenderSurfaceRendersAgain) {
    ASSERT_EQ(draw(cx, cy), 0);
    const int32_t x = cx + 500 * ux, y = cy - 300 * uy;
    ASSERT_EQ(draw(x, y), 0);
    EXPECT_EQ(g.renders, 2);
    EXPECT_EQ(wrong_pixels(x, y), 0);
    EXPECT_EQ(state()->redraw, 0);
    ASSERT_EQ(draw(x, y, 0, 15), 0);
    EXPECT_EQ(g.renders, 3) << "a new angle";
    ASSERT_EQ(draw(x, y, 1, 15), 0);
    EXPECT_EQ(g.renders, 4) << "forced";
    state()->redraw = 1;
    ASSERT_EQ(draw(x, y, 0, 15), 0);
    EXPECT_EQ(g.renders, 5) << "the raised flag";
    gvm_md_set_day_night(1);
    ASSERT_EQ(draw(x, y, 0, 15), 0);
    EXPECT_EQ(g.renders, 6) << "night colours";
}

TEST_F(MapView, AWindowThatNeverFitsIsRefused) {
    // Wider than the 1600 x 960 render surface: rendered, still not placed.
    EXPECT_EQ(gvm_md_draw_map_view(cx, cy, 0, 0, 1999, 999, 1000, 500, k_scale, 0, 0), GVM_MD_NO_WINDOW);
    EXPECT_EQ(g.renders, 1);
    EXPECT_EQ(state()->redraw, 0) << "lowered";
    EXPECT_TRUE(g.after_ids.empty());
    EXPECT_EQ(state()->drawing_flag, 0) << "released";
}

TEST_F(MapView, TheScreenCentreMayLieOnTheBorderButNotOutside) {
    const struct {
        int16_t sx, sy;
        int32_t result;
    } table[] = {{0, 240, 0},
                 {799, 0, 0},
                 {400, 479, 0},
                 {-1, 240, GVM_MD_NO_WINDOW},
                 {800, 240, GVM_MD_NO_WINDOW},
                 {400, -1, GVM_MD_NO_WINDOW},
                 {400, 480, GVM_MD_NO_WINDOW}};
    for (const auto& t : table) {
        const int before = g.renders;
        EXPECT_EQ(gvm_md_draw_map_view(cx, cy, 0, 0, 799, 479, t.sx, t.sy, k_scale, 0, 1), t.result)
            << t.sx << "," << t.sy;
        EXPECT_EQ(g.renders - before, t.result == 0 ? 1 : 0);
    }
    state()->drawing_enabled = 0;
    EXPECT_EQ(draw(cx, cy), GVM_MD_NOT_ENABLED);
}

TEST_F(MapView, ACancelledFrameCopiesWhatItHas) {
    g.cancel_after = 1;
    EXPECT_EQ(draw(cx, cy), GVM_MD_CANCELLED);
    EXPECT_EQ(g.after_ids, (std::vector<int32_t>{-1}));
    EXPECT_EQ(state()->redraw, 1) << "kept: the next call renders again";
    // The top of the window was rendered before the cancel and is on display.
    const int64_t c0 = cx / ux - 400, r0 = -(cy / uy) - 240;
    EXPECT_EQ(pixels(2)[0], pattern(c0, r0));
    EXPECT_EQ(pixels(2)[10 * 800 + 10], pattern(c0 + 10, r0 + 10));
    state()->cancel = 0;
    g.after_ids.clear();
    EXPECT_EQ(draw(cx, cy), 0);
    EXPECT_EQ(g.renders, 2);
    EXPECT_EQ(wrong_pixels(cx, cy), 0);
    EXPECT_EQ(g.after_ids, (std::vector<int32_t>{8, 0}));
}

TEST_F(MapView, ThePerspectiveViewRendersEveryFrame) {
    ASSERT_EQ(gvm_md_set_perspective(1, 60, 60, 40), 0);
    ASSERT_EQ(gvm_md_set_scene_callback(ctx.get(), scene), 0);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(gvm_md_draw_map_view(cx, cy, 0, 0, 799, 479, 400, 360, 2700, 0, 0), 0);
        EXPECT_EQ(g.renders, i);
        EXPECT_EQ(state()->redraw, 1);
    }
    EXPECT_EQ(state()->main_view.mode, GVM_VIEW_PERSPECTIVE);
    EXPECT_EQ(g.scenes, 3);
    EXPECT_EQ(g.scene.projection, 2);
    EXPECT_EQ(g.scene.ground_v, state()->main_view.ground_v);
    EXPECT_EQ(g.scene.visible.left, state()->main_view.visible.left);
    EXPECT_EQ(g.scene.scale, 2700);
    EXPECT_EQ(state()->detail_level, 2);
    // The tilt 0 takes the flat redraw, which lowers the flag.
    ASSERT_EQ(gvm_md_set_perspective(1, 0, 60, 40), 0);
    ASSERT_EQ(draw(cx, cy), 0);
    EXPECT_EQ(state()->main_view.mode, GVM_VIEW_NORTH_UP);
    EXPECT_EQ(state()->redraw, 0);
    EXPECT_EQ(g.scene.projection, 0);
    EXPECT_EQ(g.scene.ground_v, 239 - 240);
    EXPECT_EQ(g.scene.visible.left, cx - 400 * ux);
    EXPECT_EQ(g.scene.visible.bottom, cy - 239 * uy + 479 * uy);
}

TEST_F(MapView, OverlappingMovesMatchACopy) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, 0xFFFF);
    uint16_t* px = pixels(3);
    const struct {
        int x, y, w, h, dx, dy;
    } moves[] = {{0, 0, 800, 480, 0, 0},    {0, 10, 800, 300, 0, 0},   {0, 0, 800, 300, 0, 7},
                 {5, 5, 300, 200, 9, 2},    {9, 2, 300, 200, 5, 5},    {100, 100, 50, 50, 90, 130},
                 {0, 0, 700, 400, 100, 80}, {700, 400, 100, 80, 0, 0}, {1, 1, 800, 10, 0, 0}};
    for (const auto& m : moves) {
        for (size_t i = 0; i < 800 * 480; ++i) px[i] = static_cast<uint16_t>(pick(rng));
        std::vector<uint16_t> want(px, px + 800 * 480);
        const bool inside =
            m.x >= 0 && m.y >= 0 && m.x + m.w <= 800 && m.y + m.h <= 480 && m.dx + m.w <= 800 && m.dy + m.h <= 480;
        if (inside) {
            std::vector<uint16_t> copy(want);
            for (int r = 0; r < m.h; ++r)
                for (int c = 0; c < m.w; ++c)
                    want[static_cast<size_t>(m.dy + r) * 800 + m.dx + c] =
                        copy[static_cast<size_t>(m.y + r) * 800 + m.x + c];
        }
        gvm_md_move_surface_rect(3, m.x, m.y, m.w, m.h, m.dx, m.dy, 3);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), px)) << m.x << "," << m.y << " -> " << m.dx << "," << m.dy;
    }
    // Another slot: nothing moves.
    const uint16_t first = px[0];
    px[5] = static_cast<uint16_t>(first + 1);
    gvm_md_move_surface_rect(3, 5, 0, 1, 1, 0, 0, 2);
    EXPECT_EQ(px[0], first);
}

TEST_F(MapView, TheJunctionEntryCopiesItsRectangle) {
    int32_t mode_asked = 0;
    static int32_t* asked = nullptr;
    asked = &mode_asked;
    gvm_md_set_guidance_hooks({[](gvm_app_context*) {
        ++*asked;
        return int32_t{0};
    }});
    std::fill_n(pixels(3), 800 * 480, 0xABCD);
    EXPECT_EQ(gvm_md_draw_junction_view(0, 0, 100, 50, 300, 250, 200, 150, 0, 0, 0), 0);
    gvm_md_set_guidance_hooks({});
    EXPECT_EQ(mode_asked, 1);
    EXPECT_EQ(pixels(2)[50 * 800 + 100], 0xABCD);
    EXPECT_EQ(pixels(2)[249 * 800 + 299], 0xABCD);
    EXPECT_EQ(pixels(2)[250 * 800 + 300], 0x0841) << "width right - left, height bottom - top";
    EXPECT_EQ(pixels(2)[49 * 800 + 100], 0x0841);
    EXPECT_EQ(state()->drawing_flag, 0);
}

TEST_F(MapView, SceneSummaryNeedsItsRecords) {
    gvm_scene_view s{};
    const gvm_screen_rect_record r{0, 0, 799, 479, 400, 240};
    EXPECT_EQ(gvm_md_build_scene_view(ctx.get(), cx, cy, nullptr, &r, &s), -1);
    EXPECT_EQ(gvm_md_build_scene_view(ctx.get(), cx, cy, &state()->main_view, &r, nullptr), -1);
    const gvm_view_record v = record(k_scale, 90);
    ASSERT_EQ(gvm_md_build_scene_view(ctx.get(), cx, cy, &v, &r, &s), 0);
    EXPECT_EQ(s.projection, 1);
    EXPECT_EQ(s.angle, 90);
    EXPECT_EQ(s.centre_x, cx);
    EXPECT_FLOAT_EQ(s.units_x, v.exact_units_x);
}

}  // namespace
}  // namespace view_test
