// The route-link ring filled from the planned route: refill from the car or
// the route's start, extension link by link (a leg's end cut at the foot
// point of its end point), and the advance as the car moves on.
#include "engine/nav/guidance/route_fill.h"

#include <algorithm>
#include <limits>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_state.h"

namespace {

// Leg progress span: bits 0-14 first ring index, 15-29 last, 30-31 state.
uint32_t span_first(uint32_t s) { return s & 0x7FFF; }
uint32_t span_last(uint32_t s) { return (s >> 15) & 0x7FFF; }
uint32_t span_state(uint32_t s) { return s >> 30; }
// The masks keep each index to 15 bits and the state to 2, so an oversized value cannot run into
// its neighbour.
uint32_t make_span(uint32_t first, uint32_t last, uint32_t state) {
    return (first & 0x7FFF) | (last & 0x7FFF) << 15 | (state & 3) << 30;
}

uint32_t link_length(const gvm_mdb_link_attr& a) { return (a.word_b >> 4) & 0x7FFFF; }

// The length is passed apart from the link's attributes because an entry may cover only part of
// its link: from the car onward, or from a via point in mid-link.
gvm_rg_ring_entry entry_of(const gvm_mdb_link_attr& a, uint32_t direction, int32_t leg, int32_t item, uint32_t length) {
    gvm_rg_ring_fields f{};
    f.parcel = a.parcel;
    f.link = a.link;
    f.direction = direction;
    f.item = static_cast<uint32_t>(item);
    f.leg = static_cast<uint32_t>(leg);
    f.length = length;
    f.speed = a.word_b >> 24;
    f.kind = a.word_b & 0xF;
    f.attributes = (a.word_c >> 26) & 7;
    f.nibble = a.word_a & 0xF;
    f.class3 = (a.word_a >> 16) & 1;
    return gvm_rg_ring_pack(f);
}

// Owns the shape buffer and frees it on every return path. Copying is forbidden because two owners
// would free the same buffer. pts stays null when nothing could be read, so test it before use.
struct shape_points {
    int32_t* pts = nullptr;
    int32_t count = 0;
    explicit shape_points(const gvm_mdb_link_attr& link) { pts = gvm_rg_read_link_shape(&link, &count); }
    ~shape_points() {
        if (pts) gvm_mdb_free(pts);
    }
    shape_points(const shape_points&) = delete;
    shape_points& operator=(const shape_points&) = delete;
};

bool far_node_of(const gvm_mdb_link_attr& a, uint32_t direction, gvm_mdb_node_pos* out) {
    return gvm_rg_get_node(a.parcel, direction == 0 ? a.end_node : a.start_node, out) == GVM_MDB_OK;
}

// The junction node at which the next link is entered: the far node, or its
// twin when the next link is another link or in another parcel.  The
// direction of the next link; false when the node is not one of its nodes.
bool enter_link(const gvm_mdb_node_pos& far, const gvm_mdb_link_attr& current, const gvm_mdb_link_attr& next,
                uint32_t* direction) {
    // Starting from far matters: for a node that is no border node gvm_rg_get_twin_node succeeds
    // without writing its output, and the junction is then the far node itself.
    gvm_mdb_node_pos junction = far;
    if ((next.parcel != current.parcel || next.link != current.link) && gvm_rg_get_twin_node(&far, &junction) != 0)
        return false;
    const uint32_t number = gvm_node_number(junction.attr);
    // Node numbers are compared only once the parcels agree, since a number has meaning within its
    // own parcel. A link with both ends at this node is taken as entered from its start.
    if (junction.parcel != next.parcel || (number != next.start_node && number != next.end_node)) return false;
    *direction = number == next.start_node ? 0 : 1;
    return true;
}

// Bounds leg and item numbers in one place: an index outside the route gives null or a count of 0,
// so a non-null item also proves that the leg may be used as an index into route.legs.
struct route_access {
    gvm_rp_state* st;
    const gvm_rp_route_header& route;
    const gvm_rp_item* items(int32_t leg, int32_t* count) const {
        *count = 0;
        if (leg < 0 || leg >= static_cast<int32_t>(std::min<uint32_t>(route.leg_count, GVM_RP_MAX_LEGS)))
            return nullptr;
        const gvm_rp_item* its = gvm_rp_items_of_leg(*st, route.legs[leg]);
        if (its) *count = static_cast<int32_t>(gvm_rp_leg_item_count(route.legs[leg]));
        return its;
    }
    const gvm_rp_item* item(int32_t leg, int32_t i) const {
        int32_t n = 0;
        const gvm_rp_item* its = items(leg, &n);
        return its && i >= 0 && i < n ? &its[i] : nullptr;
    }
    int32_t item_count(int32_t leg) const {
        int32_t n = 0;
        items(leg, &n);
        return n;
    }
};

// Metres of a leg's first item covered once its first entry (of `length`
// metres) has been travelled: the part before the leg's start plus the entry.
int32_t covered_at_leg_start(const gvm_rp_item& first, const gvm_rp_leg& leg, uint32_t length) {
    // Widened to 64 bits so that a start length greater than the item goes negative and is
    // clamped, not wrapped. An item of 500 m with 300 m left at the leg's start and an entry of
    // 120 m gives 500 - 300 + 120 = 320 covered.
    const auto item = static_cast<int64_t>(gvm_rp_item_length(first));
    const int64_t c = item - static_cast<int64_t>(leg.start_length) + length;
    return static_cast<int32_t>(std::clamp<int64_t>(c, 0, item));
}

// The direction bit counts too: the same link driven the other way is another link here.
bool same_link(const gvm_rp_item& a, const gvm_rp_item& b) {
    return a.parcel == b.parcel && a.link == b.link &&
           (a.time_word & GVM_RP_ITEM_DIRECTION) == (b.time_word & GVM_RP_ITEM_DIRECTION);
}

}  // namespace

// Returns 2 without a route, -1 on failure and 0 when filled. A non-zero mode starts at the
// route's first leg, 0 at the car. The one first entry is pushed here, and gvm_rg_ring_extend adds
// the rest from it.
int32_t gvm_rg_ring_refill(gvm_app_context* ctx, uint16_t mode) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !gvm_rp_route_present(*st)) return 2;
    if (!g) return -1;
    // The ring is cleared before the start is located, so a failure further down does not bring
    // the former entries back.
    gvm_rg_ring_reset(ctx);
    const gvm_rp_route_header& route = st->view.header;
    const route_access ra{st, route};
    int32_t leg = 0, item = 0, to_end = 0, up_to_end = 0;
    uint16_t direction = 0;
    gvm_mdb_link_attr link{};
    gvm_point start{};
    int16_t segment = 0;
    if (mode != 0) {
        if (gvm_rg_locate_route_start(&route, 0, 0, &link, &direction, &start, &segment, &to_end, &up_to_end) != 0)
            return -1;
    } else {
        const gvm_car_state* car = ctx->car;
        if (!car) return -1;
        int32_t first = 0;
        // Finds the first leg not yet passed, from which the car is then located; with all legs
        // passed there is nothing to fill.
        while (first < static_cast<int32_t>(route.leg_count) &&
               gvm_rp_leg_state(route.legs[first]) == GVM_RP_LEG_PASSED)
            ++first;
        if (first >= static_cast<int32_t>(route.leg_count)) return -1;
        if (gvm_rg_locate_car_on_route(car, &route, first, &leg, &item, &to_end, &up_to_end, &direction) != 0)
            return -1;
        if (gvm_mdb_read_link_attributes(car->parcel, car->link, &link) != GVM_MDB_OK) return -1;
        start = {car->x, car->y};
        segment = car->shape_index;
    }
    const gvm_rp_item* it = ra.item(leg, item);
    gvm_mdb_node_pos far{};
    // The far node is read only as a check, so that no entry is pushed for a link that could not
    // be followed on.
    if (!it || !far_node_of(link, direction, &far)) return -1;
    // The first entry covers just the way from the start to the end of its link, not the whole
    // link; a negative distance counts as 0.
    const gvm_rg_ring_entry first_entry =
        entry_of(link, direction, leg, item, static_cast<uint32_t>(std::max(to_end, 0)));
    if (gvm_rg_ring_push(&g->ring, &first_entry) != 0) return -1;
    gvm_rg_leg_progress& lp = g->ring.legs[leg];
    lp.start_x = start.x;
    lp.start_y = start.y;
    lp.start_segment = segment;
    // The route's own end point stands here for now; gvm_rg_ring_extend replaces it with the foot
    // point on the link once it reaches the leg's end.
    lp.end_x = route.legs[leg].end_x;
    lp.end_y = route.legs[leg].end_y;
    lp.end_segment = static_cast<int16_t>(route.legs[leg].end_point);
    lp.first_length = static_cast<int32_t>(gvm_rg_ring_length(first_entry));
    // A span of 0 means first and last index 0 in state 0, which fits the single entry just
    // pushed.
    lp.span = 0;
    // Metres of the item that lie beyond the last entry. Extend turns it back into the covered
    // part: an item of 800 m covered up to 300 leaves 500, and 800 - 500 gives 300 again.
    g->ring.item_remainder = static_cast<int32_t>(gvm_rp_item_length(*it)) - up_to_end;
    g->ring.leg_count = static_cast<uint16_t>(route.leg_count);
    return gvm_rg_ring_extend(ctx) == 0 ? 0 : -1;
}

// Goes on from the ring's last entry, so the ring must not be empty. leg, item, direction,
// current, far and running describe that entry and move together; each pass either closes a leg or
// steps to one more link. It returns 0 when the route ends, the look-ahead is reached or the ring
// takes no more entries, and -1 when the route cannot be followed.
int32_t gvm_rg_ring_extend(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!g || !st || !gvm_rp_route_present(*st)) return -1;
    gvm_rg_ring& ring = g->ring;
    const gvm_rp_route_header& route = st->view.header;
    const route_access ra{st, route};
    const auto leg_count = static_cast<int32_t>(std::min<uint32_t>(route.leg_count, GVM_RP_MAX_LEGS));
    const gvm_rg_ring_entry* last = gvm_rg_ring_last(&ring);
    if (!last) return -1;
    auto leg = static_cast<int32_t>(gvm_rg_ring_leg(*last));
    auto item = static_cast<int32_t>(gvm_rg_ring_item(*last));
    uint32_t direction = gvm_rg_ring_direction(*last);
    const gvm_rp_item* it = ra.item(leg, item);
    if (!it) return -1;
    int64_t running = static_cast<int64_t>(gvm_rp_item_length(*it)) - ring.item_remainder;
    gvm_mdb_link_attr current{};
    if (gvm_mdb_read_link_attributes(last->parcel, static_cast<int32_t>(gvm_rg_ring_link(*last)), &current) !=
        GVM_MDB_OK)
        return -1;
    gvm_mdb_node_pos far{};
    if (!far_node_of(current, direction, &far)) return -1;
    gvm_point end_point{route.legs[leg].end_x, route.legs[leg].end_y};
    // The nearest foot point of the leg's end found so far, with the number of live entries at
    // that moment, which tells how many entries to keep when the leg is closed.
    struct best_foot {
        int32_t distance = std::numeric_limits<int32_t>::max();
        int16_t live = 0;
        gvm_point foot{};
        int32_t segment = 0;
    } best;
    const int64_t enough = int64_t{g->look_ahead} + GVM_RG_EXTEND_MARGIN_M;
    // Stores what is left of the present item, from which the next call rebuilds running.
    const auto finish = [&]() {
        const gvm_rp_item* cur = ra.item(leg, item);
        ring.item_remainder = cur ? static_cast<int32_t>(static_cast<int64_t>(gvm_rp_item_length(*cur)) - running) : 0;
        return 0;
    };
    for (;;) {
        const int32_t count = ra.item_count(leg);
        it = ra.item(leg, item);
        if (!it) return -1;
        // The leg's end point lies on its last item, which can span several links, so each link of
        // that item is measured against it.
        if (item == count - 1) {
            shape_points shape(current);
            if (!shape.pts) return -1;
            gvm_point foot{};
            int32_t seg = 0;
            gvm_geo_nearest_point_on_polyline(shape.count, reinterpret_cast<const gvm_point*>(shape.pts), end_point,
                                              &foot, &seg);
            const int32_t d = gvm_geo_planar_distance(end_point.x, end_point.y, foot.x, foot.y);
            // Strictly nearer, so at equal distance the earlier link stays. With distances 12, 3
            // and 9 at live counts 7, 8 and 9, the best is 8 and the ninth entry is dropped at the
            // end.
            if (d < best.distance) best = {d, ring.live_count, foot, seg};
            // The item's last link is known by its far node lying exactly at the item's position;
            // until then the walk goes on below.
            if (far.x == it->x && far.y == it->y) {
                // The leg's end: the entries after the best foot point go,
                // and the best entry is cut there.
                while (ring.live_count > best.live) {
                    const gvm_rg_ring_entry* b = gvm_rg_ring_last(&ring);
                    running -= b ? gvm_rg_ring_length(*b) : 0;
                    gvm_rg_ring_pop_back(&ring);
                }
                gvm_rg_ring_entry* e = gvm_rg_ring_last(&ring);
                if (!e) return -1;
                gvm_mdb_link_attr at_end = current;
                // After the popping the last entry may be an earlier link than current, and the
                // foot point must be measured on that entry's own shape.
                if (e->parcel != current.parcel || gvm_rg_ring_link(*e) != current.link) {
                    if (gvm_mdb_read_link_attributes(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), &at_end) !=
                        GVM_MDB_OK)
                        return -1;
                }
                shape_points end_shape(at_end);
                if (!end_shape.pts) return -1;
                const uint32_t e_dir = gvm_rg_ring_direction(*e);
                const int32_t to_end = gvm_rg_distance_to_link_end(end_shape.count, end_shape.pts, best.foot.x,
                                                                   best.foot.y, best.segment, e_dir);
                // Length and time are read before the setters below change the entry, because the
                // totals are corrected by the difference.
                const auto old_length = static_cast<int32_t>(gvm_rg_ring_length(*e));
                const uint32_t old_time = gvm_rg_ring_time(*e);
                // Entries run to the end of their link, so the part beyond the foot point comes
                // off even if the entry began in mid-link: 200 m with the foot 60 m before the end
                // leaves 140.
                const int32_t cut = std::max(old_length - to_end, 0);
                gvm_rg_ring_set_length(*e, static_cast<uint32_t>(cut));
                gvm_rg_ring_set_full_length(*e, static_cast<uint32_t>(cut));
                gvm_rg_ring_set_leg_end(*e, true);
                ring.total_length += cut - old_length;
                ring.total_time -= old_time - gvm_rg_ring_time(*e);
                gvm_rg_leg_progress& lp = ring.legs[leg];
                lp.end_x = best.foot.x;
                lp.end_y = best.foot.y;
                lp.end_segment = static_cast<int16_t>(best.segment);
                // Measured from where the link is entered, not from where the entry begins: a link
                // of 500 m with the foot 60 m before its end gives 440. gvm_rg_ring_advance relies
                // on this to find the car's distance to the via point.
                lp.last_length = std::max(static_cast<int32_t>(link_length(at_end)) - to_end, 0);
                lp.span = make_span(span_first(lp.span), static_cast<uint32_t>(ring.live_count - 1), 1);
                // The ring ends at this leg's end just now, so its totals are the way and time
                // left to that point. They must be taken before entries of the next leg are
                // pushed.
                g->leg_remaining_length[leg] = static_cast<uint32_t>(std::max(ring.total_length, 0));
                g->leg_remaining_time[leg] = ring.total_time;
                const gvm_rp_leg& ended = route.legs[leg];
                const gvm_rp_item* ended_last = ra.item(leg, count - 1);
                ++leg;
                if (leg >= leg_count) {
                    ring.item_remainder = 0;
                    return 0;
                }
                // The next leg begins on the same link at the foot point, or
                // on the route's next link.
                const gvm_rp_item* first = ra.item(leg, 0);
                if (!first || !ended_last) return -1;
                gvm_mdb_node_pos e_far{};
                if (!far_node_of(at_end, e_dir, &e_far)) return -1;
                gvm_point start{};
                int32_t start_segment = 0;
                uint32_t length = 0;
                // A leg ending in mid-link hands over the rest of the link: after the cut to 140 m
                // the new entry gets the remaining 60 m, in the same direction and from the same
                // foot point.
                if (ended.end_at_node == 0) {
                    current = at_end;
                    direction = e_dir;
                    item = 0;
                    length = static_cast<uint32_t>(std::max(to_end, 0));
                    start = best.foot;
                    start_segment = best.segment;
                } else {
                    int32_t sl = leg, si = 0;
                    // When the new leg begins on the link just ended, the search starts at its
                    // first item. Otherwise it starts at the ended leg's last item, so that the
                    // route step itself leads into the new leg.
                    if (!same_link(*first, *ended_last)) {
                        sl = leg - 1;
                        si = count - 1;
                    }
                    gvm_mdb_link_attr next{};
                    if (gvm_rg_next_route_link(&route, 1, &e_far, &at_end, &sl, &si, &next) == 0) return -1;
                    uint32_t entered = 0;
                    if (!enter_link(e_far, at_end, next, &entered)) return -1;
                    // The step must land in the new leg; staying in the ended one would follow a
                    // route position already closed.
                    if (sl != leg) return -1;
                    current = next;
                    direction = entered;
                    item = si;
                    length = link_length(next);
                    shape_points first_shape(next);
                    if (!first_shape.pts || first_shape.count < 1) return -1;
                    // The leg starts at the first shape point in travel direction. With 5 points
                    // entered from the end that is point 4, at pts[8] and pts[9], on segment 3, as
                    // 5 points have only 4 segments.
                    const int32_t k = entered == 0 ? 0 : first_shape.count - 1;
                    start = {first_shape.pts[2 * k], first_shape.pts[2 * k + 1]};
                    start_segment = entered == 0 ? 0 : std::max(first_shape.count - 2, 0);
                }
                if (!far_node_of(current, direction, &far)) return -1;
                const gvm_rp_item* now = ra.item(leg, item);
                if (!now) return -1;
                // Item 0 may have begun before the leg does, so that earlier part counts as
                // covered; a later item has only this entry behind it.
                running = item == 0 ? covered_at_leg_start(*now, route.legs[leg], length) : length;
                gvm_rg_leg_progress& np = ring.legs[leg];
                np.start_x = start.x;
                np.start_y = start.y;
                np.start_segment = static_cast<int16_t>(start_segment);
                np.end_x = route.legs[leg].end_x;
                np.end_y = route.legs[leg].end_y;
                np.end_segment = static_cast<int16_t>(route.legs[leg].end_point);
                np.first_length = static_cast<int32_t>(length);
                np.span = 0;
                const gvm_rg_ring_entry ne = entry_of(current, direction, leg, item, length);
                if (gvm_rg_ring_push(&ring, &ne) != 0) return finish();
                const auto index = static_cast<uint32_t>(ring.live_count - 1);
                np.span = make_span(index, index, 0);
                // The new leg needs a fresh search, or the small distance found for the old end
                // point would beat the links of the new one.
                best = best_foot{};
                end_point = {route.legs[leg].end_x, route.legs[leg].end_y};
                // Starts the pass again without stepping on, because the new leg may end on this
                // very link.
                continue;
            }
        }
        // The route's next link from the far node.
        int32_t nl = leg, ni = item;
        gvm_mdb_link_attr next{};
        if (gvm_rg_next_route_link(&route, 1, &far, &current, &nl, &ni, &next) == 0) return -1;
        // A leg ends only at its end point, never by stepping past it.
        if (nl != leg) return -1;
        // A new route item starts with nothing covered; the same item goes on adding its links to
        // running.
        if (ni != item) {
            item = ni;
            running = 0;
        }
        uint32_t entered = 0;
        if (!enter_link(far, current, next, &entered)) return -1;
        current = next;
        direction = entered;
        if (!far_node_of(current, direction, &far)) return -1;
        const gvm_rg_ring_entry ne = entry_of(current, direction, leg, item, link_length(current));
        if (gvm_rg_ring_push(&ring, &ne) != 0) return finish();
        gvm_rg_leg_progress& lp = ring.legs[leg];
        // Only the last index moves; the first index and the state of the leg stay.
        lp.span = make_span(span_first(lp.span), static_cast<uint32_t>(ring.live_count - 1), span_state(lp.span));
        running += link_length(current);
        // No stop inside the leg's last item, however long the ring is: best lives only for this
        // call, and a nearest foot point already found would be lost before the leg is closed.
        if (item != ra.item_count(leg) - 1 && ring.total_length > enough) return finish();
    }
}

// Drops the *n entries the car has left, shortens the front to what is ahead of the car, then
// shifts the spans and recounts the totals. *n goes up by one when a via point is passed as well.
int32_t gvm_rg_ring_advance(gvm_app_context* ctx, int16_t* n, int32_t* travelled_length, int32_t* travelled_time) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !n || !ctx->car) return -1;
    gvm_rg_ring& ring = g->ring;
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    int64_t popped_length = 0;
    int64_t popped_time = 0;
    // The sums keep what the dropped entries held, for the travelled figures at the end. If the
    // ring runs empty the call fails with the earlier entries already gone.
    for (int16_t k = 0; k < *n; ++k) {
        const gvm_rg_ring_entry* f = gvm_rg_ring_front(&ring);
        if (!f) return -1;
        popped_length += gvm_rg_ring_length(*f);
        popped_time += gvm_rg_ring_time(*f);
        gvm_rg_ring_pop_front(&ring);
    }
    gvm_rg_ring_entry* front = gvm_rg_ring_front(&ring);
    if (!front) return -1;
    gvm_mdb_link_attr link{};
    if (gvm_mdb_read_link_attributes(front->parcel, static_cast<int32_t>(gvm_rg_ring_link(*front)), &link) !=
        GVM_MDB_OK)
        return -1;
    int32_t r = 0;
    {
        shape_points shape(link);
        if (!shape.pts) return -1;
        // Metres from the car to the end of the front link. The car's shape index is used with
        // this link's shape, so the front must be the link the car is on after the popping.
        r = gvm_rg_distance_to_link_end(shape.count, shape.pts, ctx->car->x, ctx->car->y, ctx->car->shape_index,
                                        gvm_rg_ring_direction(*front));
    }
    // Legs behind the front are passed; the map changes once for each.
    const auto pass = [&](int32_t l) {
        if (!st || !gvm_rp_route_present(*st) || l < 0 || static_cast<uint32_t>(l) >= st->view.header.leg_count) return;
        if (gvm_rp_leg_state(st->view.header.legs[l]) == GVM_RP_LEG_PASSED) return;
        gvm_rp_mark_leg_passed(l);
        gvm_rg_mark_map_changed();
    };
    auto front_leg = static_cast<int32_t>(gvm_rg_ring_leg(*front));
    for (int32_t l = 0; l < front_leg; ++l) pass(l);
    if (gvm_rg_ring_leg_end(*front) && front_leg < GVM_RG_MAX_LEGS) {
        const int32_t full = static_cast<int32_t>(link_length(link));
        // Shifts the distance from the link's end to the via point: on a link of 500 m with
        // last_length 440 and 100 m to the end, 100 + (440 - 500) leaves 40.
        const int32_t to_via = r + (ring.legs[front_leg].last_length - full);
        // Under one metre counts as reached. On the last leg the entry stays, as no further leg
        // exists to take the front.
        if (to_via < 1 && front_leg + 1 < ring.leg_count) {
            // The leg-end entry is passed too: what was left of it has been
            // travelled like the entries popped before it.
            const uint32_t passed_parcel = front->parcel;
            // Parcel and link are copied before the pop, since front no longer stands for this
            // entry afterwards.
            const uint32_t passed_link = gvm_rg_ring_link(*front);
            popped_length += gvm_rg_ring_length(*front);
            popped_time += gvm_rg_ring_time(*front);
            gvm_rg_ring_pop_front(&ring);
            // Counts the extra pop, which both the span shift below and the caller depend on.
            ++*n;
            pass(front_leg);
            front = gvm_rg_ring_front(&ring);
            if (!front) return -1;
            front_leg = static_cast<int32_t>(gvm_rg_ring_leg(*front));
            // A via point in mid-link: the next leg goes on along the same
            // link, and the car's distance to its end is the new front's.
            // A via point at a junction node: the next leg starts on another
            // link the car has not entered yet, which keeps its length.
            if (front->parcel != passed_parcel || gvm_rg_ring_link(*front) != passed_link)
                r = static_cast<int32_t>(gvm_rg_ring_length(*front));
        } else {
            // The entry was cut at the via point, so its length must run to there and not to the
            // link's end.
            r = to_via;
        }
    }
    gvm_rg_ring_set_length(*front, static_cast<uint32_t>(std::max(r, 0)));
    for (int32_t l = front_leg; l < ring.leg_count && l < GVM_RG_MAX_LEGS; ++l) {
        const uint32_t s = ring.legs[l].span;
        const auto k = static_cast<uint32_t>(*n);
        // Spans count from the ring's front, so they move down by the number of popped entries and
        // stop at 0: with 4 popped, 3..7 becomes 0..3.
        const uint32_t first = span_first(s) < k ? 0 : span_first(s) - k;
        const uint32_t last = span_last(s) < k ? 0 : span_last(s) - k;
        ring.legs[l].span = make_span(first, last, span_state(s));
    }
    int32_t length = 0;
    uint32_t time = 0;
    gvm_rg_ring_recount(&ring, &length, &time);
    // Worked out while ring.total_length still holds the former value; the totals are replaced
    // only after both travelled figures are taken.
    if (travelled_length) *travelled_length = static_cast<int32_t>(ring.total_length - length + popped_length);
    if (travelled_time)
        *travelled_time = static_cast<int32_t>(static_cast<int64_t>(ring.total_time) - time + popped_time);
    ring.total_length = length;
    ring.total_time = time;
    return 0;
}
