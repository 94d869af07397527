// Frame-time baseline of the map renderer's line rasterisers: 5,000 road
// polylines of 10 points each on an 800 x 480 surface, at widths 1, 4 and
// 12, with the thick-line rasteriser and with the anti-aliased wide lines.
#include "engine/base/aa_raster.h"
#include "engine/base/canvas.h"
#include "engine/base/line_raster.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Times how long a whole set of random road polylines takes to draw into a 16-bit pixel buffer.
// The roads are generated once into one flat array, and each iteration draws them all with the
// rasteriser and pen width that the benchmark arguments select.
constexpr int k_w = 800, k_h = 480, k_roads = 5000, k_points = 10;

std::vector<gvm_screen_point> make_roads() {
    // The fixed seed gives every run of the same build the same roads, so timings stay comparable.
    std::mt19937 gen(42);
    std::uniform_int_distribution<int> start_x(0, k_w - 1), start_y(0, k_h - 1), step(-60, 60);
    std::vector<gvm_screen_point> pts;
    pts.reserve(k_roads * k_points);
    for (int r = 0; r < k_roads; ++r) {
        gvm_screen_point p{start_x(gen), start_y(gen)};
        for (int i = 0; i < k_points; ++i) {
            pts.push_back(p);
            // Only the start is kept on the surface; nine steps of up to 60 can carry a road 540
            // pixels past an edge.
            p.x += step(gen);
            p.y += step(gen);
        }
    }
    return pts;
}

void BM_Roads(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const bool aa = state.range(1) != 0;
    static const std::vector<gvm_screen_point> roads = make_roads();
    auto canvas = std::make_unique<gvm_canvas>();
    gvm_gdi_canvas_init(canvas.get());
    gvm_gdi_canvas_set_size(canvas.get(), k_w, k_h);
    gvm_gdi_canvas_set_clip(canvas.get(), 0, 0, k_w, k_h);
    canvas->background_colour = 0xEF5A;
    // Filled once, outside the timing; later iterations draw over the earlier roads.
    std::vector<uint16_t> pixels(k_w * k_h, 0xEF5A);
    auto spans = std::make_unique<gvm_span_table>();
    for (auto _ : state) {
        for (int r = 0; r < k_roads; ++r) {
            // Set for each road, so its cost is part of the measured time.
            gvm_gdi_canvas_set_pen_rgb(canvas.get(), 0x40D0FF, width, 0, 0x306090, width > 1 ? 1 : 0);
            // Road r starts at index r * 10, so road 3 covers points 30 to 39.
            const gvm_screen_point* p = &roads[static_cast<size_t>(r) * k_points];
            if (aa)
                gvm_gdi_draw_wide_polyline_pixels(canvas.get(), pixels.data(), p, k_points, 0, spans.get());
            else
                gvm_gdi_canvas_draw_polyline_pixels(canvas.get(), pixels.data(), p, k_points, 0);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * k_roads);
}

}  // namespace

BENCHMARK(BM_Roads)->ArgsProduct({{1, 4, 12}, {0, 1}})->ArgNames({"width", "aa"})->Unit(benchmark::kMillisecond);
