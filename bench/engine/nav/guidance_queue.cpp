// The announcement queue and prompt composition on the demo route: planning
// a slot into a queue of 20 entries and one insertion with separation into
// a queue of 31 (under 5 microseconds each); composing a roundabout entry's
// exit and a compound maneuver for the recorded voice and for
// text-to-speech (under 10 microseconds each).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/demo_route.h"
#include "engine/base/records/prompt_item.h"
#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/announce/prompt_compose.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/nav/guidance/announce_fixture.h"

namespace {

// The demo route with its ring filled from the start, three maneuvers in
// slots 0-2 and a queue of `queued` entries of slots 1 and 2.
struct queue_run : bench_demo_route {
    std::vector<gvm_rg_queue_entry> saved;
    explicit queue_run(int32_t queued) : bench_demo_route("bench_guidance_queue") {
        if (!planned || gvm_rg_ring_refill(&ctx, 1) != 0) {
            planned = false;
            return;
        }
        gvm_rg_state* g = gvm_rg_state_of(&ctx);
        const int32_t distances[3] = {1500, 9000, 16000};
        for (int s = 0; s < 3; ++s) {
            gvm_rg_maneuver& m = g->slots[s];
            m = gvm_rg_maneuver{};
            m.head.type = GVM_RG_TYPE_TURN;
            m.head.turn_class = 1;
            m.head.active = 1;
            m.head.on_ring = 1;
            m.head.distance = distances[s];
        }
        // Windows 300 m apart from 2000 m on, each 50 m wide.
        for (int32_t i = 0; i < queued; ++i) {
            gvm_rg_queue_entry e{};
            e.slot = static_cast<uint8_t>(i < queued / 2 ? 1 : 2);
            e.road_class = 2;
            const int32_t ra = 2000 + 300 * i;
            e.announce = distances[e.slot] - ra;
            e.trigger = e.announce - 50;
            g->queue[i] = e;
        }
        g->queue_count = static_cast<uint16_t>(queued);
        g->restart = 0;
        saved.assign(g->queue, g->queue + queued);
    }
    void restore() {
        gvm_rg_state* g = gvm_rg_state_of(&ctx);
        std::memcpy(g->queue, saved.data(), saved.size() * sizeof(gvm_rg_queue_entry));
        g->queue_count = static_cast<uint16_t>(saved.size());
    }
};

void BM_PlanSlotIntoTwentyEntries(benchmark::State& state) {
    queue_run run(20);
    if (!run.planned) {
        state.SkipWithError("the demo route was not planned");
        return;
    }
    for (auto _ : state) {
        run.restore();
        benchmark::DoNotOptimize(gvm_vg_plan_announcements(&run.ctx, 0, 2));
    }
    state.counters["entries"] = gvm_rg_state_of(&run.ctx)->queue_count;
}
BENCHMARK(BM_PlanSlotIntoTwentyEntries);

void BM_InsertWithSeparationAtThirtyOne(benchmark::State& state) {
    queue_run run(31);
    if (!run.planned) {
        state.SkipWithError("the demo route was not planned");
        return;
    }
    // A window that overlaps its neighbours in the middle of the queue.
    gvm_rg_queue_entry e{};
    e.slot = 2;
    e.road_class = 2;
    e.stage = 1;
    e.announce = 16000 - 2000 - 300 * 20 + 40;
    e.trigger = e.announce - 120;
    for (auto _ : state) {
        run.restore();
        benchmark::DoNotOptimize(gvm_vg_insert_entry(&run.ctx, &e));
    }
}
BENCHMARK(BM_InsertWithSeparationAtThirtyOne);

// Composition: a roundabout entry (exit 3 of 6) and a compound maneuver
// whose junction picture (through the hooks) carries a sign text.
int32_t bench_picture(uint32_t, uint32_t, uint32_t, void* record) {
    std::memset(record, 0, 360);
    return 0;
}
int32_t bench_picture_name(const void*, void* name) {
    const char16_t text[] = u"绕城高速@东风大道*京港澳高速@北京";
    std::memset(name, 0, 284);
    std::memcpy(name, text, sizeof text);
    return 0;
}

void BM_Compose(benchmark::State& state) {
    const bool compound = state.range(0) == 1;
    const bool tts = state.range(1) == 1;
    queue_run run(0);
    if (!run.planned) {
        state.SkipWithError("the demo route was not planned");
        return;
    }
    announce_test::spoken_pack voice;
    voice.tts = tts ? 1 : 0;
    gvm_rg_hooks hooks = gvm_rg_get_hooks();
    hooks.junction_picture = bench_picture;
    hooks.junction_picture_name = bench_picture_name;
    gvm_rg_set_hooks(hooks);
    gvm_rg_maneuver m{};
    m.head.active = 1;
    m.head.distance = 500;
    m.head.turn_class = 2;
    m.tail.junction_index = 2;
    m.tail.exit_index = 3;
    announce_test::set_map_text(m.head.next_road_name, u"东风大道");
    if (compound) {
        m.head.type = GVM_RG_TYPE_SPECIAL;
        m.head.sub_type = 1;
    } else {
        m.head.type = GVM_RG_TYPE_ENTRY;
        m.head.sub_type = 4 | 3 << 9 | 6 << 16;
    }
    gvm_prompt_item items[8];
    int32_t n = 0;
    for (auto _ : state) {
        n = gvm_vg_compose_maneuver(&run.ctx, &m, 0, 0, items, 8);
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = n;
}
BENCHMARK(BM_Compose)->ArgNames({"compound", "tts"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

}  // namespace
