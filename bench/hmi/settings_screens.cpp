// The settings and start-up screens in a run of the program on the demo kit
// at 800x480: the disclaimer drawn whole and presented (goal: under 5 ms),
// and one key step on the main menu 770000, the focus moved with its hint
// and the screen redrawn and presented (goal: under 2 ms); the factory
// reset with its saves (goal: under 200 ms).  Entering the map POI display
// 777100 over a category table of 200 entries (goal: under 10 ms), in
// process on a map data set the builder writes.  The traffic settings 503
// drawn on a full repaint with traffic on, a snapshot loaded and three zones
// (panel, buttons, update time and zone name; goal: under 5 ms).  The GPS
// status screen 770606 drawn with 12 satellites, each with its symbol,
// bar, level and number (goal: under 5 ms).  One step of a volume drag on
// the sound settings 770703: the pen's x to a volume, the thumb placed,
// the page drawn again and presented (goal: under 2 ms).  The button
// guide page 99999908 drawn with its full-screen picture (section 1, back
// selected; goal: under 5 ms).  A skin preview on the skin and map style
// page 99999901: the skin switched, the page re-entered and drawn (goal:
// under 50 ms).  A sample route started on 881112 (slots, request, preset,
// 650500 entered; goal: under 200 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/map_set.h"
#include "bench/program_run.h"
#include "device/http/http_client.h"
#include "device/traffic/traffic_download.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "device/gps/gps_receiver.h"
#include "hmi/screens/settings/gps_screens.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "shell/events/dispatch.h"
#include "tools/trafficbuild/lib/traffic_feed.h"

namespace {

const std::string& kit() { return bench_demo_kit("settings-screens"); }

// Runs `body` once the program on the demo kit at 800x480 waits.
template <typename F>
void at_first_idle(benchmark::State& state, F body) {
    if (kit().empty()) {
        state.SkipWithError("no demo kit");
        return;
    }
    bench_program_run(kit(), body, 800, 480);
}

void BM_DisclaimerDrawn(benchmark::State& state) {
    at_first_idle(state, [&] {
        for (auto _ : state) {
            gvm_hmi_set_full_redraw(1);
            gvm_hmi_redraw_screen();
        }
    });
    state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_DisclaimerDrawn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keys 3 and 2 (down and up) in turn between the back button and trip
// planning, each dispatched as the window procedure does it.
void BM_MainMenuKeyStep(benchmark::State& state) {
    at_first_idle(state, [&] {
        gvm_hmi_main_menu_enter_from(GVM_SCREEN_MAIN_MAP, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
        gvm_hmi_redraw_screen();
        uint16_t key = 3;
        for (auto _ : state) {
            gvm_input_event ev{GVM_INPUT_KEY, key, 0, 0};
            gvm_hmi_dispatch_input(&ev);
            key = key == 3 ? 2 : 3;
        }
    });
    state.counters["goal_ms"] = 2;
}
BENCHMARK(BM_MainMenuKeyStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The whole reset, dispatched as the message box's OK runs it: the
// defaults, the configuration read again, the skin reloaded, every
// parameter and user file saved.
void BM_FactoryReset(benchmark::State& state) {
    at_first_idle(state, [&] {
        for (auto _ : state) gvm_hmi_factory_reset(0);
    });
    state.counters["goal_ms"] = 200;
}
BENCHMARK(BM_FactoryReset)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// 777100 entered over 208 level-2 categories (200 read, the eight excluded
// codes among them dropped) with every one shown: the list made, laid out,
// the table read and the flags set.
void BM_PoiDisplayEntered(benchmark::State& state) {
    mapbuild_model m = mapbuild_demo_model();
    m.categories.clear();
    m.categories.push_back({20001, 0, 1, u"类别"});
    for (uint32_t code : GVM_POI_DISPLAY_EXCLUDED) m.categories.push_back({code, 20001, 2, u"除外"});
    for (uint32_t code = 3000; code < 3200; ++code) m.categories.push_back({code, 20001, 2, u"类别"});
    bench_map_set set(m, "bench_poi_display", size_t{1} << 20);
    const gvm_mdb_context ctx = set.context(set.folder().c_str());
    if (!set.ok() || gvm_mdb_open_extra_data(&ctx) != 0) {
        state.SkipWithError("no map data set");
        return;
    }
    gvm_settings settings{};
    gvm_nav_state nav{};
    nav.display.poi_mode = 1;
    gvm_app_context app{};
    app.settings = &settings;
    app.nav = &nav;
    gvm_app_context* kept = gvm_hmi_get_app_context();
    gvm_hmi_set_app_context(&app);
    for (auto _ : state) gvm_hmi_poi_display_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    state.counters["categories"] = gvm_hmi_poi_display_view().count;
    state.counters["goal_ms"] = 10;
    gvm_hmi_set_app_context(kept);
}
BENCHMARK(BM_PoiDisplayEntered)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// 503 over a zone table of three zones (the second current) with a snapshot
// handed to the download's finished callback, so that the update time and
// the zone name are drawn.
void BM_TrafficSettingsDrawn(benchmark::State& state) {
    at_first_idle(state, [&] {
        gvm_app_context* ctx = gvm_sys_app_context();
        if (!ctx) return state.SkipWithError("no application context");
        std::vector<uint8_t> table = trafficbuild_zone_table(990100, 5, 3);
        gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE_INDEX, 1);
        gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE, 990101);
        void* kept = ctx->traffic_service;
        ctx->traffic_service = table.data();
        trafficbuild_snapshot_contents contents;
        contents.events = {{1, 1, 10}};  // the update time travels in the first event
        contents.descriptors = {{1, 990101, "CITY-2"}};
        std::vector<uint8_t> snapshot = trafficbuild_snapshot(contents);
        gvm_tmc_on_download_finished(snapshot.data(), static_cast<uint32_t>(snapshot.size()), GVM_HTTP_STATUS_DATA);
        gvm_hmi_traffic_settings_enter_from(GVM_SCREEN_MAIN_MAP, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_TRAFFIC_SETTINGS);
        for (auto _ : state) {
            gvm_hmi_set_full_redraw(1);
            gvm_hmi_redraw_screen();
        }
        state.counters["time_drawn"] = gvm_tmc_format_update_time()[0] != 0 ? 1 : 0;
        gvm_tmc_release_download(ctx);
        ctx->traffic_service = kept;
    });
    state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_TrafficSettingsDrawn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The drag's step as the loop runs it every 150 ms, the pen swept to and
// fro across the track.
void BM_VolumeDragStep(benchmark::State& state) {
    at_first_idle(state, [&] {
        gvm_hmi_set_current_screen(770703);
        gvm_hmi_sound_settings_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
        gvm_hmi_redraw_screen();
        const auto& L = gvm_hmi_layout_set().SoundSettingsLayout;
        int x = L.slider_min_x, dx = 7;
        for (auto _ : state) {
            gvm_hmi_volume_drag_step(gvm_hmi_sound_settings_volume_word(), gvm_hmi_volume_slider_volume(x), 0);
            x += dx;
            if (x <= L.slider_min_x || x >= L.slider_max_x) dx = -dx;
        }
        benchmark::DoNotOptimize(*gvm_hmi_sound_settings_volume_word());
    });
    state.counters["goal_ms"] = 2;
}
BENCHMARK(BM_VolumeDragStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// 99999908 in section 1 over the hub: the back button's picture across the
// whole screen, the focus look and the buttons, presented.
void BM_ButtonGuideDrawn(benchmark::State& state) {
    at_first_idle(state, [&] {
        gvm_hmi_button_guide_enter_from(GVM_SCREEN_DEMO_HUB, 1);
        gvm_hmi_set_current_screen(GVM_SCREEN_BUTTON_GUIDE);
        for (auto _ : state) gvm_hmi_redraw_screen();
        state.counters["picture"] = gvm_hmi_button_guide_view().picture;
    });
    state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_ButtonGuideDrawn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A skin preview on 99999901 as its button runs it, skins 2 and 1 in turn:
// the whole user interface loaded in the other skin (images, layouts, list
// geometry), the page re-entered through its resume slot, then drawn over
// the map preview and presented.
void BM_SkinPreviewRoundTrip(benchmark::State& state) {
    at_first_idle(state, [&] {
        gvm_hmi_skin_style_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
        gvm_hmi_set_current_screen(99999901);
        gvm_hmi_redraw_screen();
        int skin = 2;
        for (auto _ : state) {
            gvm_hmi_skin_style_action(skin);
            gvm_hmi_redraw_screen();
            skin = 3 - skin;
        }
        state.counters["skin_switches"] = gvm_hmi_skin_style_view().skin_switches;
        // Back to the stored skin, as the page's back does.
        gvm_hmi_skin_style_action(8);
    });
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_SkinPreviewRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

// 770606 over a satellite table of 12 (fed as a receiver sends it), from
// the main map: the whole screen drawn and presented at each refresh.
void BM_GpsStatusDrawn(benchmark::State& state) {
    at_first_idle(state, [&] {
        gvm_app_context* ctx = gvm_sys_app_context();
        if (!ctx || !ctx->nav || !ctx->settings) return state.SkipWithError("no application context");
        gvm_gps_attach_simulated(&ctx->nav->gps_fix, &ctx->settings->fix_status);
        std::string text;
        auto sentence = [&](const std::string& body) {
            unsigned sum = 0;
            for (size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
            char tail[8];
            std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
            text += body + tail;
        };
        for (int m = 0; m < 3; ++m) {
            std::string s = "$GPGSV,3," + std::to_string(m + 1) + ",12";
            for (int i = 4 * m; i < 4 * m + 4; ++i) {
                char part[32];
                std::snprintf(part, sizeof part, ",%02d,%02d,%03d,%02d", i + 1, 7 * i % 90, 30 * i, 20 + 3 * i);
                s += part;
            }
            sentence(s);
        }
        sentence("$GPRMC,120000,A,2232.1000,N,11402.5000,E,10.0,090.0,150324,,");
        gvm_gps_feed_nmea(text.data(), static_cast<int32_t>(text.size()));
        gvm_hmi_gps_status_enter_from(GVM_SCREEN_MAIN_MAP, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_GPS_STATUS);
        for (auto _ : state) {
            gvm_hmi_gps_status_fresh() = 1;
            gvm_hmi_redraw_screen();
        }
        state.counters["satellites"] = gvm_gps_get_satellites()->count;
        state.counters["with_signal"] = gvm_gps_satellites_with_signal();
    });
    state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_GpsStatusDrawn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A sample route started on 881112 by a tap on route 1 of the demo kit's
// "SampleRoutes.txt": via and avoid points cleared, the slots written, the
// route planned on the demo city, display preset 1 applied and the
// demonstration drive 650500 entered.  The drive is stopped and the page
// entered again outside the timing.
void BM_SampleRouteStart(benchmark::State& state) {
    at_first_idle(state, [&] {
        const gvm_screen* page = gvm_hmi_get_screen_record(881112);
        if (!page) return state.SkipWithError("no sample-route page");
        gvm_hmi_set_current_screen(GVM_SCREEN_DEMO_HUB);
        page->enter_from(GVM_SCREEN_DEMO_HUB, 0);
        gvm_hmi_set_current_screen(881112);
        int drives = 0;
        for (auto _ : state) {
            const gvm_button b = *gvm_hmi_button(2);
            const auto x = static_cast<int16_t>((b.left + b.right) / 2), y = static_cast<int16_t>((b.top + b.bottom) / 2);
            gvm_input_event down{GVM_INPUT_PEN_DOWN, 0, x, y}, up{GVM_INPUT_PEN_UP, 0, x, y};
            page->input(&down);
            if (page->input(&up) == GVM_SCREEN_MAP_BROWSE) ++drives;
            state.PauseTiming();
            gvm_hmi_set_current_screen(GVM_SCREEN_MAP_BROWSE);
            gvm_hmi_stop_demo_drive();
            gvm_hmi_set_current_screen(881112);
            page->resume(GVM_SCREEN_MAP_BROWSE);
            state.ResumeTiming();
        }
        state.counters["drives"] = drives;
    });
    state.counters["goal_ms"] = 200;
}
BENCHMARK(BM_SampleRouteStart)->Unit(benchmark::kMillisecond)->MinTime(1.0);
