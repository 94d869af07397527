// Leg endpoints: nearest roads, level-2 counterparts, projections, the start
// and destination sets and connections, and the transfer candidates.
#include "engine/nav/route/leg_endpoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/positioning/geometry.h"
#include "engine/nav/route/link_cost.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_state.h"
#include "engine/nav/route/search_storage.h"

namespace {

// This is the length of the `ids` array in gvm_rp_collect_candidates, and it also goes to the
// parcel listing as the count of ids it may write, so the two stay equal.
constexpr int32_t k_parcel_list = 128;

// On failure x and y are left untouched. The callers here start them at 0 or test the result, so a
// missing node reads as (0, 0) where the result is not tested.
bool node_pos(const gvm_road_net_view& net, int32_t n, int32_t* x, int32_t* y) {
    if (!net.node_ok(n) || !net.node_at(n)) return false;
    const gvm_node_record r = net.node(n);
    *x = r.x;
    *y = r.y;
    return true;
}

// The connection of a node on a link in a direction (end flag), or towards
// a far node; 0 when none.
int32_t connection_at(const gvm_road_net_view& net, int32_t node, int32_t link, int32_t end_flag, int32_t far = -1) {
    // A negative link, end_flag or far matches anything, so a caller filters just by what it
    // knows. Returning 0 for "none" works because connections are numbered from 1.
    if (!net.node_ok(node)) return 0;
    const gvm_node_record r = net.node(node);
    // A node's connections lie one after another from first_connection, so the loop reads just
    // that run and not the whole table.
    for (uint32_t i = 0; i < gvm_node_link_count(r.attr); ++i) {
        gvm_connection c{};
        const auto index = static_cast<int32_t>(r.first_connection + i);
        if (!gvm_rp_connection(net, index, &c)) continue;
        if (link >= 0 && c.link != link) continue;
        if (end_flag >= 0 && c.end_flag != end_flag) continue;
        if (far >= 0 && c.far_node != far) continue;
        return index;
    }
    return 0;
}

// The first connection of a link in the table.
int32_t first_connection_of(const gvm_road_net_view& net, int32_t link, gvm_connection* out) {
    // This scans the whole table, because the link's end nodes are not known yet. `out` is
    // overwritten by the connections read on the way, so it means something only when the result
    // is not 0.
    const int32_t n = gvm_rp_connection_count(net);
    for (int32_t i = 1; i <= n; ++i)
        if (gvm_rp_connection(net, i, out) && out->link == link) return i;
    return 0;
}

// A node without a position counts as infinitely far. It then fails the snap test and loses to the
// other end of the link when the two distances are compared.
int32_t distance_to(const gvm_road_net_view& net, int32_t node, int32_t x, int32_t y) {
    int32_t nx = 0, ny = 0;
    return node_pos(net, node, &nx, &ny) ? gvm_geo_planar_distance(nx, ny, x, y) : INT32_MAX;
}

// Ordering looks at the cost bits alone, so other bits stored in the same word can't change an
// entry's place in a sorted set.
uint32_t key_bits(uint32_t word) { return word & GVM_RP_ENDPOINT_COST_BITS; }

// Cost word and candidate fields are not written here, so the entry has to be cleared beforehand,
// as the callers do by resetting the whole set.
void fill_entry(gvm_rp_endpoint& e, uint32_t parcel, int32_t x, int32_t y, uint16_t node, uint16_t at_node) {
    e.search_parcel = parcel;
    e.own_parcel = parcel;
    e.x = x;
    e.y = y;
    e.node = node;
    e.at_node = at_node;
}

// The previous leg's last item, null when the route view does not hold it.
const gvm_rp_item* previous_last_item(gvm_rp_state& st, uint32_t leg_index) {
    // The header's leg count is checked from both sides before it serves as an index: too small,
    // and the previous leg is not in the view; too large, and the array would be overrun.
    if (leg_index == 0 || st.view.header.leg_count < leg_index || st.view.header.leg_count > GVM_RP_MAX_LEGS)
        return nullptr;
    const gvm_rp_leg& prev = st.view.header.legs[leg_index - 1];
    const uint32_t n = gvm_rp_leg_item_count(prev);
    const gvm_rp_item* items = gvm_rp_leg_items(st, leg_index - 1);
    // The leg's items must end within the item capacity, since the pointer returned below is to
    // the last of them.
    if (n == 0 || !items || prev.first_item + n > static_cast<uint32_t>(st.item_capacity)) return nullptr;
    return items + n - 1;
}

// Lifts a level-1 link of a level-1 parcel to its level-2 counterpart when it has one.
void lift(gvm_app_context* ctx, int16_t* link, uint32_t* parcel) {
    // Link and parcel change together or not at all, because a link number means something only
    // within its own parcel. Ids of other levels pass through unchanged.
    if (gvm_mdb_grid_level_of_id(*parcel) != 1) return;
    int16_t l2 = 0;
    uint32_t p2 = 0;
    // A link without a counterpart also returns 0, with both outputs at 0, so the values have to
    // be tested besides the code.
    if (gvm_rp_level2_counterpart(ctx, *link, *parcel, &l2, &p2) == 0 && l2 > 0 && p2 != 0) {
        *link = l2;
        *parcel = p2;
    }
}

}  // namespace

// All four edges belong to the rectangle, so a point exactly on the border counts as inside.
int32_t gvm_rp_point_in_rect(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y, int32_t x, int32_t y) {
    return x >= min_x && x <= max_x && y >= min_y && y <= max_y ? 1 : 0;
}

int32_t gvm_rp_link_ends(const gvm_road_net_view& net, int32_t link, int32_t* node_a, int32_t* node_b, int32_t* conn_a,
                         int32_t* conn_b) {
    *node_a = *node_b = *conn_a = *conn_b = 0;
    // From here on, A is a node from which the link may be driven and conn_a the connection that
    // does it. conn_b stays 0 unless the link is open both ways, and gvm_rp_start_connections
    // tells one-way links by that.
    if (!net.is_open) return GVM_RP_FAILED;
    gvm_connection c{};
    const int32_t ci = first_connection_of(net, link, &c);
    if (ci == 0) return GVM_RP_MISSING_TABLES;
    // The end flag says that the connection's near node is the link's end. With near 7, far 9 and
    // the flag set, the link runs from 9 to 7, whichever connection the scan met first.
    const int32_t start = c.end_flag ? c.far_node : c.near_node, end = c.end_flag ? c.near_node : c.far_node;
    switch (gvm_link_direction(net.link(link))) {
        case 0:
            *node_a = start;
            *node_b = end;
            *conn_a = connection_at(net, start, link, 0);
            *conn_b = connection_at(net, end, link, 1);
            break;
        case 1:
            *node_a = start;
            *node_b = end;
            *conn_a = connection_at(net, start, link, 0);
            break;
        default:  // against the link, or closed
            *node_a = end;
            *node_b = start;
            *conn_a = connection_at(net, end, link, 1);
            break;
    }
    return GVM_RP_OK;
}

int32_t gvm_rp_link_ends_walking(const gvm_road_net_view& net, int32_t link, int32_t* node_a, int32_t* node_b,
                                 int32_t* conn_a, int32_t* conn_b) {
    *node_a = *node_b = *conn_a = *conn_b = 0;
    // One-way codes play no part on foot, so both connections are sought for every link. A and B
    // follow the first connection in the table rather than the link's own direction.
    if (!net.is_open) return GVM_RP_FAILED;
    gvm_connection c{};
    const int32_t ci = first_connection_of(net, link, &c);
    if (ci == 0) return GVM_RP_MISSING_TABLES;
    *node_a = c.near_node;
    *node_b = c.far_node;
    *conn_a = ci;
    *conn_b = connection_at(net, c.far_node, link, -1, c.near_node);
    return GVM_RP_OK;
}

int32_t gvm_rp_level2_counterpart(gvm_app_context* /*ctx*/, int16_t link, uint32_t parcel, int16_t* out_link,
                                  uint32_t* out_parcel) {
    *out_link = 0;
    *out_parcel = 0;
    gvm_road_net_view v;
    const int32_t r = v.open(parcel, GVM_BLOCK_ROAD_NETWORK);
    if (r != 0) return r;
    if (!v.link_ok(link)) return GVM_RP_FAILED;
    // Links of kind 4 and above are treated as having no counterpart. This is an ordinary answer,
    // so the code is OK and the outputs stay 0.
    if (gvm_link_kind(v.link(link)) >= 4) return GVM_RP_OK;
    const gvm_topology_record t = v.topology(link);
    if (t.level2 <= 0) return GVM_RP_OK;
    // The answer is the level-2 id itself (also written out), never an error code.
    uint32_t p2 = 0;
    gvm_mdb_parcel_at_level(2, parcel, &p2);
    // Getting the same parcel back means there is no higher parcel to move to, which also counts
    // as "no counterpart".
    if (p2 == 0 || p2 == parcel) return GVM_RP_OK;
    *out_link = t.level2;
    *out_parcel = p2;
    return GVM_RP_OK;
}

namespace {

// A link's shape points, read into memory of the engine pool for the
// caller's function; 0, 3 without memory, GVM_RP_HEAP_FULL for a shape of
// no point or more than GVM_RP_SHAPE_POINTS.
template <typename F>
int32_t with_link_shape(int16_t link, uint32_t parcel, F use) {
    // Eight bytes a point are two 32-bit coordinates, the layout under which the buffer is later
    // handed on as gvm_point.
    constexpr int32_t bytes = GVM_RP_SHAPE_POINTS * 8;
    auto* points = static_cast<int32_t*>(gvm_mdb_alloc(bytes));
    if (!points) return GVM_RP_NO_MEMORY;
    int32_t count = GVM_RP_SHAPE_POINTS;
    const int32_t got = gvm_mdb_road_shape(parcel, link, &count, points);
    int32_t r = GVM_RP_OK;
    // `use` is not called on a bad shape, so the caller's outputs keep their old values and need a
    // fallback, as gvm_rp_build_endpoints has. The buffer is freed on both paths, so `use` must
    // not keep the pointer.
    if (got <= 0 || got > GVM_RP_SHAPE_POINTS)
        r = GVM_RP_HEAP_FULL;
    else
        use(reinterpret_cast<const gvm_point*>(points), got);
    gvm_mdb_free(points);
    return r;
}

// Metres along a shape from point `from` to its end, added to m.
double metres_from(const gvm_point* pts, int32_t got, int32_t from, double m) {
    // Starting at the last point adds nothing and returns m as it came.
    for (int32_t i = from; i + 1 < got; ++i)
        m += gvm_geo_distance_double(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
    return m;
}

}  // namespace

int32_t gvm_rp_project_on_link_shape(int16_t link, uint32_t parcel, int32_t x, int32_t y, int32_t* foot_x,
                                     int32_t* foot_y, int32_t* segment, int32_t* point_count, uint32_t* metres) {
    return with_link_shape(link, parcel, [&](const gvm_point* pts, int32_t got) {
        // The first point is the foot to begin with, which is the answer for a shape of a single
        // point; its remaining length is then 0.
        int32_t fx = pts[0].x, fy = pts[0].y;
        uint16_t index = 0, kind = 0, inside = 0;
        double d = 0;
        if (got > 1)
            gvm_loc_project_on_polyline(nullptr, got, pts, 0, static_cast<int16_t>(got - 1), x, y, &fx, &fy, &index,
                                        &kind, &d, &inside);
        double m = 0;
        // The remaining length is the piece from the foot to the next shape point plus the whole
        // segments after it. With points at 0, 100 and 250 m and the foot at 40 m, that is 60 +
        // 150 = 210. It is measured towards the shape's end, whatever the direction of travel.
        if (index + 1 < got)
            m = metres_from(pts, got, index + 1, gvm_geo_distance_double(fx, fy, pts[index + 1].x, pts[index + 1].y));
        if (foot_x) *foot_x = fx;
        if (foot_y) *foot_y = fy;
        if (segment) *segment = index;
        if (point_count) *point_count = got;
        if (metres) *metres = static_cast<uint32_t>(std::lround(m));
    });
}

int32_t gvm_rp_link_shape_metres(int16_t link, uint32_t parcel, uint32_t* metres) {
    return with_link_shape(link, parcel, [&](const gvm_point* pts, int32_t got) {
        // Starting at point 0 with nothing added gives the length of the whole shape, rounded to
        // the nearest metre.
        if (metres) *metres = static_cast<uint32_t>(std::lround(metres_from(pts, got, 0, 0)));
    });
}

int32_t gvm_rp_destination_endpoints(gvm_rp_state& st, uint32_t parcel, int16_t link, gvm_rp_leg_request& leg) {
    gvm_road_net_view v;
    const int32_t r = gvm_rp_open_core_block(parcel, v);
    if (r != 0) return r;
    if (!v.b.connection_table) return GVM_RP_MISSING_TABLES;
    gvm_connection c{};
    // One connection of the link is enough, as its near and far nodes are the two ends. Their
    // order depends on the table, so nothing below may take `a` for the link's start.
    if (first_connection_of(v, link, &c) == 0) return GVM_RP_FAILED;
    const int32_t a = c.near_node, b = c.far_node;
    // Distances run from the projected point on the link, not from the raw destination, so
    // dest_link_x and dest_link_y must be set before this call.
    const int32_t da = distance_to(v, a, leg.dest_link_x, leg.dest_link_y);
    const int32_t db = distance_to(v, b, leg.dest_link_x, leg.dest_link_y);
    gvm_rp_endpoint_set& set = st.planner.sets[GVM_SET_DEST];
    // The set is cleared only once the block and the link have been found, so the failures above
    // leave the earlier set as it was.
    set = {};
    auto put = [&](int32_t node, uint16_t at_node) {
        gvm_rp_endpoint& e = set.entries[set.count++];
        int32_t x = 0, y = 0;
        node_pos(v, node, &x, &y);
        fill_entry(e, v.b.parcel_id, x, y, static_cast<uint16_t>(node), at_node);
    };
    // A destination close enough to an end is taken to be at that node, and the set gets one
    // entry. If both ends are within the snap distance the nearer wins, with a tie going to `a`:
    // distances 8 and 3 give `b` alone. Otherwise both ends go in and at_node stays 0.
    if (da < GVM_RP_NODE_SNAP && db >= da) {
        put(a, 1);
    } else if ((da < GVM_RP_NODE_SNAP || db < da) && db < GVM_RP_NODE_SNAP) {
        put(b, 1);
    } else {
        put(a, 0);
        put(b, 0);
    }
    return GVM_RP_OK;
}

int32_t gvm_rp_build_endpoints(gvm_app_context* ctx, int16_t /*level*/, int32_t short_leg) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return GVM_RP_BAD_ARGUMENT;
    gvm_rp_planner& p = st->planner;
    gvm_rp_leg_request& leg = p.leg;
    // Source and target point into the planner's own sets, so what is written to the sets below is
    // seen through the leg without copying.
    leg.source = &p.sets[GVM_SET_START];
    leg.target = &p.sets[GVM_SET_DEST];
    leg.source_stage = leg.target_stage = 0;

    int16_t dest_link = 0;
    uint32_t dest_parcel = 0;
    if (gvm_mdb_nearest_road_stepped(1, leg.dest_x, leg.dest_y, GVM_RP_NEAREST_ROAD_RADIUS, &dest_link, &dest_parcel) !=
        0)
        return GVM_RP_NO_DEST_ROAD;
    // A short leg keeps its level-1 link. A longer one moves to the level-2 link where there is
    // one, and the start is treated the same way so that both ends fit the network being searched.
    if (!short_leg) lift(ctx, &dest_link, &dest_parcel);

    gvm_rp_endpoint_set& a = p.sets[GVM_SET_START];
    a = {};
    const gvm_car_state* car = ctx->car;
    // The car's link serves as the start in reroute mode 1, or on the first leg when the state
    // asks for it. Later legs continue from where the previous one ended.
    const bool on_car_link = st->reroute_mode == 1 || (st->start_on_car_link && leg.leg_index == 0);
    if (!on_car_link) {
        int16_t link = 0;
        uint32_t parcel = 0;
        // Taking over the link of the previous leg's last item keeps the legs joined; a fresh
        // nearest-road search could settle on another road beside the same point. That link is
        // used at the level it was planned on, without lifting.
        const gvm_rp_item* last = previous_last_item(*st, leg.leg_index);
        if (!last) {
            const int32_t r =
                gvm_mdb_nearest_road_stepped(1, leg.start_x, leg.start_y, GVM_RP_NEAREST_ROAD_RADIUS, &link, &parcel);
            if (r == 1) return GVM_RP_NO_START_ROAD;
            if (r != 0) return r;
            if (!short_leg) lift(ctx, &link, &parcel);
        } else {
            link = static_cast<int16_t>(last->link);
            parcel = last->parcel;
        }
        leg.start_link = static_cast<uint16_t>(link);
        leg.start_parcel = parcel;
        // Two entries stand for the two ends of the start link, but only their parcels are known
        // yet. gvm_rp_start_connections fills in nodes and positions once the block is open.
        a.count = 2;
        for (int32_t i = 0; i < 2; ++i) a.entries[i].search_parcel = a.entries[i].own_parcel = parcel;
        if (gvm_rp_project_on_link_shape(link, parcel, leg.start_x, leg.start_y, &leg.start_link_x, &leg.start_link_y,
                                         nullptr, nullptr, &leg.start_metres) != 0) {
            // Without a usable shape the raw start point stands in for the foot, with no length
            // along the link, so the leg can still be planned.
            leg.start_link_x = leg.start_x;
            leg.start_link_y = leg.start_y;
            leg.start_metres = 0;
        }
    } else {
        int16_t link = car ? static_cast<int16_t>(car->link) : 0;
        uint32_t parcel = car ? car->parcel : 0;
        if (link < 1 || parcel == 0) {
            // A car matched to no road starts from the road nearest to it,
            // as a calculation's start does; its link "none" would seed no
            // search at all.
            const int32_t r =
                gvm_mdb_nearest_road_stepped(1, leg.start_x, leg.start_y, GVM_RP_NEAREST_ROAD_RADIUS, &link, &parcel);
            if (r == 1) return GVM_RP_NO_START_ROAD;
            if (r != 0) return r;
        }
        if (!short_leg && parcel) lift(ctx, &link, &parcel);
        leg.start_link = static_cast<uint16_t>(link);
        leg.start_parcel = parcel;
        leg.start_metres = 0;
        leg.start_link_x = leg.start_x;
        leg.start_link_y = leg.start_y;
        // The car's position is a single entry with node 0, meaning no node chosen yet.
        a.count = 1;
        fill_entry(a.entries[0], parcel, leg.start_x, leg.start_y, 0, 0);
    }

    // The projection has to come before gvm_rp_destination_endpoints, which compares the link's
    // ends with the foot found here.
    if (gvm_rp_project_on_link_shape(dest_link, dest_parcel, leg.dest_x, leg.dest_y, &leg.dest_link_x, &leg.dest_link_y,
                                     nullptr, nullptr, &leg.dest_metres) != 0) {
        leg.dest_link_x = leg.dest_x;
        leg.dest_link_y = leg.dest_y;
        leg.dest_metres = 0;
    }
    if (gvm_rp_destination_endpoints(*st, dest_parcel, dest_link, leg) != 0) return GVM_RP_NO_DEST_ROAD;
    leg.dest_link = static_cast<uint16_t>(dest_link);
    gvm_rp_endpoint_set& b = p.sets[GVM_SET_DEST];
    // Both parcel fields are set to the parcel of dest_link, so that entries and link number refer
    // to the same block.
    for (int32_t i = 0; i < b.count; ++i) b.entries[i].search_parcel = b.entries[i].own_parcel = dest_parcel;
    return GVM_RP_OK;
}

int32_t gvm_rp_start_connections(gvm_app_context* ctx, const gvm_road_net_view& net, uint32_t /*parcel*/,
                                 gvm_rp_leg_request& leg, uint32_t reroute_mode, uint32_t option, int16_t replan,
                                 uint32_t car_heading, uint16_t car_along, gvm_rp_start_choice* out) {
    *out = {};
    // The link is held in 16 unsigned bits, so a link number of -1 arrives here as 65535.
    if (leg.start_link < 1 || leg.start_link == 65535) return GVM_RP_FAILED;
    const bool walking = (option & GVM_ROUTE_OPTION_WALKING) != 0;
    if (walking) replan = 0;
    int32_t A = 0, B = 0, a = 0, b = 0;
    if (walking)
        gvm_rp_link_ends_walking(net, leg.start_link, &A, &B, &a, &b);
    else
        gvm_rp_link_ends(net, leg.start_link, &A, &B, &a, &b);
    // A link whose ends can't be found gives OK with an empty choice, so the caller has to look at
    // `out` and not at the code alone.
    if (A == 0 || B == 0) return GVM_RP_OK;
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    node_pos(net, A, &ax, &ay);
    node_pos(net, B, &bx, &by);
    gvm_rp_endpoint_set* src = leg.source;
    // These are the values gvm_rp_build_endpoints left open. In reroute mode 1 the entry keeps the
    // car's position instead of being moved to a node.
    if (reroute_mode != 1 && src && src->count > 0) {
        src->entries[0].x = ax;
        src->entries[0].y = ay;
        src->entries[0].node = static_cast<uint16_t>(A);
        if (src->count > 1) {
            src->entries[1].x = bx;
            src->entries[1].y = by;
            src->entries[1].node = static_cast<uint16_t>(B);
        }
    }
    if (a == 0 && b == 0) return GVM_RP_MISSING_TABLES;

    gvm_rp_state* st = gvm_rp_state_of(ctx);
    const gvm_rp_item* last = st ? previous_last_item(*st, leg.leg_index) : nullptr;
    const bool prev_at_node =
        st && leg.leg_index > 0 && last && st->view.header.legs[leg.leg_index - 1].end_at_node != 0;
    // The previous leg's last position is matched to A by exact coordinates; anything else is
    // taken as B in the choices below.
    const bool last_at_a = last && last->x == ax && last->y == ay;
    const int32_t dA = gvm_geo_planar_distance(ax, ay, leg.start_link_x, leg.start_link_y);
    const int32_t dB = gvm_geo_planar_distance(bx, by, leg.start_link_x, leg.start_link_y);
    // Connection `a` runs from A to B and `b` from B to A, so choosing one fixes the direction in
    // which the start link is left.
    auto take = [&](int32_t node, int32_t first) {
        out->node = node;
        out->first = first;
    };
    // A nonzero b means the link can be left both ways. The order of the tests is their rank: the
    // car's known direction, then a node where the last leg ended, then snapping to a near end,
    // then joining the last leg, then heading. If none applies, both directions are seeded.
    if (b != 0) {
        if (reroute_mode >= 1 && reroute_mode <= 3) {
            car_along ? take(A, a) : take(B, b);
        } else if (prev_at_node) {
            // At a node no connection is named, so the link's direction doesn't restrict the way
            // the search sets out.
            out->at_node = 1;
            out->node = last_at_a ? A : B;
        } else if (dA < GVM_RP_NODE_SNAP && dA <= dB) {
            out->at_node = 1;
            out->node = A;
        } else if ((dA < GVM_RP_NODE_SNAP || dB < dA) && dB < GVM_RP_NODE_SNAP) {
            out->at_node = 1;
            out->node = B;
        } else if (leg.leg_index > 0 && st && gvm_rp_route_present(*st)) {
            // A last item at A selects `b`, the connection that runs towards A; otherwise `a` runs
            // towards B. Seeding just one direction keeps the new leg from setting out both ways
            // in the middle of a link.
            last_at_a ? take(B, b) : take(A, a);
        } else if (replan && a != 0) {
            const int32_t dx = bx - ax, dy = by - ay;
            // The angle is first taken in one quadrant from absolute differences and then unfolded
            // to 0-359 by the signs. dx = -100, dy = 100 turns 45 into 135, and dx = 100, dy =
            // -100 turns it into 315.
            int32_t dir = gvm_geo_atan_deg(std::abs(dx), std::abs(dy));
            if (dx < 0 && dy >= 0)
                dir = 180 - dir;
            else if (dx < 0 && dy < 0)
                dir = 180 + dir;
            else if (dx >= 0 && dy < 0)
                dir = (360 - dir) % 360;
            int32_t diff = std::abs(dir - static_cast<int32_t>(car_heading % 360));
            // The band of 91 to 269 allows for the wrap at 360. A direction of 10 and a heading of
            // 350 differ by 340, really 20 degrees, so `a` is kept; 10 and 190 differ by 180, so
            // `b` is taken.
            if (diff > 90 && diff < 270)
                take(B, b);
            else
                take(A, a);
        } else {
            take(A, a);
            out->second = b;
        }
        return GVM_RP_OK;
    }
    // One-way start link: the search leaves only by a.
    out->first = a;
    // Unlike the two-way case, `first` stays set here even when the start is at a node.
    if (prev_at_node) {
        out->at_node = 1;
        out->node = last_at_a ? A : B;
    } else {
        // Either end within the snap distance sets at_node, but B is named only when it is
        // strictly nearer; A is the node in every other case.
        if (dA < GVM_RP_NODE_SNAP) out->at_node = 1;
        if (dB < dA && dB < GVM_RP_NODE_SNAP) {
            out->at_node = 1;
            out->node = B;
        } else {
            out->node = A;
        }
    }
    return GVM_RP_OK;
}

int32_t gvm_rp_destination_connections(const gvm_road_net_view& net, uint32_t parcel, const gvm_rp_leg_request& leg,
                                       gvm_rp_start_choice* out) {
    *out = {};
    const gvm_rp_endpoint_set* src = leg.source;
    // The set is read from leg.source, so the destination's endpoints must be in that role when
    // this is called, with their nodes filled in and the block of the first entry's parcel open.
    if (!src || src->count <= 0 || src->entries[0].search_parcel != parcel) return GVM_RP_FAILED;
    const gvm_rp_endpoint& e0 = src->entries[0];
    if (e0.at_node) {
        out->at_node = 1;
        out->node = e0.node;
        return GVM_RP_OK;
    }
    if (src->count < 2) return GVM_RP_FAILED;
    const int32_t a = e0.node, b = src->entries[1].node;
    int32_t ca = 0;
    gvm_connection c{};
    if (net.node_ok(a)) {
        const gvm_node_record r = net.node(a);
        // The loop stops as soon as ca is set, so `c` still holds the matching connection
        // afterwards; the code below relies on that for its link and end flag.
        for (uint32_t i = 0; i < gvm_node_link_count(r.attr) && ca == 0; ++i) {
            const auto index = static_cast<int32_t>(r.first_connection + i);
            if (gvm_rp_connection(net, index, &c) && c.far_node == b && gvm_link_direction(net.link(c.link)) != 3)
                ca = index;
        }
    }
    if (ca == 0) return GVM_RP_FAILED;
    // This is the same link seen from the other node. Naming the far node as well as the link
    // makes sure it leads back to `a`.
    const int32_t cb = connection_at(net, b, c.link, -1, a);
    switch (gvm_link_direction(net.link(c.link))) {
        case 0:
            *out = {0, ca, cb, a};
            break;
        // On a one-way link the connection against the permitted travel is taken, the mirror image
        // of gvm_rp_link_ends, as the path is followed back from the destination. If the link runs
        // from `a` to `b`, the connection at `a` has end flag 0, so cb is chosen and the node is
        // `b`.
        case 1:
            *out = c.end_flag == 1 ? gvm_rp_start_choice{0, ca, 0, a} : gvm_rp_start_choice{0, cb, 0, b};
            break;
        default:
            *out = c.end_flag == 0 ? gvm_rp_start_choice{0, ca, 0, a} : gvm_rp_start_choice{0, cb, 0, b};
            break;
    }
    // A one-way link whose needed reverse connection was not found leaves `first` at 0, which is
    // reported as a failure.
    return out->first ? GVM_RP_OK : GVM_RP_FAILED;
}

// Position and connection are compared together: connection numbers repeat from parcel to parcel,
// and one node can be a candidate through several connections.
bool gvm_rp_candidate_known(const gvm_rp_endpoint_set& set, int32_t x, int32_t y, uint16_t connection) {
    for (int32_t i = 0; i < set.count; ++i)
        if (set.entries[i].x == x && set.entries[i].y == y && set.entries[i].candidate_connection == connection)
            return true;
    return false;
}

// The set is kept in ascending key order. The returned slot is cleared except for its key, and the
// caller fills it at once, because the next insertion may move it.
gvm_rp_endpoint* gvm_rp_insert_candidate(gvm_app_context* ctx, gvm_rp_endpoint_set& set, uint32_t key) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    // The capacity is at least 1, so the full branch below can read the last entry, and never more
    // than the array holds.
    const int32_t capacity = std::clamp<int32_t>(st ? st->endpoint_capacity : GVM_RP_ENDPOINTS, 1, GVM_RP_ENDPOINTS);
    key = key_bits(key);
    gvm_rp_endpoint* e = set.entries;
    const int32_t n = std::clamp<int32_t>(set.count, 0, capacity);
    int32_t at = 0;
    if (n < capacity) {
        if (n == 0 || key <= key_bits(e[0].cost_word)) {
            at = 0;
        } else if (key >= key_bits(e[n - 1].cost_word)) {
            at = n;
        } else {
            // A key equal to one inside the list goes after it: 20 put into 10, 20, 30 lands at
            // index 2, and the tail moves up by one.
            at = static_cast<int32_t>(
                std::upper_bound(e, e + n, key,
                                 [](uint32_t k, const gvm_rp_endpoint& x) { return k < key_bits(x.cost_word); }) -
                e);
        }
        std::memmove(e + at + 1, e + at, static_cast<size_t>(n - at) * sizeof *e);
        set.count = static_cast<int16_t>(n + 1);
    } else {
        // In a full set a key worse than the last is refused, while an equal one replaces the
        // last. With 10, 20, 30 full, a new 20 goes to index 1, the old 20 moves to index 2 and 30
        // drops out.
        if (key > key_bits(e[n - 1].cost_word)) return nullptr;
        at = static_cast<int32_t>(
            std::lower_bound(e, e + n - 1, key,
                             [](const gvm_rp_endpoint& x, uint32_t k) { return key_bits(x.cost_word) < k; }) -
            e);
        std::memmove(e + at + 1, e + at, static_cast<size_t>(n - 1 - at) * sizeof *e);
    }
    e[at] = {};
    e[at].cost_word = key;
    return &e[at];
}

int32_t gvm_rp_collect_window_connections(gvm_app_context* ctx, uint16_t entering, int32_t ref_x, int32_t ref_y,
                                          const uint32_t* parcels, int32_t parcel_count, int32_t min_x, int32_t min_y,
                                          int32_t max_x, int32_t max_y, gvm_rp_endpoint_set& set) {
    const auto inside = [&](int32_t x, int32_t y) { return gvm_rp_point_in_rect(min_x, min_y, max_x, max_y, x, y); };
    for (int32_t k = 0; k < parcel_count; ++k) {
        gvm_road_net_view v;
        // A parcel that can't be opened is passed over, but an open one without its node or
        // connection table ends the whole collection.
        if (gvm_rp_open_core_block(parcels[k], v) != 0) continue;
        if (!v.b.node_table || !v.b.connection_table) return GVM_RP_MISSING_TABLES;
        for (int32_t n = 1; n <= v.node_count(); ++n) {
            const gvm_node_record r = v.node(n);
            // With `entering` set, the near node must lie outside and the far node inside; without
            // it, the reverse. Links wholly inside or wholly outside never become candidates.
            if (static_cast<bool>(inside(r.x, r.y)) == static_cast<bool>(entering)) continue;
            for (uint32_t i = 0; i < gvm_node_link_count(r.attr); ++i) {
                gvm_connection c{};
                if (!gvm_rp_connection(v, static_cast<int32_t>(r.first_connection + i), &c)) continue;
                int32_t fx = 0, fy = 0;
                if (!node_pos(v, c.far_node, &fx, &fy) ||
                    static_cast<bool>(inside(fx, fy)) != static_cast<bool>(entering))
                    continue;
                const gvm_link_entry l = v.link(c.link);
                if (!gvm_rp_one_way_allows(1, c, l)) continue;
                // The node inside the window names the candidate.
                const int32_t x = entering ? fx : r.x, y = entering ? fy : r.y;
                const int32_t node = entering ? c.far_node : n;
                if (gvm_rp_candidate_known(set, x, y, c.own)) continue;
                // The key is the distance to the reference point, with class-0 roads moved forward
                // by a bonus. It is held at 0 because a negative key would turn into a huge
                // unsigned number: were the bonus 500, a distance of 300 would give -200 and so 0.
                int64_t key = gvm_geo_planar_distance(ref_x, ref_y, x, y);
                if (gvm_link_road_class(l) == 0) key -= GVM_RP_CLASS0_BONUS;
                gvm_rp_endpoint* e = gvm_rp_insert_candidate(
                    ctx, set, static_cast<uint32_t>(std::clamp<int64_t>(key, 0, GVM_RP_ENDPOINT_COST_BITS)));
                if (!e) continue;
                // own_parcel keeps its cleared value here; gvm_rp_assign_lower_parcels sets it for
                // the stages that go down a level.
                e->search_parcel = v.b.parcel_id;
                e->x = x;
                e->y = y;
                e->node = static_cast<uint16_t>(node);
                e->candidate_connection = c.own;
                e->candidate_link = c.link;
            }
        }
    }
    if (set.count <= 0) return GVM_RP_NO_CANDIDATE;
    // The keys were needed for sorting alone. They are wiped so that they aren't read as costs,
    // while the order of the entries remains.
    for (int32_t i = 0; i < set.count; ++i) set.entries[i].cost_word &= ~GVM_RP_ENDPOINT_COST_BITS;
    return GVM_RP_OK;
}

int32_t gvm_rp_collect_candidates(gvm_app_context* ctx, int16_t upper_level, uint32_t stage, gvm_rp_endpoint_set& set) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || stage < GVM_STAGE_UP_TO_4 || stage > GVM_STAGE_DOWN_FROM_5) return GVM_RP_FAILED;
    gvm_rp_leg_request& leg = st->planner.leg;
    if (!gvm_rp_stage_rect(ctx, GVM_RP_CANDIDATE_WINDOW, stage, &leg, leg.dest_x, leg.dest_y)) return GVM_RP_FAILED;
    int64_t x1 = leg.window_min_x, y1 = leg.window_min_y, x2 = leg.window_max_x, y2 = leg.window_max_y;
    const int32_t w2 = static_cast<int32_t>((x2 - x1) / 2), h2 = static_cast<int32_t>((y2 - y1) / 2);
    const gvm_rect around_s{leg.start_x - w2, leg.start_y - h2, leg.start_x + w2, leg.start_y + h2};
    const gvm_rect around_t{leg.dest_x - w2, leg.dest_y - h2, leg.dest_x + w2, leg.dest_y + h2};
    if (gvm_geo_rects_overlap(around_s, around_t)) {
        const int64_t dx = std::abs(int64_t{leg.dest_x} - leg.start_x),
                      dy = std::abs(int64_t{leg.dest_y} - leg.start_y);
        if (dx > dy) {
            // `over` is how far the two windows overlap along the longer axis, and it is taken off
            // both sides. With half width 1000 and dx = 1600, it is 400: each window shrinks to
            // 600 either side of its centre, leaving 400 between them.
            const int64_t over = 2 * int64_t{w2} - dx;
            x1 += over;
            x2 -= over;
        } else {
            const int64_t over = 2 * int64_t{h2} - dy;
            y1 += over;
            y2 -= over;
        }
    }
    const bool around_start = stage == GVM_STAGE_UP_TO_4 || stage == GVM_STAGE_UP_TO_5;
    // Candidates near one end of the leg are ranked by their distance to the other end, which
    // favours crossings that lie in the direction of the journey.
    const int32_t ref_x = around_start ? leg.dest_x : leg.start_x, ref_y = around_start ? leg.dest_y : leg.start_y;
    uint32_t ids[k_parcel_list];
    // The edges are kept in 64 bits, since growing the window can push them past the 32-bit range;
    // they are cut back just for the calls.
    const auto held = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const auto list = [&](int32_t level) {
        int32_t count = k_parcel_list;
        const int32_t n = gvm_mdb_parcels_in_rect(1, level, held(x1), held(y1), held(x2), held(y2), &count, ids);
        // A listing error counts as an empty list. Each call overwrites `ids`, so an earlier
        // level's list is gone afterwards.
        return n < 0 ? 0 : n;
    };
    set = {};
    int32_t n = list(upper_level);
    if (n == 0) return GVM_RP_MISSING_TABLES;
    int32_t r = gvm_rp_collect_window_connections(ctx, around_start ? 0 : 1, ref_x, ref_y, ids, n, held(x1), held(y1),
                                                  held(x2), held(y2), set);
    // Only "no candidate" leads to another try. Each round adds half the width on both sides, so
    // 2000 becomes 4000 and then 8000. The set needs no clearing in between, as that result means
    // it is still empty.
    for (int32_t grown = 0; r == GVM_RP_NO_CANDIDATE && grown < 2; ++grown) {
        const int64_t w = x2 - x1, h = y2 - y1;
        x1 -= w / 2;
        x2 += w / 2;
        y1 -= h / 2;
        y2 += h / 2;
        n = list(upper_level);
        if (n == 0) return GVM_RP_MISSING_TABLES;
        r = gvm_rp_collect_window_connections(ctx, around_start ? 0 : 1, ref_x, ref_y, ids, n, held(x1), held(y1),
                                              held(x2), held(y2), set);
        // The stage's stored window has to follow the growth, or it would no longer match the area
        // the candidates came from.
        gvm_rp_set_search_window(ctx, stage, held(x2 - x1), held(y2 - y1));
    }
    if (r != GVM_RP_OK) return r;
    if (!around_start) {
        const int32_t lower = upper_level == 5 ? 4 : 2;
        // The stages around the destination go on at a lower level, so the parcels of that level
        // are listed over the final, perhaps grown, window.
        n = list(lower);
        gvm_rp_assign_lower_parcels(static_cast<int16_t>(lower), set, ids, n);
        if (n == 0) return GVM_RP_MISSING_TABLES;
    }
    return GVM_RP_OK;
}

int32_t gvm_rp_assign_lower_parcels(int16_t lower_level, gvm_rp_endpoint_set& set, const uint32_t* parcels,
                                    int32_t count) {
    if (set.count <= 0) return GVM_RP_FAILED;
    if (lower_level >= 5) return GVM_RP_OK;
    for (int32_t i = 0; i < set.count; ++i) {
        gvm_rp_endpoint& e = set.entries[i];
        // A point on a parcel border belongs to several parcels, so the ones across it are asked
        // for as well as its home parcel.
        int32_t across[3] = {-1, -1, -1};
        const int32_t home = gvm_mdb_grid_parcels_at_point(lower_level, e.x, e.y, &across[0], &across[1], &across[2]);
        const int32_t level = gvm_mdb_grid_level_of_id(e.search_parcel);
        const int32_t first_across = across[0] > 0 ? across[0] : (across[1] > 0 ? across[1] : across[2]);
        // The home parcel is tried first. The neighbour is used when home is not in the list or
        // belongs to another upper parcel; if neither fits, own_parcel stays as it was.
        for (const int32_t cand : {home, first_across}) {
            if (cand <= 0) continue;
            const auto id = static_cast<uint32_t>(cand);
            if (std::find(parcels, parcels + std::max(count, 0), id) == parcels + std::max(count, 0)) continue;
            // The lower parcel must lie under the upper parcel in which the candidate was found,
            // otherwise the two levels would not refer to the same piece of network.
            if (gvm_mdb_grid_parcel_at_level(id, level) != e.search_parcel) continue;
            e.own_parcel = id;
            break;
        }
    }
    return GVM_RP_OK;
}
