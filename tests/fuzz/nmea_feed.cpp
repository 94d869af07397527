// libFuzzer target over the NMEA feed: any text, in any delivery sizes and
// feed modes, must neither read out of bounds nor hand on a fix that is
// flagged valid with an impossible position, speed or course.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/gps/nmea.h"
#include "engine/base/records/types.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void on_fix(void*, const gvm_nmea_state& st) {
    const gvm_gps_fix& f = st.fix;
    if (!(f.flags & GVM_FIX_NO_POSITION)) {
        check(f.y >= -90 * GVM_UNITS_PER_DEGREE && f.y <= 90 * GVM_UNITS_PER_DEGREE);
        check(f.x >= -GVM_UNITS_180_DEGREES && f.x <= GVM_UNITS_180_DEGREES);
        check(f.course < 360);
        check(f.utc_hhmmss >= 0 && f.utc_hhmmss <= 235960);
    } else {
        check(f.x == 0 && f.y == 0 && f.speed == 0);
    }
    check((f.flags & GVM_FIX_CLEARED_BY_RMC) == 0);
    check(st.status <= GVM_GPS_STATUS_REPLAYED);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    gvm_nmea_state st;
    st.config.feed_mode = data[0] % 3;
    st.config.invalid_tolerance = static_cast<int8_t>(data[1]);
    size_t step = 1 + data[1] % 97;
    const char* text = reinterpret_cast<const char*>(data + 2);
    size_t n = size - 2;
    for (size_t i = 0; i < n; i += step) gvm_nmea_feed(st, text + i, n - i < step ? n - i : step, on_fix, nullptr);
    check(st.satellites.count >= 0 && st.satellites.count <= GVM_GPS_MAX_SATELLITES);
    check(st.satellites_with_signal <= st.satellites.count);
    for (int i = 0; i < st.satellites.count; ++i) {
        check(st.satellites.sat[i].elevation <= 90 && st.satellites.sat[i].azimuth < 360);
    }
    check(st.group_length < GVM_NMEA_GROUP_SIZE && st.line_length < GVM_NMEA_LINE_SIZE);
    return 0;
}
