// The main map 650100 at 800x480 over the demo city, in a run of the
// program: a pan step and a zoom step from the input to the presented frame
// at 1:5000, 1:20000 and 1:200000, north-up and heading-up (goal: median and
// 95th percentile under 16 ms), the perspective view's pan step printed
// beside them; a frame without a full redraw (goal: under 2 ms); the POIs
// at a point at 1:20000 (goal: under 1 ms); one step of the automatic zoom
// while a maneuver comes closer (goal: under 10 us); along the demo route,
// what the junction panel with the facility rows adds to a frame (goal:
// under 3 ms) and the longest frame while a junction photograph decodes
// (goal: under 16 ms).  GVM_BENCH_KIT names a demo kit to use; without it
// one is made first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "bench/hmi/map_bench_run.h"
#include "bench/latency_counters.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/guidance_queries.h"
#include "engine/nav/guidance/guidance_state.h"
#include "hmi/screens/map/auto_zoom.h"
#include "hmi/screens/map/main_map.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/panels/guidance_panels.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/jpeg/jpeg_thread.h"
#include "hmi/toolkit/screens/screens.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

constexpr int32_t k_x = 410600000, k_y = 81160000;
constexpr int k_rounds = 60;
constexpr uint16_t k_zoom_in_key = 11, k_zoom_out_key = 12;

const std::string& kit() { return bench_demo_kit("main-map"); }

// Runs `measure` once the program waits, on the main map with the car at
// the demo city's centre at `level` in `mode`, the map drawn once.
template <typename F>
void on_the_main_map(int16_t level, uint16_t mode, F measure) {
    bench_on_the_main_map(
        kit(), level,
        [&] {
            gvm_hmi_get_settings()->ask_resume_navigation = 0;
            gvm_nav_state* nav = gvm_hmi_get_nav_state();
            nav->car.x = k_x;
            nav->car.y = k_y;
            nav->car.heading = 60;
            gvm_hmi_main_map_enter_from(GVM_SCREEN_MAIN_MAP, 0);
            gvm_hmi_set_full_redraw(1);
            gvm_hmi_main_map_draw();
            measure();
        },
        mode);
}

// Levels 1, 3 and 6: 1:5000, 1:20000, 1:200000.
void scale_args(benchmark::internal::Benchmark* b) {
    for (int mode : {GVM_VIEW_MODE_NORTH_UP, GVM_VIEW_MODE_HEADING_UP})
        for (int level : {1, 3, 6}) b->Args({level, mode});
}

void draw() { gvm_hmi_main_map_draw(); }

// One step of the key pan (single-step panning) with the main map drawn
// after it: the car point the main map follows is the point panned.
void pan_steps(benchmark::State& state, int16_t level, uint16_t mode, double goal_us) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    on_the_main_map(level, mode, [&] {
        gvm_hmi_config().single_step_pan = 1;
        gvm_nav_state* nav = gvm_hmi_get_nav_state();
        for (auto _ : state)
            for (int i = 0; i < k_rounds; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                gvm_hmi_map_pan_loop(&nav->car.x, &nav->car.y, i % 2 ? 243 : 244, draw);
                us.push_back(bench_us_since(t0));
            }
    });
    bench_goal_counters(state, us, goal_us);
}

void BM_PanStep(benchmark::State& state) {
    pan_steps(state, static_cast<int16_t>(state.range(0)), static_cast<uint16_t>(state.range(1)), 16000);
}
BENCHMARK(BM_PanStep)->Apply(scale_args)->Unit(benchmark::kMillisecond)->Iterations(1);

// The perspective view, printed beside the renderer's own figure.
void BM_PanStepPerspective(benchmark::State& state) { pan_steps(state, 3, GVM_VIEW_MODE_3D, 0); }
BENCHMARK(BM_PanStepPerspective)->Unit(benchmark::kMillisecond)->Iterations(1);

// A zoom key through the screen's key handling, then the frame.
void BM_ZoomStep(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    const auto level = static_cast<int16_t>(state.range(0));
    on_the_main_map(level, static_cast<uint16_t>(state.range(1)), [&] {
        for (auto _ : state)
            for (int i = 0; i < k_rounds; ++i) {
                gvm_input_event ev{GVM_INPUT_KEY, i % 2 ? k_zoom_out_key : k_zoom_in_key, 0, 0};
                const auto t0 = std::chrono::steady_clock::now();
                gvm_hmi_main_map_input(&ev);
                gvm_hmi_main_map_draw();
                us.push_back(bench_us_since(t0));
            }
    });
    bench_goal_counters(state, us, 16000);
}
BENCHMARK(BM_ZoomStep)->Apply(scale_args)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FrameWithoutFullRedraw(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    on_the_main_map(3, GVM_VIEW_MODE_NORTH_UP, [&] {
        for (auto _ : state) {
            gvm_hmi_set_full_redraw(0);
            const auto t0 = std::chrono::steady_clock::now();
            gvm_hmi_main_map_draw();
            us.push_back(bench_us_since(t0));
        }
    });
    bench_goal_counters(state, us, 2000);
}
BENCHMARK(BM_FrameWithoutFullRedraw)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The shown categories: the demo city's restaurant, hotel and fuel codes.
void BM_FindPoisAtPoint(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    int32_t found = 0;
    on_the_main_map(3, GVM_VIEW_MODE_NORTH_UP, [&] {
        gvm_settings* s = gvm_hmi_get_settings();
        s->poi_copy_count = 0;
        for (uint32_t code = 1101; code <= 1110; ++code) s->poi_copy_codes[s->poi_copy_count++] = code;
        for (uint32_t code = 1301; code <= 1311; ++code) s->poi_copy_codes[s->poi_copy_count++] = code;
        gvm_hmi_get_nav_state()->display.poi_mode = 3;
        int i = 0;
        for (auto _ : state) {
            const int32_t dx = (i % 20 - 10) * 2000, dy = (i / 20 % 20 - 10) * 2000;
            ++i;
            const auto t0 = std::chrono::steady_clock::now();
            found += gvm_hmi_find_pois_at_point(k_x + dx, k_y + dy);
            us.push_back(bench_us_since(t0));
        }
    });
    state.counters["found"] = found;
    bench_goal_counters(state, us, 1000);
}
BENCHMARK(BM_FindPoisAtPoint)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace

// The automatic zoom's step on the main map with a valid fix, while guidance
// holds three maneuvers of a planned route, the nearest coming closer from
// 600 m to 0 m (both schedules' stages and glides, and the zoom-out behind
// it): guidance's slots and the route's presence are the run's own, put
// back afterwards.
void BM_AutoZoomStep(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    on_the_main_map(5, GVM_VIEW_MODE_NORTH_UP, [&] {
        gvm_app_context* ctx = gvm_hmi_get_app_context();
        auto* g = static_cast<gvm_rg_state*>(ctx->guidance_state);
        auto* view = static_cast<gvm_rp_route_view*>(ctx->route_view);
        gvm_settings* s = gvm_hmi_get_settings();
        if (!g || !view) return;
        std::vector<uint8_t> kept(reinterpret_cast<uint8_t*>(g), reinterpret_cast<uint8_t*>(g) + sizeof *g);
        const uint32_t present = view->present;
        view->present = 1;
        s->fix_status = 0;
        s->junction_partner_option = 1;
        for (int32_t i = 0; i < 3; ++i) {
            g->slots[i] = {};
            g->slots[i].head.active = 1;
        }
        g->found_count = g->valid_count = 3;
        int i = 0;
        for (auto _ : state) {
            const int32_t d = 600 - (i++ % 700);
            g->slots[0].head.distance = d < 0 ? 2000 + d : d;
            g->slots[1].head.distance = g->slots[0].head.distance + 900;
            g->slots[2].head.distance = g->slots[0].head.distance + 1500;
            const auto t0 = std::chrono::steady_clock::now();
            gvm_hmi_auto_zoom();
            us.push_back(bench_us_since(t0));
        }
        gvm_hmi_auto_zoom_reset();
        view->present = present;
        std::copy(kept.begin(), kept.end(), reinterpret_cast<uint8_t*>(g));
    });
    bench_goal_counters(state, us, 10);
}
BENCHMARK(BM_AutoZoomStep)->Unit(benchmark::kMicrosecond)->Iterations(2000);

namespace {

// The demo route planned on the main map from its start through its via
// point, the demonstration drive started on it: true when planned.
bool plan_demo_route() {
    bench_set_demo_route_points();
    gvm_settings* s = gvm_hmi_get_settings();
    s->junction_photo_option = 1;
    s->junction_partner_option = 0;
    s->show_next_maneuvers = 1;
    gvm_hmi_plan_route(GVM_SCREEN_MAIN_MAP, 0);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    return gvm_rg_get_maneuver_count(gvm_hmi_get_app_context()) > 0 && gvm_rg_demo_start() == 0;
}

// Drives on in steps of 10 m until guidance's junction-view decision has
// `bit`, the main map drawn every 100 m on the way (so the map around the
// car is the one of the last frame, as on a drive); false at the route's
// end.
bool drive_to_view(int32_t bit) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    for (int i = 0; i < 20000; ++i) {
        if (gvm_rg_get_junction_view_mode(ctx) & bit) return true;
        int32_t band = 0;
        if (gvm_rg_demo_step(50, 10, &band) != 0) return false;
        if (i % 10 == 9 && !(gvm_rg_get_junction_view_mode(ctx) & bit)) gvm_hmi_main_map_draw();
    }
    return false;
}

double frame_us() {
    gvm_hmi_set_full_redraw(1);
    const auto t0 = std::chrono::steady_clock::now();
    gvm_hmi_main_map_draw();
    return bench_us_since(t0);
}

// The processor time of the drawing thread, in microseconds: what a frame
// costs whatever else the machine runs meanwhile (the decoder runs on its
// own thread and is not the frame's).
double thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

}  // namespace

// At the first drawn junction view of the demo route: the frame with the
// junction panel and the facility rows against the same frame without
// them (the panel switched off); the difference is the panel's cost.
void BM_JunctionPanelAndFacilityRows(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> with, without;
    bool ok = false;
    int panel = 0;
    bench_on_the_main_map(kit(), 3, [&] {
        gvm_hmi_get_settings()->ask_resume_navigation = 0;
        if (!plan_demo_route() || !drive_to_view(GVM_RG_VIEW_DRAWN)) return;
        ok = true;
        gvm_settings* s = gvm_hmi_get_settings();
        for (auto _ : state)
            for (int i = 0; i < k_rounds; ++i) {
                // The map rendered anew in both frames; the panel offered and
                // wanted, then switched off.
                s->junction_photo_option = 1;
                gvm_hmi_main_map_state().panel_wanted = 1;
                s->map_changed = 1;
                const double t = frame_us();
                panel += gvm_hmi_main_map_state().panel_state != 0 ? 1 : 0;
                const auto t0 = std::chrono::steady_clock::now();
                gvm_hmi_draw_facility_list(gvm_hmi_screen_slot());
                with.push_back(t + bench_us_since(t0));
                s->junction_photo_option = 0;
                s->map_changed = 1;
                without.push_back(frame_us());
            }
        gvm_rg_demo_stop();
    });
    if (!ok) return state.SkipWithError("no drawn junction view on the demo route");
    state.counters["with_ms"] = bench_median(with) / 1000;
    state.counters["without_ms"] = bench_median(without) / 1000;
    state.counters["added_ms"] = (bench_median(with) - bench_median(without)) / 1000;
    state.counters["panel_frames"] = panel;
    state.counters["goal_ms"] = 3;
}
BENCHMARK(BM_JunctionPanelAndFacilityRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// At the first junction photograph of the demo route: frames drawn one
// after another (the map rendered anew each time) from the one that hands
// the photograph to the decoder until the one that shows it; the longest of
// them (a frame never waits for the decoder).
void BM_FrameWhilePhotographDecodes(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us, cpu_us;
    bool ok = false, shown = false;
    int decoding = 0;
    bench_on_the_main_map(kit(), 3, [&] {
        gvm_hmi_get_settings()->ask_resume_navigation = 0;
        if (!plan_demo_route() || !drive_to_view(GVM_RG_VIEW_COMPOUND)) return;
        ok = true;
        gvm_hmi_main_map_state().panel_wanted = 1;
        const int32_t width = gvm_hmi_get_app_context()->screen_width;
        for (auto _ : state)
            for (int i = 0; i < 2000 && !shown; ++i) {
                gvm_hmi_get_settings()->map_changed = 1;
                const double cpu0 = thread_cpu_us();
                us.push_back(frame_us());
                cpu_us.push_back(thread_cpu_us() - cpu0);
                decoding += gvm_hmi_photo_decode_state() == GVM_PHOTO_REQUESTED ? 1 : 0;
                shown = gvm_hmi_junction_panel_width() == width;
            }
        gvm_rg_demo_stop();
    });
    if (!ok) return state.SkipWithError("no junction photograph on the demo route");
    state.counters["longest_ms"] = us.empty() ? 0 : *std::max_element(us.begin(), us.end()) / 1000;
    state.counters["longest_cpu_ms"] = cpu_us.empty() ? 0 : *std::max_element(cpu_us.begin(), cpu_us.end()) / 1000;
    state.counters["frames_while_decoding"] = decoding;
    state.counters["frames_to_photograph"] = static_cast<double>(us.size());
    state.counters["shown"] = shown ? 1 : 0;
    state.counters["first_ms"] = us.empty() ? 0 : us.front() / 1000;
    state.counters["last_ms"] = us.empty() ? 0 : us.back() / 1000;
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_FrameWhilePhotographDecodes)->Unit(benchmark::kMillisecond)->Iterations(1);
