// The junction views on the demo city (release, one core, blocks cached):
// the demo route's ring filled by guidance, and the maneuver at each
// junction it reaches scripted in turn (a node of three or more links; two
// within 150 m make one compound maneuver), each view drawn on its own
// slot at 400 x 240 and 800 x 480 with the demo kit's styles.  Goals: a
// vector view under 2 ms, a compound view under 3 ms, a repeated call for
// the same junction on its own slot under 5 us.  Counters: views taken
// round, blocks opened and route links read per view.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/built_maps.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/junction/junction_view.h"
#include "engine/render/style/style_files.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/maprender/lib/junction_views.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/routeplan/lib/route_guide.h"
#include "tools/stylebuild/lib/demo_styles.h"
#include "tools/stylebuild/lib/stylebuild.h"

namespace {

// The demo city's set with the demo route and the kit's styles, built once
// beside the benchmarks, opened with a frame host and the junction run.
class city {
  public:
    city() : buffer_((gvm_mdb_fixed_size() + (size_t{16} << 20)) / 8) {
        const std::string dir = bench_built_map("demo_city", 0);
        if (dir.empty()) return;
        const std::string route = dir + "/junction-route.brv";
        const std::string symbol = dir + "/junction-symbol.dll", render = dir + "/junction-render.dll";
        std::string error;
        if (!std::filesystem::exists(route)) {
            const mapbuild_demo_route_points d = mapbuild_demo_route();
            std::ostringstream why;
            if (routeplan_save_planned_route(dir, d.start.x, d.start.y, {{d.via.x, d.via.y}}, d.destination.x,
                                             d.destination.y, route, why) != 0)
                return;
        }
        if (!stylebuild_write(stylebuild_demo(), symbol, render, &error)) return;
        folder_ = dir;
        const gvm_mdb_context m{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder_.c_str()};
        if (gvm_mdb_open(&m) != 0) return;
        opened_ = true;
        host_ = std::make_unique<maprender_host>(800, 480);
        if (!host_->ok()) return;
        FILE* s = std::fopen(symbol.c_str(), "rb");
        FILE* r = std::fopen(render.c_str(), "rb");
        if (s && r) gvm_md_load_style_streams(host_->context(), s, r);
        if (s) std::fclose(s);
        if (r) std::fclose(r);
        run_ = std::make_unique<maprender_junction_run>(host_->context(), route, &error);
        for (size_t k = 0; run_->ok() && k < run_->maneuvers().size(); ++k)
            (run_->maneuvers()[k].mode & 4 ? compound_ : vector_).push_back(k);
    }
    ~city() {
        run_.reset();
        host_.reset();
        if (opened_) gvm_mdb_release_buffer();
    }
    bool ok() const { return run_ && run_->ok(); }
    const maprender_junction_run& run() const { return *run_; }
    gvm_app_context* context() const { return host_->context(); }
    // The maneuvers of one kind, in route order.
    const std::vector<size_t>& of(bool compound) const { return compound ? compound_ : vector_; }

  private:
    std::vector<uint64_t> buffer_;
    std::string folder_;
    bool opened_ = false;
    std::unique_ptr<maprender_host> host_;
    std::unique_ptr<maprender_junction_run> run_;
    std::vector<size_t> vector_, compound_;
};

city& the_city() {
    static city c;
    return c;
}

// Every maneuver of the kind drawn in turn, forced: the time per view.
void views(benchmark::State& state, bool compound) {
    city& c = the_city();
    if (!c.ok() || c.of(compound).empty()) return state.SkipWithError("no such junction on the demo route");
    const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    const std::vector<size_t>& list = c.of(compound);
    for (const size_t k : list) c.run().draw(k, w, h, 1);  // the blocks into the cache
    size_t i = 0;
    double blocks = 0, links = 0;
    for (auto _ : state) {
        if (c.run().draw(list[i], w, h, 1) != 0) return state.SkipWithError("a view was not drawn");
        const gvm_md_junction_stats* s = gvm_md_junction_stats_of(c.context());
        blocks += s->blocks;
        links += s->route_links;
        i = (i + 1) % list.size();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["views"] = static_cast<double>(list.size());
    state.counters["blocks"] = blocks / n;
    state.counters["route_links"] = links / n;
}

// The same junction again with force 0 on the junction view's own slot.
void repeated(benchmark::State& state, bool compound) {
    city& c = the_city();
    if (!c.ok() || c.of(compound).empty()) return state.SkipWithError("no such junction on the demo route");
    const size_t k = c.of(compound).front();
    if (c.run().draw(k, 400, 240, 1) != 0) return state.SkipWithError("the view was not drawn");
    for (auto _ : state) benchmark::DoNotOptimize(c.run().draw(k, 400, 240, 0));
    state.counters["cached"] = gvm_md_junction_stats_of(c.context())->cached;
}

void BM_VectorView(benchmark::State& state) { views(state, false); }
void BM_CompoundView(benchmark::State& state) { views(state, true); }
void BM_VectorViewRepeated(benchmark::State& state) { repeated(state, false); }
void BM_CompoundViewRepeated(benchmark::State& state) { repeated(state, true); }
BENCHMARK(BM_VectorView)->Args({400, 240})->Args({800, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompoundView)->Args({400, 240})->Args({800, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorViewRepeated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompoundViewRepeated)->Unit(benchmark::kMicrosecond);

}  // namespace
