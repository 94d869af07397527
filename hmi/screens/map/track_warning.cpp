// The off-track warning of the track map: while a stored history track is
// followed, a voice prompt when the car is far from every point of it, once
// and then at most once a minute.
#include "hmi/screens/map/track_warning.h"

#include <algorithm>
#include <cstdint>

#include "device/fix/fix_handling.h"
#include "device/voice/voice_output.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/prompt_item.h"
#include "engine/base/sys_port.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"

namespace {
gvm_track_warning_state g_state;
}  // namespace

gvm_track_warning_state& gvm_hmi_track_warning_state() { return g_state; }

bool gvm_hmi_near_track(const gvm_gps_track& track, int32_t x, int32_t y) {
    const int n = std::min<int>(track.count, GVM_TRACK_WARNING_POINTS);
    for (int j = 0; j < n; ++j) {
        const int64_t dx = static_cast<int64_t>(track.points[j].x) - x;
        const int64_t dy = static_cast<int64_t>(track.points[j].y) - y;
        if (dx > -GVM_TRACK_WARNING_UNITS && dx < GVM_TRACK_WARNING_UNITS && dy > -GVM_TRACK_WARNING_UNITS &&
            dy < GVM_TRACK_WARNING_UNITS &&
            dx * dx + dy * dy <= int64_t{GVM_TRACK_WARNING_UNITS} * GVM_TRACK_WARNING_UNITS)
            return true;
    }
    return false;
}

bool gvm_hmi_track_warning_due(gvm_track_warning_state& state, uint32_t now) {
    if (state.warned_once && now - state.last_ms < GVM_TRACK_WARNING_PAUSE_MS) return false;
    state.warned_once = 1;
    state.last_ms = now;
    return true;
}

void gvm_hmi_track_off_warning() {
    const uint32_t t = gvm_sys_get_tick_count();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    const gvm_gps_track* track = gvm_hmi_history_track(gvm_hmi_track_state().current);
    if (!nav) return;
    // No track to follow counts as far, as a track without points does.
    if (track && gvm_hmi_near_track(*track, nav->car.x, nav->car.y)) return;
    if (!gvm_hmi_track_warning_due(g_state, t)) return;
    gvm_prompt_item item{};
    item.kind = gvm_snd_is_tts_voice() ? 1u : 0u;
    item.value = gvm_snd_resolve_phrase(GVM_TRACK_WARNING_PHRASE);
    gvm_snd_play_prompt_list(1, &item);
}
