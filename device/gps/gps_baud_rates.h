#pragma once
// The serial rates a GPS receiver is looked for at, in the order the port
// screen lists them; the port scan and the port screen share this one table.
#include <array>
#include <cstdint>

inline constexpr std::array<uint32_t, 18> gvm_gps_baud_rates = {
    75, 110, 134, 150, 300, 600, 1200, 1800, 2400, 4800, 7200, 9600, 14400, 19200, 38400, 57600, 115200, 128000};
