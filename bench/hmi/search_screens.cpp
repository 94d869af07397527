// The search front-end on the demo data set: the brand table (filled, then
// every code of its range asked), the nearby kind list at the demo city's
// centre, and the POI name search of the search city after a typed
// character (the index open, the keyword one character longer each time).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/toolkit/app_context.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_places.h"

namespace {

class city {
  public:
    city() : dir_(std::filesystem::temp_directory_path() / ("bench_search_screens_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        folder_ = dir_.string();
        poi_ = folder_ + "/POI_DATA";
        mapbuild_report report;
        std::string error;
        if (mapbuild_write_city_set(folder_, &report, &error, nullptr) != 0) return;
        buffer_.resize((gvm_mdb_fixed_size() + (16u << 20)) / 8);
        gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder_.c_str()};
        if (gvm_mdb_open(&ctx) != 0) return;
        ctx.data_folder = poi_.c_str();
        ok_ = gvm_mdb_open_extra_data(&ctx) == 0;
        ctx_.settings = &settings_;
        gvm_hmi_set_app_context(&ctx_);
        gvm_hmi_init_search_options(settings_.search_query);
        settings_.search_city = MAPBUILD_SEARCH_CITY;
    }
    ~city() {
        gvm_hmi_close_search_data(GVM_SEARCH_DATA_POI);
        gvm_hmi_set_app_context(nullptr);
        gvm_mdb_release_buffer();
        std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }

  private:
    std::filesystem::path dir_;
    std::string folder_, poi_;
    std::vector<uint64_t> buffer_;
    gvm_settings settings_{};
    gvm_app_context ctx_{};
    bool ok_ = false;
};

city& the_city() {
    static city c;
    return c;
}

void brand_table(benchmark::State& state) {
    int brands = 0;
    for (auto _ : state) {
        gvm_hmi_init_brand_table();
        brands = 0;
        for (int32_t code = 2900; code <= 3001; ++code) brands += gvm_hmi_is_brand_code(code);
        brands += static_cast<int>(gvm_hmi_brand_group_code(2915) != 0);
        benchmark::DoNotOptimize(brands);
    }
    state.counters["brands"] = brands;
}
BENCHMARK(brand_table)->Unit(benchmark::kMicrosecond);

void nearby_kind_list(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city did not open");
    const mapbuild_xy centre = mapbuild_city_km(0, 0);
    int32_t n = 0;
    for (auto _ : state) {
        n = gvm_hmi_fill_nearby_kind_list(centre.x, centre.y, static_cast<int32_t>(state.range(0)));
        benchmark::DoNotOptimize(n);
    }
    state.counters["kinds"] = n;
}
BENCHMARK(nearby_kind_list)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// One typed character: the keyword grows by one character from a fresh
// search of its first two each round, as the name search asks.
void typed_character_search(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city did not open");
    const uint32_t city_code = MAPBUILD_SEARCH_CITY;
    gvm_hmi_reopen_search_data(GVM_SEARCH_DATA_POI, city_code);
    int32_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gvm_hmi_search_poi_by_name(u"海川", 1, &city_code, 0, nullptr);
        state.ResumeTiming();
        n = gvm_hmi_search_poi_by_name(u"海川明", 1, &city_code, 0, nullptr);
        n = gvm_hmi_add_station_results(GVM_KIND_METRO, u"海川明", n);
        n = gvm_hmi_add_station_results(GVM_KIND_BUS, u"海川明", n);
        benchmark::DoNotOptimize(n);
    }
    state.counters["results"] = n;
}
BENCHMARK(typed_character_search)->Unit(benchmark::kMicrosecond);

}  // namespace
