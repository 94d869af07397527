// Requests of worker threads (WM_USER+100), answered on the user-interface
// thread while the worker waits in its send.
#include "device/device_services.h"
#include "device/gps/gps_port_scan.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/toolkit.h"
#include "shell/device/device_services.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"

namespace {

// Carries out the steps of the route demo and the track replay that worker threads ask for by
// code, so that screens, guidance and navigation state are changed on the user-interface thread.
// For the demo, 2025 starts, 2026 steps and 4025 ends; for the replay, 4026 fetches the first
// point, 4027 the following ones, 4028 sets the replayed fix and 4029 ends. Answers go back in the
// worker's record. The helpers share the settings' fix status and the navigation state, and rely
// on the handler having checked those pointers first.
void restore_start_position() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* s = gvm_hmi_get_settings();
    ctx->start_x = s->saved_x;
    ctx->start_y = s->saved_y;
}

// route_view may be null, in which case there is nothing to mark.
void ask_new_route_view() {
    if (auto* view = static_cast<uint16_t*>(gvm_hmi_get_app_context()->route_view)) view[0] = 1;
}

// Makes the replayed position look like a received fix: the coordinates are written straight into
// gps_fix, and the other fields get fixed values.
void set_replay_fix() {
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_hmi_get_settings()->fix_status = GVM_GPS_STATUS_REPLAYED;
    gvm_hmi_replay_position(&nav->gps_fix.x, &nav->gps_fix.y);
    nav->gps_fix.satellites = 6;  // the fix quality word
    nav->gps_fix.flags = 1;
    nav->gps_fix.speed = 10000;
}

// Once simulation is back to GVM_SIM_LIVE, the demo codes 2025, 2026 and 4025 return without doing
// anything, so this has to come after the work of ending the demo.
void end_simulation() {
    gvm_hmi_get_settings()->fix_status = GVM_GPS_STATUS_NO_FIX;
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    nav->gps_fix.satellites = 0;
    nav->simulation = GVM_SIM_LIVE;
}

// When the orientation already matches, only the display is rotated; otherwise the stored portrait
// setting is flipped and the screens are switched over.
void rotation_request() {
    gvm_hmi_set_full_redraw(1);
    gvm_settings* s = gvm_hmi_get_settings();
    if (gvm_hmi_orientation_matches()) {
        gvm_hmi_rotate_display(gvm_hmi_is_portrait(), 0);
        return;
    }
    s->portrait = s->portrait ? 0 : 1;
    s->map_changed = 1;
    gvm_hmi_toggle_orientation(s->skin);
    // Set again so that the flag is 1 on return, whatever the toggle did with it.
    s->map_changed = 1;
}
}  // namespace

// A null context, navigation state or settings, or an unknown code, leaves the record unwritten,
// so a sender should preset its result.
void gvm_hmi_handle_ui_request(uint16_t code, void* record_ptr) {
    auto* rec = static_cast<gvm_worker_request*>(record_ptr);
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_settings* s = gvm_hmi_get_settings();
    if (!ctx || !nav || !s) return;
    // Anything but live counts, including the GVM_SIM_PAUSED set after a refused start; otherwise
    // the end request that follows would be ignored.
    bool demo = nav->simulation != GVM_SIM_LIVE;
    switch (code) {
        case 2025:
            if (!demo || !rec) return;
            rec->result = 0;
            gvm_hmi_reset_facility_focus();
            ask_new_route_view();
            restore_start_position();
            gvm_hmi_clear_route_highlight();
            gvm_loc_init(ctx);
            gvm_rg_restart(ctx);
            rec->result = gvm_rg_demo_start();
            // Refused: the worker sends the end request next.
            if (rec->result != 0) nav->simulation = GVM_SIM_PAUSED;
            gvm_hmi_redraw_screen();
            return;
        case 2026: {
            if (!demo || !rec) return;
            rec->result = 0;
            int32_t band = 0;
            rec->result = gvm_rg_demo_step(gvm_hmi_demo_speed(), gvm_hmi_demo_step_advance(), &band);
            gvm_hmi_redraw_screen();
            return;
        }
        case 2027:
            if (!rec) return;
            set_replay_fix();
            return;
        case GVM_GPS_SCAN_REQUEST:
            gvm_gps_answer_scan_request(record_ptr);
            return;
        case 4025:
            if (!demo || !rec) return;
            gvm_rg_demo_stop();
            gvm_hmi_kill_timer(GVM_SCREEN_MAP_BROWSE);
            gvm_hmi_map_browse_word() = 0;
            gvm_snd_guidance_hold = 0;
            ask_new_route_view();
            s->map_changed = 1;
            gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
            gvm_hmi_stop_demo_drive();
            gvm_rg_restart(ctx);
            end_simulation();
            gvm_hmi_goto_main_map();
            gvm_hmi_redraw_screen();
            return;
        case 4026: {
            if (!rec) return;
            // Reset before the first point is fetched, so interpolation begins anew.
            gvm_hmi_replay_interpolation_counter() = 0;
            rec->result = 0;
            restore_start_position();
            int32_t x = 0, y = 0, aux = 0;
            // The second argument is 1 for the first point and 0 in 4027.
            int r = gvm_hmi_next_replay_point(100, 1, &x, &y, &aux);
            *rec = {x, y, aux, r};
            return;
        }
        case 4027: {
            // The record is input as well here: its x and y go into the call and are overwritten
            // with the new point.
            if (!rec) return;
            rec->result = 0;
            int32_t x = rec->x, y = rec->y, aux = 0;
            int r = gvm_hmi_next_replay_point(100, 0, &x, &y, &aux);
            *rec = {x, y, 0, r};
            return;
        }
        case 4028:
            if (!rec) return;
            rec->result = 0;
            set_replay_fix();
            return;
        case 4029:
            // Uses neither the record nor the demo state, so a null record is fine.
            gvm_hmi_kill_timer(GVM_SCREEN_TRACK_REPLAY);
            gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_LIST);
            gvm_hmi_stop_track_replay();
            end_simulation();
            gvm_hmi_goto_screen(GVM_SCREEN_TRACK_REPLAY, GVM_SCREEN_TRACK_LIST);
            gvm_hmi_redraw_screen();
            return;
        case 4030:
            if (!rec) return;
            rec->result = gvm_rg_demo_stop();
            restore_start_position();
            return;
        case 12290:
            // Also reached from PLAT_WM_SETTINGCHANGE, whose lparam is no worker record; this case
            // must not read it.
            if (gvm_hmi_shell().startup_complete) rotation_request();
            return;
        default:
            return;
    }
}
