// Drives along a route: its path from the route-link ring, and the drive
// logs the fix replay and its tests run (as driven, a wrong turn, dropouts
// on a kind-1 road, a standstill).
#include "tools/routeplan/lib/route_track.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "tools/routeplan/lib/route_session.h"

namespace {

constexpr double k_pi = 3.14159265358979323846;
constexpr uint32_t k_seed = 1;
// The wrong turn: the first junction this far along where the route turns
// by more than k_turn_degrees; the wrong road is planned to a point
// k_straight_on_m straight on from it.
constexpr double k_wrong_turn_after_m = 1000;
// Compared with a strict greater-than, so a bend of exactly 45 degrees is no turn.
constexpr double k_turn_degrees = 45;
constexpr double k_straight_on_m = 1500;
// The dropouts: k_dropout_after_m along the first kind-1 road (kind 2, the
// route's start where it has none); the drive ends k_dropout_drive_m along
// it.
constexpr double k_dropout_after_m = 1000;
constexpr double k_dropout_drive_m = 3000;
constexpr double k_standstill_drive_m = 3000;

// The top two bits of a leg's span; 0x40000000 gives 1, the state that ends the walk in
// routeplan_route_path when the last leg has it.
uint32_t span_state(uint32_t s) { return s >> 30; }

// The points of pts from the foot of p onwards (before = false: up to the
// foot of p).
std::vector<gvm_point> cut_at(const std::vector<gvm_point>& pts, gvm_point p, bool keep_after) {
    gvm_point foot{};
    int32_t segment = 0;
    // Without a segment to cut, or when no nearest point is found, the shape is returned whole.
    if (pts.size() < 2 ||
        gvm_geo_nearest_point_on_polyline(static_cast<int32_t>(pts.size()), pts.data(), p, &foot, &segment) != 0)
        return pts;
    std::vector<gvm_point> out;
    // The foot lies between points s and s + 1. For points A, B, C and segment 1, the part after
    // is foot, C and the part before is A, B, foot. A foot that falls on a point appears twice
    // here; append drops the repeat.
    const auto s = static_cast<size_t>(std::max(segment, 0));
    if (keep_after) {
        out.push_back(foot);
        for (size_t i = s + 1; i < pts.size(); ++i) out.push_back(pts[i]);
    } else {
        for (size_t i = 0; i <= s && i < pts.size(); ++i) out.push_back(pts[i]);
        out.push_back(foot);
    }
    return out;
}

// Joins a link's shape to the path. Neighbouring links share a node, which is stored once and
// takes the later link's kind, because a point's kind describes the road from it on. A-B of kind 1
// followed by B-C of kind 4 gives A 1, B 4, C 4.
void append(std::vector<routeplan_path_point>* path, const std::vector<gvm_point>& pts, uint32_t kind) {
    for (const gvm_point& p : pts) {
        if (!path->empty() && path->back().x == p.x && path->back().y == p.y) {
            path->back().kind = kind;
            continue;
        }
        path->push_back({p.x, p.y, kind});
    }
}

double metres(const routeplan_path_point& a, const routeplan_path_point& b) {
    return gvm_geo_distance_double(a.x, a.y, b.x, b.y);
}

// Heading of a to b in degrees clockwise from north, on the ground.
double heading(const routeplan_path_point& a, const routeplan_path_point& b) {
    // A metre is a different number of map units in x and in y, so both differences are brought to
    // metres before the angle is taken. The lower bound of 1 keeps the division from meeting a
    // zero.
    int32_t ux = 1, uy = 1;
    gvm_geo_units_per_meter(a.x, a.y, &ux, &uy);
    const double east = double(b.x - a.x) / std::max(ux, 1), north = double(b.y - a.y) / std::max(uy, 1);
    return std::atan2(east, north) * 180 / k_pi;
}

// The angle between two headings, 0 to 180, whichever way the road bends. Adding 540 keeps the
// remainder's operand positive for headings from heading(): from 170 to -170 it is 200, less 180
// gives 20 degrees, not 340.
double turn_between(double a, double b) {
    double d = std::fmod(b - a + 540.0, 360.0) - 180.0;
    return std::fabs(d);
}

// The path up to `length` metres along it.
std::vector<routeplan_path_point> first_metres(const std::vector<routeplan_path_point>& path, double length) {
    std::vector<routeplan_path_point> out;
    double along = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        out.push_back(path[i]);
        if (i + 1 == path.size()) break;
        const double d = metres(path[i], path[i + 1]);
        // The last point is set between two path points: with 200 m behind, a 100 m segment and a
        // length of 250, t is 0.5. A segment without length gives t = 0 instead of a division by
        // zero. A path shorter than length is returned whole.
        if (along + d >= length) {
            const double t = d > 0 ? (length - along) / d : 0;
            out.push_back({static_cast<int32_t>(std::lround(path[i].x + t * (path[i + 1].x - path[i].x))),
                           static_cast<int32_t>(std::lround(path[i].y + t * (path[i + 1].y - path[i].y))),
                           path[i].kind});
            break;
        }
        along += d;
    }
    return out;
}

}  // namespace

double routeplan_kind_speed(uint32_t kind) {
    // Expressways, then trunk roads, then the rest of the city.
    if (kind <= 1) return 100;
    if (kind == 2) return 70;
    if (kind <= 4) return 50;
    // Kinds 5 and up, which takes in the roundabout links (kind 10).
    return 30;
}

bool routeplan_route_path(gvm_app_context* ctx, std::vector<routeplan_path_point>* path, std::string* error,
                          std::vector<gvm_point>* ends) {
    // Both lists start empty, but after a failure further on they may hold the points gathered
    // until then.
    path->clear();
    if (ends) ends->clear();
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) {
        *error = "no guidance state";
        return false;
    }
    // The look-ahead is raised for this one fill and put back before the result is checked, so a
    // failed fill does not leave guidance with the changed value.
    const uint16_t kept = g->look_ahead;
    g->look_ahead = 65534;
    const int32_t filled = gvm_rg_ring_refill(ctx, 1);
    g->look_ahead = kept;
    if (filled != 0) {
        *error = "the route-link ring was not filled (" + std::to_string(filled) + ")";
        return false;
    }
    gvm_rg_ring& r = g->ring;
    int32_t leg = -1;
    bool first_window = true;
    for (int32_t windows = 0; windows < 100000; ++windows) {
        // Later windows start at entry 1: entry 0 is the last link of the window before, left in
        // the ring when the others were popped, and its shape is already in the path.
        for (int16_t i = first_window ? 0 : 1; i < r.live_count; ++i) {
            const gvm_rg_ring_entry& e = *gvm_rg_ring_at(&r, i);
            gvm_mdb_link_attr a{};
            if (gvm_mdb_read_link_attributes(e.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)), &a) != 0) {
                *error = "link " + std::to_string(gvm_rg_ring_link(e)) + " of parcel " + std::to_string(e.parcel) +
                         " cannot be read";
                return false;
            }
            int32_t count = 0;
            int32_t* raw = gvm_rg_read_link_shape(&a, &count);
            if (!raw || count < 2) {
                // The shape belongs to the caller once read, so it is freed on this way out as
                // well.
                if (raw) gvm_mdb_free(raw);
                *error = "no shape for link " + std::to_string(a.link);
                return false;
            }
            std::vector<gvm_point> pts(static_cast<size_t>(count));
            for (int32_t k = 0; k < count; ++k) pts[static_cast<size_t>(k)] = {raw[2 * k], raw[2 * k + 1]};
            gvm_mdb_free(raw);
            // The shape is stored from the link's start node to its end node. It has to be in
            // travel order before the cuts below, which keep what comes after or before a point.
            if (gvm_rg_ring_direction(e) != 0) std::reverse(pts.begin(), pts.end());
            const auto l = static_cast<int32_t>(gvm_rg_ring_leg(e));
            if (l != leg && l < GVM_RG_MAX_LEGS) {
                // A leg begins where its start point lies on the link.
                leg = l;
                pts = cut_at(pts, {r.legs[l].start_x, r.legs[l].start_y}, true);
                // Only the first leg's start is recorded; the later points come from the leg ends.
                if (ends && ends->empty()) ends->push_back({r.legs[l].start_x, r.legs[l].start_y});
            }
            // A leg may begin and end on one link. The end is then cut from what the start cut
            // left: points at 0, 100, 200, 300 m with a start at 50 and an end at 250 become 50,
            // 100, 200, 250.
            if (gvm_rg_ring_leg_end(e) && l < GVM_RG_MAX_LEGS) {
                pts = cut_at(pts, {r.legs[l].end_x, r.legs[l].end_y}, false);
                if (ends) ends->push_back({r.legs[l].end_x, r.legs[l].end_y});
            }
            append(path, pts, gvm_rg_ring_kind(e));
        }
        first_window = false;
        // The count is tested first, as without legs the index would be -1.
        if (r.leg_count == 0 || span_state(r.legs[r.leg_count - 1].span) == 1) break;
        while (r.live_count > 1) gvm_rg_ring_pop_front(&r);
        if (gvm_rg_ring_extend(ctx) != 0) break;
    }
    if (path->size() < 2) {
        *error = "the route has no length";
        return false;
    }
    return true;
}

tb_track routeplan_path_track(const std::vector<routeplan_path_point>& path, uint32_t seed) {
    tb_track t;
    t.seed = seed;
    t.noise = 3;
    t.noise_time = 30;
    double run_m = 0;
    // The kind of the run being measured; it changes only after close_run has stored the run under
    // the old kind.
    uint32_t kind = path.empty() ? 0 : path.front().kind;
    const auto close_run = [&] {
        if (run_m <= 0) return;
        const double kmh = routeplan_kind_speed(kind);
        // Speed steps last whole seconds, at least one: 1000 m at 100 km/h (27.8 m/s) is 36 s, and
        // 10 m at 30 km/h is 1.2 s, rounded to 1.
        const auto seconds = static_cast<int32_t>(std::max<long>(1, std::lround(run_m / (kmh / 3.6))));
        t.speeds.push_back({kmh, seconds});
        run_m = 0;
    };
    for (size_t i = 0; i < path.size(); ++i) {
        t.points.push_back({path[i].x, path[i].y});
        if (i + 1 == path.size()) break;
        // A point's kind holds for the segment that follows it, so the run is closed before that
        // segment is added.
        if (path[i].kind != kind) {
            close_run();
            kind = path[i].kind;
        }
        run_m += metres(path[i], path[i + 1]);
    }
    close_run();
    // A path without length still gets one step, so that the track has a speed.
    if (t.speeds.empty()) t.speeds.push_back({routeplan_kind_speed(kind), 1});
    return t;
}

// Makes the logs from one path, read out of the session at the start. The order matters: planning
// the wrong road replaces the session's current route, so the path has to be copied out before.
// logs is reset once the route is read; a failure after that leaves it partly filled.
int32_t routeplan_make_drive_logs(const std::string& map, const std::string& route_file, routeplan_drive_logs* logs,
                                  std::ostream& err) {
    routeplan_session session;
    if (!session.open(map, 4, err) || !session.load(route_file, err)) return 1;
    std::vector<routeplan_path_point> path;
    std::string why;
    if (!routeplan_route_path(&session.ctx, &path, &why)) {
        err << "navi-route: " << route_file << ": " << why << "\n";
        return 1;
    }
    *logs = {};
    logs->as_driven = routeplan_path_track(path, k_seed);

    // The standstill half way along the first 3 km.
    logs->standstill = routeplan_path_track(first_metres(path, k_standstill_drive_m), k_seed);
    {
        // Built once without the standstill to learn how many fixes the drive has; 200 fixes put
        // the standstill at 100.
        std::vector<tb_fix> fixes;
        tb_error e;
        if (!tb_build_track(logs->standstill, &fixes, &e)) {
            err << "navi-route: the standstill drive: " << e.reason << "\n";
            return 1;
        }
        logs->standstill_at = static_cast<int32_t>(fixes.size() / 2);
        logs->standstill.standstills.push_back({logs->standstill_at, ROUTEPLAN_STANDSTILL_SECONDS, 0});
    }

    // The dropouts: the metres along the path where the first kind-1 road
    // begins; on a route without one (a town's streets) the first road of
    // the second rank (kind 2), else the route's start.
    double kind1_at = -1;
    // The whole path is searched for kind 1 before kind 2 is tried, so a kind-2 road nearer the
    // start does not win over a later kind-1 road.
    for (const uint32_t wanted : {1u, 2u}) {
        double along = 0;
        for (size_t i = 0; i + 1 < path.size() && kind1_at < 0; ++i) {
            if (path[i].kind == wanted) kind1_at = along;
            along += metres(path[i], path[i + 1]);
        }
        if (kind1_at >= 0) break;
    }
    if (kind1_at < 0) kind1_at = 0;
    // With the road beginning at 5200 m, the drive ends at 8200 m and the dropout is sought at
    // 6200 m.
    logs->dropouts = routeplan_path_track(first_metres(path, kind1_at + k_dropout_drive_m), k_seed);
    {
        std::vector<tb_fix> fixes;
        tb_error e;
        if (!tb_build_track(logs->dropouts, &fixes, &e)) {
            err << "navi-route: the dropout drive: " << e.reason << "\n";
            return 1;
        }
        // The first second the car is k_dropout_after_m along the kind-1 road.
        const std::vector<routeplan_path_point> to_dropout = first_metres(path, kind1_at + k_dropout_after_m);
        const routeplan_path_point there = to_dropout.back();
        // The fix nearest that point is taken by its true position, since the noisy one could
        // favour a neighbouring second. Of equally near fixes the earliest stays.
        double best = 1e18;
        for (const tb_fix& f : fixes) {
            const double d = gvm_geo_distance_double(f.true_x, f.true_y, there.x, there.y);
            if (d < best) {
                best = d;
                logs->dropout_at = f.second;
            }
        }
        logs->dropouts.dropouts.push_back({logs->dropout_at, ROUTEPLAN_DROPOUT_SECONDS, 0});
    }

    // The wrong turn: the first junction past k_wrong_turn_after_m where the
    // route turns, then straight on.
    double along = 0;
    // Zero means no turn found; the search starts at 1 because a turn needs a point before it.
    size_t turn = 0;
    for (size_t i = 1; i + 1 < path.size(); ++i) {
        along += metres(path[i - 1], path[i]);
        // Segments under a metre give no dependable heading, so their points are passed over,
        // though their length still counts in along.
        if (along < k_wrong_turn_after_m || metres(path[i - 1], path[i]) < 1 || metres(path[i], path[i + 1]) < 1)
            continue;
        if (turn_between(heading(path[i - 1], path[i]), heading(path[i], path[i + 1])) > k_turn_degrees) {
            turn = i;
            break;
        }
    }
    if (turn == 0) {
        err << "navi-route: " << route_file << ": the route does not turn for a wrong turn\n";
        return 1;
    }
    const routeplan_path_point j = path[turn];
    // The way into the junction, back in radians. ahead() reverses heading(): the sine goes east
    // and the cosine north, each scaled by its units per metre, so at 90 degrees 30 m adds 30 * ux
    // to x and nothing to y.
    const double h = heading(path[turn - 1], j) * k_pi / 180;
    int32_t ux = 1, uy = 1;
    gvm_geo_units_per_meter(j.x, j.y, &ux, &uy);
    const auto ahead = [&](double m) {
        return std::pair<int32_t, int32_t>{static_cast<int32_t>(std::lround(j.x + std::sin(h) * m * ux)),
                                           static_cast<int32_t>(std::lround(j.y + std::cos(h) * m * uy))};
    };
    // The wrong road begins a little past the junction, so that the plan
    // does not start back along the route.
    const auto from = ahead(30), to = ahead(k_straight_on_m);
    if (!session.plan(from.first, from.second, {}, to.first, to.second, 1, err)) return 1;
    std::vector<routeplan_path_point> wrong;
    if (!routeplan_route_path(&session.ctx, &wrong, &why)) {
        err << "navi-route: the wrong road: " << why << "\n";
        return 1;
    }
    // The + 1 keeps the junction itself: a turn at index 7 takes eight points. The wrong road's
    // path starts a little further on, and the gap between them is driven as one straight segment.
    std::vector<routeplan_path_point> drive(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(turn) + 1);
    drive.insert(drive.end(), wrong.begin(), wrong.end());
    logs->wrong_turn = routeplan_path_track(drive, k_seed);
    logs->wrong_turn_at = {j.x, j.y};
    return 0;
}

int32_t routeplan_write_drive_logs(const routeplan_drive_logs& logs, const std::string& folder, std::ostream& err) {
    std::error_code ec;
    // The error code is not looked at here; a folder that could not be made shows when the first
    // file fails to open.
    std::filesystem::create_directories(folder, ec);
    const std::pair<const char*, const tb_track*> files[] = {{"as-driven.track", &logs.as_driven},
                                                             {"wrong-turn.track", &logs.wrong_turn},
                                                             {"dropouts.track", &logs.dropouts},
                                                             {"standstill.track", &logs.standstill}};
    for (const auto& [name, track] : files) {
        const std::filesystem::path p = std::filesystem::path(folder) / name;
        std::ofstream f(p);
        f << tb_track_text(*track);
        // One test covers opening as well, because a stream that did not open stays failed through
        // the write. Files written before the failure remain.
        if (!f) {
            err << "navi-route: cannot write " << p.string() << "\n";
            return 1;
        }
    }
    return 0;
}
