// The GPS local time and the date arithmetic.
#include "device/gps/gps_clock.h"

#include "device/gps/gps_receiver.h"

namespace {
constexpr int32_t k_zone_hours = 8;
constexpr int32_t k_days_per_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool leap(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Rounds towards minus infinity where C++ division rounds towards zero: -3 by 24 gives -1, not 0.
int32_t floor_div(int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

int32_t gvm_hmi_days_in_month(int32_t year, int32_t month) {
    if (month < 1 || month > 12) return 28;
    return month == 2 && leap(year) ? 29 : k_days_per_month[month - 1];
}

void gvm_hmi_add_months(int32_t* year, int32_t* month, int32_t delta) {
    // Months are counted in one running total, with December as remainder 0. January 2024 less one
    // month is 24288, giving year 24287 / 12 = 2023 and month 12.
    const int32_t total = *month + 12 * *year + delta;
    *year = (total - 1) / 12;
    *month = total % 12 == 0 ? 12 : total % 12;
}

void gvm_hmi_add_days(int32_t* year, int32_t* month, int32_t* day, int32_t delta) {
    *day += delta;
    // The length of the current month must come off before the month moves on: 28 February 2024
    // plus 2 is day 30, less 29 is 1 March.
    while (*day > gvm_hmi_days_in_month(*year, *month)) {
        *day -= gvm_hmi_days_in_month(*year, *month);
        gvm_hmi_add_months(year, month, 1);
    }
    // Going back, the month moves first and the length of the month reached is added: day 0 of
    // March 2023 becomes 28 February.
    while (*day < 1) {
        gvm_hmi_add_months(year, month, -1);
        *day += gvm_hmi_days_in_month(*year, *month);
    }
}

void gvm_hmi_add_hours(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t delta) {
    *hour += delta;
    // Hour 5 less 8 is -3, which is day -1 and hour 21.
    const int32_t days = floor_div(*hour, 24);
    *hour -= days * 24;
    if (days != 0) gvm_hmi_add_days(year, month, day, days);
}

void gvm_hmi_get_gps_local_time(gvm_gps_local_time* out, int32_t* valid) {
    int32_t utc = 0;
    uint16_t status = 1;
    gvm_gps_read_clock(&utc, &status);
    // Without a usable time this is 0, so the caller still gets a filled record, reading 08:00:00.
    const int32_t hhmmss = status == GVM_GPS_STATUS_VALID && utc > 0 ? utc : 0;
    if (valid) *valid = status == GVM_GPS_STATUS_VALID && hhmmss != 0;
    int32_t year = 1900, month = 1, day = 1;
    gvm_gps_get_date(&year, &month, &day);
    const int32_t hour = (hhmmss / 10000 % 24 + k_zone_hours) % 24;
    // Unwrapped hours run from 8 to 23, so a smaller one means midnight was passed: 203015 UTC
    // becomes 04:30:15 on the next day.
    if (hour < k_zone_hours) gvm_hmi_add_days(&year, &month, &day, 1);
    if (!out) return;
    *out = {};
    out->year = static_cast<uint16_t>(year);
    out->month = static_cast<uint16_t>(month);
    out->day = static_cast<uint16_t>(day);
    out->hour = static_cast<uint16_t>(hour);
    // The last remainder keeps the field in range even for malformed digits, as 75 becomes 15.
    out->minute = static_cast<uint16_t>(hhmmss / 100 % 100 % 60);
    out->second = static_cast<uint16_t>(hhmmss % 100 % 60);
}

void gvm_hmi_get_gps_clock(int32_t* hour, int32_t* minute, int32_t* second, int32_t* valid) {
    gvm_gps_local_time t{};
    int32_t v = 0;
    gvm_hmi_get_gps_local_time(&t, &v);
    if (hour) *hour = t.hour;
    if (minute) *minute = t.minute;
    if (second) *second = t.second;
    if (valid) *valid = v;
}
