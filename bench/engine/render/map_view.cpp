// The map view's per-point work and the base of a frame: projections in the
// three modes, the perspective clip of a long polyline and the redraw of a
// pan that only copies the window (800 x 480).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/base/raster/surface.h"
#include "engine/render/view/map_view.h"
#include "engine/render/view/view_state.h"
#include "tools/maprender/lib/maprender.h"

namespace {

constexpr int32_t k_x = 410600000;
constexpr int32_t k_y = 81160000;
constexpr int32_t k_scale = 50000;
constexpr int k_points = 1000000;

// Map points spread over the visible area and a little beyond.
std::vector<int32_t> points_around(const gvm_view_record& v) {
    std::mt19937 rng(7);
    const int32_t w = v.visible.right - v.visible.left, h = v.visible.bottom - v.visible.top;
    std::uniform_int_distribution<int32_t> dx(v.visible.left - w / 4, v.visible.right + w / 4);
    std::uniform_int_distribution<int32_t> dy(v.visible.top - h / 4, v.visible.bottom + h / 4);
    std::vector<int32_t> p(2 * k_points);
    for (int i = 0; i < k_points; ++i) {
        p[2 * i] = dx(rng);
        p[2 * i + 1] = dy(rng);
    }
    return p;
}

using project_fn = int32_t (*)(const gvm_view_record*, int32_t, int32_t, int32_t*, int32_t*);

void project_million(benchmark::State& state, int16_t angle, uint16_t perspective, project_fn fn) {
    maprender_host host(800, 480);
    if (perspective) gvm_md_set_perspective(1, 50, 50, 0);
    const gvm_view_record v = host.view(k_x, k_y, k_scale, angle, perspective, perspective ? 50 : 0);
    const std::vector<int32_t> p = points_around(v);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < k_points; ++i) {
            int32_t sx = 0, sy = 0;
            fn(&v, p[2 * i], p[2 * i + 1], &sx, &sy);
            sum += sx + sy;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * k_points);
}

void BM_ProjectNorthUp(benchmark::State& state) { project_million(state, 0, 0, gvm_md_project_north_up); }
void BM_ProjectRotated(benchmark::State& state) { project_million(state, 30, 0, gvm_md_project_rotated); }
void BM_ProjectPerspective(benchmark::State& state) { project_million(state, 0, 1, gvm_md_project_perspective); }
BENCHMARK(BM_ProjectNorthUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectRotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectPerspective)->Unit(benchmark::kMillisecond);

// A 2000-point zigzag from behind the camera to the horizon: every run is
// cut at the near depth.
void BM_PerspectiveClip2000(benchmark::State& state) {
    maprender_host host(800, 480);
    gvm_md_set_perspective(1, 50, 50, 0);
    const gvm_view_record v = host.view(k_x, k_y, k_scale, 0, 1, 50);
    const int32_t h = v.visible.bottom - v.visible.top;
    std::vector<int32_t> line(4000);
    for (int i = 0; i < 2000; ++i) {
        line[2 * i] = k_x + (i % 2 ? 1 : -1) * (i % 97) * 40;
        line[2 * i + 1] = v.visible.top - h / 2 + static_cast<int32_t>(int64_t{2 * h} * i / 2000);
    }
    std::vector<int32_t> out(8000);
    std::vector<uint16_t> runs(2000);
    for (auto _ : state) {
        uint16_t count = static_cast<uint16_t>(runs.size());
        benchmark::DoNotOptimize(gvm_md_project_polyline_perspective(&v, nullptr, line.data(), 2000, 0, out.data(),
                                                                     4000, runs.data(), &count));
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_PerspectiveClip2000)->Unit(benchmark::kMicrosecond);

int fill_render_surface(int16_t slot, const gvm_view_record*, int32_t) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (s) std::fill_n(gvm_gdi_get_surface_pixels(slot), static_cast<size_t>(s->width) * s->height, 0x7BEF);
    return 0;
}

// Two centres a few pixels apart inside the rendered image: each redraw
// copies the window and reports, never renders.
void BM_PanOnlyRedraw800x480(benchmark::State& state) {
    maprender_host host(800, 480);
    gvm_md_set_layer_callbacks(fill_render_surface, nullptr);
    const int32_t units = host.view(k_x, k_y, k_scale, 0, 0, 0).units_x;
    gvm_md_draw_map_view(k_x, k_y, 0, 0, 799, 479, 400, 240, k_scale, 0, 1);
    int i = 0;
    for (auto _ : state) {
        const int32_t x = k_x + (i++ % 2) * 8 * units;
        benchmark::DoNotOptimize(gvm_md_draw_map_view(x, k_y, 0, 0, 799, 479, 400, 240, k_scale, 0, 0));
    }
    gvm_md_set_layer_callbacks(nullptr, nullptr);
}
BENCHMARK(BM_PanOnlyRedraw800x480)->Unit(benchmark::kMicrosecond);

}  // namespace
