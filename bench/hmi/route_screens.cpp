// The route detail list 701000 and the maneuver map 660010 at 800x480 over
// the demo city, in a run of the program with the demo route planned:
// - a page of a 200-step turn list, from the next-page press to the
//   presented frame (goal: under 3 ms).  The demo route has fewer steps, so
//   its real steps (texts, kinds, turn classes and road links, whose route
//   numbers the rows look up in the map) are served over and over as a list
//   of 200; the demo route's own list paged through the guidance's turn
//   list builder is printed beside it;
// - a frame of the maneuver map stepping to the next maneuver of the demo
//   route, from the press to the presented frame, the map drawn around the
//   maneuver (goal: under 16 ms).
// GVM_BENCH_KIT names a demo kit to use; without it one is made first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/hmi/map_bench_run.h"
#include "bench/latency_counters.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/drive/itinerary.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/previews/point_maps.h"
#include "hmi/screens/route/route_detail.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

constexpr int k_long_list = 200;
constexpr int k_pages = 100;

const std::string& kit() { return bench_demo_kit("route-screens"); }

// The demo route planned from its start through its via point.
bool plan_demo_route() {
    bench_set_demo_route_points();
    gvm_settings* s = gvm_hmi_get_settings();
    s->show_route_overview = 0;
    gvm_hmi_plan_route(GVM_SCREEN_MAIN_MAP, 0);
    return gvm_rg_get_maneuver_count(gvm_hmi_get_app_context()) > 0;
}

// The demo route's steps with their road links, read once through the
// guidance's turn list.
struct real_step {
    gvm_rg_itinerary_step step;
    uint32_t parcel, link;
    int32_t link_result;
};
std::vector<real_step> g_steps;
gvm_rg_itinerary_cursor g_long{};  // the long list's cursor: never read

bool read_demo_steps() {
    g_steps.clear();
    gvm_rg_itinerary_cursor* c = nullptr;
    if (gvm_rg_open_itinerary(gvm_hmi_get_app_context(), 1, &c) != 0 || !c) return false;
    for (int16_t i = 0;; ++i) {
        real_step r{};
        const int32_t answer = gvm_rg_get_itinerary_step(c, i, &r.step);
        if (answer < 0) break;
        r.link_result = gvm_rg_get_itinerary_step_link(c, i, &r.parcel, &r.link);
        g_steps.push_back(r);
        if (answer == GVM_RG_ITINERARY_DESTINATION) break;
    }
    gvm_rg_close_itinerary(c);
    return g_steps.size() > 2;
}

// 200 steps: the demo route's steps but its destination over and over,
// each a little further from the start, the last one the destination.
const real_step& long_step(int16_t i) {
    const size_t n = g_steps.size() - 1;
    return i == k_long_list - 1 ? g_steps.back() : g_steps[static_cast<size_t>(i) % n];
}

gvm_itinerary_source long_source() {
    gvm_itinerary_source src = gvm_hmi_itinerary_source();
    src.open = [](gvm_app_context*, uint16_t, gvm_rg_itinerary_cursor** out) {
        *out = &g_long;
        return 0;
    };
    src.close = [](gvm_rg_itinerary_cursor*) { return 0; };
    src.step = [](gvm_rg_itinerary_cursor*, int16_t i, gvm_rg_itinerary_step* out) {
        *out = {};
        if (i < 0 || i >= k_long_list) return -1;
        *out = long_step(i).step;
        out->distance = long_step(i).step.distance + 5000 * (i / static_cast<int32_t>(g_steps.size()));
        return i == k_long_list - 1 ? GVM_RG_ITINERARY_DESTINATION : 0;
    };
    src.step_link = [](gvm_rg_itinerary_cursor*, int16_t i, uint32_t* parcel, uint32_t* link) {
        if (i < 0 || i >= k_long_list) return -1;
        *parcel = long_step(i).parcel;
        *link = long_step(i).link;
        return long_step(i).link_result;
    };
    return src;
}

// Pages through the list from its first page, again from the start after
// the last: each from the next-page press to the presented frame.
void page_through(std::vector<double>* us) {
    gvm_hmi_route_detail_enter_from(GVM_SCREEN_MAIN_MAP, 0);
    gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_DETAIL);
    gvm_hmi_route_detail_draw(nullptr);
    for (int p = 0; p < k_pages; ++p) {
        if (gvm_hmi_button(GVM_DETAIL_NEXT)->state == GVM_BUTTON_DISABLED) {
            gvm_hmi_route_detail_enter_from(GVM_SCREEN_MAIN_MAP, 0);
            gvm_hmi_route_detail_draw(nullptr);
        }
        const auto t0 = std::chrono::steady_clock::now();
        gvm_hmi_route_detail_action(GVM_DETAIL_NEXT);
        gvm_hmi_route_detail_draw(nullptr);
        us->push_back(bench_us_since(t0));
    }
    gvm_hmi_route_detail_free();
}

}  // namespace

// A page of a 200-step list (the demo route's steps served over and over).
void BM_RouteDetailPage200(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bool ok = false;
    bench_on_the_main_map(kit(), 3, [&] {
        gvm_hmi_get_settings()->ask_resume_navigation = 0;
        if (!plan_demo_route() || !read_demo_steps()) return;
        ok = true;
        gvm_hmi_itinerary_source() = long_source();
        for (auto _ : state) page_through(&us);
        gvm_hmi_reset_itinerary_source();
    });
    if (!ok) return state.SkipWithError("the demo route could not be planned");
    state.counters["steps"] = k_long_list;
    bench_goal_counters(state, us, 3000);
}
BENCHMARK(BM_RouteDetailPage200)->Unit(benchmark::kMillisecond)->Iterations(1);

// The demo route's own list through the guidance's turn list builder.
void BM_RouteDetailPageDemoRoute(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    size_t steps = 0;
    bool ok = false;
    bench_on_the_main_map(kit(), 3, [&] {
        gvm_hmi_get_settings()->ask_resume_navigation = 0;
        if (!plan_demo_route() || !read_demo_steps()) return;
        ok = true;
        steps = g_steps.size();
        for (auto _ : state) page_through(&us);
    });
    if (!ok) return state.SkipWithError("the demo route could not be planned");
    state.counters["steps"] = static_cast<double>(steps);
    bench_goal_counters(state, us, 3000);
}
BENCHMARK(BM_RouteDetailPageDemoRoute)->Unit(benchmark::kMillisecond)->Iterations(1);

// The maneuver map stepping through the demo route's maneuvers and back to
// the first after the last: each from the press to the presented frame.
void BM_ManeuverMapStep(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bool ok = false;
    bench_on_the_main_map(kit(), 3, [&] {
        gvm_hmi_get_settings()->ask_resume_navigation = 0;
        if (!plan_demo_route()) return;
        gvm_hmi_route_detail_enter_from(GVM_SCREEN_MAIN_MAP, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_DETAIL);
        gvm_hmi_route_detail_draw(nullptr);
        gvm_hmi_route_detail_action(GVM_DETAIL_FIRST_ROW);
        if (gvm_hmi_route_detail_action(GVM_DETAIL_SHOW) != GVM_SCREEN_MANEUVER_MAP) return;
        gvm_hmi_set_current_screen(GVM_SCREEN_MANEUVER_MAP);
        gvm_hmi_set_full_redraw(1);
        gvm_hmi_maneuver_map_draw(nullptr);
        ok = true;
        for (auto _ : state)
            for (int i = 0; i < k_pages; ++i) {
                const bool at_end = gvm_hmi_button(GVM_MANEUVER_NEXT)->state == GVM_BUTTON_DISABLED;
                const auto t0 = std::chrono::steady_clock::now();
                if (at_end) {
                    // Back to the first maneuver in one go (not timed as a step).
                    while (gvm_hmi_route_detail_step_index() > 0)
                        gvm_hmi_maneuver_map_action(GVM_MANEUVER_PREVIOUS);
                    gvm_hmi_maneuver_map_draw(nullptr);
                    continue;
                }
                gvm_hmi_maneuver_map_action(GVM_MANEUVER_NEXT);
                gvm_hmi_maneuver_map_draw(nullptr);
                us.push_back(bench_us_since(t0));
            }
        gvm_hmi_route_detail_free();
    });
    if (!ok) return state.SkipWithError("the maneuver map could not be opened on the demo route");
    bench_goal_counters(state, us, 16000);
}
BENCHMARK(BM_ManeuverMapStep)->Unit(benchmark::kMillisecond)->Iterations(1);
