// The automatic switch between the day and night colours of the map, by the
// GPS local time and the settings record's day window.
#include "device/gps/gps_clock.h"
#include "engine/base/seam_trace.h"
#include "engine/render/style/label_styles.h"
#include "hmi/toolkit/app_context.h"
#include "shell/device/device_services.h"

namespace {
constexpr uint8_t k_day = 0;
constexpr uint8_t k_night = 1;

// A day that starts after it ends, such as 18:00 to 6:00, counts as empty, and the check then
// leaves the colours alone.
bool window_empty(const gvm_settings& s) {
    return s.day_start_hour > s.night_start_hour ||
           (s.day_start_hour == s.night_start_hour && s.day_start_minute > s.night_start_minute);
}

bool inside_window(const gvm_settings& s, int h, int m) {
    const int sh = s.day_start_hour, sm = s.day_start_minute, eh = s.night_start_hour, em = s.night_start_minute;
    // Both ends belong to the day: with 6:30 to 18:00, 6:30 and 18:00 are day, 6:29 and 18:01 are
    // night.
    if (sh != eh) return (h > sh || (h == sh && m >= sm)) && (h < eh || (h == eh && m <= em));
    return h == sh && sm < m && m < em;
}
}  // namespace

// Returns 1 only when the colours were switched; 0 also covers the switch being off and no valid
// GPS time.
int gvm_hmi_day_night_check() {
    gvm_seam_note("day_night_check");
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s || s->auto_day_night == 0 || window_empty(*s)) return 0;
    gvm_gps_local_time t{};
    int32_t valid = 0;
    gvm_hmi_get_gps_local_time(&t, &valid);
    if (!valid) return 0;
    const uint8_t mode = inside_window(*s, t.hour, t.minute) ? k_day : k_night;
    // Without this the map would be marked as changed at each check.
    if (mode == s->night_mode) return 0;
    s->map_changed = 1;
    s->night_mode = mode;
    gvm_md_set_label_styles();
    return 1;
}
