#include "tools/routeplan/lib/route_turns.h"

#include <algorithm>
#include <cmath>

#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/link_cost.h"
#include "tools/text_utf8.h"

namespace {

constexpr double k_pi = 3.14159265358979323846;
constexpr double k_units_per_degree = 3600000.0;
constexpr double k_turn_degrees = 45;  // a turn this sharp needs a maneuver
constexpr double k_fork_degrees = 40;  // another road this near the way out makes a fork
constexpr uint32_t k_kind_roundabout = 10;
constexpr int32_t k_node_links = 32;
constexpr int32_t k_links_followed = 16;  // through nodes that are no junction
constexpr int32_t k_island_links = 64;    // links looked at for a way round an island
constexpr double k_island_bend = 60;      // degrees: a way round an island bends no more at a node
constexpr double k_same_place_m = 1;      // nodes this near are one place

struct point {
    int32_t x, y;
};

// A link as seen from one of its nodes.
struct link_ref {
    uint32_t parcel = 0;
    uint16_t link = 0;
    bool from_start = true;  // the node is the link's start
    bool operator==(const link_ref& o) const { return parcel == o.parcel && link == o.link; }
};

// A node and its twin across a parcel border: the links at both, each
// seen from the node.
std::vector<link_ref> links_at(uint32_t parcel, uint16_t node) {
    std::vector<link_ref> out;
    gvm_mdb_node_pos pos{};
    if (gvm_rg_get_node(parcel, node, &pos) != 0) return out;
    gvm_mdb_node_pos twin = pos;
    std::vector<std::pair<uint32_t, uint16_t>> nodes{{pos.parcel, node}};
    if (gvm_rg_get_twin_node(&pos, &twin) == 0 && twin.parcel != pos.parcel)
        nodes.emplace_back(twin.parcel, static_cast<uint16_t>(gvm_node_number(twin.attr)));
    gvm_mdb_link_ref refs[k_node_links + 1];
    int32_t count = 0;
    gvm_mdb_links_at_node(parcel, node, k_node_links, &count, refs);
    for (int32_t i = 0; i < std::clamp(count, 0, k_node_links); ++i) {
        gvm_mdb_link_attr a{};
        if (gvm_mdb_read_link_attributes(refs[i].parcel, refs[i].link, &a) != 0) continue;
        bool from_start = false;
        for (const auto& [p, n] : nodes)
            if (a.parcel == p && a.start_node == n) from_start = true;
        const link_ref r{a.parcel, refs[i].link, from_start};
        if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    }
    return out;
}

double metres(point a, point b) { return gvm_geo_distance_double(a.x, a.y, b.x, b.y); }

// Degrees clockwise from north, from a to b.
double bearing(point a, point b) {
    const double lat = (a.y + b.y) / 2.0 / k_units_per_degree * k_pi / 180;
    const double dx = (b.x - a.x) * std::cos(lat), dy = b.y - a.y;
    return std::fmod(std::atan2(dx, dy) * 180 / k_pi + 360, 360);
}

double fold(double d) {
    while (d > 180) d -= 360;
    while (d <= -180) d += 360;
    return d;
}

// Where a link leaving its node goes: the bearing towards the point reach
// metres along it, on through nodes where the road only goes on (two
// links, a parcel border), never past a junction; whether the road ends
// short of that point (nothing else meets its last node).
struct outward {
    double bearing = 0;
    bool dead_end = false;  // it ends before reach
    double length = 0;      // metres followed
};

outward outward_way(link_ref r, double reach) {
    point origin{}, last{};
    bool have_origin = false;
    double along = 0;
    for (int32_t hop = 0; hop < k_links_followed; ++hop) {
        gvm_mdb_link_attr a{};
        if (gvm_mdb_read_link_attributes(r.parcel, r.link, &a) != 0) break;
        int32_t count = 0;
        int32_t* pts = gvm_rg_read_link_shape(&a, &count);
        if (!pts || count < 2) {
            if (pts) gvm_mdb_free(pts);
            break;
        }
        std::vector<point> shape;
        for (int32_t i = 0; i < count; ++i) shape.push_back({pts[2 * i], pts[2 * i + 1]});
        gvm_mdb_free(pts);
        if (!r.from_start) std::reverse(shape.begin(), shape.end());
        if (!have_origin) {
            origin = last = shape.front();
            have_origin = true;
        }
        for (size_t i = 1; i < shape.size(); ++i) {
            const double d = metres(last, shape[i]);
            if (along + d >= reach && d > 0) {
                const double t = (reach - along) / d;
                const point p{static_cast<int32_t>(std::lround(last.x + t * (shape[i].x - last.x))),
                              static_cast<int32_t>(std::lround(last.y + t * (shape[i].y - last.y)))};
                return {bearing(origin, p), false, reach};
            }
            along += d;
            last = shape[i];
        }
        // On through the far node when the road only goes on there.
        const uint16_t far = r.from_start ? a.end_node : a.start_node;
        std::vector<link_ref> next = links_at(a.parcel, far);
        next.erase(std::remove(next.begin(), next.end(), r), next.end());
        if (next.empty()) return {bearing(origin, last), true, along};
        if (next.size() != 1) break;
        r = next.front();
    }
    return {have_origin ? bearing(origin, last) : 0, false, along};
}

double outward_bearing(link_ref r, double reach) { return outward_way(r, reach).bearing; }

struct link_facts {
    bool enterable = false;  // from the node it is seen from
    uint32_t road_class = 0, kind = 0;
    std::string name;
};

link_facts facts_of(link_ref r) {
    link_facts f;
    gvm_road_net_view v;
    if (v.open(r.parcel) != 0 || !v.link_ok(r.link)) return f;
    const gvm_link_entry e = v.link(r.link);
    const uint32_t d = gvm_link_direction(e);
    f.enterable = d == 0 || (d == 1 && r.from_start) || (d == 2 && !r.from_start);
    f.road_class = gvm_link_road_class(e);
    f.kind = e.w1 & 0xF;
    char16_t name[GVM_RG_NAME_BYTES / 2]{};
    gvm_rg_get_road_name(r.parcel, r.link, name, GVM_RG_NAME_BYTES);
    size_t n = 0;
    while (n + 1 < std::size(name) && name[n]) ++n;
    f.name = gvm_tool_utf8(name, n);
    return f;
}

// A link of the route in its travel direction.
struct route_link {
    uint32_t parcel;
    uint16_t link;
    bool along;  // travelled from its start node to its end node
    uint32_t kind;
};

// The node a route link ends at, and the link seen from there.
bool end_of(const route_link& l, uint32_t* parcel, uint16_t* node) {
    gvm_mdb_link_attr a{};
    if (gvm_mdb_read_link_attributes(l.parcel, l.link, &a) != 0) return false;
    *parcel = a.parcel;
    *node = l.along ? a.end_node : a.start_node;
    return true;
}

// Every link of the route, the ring walked window by window.
bool route_links(gvm_app_context* ctx, std::vector<route_link>* out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return false;
    const uint16_t kept = g->look_ahead;
    g->look_ahead = 65534;
    bool ok = gvm_rg_ring_refill(ctx, 1) == 0;
    gvm_rg_ring& ring = g->ring;
    for (int32_t windows = 0; ok && windows < 100000; ++windows) {
        const bool ends = ring.leg_count > 0 && (ring.legs[ring.leg_count - 1].span >> 30) == 1;
        const int16_t take = ends ? ring.live_count : static_cast<int16_t>(ring.live_count - 1);
        for (int16_t i = 0; i < take; ++i) {
            const gvm_rg_ring_entry& e = *gvm_rg_ring_at(&ring, i);
            gvm_mdb_link_attr a{};
            if (gvm_mdb_read_link_attributes(e.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)), &a) != 0) continue;
            out->push_back({a.parcel, static_cast<uint16_t>(gvm_rg_ring_link(e)), gvm_rg_ring_direction(e) == 0,
                            gvm_rg_ring_kind(e)});
        }
        if (ends || take <= 0) break;
        for (int16_t i = 0; i < take; ++i) gvm_rg_ring_pop_front(&ring);
        if (gvm_rg_ring_extend(ctx) != 0) break;
    }
    g->look_ahead = kept;
    return gvm_rg_ring_refill(ctx, 1) == 0 && ok;
}

bool same_link(const link_ref& r, const route_link& l) { return r.parcel == l.parcel && r.link == l.link; }

uint32_t link_metres(uint32_t parcel, uint16_t link) {
    gvm_road_net_view v;
    if (v.open(parcel) != 0 || !v.link_ok(link)) return 0;
    return gvm_link_value19(v.link(link));
}

bool far_node(link_ref r, point* at) {
    gvm_mdb_link_attr a{};
    gvm_mdb_node_pos pos{};
    if (gvm_mdb_read_link_attributes(r.parcel, r.link, &a) != 0 ||
        gvm_rg_get_node(a.parcel, r.from_start ? a.end_node : a.start_node, &pos) != 0)
        return false;
    *at = {pos.x, pos.y};
    return true;
}

// The route's way in, seen from the node at the end of links[i]: the
// bearing towards the point reach metres back along the route's own links,
// on through nodes where the road only goes on and through a junction met
// within the first ROUTEPLAN_TURN_STUB_M (a link of a few metres between two
// nodes, as where a road meets both carriageways of a divided road, is one
// junction to a driver: its own bearing says nothing of the way in).
double way_in_bearing(const std::vector<route_link>& links, size_t i, double reach) {
    point origin{}, last{};
    bool have_origin = false;
    double along = 0;
    for (size_t k = i + 1; k-- > 0;) {
        const route_link& l = links[k];
        gvm_mdb_link_attr a{};
        if (gvm_mdb_read_link_attributes(l.parcel, l.link, &a) != 0) break;
        int32_t count = 0;
        int32_t* pts = gvm_rg_read_link_shape(&a, &count);
        if (!pts || count < 2) {
            if (pts) gvm_mdb_free(pts);
            break;
        }
        std::vector<point> shape;
        for (int32_t n = 0; n < count; ++n) shape.push_back({pts[2 * n], pts[2 * n + 1]});
        gvm_mdb_free(pts);
        if (l.along) std::reverse(shape.begin(), shape.end());  // walked from its end back to its start
        if (!have_origin) {
            origin = last = shape.front();
            have_origin = true;
        }
        for (size_t n = 1; n < shape.size(); ++n) {
            const double d = metres(last, shape[n]);
            if (along + d >= reach && d > 0) {
                const double t = (reach - along) / d;
                const point p{static_cast<int32_t>(std::lround(last.x + t * (shape[n].x - last.x))),
                              static_cast<int32_t>(std::lround(last.y + t * (shape[n].y - last.y)))};
                return bearing(origin, p);
            }
            along += d;
            last = shape[n];
        }
        if (k == 0) break;
        // On past the node the link began at: a through node, or a junction
        // this close to the one judged.
        if (links_at(a.parcel, l.along ? a.start_node : a.end_node).size() > 2 && along >= ROUTEPLAN_TURN_STUB_M) break;
    }
    return have_origin ? bearing(origin, last) : 0;
}

// A link's shape from the node it is seen from.
std::vector<point> shape_from(link_ref r) {
    std::vector<point> shape;
    gvm_mdb_link_attr a{};
    if (gvm_mdb_read_link_attributes(r.parcel, r.link, &a) != 0) return shape;
    int32_t count = 0;
    int32_t* pts = gvm_rg_read_link_shape(&a, &count);
    if (!pts) return shape;
    for (int32_t n = 0; n < count; ++n) shape.push_back({pts[2 * n], pts[2 * n + 1]});
    gvm_mdb_free(pts);
    if (!r.from_start) std::reverse(shape.begin(), shape.end());
    return shape;
}

// Whether a road leaving the junction comes back to the route within
// ROUTEPLAN_TURN_ISLAND_M driven (at a node of the route that near the
// junction along it), bending at no node by more than k_island_bend
// degrees: the other side of a traffic island, no other way.  A way that
// turns into another road and back is a drive round a block, not an
// island.
bool island_loop(link_ref r, const std::vector<point>& route_nodes) {
    struct hop {
        link_ref r;
        double along;
    };
    std::vector<hop> todo{{r, 0}};
    for (int32_t expanded = 0; !todo.empty() && expanded < k_island_links; ++expanded) {
        const hop h = todo.back();
        todo.pop_back();
        const double along = h.along + link_metres(h.r.parcel, h.r.link);
        if (along > ROUTEPLAN_TURN_ISLAND_M) continue;
        const std::vector<point> shape = shape_from(h.r);
        if (shape.size() < 2) continue;
        const point at = shape.back();
        // (Nodes of one place may lie a unit or two apart: the map builder
        // moves a node off another's place and off parcel borders.)
        for (const point& p : route_nodes)
            if (metres(p, at) <= k_same_place_m) return true;
        const double in = bearing(shape[shape.size() - 2], at);
        gvm_mdb_link_attr a{};
        if (gvm_mdb_read_link_attributes(h.r.parcel, h.r.link, &a) != 0) continue;
        for (const link_ref& n : links_at(a.parcel, h.r.from_start ? a.end_node : a.start_node)) {
            if (n == h.r || !facts_of(n).enterable) continue;
            const std::vector<point> next = shape_from(n);
            if (next.size() < 2 || std::fabs(fold(bearing(next[0], next[1]) - in)) > k_island_bend) continue;
            todo.push_back({n, along});
        }
    }
    return false;
}

}  // namespace

routeplan_turn_need routeplan_judge_turn(const routeplan_turn_junction& j) {
    routeplan_turn_need n;
    if (j.roundabout) {
        n.needed = true;
        return n;
    }
    bool enterable = false, higher = false;
    for (const routeplan_turn_arm& a : j.others) {
        if (!a.enterable) continue;
        enterable = true;
        // A fork: another way within 40 degrees of the route's, or one
        // straighter than a route that does not turn.
        if (std::fabs(fold(a.angle - j.turn)) <= k_fork_degrees ||
            (std::fabs(j.turn) < k_turn_degrees && std::fabs(a.angle) < std::fabs(j.turn)))
            n.fork = true;
        if (a.road_class <= j.class_out && !a.ramp) higher = true;
    }
    if (!enterable) return n;
    const bool same_road = !j.name_in.empty() && j.name_in == j.name_out && j.class_in == j.class_out;
    if (same_road && !higher) return n;
    n.needed = std::fabs(j.turn) >= k_turn_degrees || n.fork;
    return n;
}

bool routeplan_route_turns(gvm_app_context* ctx, std::vector<routeplan_turn_junction>* out) {
    if (!out) return false;
    out->clear();
    std::vector<route_link> links;
    if (!route_links(ctx, &links)) return false;
    // The node each route link ends at, and the metres to it.
    std::vector<point> ends(links.size());
    std::vector<double> metres_to(links.size());
    double driven = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        driven += link_metres(links[i].parcel, links[i].link);
        metres_to[i] = driven;
        far_node({links[i].parcel, links[i].link, links[i].along}, &ends[i]);
    }
    for (size_t i = 0; i + 1 < links.size(); ++i) {
        const route_link& in = links[i];
        uint32_t parcel = 0;
        uint16_t node = 0;
        if (!end_of(in, &parcel, &node)) continue;
        const std::vector<link_ref> at = links_at(parcel, node);
        if (at.size() < 3) continue;
        gvm_mdb_node_pos pos{};
        if (gvm_rg_get_node(parcel, node, &pos) != 0) continue;
        // The route's way in (seen from the node) and way out.
        size_t k = i + 1;
        const bool entering = links[k].kind == k_kind_roundabout && in.kind != k_kind_roundabout;
        if (in.kind == k_kind_roundabout) continue;  // inside a roundabout: judged at its entry
        routeplan_turn_junction j;
        j.x = pos.x;
        j.y = pos.y;
        // A roundabout: on along its links to the one that leaves it,
        // counting the enterable roads that leave it on the way.
        std::vector<link_ref> ring_nodes_links;
        if (entering) {
            j.roundabout = true;
            for (; k < links.size() && links[k].kind == k_kind_roundabout; ++k) {
                uint32_t p = 0;
                uint16_t n = 0;
                if (!end_of(links[k], &p, &n)) break;
                for (const link_ref& r : links_at(p, n)) {
                    if (same_link(r, links[k])) continue;
                    const link_facts f = facts_of(r);
                    if (f.kind != k_kind_roundabout && f.enterable) ++j.exit_number;
                }
                gvm_mdb_node_pos e{};
                if (gvm_rg_get_node(p, n, &e) == 0) {
                    j.exit_x = e.x;
                    j.exit_y = e.y;
                }
            }
            if (k >= links.size()) continue;  // the route ends on the roundabout
        }
        const route_link& exit = links[k];
        link_ref in_ref{}, out_ref{};
        bool have_in = false;
        for (const link_ref& r : at)
            if (same_link(r, in)) in_ref = r, have_in = true;
        if (!have_in) continue;
        if (j.roundabout) {
            gvm_mdb_link_attr a{};
            if (gvm_mdb_read_link_attributes(exit.parcel, exit.link, &a) != 0) continue;
            out_ref = {a.parcel, exit.link, exit.along};
        } else {
            bool have_out = false;
            for (const link_ref& r : at)
                if (same_link(r, exit)) out_ref = r, have_out = true;
            if (!have_out) continue;
        }
        const double before = fold(way_in_bearing(links, i, ROUTEPLAN_TURN_REACH_M) + 180);
        const double after = outward_bearing(out_ref, ROUTEPLAN_TURN_REACH_M);
        j.turn = fold(after - before);
        const link_facts fin = facts_of(in_ref), fout = facts_of(out_ref);
        j.class_in = fin.road_class;
        j.class_out = fout.road_class;
        j.name_in = fin.name;
        j.name_out = fout.name;
        if (!j.roundabout)
            for (const link_ref& r : at) {
                if (r == in_ref || r == out_ref) continue;
                // A stub that ends within a few metres (a driveway's mouth,
                // a parking bay) is no road a driver could take for the
                // route's.
                const outward way = outward_way(r, ROUTEPLAN_TURN_REACH_M);
                if (way.dead_end && way.length < ROUTEPLAN_TURN_STUB_M) continue;
                const link_facts f = facts_of(r);
                // Nor is the other side of a traffic island, which comes
                // back to the route a few metres on (or before).
                if (f.enterable) {
                    std::vector<point> near;
                    for (size_t k = 0; k < links.size(); ++k)
                        if (k != i && std::fabs(metres_to[k] - metres_to[i]) <= ROUTEPLAN_TURN_ISLAND_M)
                            near.push_back(ends[k]);
                    if (island_loop(r, near)) continue;
                }
                routeplan_turn_arm arm;
                arm.angle = fold(way.bearing - before);
                arm.enterable = f.enterable;
                arm.road_class = f.road_class;
                arm.ramp = f.kind == 3 || f.kind == 5 || f.kind == 7 || f.kind == 8;
                j.others.push_back(arm);
            }
        out->push_back(j);
        i = k - 1;
    }
    return true;
}
