#pragma once
// navi-route --drive: the simulated drive along a planned route with the
// prompts the voice output would ask for after every step: the itinerary,
// a line per prompt (step, car position, odometer, slot, maneuver, phrase
// ids or texts, the engine's and the odometer's distance to it), the
// maneuvers of slots 0-2 met on the way with whether they were heard, and
// a check of what was said against the drive's own odometer.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/records/types.h"

struct gvm_app_context;

// Draws the map frame of a saved route with numbered points (the
// maneuvers, numbered from 1) into a PNG file: the renderer tool's, which
// the command installs (this library does not link the renderer).  0; -1
// with the reason.
using routeplan_drive_draw_fn =
    std::function<int32_t(const std::string& kit, const std::string& route_file, const std::vector<gvm_point>& points,
                          const std::string& png, std::string* log, std::string* error)>;

struct routeplan_drive_options {
    int32_t speed = 50;            // km/h, 1..600
    int32_t step = 10;             // metres per step
    std::string out;               // folder for prompts.log, route.brv, route.png and the WAVs; empty: none
    bool check = false;            // the check's failures make the result 1
    std::string voice;             // the map folder whose voice pack composes texts (text-to-speech); empty: phrase ids
    std::string kit;               // the map folder: its voice pack records the prompts, its map draws route.png
    std::string nmea_out;          // the drive's path as NMEA (track builder); empty: none
    routeplan_drive_draw_fn draw;  // draws route.png; empty: not drawn
};

// What a drive met, for what is drawn after it.
struct routeplan_drive_result {
    std::vector<gvm_point> maneuvers;  // the points of the maneuvers listed, in their numbering
    bool driven = false;               // false for a pair whose ends snap to one point: nothing to draw
};

// Drives the route in the context (guidance restarted from its start).  0;
// 1 when the drive cannot start or fails, or a check fails.
int32_t routeplan_drive(gvm_app_context* ctx, const routeplan_drive_options& options, std::ostream& out,
                        std::ostream& err, routeplan_drive_result* result = nullptr);
