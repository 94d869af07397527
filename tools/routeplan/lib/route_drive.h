#pragma once
// navi-route --drive: the simulated drive along a planned route with the
// prompts the voice output would ask for after every step: the itinerary,
// a line per prompt (step, car position, odometer, slot, maneuver, phrase
// ids or texts, the engine's and the odometer's distance to it), the
// maneuvers of slots 0-2 met on the way with whether they were heard, and
// a check of what was said against the drive's own odometer.
#include <cstdint>
#include <ostream>
#include <string>

struct gvm_app_context;

struct routeplan_drive_options {
    int32_t speed = 50;  // km/h, 1..600
    int32_t step = 10;   // metres per step
    std::string out;     // folder for prompts.log; empty: none
    bool check = false;  // the check's failures make the result 1
    std::string voice;   // the map folder whose voice pack composes texts (text-to-speech); empty: phrase ids
};

// Drives the route in the context (guidance restarted from its start).  0;
// 1 when the drive cannot start or fails, or a check fails.
int32_t routeplan_drive(gvm_app_context* ctx, const routeplan_drive_options& options, std::ostream& out,
                        std::ostream& err);
