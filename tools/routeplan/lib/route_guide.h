#pragma once
// Guidance on a route from the command line: the route planned from
// points (or read from a saved route), the route-link ring filled from the
// route's start or from a car on the route, printed with its leg progress
// records, the route's totals and the remaining length and time per leg;
// the ring advanced by a number of links.
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/routeplan/lib/route_drive.h"

struct routeplan_guide_options {
    std::string map;
    uint32_t buffer_mb = 4;
    uint32_t route_option = 1;
    // The route: planned from the points, or read from route_file.
    bool plan = false;
    int32_t start_x = 0, start_y = 0;
    std::vector<std::pair<int32_t, int32_t>> vias;
    int32_t dest_x = 0, dest_y = 0;
    std::string route_file;
    // The ring from the car (on the route's link nearest the point) instead
    // of the route's start, and advanced by `advance` links (-1: not).
    bool car = false;
    int32_t car_x = 0, car_y = 0;
    int32_t advance = -1;
    // Instead of the ring: every junction of the route in order, analysed,
    // with the maneuver made there.
    bool junctions = false;
    // Instead of the ring: the first three maneuvers of the junction walk,
    // their announcements planned and printed; tts: their prompts composed
    // for text-to-speech with the voice pack of the map's folder.
    bool queue = false;
    bool tts = false;
    // Instead of the ring: the car put on the route every `follow` metres
    // (matched, on the route), the guidance update run at each fix and the
    // list printed; the update count and times last.  0: not.
    int32_t follow = 0;
    // With follow: at each fix also the camera ahead and the prompts due
    // (tts: composed for text-to-speech with the map folder's voice pack).
    bool prompts = false;
    uint16_t look_ahead = 3000;  // metres
    // Instead of the ring: the simulated drive along the route with the
    // prompts after every step (tts: texts with the map folder's voice pack).
    bool drive = false;
    routeplan_drive_options drive_options;
};

// The via points a planned route can take (the route request's points
// beside the destination).
constexpr size_t ROUTEPLAN_MAX_VIAS = 2;

// 0; 1 when the map or the route cannot be had or the ring cannot be filled.
int32_t routeplan_guide(const routeplan_guide_options& options, std::ostream& out, std::ostream& err);

// Plans the route (route option 1) on the map data set and writes it in the
// saved route format.  0; 1 with the reason on err.
int32_t routeplan_save_planned_route(const std::string& map, int32_t start_x, int32_t start_y,
                                     const std::vector<std::pair<int32_t, int32_t>>& vias, int32_t dest_x,
                                     int32_t dest_y, const std::string& file, std::ostream& err);
