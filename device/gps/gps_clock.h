#pragma once
// The GPS time as the device's local time (UTC+8, the program's home zone)
// and the date arithmetic it needs.  The customer library reads the time of
// day through its start block's callback, from its own thread; the shell
// sets the clock and switches day and night by it.
#include <cstdint>

// SYSTEMTIME order; the day of the week is not set.
struct gvm_gps_local_time {
    uint16_t year;
    uint16_t month;
    uint16_t day_of_week;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
};
static_assert(sizeof(gvm_gps_local_time) == 14);

// The fix's UTC time of day plus 8 hours, on the GPS date (1900-01-01
// without one), the date moved on when the hour wrapped.  valid: 1 while the
// fix status is 0 (a receiver fix) and the time is not 0.
void gvm_hmi_get_gps_local_time(gvm_gps_local_time* out, int32_t* valid);
void gvm_hmi_get_gps_clock(int32_t* hour, int32_t* minute, int32_t* second, int32_t* valid);

// 28..31; 28 for a month outside 1..12.
int32_t gvm_hmi_days_in_month(int32_t year, int32_t month);
void gvm_hmi_add_months(int32_t* year, int32_t* month, int32_t delta);
void gvm_hmi_add_days(int32_t* year, int32_t* month, int32_t* day, int32_t delta);
void gvm_hmi_add_hours(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t delta);
