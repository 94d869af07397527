// Level 1 of the road-network builder: the roads cut into links at cell
// edges and junctions, and the level-1 network of each cell.
#include "tools/mapbuild/lib/roads/road_network_builder.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/mapbuild/lib/roads/road_network_parts.h"

namespace mapbuild_roads {

// Overwrites bytes in place: the vector must already be long enough, as nothing here grows it.
void le16(std::vector<uint8_t>& v, size_t at, uint32_t x) { gvm_put_u16(&v[at], x); }
void le32(std::vector<uint8_t>& v, size_t at, uint32_t x) { gvm_put_u32(&v[at], x); }

namespace {

// Coordinates are whole 1/3600000 degrees, so one unit north is about 0.031 m and a metre about 32
// units.
double metres_per_unit_y() { return 111319.49 / 3600000.0; }
// A unit east shrinks with the cosine of the latitude: at 60 degrees (y = 216000000) it is half a
// unit north, about 0.015 m.
double metres_per_unit_x(int32_t y) {
    return metres_per_unit_y() * std::cos(static_cast<double>(y) / 3600000.0 * 3.14159265358979 / 180.0);
}

}  // namespace

// Treats the stretch as flat, with the east-west scale taken at its middle latitude, so that both
// directions measure the same length.
double segment_metres(const mapbuild_xy& a, const mapbuild_xy& b) {
    const double dx = (b.x - a.x) * metres_per_unit_x((a.y + b.y) / 2);
    const double dy = (b.y - a.y) * metres_per_unit_y();
    return std::sqrt(dx * dx + dy * dy);
}

namespace {

// Degrees counter-clockwise from east from a towards (bx, by).
double heading_degrees(const mapbuild_xy& a, double bx, double by) {
    const double dx = (bx - a.x) * metres_per_unit_x(a.y);
    const double dy = (by - a.y) * metres_per_unit_y();
    // atan2 gives -180 to 180, so due south comes out as -90 and is turned into 270 below.
    double deg = std::atan2(dy, dx) * 180.0 / 3.14159265358979;
    if (deg < 0) deg += 360.0;
    return deg;
}

// The remainder folds a value rounded up to the full circle back to east: 359.5 degrees gives 180
// and so 0. The 64ths below wrap the same way at 23040.
int32_t in_units(double degrees) { return static_cast<int32_t>(std::lround(degrees / 2.0)) % 180; }
int32_t in_64ths(double degrees) { return static_cast<int32_t>(std::lround(degrees * 64.0)) % (360 * 64); }

}  // namespace

int32_t heading(const mapbuild_xy& a, const mapbuild_xy& b) { return in_units(heading_degrees(a, b.x, b.y)); }

int32_t heading64(const mapbuild_xy& a, const mapbuild_xy& b) { return in_64ths(heading_degrees(a, b.x, b.y)); }

// An edge is a whole number of cell sizes from the grid's origin. A point on either a vertical or
// a horizontal edge counts, and so does a corner. The subtraction is done in 64 bits.
bool on_cell_edge(int32_t level, const mapbuild_xy& p) {
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(level, &w, &h);
    return (int64_t{p.x} - GVM_GRID_MIN_X) % w == 0 || (int64_t{p.y} - GVM_GRID_MIN_Y) % h == 0;
}

// The side p lies on: 0 north, 1 east, 2 south, 3 west, -1 for none and -2 for a corner, where two
// sides meet. Callers double the side to ask for the neighbour. p must belong to the parcel, as
// each coordinate is compared by itself.
int32_t border_side(uint32_t parcel, const mapbuild_xy& p) {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    gvm_mdb_grid_parcel_rect(parcel, &x1, &y1, &x2, &y2);
    const bool e = p.x == x2, w = p.x == x1, s = p.y == y1, no = p.y == y2;
    if (e + w + s + no == 0) return -1;
    if (e + w + s + no > 1) return -2;
    return no ? 0 : e ? 1 : s ? 2 : 3;
}

// The points strictly between a and b where the stretch meets level-1 cell edges, in order from a,
// each with its fraction of the way. A stretch through a corner gives an entry for each axis,
// which cut_at_cells reduces to one when the points are equal.
std::vector<std::pair<double, mapbuild_xy>> cell_edge_points(const mapbuild_xy& a, const mapbuild_xy& b) {
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(1, &w, &h);
    std::vector<std::pair<double, mapbuild_xy>> cuts;
    const auto edges = [&](int32_t a0, int32_t b0, int32_t origin, int32_t size, bool along_x) {
        const int64_t lo = std::min(a0, b0), hi = std::max(a0, b0);
        // Starts at the first edge above lo and stops before hi, so ends lying on an edge are left
        // out: with origin 0, size 100 and a stretch from 100 to 300, only 200 is found.
        for (int64_t e = origin + ((lo - origin) / size + 1) * int64_t{size}; e < hi; e += size) {
            // No division by zero: with a0 equal to b0 the loop has no edge to visit. The crossed
            // coordinate is taken exactly from the edge and only the other one is rounded, so
            // on_cell_edge holds for the new point.
            const double t = static_cast<double>(e - a0) / (b0 - a0);
            mapbuild_xy p{};
            if (along_x)
                p = {static_cast<int32_t>(e), static_cast<int32_t>(std::lround(a.y + t * (b.y - a.y)))};
            else
                p = {static_cast<int32_t>(std::lround(a.x + t * (b.x - a.x))), static_cast<int32_t>(e)};
            cuts.emplace_back(t, p);
        }
    };
    edges(a.x, b.x, GVM_GRID_MIN_X, w, true);
    edges(a.y, b.y, GVM_GRID_MIN_Y, h, false);
    // The edges were visited by rising coordinate, first x and then y; sorting by fraction puts
    // them in the order of travel, also for a stretch running west or south.
    std::sort(cuts.begin(), cuts.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    return cuts;
}

// True when a crossing, after rounding, falls on a corner of four cells. The ends of the stretch
// are not looked at.
bool crosses_cell_corner(const mapbuild_xy& a, const mapbuild_xy& b) {
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(1, &w, &h);
    for (const auto& [t, p] : cell_edge_points(a, b))
        if ((int64_t{p.x} - GVM_GRID_MIN_X) % w == 0 && (int64_t{p.y} - GVM_GRID_MIN_Y) % h == 0) return true;
    return false;
}

}  // namespace mapbuild_roads

using namespace mapbuild_roads;

namespace {

// A road's polyline with a point added wherever it crosses a level-1 cell
// edge, and with stated lengths the metres from its start at each point.
struct cut_polyline {
    std::vector<mapbuild_xy> pts;
    std::vector<double> at_m;  // empty when the lengths are measured
};

// Each pass adds a stretch's start and its crossings; its end is added by the next pass, or after
// the loop for the last one. at_m must grow with every point, as make_link reads both lists with
// the same index.
cut_polyline cut_at_cells(const mapbuild_road& r) {
    const std::vector<mapbuild_xy>& pts = r.points;
    const bool stated = !r.lengths_m.empty();
    cut_polyline cut;
    std::vector<mapbuild_xy>& out = cut.pts;
    double base = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const mapbuild_xy a = pts[i], b = pts[i + 1];
        out.push_back(a);
        if (stated) cut.at_m.push_back(base);
        const std::vector<std::pair<double, mapbuild_xy>> cuts = cell_edge_points(a, b);
        const double stretch = stated ? r.lengths_m[i] : 0;
        for (const auto& c : cuts)
            if (c.second != out.back()) {
                out.push_back(c.second);
                // The stated length is shared by the fraction of the way: a 100 m stretch that
                // starts 40 m along and is cut at 0.25 gets its new point at 65 m.
                if (stated) cut.at_m.push_back(base + c.first * stretch);
            }
        base += stretch;
    }
    if (!pts.empty() && (out.empty() || out.back() != pts.back())) {
        out.push_back(pts.back());
        if (stated) cut.at_m.push_back(base);
    }
    // Matters when the road's last two points coincide: no point was added above, so the one
    // already there takes the full total. With lengths 50 and 5 it moves from 50 to 55.
    if (stated && !cut.at_m.empty()) cut.at_m.back() = base;
    return cut;
}

// The call is qualified because this one-argument function hides the two-argument one inside this
// namespace.
bool on_cell_edge(const mapbuild_xy& p) { return mapbuild_roads::on_cell_edge(1, p); }

}  // namespace

namespace {

// The heading at point `at` of a cut road looking along it (step +1
// towards its end, -1 towards its start): towards the next point with
// reach 0, else towards the road's first point at least `reach` metres
// along it, or its far end.
double heading_along(const std::vector<mapbuild_xy>& pts, size_t at, int32_t step, double reach) {
    // `at` must not be the last point in the direction of step, since its neighbour is taken
    // before any check.
    const auto next = [&](size_t i) { return static_cast<size_t>(static_cast<std::ptrdiff_t>(i) + step); };
    const size_t last = step > 0 ? pts.size() - 1 : 0;
    size_t i = next(at);
    // With reach 20 and stretches of 8, 7 and 9 m the sum goes 8, 15, 24 and i ends at the third
    // point. The stretch ahead is added before i moves on to its far end.
    for (double along = segment_metres(pts[at], pts[i]); along < reach && i != last; i = next(i))
        along += segment_metres(pts[i], pts[next(i)]);
    return heading_degrees(pts[at], pts[i].x, pts[i].y);
}

// A level-1 link of points [from, to] of a cut road.  Stated lengths are
// rounded at the ends of each piece, so that the pieces of a road add up to
// its stated length; a piece keeps at least a metre.
glink make_link(int32_t road, const cut_polyline& cut, size_t from, size_t to, double reach) {
    glink l;
    l.road = road;
    std::vector<mapbuild_xy> pts(cut.pts.begin() + static_cast<std::ptrdiff_t>(from),
                                 cut.pts.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    if (!cut.at_m.empty()) {
        // Differences of rounded totals add up again: points at 0, 33.4, 66.8 and 100.2 give 33,
        // 34 and 33, together 100, where rounding each piece alone would give 99.
        const long long m = std::llround(cut.at_m[to]) - std::llround(cut.at_m[from]);
        l.length_m = static_cast<uint32_t>(std::clamp<long long>(m, 1, UINT32_MAX));
    } else {
        double metres = 0;
        for (size_t i = 0; i + 1 < pts.size(); ++i) metres += segment_metres(pts[i], pts[i + 1]);
        l.length_m = static_cast<uint32_t>(std::max<long>(std::lround(metres), 1));
    }
    // Both headings point from their node into the link. They walk the whole cut road rather than
    // this piece, so a reach longer than the piece goes on past its far node.
    const double start = heading_along(cut.pts, from, 1, reach), end = heading_along(cut.pts, to, -1, reach);
    l.heading_start = in_units(start);
    l.heading_end = in_units(end);
    l.heading64_start = in_64ths(start);
    l.heading64_end = in_64ths(end);
    // The cell comes from the middle of the first stretch, because the link's ends may lie on a
    // border that two cells share. This relies on the road being cut at every cell edge already.
    const mapbuild_xy a = pts[0], b = pts[1];
    const int64_t mx = (int64_t{a.x} + b.x) / 2, my = (int64_t{a.y} + b.y) / 2;
    l.cell = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, static_cast<int32_t>(mx), static_cast<int32_t>(my)));
    l.points = std::move(pts);
    return l;
}

// The level-1 links: every road cut at level-1 cell edges and junctions; a
// piece that would close on itself is cut once more at its middle vertex,
// but for a whole road asked to stay a loop.
std::string cut_road(const mapbuild_road& r, int32_t ri, const std::map<mapbuild_xy, int32_t>& uses, double reach,
                     std::vector<glink>& out) {
    const std::string which = "road " + std::to_string(ri);
    if (r.points.size() < 2) return which + " has fewer than two points";
    if (r.minor > 3) return which + ": minor-road bits above 3";
    if (!r.lengths_m.empty() && r.lengths_m.size() + 1 != r.points.size())
        return which + ": stated lengths do not match its stretches";
    const cut_polyline cut = cut_at_cells(r);
    const std::vector<mapbuild_xy>& pts = cut.pts;
    size_t from = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        const bool last = i + 1 == pts.size();
        const auto u = uses.find(pts[i]);
        // A piece goes on through a vertex unless it is the road's end, a cell edge or a junction.
        // Points added by the cutting are not counted in uses, but they lie on an edge and so end
        // a piece anyway.
        if (!last && !on_cell_edge(pts[i]) && (u == uses.end() || u->second < 2)) continue;
        const mapbuild_xy a = pts[from], b = pts[from + 1];
        // Looking at the first stretch is enough: a stretch along a border has both ends on an
        // edge, so it always starts a piece. The probe point sits one unit off the origin on the
        // other axis, so that only the shared coordinate decides.
        if ((a.x == b.x && on_cell_edge({a.x, 1 + GVM_GRID_MIN_Y})) ||
            (a.y == b.y && on_cell_edge({1 + GVM_GRID_MIN_X, a.y})))
            return which + " runs along a parcel border";
        if (pts[from] == pts[i] && !(r.loop && from == 0 && last)) {
            if (i - from < 3) return which + " closes on itself in a single stretch";
            // With an odd number of stretches the first half gets one more: 5 stretches from point
            // 0 are cut at point 3.
            const size_t mid = from + (i - from + 1) / 2;
            out.push_back(make_link(ri, cut, from, mid, reach));
            out.push_back(make_link(ri, cut, mid, i, reach));
        } else {
            out.push_back(make_link(ri, cut, from, i, reach));
        }
        // The next piece starts at the point where this one ended, which gives both the same node
        // position.
        from = i;
    }
    return {};
}

std::string cut_roads(const std::vector<mapbuild_road>& roads, double reach, std::vector<glink>& out,
                      int32_t* error_road) {
    // Junctions: vertices that several roads share, or one road twice.
    std::map<mapbuild_xy, int32_t> uses;
    // All roads are counted before any is cut, since a later road can make a junction on an
    // earlier one. Only shared vertices count: roads that cross without a common point stay
    // unconnected.
    for (const auto& r : roads)
        for (const auto& p : r.points) ++uses[p];
    for (size_t ri = 0; ri < roads.size(); ++ri) {
        std::string error = cut_road(roads[ri], static_cast<int32_t>(ri), uses, reach, out);
        if (!error.empty()) {
            *error_road = static_cast<int32_t>(ri);
            return error;
        }
    }
    for (const glink& l : out)
        if (l.length_m > k_max_length || static_cast<int32_t>(l.points.size()) > k_max_points) {
            *error_road = l.road;
            return "a link of road " + std::to_string(l.road) + " is too long for its record";
        }
    return {};
}

// The level-1 network of every level-1 cell, with twins across the cells.
std::string level1_parcels(const std::vector<glink>& l1, mapbuild_road_network& net) {
    // Holds indexes rather than pointers, as net.parcels may move its entries when it grows.
    std::map<uint32_t, size_t> index;
    std::map<uint32_t, std::map<mapbuild_xy, int32_t>> node_of;
    for (const glink& pc : l1) {
        auto [it, added] = index.emplace(pc.cell, net.parcels.size());
        if (added) {
            mapbuild_net_parcel fresh;
            fresh.parcel = pc.cell;
            fresh.links.resize(1);
            fresh.nodes.resize(1);
            net.parcels.push_back(std::move(fresh));
        }
        mapbuild_net_parcel& P = net.parcels[it->second];
        auto& nodes = node_of[pc.cell];
        const auto node = [&](const mapbuild_xy& p) {
            auto [n, fresh] = nodes.emplace(p, static_cast<int32_t>(P.nodes.size()));
            if (fresh) {
                mapbuild_net_node nd;
                nd.at = p;
                P.nodes.push_back(nd);
            }
            return n->second;
        };
        mapbuild_net_link l;
        l.road = pc.road;
        l.points = pc.points;
        l.start_node = node(pc.first());
        l.end_node = node(pc.last());
        l.length_m = pc.length_m;
        l.heading_start = pc.heading_start;
        l.heading_end = pc.heading_end;
        l.heading64_start = pc.heading64_start;
        l.heading64_end = pc.heading64_end;
        const int32_t number = static_cast<int32_t>(P.links.size());
        // The sign tells which end of the link is here. A loop enters its one node twice, as n and
        // as -n, and so takes two of the places allowed at a node.
        P.nodes[static_cast<size_t>(l.start_node)].links.push_back(number);
        P.nodes[static_cast<size_t>(l.end_node)].links.push_back(-number);
        P.links.push_back(std::move(l));
    }
    // Border nodes and their twins at the same position across the border.
    for (auto& P : net.parcels) {
        for (size_t n = 1; n < P.nodes.size(); ++n) {
            mapbuild_net_node& nd = P.nodes[n];
            if (nd.links.size() > k_max_links_at_node) return "more than 31 links meet at a node";
            const int32_t side = border_side(P.parcel, nd.at);
            if (side == -1) continue;
            if (side == -2) return "a road crosses a parcel corner";
            nd.side = side;
            const uint32_t peer = static_cast<uint32_t>(gvm_mdb_grid_neighbour(P.parcel, 2 * nd.side));
            const auto pn = node_of.find(peer);
            if (pn == node_of.end()) continue;
            // Twins are found by exact position, which works because the two pieces of a cut road
            // share the cut point. Without a node across the border this one keeps border false.
            const auto twin = pn->second.find(nd.at);
            if (twin == pn->second.end()) continue;
            nd.border = true;
            nd.twin = static_cast<uint16_t>(twin->second);
        }
    }
    return {};
}

}  // namespace

// Searches the stored networks only, not the level-1 cells in parcels. The pointer holds as long
// as stored is not changed.
const mapbuild_net_parcel* mapbuild_road_network::find(uint32_t parcel) const {
    for (const auto& P : stored)
        if (P.parcel == parcel) return &P;
    return nullptr;
}

// Each step needs the one before it and is skipped after an error. The network may then be partly
// filled, so error has to be looked at first; error_road is set only by the cutting step.
mapbuild_road_network mapbuild_build_road_network(const std::vector<mapbuild_road>& roads,
                                                  const mapbuild_road_options& options) {
    mapbuild_road_network net;
    levels lv;
    net.error = cut_roads(roads, options.heading_m, lv.l1, &net.error_road);
    if (net.error.empty()) net.error = level1_parcels(lv.l1, net);
    if (net.error.empty()) net.error = build_levels(roads, options, lv, net);
    return net;
}
