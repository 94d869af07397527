#pragma once
// nmea-replay --map KIT --route FILE --out DIR LOG: a log replayed through
// the position-fix handler of the program (gvm_gps_on_fix) on the virtual
// clock, as the main map screen would see it: the car positioned and
// matched on the kit's map, guidance on the route, the automatic re-route
// and the no-signal continuation, and after each fix the map screen's
// announcement, whose WAV images a recorder keeps and writes as numbered
// files.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/records/types.h"
#include "tools/routeplan/lib/route_drive_check.h"

struct gvm_route_replay_options {
    std::string kit;         // the data kit: map data set, voice pack, speech resource
    std::string route;       // the saved route driven
    std::string out;         // folder for the WAVs; empty: none written
    std::string log;         // the NMEA log
    std::string truth;       // the log's true positions (navi-trackbuild --truth); empty: none
    uint32_t max_fixes = 0;  // 0 = all
    uint32_t chunk = 4096;   // bytes per delivery
    // The settings and configuration the handler and the voice output
    // read, as the program sets them on a fresh demo kit: the speech voice
    // selected (configuration field 25), "GPS信号正常" spoken at the first
    // good fix (display option 9), no phrase before an automatic re-route
    // (field 24).
    bool tts = true;
    bool signal_voice = true;
    int32_t reroute_phrase = 0;
};

constexpr int32_t GVM_ROUTE_REPLAY_NO_REROUTE = INT32_MIN;

// What one fix came to.
struct gvm_route_replay_fix {
    int32_t index = 0;  // 1-based
    int32_t hhmmss = 0;
    uint32_t tick_ms = 0;  // the virtual clock when it was handled
    bool has_position = false;
    int32_t raw_x = 0, raw_y = 0;        // the fix as received
    std::string fate;                    // what the handler did: positioned, no-position, outside-box, continued, ...
    std::string verdict;                 // positioning's verdict when positioned: accepted, dropped
    int32_t handed_x = 0, handed_y = 0;  // when positioned: the position positioning was handed
    int32_t car_x = 0, car_y = 0;
    uint32_t parcel = 0;
    int16_t link = -1;
    uint32_t car_flags = 0;
    bool continuing = false;                        // the no-signal continuation active after it
    int32_t reroute = GVM_ROUTE_REPLAY_NO_REROUTE;  // else the result of the re-route this fix started
    bool reroute_full = false;
    int32_t prompts = 0;  // prompts heard after it
    bool has_truth = false;
    int32_t true_x = 0, true_y = 0;
};

struct gvm_route_replay_prompt {
    int32_t fix = 0;  // index of the fix after which it was heard
    int32_t hhmmss = 0;
    int32_t car_x = 0, car_y = 0;
    bool by_handler = false;  // spoken by the fix handler (re-route, overspeed), not the map's announcement
    int16_t slot = -1;        // the guidance slot it names, -1 when not known
    uint32_t type = 0, turn_class = 0;
    int32_t distance = 0;  // the engine's distance to that maneuver, metres
    int32_t maneuver_x = 0, maneuver_y = 0;
    std::string wav;  // file name in the out folder, empty when not written
    double seconds = 0;
};

struct gvm_route_replay_summary {
    uint32_t fixes = 0, positioned = 0, accepted = 0;
    uint32_t no_position = 0, outside_box = 0, not_converted = 0, not_taken = 0, first = 0, other = 0;
    uint32_t continued = 0, continuations = 0;  // fixes stepped by the continuation, continuations begun
    uint32_t reroutes = 0, full_reroutes = 0, failed_reroutes = 0;
    uint32_t prompts = 0, wavs = 0;
};

struct gvm_route_replay_result {
    bool checked = false;          // a truth file was given: the drive check ran
    routeplan_check_result check;  // its result
    std::vector<gvm_route_replay_fix> fixes;
    std::vector<gvm_route_replay_prompt> prompts;
    std::vector<std::vector<uint8_t>> images;  // every WAV image, in order
    gvm_route_replay_summary summary;
};

// Prints a line per fix, a line per prompt and the summary:
//   fix 12 12:00:12 raw 410547882,80950719 positioned accepted car 410547477,80951088 link 62574494/21 flags 0x01000000
//   fix 13 12:00:13 raw - no-position continued car ... continuing
//   fix 14 12:00:14 raw 100,200 outside-box car ...
//   ... re-route full|rejoin result R
//   prompt 3 after fix 40 12:00:40 car X,Y slot 0 type 3/1 turn 7 at 640 m: prompt-0003.wav 2.10 s
//   fixes N positioned P (accepted A) dropped D (no position a, outside box b, not converted c, not taken d, first e)
//   continued C (continuations K) re-routes R (full F, failed X) prompts Q wavs W
// 0; 2 the log cannot be read (one line "LOG: reason") or a bad truth
// file; 3 the kit's map, the route or the voice output cannot be set up; 4
// the out folder cannot be written.
int gvm_route_replay(const gvm_route_replay_options& options, std::FILE* out,
                     gvm_route_replay_result* result = nullptr);
