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
    bool position = false;          // run each fix through positioning instead of printing it
    int32_t convert_mode = 0;       // positioning's conversion: 0 none, 1 the host's identity transform, 3 offsets
};

// Prints one line per fix and one per satellite table; returns 0, or 1 when
// the path cannot be read.  With `position`, each fix is converted and
// handed to positioning as the fix handler does, and the line says whether
// it was accepted and what the car state shows:
//   hh:mm:ss accepted|dropped(reason) heading H speed M x X y Y flags 0x...
// followed at the end by
//   fixes N accepted A dropped D (no position a, satellites b, standstill c, slow d, step e, untrusted f)
int gvm_nmea_replay(const gvm_nmea_replay_options& opt, std::FILE* out);
