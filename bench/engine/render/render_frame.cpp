// The renderer's frame over the demo city's centre: the same view drawn
// again and again at 800 x 480 (the map display, slot 2) in the three view
// modes at 5000, 20000 and 200000, and on the 1600 x 960 render surface
// (slot 1), each followed by the label pass.  Counters per frame: the
// share of the areas, lines, names and class-49 lines (the time up to the
// class-49 callback), the road layer's and the label pass's shares, road
// elements drawn, labels placed and refused, blocks opened and the block
// cache's hits and loads.  And pan-only frames of the redraw, and the main
// map's whole redraw as the program draws it (render, label pass, overlays,
// present) with every POI category and its names.  The demo kit's styles.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/map_set.h"
#include "engine/base/raster/surface.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/style/label_lists.h"
#include "engine/render/style/style_files.h"
#include "engine/render/view/map_view.h"
#include "engine/render/view/view_state.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/stylebuild/lib/demo_styles.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The demo city's set, written and opened once for the whole run.
class city {
  public:
    city() {
        std::string error;
        ok_ = set_.ok() && stylebuild_write(stylebuild_demo(), (dir_ / "symbol.dll").string(),
                                            (dir_ / "render.dll").string(), &error);
    }
    // The kit's styles into a host's view state.
    void styles(gvm_app_context* ctx) const {
        FILE* symbol = std::fopen((dir_ / "symbol.dll").c_str(), "rb");
        FILE* render = std::fopen((dir_ / "render.dll").c_str(), "rb");
        if (symbol && render) gvm_md_load_style_streams(ctx, symbol, render);
        if (symbol) std::fclose(symbol);
        if (render) std::fclose(render);
    }
    bool ok() const { return ok_; }

  private:
    bench_map_set set_{"bench_render", size_t{16} << 20};
    const std::filesystem::path& dir_ = set_.dir();
    bool ok_ = false;
};

city& the_city() {
    static city c;
    return c;
}

// Time from the frame's start to the class-49 callback: the areas, lines,
// names and class-49 lines; and the road layer's time, from the callback
// before it to its own.
clock_type::time_point g_start;
clock_type::time_point g_last;
double g_own_ms = 0;
double g_roads_ms = 0;
double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}
int on_before(int16_t, const gvm_view_record*, int32_t) {
    g_start = g_last = clock_type::now();
    return 0;
}
int on_after(int16_t, const gvm_view_record* view, int32_t layer) {
    if (!view || layer == GVM_MD_LAYER_ROAD_ELEMENT) return 0;
    if (layer == GVM_MD_LAYER_STYLED_LINES) g_own_ms += ms_since(g_start);
    if (layer == GVM_MD_LAYER_ROADS) g_roads_ms += ms_since(g_last);
    g_last = clock_type::now();
    return 0;
}

void frame(benchmark::State& state, int32_t scale, int16_t angle, int16_t tilt, int16_t slot) {
    if (!the_city().ok()) {
        state.SkipWithError("the demo city's map data set did not open");
        return;
    }
    maprender_host host(800, 480);
    gvm_app_context* ctx = host.context();
    the_city().styles(ctx);
    gvm_view_state* st = gvm_md_view_state(ctx);
    st->perspective = tilt > 0 ? 1 : 0;
    if (tilt > 0) st->camera_tilt = tilt;
    gvm_md_set_layer_callbacks(on_before, on_after);
    gvm_rect16 b{};
    gvm_gdi_get_surface_rect(&b, slot);
    const gvm_screen_rect_record r{
        0, 0, b.right, b.bottom, static_cast<int16_t>((b.right + 1) / 2), static_cast<int16_t>((b.bottom + 1) / 2)};
    // One frame first: the cache holds the view's blocks from then on.
    gvm_md_render_map(ctx, MAPBUILD_CITY_X, MAPBUILD_CITY_Y, &r, scale, angle, 1, slot, 1);
    g_own_ms = g_roads_ms = 0;
    double labels_ms = 0;
    uint64_t blocks = 0;
    const gvm_mdb_cache_counts before = gvm_mdb_cache_load_counts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            gvm_md_render_map(ctx, MAPBUILD_CITY_X, MAPBUILD_CITY_Y, &r, scale, angle, 1, slot, 1));
        // The label pass the redraw draws after the renderer: part of the frame.
        const clock_type::time_point labels = clock_type::now();
        gvm_md_draw_labels(ctx, &st->main_view, &r, slot, st->main_view.mode == GVM_VIEW_PERSPECTIVE ? 1 : 0);
        labels_ms += ms_since(labels);
        for (const gvm_md_layer_stats& s : st->frame.stats) blocks += s.blocks;
    }
    const gvm_mdb_cache_counts after = gvm_mdb_cache_load_counts();
    const double n = static_cast<double>(state.iterations());
    state.counters["own_layers_ms"] = g_own_ms / n;
    state.counters["roads_ms"] = g_roads_ms / n;
    state.counters["labels_ms"] = labels_ms / n;
    state.counters["roads_drawn"] = st->frame.stats[GVM_MD_STAT_ROADS].drawn;
    state.counters["labels_placed"] = gvm_md_label_total(st);
    state.counters["labels_refused"] = gvm_md_label_lists(st)->refused;
    state.counters["blocks"] = static_cast<double>(blocks) / n;
    state.counters["cache_hits"] = static_cast<double>(after.hits - before.hits) / n;
    state.counters["cache_loads"] = static_cast<double>(after.loads - before.loads) / n;
    state.counters["drawn"] = st->frame.stats[GVM_MD_STAT_AREAS].drawn + st->frame.stats[GVM_MD_STAT_NAMES].drawn +
                              st->frame.stats[GVM_MD_STAT_STYLED_LINES].drawn;
    gvm_md_set_layer_callbacks(nullptr, nullptr);
}

void BM_NorthUp(benchmark::State& state) { frame(state, static_cast<int32_t>(state.range(0)), 0, 0, 2); }
void BM_Rotated(benchmark::State& state) { frame(state, static_cast<int32_t>(state.range(0)), 30, 0, 2); }
void BM_Perspective(benchmark::State& state) { frame(state, static_cast<int32_t>(state.range(0)), 0, 50, 2); }
void BM_RenderSurface(benchmark::State& state) { frame(state, static_cast<int32_t>(state.range(0)), 0, 0, 1); }

// A pan inside the rendered surface: the redraw only copies the window
// (and draws its overlays), 8 pixels east and back again.
void BM_PanOnly(benchmark::State& state) {
    if (!the_city().ok()) {
        state.SkipWithError("the demo city's map data set did not open");
        return;
    }
    maprender_host host(800, 480);
    the_city().styles(host.context());
    const int32_t scale = static_cast<int32_t>(state.range(0));
    const int32_t units = host.view(MAPBUILD_CITY_X, MAPBUILD_CITY_Y, scale, 0, 0, 0).units_x;
    const auto redraw = [&](int32_t dx) {
        return gvm_md_draw_map_view(MAPBUILD_CITY_X + dx * units, MAPBUILD_CITY_Y, 0, 0, 799, 479, 400, 240, scale, 0,
                                    0);
    };
    redraw(0);
    int32_t step = 0;
    for (auto _ : state) benchmark::DoNotOptimize(redraw(8 * (++step % 2)));
}

// The main map's redraw in the program: the window under the title bar of
// the 800 x 480 screen, rendered anew (force) on the 1600 x 960 render
// surface, the label pass and the overlays, the window presented on the
// display surface; every POI category with names.
void BM_MainMapRedraw(benchmark::State& state) {
    if (!the_city().ok()) {
        state.SkipWithError("the demo city's map data set did not open");
        return;
    }
    maprender_set_points(4, 1);
    maprender_host host(800, 480);
    maprender_set_points(0, 0);
    the_city().styles(host.context());
    const int32_t scale = static_cast<int32_t>(state.range(0));
    constexpr int32_t k_title = 42;
    const auto redraw = [&] {
        return gvm_md_draw_map_view(MAPBUILD_CITY_X, MAPBUILD_CITY_Y, 0, k_title, 799, 479, 400, (k_title + 480) / 2,
                                    scale, 0, 1);
    };
    redraw();
    for (auto _ : state) benchmark::DoNotOptimize(redraw());
    const gvm_view_state* st = gvm_md_view_state(host.context());
    state.counters["labels_drawn"] = gvm_md_label_lists(const_cast<gvm_view_state*>(st))->counts.drawn;
}

BENCHMARK(BM_PanOnly)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainMapRedraw)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NorthUp)->Arg(5000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotated)->Arg(5000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Perspective)->Arg(5000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSurface)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
