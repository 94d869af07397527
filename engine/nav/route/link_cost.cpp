// Link cost, turn penalties, the A* estimate, admissibility and the link
// penalties of the route request.
#include "engine/nav/route/link_cost.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/nav/route/route_state.h"

namespace {

// Rows by route option, columns by road class 0-7 and link kind 5.
constexpr std::array<std::array<int32_t, 9>, 6> k_cost_table = {{
    {-38, -26, 0, 38, 88, 153, 230, 1280, 12800},
    {-64, -26, 0, 38, 88, 153, 230, 1280, 12800},
    {13, 0, 0, 0, 0, 0, 0, 128, 1280},
    {0, 0, 0, 0, 0, 0, 0, 128, 1280},
    {18, 23, 30, 36, 46, 61, 93, 1000, 10000},
    {0, 0, 0, 0, 0, 0, 0, 0, 1280},
}};
constexpr int32_t k_kind5_column = 8;
// Distance-based turn penalties are scaled by the class 3 column whatever the class of the roads,
// except after a link of kind 5.
constexpr int32_t k_turn_column = 3;

// Applies a table entry t to a value v. In the distance form t is a surcharge in 128ths: v 1000
// with t -38 gives 1000 - 297 = 703. In the time form t is a rate in 32nds that replaces the
// value: 1000 with t 18 gives 562. The shift rounds down, for negative products too.
int64_t weigh(int64_t v, int64_t t, bool time_form) {
    // Arithmetic shifts of signed products, as the handheld's 32-bit ones.
    return time_form ? (t * v) >> 5 : v + ((t * v) >> 7);
}

// Costs are unsigned, so a negative result becomes 0 and one that is too large stops at the
// maximum instead of wrapping to a cheap cost.
uint32_t held_u32(int64_t v) {
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<uint32_t>::max()));
}

bool is_time(uint32_t option) { return (option & GVM_ROUTE_OPTION_TIME) != 0; }

// Checks both the number and that the record can be read before copying it. On false the output is
// left as it was.
bool link_at(const gvm_road_net_view& net, int32_t n, gvm_link_entry* out) {
    if (!net.link_ok(n) || !net.link_at(n)) return false;
    *out = net.link(n);
    return true;
}

bool node_at(const gvm_road_net_view& net, int32_t n, gvm_node_record* out) {
    if (!net.node_ok(n) || !net.node_at(n)) return false;
    *out = net.node(n);
    return true;
}

int32_t level_slot(int16_t level) { return gvm_link_penalty_slot(static_cast<uint32_t>(level)); }

}  // namespace

// The lowest set bit among the first six decides, so options with bits 1 and 2 set use row 1. With
// none of them set, row 0 applies.
int32_t gvm_rp_cost_row(uint32_t option) {
    for (int32_t row = 0; row < 6; ++row)
        if (option & (1u << row)) return row;
    return 0;
}

// Kind 5 takes precedence over the road class and has its own, much dearer column.
int32_t gvm_rp_cost_column(uint32_t road_class, uint32_t link_kind) {
    return link_kind == 5 ? k_kind5_column : static_cast<int32_t>(road_class & 7);
}

// Outside the table the entry is 0, which leaves a distance unchanged but turns a time into 0.
int32_t gvm_rp_cost_entry(int32_t row, int32_t column) {
    if (row < 0 || row >= 6 || column < 0 || column >= 9) return 0;
    return k_cost_table[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// Unlike the link cost, the result keeps its sign and is limited to the signed 32-bit range. The
// column is used as given unless the kind is 5.
int32_t gvm_rp_weigh_by_class(int32_t value, int16_t column, uint16_t link_kind, uint32_t option) {
    const int32_t col = link_kind == 5 ? k_kind5_column : column;
    const int64_t w = weigh(value, gvm_rp_cost_entry(gvm_rp_cost_row(option), col), is_time(option));
    return static_cast<int32_t>(
        std::clamp<int64_t>(w, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Cost is the link length, scaled by the label's penalty factor, then weighed by road class and
// option. The work is done in 64 bits and limited only at the end, so the shift and the tripling
// cannot wrap a 32-bit value.
uint32_t gvm_rp_link_cost(gvm_app_context* ctx, const gvm_link_entry* link, const gvm_rp_label* label,
                          uint32_t option) {
    if (!link) return 0;
    int64_t length = gvm_link_length(*link);
    // The factor is a power of two: a length of 100 with factor 2 counts as 400. Without a label
    // the plain length is used.
    if (label) length <<= gvm_rp_label_factor(*label);
    const int32_t column = gvm_rp_cost_column(gvm_link_road_class(*link), gvm_link_kind(*link));
    int64_t cost = weigh(length, gvm_rp_cost_entry(gvm_rp_cost_row(option), column), is_time(option));
    const gvm_route_request* rq = ctx ? ctx->route_request : nullptr;
    // The request can triple the cost of links with flag 14, but not for walking routes.
    if (rq && rq->times_three != 0 && !(option & GVM_ROUTE_OPTION_WALKING) && gvm_link_flag14(*link)) cost *= 3;
    return held_u32(cost);
}

// Works out the angle between the direction of arrival and that of departure and charges for turns
// across a side range or back the way the route came. The result is a time in the time form, and
// otherwise a distance that is weighed like a road.
uint32_t gvm_rp_turn_penalty(const gvm_connection& c_in, const gvm_link_entry& in_link, const gvm_connection& c_out,
                             const gvm_link_entry& out_link, uint32_t option, uint16_t driving_side) {
    // Driving side 3 switches the penalties off altogether, just as the two options do.
    if ((option & (GVM_ROUTE_OPTION_NO_TURNS | GVM_ROUTE_OPTION_WALKING)) || driving_side == 3) return 0;
    // Arriving: the heading at the end the search came in by, turned round.
    const int32_t h_in = c_in.end_flag ? gvm_link_heading_start(in_link) : gvm_link_heading_end(in_link);
    // After both wraps d is 0 for going straight on. With h_in 270 the travel heading a is 90;
    // leaving at 180 gives d 90, and leaving at 0 gives -90, wrapped to 270.
    int32_t a = h_in - 180;
    if (a < 0) a += 360;
    const int32_t h_out = c_out.end_flag ? gvm_link_heading_end(out_link) : gvm_link_heading_start(out_link);
    int32_t d = h_out - a;
    if (d < 0) d += 360;
    const bool time = is_time(option);
    int32_t p = 0;
    // The side range depends on the driving side: d 90 is charged for side 0 only, d 270 for side
    // 1 only. Turns of up to 45 degrees either way cost nothing.
    if ((driving_side == 0 && d >= 46 && d <= 134) || (driving_side == 1 && d >= 225 && d <= 315)) {
        // Between two roads of class 0 or 1 the side turn is free. The reversal range below is
        // still charged for them.
        const bool major = gvm_link_road_class(in_link) <= 1 && gvm_link_road_class(out_link) <= 1;
        p = major ? 0 : (time ? 45 : 50);
    } else if (d >= 135 && d <= 224) {
        p = time ? 90 : 100;
    }
    // Times are returned as they are, since the table's time form would replace them by a rate.
    if (p == 0 || time) return static_cast<uint32_t>(p);
    // In row 0 a side turn of 50 becomes 50 + (38 * 50 >> 7) = 64, while after a kind 5 link it
    // becomes 50 + 5000 = 5050.
    const int32_t column = gvm_link_kind(in_link) == 5 ? k_kind5_column : k_turn_column;
    return held_u32(weigh(p, gvm_rp_cost_entry(gvm_rp_cost_row(option), column), false));
}

// Connections are numbered from 1, so 0 can serve as "none" throughout and is refused here.
bool gvm_rp_connection(const gvm_road_net_view& net, int32_t index, gvm_connection* out) {
    if (index < 1) return false;
    const uint8_t* p = net.connection_at(static_cast<uint32_t>(index));
    if (!p) return false;
    *out = gvm_read_connection(p);
    return true;
}

// The count is derived from the nodes: each names its first connection and how many follow, and
// the highest end wins. A node with first connection 7 and 3 links ends at 9. Numbering starts at
// 1, so the last index is also the count.
int32_t gvm_rp_connection_count(const gvm_road_net_view& net) {
    int32_t last = 0;
    for (int32_t n = 1; n <= net.node_count(); ++n) {
        const gvm_node_record r = net.node(n);
        const int32_t count = static_cast<int32_t>(gvm_node_link_count(r.attr));
        if (count > 0) last = std::max(last, static_cast<int32_t>(r.first_connection) + count - 1);
    }
    // Only connections the table really holds.
    while (last > 0 && !net.connection_at(static_cast<uint32_t>(last))) --last;
    return last;
}

// Finds the connection by which the node is left for the given link, then prices the turn from the
// incoming connection onto it. Whatever cannot be resolved, be it a node, connection or link,
// yields no penalty and not an error.
uint32_t gvm_rp_turn_penalty_to_link(const gvm_road_net_view& net, int32_t prev_node, int32_t node, int32_t incoming,
                                     int32_t link, int16_t mode, uint32_t option, uint16_t driving_side) {
    const uint32_t parcel = net.b.parcel_id;
    if (parcel == 0 || parcel == UINT32_MAX || incoming < 1) return 0;
    gvm_node_record prev{}, at{};
    // Border nodes carry no turn penalty. The previous node only has to exist; the turn itself is
    // taken from the two connections.
    if (!node_at(net, prev_node, &prev) || !node_at(net, node, &at) || gvm_node_is_border(at.attr)) return 0;
    int32_t out = 0;
    // In mode 1 the link is a number of this parcel, whereas modes 2 and 3 give the number of an
    // upper-level link, matched through the links beneath it. Any other mode leaves out at 0 and
    // so ends without a penalty.
    if (mode == 1) {
        const int32_t first = static_cast<int32_t>(at.first_connection);
        for (int32_t i = 0; i < static_cast<int32_t>(gvm_node_link_count(at.attr)); ++i) {
            gvm_connection c{};
            if (gvm_rp_connection(net, first + i, &c) && c.link == link) {
                out = first + i;
                break;
            }
        }
    } else if (mode == 2 || mode == 3) {
        out = gvm_rp_find_connection_by_upper_link(net, node, static_cast<uint16_t>(link), 1);
    }
    gvm_connection c_in{}, c_out{};
    gvm_link_entry l_in{}, l_out{};
    if (out == 0 || !gvm_rp_connection(net, incoming, &c_in) || !gvm_rp_connection(net, out, &c_out)) return 0;
    if (!link_at(net, c_in.link, &l_in) || !link_at(net, c_out.link, &l_out)) return 0;
    return gvm_rp_turn_penalty(c_in, l_in, c_out, l_out, option, driving_side);
}

// Prices the straight line from the far end of the connection to the destination, the remaining
// part in an A* search. Returning 0 when something is missing makes the search act like Dijkstra
// for that label.
uint32_t gvm_rp_estimate_to_destination(gvm_app_context* ctx, const gvm_road_net_view& net, const gvm_connection* c,
                                        uint32_t option) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    gvm_node_record far{};
    if (!st || !c || c->far_node == 0 || !node_at(net, c->far_node, &far)) return 0;
    const gvm_rp_planner& p = st->planner;
    const gvm_rp_endpoint_set& dest = p.sets[GVM_SET_DEST];
    // On the destination's own link in its own parcel nothing is left to estimate.
    if (dest.count > 0 && c->link == p.leg.dest_link && net.b.parcel_id == dest.entries[0].search_parcel) return 0;
    // Towards the nearer of the destination's nodes: a route ends through
    // one of them, so the estimate never exceeds what is left, even for a
    // destination point far off its road (the point itself can lie
    // kilometres beyond the road, and aiming at it leads the search away).
    const int32_t ends = std::clamp<int32_t>(dest.count, 0, GVM_RP_ENDPOINTS);
    // Without any destination node the destination point itself is used.
    int64_t d = ends > 0 ? gvm_geo_distance(far.x, far.y, dest.entries[0].x, dest.entries[0].y)
                         : gvm_geo_distance(far.x, far.y, p.leg.dest_x, p.leg.dest_y);
    for (int32_t i = 1; i < ends; ++i)
        d = std::min<int64_t>(d, gvm_geo_distance(far.x, far.y, dest.entries[i].x, dest.entries[i].y));
    // The factors 18, -38 and -64 are the class 0 entries of the fifth, first and second rows of
    // the cost table, the lowest in each, so the line is priced as the cheapest road class. A
    // distance of 1000 gives 562, 703 or 500. They have to be kept in step with the table.
    if (option & GVM_ROUTE_OPTION_TIME) return held_u32((18 * d) >> 5);
    if (option & GVM_ROUTE_OPTION_1) return held_u32(d + ((-38 * d) >> 7));
    if (option & GVM_ROUTE_OPTION_2) return held_u32(d + ((-64 * d) >> 7));
    return held_u32(d);
}

// A missing link or node simply cannot trigger its rule, so callers may pass null for what they
// could not read.
bool gvm_rp_is_avoided(uint32_t avoid, const gvm_link_entry* link, const gvm_node_record* current) {
    if ((avoid & GVM_AVOID_FLAG14_LINKS) && link && gvm_link_flag14(*link)) return true;
    return (avoid & GVM_AVOID_KIND4_NODES) && current && gvm_node_kind(current->attr) == 4;
}

// Direction 1 searches the way the route is driven, any other value against it, so the end flag
// required on a one-way link swaps. A link of direction 1 is entered with end flag 0 when
// searching forward and with end flag 1 when searching backward. Unknown direction values close
// the link.
bool gvm_rp_one_way_allows(uint16_t direction, const gvm_connection& c, const gvm_link_entry& link) {
    switch (gvm_link_direction(link)) {
        case 0:
            return true;
        case 1:
            return direction == 1 ? c.end_flag == 0 : c.end_flag == 1;
        case 2:
            return direction == 1 ? c.end_flag == 1 : c.end_flag == 0;
        default:
            return false;
    }
}

// Forward: the turn prev -> current -> far.  Backward: the search steps from
// current to far while the path goes on from current to prev, so the turn
// driven is far -> current -> prev.
bool gvm_rp_is_turn_banned(const gvm_road_net_view& net, uint16_t direction, const gvm_connection& c,
                           int32_t current_node, int32_t prev_node) {
    gvm_node_record cur{}, prev{}, far{};
    // Most nodes have no ban: their neighbours are not read.
    if (prev_node <= 0 || !node_at(net, current_node, &cur) || gvm_node_ban_count(cur.attr) == 0) return false;
    if (!node_at(net, prev_node, &prev)) return false;
    // The two sides are compared in different forms: from is the number held in the node's
    // attributes, to is the node's index in this view. Both search directions keep to this.
    uint32_t from = 0, to = 0;
    if (direction == 1) {
        from = gvm_node_number(prev.attr);
        to = c.far_node;
    } else {
        if (!node_at(net, c.far_node, &far)) return false;
        from = gvm_node_number(far.attr);
        to = static_cast<uint32_t>(prev_node);
    }
    const uint32_t count = gvm_node_ban_count(cur.attr);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = net.turn_ban_at(cur.first_ban + i);
        // A ban list that runs past the table ends the check, and the turn counts as allowed
        // unless an earlier record matched.
        if (!p) break;
        const gvm_turn_ban b = gvm_read_turn_ban(p);
        if (b.from_node == from && b.to_node == to) return true;
    }
    return false;
}

// The highest factor value does not mean a longer link but a closed one. No label means not
// blocked.
bool gvm_rp_is_blocked(const gvm_rp_label* label) { return label && gvm_rp_label_factor(*label) == 7; }

// Combines the rules for taking a connection in the search. Walking has its own short test and
// ignores avoidance, one-way rules, turn bans and blocked labels. A link that cannot be read does
// not by itself forbid the connection.
int32_t gvm_rp_may_take_connection(const gvm_road_net_view& net, uint16_t direction, uint32_t avoid, uint32_t option,
                                   uint32_t /*reserved*/, const gvm_connection& c, const gvm_rp_label* label,
                                   int32_t current_node, int32_t prev_node) {
    gvm_link_entry link{};
    const bool has_link = link_at(net, c.link, &link);
    if (option & GVM_ROUTE_OPTION_WALKING)
        return !has_link || (!gvm_link_walk_barred(link) && gvm_link_type(link) != 3);
    gvm_node_record cur{};
    const bool has_current = node_at(net, current_node, &cur);
    if (gvm_rp_is_avoided(avoid, has_link ? &link : nullptr, has_current ? &cur : nullptr)) return 0;
    if (has_link && !gvm_rp_one_way_allows(direction, c, link)) return 0;
    if (gvm_rp_is_turn_banned(net, direction, c, current_node, prev_node)) return 0;
    return gvm_rp_is_blocked(label) ? 0 : 1;
}

// Returns the first connection of the node whose link belongs to the given upper-level link and
// may be used in that direction, or 0. Connections that cannot be read are passed over and do not
// end the search.
int32_t gvm_rp_find_connection_by_upper_link(const gvm_road_net_view& net, int32_t node, uint16_t upper,
                                             uint16_t direction) {
    gvm_node_record r{};
    if (!node_at(net, node, &r)) return 0;
    const int32_t first = static_cast<int32_t>(r.first_connection);
    for (int32_t i = 0; i < static_cast<int32_t>(gvm_node_link_count(r.attr)); ++i) {
        gvm_connection c{};
        gvm_link_entry l{};
        if (!gvm_rp_connection(net, first + i, &c) || !link_at(net, c.link, &l)) continue;
        if (gvm_link_upper(l) == upper && gvm_rp_one_way_allows(direction, c, l)) return first + i;
    }
    return 0;
}

// Finds the parcel of another level that contains the centre of this one. UINT32_MAX reports
// failure, a value the penalty table also treats as not yet resolved.
uint32_t gvm_rp_parcel_of_centre(uint32_t parcel, int16_t level) {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (gvm_mdb_grid_parcel_rect(parcel, &x1, &y1, &x2, &y2) < 1) return UINT32_MAX;
    // The sums are taken in 64 bits because two large coordinates could overflow 32.
    const int32_t cx = static_cast<int32_t>((int64_t{x1} + x2) / 2), cy = static_cast<int32_t>((int64_t{y1} + y2) / 2);
    const int32_t id = gvm_mdb_grid_parcel_id(level, cx, cy);
    return id <= 0 ? UINT32_MAX : static_cast<uint32_t>(id);
}

// Copies the penalties of the route request into the factor bits of a parcel's labels, where the
// link cost and the blocking test pick them up. This must happen before the labels are used for
// either.
void gvm_rp_apply_link_penalties(gvm_app_context* ctx, const gvm_road_net_view& net, gvm_rp_label* labels,
                                 int32_t label_count, uint32_t parcel, int16_t level) {
    const int32_t slot = level_slot(level);
    if (!ctx || !ctx->route_request || !ctx->route_area_table || !labels || slot < 0 || !net.is_open) return;
    const int32_t n = ctx->route_request->penalty_count;
    auto* table = static_cast<gvm_link_penalty*>(ctx->route_area_table);
    for (int32_t r = 0; r < n; ++r) {
        gvm_link_penalty& rec = table[r];
        // A reference, so that a parcel id worked out below is stored in the table and later calls
        // need not derive it again.
        uint32_t& id = rec.parcel[slot];
        // For levels 4 and up the id is filled in on first use from the parcel in slot 1. A failed
        // attempt stores UINT32_MAX and is tried again next time.
        if (level >= 4 && (id == 0 || id == UINT32_MAX)) id = gvm_rp_parcel_of_centre(rec.parcel[1], level);
        if (id != parcel) continue;
        const uint32_t factor = static_cast<uint32_t>(rec.factor) & 7;
        // Label i belongs to connection i, so index 0 is skipped and label_count is the limit just
        // past the last label.
        for (int32_t i = 1; i < label_count; ++i) {
            gvm_connection c{};
            if (!gvm_rp_connection(net, i, &c) || c.link != rec.link[slot]) continue;
            // Direction 2 applies to both ways along the link; 0 and 1 must equal the connection's
            // end flag.
            if (rec.direction != 2 && rec.direction != c.end_flag) continue;
            // Only the three factor bits are replaced, the rest of the label stays. If several
            // records name the same connection, the last one wins. Factor 3 makes the length count
            // eightfold, 7 marks the connection as blocked.
            labels[i].bits = (labels[i].bits & ~(7u << GVM_LABEL_FACTOR_SHIFT)) | (factor << GVM_LABEL_FACTOR_SHIFT);
        }
    }
}
