#pragma once
// A map data set opened over a buffer of its own with a route state and a
// guidance state installed in an application context: what the guidance
// commands, the drive logs and the replay of a drive along a route start
// from.  One session at a time (it installs its context as the system's).
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/records/app_records.h"

struct routeplan_session {
    std::vector<uint64_t> buffer;
    std::vector<uint64_t> route_block, guidance_block;
    gvm_nav_state nav{};
    gvm_route_request request{};
    gvm_app_context ctx{};
    bool opened = false, started = false;

    routeplan_session() = default;
    routeplan_session(const routeplan_session&) = delete;
    routeplan_session& operator=(const routeplan_session&) = delete;
    ~routeplan_session();

    // Opens the map data set in `map` over buffer_mb MB and starts the
    // route and guidance states.  False with the reason on err.
    bool open(const std::string& map, uint32_t buffer_mb, std::ostream& err);
    // Plans the route from (sx, sy) over the vias (at most two) to (dx, dy)
    // with the route option.  False with the result on err.
    bool plan(int32_t sx, int32_t sy, const std::vector<std::pair<int32_t, int32_t>>& vias, int32_t dx, int32_t dy,
              uint32_t option, std::ostream& err);
    // Reads a saved route as the current route.  False with the reason.
    bool load(const std::string& file, std::ostream& err);
};
