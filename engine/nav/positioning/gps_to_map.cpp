// GPS to map: a fix goes through the host's coordinate transform (scaled by
// 1.024, back by 0.9765625 plus the fixed offsets), and the GPS week the
// transform takes.
#include <cmath>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/records/host_transform.h"
#include "engine/nav/positioning/positioning.h"

namespace {

constexpr double k_scale_out = 1.024;
constexpr double k_scale_back = 0.9765625;

gvm_loc_date_fn g_date_source = nullptr;

int32_t trunc_i32(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Days from 1970-01-01 of a valid Gregorian date.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The ready byte lives in the view state, so a restart of positioning does
// not forget that the host has initialised its transform.  Without a view
// state there is nowhere to keep it and every conversion initialises.
uint8_t* ready_byte(gvm_app_context* ctx) {
    return ctx && ctx->view_state ? static_cast<uint8_t*>(ctx->view_state) + GVM_VIEW_TRANSFORM_READY_OFFSET : nullptr;
}

int32_t gps_week_now() {
    int32_t year = 1900, month = 1, day = 1;
    if (!g_date_source || !g_date_source(&year, &month, &day)) {
        year = 1900;
        month = 1;
        day = 1;
    }
    return gvm_loc_gps_week(year, month, day);
}

}  // namespace

void gvm_loc_set_date_source(gvm_loc_date_fn fn) { g_date_source = fn; }

int32_t gvm_loc_days_in_month(int32_t year, int32_t month) {
    static constexpr int32_t k_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : k_days[month - 1];
}

int32_t gvm_loc_gps_week(int32_t year, int32_t month, int32_t day) {
    if (year < 1980 || month < 1 || month > 12 || day < 1 || day > gvm_loc_days_in_month(year, month)) return 0;
    const int64_t days = days_from_civil(year, month, day) - days_from_civil(1980, 1, 6);
    if (days < 0) return 0;
    return static_cast<int32_t>(days / 7 + 1);
}

int32_t gvm_loc_gps_to_map(int32_t mode, gvm_gps_fix* fix) {
    if (!fix) return -1;
    fix->raw_x = fix->x;
    fix->raw_y = fix->y;
    fix->raw_altitude = fix->altitude;
    if (mode == 0) return 0;
    if (mode == 3) {
        fix->x = static_cast<int32_t>(int64_t{fix->x} + GVM_HOST_OFFSET_X);
        fix->y = static_cast<int32_t>(int64_t{fix->y} + GVM_HOST_OFFSET_Y);
        return 0;
    }
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_host_transform_fn transform = ctx ? ctx->transform : nullptr;
    if (!transform) return 0;
    const int32_t week = gps_week_now();
    const int32_t sx = trunc_i32(fix->x * k_scale_out);
    const int32_t sy = trunc_i32(fix->y * k_scale_out);
    uint32_t rx = 0, ry = 0;
    auto call = [&](uint32_t m) { return transform(m, sx, sy, fix->altitude, week, fix->utc_hhmmss, &rx, &ry); };
    uint8_t* ready = ready_byte(ctx);
    if (!ready || *ready == 0) {
        if (call(0) != 0 && call(0) != 0) return -1;
        if (ready) *ready = 1;
    }
    if (call(1) != 0) {
        if (ready) *ready = 0;
        return -1;
    }
    fix->x = trunc_i32(rx * k_scale_back + GVM_HOST_OFFSET_X);
    fix->y = trunc_i32(ry * k_scale_back + GVM_HOST_OFFSET_Y);
    return 0;
}
