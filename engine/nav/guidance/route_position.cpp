// The car and the route's start located on the planned route, and the
// route's totals and per-leg remaining length and time.
#include "engine/nav/guidance/route_position.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/road_classes.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_state.h"

namespace {

// The capacity requested when listing the links at a node. Buffers filled with this limit are
// declared one entry larger.
constexpr int32_t k_node_links = 16;

// The items of a leg of the installed route state, null when it holds none.
const gvm_rp_item* items_of(const gvm_rp_route_header* route, int32_t leg, int32_t* count) {
    *count = 0;
    // The leg must pass both limits: the fixed size of the legs table and the number of legs in
    // use. With leg_count 2, leg 1 passes and leg 2 is refused before route->legs is indexed.
    if (!route || leg < 0 || leg >= static_cast<int32_t>(GVM_RP_MAX_LEGS) ||
        static_cast<uint32_t>(leg) >= route->leg_count)
        return nullptr;
    // The items come from the state of the system context, not from the header passed in, so the
    // header has to describe the route installed there. Otherwise its leg records would select
    // items of another route.
    gvm_rp_state* st = gvm_rp_state_of(gvm_sys_app_context());
    if (!st) return nullptr;
    const gvm_rp_item* items = gvm_rp_items_of_leg(*st, route->legs[leg]);
    // The count is filled in only together with a non-null pointer, so a caller may loop on count
    // alone or test the pointer.
    if (items) *count = static_cast<int32_t>(gvm_rp_leg_item_count(route->legs[leg]));
    return items;
}

// Frees a shape buffer on every way out.
struct shape_points {
    int32_t* pts = nullptr;
    int32_t count = 0;
    // A failed read shows up as a null pts, which callers test before using count.
    explicit shape_points(const gvm_mdb_link_attr& link) { pts = gvm_rg_read_link_shape(&link, &count); }
    ~shape_points() {
        if (pts) gvm_mdb_free(pts);
    }
    // Copying is disabled because two objects holding the same pts would both free it.
    shape_points(const shape_points&) = delete;
    shape_points& operator=(const shape_points&) = delete;
};

// The length is the 19-bit field above the low four bits of word_b, so it is at most 524287. The
// low four bits are what link_kind reads.
uint32_t link_length(const gvm_mdb_link_attr& a) { return (a.word_b >> 4) & 0x7FFFF; }

// The node at a link's end (far != 0) or start.
bool node_of_link(const gvm_mdb_link_attr& a, bool end, gvm_mdb_node_pos* out) {
    // True selects the link's end node and false its start node. Callers pass true for travel from
    // start to end, which gives the node travelled towards.
    return gvm_rg_get_node(a.parcel, end ? a.end_node : a.start_node, out) == GVM_MDB_OK;
}

// The level-1 links of a route item walked forward from a node: at each node
// (its twin across a parcel border) the links are listed, the one just used
// dropped, and the item's next link taken, until a node at the item's end
// point.  The first node is crossed to its twin only when the walk comes off
// a link (used): a first node found among the item's own links is already
// on the item's side of a border.  The visitor sees each link with its
// direction; returning false ends the walk early (true result).  False on a
// read failure, a node without a link of the item, or a walk past the
// item's length and slack.
template <typename Visit>
bool walk_item(const gvm_rp_item& item, gvm_mdb_node_pos node, const gvm_mdb_link_attr* used, Visit&& visit) {
    // prev is the link the walk arrived by. It starts as a copy of used, so a caller's link is
    // excluded at the first node just as later links are at theirs.
    gvm_mdb_link_attr prev{};
    bool have_prev = used != nullptr;
    if (used) prev = *used;
    // The sum is kept in 64 bits so that adding the slack to a long item cannot overflow. This
    // limit and the cap on the number of links both end a walk that circles without meeting the
    // end point.
    const int64_t limit = int64_t{gvm_rp_item_length(item)} + GVM_RG_ITEM_WALK_SLACK_M;
    int64_t walked = 0;
    for (int32_t links = 0; links < GVM_RG_ITEM_WALK_LINKS; ++links) {
        // The end is recognised by exact coordinates, and the test comes before any link is read.
        // A walk that starts on the item's end point therefore succeeds without a single visit.
        if (node.x == item.x && node.y == item.y) return true;
        gvm_mdb_node_pos at = node;
        if (have_prev && gvm_rg_get_twin_node(&node, &at) != 0) return false;
        gvm_mdb_link_ref refs[k_node_links + 1];
        int32_t count = 0;
        const int32_t r = gvm_mdb_links_at_node(at.parcel, static_cast<int32_t>(gvm_node_number(at.attr)), k_node_links,
                                                &count, refs);
        // An error status is tolerated when the list came back full: the first 16 links are usable
        // even if the node has more. An error with fewer entries is a real failure.
        if (r != GVM_MDB_OK && count < k_node_links) return false;
        if (count > k_node_links) count = k_node_links;
        int32_t kept = 0;
        for (int32_t i = 0; i < count; ++i) {
            // Without this, the link just travelled would still match the item and the walk could
            // turn straight back. The remaining references are packed to the front because the
            // match call takes a plain count.
            if (have_prev && refs[i].parcel == prev.parcel && refs[i].link == prev.link) continue;
            refs[kept++] = refs[i];
        }
        gvm_mdb_link_attr next{};
        if (gvm_rg_match_route_item_link(kept, refs, &item, &next) != 0) return false;
        const uint32_t number = gvm_node_number(at.attr);
        // The matched link has to touch the current node in the same parcel. If it does not,
        // neither its direction nor its far node could be worked out from this node's number.
        if (next.parcel != at.parcel || (next.start_node != number && next.end_node != number)) return false;
        // Direction 0 means travel from the link's start node to its end node, 1 the reverse. A
        // link with both ends on this node gets 0.
        const uint16_t dir = next.start_node == number ? 0 : 1;
        walked += link_length(next);
        // The limit is tested before the visit, so the visitor does not see the link that exceeds
        // it. Links visited earlier have already taken effect, and callers must discard those
        // results when the walk returns false.
        if (walked > limit) return false;
        if (!visit(next, dir)) return true;
        // The next node is the one opposite to where the link was entered: the end node for
        // direction 0, the start node for direction 1.
        if (!node_of_link(next, dir == 0, &node)) return false;
        prev = next;
        have_prev = true;
    }
    return false;
}

}  // namespace

// Exposes walk_item through a plain callback with a user pointer. No previous link is given, so
// the starting node is used as it stands, without crossing to its twin, and no link is excluded
// there.
bool gvm_rg_walk_item_links(const gvm_rp_item& item, const gvm_mdb_node_pos& node, gvm_rg_item_link_visit visit,
                            void* user) {
    if (!visit) return false;
    return walk_item(item, node, nullptr,
                     [&](const gvm_mdb_link_attr& link, uint16_t direction) { return visit(user, link, direction); });
}

// Measures along the shape from a point lying on the given segment to the end reached in the given
// direction. With four points and segment 1, direction 0 adds point to vertex 2 and vertex 2 to 3,
// while direction 1 adds vertex 1 to point and vertex 0 to 1. Missing points give 0.
int32_t gvm_rg_distance_to_link_end(int32_t count, const int32_t* points, int32_t x, int32_t y, int32_t segment,
                                    uint32_t direction) {
    if (!points || count <= 0) return 0;
    // A single vertex forms no segment, so the result is the straight distance to it. Handling it
    // here also keeps count - 2 from becoming negative in the clamp below.
    if (count == 1) return static_cast<int32_t>(std::llround(gvm_geo_distance_double(x, y, points[0], points[1])));
    // An out-of-range segment is pulled to the nearest valid one, which keeps both vertices of the
    // segment inside the array.
    if (segment < 0) segment = 0;
    if (segment > count - 2) segment = count - 2;
    double sum = 0;
    if (direction == 0) {
        sum = gvm_geo_distance_double(x, y, points[2 * (segment + 1)], points[2 * (segment + 1) + 1]);
        for (int32_t i = segment + 1; i < count - 1; ++i)
            sum += gvm_geo_distance_double(points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3]);
    } else {
        sum = gvm_geo_distance_double(points[2 * segment], points[2 * segment + 1], x, y);
        for (int32_t i = 0; i < segment; ++i)
            sum += gvm_geo_distance_double(points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3]);
    }
    // Rounding once, after summing in double, avoids building up an error per segment on shapes
    // with many short pieces.
    return static_cast<int32_t>(std::llround(sum));
}

// Scales the item's time by the share of its length, assuming an even speed over the item. A part
// of 250 on an item of length 1000 and time 90 gives 22, as the division truncates. The product is
// formed in 64 bits, and a zero length gives 0 instead of a division by zero.
uint32_t gvm_rg_item_part_time(const gvm_rp_item& item, uint32_t part) {
    const uint32_t length = gvm_rp_item_length(item);
    return length ? static_cast<uint32_t>(uint64_t{part} * gvm_rp_item_time(item) / length) : 0;
}

// Looks for an item that contains the car's link and from which the item's end can be reached in
// the car's direction. The first such item wins. A match whose walk fails is kept as a fallback,
// and a later match overwrites it. Output pointers may be null, and they are left untouched when
// -1 is returned.
int32_t gvm_rg_locate_car_on_route(const gvm_car_state* car, const gvm_rp_route_header* route, int32_t first_leg,
                                   int32_t* leg, int32_t* item, int32_t* to_link_end, int32_t* item_to_link_end,
                                   uint16_t* direction) {
    if (!car || !route) return -1;
    gvm_mdb_link_attr link{};
    if (gvm_mdb_read_link_attributes(car->parcel, car->link, &link) != GVM_MDB_OK) return -1;
    // The car's direction flag decides which node lies ahead, and that node is where the walk to
    // the item's end begins.
    const bool along = (car->flags & GVM_CAR_DIRECTION) != 0;
    gvm_mdb_node_pos far{};
    if (!node_of_link(link, along, &far)) return -1;
    const gvm_mdb_link_ref self{link.link, 0, 0, link.parcel};
    bool found = false;
    for (int32_t l = first_leg < 0 ? 0 : first_leg; l < static_cast<int32_t>(route->leg_count); ++l) {
        int32_t count = 0;
        const gvm_rp_item* items = items_of(route, l, &count);
        for (int32_t i = 0; items && i < count; ++i) {
            // With the car's link as the sole candidate, the match call serves as a membership
            // test; the matched attributes are not needed.
            if (gvm_rg_match_route_item_link(1, &self, &items[i], nullptr) != 0) continue;
            int32_t rest = 0;
            // The car's link is passed as already used, so the walk cannot go back over it and its
            // first node is crossed to the twin at a parcel border. rest gathers the length of the
            // item beyond the car's link.
            const bool walked = walk_item(items[i], far, &link, [&](const gvm_mdb_link_attr& a, uint16_t) {
                rest += static_cast<int32_t>(link_length(a));
                return true;
            });
            // The remaining distance on the car's link, by the car's segment.
            shape_points shape(link);
            if (!shape.pts) continue;
            if (leg) *leg = l;
            if (item) *item = i;
            if (to_link_end)
                *to_link_end = gvm_rg_distance_to_link_end(shape.count, shape.pts, car->x, car->y, car->shape_index,
                                                           along ? 0 : 1);
            const auto length = static_cast<int32_t>(gvm_rp_item_length(items[i]));
            // This is the distance from the item's start to the far end of the car's link. An item
            // of 1200 with 300 beyond that link gives 900. The result is held at 0 if the link
            // lengths add up to more than the item, and a failed walk gives the full item length
            // because rest is then incomplete.
            if (item_to_link_end) *item_to_link_end = walked ? (length > rest ? length - rest : 0) : length;
            if (direction) *direction = along ? 0 : 1;
            found = true;
            // A completed walk settles the search. Otherwise the loop goes on, since the same link
            // may also belong to a later item that fits the car's direction.
            if (walked) return 0;
        }
    }
    return found ? 0 : -1;
}

// Finds the link, direction and point where the leg starts. An item whose own link can be read
// directly takes its values from the leg record; otherwise the item's level-1 links are walked to
// find the one nearest the leg's start point. Output pointers may be null, and nothing is written
// on failure.
int32_t gvm_rg_locate_route_start(const gvm_rp_route_header* route, int32_t leg, int32_t item, gvm_mdb_link_attr* link,
                                  uint16_t* direction, gvm_point* start, int16_t* segment, int32_t* to_link_end,
                                  int32_t* item_to_link_end) {
    int32_t count = 0;
    const gvm_rp_item* items = items_of(route, leg, &count);
    if (!items || item < 0 || item >= count) return -1;
    const gvm_rp_leg& lg = route->legs[leg];
    const gvm_rp_item& it = items[item];
    const gvm_point p{lg.start_x, lg.start_y};
    if (gvm_rg_item_lacks_level_network(&it) == 0) {
        gvm_mdb_link_attr a{};
        if (gvm_mdb_read_link_attributes(it.parcel, it.link, &a) != GVM_MDB_OK) return -1;
        // The item's flag gives a first direction. The item's node overrides it when it matches
        // exactly one end of the link: a match with the end node means 0, with the start node 1.
        // If it matches both ends or neither, the flag stands.
        uint16_t dir = (it.time_word & GVM_RP_ITEM_DIRECTION) ? 1 : 0;
        if (it.node == a.end_node && it.node != a.start_node) dir = 0;
        if (it.node == a.start_node && it.node != a.end_node) dir = 1;
        if (link) *link = a;
        if (direction) *direction = dir;
        if (start) *start = p;
        if (segment) *segment = static_cast<int16_t>(lg.start_point);
        if (to_link_end) *to_link_end = static_cast<int32_t>(lg.start_length);
        if (item_to_link_end) *item_to_link_end = static_cast<int32_t>(gvm_rp_item_length(it));
        return 0;
    }
    // The item's level-1 links walked from its first node: the item's start
    // is the leg's first node for the first item, else the previous item's end.
    const int32_t sx = item == 0 ? lg.node_x : items[item - 1].x;
    const int32_t sy = item == 0 ? lg.node_y : items[item - 1].y;
    uint32_t np = 0;
    uint16_t nn = 0;
    // The walk needs a node identity, not just coordinates, so the node is looked up on the item's
    // own parcel and link. Its parcel may differ from the item's, hence the separate output.
    if (gvm_mdb_find_node_at_point(it.parcel, it.link, sx, sy, &np, &nn) != GVM_MDB_OK) return -1;
    gvm_mdb_node_pos node{};
    if (gvm_rg_get_node(np, nn, &node) != GVM_MDB_OK) return -1;
    struct best_link {
        gvm_mdb_link_attr link{};
        uint16_t direction = 0;
        gvm_point foot{};
        int32_t segment = 0;
        int32_t to_end = 0;
        int32_t up_to_end = 0;
        // The maximum value marks that no link has been measured yet. It makes the first link win
        // the comparison and is tested again after the walk.
        int32_t distance = std::numeric_limits<int32_t>::max();
    } best;
    int32_t sum = 0;
    bool failed = false;
    const bool walked = walk_item(it, node, nullptr, [&](const gvm_mdb_link_attr& a, uint16_t dir) {
        // The current link is added before it is judged, so up_to_end reaches to that link's far
        // end. With links of 400, 300 and 500 and the second one nearest, it is 700.
        sum += static_cast<int32_t>(link_length(a));
        shape_points shape(a);
        if (!shape.pts || shape.count < 1) {
            // Returning false makes walk_item report success, as for any early stop. The flag is
            // what tells a shape that could not be read from a deliberate end.
            failed = true;
            return false;
        }
        gvm_point foot{};
        int32_t seg = 0;
        gvm_geo_nearest_point_on_polyline(shape.count, reinterpret_cast<const gvm_point*>(shape.pts), p, &foot, &seg);
        const int32_t d = gvm_geo_planar_distance(p.x, p.y, foot.x, foot.y);
        // The strict comparison keeps the earlier link when two are equally near, as when the
        // point projects onto the node they share.
        if (d < best.distance) {
            best.link = a;
            best.direction = dir;
            best.foot = foot;
            best.segment = seg;
            best.to_end = gvm_rg_distance_to_link_end(shape.count, shape.pts, foot.x, foot.y, seg, dir);
            best.up_to_end = sum;
            best.distance = d;
        }
        // The walk stops once a link passes closer than the threshold, so links further on are not
        // compared, even if one would be nearer still.
        return d >= GVM_RG_START_NEAR_UNITS;
    });
    if (!walked || failed || best.distance == std::numeric_limits<int32_t>::max()) return -1;
    if (link) *link = best.link;
    if (direction) *direction = best.direction;
    if (start) *start = best.foot;
    if (segment) *segment = static_cast<int16_t>(best.segment);
    if (to_link_end) *to_link_end = best.to_end;
    if (item_to_link_end) *item_to_link_end = best.up_to_end;
    return 0;
}

// Sums the planned route from its start to its end, independent of the car. A leg counts the start
// part of its first item, its middle items whole and the end part of its last item. The results
// are stored at the very end, so an early return leaves both totals at 0.
void gvm_rg_compute_route_totals(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!g) return;
    g->route_total_length = 0;
    g->route_total_time = 0;
    if (!st || !gvm_rp_route_present(*st)) return;
    const gvm_rp_route_header& route = st->view.header;
    uint64_t length = 0, time = 0;
    for (uint32_t l = 0; l < route.leg_count && l < GVM_RP_MAX_LEGS; ++l) {
        const gvm_rp_leg& lg = route.legs[l];
        const gvm_rp_item* items = gvm_rp_items_of_leg(*st, lg);
        const uint32_t count = gvm_rp_leg_item_count(lg);
        if (!items || count == 0) continue;
        const gvm_rp_item& first = items[0];
        const gvm_rp_item& last = items[count - 1];
        // The time of a partial item is a share of its length, so a zero length at either end of a
        // leg cannot be used. Totals for the whole route are then given up, including the legs
        // already summed.
        if (gvm_rp_item_length(first) == 0 || gvm_rp_item_length(last) == 0) return;
        length += lg.start_length;
        time += gvm_rg_item_part_time(first, lg.start_length);
        for (uint32_t i = 1; i + 1 < count; ++i) {
            length += gvm_rp_item_length(items[i]);
            time += gvm_rp_item_time(items[i]);
        }
        length += lg.end_length;
        time += gvm_rg_item_part_time(last, lg.end_length);
        // Start part plus end part counts the whole item once too often. With an item of 1000, a
        // start part of 700 and an end part of 600, the leg is 700 + 600 - 1000 = 300. The min
        // keeps the unsigned sums from wrapping below zero.
        if (count == 1) {
            // The start and end parts overlap on the one item.
            length -= std::min<uint64_t>(length, gvm_rp_item_length(first));
            time -= std::min<uint64_t>(time, gvm_rp_item_time(first));
        }
    }
    g->route_total_length = static_cast<uint32_t>(length);
    g->route_total_time = static_cast<uint32_t>(time);
}

// Stores, for the leg at the ring's tail and those after it, the length and time from the car to
// that leg's end. The values are cumulative, not per leg. The ring supplies the part up to its
// last entry and the route items supply the rest, so the ring has to be current. Entries of
// earlier legs are not touched.
void gvm_rg_compute_leg_remaining(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!g || !st || !gvm_rp_route_present(*st)) return;
    const gvm_rg_ring_entry* t = gvm_rg_ring_last(&g->ring);
    if (!t) return;
    const gvm_rp_route_header& route = st->view.header;
    const auto l = static_cast<int32_t>(gvm_rg_ring_leg(*t));
    const auto i = static_cast<int32_t>(gvm_rg_ring_item(*t));
    const auto legs = static_cast<int32_t>(std::min<uint32_t>(route.leg_count, GVM_RP_MAX_LEGS));
    if (l >= legs) return;
    const gvm_rp_item* items = gvm_rp_items_of_leg(*st, route.legs[l]);
    const auto count = static_cast<int32_t>(gvm_rp_leg_item_count(route.legs[l]));
    if (!items || i >= count || gvm_rp_item_length(items[i]) == 0) return;
    const int32_t remainder = g->ring.item_remainder > 0 ? g->ring.item_remainder : 0;
    // The ring's total plus the unfilled rest of its last item reaches the end of that item. With
    // a total of 3000 and a remainder of 500 on item 2 of five, this gives 3500; adding item 3 of
    // 800 and an end part of 200 then makes 4500.
    uint64_t length = static_cast<uint32_t>(remainder) + static_cast<uint32_t>(std::max(g->ring.total_length, 0));
    uint64_t time = gvm_rg_item_part_time(items[i], static_cast<uint32_t>(remainder)) + g->ring.total_time;
    g->leg_remaining_length[l] = static_cast<uint32_t>(length);
    g->leg_remaining_time[l] = static_cast<uint32_t>(time);
    if (l == legs - 1 && i + 1 >= count - 1) return;
    for (int32_t k = l; k < legs; ++k) {
        const gvm_rp_leg& lg = route.legs[k];
        const gvm_rp_item* its = gvm_rp_items_of_leg(*st, lg);
        const auto n = static_cast<int32_t>(gvm_rp_leg_item_count(lg));
        // Stops at the first leg that cannot be measured. Later legs build on its sum, so they
        // keep the values they had before.
        if (!its || n == 0 || gvm_rp_item_length(its[0]) == 0 || gvm_rp_item_length(its[n - 1]) == 0) return;
        int32_t from = i + 1;
        if (k > l) {
            // A later leg continues from the sum stored for the leg before it, which is why the
            // legs must be handled in ascending order. Its first item contributes just the start
            // part, so the middle items begin at index 1.
            length = g->leg_remaining_length[k - 1] + uint64_t{lg.start_length};
            time = g->leg_remaining_time[k - 1] + uint64_t{gvm_rg_item_part_time(its[0], lg.start_length)};
            from = 1;
        }
        if (k == l && i >= n - 1) continue;  // the leg's end is already in the ring
        for (int32_t j = from; j < n - 1; ++j) {
            length += gvm_rp_item_length(its[j]);
            time += gvm_rp_item_time(its[j]);
        }
        length += lg.end_length;
        time += gvm_rg_item_part_time(its[n - 1], lg.end_length);
        g->leg_remaining_length[k] = static_cast<uint32_t>(length);
        g->leg_remaining_time[k] = static_cast<uint32_t>(time);
    }
}

namespace {

// The two shifts address neighbouring fields of an item's time_word: the code occupies the top
// five bits, 27 to 31, and the road type the four bits below, 23 to 26.
constexpr uint32_t k_facility_code_shift = 27;
constexpr uint32_t k_road_type_shift = 23;
constexpr uint32_t k_road_type_through = 4;  // a road type the far search passes over
constexpr uint32_t k_code_facility = 7;
constexpr uint32_t k_code_fork = 3;
constexpr uint32_t k_code_exit = 5;

uint32_t facility_code(const gvm_rp_item& it) { return (it.time_word >> k_facility_code_shift) & 0x1F; }
uint32_t road_type(const gvm_rp_item& it) { return (it.time_word >> k_road_type_shift) & 0xF; }
uint32_t link_kind(const gvm_mdb_link_attr& a) { return a.word_b & 0xF; }
bool kind_3_5_7(uint32_t kind) { return kind == 3 || kind == 5 || kind == 7; }

// Matches the arrival at the end of the last leg. The far search gives that one sub type 0, while
// the arrival at the end of leg 0 of a two-leg route gets 1 and is therefore not the destination.
bool is_destination(const gvm_rg_maneuver& m) {
    return m.head.type == GVM_RG_TYPE_ARRIVAL && (m.head.sub_type & 0x1FF) == 0;
}

// The next route position after (leg, item); false at the route's end.
bool next_position(const gvm_rp_state& st, const gvm_rp_route_header& route, int32_t* leg, int32_t* item) {
    if (*item + 1 < static_cast<int32_t>(gvm_rp_leg_item_count(route.legs[*leg]))) {
        ++*item;
        return true;
    }
    for (int32_t l = *leg + 1; l < static_cast<int32_t>(std::min<uint32_t>(route.leg_count, GVM_RP_MAX_LEGS)); ++l) {
        if (gvm_rp_items_of_leg(st, route.legs[l]) && gvm_rp_leg_item_count(route.legs[l]) > 0) {
            *leg = l;
            *item = 0;
            return true;
        }
    }
    return false;
}

// A fork or exit item at its three-link node: the sign text into out
// (GVM_RG_TEXT_BYTES); false when the item is skipped.
bool fork_text(const gvm_rp_state& st, const gvm_rp_route_header& route, int32_t leg, int32_t item,
               const gvm_mdb_node_pos& node, uint8_t* out) {
    // Room for four links lets a node with more than three be told apart from one with exactly
    // three.
    gvm_mdb_link_ref refs[4];
    int32_t count = 0;
    if (gvm_mdb_links_at_node(node.parcel, static_cast<int32_t>(gvm_node_number(node.attr)), 4, &count, refs) !=
            GVM_MDB_OK ||
        count != 3)
        return false;
    const gvm_rp_item& it = gvm_rp_items_of_leg(st, route.legs[leg])[item];
    gvm_mdb_link_attr own{}, on{};
    if (gvm_rg_match_route_item_link(3, refs, &it, &own) != 0) return false;
    int32_t nl = leg, ni = item;
    bool have_on = false;
    // The next item may belong to the following leg. If there is none, or it does not leave by
    // this node, have_on stays false and the onward link plays no part in the choices below.
    if (next_position(st, route, &nl, &ni)) {
        const gvm_rp_item& next = gvm_rp_items_of_leg(st, route.legs[nl])[ni];
        have_on = gvm_rg_match_route_item_link(3, refs, &next, &on) == 0;
    }
    // The third link: neither the item's own nor the one the route goes on by.
    const gvm_mdb_link_ref* third = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const bool is_own = refs[i].parcel == own.parcel && refs[i].link == own.link;
        const bool is_on = have_on && refs[i].parcel == on.parcel && refs[i].link == on.link;
        // There is no break, so if the onward link is unknown and two links remain, the later one
        // in the list is taken.
        if (!is_own && !is_on) third = &refs[i];
    }
    if (!third) return false;
    gvm_mdb_link_attr t{};
    if (gvm_mdb_read_link_attributes(third->parcel, third->link, &t) != GVM_MDB_OK) return false;
    const uint32_t kind = link_kind(t);
    if (kind == 4) return false;
    std::memset(out, 0, GVM_RG_TEXT_BYTES);
    // The sign is read from the third link when its kind is 3, 5 or 7, or when no onward link is
    // known. In the other cases it comes from the link the route continues on.
    const gvm_mdb_link_attr& from = kind_3_5_7(kind) || !have_on ? t : on;
    gvm_rg_get_link_sign_text(from.parcel, from.link, 0, out, static_cast<int16_t>(GVM_RG_TEXT_BYTES));
    // The text counts as empty when its first two bytes are both zero. An empty text drops the
    // item, except for kinds 3, 5 and 7, which are reported without a sign.
    const bool empty = out[0] == 0 && out[1] == 0;
    return !empty || kind_3_5_7(kind);
}

}  // namespace

// Searches the route beyond what has been found so far for the next facility, fork, exit or leg
// end. It first sets up a position with the distance and time from the car to the end of that
// item, then walks on item by item. out is written on success only; -1 means nothing was found or
// the state is unusable.
int32_t gvm_rg_find_far_item(gvm_app_context* ctx, int32_t mode, gvm_rg_maneuver* out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!g || !st || !out || !gvm_rp_route_present(*st)) return -1;
    const gvm_rp_route_header& route = st->view.header;
    const auto legs = static_cast<int32_t>(std::min<uint32_t>(route.leg_count, GVM_RP_MAX_LEGS));
    const auto item_at = [&](int32_t l, int32_t i) -> const gvm_rp_item* {
        if (l < 0 || l >= legs) return nullptr;
        const gvm_rp_item* its = gvm_rp_items_of_leg(*st, route.legs[l]);
        return its && i >= 0 && i < static_cast<int32_t>(gvm_rp_leg_item_count(route.legs[l])) ? &its[i] : nullptr;
    };
    int32_t leg = 0, item = 0;
    int64_t distance = 0, time = 0;
    gvm_rg_ring& ring = g->ring;
    // With the two counts equal, the search starts from the ring at its scan position. Otherwise
    // it continues from the last valid maneuver, whose own distance and time already cover the way
    // there.
    if (g->found_count == g->valid_count) {
        const gvm_rg_maneuver& ref = g->slots[g->found_count > 0 ? g->found_count - 1 : GVM_RG_SLOT_SEARCH];
        if (is_destination(ref)) return -1;
        const int16_t s = ring.scan_start < 0 ? int16_t{0} : ring.scan_start;
        const gvm_rg_ring_entry* e = gvm_rg_ring_at(&ring, s);
        if (!e) return -1;
        // Entries up to and including the scan position are summed. The loop further down adds
        // those after it that belong to the same route item, so that the sum ends where the item
        // ends.
        for (int16_t i = 0; i <= s; ++i) {
            const gvm_rg_ring_entry& x = *gvm_rg_ring_at(&ring, i);
            distance += gvm_rg_ring_length(x);
            time += gvm_rg_ring_time(x);
        }
        leg = static_cast<int32_t>(gvm_rg_ring_leg(*e));
        item = static_cast<int32_t>(gvm_rg_ring_item(*e));
        int16_t i = static_cast<int16_t>(s + 1);
        for (; i < ring.live_count; ++i) {
            const gvm_rg_ring_entry& x = *gvm_rg_ring_at(&ring, i);
            if (static_cast<int32_t>(gvm_rg_ring_leg(x)) != leg || static_cast<int32_t>(gvm_rg_ring_item(x)) != item)
                break;
            distance += gvm_rg_ring_length(x);
            time += gvm_rg_ring_time(x);
        }
        const gvm_rp_item* it = item_at(leg, item);
        if (!it) return -1;
        // The item's remainder is added only if the item ran up to the last ring entry. If another
        // item follows in the ring, the whole item has been counted already.
        if (i == ring.live_count && ring.item_remainder > 0) {
            distance += ring.item_remainder;
            time += gvm_rg_item_part_time(*it, static_cast<uint32_t>(ring.item_remainder));
        }
    } else {
        const gvm_rg_maneuver& ref = g->slots[g->valid_count > 0 ? g->valid_count - 1 : 0];
        if (is_destination(ref)) return -1;
        distance = int64_t{ref.head.distance} + ref.tail.pending_length;
        time = int64_t{ref.head.time} + ref.tail.pending_time;
        leg = ref.tail.leg;
        item = ref.tail.start_index;
        // After a via arrival the route goes on at the next leg's first item, of which only the
        // start part lies ahead. Adding its full length would count road before the leg's start
        // point.
        if (ref.head.type == GVM_RG_TYPE_ARRIVAL) {
            ++leg;
            item = 0;
            const gvm_rp_item* first = item_at(leg, 0);
            if (!first) return -1;
            distance += route.legs[leg].start_length;
            time += gvm_rg_item_part_time(*first, route.legs[leg].start_length);
        } else {
            // The walk goes on after the reference's item.
            if (!next_position(*st, route, &leg, &item)) return -1;
            const gvm_rp_item* it = item_at(leg, item);
            if (!it) return -1;
            distance += gvm_rp_item_length(*it);
            time += gvm_rp_item_time(*it);
        }
    }
    // Walk the route items from the starting one (already counted).
    for (bool first = true;; first = false) {
        if (!first) {
            if (!next_position(*st, route, &leg, &item)) return -1;
            const gvm_rp_item* nx = item_at(leg, item);
            if (!nx) return -1;
            distance += gvm_rp_item_length(*nx);
            time += gvm_rp_item_time(*nx);
        }
        const gvm_rp_item* it = item_at(leg, item);
        if (!it) return -1;
        // Items outside class 3 end the search unless their road type is 4. Such items are passed
        // over, but their length and time still count because the step above adds them before this
        // test.
        if (gvm_rg_road_class_of_item(it) != GVM_RG_CLASS_3) {
            if (road_type(*it) != k_road_type_through) return -1;
            continue;
        }
        // Zero initialisation leaves the pending length and time at 0, which suits a distance that
        // already reaches the item's end.
        gvm_rg_maneuver m{};
        m.head.turn_class = GVM_RG_TURN_NONE;
        m.tail.maneuver_code = 7;
        m.tail.leg = static_cast<int16_t>(leg);
        m.tail.junction_index = static_cast<int16_t>(item);
        m.tail.start_index = static_cast<int16_t>(item);
        m.tail.exit_index = static_cast<int16_t>(item + 1);
        m.head.x = it->x;
        m.head.y = it->y;
        const uint32_t code = facility_code(*it);
        bool made = false;
        // The facility code is accepted in either mode, whereas the fork and exit codes need mode
        // 0. The node must have exactly three links; if it does not, the item can still become an
        // arrival below when it is the last of its leg.
        if (code == k_code_facility || (mode == 0 && (code == k_code_fork || code == k_code_exit))) {
            gvm_mdb_node_pos node{};
            gvm_mdb_link_ref refs[k_node_links + 1];
            int32_t n = 0;
            if (gvm_rg_node_of_route_item(it, &node) == 0 &&
                gvm_mdb_links_at_node(node.parcel, static_cast<int32_t>(gvm_node_number(node.attr)), k_node_links, &n,
                                      refs) == GVM_MDB_OK &&
                n == 3) {
                if (code == k_code_facility) {
                    m.head.type = GVM_RG_TYPE_FACILITY;
                    gvm_rg_get_node_name(&node, m.head.text, GVM_RG_TEXT_BYTES);
                    made = true;
                } else if (fork_text(*st, route, leg, item, node, m.head.text)) {
                    m.head.type = GVM_RG_TYPE_FORK;
                    m.head.sub_type = code;
                    made = true;
                }
            }
        }
        if (!made && item == static_cast<int32_t>(gvm_rp_leg_item_count(route.legs[leg])) - 1) {
            // Mode 1 does not report the final destination, though via arrivals are still
            // produced.
            if (mode == 1 && leg == legs - 1) return -1;
            const gvm_rp_leg& lg = route.legs[leg];
            // The item was counted up to its end, but the leg stops at the end part, so the
            // difference is taken off. A distance of 5000 with a last item of 1200 and an end part
            // of 300 becomes 4100.
            distance += int64_t{lg.end_length} - gvm_rp_item_length(*it);
            time += int64_t{gvm_rg_item_part_time(*it, lg.end_length)} - gvm_rp_item_time(*it);
            // fork_text may have written into the buffer before it declined the item, so the text
            // is cleared for the arrival.
            std::memset(&m.head.text, 0, sizeof m.head.text);
            m.head.type = GVM_RG_TYPE_ARRIVAL;
            m.head.sub_type = leg == legs - 1 ? 0u : static_cast<uint32_t>(leg + 1);
            m.head.x = lg.end_x;
            m.head.y = lg.end_y;
            // There is no following item in this leg, so the exit index stays on the last item
            // instead of pointing one past it.
            m.tail.exit_index = static_cast<int16_t>(item);
            gvm_rg_route_point_name(leg, m.head.next_road_name, GVM_RG_NAME_BYTES);
            made = true;
        }
        if (!made) continue;
        m.head.distance = static_cast<int32_t>(distance);
        m.head.time = static_cast<int32_t>(time);
        *out = m;
        return 0;
    }
}
