// The speed window, the overspeed warning and the average speed.
#include <cmath>

#include "device/fix/fix_state.h"

using namespace gvm_fix;

namespace {

// Both ratios are speed over limit. At a limit of 80, slight runs from 82.4 up to just below 120,
// and far begins at 120.
constexpr double k_far_ratio = 1.5;
constexpr double k_slight_ratio = 1.03;
constexpr double k_max_average_kmh = 200;
constexpr int32_t k_average_of = 10;
constexpr double k_average_change_kmh = 10;

// The two speeds before the newest both above the bound.
bool held_above(int32_t bound) {
    // The newest speed sits at the end of the window and is judged by its ratio instead, so a
    // single high reading raises no warning.
    const int32_t* w = state().window;
    return w[GVM_GPS_WINDOW_SIZE - 3] > bound && w[GVM_GPS_WINDOW_SIZE - 2] > bound;
}

// The phrase due now (0 none) for a speed `ratio` times the limit.
int due_phrase(double ratio, int32_t limit, uint32_t now) {
    gvm_gps_handler_state& st = state();
    const bool far = ratio >= k_far_ratio, slight = ratio >= k_slight_ratio && ratio < k_far_ratio;
    const uint32_t since = now - st.last_overspeed_ms;
    // The first warning has no earlier one to keep a distance from, so it skips both pauses.
    if (st.first_overspeed_pending) {
        if (far && held_above(limit + limit / 2)) return GVM_GPS_PHRASE_FAR_OVERSPEED;
        if (slight && held_above(limit)) return GVM_GPS_PHRASE_OVERSPEED;
        return 0;
    }
    if (since < GVM_GPS_OVERSPEED_PAUSE_MS) return 0;
    // At a limit of 80 the bound is 120: a speed of 125 after 121 and 122 is far over. After 118
    // and 119 it gives no phrase at all, because far and slight exclude each other.
    if (far && held_above(limit + limit / 2)) return GVM_GPS_PHRASE_FAR_OVERSPEED;
    if (slight && since >= GVM_GPS_SLIGHT_OVERSPEED_PAUSE_MS && held_above(limit)) return GVM_GPS_PHRASE_OVERSPEED;
    return 0;
}

}  // namespace

int gvm_gps_speed_window(double kmh) {
    gvm_gps_handler_state& st = state();
    const uint32_t now = now_ms();
    auto speed = static_cast<int32_t>(kmh);
    // Older than the gap, or that far in the future: a gap.
    const uint32_t age = now - st.window_ms, ahead = st.window_ms - now;
    // Both differences must exceed the gap. If the clock steps back a little, age wraps to a huge
    // value but ahead stays small, and the speed is kept.
    if (age > GVM_GPS_WINDOW_GAP_MS && ahead > GVM_GPS_WINDOW_GAP_MS) speed = -1;
    for (int32_t i = 0; i + 1 < GVM_GPS_WINDOW_SIZE; ++i) st.window[i] = st.window[i + 1];
    st.window[GVM_GPS_WINDOW_SIZE - 1] = speed;
    st.window_ms = now;
    // One value out of range, at any place, blocks the result until later calls have shifted it
    // out.
    for (int32_t v : st.window)
        if (v < GVM_GPS_WINDOW_MIN_KMH || v > GVM_GPS_WINDOW_MAX_KMH) return 0;
    return 1;
}

void gvm_gps_overspeed_prompt() {
    gvm_app_context* ctx = context();
    if (!ctx) return;
    gvm_gps_handler_state& st = state();
    // A speed that does not count still enters the window as -1, so readings on either side of it
    // are not taken as consecutive.
    const double kmh = speed_counts(*ctx) ? kmh_of(ctx->nav->gps_fix.speed) : -1.0;
    int32_t limit = 0, on = 0;
    if (hooks().overspeed_limit) hooks().overspeed_limit(&limit, &on);
    // An incomplete window ends the whole call, including the track warning at the end.
    if (!gvm_gps_speed_window(kmh)) return;
    // A limit of 0 or less checks nothing (it would divide by it).
    if (on == 1 && limit > 0) {
        const uint32_t now = now_ms();
        if (const int phrase = due_phrase(kmh / limit, limit, now)) {
            st.first_overspeed_pending = false;
            st.last_overspeed_ms = now;
            st.last_overspeed_phrase = phrase;
            play_phrase(*ctx, phrase);
        }
    }
    if (hooks().track_map_in_use && hooks().track_map_in_use() && hooks().track_off_warning)
        hooks().track_off_warning();
}

void gvm_gps_average_speed() {
    gvm_app_context* ctx = context();
    if (!ctx || !speed_counts(*ctx)) return;
    gvm_gps_handler_state& st = state();
    const double kmh = kmh_of(ctx->nav->gps_fix.speed);
    if (kmh < 0 || kmh >= k_max_average_kmh) return;
    st.speed_sum += kmh;
    // Only accepted speeds are counted, so a block of ten may span more than ten calls.
    if (++st.speed_count < k_average_of) return;
    const double mean = st.speed_sum / st.speed_count;
    // Small changes leave the kept value alone: with 60 kept, a block mean of 68 changes nothing,
    // while 71 replaces it.
    if (std::fabs(mean - st.average_kmh) > k_average_change_kmh) st.average_kmh = mean;
    st.speed_sum = 0;
    st.speed_count = 0;
}

double gvm_gps_kept_average_speed() { return state().average_kmh; }
