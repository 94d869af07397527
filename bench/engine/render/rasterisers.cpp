// Frame-time baseline of the map renderer's line rasterisers: 5,000 road
// polylines of 10 points each on an 800 x 480 surface, at widths 1, 4 and
// 12, with the thick-line rasteriser and with the anti-aliased wide lines;
// then dashed, patterned and arrowed.
#include "engine/base/app_context.h"
#include "engine/base/raster/aa_raster.h"
#include "engine/base/raster/canvas.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/line_raster.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/render/layers/dashed_lines.h"
#include "engine/render/layers/direction_arrows.h"
#include "engine/render/style/style_tables.h"
#include "engine/render/view/view_state.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// make_roads lays the roads out back to back in one flat array of 5,000 x 10 = 50,000 points, so
// both benchmarks must step through it by k_points.
constexpr int k_w = 800, k_h = 480, k_roads = 5000, k_points = 10;

// Each road is a random walk from a start on the surface. The fixed seed gives both benchmarks the
// same roads. Nothing holds the walk inside the surface: a road starting at x = 799 can end 9 x 60
// = 540 pixels past the edge, so clipping is part of the measured work.
std::vector<gvm_screen_point> make_roads() {
    std::mt19937 gen(42);
    std::uniform_int_distribution<int> start_x(0, k_w - 1), start_y(0, k_h - 1), step(-60, 60);
    std::vector<gvm_screen_point> pts;
    pts.reserve(k_roads * k_points);
    for (int r = 0; r < k_roads; ++r) {
        // Braces evaluate the two draws left to right, which keeps the sequence of random numbers
        // in a fixed order.
        gvm_screen_point p{start_x(gen), start_y(gen)};
        for (int i = 0; i < k_points; ++i) {
            pts.push_back(p);
            p.x += step(gen);
            p.y += step(gen);
        }
    }
    return pts;
}

void BM_Roads(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const bool aa = state.range(1) != 0;
    // Static, so the roads are built once, outside the timed loop, and shared by the runs of every
    // width and mode.
    static const std::vector<gvm_screen_point> roads = make_roads();
    auto canvas = std::make_unique<gvm_canvas>();
    gvm_gdi_canvas_init(canvas.get());
    gvm_gdi_canvas_set_size(canvas.get(), k_w, k_h);
    gvm_gdi_canvas_set_clip(canvas.get(), 0, 0, k_w, k_h);
    canvas->background_colour = 0xEF5A;
    // The buffer is filled once and not cleared between iterations, so from the second one on the
    // roads are drawn over themselves.
    std::vector<uint16_t> pixels(k_w * k_h, 0xEF5A);
    auto spans = std::make_unique<gvm_span_table>();
    for (auto _ : state) {
        for (int r = 0; r < k_roads; ++r) {
            // Setting the pen for each road puts its cost inside the timing. The last argument is
            // 0 at width 1 and 1 at widths 4 and 12.
            gvm_gdi_canvas_set_pen_rgb(canvas.get(), 0x40D0FF, width, 0, 0x306090, width > 1 ? 1 : 0);
            const gvm_screen_point* p = &roads[static_cast<size_t>(r) * k_points];
            if (aa)
                gvm_gdi_draw_wide_polyline_pixels(canvas.get(), pixels.data(), p, k_points, 0, spans.get());
            else
                gvm_gdi_canvas_draw_polyline_pixels(canvas.get(), pixels.data(), p, k_points, 0);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    // An item is a whole polyline, so the reported rate is roads per second, not points.
    state.SetItemsProcessed(state.iterations() * k_roads);
}

}  // namespace

// The product gives 3 x 2 = 6 runs; range(0) is the width and range(1) selects the rasteriser.
BENCHMARK(BM_Roads)->ArgsProduct({{1, 4, 12}, {0, 1}})->ArgNames({"width", "aa"})->Unit(benchmark::kMillisecond);

// The same 5,000 polylines through the map's patterned drawing: the dash
// walk of style 1, the patterned lines of styles 20 (two-tone) and 7 (dash
// and background pixel), and direction arrows every 60 pixels, drawn into
// the map display surface through the view state's canvas.
namespace {

// Keeps a registered app context and its view state alive for one benchmark run. The view state
// block must be attached to the context before gvm_md_init_state, which receives only the context.
struct map_surface {
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    // The uint64_t elements give the block 8-byte alignment and start zeroed. The division drops a
    // remainder, so the state size has to be a multiple of 8.
    std::unique_ptr<uint64_t[]> block = std::make_unique<uint64_t[]>(GVM_MD_STATE_SIZE / 8);
    // Not owned: it points into the view state and is valid only while this object lives.
    gvm_canvas* canvas = nullptr;
    static constexpr int k_slot = 2;
    map_surface() {
        ctx->screen_width = k_w;
        ctx->screen_height = k_h;
        ctx->render_slot = 1;
        ctx->display_slot = 2;
        ctx->junction_slot = 3;
        ctx->view_state = block.get();
        gvm_sys_set_app_context(ctx.get());
        gvm_md_init_state(ctx.get());
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(k_w, k_h, nullptr);
        gvm_gdi_create_surfaces(k_w, k_h);
        gvm_gdi_set_draw_style(0x2020C0, 0x2020C0, 1, k_slot);
        canvas = &gvm_md_view_state(ctx.get())->canvas;
        gvm_gdi_canvas_set_size(canvas, k_w, k_h);
        gvm_gdi_canvas_set_clip(canvas, 0, 0, k_w, k_h);
        canvas->background_colour = 0xEF5A;
    }
    // The body runs before the members are destroyed, so the surfaces are freed and the context
    // unregistered while its memory still exists.
    ~map_surface() {
        gvm_gdi_free_surfaces();
        gvm_sys_set_app_context(nullptr);
    }
};

// The values are the benchmark's argument, cast directly in BM_PatternedRoads, so they must match
// the registered range and its label.
enum pattern_kind : int64_t { k_dashed = 0, k_two_tone = 1, k_dash_gap = 2, k_arrows = 3 };

void BM_PatternedRoads(benchmark::State& state) {
    const auto kind = static_cast<pattern_kind>(state.range(0));
    static const std::vector<gvm_screen_point> roads = make_roads();
    map_surface m;
    const gvm_line_symbol dashed{1, 1, 1, -1}, two_tone{1, 3, 20, -1}, dash_gap{1, 3, 7, -1};
    for (auto _ : state) {
        for (int r = 0; r < k_roads; ++r) {
            // The same pen is set for every kind, arrows included, so the four runs carry equal
            // set-up cost.
            gvm_gdi_canvas_set_pen_rgb(m.canvas, 0x40D0FF, 3, 0, 0x306090, 1);
            const gvm_screen_point* p = &roads[static_cast<size_t>(r) * k_points];
            switch (kind) {
                case k_dashed:
                    gvm_md_draw_dashed_line(m.k_slot, nullptr, k_points, p, &dashed);
                    break;
                case k_two_tone:
                    gvm_md_draw_dashed_line_aa(m.k_slot, nullptr, k_points, p, &two_tone);
                    break;
                case k_dash_gap:
                    gvm_md_draw_dashed_line_aa(m.k_slot, nullptr, k_points, p, &dash_gap);
                    break;
                case k_arrows:
                    gvm_md_stamp_direction_arrows(m.k_slot, p, k_points, 6, 12, GVM_ARROWS_PLAIN);
                    break;
            }
        }
        benchmark::DoNotOptimize(gvm_gdi_get_surface_pixels(m.k_slot));
    }
    state.SetItemsProcessed(state.iterations() * k_roads);
}

}  // namespace

BENCHMARK(BM_PatternedRoads)
    ->ArgNames({"dashed0_twotone1_dashgap2_arrows3"})
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);
