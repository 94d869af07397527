#pragma once
// GPS reception: the NMEA feed and the receiver start and stop.
#include <cstdint>

#include "device/gps_fix.h"

// Takes received NMEA bytes (message 5025 and the customer library's feed).
void gvm_gps_feed_nmea(const char* data, int32_t length);
// On the user-interface thread for WM_COMMAND 777: takes the newest fix into
// the navigation state block; 1 when there was one.
int gvm_gps_take_fix();
// Starts reception into the fix record and the fix status word.
void gvm_gps_start_receiver(gvm_gps_fix* fix, uint16_t* status);
void gvm_gps_stop_receiver();
