// The demonstration drive's worker thread, its start and stop, and the speed
// of its steps.
//
// The worker sleeps on the program's clock and holds it between its wake-ups
// (platform/clock_hold.h): a headless run's virtual clock then runs to each
// wake-up as to a timer and waits for the request the worker sends there,
// so the drive lands on the same ticks in every run.
#include "hmi/screens/map/demo/demo_drive.h"

#include <algorithm>

#include "device/bluetooth.h"
#include "device/fix/fix_handling.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/gps_fix.h"
#include "engine/base/records/route_records.h"
#include "engine/base/sys_port.h"
#include "engine/nav/positioning/positioning.h"
#include "hmi/screens/map/auto_zoom.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/screens/window.h"
#include "platform/clock_hold.h"
#include "platform/platform.h"

namespace {

// How long one send waits for the user-interface thread to take the request
// before the worker looks at its stop flag again (real time).
constexpr uint32_t k_send_slice_ms = 20;

gvm_demo_shared g_shared;

bool stop_flag_set() { return plat_atomic_load(gvm_sys_worker_stop_flag()) != 0; }

// ---- the thread's own env ------------------------------------------------

bool thread_send(void*, uint16_t code, gvm_worker_request* record) {
    plat_window* w = gvm_hmi_get_main_window();
    for (;;) {
        if (!w || !plat_window_alive(w)) return false;
        if (plat_send_message_timeout(w, PLAT_WM_APP_REQUEST, code, reinterpret_cast<intptr_t>(record),
                                      k_send_slice_ms, nullptr))
            return true;
        if (stop_flag_set()) return false;
    }
}

bool thread_sleep(void*, uint32_t ms) { return plat_clock_held_sleep(ms, gvm_sys_worker_stop_flag()); }
bool thread_stopping(void*) { return stop_flag_set(); }
bool thread_foreground(void*) {
    plat_window* w = gvm_hmi_get_main_window();
    return w && plat_is_foreground(w);
}

// ---- the loop ------------------------------------------------------------

struct worker {
    const gvm_demo_worker_env& env;
    gvm_worker_request record{};

    bool send(uint16_t code) { return env.send(env.user, code, &record); }

    uint32_t end() {
        record.x = g_shared.saved_x.load();
        record.y = g_shared.saved_y.load();
        send(GVM_DEMO_REQUEST_END);
        return 0;
    }

    // The drive (re)started; false when the handler refused it.
    bool start() {
        record = {};
        if (!send(GVM_DEMO_REQUEST_START)) return false;
        if (record.result == 0) return true;
        g_shared.start_failed.store(true);
        return false;
    }

    // What the pause after a step depends on: whether the user browses the
    // map or another screen is shown, and how long one sleep lasts.  Read at
    // the worker's own moments only (after its start request, and at each
    // wake-up before it sends anything), while the program waits for it:
    // input of the same moment is handled after it, so a run lands on the
    // same ticks whatever the threads' real timing.
    struct pause {
        bool busy;
        uint32_t ms;
    };
    pause look() const {
        const bool busy = gvm_hmi_map_browse_word().load() != 0 ||
                          gvm_hmi_get_current_screen() != GVM_SCREEN_MAP_BROWSE;
        const int16_t interval = g_shared.interval.load();
        const uint32_t ms = env.foreground(env.user) ? static_cast<uint32_t>(std::max<int16_t>(interval, 0))
                                                     : GVM_DEMO_BACKGROUND_MS;
        return {busy, ms};
    }

    // The pause after a step: one interval at least, and for as long as the
    // user browses the map or another screen is shown (each sleep decided by
    // what was read as it began; p is read anew at every wake-up).  False
    // when the stop came meanwhile.
    bool wait(pause& p) {
        for (;;) {
            const bool busy = p.busy;
            if (!env.sleep(env.user, p.ms)) return false;
            p = look();
            if (!busy) return true;
        }
    }

    uint32_t run() {
        g_shared.start_failed.store(false);
        if (!start()) return end();
        // After the start request: the screen that started the drive is
        // current by then.
        pause p = look();
        for (;;) {
            if (env.stopping(env.user)) return end();
            record.result = 0;
            if (!send(GVM_DEMO_REQUEST_STEP) && !env.stopping(env.user)) return 0;  // nobody answers
            const int32_t step = record.result;
            if (!wait(p)) continue;
            if (step == 0) continue;
            if (g_shared.loop.load() == 0) return end();
            send(GVM_DEMO_REQUEST_LOOP);
            if (!env.sleep(env.user, GVM_DEMO_LOOP_PAUSE_MS)) continue;
            if (!start()) return end();
            p = look();
        }
    }
};

void restart_receiver(gvm_nav_state* nav, gvm_settings* s) {
    nav->gps_fix.satellites = 0;
    if (gvm_hmi_config().gps_source != 0) {
        s->fix_status = GVM_GPS_STATUS_VALID;
        gvm_gps_attach_simulated(&nav->gps_fix, &s->fix_status);
        gvm_hmi_bt_gps_open(&nav->gps_fix, &s->fix_status);
    } else {
        s->fix_status = GVM_GPS_STATUS_NO_FIX;
        gvm_gps_start_receiver(&nav->gps_fix, &s->fix_status);
    }
}

}  // namespace

gvm_demo_shared& gvm_hmi_demo_shared() { return g_shared; }

void gvm_hmi_clear_route_highlight() {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    auto* view = ctx ? static_cast<gvm_rp_route_view*>(ctx->route_view) : nullptr;
    const uint32_t legs = view ? view->header.leg_count : 0;
    if (legs == 0) return;
    for (uint32_t i = 0; i < legs && i < GVM_RP_MAX_LEGS; ++i) view->header.legs[i].packed &= ~GVM_RP_LEG_STATE_BITS;
    if (gvm_settings* s = gvm_hmi_get_settings()) s->map_changed = 1;
}

void gvm_hmi_publish_demo_settings() {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    g_shared.interval.store(s->sim_interval);
    g_shared.loop.store(s->demo_drive_repeat);
}

uint32_t gvm_hmi_demo_run(const gvm_demo_worker_env& env) { return worker{env}.run(); }

uint32_t gvm_hmi_demo_thread() {
    gvm_demo_worker_env env;
    env.send = thread_send;
    env.sleep = thread_sleep;
    env.stopping = thread_stopping;
    env.foreground = thread_foreground;
    const uint32_t r = gvm_hmi_demo_run(env);
    // The hold taken for this thread at its start, or at its last wake-up.
    plat_clock_release();
    return r;
}

int gvm_hmi_demo_speed() {
    const gvm_settings* s = gvm_hmi_get_settings();
    return s && s->sim_interval == GVM_DEMO_FASTEST_INTERVAL ? GVM_DEMO_FAST_SPEED : GVM_DEMO_SPEED;
}

int gvm_hmi_demo_step_advance() {
    const gvm_settings* s = gvm_hmi_get_settings();
    return s && s->sim_interval == GVM_DEMO_FASTEST_INTERVAL ? GVM_DEMO_FAST_ADVANCE : GVM_DEMO_ADVANCE;
}

void gvm_hmi_start_demo_drive() {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!s || !nav) return;
    s->saved_heading = nav->car.heading;
    s->saved_x = nav->car.x;
    s->saved_y = nav->car.y;
    gvm_gps_end_dead_reckoning();
    if (gvm_hmi_config().gps_source != 0)
        gvm_hmi_bt_gps_close();
    else
        gvm_gps_stop_receiver();
    g_shared.saved_x.store(s->saved_x);
    g_shared.saved_y.store(s->saved_y);
    gvm_hmi_publish_demo_settings();
    // The thread's first step, taken here so that the state is never written
    // off the user-interface thread: the start request finds the drive on.
    nav->simulation = GVM_SIM_DRIVE;
    gvm_sys_set_worker_routine(gvm_hmi_demo_thread);
    // The start request is owed from now on: the clock waits for it.
    plat_clock_hold();
    if (!gvm_sys_start_worker_thread(1, &nav->gps_fix, &s->fix_status)) {
        plat_clock_release();
        nav->simulation = GVM_SIM_LIVE;
        restart_receiver(nav, s);
        return;
    }
    s->fix_status = GVM_GPS_STATUS_NO_FIX;
}

void gvm_hmi_stop_demo_drive() {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!s || !nav) return;
    gvm_hmi_auto_zoom_reset();
    s->fix_status = GVM_GPS_STATUS_NO_FIX;
    nav->gps_fix.satellites = 0;
    // Off before the worker is told: the end request it sends on its way out
    // then changes nothing.
    nav->simulation = GVM_SIM_LIVE;
    if (plat_in_send_message()) {
        // The worker may wait in the request being answered: it cannot be
        // joined here.  It ends once the request returns; the next start or
        // stop joins it.
        plat_atomic_store(gvm_sys_worker_stop_flag(), 1);
    } else {
        gvm_sys_stop_worker_thread(1);
    }
    if (ctx) {
        ctx->start_x = s->saved_x;
        ctx->start_y = s->saved_y;
        ctx->start_heading = static_cast<uint16_t>(s->saved_heading);
    }
    nav->car.x = s->saved_x;
    nav->car.y = s->saved_y;
    nav->car.heading = static_cast<uint16_t>(s->saved_heading);
    gvm_gps_clear_work_fix();
    gvm_hmi_clear_route_highlight();
    if (ctx) gvm_loc_init(ctx);
    restart_receiver(nav, s);
    gvm_hmi_reset_camera_bar();
}

// ---- track replay --------------------------------------------------------
// A recorded track is shown on the track map, never replayed: no screen
// starts a replay, so the worker only ever drives the demonstration.  The
// shell's replay requests still find consistent answers: the track has
// ended before its first point, there is no replay to stop, and a fix set
// "from the replay" lands where the worker keeps its position pair, the
// car's position from before the last drive.

namespace {
uint16_t g_simulated_receiver = 0;
uint32_t g_replay_interpolation = 0;
}  // namespace

uint16_t& gvm_hmi_simulated_receiver_word() { return g_simulated_receiver; }
uint32_t& gvm_hmi_replay_interpolation_counter() { return g_replay_interpolation; }

int gvm_hmi_next_replay_point(int, int, int32_t*, int32_t*, int32_t* aux) {
    if (aux) *aux = 0;
    return 1;
}

void gvm_hmi_replay_position(int32_t* x, int32_t* y) {
    if (x) *x = g_shared.saved_x.load();
    if (y) *y = g_shared.saved_y.load();
}

void gvm_hmi_stop_track_replay() {}
