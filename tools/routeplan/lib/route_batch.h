#pragma once
// Routes planned in a batch on a map data set: pairs from a file (lines
// "X1 Y1 X2 Y2 [VX VY ...]" in map units, via points between, '#' starts a
// comment) or picked at random, each planned by the route calculation and,
// with the oracle, compared with the cheapest route on the planner's own
// weighting.  One line per pair and a summary.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct routeplan_pair {
    int32_t start_x = 0, start_y = 0;
    std::vector<std::pair<int32_t, int32_t>> vias;  // at most two
    int32_t dest_x = 0, dest_y = 0;
};

// Reads pair lines.  true; false with the 1-based number of the bad line and
// the reason.
bool routeplan_parse_pairs(const std::string& text, std::vector<routeplan_pair>* pairs, int32_t* bad_line,
                           std::string* reason);

struct routeplan_batch_options {
    std::string map;
    std::string pairs_file;             // or pairs given,
    std::vector<routeplan_pair> pairs;  // (--from X,Y --to X,Y), or random pairs:
    int32_t random = 0;                 // how many
    int32_t min_km = 0, max_km = 0;
    uint32_t seed = 1;
    std::string save_pairs_file;  // the pairs picked, as pair lines
    uint32_t route_option = 1;
    uint32_t buffer_mb = 4;  // map-data buffer: the planner's arena is a fifth of it
    bool oracle = false;
    std::string save_file;   // the route of the last pair routed, in the saved route format
    std::string drive_file;  // a drive along it, as a track description for navi-trackbuild
};

// 0; 1 when the map, a file or the random pairs cannot be had; 2 for a bad
// pairs line (its number and reason printed).
int32_t routeplan_batch(const routeplan_batch_options& options, std::ostream& out, std::ostream& err);
