// The POI index of a province of 100,000 POIs written by the map builder,
// over a 4 MB map-data buffer: opening it with its character index, and
// fetching 200 results of a keyword with their details (every hit resolved
// from its detail block, as the character index leaves them).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/map_set.h"
#include "engine/mapdb/search/poi_index_state.h"
#include "tools/mapbuild/lib/poi_index_builder.h"

namespace {

// Times opening the POI index and fetching details from it. One province is generated on first use
// and shared; each benchmark then opens its own data set from that model through open_province,
// and opens the index with the same query. Set-up and a first check of the index come before the
// timed loops.
constexpr uint32_t k_city = 110100;

struct province {
    std::vector<mapbuild_poi> pois;
    // Entry i of index.places belongs to pois[i]; the fetch benchmark relies on this to turn a
    // name match into a locator.
    mapbuild_poi_index index;
    mapbuild_model model;
};

const province& big_province() {
    // The static local is built once, at the first call, so the 100,000 POIs are not generated
    // again for the second benchmark.
    static const province p = [] {
        province out;
        out.model = mapbuild_demo_model();
        out.pois = mapbuild_sample_pois(100000, k_city, {418187240, 143673120}, 2000000, 1);
        mapbuild_poi_index_options options;
        // The index takes the model's scramble mode because both end up in the same data set.
        options.scramble_mode = out.model.scramble_mode;
        std::string error;
        mapbuild_poi_index_bytes(out.pois, options, &out.index, &error);
        out.model.province_files[mapbuild_poi_file_name(k_city)] = out.index.bytes;
        return out;
    }();
    return p;
}

// The data set with its POI_DATA root, open for one benchmark.
struct open_province {
    // Must stay declared before poi_folder, whose initialiser calls set.folder(); members are
    // initialised in declaration order.
    bench_map_set set;
    std::string poi_folder;
    explicit open_province(const std::string& name)
        : set(big_province().model, name, 4u << 20), poi_folder(set.folder() + "/POI_DATA") {
        const gvm_mdb_context ctx = set.context(poi_folder.c_str());
        if (set.ok()) gvm_mdb_open_extra_data(&ctx);
    }
};

gvm_srch_query query() {
    gvm_srch_query q;
    q.district = 110101;
    q.char_index = 1;
    return q;
}

void BM_OpenWithCharacterIndex(benchmark::State& state) {
    open_province p("bench_poi_open");
    gvm_srch_query q = query();
    // The trial open proves once that the character table is there, because the timed loop does
    // not look at the result of its opens.
    if (!p.set.ok() || gvm_srch_open_poi_index(&q) != 0 || !gvm_srch_poi_index(gvm_mdb_current_state())->char_table) {
        state.SkipWithError("the index did not open with its character index");
        return;
    }
    gvm_srch_close_index();
    for (auto _ : state) {
        // The open takes a pointer to a query it may modify, so each pass hands it a fresh one.
        gvm_srch_query again = query();
        benchmark::DoNotOptimize(gvm_srch_open_poi_index(&again));
        gvm_srch_close_index();
    }
    state.counters["pois"] = static_cast<double>(big_province().pois.size());
}
BENCHMARK(BM_OpenWithCharacterIndex)->Unit(benchmark::kMillisecond);

void BM_TwoHundredResultsWithDetails(benchmark::State& state) {
    open_province p("bench_poi_fetch");
    gvm_srch_query q = query();
    if (!p.set.ok() || gvm_srch_open_poi_index(&q) != 0) {
        state.SkipWithError("the index did not open");
        return;
    }
    // The hits of a keyword: the first 200 POIs whose name holds it.
    std::vector<gvm_srch_hit> hits;
    const province& prov = big_province();
    for (size_t i = 0; i < prov.pois.size() && hits.size() < 200; ++i) {
        if (prov.pois[i].name.find(u"人民") == std::u16string::npos) continue;
        gvm_srch_hit h{};
        // The locator comes from the block and record the builder noted for this POI, so no
        // keyword search has to run first.
        h.locator =
            gvm_srch_locator(GVM_SRCH_SOURCE_INDEX, 0x3F, prov.index.places[i].block, prov.index.places[i].record);
        hits.push_back(h);
    }
    gvm_srch_poi_state* s = gvm_srch_poi_index(gvm_mdb_current_state());
    std::vector<uint8_t> buffer(4096);
    int64_t bytes = 0;
    for (auto _ : state) {
        // Copying the hits back makes each pass start from the same unresolved list, whatever the
        // previous pass did to the entries.
        for (size_t i = 0; i < hits.size(); ++i) s->hits[i] = hits[i];
        s->hit_count = static_cast<int32_t>(hits.size());
        for (int32_t i = 0; i < s->hit_count; ++i) {
            gvm_srch_result r{};
            gvm_srch_poi_result(i, &r);
            const int32_t size = gvm_srch_poi_detail_size(&r);
            gvm_srch_poi_descriptor d{};
            // A size of 0 or less, or above the 4,096 bytes of the buffer, skips the fetch, so the
            // size passed on never exceeds the buffer.
            if (size > 0 && size <= static_cast<int32_t>(buffer.size()))
                gvm_srch_poi_detail(&r, &d, buffer.data(), size);
            bytes += size;
            benchmark::DoNotOptimize(d);
        }
    }
    gvm_srch_close_index();
    state.counters["results"] = static_cast<double>(hits.size());
    // kAvgIterations divides the total by the number of passes, so this shows detail bytes per
    // pass.
    state.counters["detail_bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwoHundredResultsWithDetails)->Unit(benchmark::kMillisecond);

}  // namespace
