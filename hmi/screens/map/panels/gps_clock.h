#pragma once
// The GPS clock the guidance panels draw over the map (gvm_hmi_draw_gps_clock
// is declared in map_parts.h).
#include <cstdint>
#include <vector>

// Local time is this many hours ahead of the receiver's UTC.
constexpr int GVM_CLOCK_HOURS_AHEAD = 8;

struct gvm_clock_time {
    int hours;
    int minutes;
};
// The local hours and minutes of a UTC time of day given as hhmmss.
gvm_clock_time gvm_hmi_gps_clock_time(int32_t utc_hhmmss);

// The clock's top-left corner on the screen.
struct gvm_clock_place {
    int x;
    int y;
};
gvm_clock_place gvm_hmi_gps_clock_place();

// The skin images of the clock from left to right: the hours' two digits,
// the colon, the minutes' two digits with a receiver fix (fix status 0),
// else the blank digit in their places.
std::vector<int> gvm_hmi_gps_clock_images(uint16_t fix_status, int32_t utc_hhmmss);
