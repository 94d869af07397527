// The searches around a point and the road name search over the demo city
// (written by the map builder's city set into a temporary folder, opened
// with its second data root over a 4 MB map-data buffer; repeated, so the
// blocks come from the cache): nearby POIs at 1, 5 and 29 km nearest first,
// POI kinds around, the ring's cameras, the nearest named point, a new
// road-name search over the province's crossing index, a road's crossings.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/named_points.h"
#include "engine/mapdb/places/point_objects.h"
#include "engine/mapdb/search/crossing_index.h"
#include "engine/mapdb/search/keyword_search.h"
#include "engine/mapdb/search/proximity.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

constexpr int32_t X = MAPBUILD_CITY_X, Y = MAPBUILD_CITY_Y;

class city {
  public:
    city() : dir_(std::filesystem::temp_directory_path() / ("bench_proximity_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        folder_ = dir_.string();
        poi_ = folder_ + "/POI_DATA";
        mapbuild_report report;
        std::string error;
        if (mapbuild_write_city_set(folder_, &report, &error, nullptr) != 0) return;
        buffer_.resize((gvm_mdb_fixed_size() + (4u << 20)) / 8);
        gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder_.c_str()};
        if (gvm_mdb_open(&ctx) != 0) return;
        ctx.data_folder = poi_.c_str();
        ok_ = gvm_mdb_open_extra_data(&ctx) == 0;
    }
    ~city() {
        gvm_mdb_release_buffer();
        std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }

  private:
    std::filesystem::path dir_;
    std::string folder_, poi_;
    std::vector<uint64_t> buffer_;
    bool ok_ = false;
};

city& the_city() {
    static city c;
    return c;
}

void nearby_pois(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city did not open");
    const auto radius = static_cast<int32_t>(state.range(0));
    std::vector<gvm_srch_result> r(20);
    int32_t found = 0, code = 0;
    for (auto _ : state) {
        int32_t n = 20;
        code = gvm_srch_poi_nearby(X, Y, radius, 0, nullptr, nullptr, 2, 1, &n, r.data());
        found = n;
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["found"] = found;
    state.counters["result"] = code;
    state.counters["farthest_m"] = found > 0 ? r[static_cast<size_t>(found - 1)].distance : 0;
}
BENCHMARK(nearby_pois)->Arg(1000)->Arg(5000)->Arg(29000)->Unit(benchmark::kMillisecond);

// A keyword narrows the nearby list: every POI in the radius is examined.
void nearby_pois_by_name(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city did not open");
    std::vector<gvm_srch_result> r(20);
    int32_t found = 0;
    for (auto _ : state) {
        int32_t n = 20;
        gvm_srch_poi_nearby(X, Y, static_cast<int32_t>(state.range(0)), 0, nullptr, u"加油站", 2, 1, &n, r.data());
        found = n;
    }
    state.counters["found"] = found;
}
BENCHMARK(nearby_pois_by_name)->Arg(5000)->Unit(benchmark::kMillisecond);

void poi_kinds_nearby(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city did not open");
    uint32_t kinds[64];
    int32_t found = 0;
    for (auto _ : state) {
        int32_t n = 64;
        gvm_srch_poi_kinds_nearby(X, Y, static_cast<int32_t>(state.range(0)), &n, kinds);
        found = n;
    }
    state.counters["kinds"] = found;
}
BENCHMARK(poi_kinds_nearby)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void cameras_nearby(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city did not open");
    gvm_point_object r[8];
    int32_t found = 0;
    for (auto _ : state) found = gvm_mdb_point_objects_nearby(X, Y, 10000, r, 8);
    state.counters["found"] = found;
}
BENCHMARK(cameras_nearby)->Unit(benchmark::kMillisecond);

void nearest_named_point(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city did not open");
    char16_t text[32];
    int32_t code = 0;
    for (auto _ : state) {
        int32_t d = 0;
        code = gvm_mdb_nearest_road_point(X, Y, 5000, 32, text, &d);
    }
    state.counters["result"] = code;
}
BENCHMARK(nearest_named_point)->Unit(benchmark::kMillisecond);

// A new road-name search each time (the keywords alternate, so neither
// refines the other): every road block of the province is read.
void road_name_search(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city did not open");
    gvm_srch_query q;
    q.district = 990101;
    q.max_hits = 200;
    if (gvm_srch_open_crossing_index(&q) != 0) return state.SkipWithError("no crossing index");
    const char16_t* keywords[2] = {u"大道", u"路"};
    int32_t hits = 0;
    size_t k = 0;
    for (auto _ : state) hits = gvm_srch_road_keyword(keywords[k++ % 2], GVM_SRCH_KEYWORD_WIDE, 0, nullptr);
    state.counters["hits"] = hits;
    gvm_srch_close_index();
}
BENCHMARK(road_name_search)->Unit(benchmark::kMillisecond);

// The crossings of one road, listed anew each time (its list loaded once).
void road_crossings(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city did not open");
    gvm_srch_query q;
    q.district = 990101;
    q.max_hits = 200;
    if (gvm_srch_open_crossing_index(&q) != 0) return state.SkipWithError("no crossing index");
    if (gvm_srch_road_keyword(u"绕城高速", GVM_SRCH_KEYWORD_WIDE, 0, nullptr) < 1) {
        gvm_srch_close_index();
        return state.SkipWithError("no ring road");
    }
    int32_t n = 0;
    for (auto _ : state) n = gvm_srch_crossing_roads(0, u"大道", 0);
    state.counters["crossings"] = n;
    gvm_srch_close_index();
}
BENCHMARK(road_crossings)->Unit(benchmark::kMicrosecond);

}  // namespace
