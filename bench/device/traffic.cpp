// The traffic overlay over the demo city at 800 x 480: setting 10000 events
// (sorted by parcel and speed, the event index built; the copy of the
// unsorted list each round is counted in), and the traffic layer of a view
// with 2000 events of the roads in it at 1:5000 and 1:20000 (the blocks in
// the cache after the first round, as in a running map).  Counters: events
// drawn and lines drawn per round.  The download's side: accepting a server
// reply of 10000 events (CRC, inflate, the overlay's sort and index) and the
// look-up of the events on the roads at a place.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/map_set.h"
#include "device/http/http_client.h"
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_overlay.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/trafficbuild/lib/traffic_feed.h"
#include "tools/trafficbuild/lib/trafficbuild.h"

namespace {

// The demo city's set and its location file, written and opened once.
class traffic_city {
  public:
    traffic_city() {
        std::string error;
        ok_ = set_.ok() && trafficbuild_write_location_file(file(), &data_, &error) == 0;
    }
    bool ok() const { return ok_; }
    const trafficbuild_data& data() const { return data_; }
    std::string file() const { return (set_.dir() / "TRAFFIC").string(); }

  private:
    bench_map_set set_{"bench_traffic", size_t{16} << 20};
    trafficbuild_data data_;
    bool ok_ = false;
};

traffic_city& the_city() {
    static traffic_city c;
    return c;
}

// A frame host with the overlay's block and the city's location file open.
struct overlay_host {
    maprender_host host{800, 480};
    std::vector<uint64_t> block = std::vector<uint64_t>(GVM_TMC_OVERLAY_STATE_SIZE / 8);
    bool ok = false;
    overlay_host() {
        gvm_app_context* ctx = host.context();
        ctx->traffic_overlay = block.data();
        ok = host.ok() && gvm_tmc_init_overlay(ctx) == 0 &&
             gvm_tmc_open_location_file(ctx, the_city().file().c_str()) == 0;
        gvm_tmc_init_overlay_levels();
    }
    ~overlay_host() {
        gvm_tmc_release_overlay(host.context());
        host.context()->traffic_overlay = nullptr;
    }
};

std::vector<gvm_tmc_event> random_events(const std::vector<const trafficbuild_location*>& from, size_t n,
                                         uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<gvm_tmc_event> events;
    for (size_t i = 0; i < n && !from.empty(); ++i) {
        const trafficbuild_location* l = from[rng() % from.size()];
        events.push_back({l->location_id, l->parcel_id, static_cast<uint8_t>(rng() % 100)});
    }
    return events;
}

// Events on any of the city's locations.
std::vector<const trafficbuild_location*> all_locations() {
    std::vector<const trafficbuild_location*> all;
    for (const auto& l : the_city().data().locations) all.push_back(&l);
    return all;
}

void BM_SetEvents10000(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city or its location file could not be written");
    overlay_host h;
    if (!h.ok) return state.SkipWithError("the overlay did not open the location file");
    const std::vector<uint8_t> list = trafficbuild_event_bytes(random_events(all_locations(), 10000, 7));
    std::vector<uint8_t> events(list.size());
    for (auto _ : state) {
        std::memcpy(events.data(), list.data(), list.size());
        benchmark::DoNotOptimize(gvm_tmc_set_overlay_events(h.host.context(), events.data(), 10000));
    }
    state.counters["parcels"] = gvm_tmc_event_index_count(h.host.context());
}
BENCHMARK(BM_SetEvents10000)->Unit(benchmark::kMillisecond);

void BM_TrafficLayer2000(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city or its location file could not be written");
    overlay_host h;
    if (!h.ok) return state.SkipWithError("the overlay did not open the location file");
    const auto scale = static_cast<int32_t>(state.range(0));
    int32_t cx = 0, cy = 0;
    gvm_mdb_default_position(&cx, &cy);
    const gvm_view_record view = h.host.view(cx, cy, scale, 0, 0, 0);
    const int32_t scale_class = gvm_tmc_scale_class(scale);
    std::vector<const trafficbuild_location*> in_view;
    for (const auto& l : the_city().data().locations)
        if (l.min_scale_class <= scale_class && l.box[2] >= view.visible.left && l.box[0] <= view.visible.right &&
            l.box[3] >= view.visible.top && l.box[1] <= view.visible.bottom)
            in_view.push_back(&l);
    std::vector<uint8_t> events = trafficbuild_event_bytes(random_events(in_view, 2000, 11));
    gvm_tmc_set_overlay_events(h.host.context(), events.data(), 2000);
    gvm_tmc_draw_overlay(h.host.context(), &view, 2);  // the blocks into the cache
    for (auto _ : state) benchmark::DoNotOptimize(gvm_tmc_draw_overlay(h.host.context(), &view, 2));
    const gvm_tmc_draw_counts c = gvm_tmc_last_draw_counts();
    state.counters["locations_in_view"] = static_cast<double>(in_view.size());
    state.counters["events_drawn"] = c.events;
    state.counters["lines"] = c.lines;
}
BENCHMARK(BM_TrafficLayer2000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The download module on the frame host's context with a zone table.
struct download_host : overlay_host {
    std::vector<uint8_t> table = trafficbuild_zone_table(1, 5);
    download_host() {
        gvm_tmc_reset_download_module();
        host.context()->traffic_service = table.data();
    }
    ~download_host() {
        gvm_tmc_reset_download_module();
        host.context()->traffic_service = nullptr;
    }
};

void BM_AcceptReply10000(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city or its location file could not be written");
    download_host h;
    if (!h.ok) return state.SkipWithError("the overlay did not open the location file");
    trafficbuild_snapshot_contents contents;
    contents.events = random_events(all_locations(), 10000, 7);
    const std::vector<uint8_t> reply = trafficbuild_snapshot(contents);
    if (reply.empty() || reply.size() >= GVM_TMC_HTTP_BUFFER_SIZE) return state.SkipWithError("no reply of 10000");
    for (auto _ : state)
        gvm_tmc_on_download_finished(reply.data(), static_cast<uint32_t>(reply.size()), GVM_HTTP_STATUS_DATA);
    if (gvm_tmc_get_state() != GVM_TMC_LOADED) state.SkipWithError("the reply was not accepted");
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
    state.counters["parcels"] = gvm_tmc_event_index_count(h.host.context());
}
BENCHMARK(BM_AcceptReply10000)->Unit(benchmark::kMillisecond);

void BM_LinkLookup(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city or its location file could not be written");
    download_host h;
    if (!h.ok) return state.SkipWithError("the overlay did not open the location file");
    trafficbuild_snapshot_contents contents;
    contents.events = random_events(all_locations(), 10000, 7);
    // Every road of the place's parcel jammed, so the look-up walks events.
    int32_t cx = 0, cy = 0;
    gvm_mdb_default_position(&cx, &cy);
    for (const auto& l : the_city().data().locations)
        if (l.box[0] <= cx + 3000 && l.box[2] >= cx - 3000 && l.box[1] <= cy + 3000 && l.box[3] >= cy - 3000)
            contents.events.push_back({l.location_id, l.parcel_id, 10});
    const std::vector<uint8_t> reply = trafficbuild_snapshot(contents);
    gvm_tmc_on_download_finished(reply.data(), static_cast<uint32_t>(reply.size()), GVM_HTTP_STATUS_DATA);
    if (gvm_tmc_get_state() != GVM_TMC_LOADED) return state.SkipWithError("the reply was not accepted");
    int32_t found = -1;
    for (auto _ : state) benchmark::DoNotOptimize(found = gvm_tmc_lookup_link_events(cx, cy));
    state.counters["class"] = found;
}
BENCHMARK(BM_LinkLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
