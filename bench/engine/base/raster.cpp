// Fill rates of the raster primitives on an 800 x 480 display, as a baseline
// for the map renderer: a full clear, a 100-vertex polygon, 10,000 short lines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/base/raster/gdi.h"

namespace {

// Times single draw calls on surface slot 2. Each benchmark first builds a Display, which sets the
// layout and size, starts the drawing module and shuts it down on return. Shapes are computed
// before the timed loop, and outside the clear benchmark nothing wipes the surface between passes,
// so later passes draw over earlier pixels.
constexpr int k_width = 800, k_height = 480, k_slot = 2;

struct Display {
    Display() {
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(k_width, k_height, nullptr);
        gvm_gdi_startup();
    }
    ~Display() { gvm_gdi_shutdown(); }
};

void BM_ClearSurface(benchmark::State& state) {
    Display d;
    for (auto _ : state) {
        gvm_gdi_clear_surface(0x20, 0x40, 0x80, k_slot);
        benchmark::DoNotOptimize(gvm_gdi_get_surface_pixels(k_slot)[0]);
    }
    // One pass counts 800 x 480 = 384,000 items, so the rate reads as pixels per second.
    state.SetItemsProcessed(state.iterations() * k_width * k_height);
}
BENCHMARK(BM_ClearSurface);

// A star-like polygon of 100 vertices spanning most of the surface.
std::vector<int32_t> hundred_vertices() {
    std::vector<int32_t> p;
    for (int i = 0; i < 100; ++i) {
        double a = 2 * M_PI * i / 100;
        // Odd vertices lie 230 from the centre (400, 240) and even ones 150, so y runs from 10 to
        // 470 and the star stays on the surface.
        double r = (i % 2 ? 230 : 150);
        p.push_back(int32_t(400 + r * std::cos(a)));
        p.push_back(int32_t(240 + r * std::sin(a)));
    }
    return p;
}

void BM_FillPolygon100(benchmark::State& state) {
    Display d;
    std::vector<int32_t> p = hundred_vertices();
    for (auto _ : state) gvm_gdi_fill_polygon_plain(p.data(), 100, GVM_GDI_NO_COLOUR, 1, 0x00FF00, k_slot);
}
BENCHMARK(BM_FillPolygon100);

void BM_FillPolygon100Outlined(benchmark::State& state) {
    Display d;
    std::vector<int32_t> p = hundred_vertices();
    // Same polygon and fill as the plain run, so the difference in time is the cost of the
    // outline.
    for (auto _ : state) gvm_gdi_fill_polygon_plain(p.data(), 100, 0x0000FF, 3, 0x00FF00, k_slot);
}
BENCHMARK(BM_FillPolygon100Outlined);

// 10,000 lines of 5 to 30 pixels anywhere on the surface, width 1 or 3.
void BM_ShortLines(benchmark::State& state) {
    Display d;
    // The fixed seed gives both widths the same lines. An end may fall up to 30 pixels off the
    // surface: x0 = 790 with an offset of 30 ends at 820.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, k_width - 1), y(0, k_height - 1), len(-30, 30);
    std::vector<int32_t> lines;
    for (int i = 0; i < 10000; ++i) {
        int x0 = x(rng), y0 = y(rng);
        lines.insert(lines.end(), {x0, y0, x0 + len(rng), y0 + len(rng)});
    }
    int width = int(state.range(0));
    for (auto _ : state)
        for (size_t i = 0; i < lines.size(); i += 4)
            gvm_gdi_draw_thick_line(lines[i], lines[i + 1], lines[i + 2], lines[i + 3], 0xFFFFFF, width, k_slot);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ShortLines)->Arg(1)->Arg(3);

void BM_Circle(benchmark::State& state) {
    Display d;
    for (auto _ : state) gvm_gdi_draw_circle(400, 240, 200, 0x000000, 0xFF8040, 2, k_slot);
}
BENCHMARK(BM_Circle);

}  // namespace
