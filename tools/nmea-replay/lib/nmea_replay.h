#pragma once
// Replays an NMEA log, or reads a serial device or pseudo-terminal, through
// the program's GPS feed, and prints every fix handed to the user-interface
// thread with the satellite table and the fix status word.
#include <cstdint>
#include <cstdio>
#include <string>

struct gvm_nmea_replay_options {
    std::string path;
    int32_t feed_mode = 0;          // configuration field 89
    int32_t invalid_tolerance = 0;  // configuration field 22
    uint32_t chunk = 4096;          // bytes per delivery when replaying a file
    uint32_t baud = 0;              // serial rate; 0 keeps the device's
    uint32_t max_fixes = 0;         // stop after this many fixes; 0 = no limit
    uint32_t idle_ms = 5000;        // a device that stays silent this long ends the run
};

// Prints one line per fix and one per satellite table; returns 0, or 1 when
// the path cannot be read.
int gvm_nmea_replay(const gvm_nmea_replay_options& opt, std::FILE* out);
