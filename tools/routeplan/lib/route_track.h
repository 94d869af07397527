#pragma once
// Drives along a route for the fix replay and its tests: the route as a
// path (its level-1 links in travel order, every shape point with the kind
// of its link) and drive logs along it, as track descriptions for
// navi-trackbuild track (tools/trackbuild).
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/records/types.h"
#include "tools/trackbuild/lib/track_builder.h"

struct gvm_app_context;

struct routeplan_path_point {
    int32_t x = 0, y = 0;
    uint32_t kind = 0;  // the link kind (the ring's) of the link from this point on
};

// The context's current route as a path: the ring filled from the route's
// start and walked window by window to the destination, every link's shape
// in travel order, cut at the route's start and destination.  With
// `ends`, also the route's points on its roads: its start, then each leg's
// end (via points, the destination last).  False with the reason.
bool routeplan_route_path(gvm_app_context* ctx, std::vector<routeplan_path_point>* path, std::string* error,
                          std::vector<gvm_point>* ends = nullptr);

// The speed a drive keeps on a link kind, km/h.
double routeplan_kind_speed(uint32_t kind);

// A drive along a path at its kinds' speeds: one speed step per run of
// links of one kind; a receiver error of 3 m per axis drifting over 30 s.
tb_track routeplan_path_track(const std::vector<routeplan_path_point>& path, uint32_t seed);

// The drive logs along a saved route on a map data set.
struct routeplan_drive_logs {
    tb_track as_driven;   // the whole route at its kinds' speeds
    tb_track wrong_turn;  // the route's start to a junction where it turns, then straight on, away from it
    tb_track dropouts;    // to 3 km along the first kind-1 road (else kind 2), 20 s without a position 1 km along it
    tb_track standstill;  // the route's first 3 km, standing still for 60 s half way
    gvm_point wrong_turn_at{};  // the junction where the wrong turn leaves the route
    int32_t dropout_at = -1;    // second of the drive the dropouts begin
    int32_t standstill_at = -1;
};
constexpr int32_t ROUTEPLAN_DROPOUT_SECONDS = 20;
constexpr int32_t ROUTEPLAN_STANDSTILL_SECONDS = 60;

// Plans nothing for the route itself (it is read from route_file); the
// wrong road is planned from the junction to a point 1.5 km straight on.
// 0; 1 with the reason on err (no turning junction, the
// map or the route cannot be read).
int32_t routeplan_make_drive_logs(const std::string& map, const std::string& route_file, routeplan_drive_logs* logs,
                                  std::ostream& err);

// Writes the four descriptions into folder as as-driven.track,
// wrong-turn.track, dropouts.track and standstill.track.  0; 1 with the
// reason on err.
int32_t routeplan_write_drive_logs(const routeplan_drive_logs& logs, const std::string& folder, std::ostream& err);
