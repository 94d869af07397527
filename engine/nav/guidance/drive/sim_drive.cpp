// The demonstration drive: started from the route's start with the
// itinerary opened, stepped by the demonstration worker's requests (below
// 100 km/h along the route-link ring, at 100 km/h and more from itinerary
// step to step), stopped with the car put back where it was.
#include <algorithm>
#include <cmath>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/drive/drive_shape.h"
#include "engine/nav/guidance/drive/itinerary.h"
#include "engine/nav/guidance/drive/sim_drive.h"
#include "engine/nav/guidance/facility_ahead.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_state.h"

namespace {

// Half the side, in map units, of the square around a leg's end point. With an end at x 10000 it
// reaches from 9450 to 10550.
constexpr int32_t k_leg_end_box = 550;
// Room for the links read at one node. leave_jump() cuts the reported count down to this before it
// passes the array on.
constexpr int32_t k_node_links = 16;

// A leg's span packs two 15-bit ring positions, the first in the low bits and the last above it. A
// span of 229379 is 7 * 32768 + 3, so the leg runs from entry 3 to entry 7.
int32_t span_first(uint32_t s) { return static_cast<int32_t>(s & 0x7FFF); }
int32_t span_last(uint32_t s) { return static_cast<int32_t>((s >> 15) & 0x7FFF); }

// The place a step works out. It reaches the car state in gvm_rg_demo_step() once the step has
// succeeded, so a step that fails halfway does not move the car.
struct move {
    int32_t x = 0, y = 0;
    uint16_t heading = 0;
};

// Records which link the drive is on. follow_ring() compares these three values with the ring's
// front at the next step, so they must be set whenever the drive changes links. Leg, position and
// segment are left to the caller.
void take(gvm_rg_drive& d, const gvm_rg_ring_entry& e) {
    d.link = static_cast<uint16_t>(gvm_rg_ring_link(e));
    d.parcel = e.parcel;
    d.direction = static_cast<uint8_t>(gvm_rg_ring_direction(e));
}

// A drive flag belongs to the route item, not to the ring entry, so the entry's leg and item
// numbers are used to find it.
void flag_entry(gvm_app_context* ctx, const gvm_rg_ring_entry& e, uint32_t flag) {
    gvm_rg_drive_flag_item(ctx, static_cast<int32_t>(gvm_rg_ring_leg(e)), static_cast<int32_t>(gvm_rg_ring_item(e)),
                           flag);
}

// Reads direction and segment from the drive, so both must already belong to the link whose shape
// is passed in.
bool heading_of(const gvm_rg_drive_shape& s, const gvm_rg_drive& d, uint16_t* h) {
    return gvm_rg_segment_heading(s.points(), s.count(), d.direction, d.segment, h) == 0;
}

// Band 0-2: the car follows the ring's links by `metres`.
int32_t follow_ring(gvm_app_context* ctx, gvm_rg_state* g, int32_t metres, move* m) {
    gvm_rg_drive& d = g->drive;
    gvm_rg_ring& ring = g->ring;
    const gvm_car_state& car = *ctx->car;
    // Filled in before the first exit because gvm_rg_demo_step() writes the move to the car for an
    // end result too. With an empty ring the car then stays where it is.
    m->x = car.x;
    m->y = car.y;
    m->heading = car.heading;
    if (ring.leg_count == 0) return GVM_RG_DEMO_END;
    const gvm_rg_ring_entry* front = gvm_rg_ring_front(&ring);
    if (!front) return -1;
    gvm_rg_drive_shape shape;
    // The first step ignores the distance. It puts the car on the start point of the front's leg
    // and takes over the front's link, and driving begins with the next step.
    if (d.leg < 0) {
        const auto leg = static_cast<int32_t>(gvm_rg_ring_leg(*front));
        if (leg >= GVM_RG_MAX_LEGS) return -1;
        flag_entry(ctx, *front, GVM_RG_DRIVE_STARTED);
        const gvm_rg_leg_progress& lp = ring.legs[leg];
        take(d, *front);
        d.leg = static_cast<int16_t>(leg);
        d.position = 0;
        if (!shape.read(*front)) return -1;
        d.segment = static_cast<int16_t>(shape.clamp_segment(lp.start_segment));
        m->x = lp.start_x;
        m->y = lp.start_y;
        return heading_of(shape, d, &m->heading) ? 0 : -1;
    }
    // Steps start from the ring's front, so the front must still be the link taken at the end of
    // the last step. Any difference in parcel, link or direction ends the step before flags or
    // drive state change.
    if (front->parcel != d.parcel || gvm_rg_ring_link(*front) != d.link || gvm_rg_ring_direction(*front) != d.direction)
        return -1;
    if (d.leg >= GVM_RG_MAX_LEGS) return -1;
    // Counting starts at the leg's own first entry if that is the same link as the front, as when
    // a via point splits a link between two legs. Otherwise it starts at the front, position 0.
    int32_t pos = span_first(ring.legs[d.leg].span);
    const gvm_rg_ring_entry* cur = gvm_rg_ring_at(&ring, static_cast<int16_t>(pos));
    if (!cur || !gvm_rg_drive_same_link(*cur, *front)) {
        pos = 0;
        cur = front;
    }
    const double upm = gvm_rg_drive_units_per_metre(car.x, car.y);
    auto r = static_cast<int32_t>(metres * upm);
    if (!shape.read(*cur)) return -1;
    int32_t seg = shape.clamp_segment(d.segment);
    int32_t px = car.x, py = car.y;  // the last point passed, or where the car stood
    int32_t result = 0;
    bool at_end = false;
    // Each turn passes either a whole link or one shape segment, until the rest r ends inside a
    // segment. With r 500 and a link of 300, 200 are left. On a next link of 800 the points are
    // followed: a first segment of 150 leaves 50, and the car stops 50 along the second.
    while (true) {
        const uint32_t dir = gvm_rg_ring_direction(*cur);
        auto l = static_cast<int32_t>(gvm_rg_ring_length(*cur) * upm);
        const gvm_rg_ring_entry* after = gvm_rg_ring_next(&ring, cur);
        // Where a leg ends within a link, the ring holds that link twice, once for each leg. Both
        // lengths are added so that the whole-link test covers the full link.
        if (gvm_rg_ring_leg_end(*cur) && after && gvm_rg_drive_same_link(*cur, *after))
            l += static_cast<int32_t>(gvm_rg_ring_length(*after) * upm);
        int32_t tx = 0, ty = 0;
        // The remaining distance exceeds the link, so its shape points need not be measured. The
        // segment is set to the last one in travel direction, which makes the step below leave the
        // link.
        if (l < r) {
            seg = shape.last_segment();
            if (dir != 0) seg = 0;
            const int32_t k = dir == 0 ? shape.count() - 1 : 0;
            tx = shape.x(k);
            ty = shape.y(k);
        } else {
            // Segment n joins points n and n + 1, so the point ahead is n + 1 when driving forward
            // and n when driving against the shape.
            const int32_t k = dir == 0 ? seg + 1 : seg;
            tx = shape.x(k);
            ty = shape.y(k);
            l = gvm_geo_planar_distance(px, py, tx, ty);
        }
        // A rest equal to the segment's length does not stop here. The point counts as passed, r
        // becomes 0, and the car stops at the start of the following segment with that segment's
        // heading.
        if (r < l) {
            gvm_geo_point_along_line(px, py, tx, ty, r, &m->x, &m->y);
            break;
        }
        r -= l;
        px = tx;
        py = ty;
        m->x = tx;
        m->y = ty;
        seg += dir == 0 ? 1 : -1;
        if (seg >= 0 && seg <= shape.last_segment()) continue;
        // Off the link: the next entry (one that repeats the link where a
        // leg goes on at a via point was driven with it).
        const gvm_rg_ring_entry* next = gvm_rg_ring_next(&ring, cur);
        // The next leg begins on this same link. The old leg is closed and its item flagged before
        // cur moves on, since the flag goes to whatever entry cur names. The shape stays valid
        // because the link is unchanged.
        while (next && gvm_rg_drive_same_link(*next, *cur)) {
            gvm_rp_mark_leg_passed(d.leg);
            flag_entry(ctx, *cur, GVM_RG_DRIVE_STARTED);
            d.leg = static_cast<int16_t>(gvm_rg_ring_leg(*next));
            cur = next;
            flag_entry(ctx, *cur, GVM_RG_DRIVE_PASSED);
            ++pos;
            next = gvm_rg_ring_next(&ring, cur);
        }
        const int32_t last = span_last(ring.legs[d.leg].span);
        // The leg's last entry is behind the car and no further leg exists. The car is set on the
        // leg's exact end point, whatever distance is left over.
        if (pos + 1 > last && d.leg + 1 >= ring.leg_count) {
            // The route's end.
            const gvm_rg_leg_progress& lp = ring.legs[d.leg];
            flag_entry(ctx, *cur, GVM_RG_DRIVE_STARTED);
            gvm_rp_mark_leg_passed(d.leg);
            m->x = lp.end_x;
            m->y = lp.end_y;
            seg = shape.clamp_segment(lp.end_segment);
            result = GVM_RG_DEMO_END;
            at_end = true;
            break;
        }
        // The leg ended together with its link and another leg follows. The drive's leg must go up
        // here, because the next turn takes its span from it.
        if (pos + 1 > last) {
            gvm_rp_mark_leg_passed(d.leg);
            flag_entry(ctx, *cur, GVM_RG_DRIVE_STARTED);
            ++d.leg;
        }
        ++pos;
        // The route goes on but the ring has no further entry. The step gives -1, and the caller
        // leaves the car in its old place.
        if (!next) return -1;
        cur = next;
        flag_entry(ctx, *cur, GVM_RG_DRIVE_PASSED);
        if (!shape.read(*cur)) return -1;
        seg = gvm_rg_ring_direction(*cur) == 0 ? 0 : shape.last_segment();
        take(d, *cur);
        // Measuring restarts at the point where the new link is entered: its first point when
        // driven forward, its last when driven against the shape.
        const int32_t k = gvm_rg_ring_direction(*cur) == 0 ? 0 : shape.count() - 1;
        px = shape.x(k);
        py = shape.y(k);
    }
    take(d, *cur);
    d.segment = static_cast<int16_t>(seg);
    d.position = static_cast<int16_t>(pos);
    const gvm_rg_leg_progress& lp = ring.legs[d.leg];
    // Tests the last stretch, from the last point passed to the new place, and only on the leg's
    // final entry. A stretch lying wholly inside the square does not count as a crossing.
    if (!at_end && pos == span_last(lp.span) &&
        gvm_rg_segment_crosses_box(lp.end_x, lp.end_y, px, py, m->x, m->y, k_leg_end_box) == 1) {
        // The leg's end point is reached.
        gvm_rp_mark_leg_passed(d.leg);
        flag_entry(ctx, *cur, GVM_RG_DRIVE_STARTED);
        m->x = lp.end_x;
        m->y = lp.end_y;
        // After the last leg the drive ends here. After an earlier one it moves straight to the
        // next leg's first entry, so the following step starts from there.
        if (d.leg + 1 >= ring.leg_count) {
            d.segment = lp.end_segment;
            result = GVM_RG_DEMO_END;
        } else if (d.leg + 1 < GVM_RG_MAX_LEGS) {
            ++d.leg;
            const gvm_rg_leg_progress& np = ring.legs[d.leg];
            d.position = static_cast<int16_t>(span_first(np.span));
            const gvm_rg_ring_entry* ne = gvm_rg_ring_at(&ring, d.position);
            if (!ne) return -1;
            const bool same = gvm_rg_drive_same_link(*ne, *cur);
            flag_entry(ctx, *ne, GVM_RG_DRIVE_PASSED);
            take(d, *ne);
            // The shape is read again only if the next leg begins on another link, since the clamp
            // and the heading below need the shape of the drive's current link.
            if (!same && !shape.read(*ne)) return -1;
            d.segment = np.start_segment;
        }
    }
    d.segment = static_cast<int16_t>(shape.clamp_segment(d.segment));
    return heading_of(shape, d, &m->heading) ? result : -1;
}

// The itinerary brought up to the car: steps built until one begins beyond
// the ring's front, and the counter on the first step ahead.
void itinerary_to_car(gvm_rg_state* g) {
    gvm_rg_itinerary_cursor& c = g->itinerary;
    const gvm_rg_ring_entry* front = gvm_rg_ring_front(&g->ring);
    // With the itinerary closed or the ring empty, the step counter keeps its value.
    if (!c.open || !front) return;
    const auto fl = static_cast<int32_t>(gvm_rg_ring_leg(*front)), fi = static_cast<int32_t>(gvm_rg_ring_item(*front));
    // Steps are ordered by leg first and by item within a leg. A step that begins at the front's
    // own item is not beyond it, so at least one more is built.
    const auto beyond = [&](const gvm_rg_itinerary_step& s) {
        return s.first_leg > fl || (s.first_leg == fl && s.first_item > fi);
    };
    const auto at_or_beyond = [&](const gvm_rg_itinerary_step& s) {
        return s.first_leg > fl || (s.first_leg == fl && s.first_item >= fi);
    };
    // Slots count from 1, so slot c.count is the newest step. A failed build ends the loop and the
    // steps at hand are used.
    while (c.count == 0 || !beyond(c.slots[c.count]))
        if (gvm_rg_itinerary_build_next(&c) != 0) break;
    // The value for when no slot from 2 on lies at or past the front. With first_index 0 and 4
    // slots the counter is 4, but if slot 3 is the first such step it becomes 0 + 3 - 1 = 2.
    g->drive.step_counter = c.first_index + c.count;
    for (int32_t i = 2; i <= c.count; ++i)
        if (at_or_beyond(c.slots[i])) {
            g->drive.step_counter = c.first_index + i - 1;
            break;
        }
}

// Leaving the jumping band: the car put back on the link of its route item.
int32_t leave_jump(gvm_app_context* ctx, gvm_rg_state* g) {
    gvm_rg_drive& d = g->drive;
    gvm_car_state& car = *ctx->car;
    const gvm_rp_item* it = gvm_rg_drive_item(ctx, d.leg, d.position);
    if (!it) return -1;
    gvm_mdb_link_attr link{};
    uint32_t arrival = it->node;
    // Such an item has no link that can be read directly. The node at its point is looked up and
    // the item is matched against the links that meet there, and that node then serves as the
    // arrival node.
    if (!gvm_rg_item_lacks_level_network(it)) {
        if (gvm_mdb_read_link_attributes(it->parcel, it->link, &link) != 0) return -1;
    } else {
        uint32_t parcel = 0;
        uint16_t node = 0;
        if (gvm_mdb_find_node_at_point(it->parcel, it->link, it->x, it->y, &parcel, &node) != 0) return -1;
        gvm_mdb_link_ref refs[k_node_links];
        int32_t n = 0;
        gvm_mdb_links_at_node(parcel, node, k_node_links, &n, refs);
        if (gvm_rg_match_route_item_link(std::min(n, k_node_links), refs, it, &link) != 0) return -1;
        arrival = node;
    }
    gvm_rg_drive_shape shape;
    if (!shape.read(link.parcel, link.link)) return -1;
    // Arriving at the link's end node means the link was driven along its shape. The car stands at
    // the arrival end, so it gets the last segment in that case and segment 0 otherwise.
    const bool along = arrival == link.end_node;
    car.link = link.link;
    car.parcel = link.parcel;
    car.shape_index = static_cast<int16_t>(along ? shape.last_segment() : 0);
    car.flags = (along ? car.flags | GVM_CAR_DIRECTION : car.flags & ~GVM_CAR_DIRECTION) | GVM_CAR_ROUTE_ITEM;
    // The update works from the car state, so link, segment and flags must be written first. The
    // ring's front is read after it.
    const int32_t r = gvm_rg_update_on_position(ctx);
    if (r != 0) return r;
    const gvm_rg_ring_entry* front = gvm_rg_ring_front(&g->ring);
    if (!front) return -1;
    const gvm_rp_route_header& h = gvm_rp_state_of(ctx)->view.header;
    // The first leg not yet passed, or the last leg if those before it are all passed.
    int32_t leg = 0;
    while (leg + 1 < g->ring.leg_count && gvm_rp_leg_state(h.legs[leg]) == GVM_RP_LEG_PASSED) ++leg;
    d.leg = static_cast<int16_t>(leg);
    d.position = 0;
    // Taking the front's link here makes the front test in follow_ring() hold for the step that
    // comes next.
    take(d, *front);
    gvm_rg_drive_shape fs;
    if (!fs.read(*front)) return -1;
    // The car's own segment on the front's link (the leg's start segment
    // belongs to the leg's first link).
    d.segment = static_cast<int16_t>(fs.nearest_segment(car.x, car.y));
    return 0;
}

// Entering the jumping band: the drive takes the itinerary step behind the car.
void enter_jump(gvm_app_context* ctx, gvm_rg_state* g) {
    gvm_rg_drive& d = g->drive;
    // A drive still at leg -1 gets a valid leg first, because the step lookup below may return
    // without setting one.
    if (d.leg < 0) {
        d.leg = 0;
        d.position = 0;
    }
    // The position changes its meaning here. In the lower bands it counts ring entries, in the
    // jumping band it is the item's number within the leg, as gvm_rg_drive_item() expects.
    if (const gvm_rg_ring_entry* front = gvm_rg_ring_front(&g->ring))
        d.position = static_cast<int16_t>(gvm_rg_ring_item(*front));
    // jump() asks for the step after the counter. A counter of 5 becomes 4, step 4 is taken as the
    // one behind the car, and jump() then goes to step 5.
    if (d.step_counter > 0) --d.step_counter;
    gvm_rg_itinerary_step s{};
    const int32_t r = gvm_rg_get_itinerary_step(&g->itinerary, static_cast<int16_t>(d.step_counter), &s);
    if (r < 0 || s.first_leg < 0) return;
    d.leg = s.first_leg;
    d.position = s.first_item;
    if (const gvm_rp_item* it = gvm_rg_drive_item(ctx, s.first_leg, s.first_item)) {
        d.link = it->link;
        d.parcel = it->parcel;
        d.direction = (it->time_word & GVM_RP_ITEM_DIRECTION) ? 1 : 0;
    }
}

uint16_t item_heading(const gvm_rp_item& it) {
    // Turns the link's heading half round and brings it back into 0 to 359. A heading of 90 gives
    // -90 and so 270, and 270 gives 90.
    int32_t h = gvm_rg_get_item_link_heading(it.parcel, it.link, (it.time_word & GVM_RP_ITEM_DIRECTION) ? 1 : 0) - 180;
    h %= 360;
    return static_cast<uint16_t>(h < 0 ? h + 360 : h);
}

// Band 3: on to the next itinerary step.
int32_t jump(gvm_app_context* ctx, gvm_rg_state* g, move* m) {
    gvm_rg_drive& d = g->drive;
    const gvm_car_state& car = *ctx->car;
    m->x = car.x;
    m->y = car.y;
    m->heading = car.heading;
    if (g->ring.leg_count == 0) return GVM_RG_DEMO_END;
    const gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return -1;
    if (d.leg < 0) {
        const gvm_rp_item* it = gvm_rg_drive_item(ctx, 0, 0);
        if (!it) return -1;
        m->x = st->view.header.legs[0].start_x;
        m->y = st->view.header.legs[0].start_y;
        d.leg = d.position = 0;
        d.link = it->link;
        d.parcel = it->parcel;
        d.direction = (it->time_word & GVM_RP_ITEM_DIRECTION) ? 1 : 0;
        d.segment = 0;
        d.step_counter = 0;
        m->heading = item_heading(*it);
        return 0;
    }
    gvm_rg_itinerary_step s{};
    const int32_t r = gvm_rg_get_itinerary_step(&g->itinerary, static_cast<int16_t>(d.step_counter + 1), &s);
    if (r < 0 || s.first_leg < 0) return -1;
    // Raised only after the step was found, so a failed lookup leaves the counter for another try.
    ++d.step_counter;
    d.leg = s.first_leg;
    d.position = s.first_item;
    m->x = s.x;
    m->y = s.y;
    // A route point with another turn code does not end the drive.
    const bool destination = s.kind == GVM_RG_STEP_ROUTE_POINT && s.turn_code == 0;
    // Everything before the step counts as driven. For a step at leg 1, item 4, all items of leg 0
    // and items 0 to 3 of leg 1 are flagged as passed, and leg 0 is marked passed. Item 4 itself
    // is flagged as started below.
    for (int32_t leg = 0; leg <= s.first_leg; ++leg) {
        if (leg < s.first_leg) gvm_rp_mark_leg_passed(leg);
        const int32_t items =
            leg < s.first_leg ? static_cast<int32_t>(gvm_rp_leg_item_count(st->view.header.legs[leg])) : s.first_item;
        for (int32_t i = 0; i < items; ++i) gvm_rg_drive_flag_item(ctx, leg, i, GVM_RG_DRIVE_PASSED);
    }
    gvm_rg_drive_flag_item(ctx, s.first_leg, s.first_item, GVM_RG_DRIVE_STARTED);
    const gvm_rp_item* it = gvm_rg_drive_item(ctx, s.first_leg, s.first_item);
    if (!it) return -1;
    d.link = it->link;
    d.parcel = it->parcel;
    d.direction = (it->time_word & GVM_RP_ITEM_DIRECTION) ? 1 : 0;
    m->heading = item_heading(*it);
    return destination ? GVM_RG_DEMO_END : 0;
}

}  // namespace

int gvm_rg_demo_start() {
    gvm_app_context* ctx = gvm_sys_app_context();
    if (!ctx) return -1;
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || g->ring.leg_count == 0) return GVM_RG_DEMO_NO_ROUTE;
    if (!ctx->car) return -1;
    // Comes after the checks, so a refused start changes nothing, and before the car's place is
    // saved into the same drive record.
    gvm_rg_demo_reset();
    gvm_rg_drive& d = g->drive;
    d.saved_x = ctx->car->x;
    d.saved_y = ctx->car->y;
    d.saved_heading = ctx->car->heading;
    gvm_rg_itinerary_cursor* c = nullptr;
    // A failure to open the itinerary does not stop the start, since the lower bands drive from
    // the ring alone.
    if (gvm_rg_open_itinerary(ctx, 1, &c) == 0) {
        gvm_rg_itinerary_step s{};
        gvm_rg_get_itinerary_step(c, 1, &s);
    }
    d.step_counter = 1;
    return 0;
}

// The speed selects the band. The step is a distance in metres for the lower bands, where negative
// values count as 0, and the jumping band does not use it.
int gvm_rg_demo_step(int speed, int step, int32_t* out) {
    const int32_t band = gvm_rg_demo_speed_band(speed);
    if (band < 0 || !out) return -1;
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !ctx->car) return -1;
    gvm_rg_drive& d = g->drive;
    const int32_t before = d.speed_band;
    // A change of band converts the drive state between ring entries and itinerary steps. If
    // leaving the jump fails, the old band is kept, so the next call tries the conversion again.
    if (before == GVM_RG_DEMO_BAND_JUMP && band < GVM_RG_DEMO_BAND_JUMP && g->ring.leg_count != 0) {
        const int32_t r = leave_jump(ctx, g);
        if (r != 0) return r;
    } else if (before < GVM_RG_DEMO_BAND_JUMP && band == GVM_RG_DEMO_BAND_JUMP) {
        enter_jump(ctx, g);
    }
    // Must be set before the car is written, because gvm_rg_demo_set_car() behaves differently in
    // the jumping band.
    d.speed_band = band;
    move m;
    int32_t r = 0;
    if (band < GVM_RG_DEMO_BAND_JUMP) {
        r = follow_ring(ctx, g, std::max(step, 0), &m);
        if (r != -1) itinerary_to_car(g);
    } else {
        r = jump(ctx, g, &m);
    }
    if (r == -1) return -1;
    gvm_rg_demo_set_car(m.x, m.y, m.heading, static_cast<uint32_t>(speed));
    // Emptied after the car is written, as the car is matched to the route only while the ring
    // holds one. Later steps find no legs and report the end again.
    if (r == GVM_RG_DEMO_END) g->ring.leg_count = 0;
    *out = band;
    return r;
}

int gvm_rg_demo_stop() {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !ctx->car) return -1;
    // The saved place is used before the reset below clears the drive.
    gvm_rg_demo_set_car(g->drive.saved_x, g->drive.saved_y, g->drive.saved_heading, 0);
    gvm_car_state& car = *ctx->car;
    // Comes after the car is written, since that may set a match to the route. The car is left in
    // phase 3 with match class 0, a state in which gvm_vg_update_facility_ahead() does nothing.
    car.flags = (car.flags & ~(GVM_CAR_PHASE | GVM_CAR_MATCH_CLASS)) | (3u << GVM_CAR_PHASE_SHIFT);
    gvm_rg_demo_reset();
    gvm_rg_close_itinerary(&g->itinerary);
    return 0;
}

// Without a guidance state it still succeeds and reports an idle drive at leg 0, item 0. After a
// reset the leg is -1 until the first step.
int32_t gvm_rg_demo_get_progress(gvm_app_context* ctx, int32_t* speed_band, int32_t* leg, int32_t* item) {
    if (!ctx || !speed_band || !leg || !item) return -1;
    const gvm_rg_state* g = gvm_rg_state_of(ctx);
    *speed_band = g ? g->drive.speed_band : GVM_RG_DEMO_IDLE;
    *leg = g ? g->drive.leg : 0;
    *item = g ? g->drive.position : 0;
    return 0;
}
