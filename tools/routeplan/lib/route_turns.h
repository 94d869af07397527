#pragma once
// The turns a route needs, judged from the road geometry alone (the map's
// links, their shapes, one-way codes, classes and names), not from
// guidance's junction analysis: at each node of the route where three or
// more roads meet, the route's own turn and the other roads' angles over
// up to ROUTEPLAN_TURN_REACH_M before and after the node (not past the next
// junction), whether each can be entered, and from those whether a driver
// needs a maneuver there.  A run of roundabout links (kind 10) is one
// junction: entered, left, and the number of the exit taken.
//
// The rules (routeplan_judge_turn):
// - needed where another road can be entered and the route turns 45
//   degrees or more, or at a fork: another enterable road within 40
//   degrees of the route's way out, or straighter than a route that turns
//   less than 45 degrees;
// - except where the route stays on the same named road of the same class
//   and every other enterable road is of a lower class or a ramp or slip
//   road (link kinds 3, 5, 7, 8: a motorway's exit ramp takes the
//   motorway's class, and staying on the motorway needs no prompt);
// - a roundabout always needs its maneuver, with the number of its exit;
// - a road that ends within ROUTEPLAN_TURN_STUB_M of the node (a
//   driveway's mouth, a parking bay) is no other road, nor is one that
//   comes back to the route within ROUTEPLAN_TURN_ISLAND_M driven (the
//   other side of a traffic island: a small loop, no other way to go).
#include <cstdint>
#include <string>
#include <vector>

struct gvm_app_context;

constexpr double ROUTEPLAN_TURN_REACH_M = 25;
constexpr double ROUTEPLAN_TURN_STUB_M = 10;
constexpr double ROUTEPLAN_TURN_ISLAND_M = 60;

// A road at a junction other than the route's ways in and out.
struct routeplan_turn_arm {
    double angle = 0;  // degrees from straight on, + right, - left (-180, 180]
    bool enterable = false;
    uint32_t road_class = 0;  // 0 the highest
    bool ramp = false;        // a ramp, slip or access road (link kinds 3, 5, 7, 8)
};

struct routeplan_turn_junction {
    int32_t x = 0, y = 0;  // the node (a roundabout: where the route enters it)
    double turn = 0;       // the route's turn, degrees, + right, - left
    uint32_t class_in = 0, class_out = 0;
    std::string name_in, name_out;  // UTF-8
    std::vector<routeplan_turn_arm> others;
    // A roundabout: where the route leaves it, and the number of its exit
    // (the enterable roads leaving the ring counted from the entry, the one
    // taken included).
    bool roundabout = false;
    int32_t exit_x = 0, exit_y = 0;
    int32_t exit_number = 0;
};

// What a junction asks of guidance.
struct routeplan_turn_need {
    bool needed = false;
    bool fork = false;  // another enterable road within 40 degrees or straighter
};

routeplan_turn_need routeplan_judge_turn(const routeplan_turn_junction& j);

// Every junction of the context's route in order, walked over the
// route-link ring from the route's start (refilled from the start
// afterwards: call it before a drive).  False when the ring cannot be had.
bool routeplan_route_turns(gvm_app_context* ctx, std::vector<routeplan_turn_junction>* out);
