// Junction pictures of the demo city (release, one core, block cached):
// resolving a junction's picture record, loading its 800 x 480 background
// (one read and one inflate of 768,000 bytes) and its arrow.  Goals:
// resolving under 20 us, the background under 3 ms, the arrow under 0.5 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/map_set.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/junction/image_sets.h"
#include "engine/render/junction/junction_pictures.h"
#include "tools/mapbuild/lib/pictures/city_pictures.h"

namespace {

// The city's set with its 800 x 480 image set open, and a drawn junction
// whose table block stays cached (held open) for the whole run.
class city {
  public:
    city() {
        ok_ = set_.ok() && gvm_md_open_image_file(800, 480) == 0;
        for (const auto& j : pictures_.junctions)
            if (ok_ && !j.photo) {
                junction_ = j;
                ok_ = gvm_mdb_open_block(j.parcel, GVM_BLOCK_PICTURES, &held_) == 0;
                break;
            }
    }
    ~city() {
        if (held_.data) gvm_mdb_close_block(&held_);
    }
    bool ok() const { return ok_ && !junction_.keys.empty(); }
    const mapbuild_city_junction& junction() const { return junction_; }

  private:
    mapbuild_city_pictures pictures_;
    bench_map_set set_{"bench_junction", size_t{16} << 20, &pictures_};
    mapbuild_city_junction junction_{};
    gvm_mdb_block held_{};
    bool ok_ = false;
};

city& the_city() {
    static city c;
    return c;
}

void BM_ResolveJunction(benchmark::State& state) {
    city& c = the_city();
    if (!c.ok()) return state.SkipWithError("the demo city's pictures did not open");
    const auto& j = c.junction();
    const uint32_t key = j.keys.back();
    gvm_md_junction_picture rec{};
    for (auto _ : state) {
        if (gvm_md_get_junction_picture(j.parcel, j.node, key, &rec) != 0) return state.SkipWithError("not resolved");
        benchmark::DoNotOptimize(rec);
    }
}
BENCHMARK(BM_ResolveJunction)->Unit(benchmark::kMicrosecond);

void load(benchmark::State& state, int32_t kind) {
    city& c = the_city();
    if (!c.ok()) return state.SkipWithError("the demo city's pictures did not open");
    const auto& j = c.junction();
    gvm_md_junction_picture rec{};
    if (gvm_md_get_junction_picture(j.parcel, j.node, j.keys.back(), &rec) != 0)
        return state.SkipWithError("not resolved");
    std::vector<uint8_t> buffer(800 * 480 * 2);
    gvm_md_image_descriptor d{};
    d.buffer = buffer.data();
    d.buffer_size = static_cast<int32_t>(buffer.size());
    for (auto _ : state) {
        if (gvm_md_load_junction_image(&rec, 0, kind, &d) != 0) return state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(buffer.data());
    }
    gvm_md_image_record r{};
    gvm_md_read_image_record(
        static_cast<int32_t>(kind == GVM_MD_JP_BACKGROUND ? rec.background_ids[0] : rec.arrow_ids[0]), &r);
    state.counters["unpacked_bytes"] = static_cast<double>(d.unpacked_size);
    state.counters["stored_bytes"] = static_cast<double>(r.stored_size);
}

void BM_LoadBackground800x480(benchmark::State& state) { load(state, GVM_MD_JP_BACKGROUND); }
BENCHMARK(BM_LoadBackground800x480)->Unit(benchmark::kMillisecond);

void BM_LoadArrow800x480(benchmark::State& state) { load(state, GVM_MD_JP_ARROW); }
BENCHMARK(BM_LoadArrow800x480)->Unit(benchmark::kMillisecond);

}  // namespace
