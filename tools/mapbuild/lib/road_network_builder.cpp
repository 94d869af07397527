/*
 * Turns roads into a per-parcel network and writes that network into a map model. The build step
 * cuts the roads at level-1 cell borders and shared vertices, makes each piece a link of the
 * parcel it lies in, numbers nodes by position, and then pairs border nodes across parcels. The
 * adding step takes the finished network with the same road list and lays out geometry, network
 * and topology sets, tied together by the link number. Entry 0 of the link and node tables is a
 * placeholder, so numbers start at 1.
 */
#include "tools/mapbuild/lib/road_network_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/mapdb/parcel_grid.h"
#include "tools/mapbuild/lib/data_set_builder.h"

namespace {

// Limits of the record fields the network is stored in.
constexpr int32_t kMaxLinks = 32767;        // i16 link numbers
constexpr int32_t kMaxNodes = 32767;        // 15-bit node number in the node word
constexpr int32_t kMaxLinksAtNode = 31;     // 5-bit link count
constexpr int32_t kMaxConnections = 65535;  // 16-bit first connection index
constexpr uint32_t kMaxLength = 0x7FFFF;    // 19-bit length in metres
constexpr int32_t kMaxPoints = 32767;       // i16 point count

// Low byte first; bits above 16 are dropped. The bytes written to must already exist, as the
// vector is not grown here.
void le16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void le32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    le16(v, at, x & 0xFFFF);
    le16(v, at + 2, x >> 16);
}

// Coordinates are in 1/3600000 degree, which makes one unit about 0.031 m from south to north.
double metres_per_unit_y() { return 111319.49 / 3600000.0; }
// A degree of longitude shrinks with the cosine of the latitude: at 60 degrees a unit is half as
// wide as at the equator.
double metres_per_unit_x(int32_t y) {
    return metres_per_unit_y() * std::cos(static_cast<double>(y) / 3600000.0 * 3.14159265358979 / 180.0);
}

double segment_metres(const mapbuild_xy& a, const mapbuild_xy& b) {
    const double dx = (b.x - a.x) * metres_per_unit_x((a.y + b.y) / 2);
    const double dy = (b.y - a.y) * metres_per_unit_y();
    return std::sqrt(dx * dx + dy * dy);
}

// Heading from a towards b, counter-clockwise from east, in 2-degree units.
int32_t heading(const mapbuild_xy& a, const mapbuild_xy& b) {
    const double dx = (b.x - a.x) * metres_per_unit_x(a.y);
    const double dy = (b.y - a.y) * metres_per_unit_y();
    double deg = std::atan2(dy, dx) * 180.0 / 3.14159265358979;
    // atan2 gives -180 to 180 degrees, so the southern half is moved up to 180 to 360.
    if (deg < 0) deg += 360.0;
    // The remainder catches rounding up to a full circle: 359.5 degrees gives 180 units, which
    // becomes 0.
    return static_cast<int32_t>(std::lround(deg / 2.0)) % 180;
}

// The polyline with a point added wherever it crosses a level-1 cell edge.
std::vector<mapbuild_xy> cut_at_cells(const std::vector<mapbuild_xy>& pts) {
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(1, &w, &h);
    std::vector<mapbuild_xy> out;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const mapbuild_xy a = pts[i], b = pts[i + 1];
        out.push_back(a);
        std::vector<std::pair<double, mapbuild_xy>> cuts;
        const auto edges = [&](int32_t a0, int32_t b0, int32_t origin, int32_t size, bool along_x) {
            const int64_t lo = std::min(a0, b0), hi = std::max(a0, b0);
            // Starts at the first edge strictly above lo and stops before hi, so a vertex already
            // on an edge is not added again. With origin 0, size 100 and a segment from 100 to
            // 300, only 200 is cut. The division rounds toward zero, so lo must not lie below the
            // origin.
            for (int64_t e = origin + ((lo - origin) / size + 1) * int64_t{size}; e < hi; e += size) {
                const double t = static_cast<double>(e - a0) / (b0 - a0);
                mapbuild_xy p{};
                // The coordinate across the edge is taken from the edge itself, not interpolated,
                // so that on_cell_edge recognises the point exactly.
                if (along_x) p = {static_cast<int32_t>(e), static_cast<int32_t>(std::lround(a.y + t * (b.y - a.y)))};
                else p = {static_cast<int32_t>(std::lround(a.x + t * (b.x - a.x))), static_cast<int32_t>(e)};
                cuts.emplace_back(t, p);
            }
        };
        edges(a.x, b.x, GVM_GRID_MIN_X, w, true);
        edges(a.y, b.y, GVM_GRID_MIN_Y, h, false);
        // The x and y crossings were collected separately; sorting by the share of the segment
        // covered puts them back in travel order.
        std::sort(cuts.begin(), cuts.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        for (const auto& c : cuts)
            if (c.second != out.back()) out.push_back(c.second);
    }
    // The loop adds only the start of each segment, so the road's last point is still to come.
    if (!pts.empty() && (out.empty() || out.back() != pts.back())) out.push_back(pts.back());
    return out;
}

bool on_cell_edge(const mapbuild_xy& p) {
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(1, &w, &h);
    return (int64_t{p.x} - GVM_GRID_MIN_X) % w == 0 || (int64_t{p.y} - GVM_GRID_MIN_Y) % h == 0;
}

// A run of one road between two cuts, lying in a single parcel; it becomes one link.
struct piece {
    uint32_t parcel;
    int32_t road;
    std::vector<mapbuild_xy> points;
};

}  // namespace

// Works in passes, because a twin can be looked up only after the neighbouring parcel's nodes have
// been numbered. On an error it returns at once with the message set, and the parcels may then be
// partly filled.
mapbuild_road_network mapbuild_build_road_network(const std::vector<mapbuild_road>& roads) {
    mapbuild_road_network net;
    // Junctions: vertices that several roads share, or one road twice.
    std::map<mapbuild_xy, int32_t> uses;
    for (const auto& r : roads)
        for (const auto& p : r.points) ++uses[p];
    std::vector<piece> pieces;
    for (size_t ri = 0; ri < roads.size(); ++ri) {
        const auto& r = roads[ri];
        if (r.points.size() < 2) {
            net.error = "road " + std::to_string(ri) + " has fewer than two points";
            return net;
        }
        const std::vector<mapbuild_xy> pts = cut_at_cells(r.points);
        std::vector<mapbuild_xy> cur{pts[0]};
        for (size_t i = 1; i < pts.size(); ++i) {
            cur.push_back(pts[i]);
            const bool last = i + 1 == pts.size();
            const auto u = uses.find(pts[i]);
            // A piece ends at the road's end, on a cell border or at a junction. Points added by
            // cut_at_cells may be missing from the use counts, hence the test for end().
            if (!last && !on_cell_edge(pts[i]) && (u == uses.end() || u->second < 2)) continue;
            const mapbuild_xy a = cur[0], b = cur[1];
            // The start may lie on a border and so belong to two cells, but no segment crosses a
            // border after the cutting, so the middle of the first one tells the parcel.
            const int64_t mx = (int64_t{a.x} + b.x) / 2, my = (int64_t{a.y} + b.y) / 2;
            // The other coordinate is set one unit off the grid origin so that only the shared one
            // is tested. Checking the first segment is enough: a segment along a border starts on
            // it, and a piece always begins there.
            if ((a.x == b.x && on_cell_edge({a.x, 1 + GVM_GRID_MIN_Y})) ||
                (a.y == b.y && on_cell_edge({1 + GVM_GRID_MIN_X, a.y}))) {
                net.error = "road " + std::to_string(ri) + " runs along a parcel border";
                return net;
            }
            const int32_t parcel = gvm_mdb_grid_parcel_id(1, static_cast<int32_t>(mx), static_cast<int32_t>(my));
            pieces.push_back({static_cast<uint32_t>(parcel), static_cast<int32_t>(ri), cur});
            // The cut point also opens the next piece, so both links meet at the same position.
            cur = {pts[i]};
        }
    }
    std::map<uint32_t, size_t> index;
    std::map<uint32_t, std::map<mapbuild_xy, int32_t>> node_of;
    for (const auto& pc : pieces) {
        auto [it, added] = index.emplace(pc.parcel, net.parcels.size());
        if (added) {
            // Both tables get their placeholder here. Link number 0 could not be used anyway, as a
            // node marks a link's end by a minus sign.
            net.parcels.push_back({pc.parcel, {{}}, {{}}});
        }
        mapbuild_net_parcel& P = net.parcels[it->second];
        auto& nodes = node_of[pc.parcel];
        const auto node = [&](const mapbuild_xy& p) {
            // The position is the key: pieces that meet at a point get the same node, and a new
            // point takes the next free number.
            auto [n, fresh] = nodes.emplace(p, static_cast<int32_t>(P.nodes.size()));
            if (fresh) P.nodes.push_back({p, false, 0, 0, {}});
            return n->second;
        };
        mapbuild_net_link l;
        l.road = pc.road;
        l.points = pc.points;
        l.start_node = node(pc.points.front());
        l.end_node = node(pc.points.back());
        double metres = 0;
        for (size_t i = 0; i + 1 < pc.points.size(); ++i) metres += segment_metres(pc.points[i], pc.points[i + 1]);
        // Rounded once for the whole link rather than per segment; a link shorter than half a
        // metre gets length 0.
        l.length_m = static_cast<uint32_t>(std::lround(metres));
        l.heading_start = heading(pc.points[0], pc.points[1]);
        // Looks from the end back into the link, not in the direction of travel: a straight link
        // to the east has heading_start 0 and heading_end 90, which is 180 degrees.
        l.heading_end = heading(pc.points.back(), pc.points[pc.points.size() - 2]);
        const int32_t number = static_cast<int32_t>(P.links.size());
        // A link that returns to its own start node is listed there twice, once with each sign.
        P.nodes[static_cast<size_t>(l.start_node)].links.push_back(number);
        P.nodes[static_cast<size_t>(l.end_node)].links.push_back(-number);
        if (l.length_m > kMaxLength || static_cast<int32_t>(l.points.size()) > kMaxPoints) {
            net.error = "a link of road " + std::to_string(pc.road) + " is too long for its record";
            return net;
        }
        P.links.push_back(std::move(l));
    }
    // Border nodes and their twins at the same position across the border.
    for (auto& P : net.parcels) {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        gvm_mdb_grid_parcel_rect(P.parcel, &x1, &y1, &x2, &y2);
        int32_t connections = 0;
        for (size_t n = 1; n < P.nodes.size(); ++n) {
            mapbuild_net_node& nd = P.nodes[n];
            connections += static_cast<int32_t>(nd.links.size());
            if (nd.links.size() > kMaxLinksAtNode) {
                net.error = "more than 31 links meet at a node";
                return net;
            }
            const bool e = nd.at.x == x2, w = nd.at.x == x1, s = nd.at.y == y1, no = nd.at.y == y2;
            if (e + w + s + no == 0) continue;
            // A corner touches two sides, but a node can record just one side and one twin.
            if (e + w + s + no > 1) {
                net.error = "a road crosses a parcel corner";
                return net;
            }
            nd.side = no ? 0 : e ? 1 : s ? 2 : 3;
            const uint32_t peer = static_cast<uint32_t>(gvm_mdb_grid_neighbour(P.parcel, 2 * nd.side));
            const auto pn = node_of.find(peer);
            // Without a node at this position next door the road simply ends at the border, and
            // the node stays an ordinary one with twin 0.
            if (pn == node_of.end()) continue;
            const auto twin = pn->second.find(nd.at);
            if (twin == pn->second.end()) continue;
            nd.border = true;
            nd.twin = static_cast<uint16_t>(twin->second);
        }
        // The placeholders are not counted. Connections get one less than the index limit because
        // entry 0 of their table is unused too.
        if (static_cast<int32_t>(P.links.size()) - 1 > kMaxLinks || static_cast<int32_t>(P.nodes.size()) - 1 > kMaxNodes ||
            connections > kMaxConnections - 1) {
            net.error = "parcel " + std::to_string(P.parcel) + " holds more links, nodes or connections than its tables";
            return net;
        }
    }
    return net;
}

namespace {

// One record more than asked for, so that record n starts at n * size and record 0 stays zero.
std::vector<uint8_t> zeroed(size_t count, size_t size) { return std::vector<uint8_t>((count + 1) * size, 0); }

mapbuild_data_set geometry_set(const std::vector<mapbuild_road>& roads, const mapbuild_net_parcel& P) {
    mapbuild_data_set d;
    gvm_mdb_grid_parcel_rect(P.parcel, &d.min_x, &d.min_y, &d.max_x, &d.max_y);
    mapbuild_layer layer{1, 5, 0, 0, {}};
    for (size_t k = 1; k < P.links.size(); ++k) {
        const mapbuild_net_link& l = P.links[k];
        const mapbuild_road& r = roads[static_cast<size_t>(l.road)];
        mapbuild_element e;
        for (const auto& p : l.points) e.points.push_back(mapbuild_store_point(p.x, p.y, d.min_x, d.min_y, d.max_x, d.max_y));
        // Elements follow the link order, and this index leads from a drawn line to its record in
        // the network set.
        e.attr_index = static_cast<int16_t>(k);
        // Kind in bits 0-3, one-way code in bits 4-5, class in bits 8-11: kind 3, one-way 1 and
        // class 2 give 0x213.
        e.flags = (r.kind & 0xFu) | ((r.oneway & 3u) << 4) | ((r.road_class & 0xFu) << 8);
        e.name = r.name;
        if (!r.route_no.empty()) e.attr_text = u"RouteNo=[" + r.route_no + u"]";
        layer.elements.push_back(std::move(e));
    }
    d.layers = {layer};
    return d;
}

mapbuild_data_set network_set(const std::vector<mapbuild_road>& roads, const mapbuild_net_parcel& P) {
    mapbuild_data_set d;
    gvm_mdb_grid_parcel_rect(P.parcel, &d.min_x, &d.min_y, &d.max_x, &d.max_y);
    d.extension = true;
    const size_t links = P.links.size() - 1, nodes = P.nodes.size() - 1;
    d.ext_count = static_cast<int16_t>(links);
    d.node_count = static_cast<uint16_t>(nodes);
    auto& lt = d.ext_tables[0] = zeroed(links, 12);
    for (size_t k = 1; k <= links; ++k) {
        const mapbuild_net_link& l = P.links[k];
        const mapbuild_road& r = roads[static_cast<size_t>(l.road)];
        le32(lt, 12 * k, (r.road_class & 7u) | ((r.kind & 7u) << 3));
        // Length takes bits 5-23 and speed bits 24-31, so 100 m at 50 km/h gives 0x32000C80. The
        // length limit checked in the build keeps it out of the speed bits.
        le32(lt, 12 * k + 4, (l.length_m << 5) | (uint32_t{r.speed} << 24));
        le32(lt, 12 * k + 8,
             (r.oneway & 3u) | (static_cast<uint32_t>(l.heading_start) << 16) | (static_cast<uint32_t>(l.heading_end) << 24));
    }
    auto& nt = d.ext_tables[1] = zeroed(nodes, 16);
    std::vector<uint8_t> ct(8, 0);  // entry 0 unused
    auto& bt = d.ext_tables[5] = zeroed(nodes, 2);
    for (size_t n = 1; n <= nodes; ++n) {
        const mapbuild_net_node& nd = P.nodes[n];
        // A node's connections stand in one run starting at the table's current end: if node 1 has
        // three links its run starts at 1, and node 2's at 4.
        const uint32_t first = static_cast<uint32_t>(ct.size() / 8);
        le32(nt, 16 * n, static_cast<uint32_t>(nd.at.x));
        le32(nt, 16 * n + 4, static_cast<uint32_t>(nd.at.y));
        // Side in bits 0-1, link count in bits 6-10, border flag in bit 16, node number from bit
        // 17. An inner node has side 0 just like a northern border node, so the flag must be read
        // first.
        le32(nt, 16 * n + 8,
             (nd.border ? static_cast<uint32_t>(nd.side) | (1u << 16) : 0u) |
                 (static_cast<uint32_t>(nd.links.size()) << 6) | (static_cast<uint32_t>(n) << 17));
        le32(nt, 16 * n + 12, first);
        le16(bt, 2 * n, nd.twin);
        // Each connection holds its own index, the node at the link's other end, this node with a
        // direction bit, and the link number. For node 5 and entry -3 the third field is 11: 5
        // shifted left by one, plus 1 for leaving link 3 from its end.
        for (const int32_t s : nd.links) {
            const mapbuild_net_link& l = P.links[static_cast<size_t>(std::abs(s))];
            const size_t at = ct.size();
            ct.resize(at + 8, 0);
            le16(ct, at, static_cast<uint32_t>(at / 8));
            le16(ct, at + 2, static_cast<uint32_t>(s > 0 ? l.end_node : l.start_node));
            le16(ct, at + 4, (s < 0 ? 1u : 0u) | (static_cast<uint32_t>(n) << 1));
            le16(ct, at + 6, static_cast<uint32_t>(std::abs(s)));
        }
    }
    d.ext_tables[2] = std::move(ct);
    for (int32_t side = 0; side < 4; ++side)
        d.neighbour[static_cast<size_t>(side)] = static_cast<uint32_t>(gvm_mdb_grid_neighbour(P.parcel, 2 * side));
    return d;
}

mapbuild_data_set topology_set(const mapbuild_net_parcel& P) {
    mapbuild_data_set d;
    gvm_mdb_grid_parcel_rect(P.parcel, &d.min_x, &d.min_y, &d.max_x, &d.max_y);
    d.extension = true;
    const size_t links = P.links.size() - 1;
    d.ext_count = static_cast<int16_t>(links);
    auto& t = d.ext_tables[0] = zeroed(links, 24);
    for (size_t k = 1; k <= links; ++k) {
        const mapbuild_net_link& l = P.links[k];
        le16(t, 24 * k, static_cast<uint32_t>(l.start_node));
        le16(t, 24 * k + 2, static_cast<uint32_t>(l.end_node));
        // The road id is the index plus one, which keeps 0 free; bytes 4-19 of the record stay
        // zero.
        le32(t, 24 * k + 20, static_cast<uint32_t>(l.road + 1));
    }
    return d;
}

}  // namespace

// The roads must be the list the network was built from, because links refer to them by index. A
// failure part-way leaves the parcels added before it in the model.
int32_t mapbuild_add_road_network(const std::vector<mapbuild_road>& roads, const mapbuild_road_network& net,
                                  mapbuild_model* model, std::string* error) {
    const auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return -1;
    };
    if (!net.error.empty()) return fail(net.error);
    mapbuild_class& c = model->classes[1];
    c.slots = 3;
    for (const auto& P : net.parcels) {
        // The order fixes the slots: geometry, network, topology.
        std::vector<std::vector<uint8_t>> sets = {mapbuild_data_set_bytes(geometry_set(roads, P)),
                                                  mapbuild_data_set_bytes(network_set(roads, P)),
                                                  mapbuild_data_set_bytes(topology_set(P))};
        for (const auto& s : sets)
            if (s.empty()) return fail("parcel " + std::to_string(P.parcel) + ": a data set exceeds its format");
        c.parcels[P.parcel] = std::move(sets);
        int32_t x1 = 0, y1 = 0;
        gvm_mdb_grid_parcel_rect(P.parcel, &x1, &y1, nullptr, nullptr);
        const uint32_t upper = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, x1, y1));
        // Many level-1 parcels share one level-2 parcel, so its three empty sets are added only if
        // it has no entry yet, and existing content is kept.
        if (!c.parcels.count(upper)) c.parcels[upper] = {{}, {}, {}};
    }
    return 0;
}
