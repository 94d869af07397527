// The per-fix entry, the conversion, the signal bookkeeping and the
// no-signal continuation.
#include <algorithm>

#include "device/fix/fix_state.h"
#include "device/voice/voice_output.h"
#include "engine/base/app_context.h"
#include "engine/base/sys_port.h"
#include "engine/nav/guidance/drive/sim_drive.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/positioning/positioning.h"

namespace gvm_fix {

// Built on the first call and shared by the whole handler. A reset assigns over this object
// instead of replacing it, so references taken earlier stay good.
gvm_gps_handler_state& state() {
    static gvm_gps_handler_state s;
    return s;
}

// Null also when the navigation block, settings or car record is missing, so one null test lets
// callers use all three.
gvm_app_context* context() {
    gvm_app_context* ctx = gvm_sys_app_context();
    return ctx && ctx->nav && ctx->settings && ctx->car ? ctx : nullptr;
}

// Without a hook the answer is -1, which gvm_gps_on_fix takes as no screen and drops the fix.
int32_t current_screen() { return hooks().current_screen ? hooks().current_screen() : -1; }
void redraw() {
    if (hooks().redraw_screen) hooks().redraw_screen();
}
void save(uint32_t mask) {
    if (hooks().save_params) hooks().save_params(mask);
}

uint32_t now_ms() { return gvm_sys_get_tick_count(); }

// Three satellites are enough here, while gvm_gps_update_signal_state asks for four before it
// keeps a speed.
bool speed_counts(const gvm_app_context& ctx) {
    const gvm_gps_fix& f = ctx.nav->gps_fix;
    return present(f) && f.satellites >= 3 && ctx.settings->fix_status == GVM_GPS_STATUS_VALID;
}

void play_phrase(const gvm_app_context& ctx, int phrase) {
    if (ctx.settings->mute) return;
    const gvm_prompt_item item{gvm_snd_is_tts_voice() ? uint32_t{GVM_PROMPT_TEXT} : uint32_t{GVM_PROMPT_PHRASE},
                               gvm_snd_resolve_phrase(phrase)};
    gvm_snd_play_prompt_list(1, &item);
}

}  // namespace gvm_fix

using namespace gvm_fix;

namespace {

// The continuation goes on only along links of kind 1.
int32_t continue_on_kind_1(uint32_t link_kind, uint32_t) { return link_kind == 1 ? 1 : 0; }

// Runs when the continuation begins and when it ends, so the start point and heading match the car
// at both changes.
void copy_car_to_replan(gvm_app_context& ctx) {
    ctx.start_x = ctx.car->x;
    ctx.start_y = ctx.car->y;
    ctx.start_heading = ctx.car->heading;
}

// Positioning gets the work copy as it stands.
void position_work_copy() { gvm_loc_treat_signal(&state().work); }

// The fix without a valid position: copied as it is, no conversion.
void position_without_conversion(const gvm_app_context& ctx) {
    state().work = ctx.nav->gps_fix;
    position_work_copy();
}

// Converts the fix and hands it to positioning when its raw position lies
// in the box; false when dropped.
bool position_converted(const gvm_app_context& ctx, bool raise_three_satellites) {
    // The conversion comes first because it also refills the work copy from the fix record; a
    // dropped fix therefore still replaces the previous work copy.
    if (gvm_gps_convert_fix() != 0) {
        state().fate = gvm_gps_fix_fate::not_converted;
        return false;
    }
    const gvm_gps_fix& raw = ctx.nav->gps_fix;
    // The box is in raw units, 3600000 to a degree, so it is tested against the record and not the
    // converted copy. For example, 116 degrees east is 417600000 and lies between 216000000 and
    // 561600000.
    if (!gvm_gps_in_acceptance_box(raw.x, raw.y)) {
        state().fate = gvm_gps_fix_fate::outside_box;
        return false;
    }
    // Only the work copy is raised from 3 to 4; the signal bookkeeping reads the record and still
    // sees 3.
    if (raise_three_satellites && state().work.satellites == 3) state().work.satellites = 4;
    position_work_copy();
    state().fate = gvm_gps_fix_fate::positioned;
    return true;
}

void announce_signal(const gvm_app_context& ctx) {
    if (!state().signal_announcement_pending) return;
    // Cleared before the voice setting is looked at, so with the setting off the announcement is
    // used up silently until it is rearmed.
    state().signal_announcement_pending = false;
    if (ctx.settings->gps_signal_voice == 1) gvm_snd_speak_text(GVM_GPS_SIGNAL_TEXT);
}

// Step 7: the map view with the shortcut bar takes fixes without guidance.
void reduced_path(gvm_app_context& ctx) {
    const gvm_gps_fix& f = ctx.nav->gps_fix;
    if (f.flags & GVM_FIX_NO_POSITION) {
        position_without_conversion(ctx);
        state().fate = gvm_gps_fix_fate::no_position;
    } else {
        // The result can be ignored: the fate is already set, and the overspeed prompt and redraw
        // follow for a dropped fix too.
        position_converted(ctx, false);
    }
    gvm_gps_overspeed_prompt();
    if (hooks().redraws_on_fix && hooks().redraws_on_fix()) redraw();
}

// Step 8: a screen that takes fixes.  True when the fix was processed.
bool full_path(gvm_app_context& ctx) {
    gvm_gps_handler_state& st = state();
    const uint8_t sim = ctx.nav->simulation;
    const gvm_gps_fix& f = ctx.nav->gps_fix;
    bool processed = false;
    if (!st.continuing && sim == GVM_SIM_LIVE && present(f)) {
        if (f.flags & GVM_FIX_NO_POSITION) {
            position_without_conversion(ctx);
            st.fate = gvm_gps_fix_fate::no_position;
            gvm_rg_update_on_position(&ctx);
        } else if (position_converted(ctx, true)) {
            announce_signal(ctx);
            gvm_rg_update_on_position(&ctx);
        }
        gvm_gps_record_track_point();
        gvm_gps_overspeed_prompt();
        gvm_gps_average_speed();
        processed = true;
    } else if (sim != GVM_SIM_LIVE && !st.continuing) {
        position_without_conversion(ctx);
        st.fate = gvm_gps_fix_fate::simulated;
    }
    // Comes after the guidance update, so the check sees the car as this fix left it. It runs on
    // live drives even when no fix is present.
    if (sim == GVM_SIM_LIVE) gvm_gps_check_off_route();
    if (hooks().redraws_on_fix && hooks().redraws_on_fix()) redraw();
    return processed;
}

}  // namespace

bool gvm_gps_in_acceptance_box(int32_t x, int32_t y) {
    return x >= GVM_GPS_BOX_WEST && x <= GVM_GPS_BOX_EAST && y >= GVM_GPS_BOX_SOUTH && y <= GVM_GPS_BOX_NORTH;
}

const char* gvm_gps_fix_fate_name(gvm_gps_fix_fate fate) {
    switch (fate) {
        case gvm_gps_fix_fate::none: return "none";
        case gvm_gps_fix_fate::no_screen: return "no screen";
        case gvm_gps_fix_fate::first: return "first";
        case gvm_gps_fix_fate::continued: return "continued";
        case gvm_gps_fix_fate::stopped: return "continuation stopped";
        case gvm_gps_fix_fate::paused: return "simulation ending";
        case gvm_gps_fix_fate::positioned: return "positioned";
        case gvm_gps_fix_fate::no_position: return "no position";
        case gvm_gps_fix_fate::outside_box: return "outside the box";
        case gvm_gps_fix_fate::not_converted: return "not converted";
        case gvm_gps_fix_fate::simulated: return "simulated";
        case gvm_gps_fix_fate::not_taken: return "not taken";
    }
    return "?";
}

const gvm_gps_handler_state& gvm_gps_handler() { return state(); }

void gvm_gps_rearm_signal_announcement() { state().signal_announcement_pending = true; }
void gvm_gps_clear_work_fix() { state().work = {}; }
// The defaults also arm the signal announcement again and clear first_seen, so the next fix handed
// over with a screen showing only redraws.
void gvm_gps_reset_handler() { state() = gvm_gps_handler_state{}; }

void gvm_gps_on_fix() {
    gvm_app_context* ctx = context();
    gvm_gps_handler_state& st = state();
    if (!ctx) return;
    const int32_t screen = current_screen();
    if (screen == -1) {
        st.fate = gvm_gps_fix_fate::no_screen;
        return;
    }
    if (!st.first_seen) {
        st.first_seen = true;
        st.fate = gvm_gps_fix_fate::first;
        redraw();
        return;
    }
    if (screen == GVM_GPS_SCREEN_GPS_STATUS) {
        if (hooks().refresh_gps_status) hooks().refresh_gps_status();
        redraw();
    }
    // Must come before the continuation test, because it can begin or end the continuation. The
    // fix that reveals the loss already makes the first step, and the one that ends it is handled
    // normally below.
    gvm_gps_update_signal_state();
    if (st.continuing) {
        gvm_gps_dead_reckoning_step(0, 0, GVM_GPS_CONTINUATION_TIMER);
        return;
    }
    const uint8_t sim = ctx->nav->simulation;
    if (sim == GVM_SIM_PAUSED) {
        st.fate = gvm_gps_fix_fate::paused;
        return;
    }
    // Stays in place unless one of the paths below sets its own fate.
    st.fate = gvm_gps_fix_fate::not_taken;
    const bool position_screen = hooks().is_position_screen && hooks().is_position_screen();
    bool processed = false;
    if (hooks().track_map_in_use && hooks().track_map_in_use() && position_screen && sim == GVM_SIM_LIVE &&
        present(ctx->nav->gps_fix)) {
        reduced_path(*ctx);
        processed = true;
    } else if (position_screen) {
        processed = full_path(*ctx);
    }
    // -1 lies outside the plausible 21 to 300 km/h, so it stands for a fix that gave no speed.
    if (!processed) gvm_gps_speed_window(-1.0);
}

int32_t gvm_gps_convert_fix() {
    gvm_app_context* ctx = context();
    if (!ctx) return -1;
    state().work = ctx->nav->gps_fix;
    return gvm_loc_gps_to_map(1, &state().work);
}

void gvm_gps_update_signal_state() {
    gvm_app_context* ctx = context();
    if (!ctx) return;
    gvm_gps_handler_state& st = state();
    const gvm_gps_fix& f = ctx->nav->gps_fix;
    const uint16_t status = ctx->settings->fix_status;
    // As the GPS status screens count them: fewer than 3 count as 3.
    const int32_t with_signal = std::max<int32_t>(gvm_gps_satellites_with_signal(), 3);
    // Only a car last known to move faster than 3 km/h starts a loss. Zeroing that speed keeps the
    // following bad fixes from counting the same loss again.
    if ((status != GVM_GPS_STATUS_VALID || with_signal < 4) && st.last_good_kmh > 3.0) {
        st.last_good_kmh = 0;
        st.good_fixes = 0;
        ++st.losses;
        gvm_gps_begin_dead_reckoning();
        return;
    }
    if (present(f) && f.satellites >= 4 && status == GVM_GPS_STATUS_VALID) {
        // Counts only while continuing; a new loss at more than 3 km/h sets it back to 0.
        st.good_fixes = st.continuing ? st.good_fixes + 1 : 0;
        st.last_good_kmh = kmh_of(f.speed);
    }
    // The cast cuts to whole metres per second before multiplying: 50 km/h gives 13, so 455 map
    // units. At 3.3 km/h the result is 0, which the begin replaces with 630.
    if (st.last_good_kmh > 0) st.continuation_step = static_cast<int32_t>(st.last_good_kmh / 3.6) * 35;
    if (st.good_fixes >= GVM_GPS_CONTINUATION_GOOD_FIXES && st.continuing) gvm_gps_end_dead_reckoning();
}

void gvm_gps_begin_dead_reckoning() {
    gvm_app_context* ctx = context();
    gvm_gps_handler_state& st = state();
    if (!ctx || st.continuing || ctx->nav->simulation != GVM_SIM_LIVE) return;
    int32_t x = 0, y = 0;
    uint16_t heading = 0;
    // A trial advance: the position it yields is discarded, and any answer but 0 means the
    // continuation does not begin.
    if (gvm_rg_advance_on_route(GVM_RG_ADVANCE_BEGIN_REACH, 1, &x, &y, &heading, continue_on_kind_1) != 0) return;
    st.continuing = true;
    st.continuation_stopped = false;
    if (st.continuation_step == 0) st.continuation_step = GVM_GPS_CONTINUATION_STEP;
    copy_car_to_replan(*ctx);
}

void gvm_gps_end_dead_reckoning() {
    gvm_app_context* ctx = context();
    gvm_gps_handler_state& st = state();
    if (!st.continuing) return;
    st.continuation_step = GVM_GPS_CONTINUATION_STEP;
    st.continuing = false;
    // Begin clears this flag again. Without a context the state is still reset and only the copy
    // of the car's position is skipped.
    st.continuation_stopped = true;
    st.good_fixes = 0;
    if (ctx) copy_car_to_replan(*ctx);
}

int gvm_gps_dead_reckoning_active() { return state().continuing ? 1 : 0; }

uint32_t gvm_gps_dead_reckoning_step(uint32_t, uint32_t, uint32_t id) {
    if (id != GVM_GPS_CONTINUATION_TIMER) return GVM_GPS_CONTINUATION_TIMER;
    gvm_app_context* ctx = context();
    gvm_gps_handler_state& st = state();
    if (!ctx || !st.continuing) return 0;
    // Once stopped, further fixes make no move, yet continuing stays true until enough good fixes
    // or an outside call end it.
    if (st.continuation_stopped) {
        st.fate = gvm_gps_fix_fate::stopped;
        return 0;
    }
    int32_t x = ctx->car->x, y = ctx->car->y;
    uint16_t heading = 0;
    // The advance answers 0 (moved), 13 (the route's end, or the accepted
    // stretch left) or -1: anything but a move stops the continuation, which
    // then waits for the signal.
    if (gvm_rg_advance_on_route(st.continuation_step, 0, &x, &y, &heading, continue_on_kind_1) != 0) {
        st.continuation_stopped = true;
        st.fate = gvm_gps_fix_fate::stopped;
        return 0;
    }
    // The record supplies the fields not overwritten below. The position comes from advancing the
    // car's own, so it skips the conversion and the acceptance box.
    st.work = ctx->nav->gps_fix;
    st.work.x = x;
    st.work.y = y;
    st.work.satellites = GVM_GPS_CONTINUATION_SATELLITES;
    // Replaces the whole flag word, so a no-position mark from the lost signal does not reach
    // positioning.
    st.work.flags = GVM_FIX_SOURCE_ACTIVE;
    st.work.speed = GVM_GPS_CONTINUATION_SPEED;
    position_work_copy();
    st.fate = gvm_gps_fix_fate::continued;
    redraw();
    return 0;
}
