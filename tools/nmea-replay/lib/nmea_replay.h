#pragma once
// Replays an NMEA log, or reads a serial device or pseudo-terminal, through
// the program's GPS feed, and prints every fix handed to the user-interface
// thread with the satellite table and the fix status word.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/nmea-replay/lib/map_run.h"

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
    std::string map_dir;            // match on this map data set (a CSV line per fix and a summary)
    bool city_drive = false;        // replay the city drive instead of a log (with map_dir)
    uint32_t seed = 1;              // the city drive's noise seed
    std::string truth;              // true positions of a log's fixes (the track builder's --truth file)
    std::string png;                // with map_dir: a picture of the roads, the raw track and the matched path
    bool road_choice = false;       // with map_dir: the road-choice list after each fix that has one
    std::string fixes;              // a sensor fix log (the track builder's --fixes) instead of NMEA
    bool sensors = false;           // the city drive sensor-aided (gyro and odometer)
    int32_t outage_at = -1;         // with sensors: an outage of the GPS from this second of the drive
    int32_t outage_seconds = 0;
    std::string route;  // with map_dir: the saved route driven through the fix handler (route_replay.h)
    std::string out;    // with route: the folder of the prompts' WAVs
};

// Prints one line per fix and one per satellite table; returns 0, or 1 when
// the path cannot be read.  With `position`, each fix is converted and
// handed to positioning as the fix handler does, and the line says whether
// it was accepted and what the car state shows:
//   hh:mm:ss accepted|dropped(reason) heading H speed M x X y Y flags 0x...
// followed at the end by
//   fixes N accepted A dropped D (no position a, satellites b, standstill c, slow d, step e, untrusted f)
//
// With `map_dir`, positioning runs with the map matcher on that map data set
// and each fix gives a CSV line (after a header line)
//   time,raw_x,raw_y,x,y,parcel,link,state,quality,us
// and at the end
//   fixes N right-link R (P%) on-road O (Q%) longest-off L mean U us p99 V us; limits near-links a segments b
//   candidates c
// (right-link counts the fixes whose car link is a true link, on-road those
// whose car lies within 5 m of the true track of the 5 s either side,
// longest-off the longest run of fixes off it; they need the
// true positions: the city drive's own, or a truth file).  Returns 3 when
// the map data set cannot be opened, 4 when the truth file cannot be read
// or the picture cannot be written.
//
// With `fixes` (a sensor fix log) or a sensor-aided city drive, each fix goes
// through the conversion and positioning as a sensor-aided fix, and each
// CSV line (with or without a map) adds
//   source,verdict,dr_x,dr_y,err_m,dr_err_m
// (the position source gps or dr, the newest dead-reckoned point, the
// errors in metres with the true positions); the summary adds the
// calibrations learnt beside the true ones and the errors at the end of
// each outage:
//   fixes N sensor-aided K source gps G dead-reckoning D none Z; no-kind 0; median error car E m dead-reckoning F m
//   gyro zero 0.498 deg/s (true 0.500) scale 0.980 (true 0.980) odometer 401 (true 400) m per 1000 pulses
//   outage 30 s at 300 s: dead-reckoning error N m, car error M m
// With `route` (and map_dir the data kit), the log goes through the
// program's position-fix handler along that route, the prompts into WAVs
// in `out`: gvm_route_replay (route_replay.h) prints what it does.
//
// A bad line of the log: "nmea-replay: LOG: line N: reason", exit code 2.
// `fixes`, when given, gets what each fix of a map run came to; `sensors`
// what a sensor-aided run came to.
int gvm_nmea_replay(const gvm_nmea_replay_options& opt, std::FILE* out, std::vector<gvm_map_fix>* fixes = nullptr,
                    gvm_sensor_outcome* sensors = nullptr);
