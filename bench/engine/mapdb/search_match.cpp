// The name match over a million UTF-16 names (the keyword searches run it
// for every record they scan), and the district under a point of the demo
// city.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/map_set.h"
#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/search/name_match.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_places.h"

namespace {

// Times two look-ups on prepared data. The name benchmark lays its random names in one shared
// buffer and walks it by stored offsets, matching each name against one keyword; the district
// benchmark builds a map set from the demo model with the city's districts put in, then asks for
// the district at 1,024 random points in turn. Both use fixed seeds, so repeated runs see the same
// input.
constexpr int32_t k_names = 1000000;

// A million names of 5 to 12 characters, zero-ended one after another.
struct name_table {
    std::vector<char16_t> text;
    // Offsets rather than pointers, since text reallocates as it grows and would leave earlier
    // pointers dangling.
    std::vector<uint32_t> starts;
    name_table() {
        const char16_t parts[] =
            u"人民解放建设中山东风胜利和平新华文化光明朝阳友谊青年长江黄河振兴花园广场公园大厦市场路街站";
        // Leaves out the literal's closing zero, which would end a name early if it were picked as
        // a character.
        const int32_t n_parts = static_cast<int32_t>(sizeof parts / sizeof parts[0]) - 1;
        std::mt19937 rng(143);
        std::uniform_int_distribution<int32_t> len(5, 12), pick(0, n_parts - 1);
        for (int32_t i = 0; i < k_names; ++i) {
            starts.push_back(static_cast<uint32_t>(text.size()));
            for (int32_t k = len(rng); k > 0; --k) text.push_back(parts[pick(rng)]);
            text.push_back(0);
        }
    }
};

void BM_NameMatchMillionWideNames(benchmark::State& state) {
    // Static, so the table is built once even though the library may call this function several
    // times to settle the iteration count.
    static const name_table names;
    int64_t matched = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter shows the matches of one pass and not a sum over the
        // iterations.
        matched = 0;
        for (uint32_t start : names.starts) {
            int32_t score = 0;
            uint32_t exact = 0;
            matched += gvm_srch_name_match(GVM_SRCH_MATCH_WIDE, names.text.data() + start, u"公园", nullptr, nullptr,
                                           nullptr, &score, &exact);
        }
        benchmark::DoNotOptimize(matched);
    }
    state.counters["names"] = k_names;
    state.counters["matched"] = static_cast<double>(matched);
}
BENCHMARK(BM_NameMatchMillionWideNames)->Unit(benchmark::kMillisecond);

void BM_DistrictAtPoint(benchmark::State& state) {
    mapbuild_model model = mapbuild_demo_model();
    model.districts = mapbuild_demo_city_districts();
    bench_map_set set(model, "bench_districts", 1u << 20);
    if (!set.ok()) {
        state.SkipWithError("the demo districts did not build");
        return;
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> km(-9, 9);
    std::vector<mapbuild_xy> points;
    for (int i = 0; i < 1024; ++i) points.push_back(mapbuild_city_km(km(rng), km(rng)));
    size_t i = 0;
    int32_t found = 0;
    for (auto _ : state) {
        const mapbuild_xy p = points[i++ % points.size()];
        // Starts at -1 so that a look-up that leaves code untouched is not counted as found.
        int32_t code = -1;
        gvm_mdb_district_at_point(p.x, p.y, &code);
        found += code >= 0;
        benchmark::DoNotOptimize(code);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_DistrictAtPoint)->Unit(benchmark::kMicrosecond);

}  // namespace
