// Match candidates: the direction tests and the three collections (around
// the position, on and beside the current road, at a node), and the nearest
// road without a direction test.
#include "engine/base/geometry/planar_geometry.h"
#include "engine/nav/positioning/geometry.h"
#include "engine/nav/positioning/match_work.h"

namespace {

// Where a position falls on one road segment. project() fills it, and add() copies everything
// except inside into a candidate.
struct projection {
    int32_t x = 0, y = 0;
    uint16_t index = 0, kind = 0, inside = 0;
    double distance = 0;
};

// Limits the projection to the points from first to last_index of the link's shape, so a nearer
// part of the same link is left to the segment that owns it. On false the callers skip the segment
// without reading p.
bool project(const gvm_loc_link_shape& s, const gvm_loc_road_segment& seg, int32_t x, int32_t y, projection* p) {
    return gvm_loc_project_on_polyline(nullptr, s.count, s.points, seg.first, seg.last_index, x, y, &p->x, &p->y,
                                       &p->index, &p->kind, &p->distance, &p->inside) != 0;
}

// Gives -1 when the link is not on the route. The projected point goes along with the link
// because, on the route's first and last link, the lookup also answers -1 for a point too far
// outside the route's ends.
int16_t route_item_of(gvm_app_context* ctx, const gvm_loc_link_shape& s, int32_t travel, const projection& p) {
    int16_t item = -1;
    gvm_loc_route_item_of_link(ctx, &s.record, static_cast<uint16_t>(travel), p.index, p.x, p.y, &item);
    return item;
}

// k is the index in st->segments, and the candidate keeps that index, not a copy of the segment.
// Candidates therefore stay meaningful only while the segment list is unchanged.
void add(gvm_app_context* ctx, int32_t k, int16_t difference, const projection& p, int32_t travel, int16_t item) {
    gvm_loc_add_candidate(ctx, static_cast<uint16_t>(k), difference, p.x, p.y, p.index, p.kind, p.distance,
                          static_cast<uint16_t>(travel), item);
}

// The segment accumulator of the active position source holds a segment.
bool track_has_segment(const gvm_loc_state& st) {
    return (st.source == GVM_LOC_KIND_GPS ? st.fix_fit.first : st.dr_fit.first) >= 0;
}

}  // namespace

// Returns 1 for travel along the segment, 0 for travel against it and -1 when neither fits; the
// collections store that value as the travel direction. difference is written only when a
// direction is accepted. For a segment open both ways the answer also depends on the candidates
// already in the list.
int32_t gvm_loc_candidate_direction(gvm_app_context* ctx, int16_t heading, int16_t segment_direction,
                                    uint8_t direction_bits, int16_t* difference) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return -1;
    const int16_t t = st->limits.heading_tolerance;
    const int16_t along = gvm_loc_angle_difference(segment_direction, heading);
    const int16_t against =
        gvm_loc_angle_difference(gvm_loc_normalize_angle(static_cast<int16_t>(segment_direction + 180)), heading);
    // Both lambdas hold difference by reference, so replacing a null pointer below takes effect
    // before either of them writes through it. The comma expression stores the difference and then
    // yields the return value.
    const auto try_along = [&] { return along < t ? (*difference = along, 1) : -1; };
    const auto try_against = [&] { return against < t ? (*difference = against, 0) : -1; };
    int16_t unused = 0;
    if (!difference) difference = &unused;
    // 1 permits only travel along, 2 only travel against, 0 both; another value, such as 3, gives
    // no direction.
    switch (direction_bits) {
        case 1:
            return try_along();
        case 2:
            return try_against();
        case 0: {
            // With the list full, a segment open both ways is refused and counted here; for the
            // one-way cases the same limit is met in gvm_loc_add_candidate.
            if (st->candidate_last >= GVM_LOC_CANDIDATES - 1) {
                gvm_loc_count_limit(gvm_loc_limit::candidates);
                return -1;
            }
            // With no earlier candidate only the smaller difference is tried, and a tie goes
            // along. One test is enough: with along 170 and against 10, if 10 is not under the
            // tolerance, 170 is not either.
            if (st->candidate_last < 0) return along > against ? try_against() : try_along();
            // The travel direction of the last candidate is tried first.
            if (st->candidates[st->candidate_last].travel_direction == 1) {
                // The order decides only when both differences are under the tolerance; otherwise
                // the direction that fits is found either way.
                const int32_t r = try_along();
                return r >= 0 ? r : try_against();
            }
            const int32_t r = try_against();
            return r >= 0 ? r : try_along();
        }
        default:
            return -1;
    }
}

// Accepts only travel away from the node: leaves_along 1 lets only travel along the segment pass,
// 0 only travel against it. A direction leading back into the node is refused even when it fits
// the heading. Unlike the general test, the result does not depend on earlier candidates.
int32_t gvm_loc_candidate_direction_at_node(gvm_app_context* ctx, int16_t heading, int16_t segment_direction,
                                            uint8_t direction_bits, int32_t leaves_along, int16_t* difference) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return -1;
    const int16_t t = st->limits.heading_tolerance;
    const int16_t along = gvm_loc_angle_difference(segment_direction, heading);
    const int16_t against =
        gvm_loc_angle_difference(gvm_loc_normalize_angle(static_cast<int16_t>(segment_direction + 180)), heading);
    int16_t unused = 0;
    if (!difference) difference = &unused;
    const bool may_along = direction_bits == 0 || direction_bits == 1;
    const bool may_against = direction_bits == 0 || direction_bits == 2;
    if (may_along && along < t && leaves_along == 1) {
        *difference = along;
        return 1;
    }
    if (may_against && against < t && leaves_along == 0) {
        *difference = against;
        return 0;
    }
    return -1;
}

// candidate_last is the index of the last entry and -1 for an empty list, so the list is full at
// GVM_LOC_CANDIDATES - 1. Further candidates are counted and dropped; earlier ones are not
// overwritten.
void gvm_loc_add_candidate(gvm_app_context* ctx, uint16_t segment, int16_t difference, int32_t x, int32_t y,
                           uint16_t point_index, uint16_t kind, double distance, uint16_t travel, int16_t route_item) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return;
    if (st->candidate_last >= GVM_LOC_CANDIDATES - 1) {
        gvm_loc_count_limit(gvm_loc_limit::candidates);
        return;
    }
    st->candidates[++st->candidate_last] = {segment, difference, x, y, point_index, kind, distance,
                                            travel,  route_item, 0, 0};
}

void gvm_loc_collect_candidates(gvm_app_context* ctx, int16_t heading, int32_t x, int32_t y) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return;
    // Must precede the loop: additions append after candidate_last and the direction test reads
    // the last candidate, so leftovers from an earlier collection would affect both.
    st->candidate_last = -1;
    for (int32_t k = 0; k <= st->segment_last; ++k) {
        const gvm_loc_road_segment seg = st->segments[k];
        if (seg.link < 0) continue;
        const gvm_mdb_link_ref& ref = st->near_links[seg.link];
        int16_t difference = 0;
        // The direction test needs no shape, so segments pointing the wrong way drop out before
        // the shape is looked up and projected on.
        const int32_t t = gvm_loc_candidate_direction(ctx, heading, seg.direction, ref.direction, &difference);
        if (t < 0) continue;
        const gvm_loc_link_shape* s = gvm_loc_link_shape_of(ref.link, ref.parcel);
        projection p;
        if (!s || !project(*s, seg, x, y, &p)) continue;
        if (p.distance > st->limits.road_distance_limit) continue;
        add(ctx, k, difference, p, t, route_item_of(ctx, *s, t, p));
    }
}

// Segments of other links need only pass the distance limit; those of the current road face
// further tests on direction and distance. on_current_road ends as 1 when at least one segment of
// that road passed them, and is 0 after an early return too.
void gvm_loc_collect_candidates_on_road(gvm_app_context* ctx, int16_t heading, int32_t x, int32_t y, int32_t left,
                                        int32_t bottom, int32_t right, int32_t top, uint16_t* on_current_road) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    uint16_t unused = 0;
    if (!on_current_road) on_current_road = &unused;
    *on_current_road = 0;
    if (!st) return;
    st->candidate_last = -1;
    if (!track_has_segment(*st)) return;
    const double limit = st->limits.road_distance_limit;
    for (int32_t k = 0; k <= st->segment_last; ++k) {
        const gvm_loc_road_segment seg = st->segments[k];
        const gvm_mdb_link_ref ref = gvm_loc_segment_link(*st, seg);
        const gvm_loc_link_shape* s = gvm_loc_link_shape_of(ref.link, ref.parcel);
        if (!s || seg.first < 0 || seg.last_index >= s->count) continue;
        const gvm_point a = s->points[seg.first], b = s->points[seg.last_index];
        // Only the straight line between the segment's first and last point is tested against the
        // rectangle; shape points between them are not looked at.
        if (!gvm_geo_segment_intersects_rect(left, bottom, right, top, a.x, a.y, b.x, b.y)) continue;
        int16_t difference = 0;
        const int32_t t = gvm_loc_candidate_direction(ctx, heading, seg.direction, ref.direction, &difference);
        if (t < 0) continue;
        projection p;
        if (!project(*s, seg, x, y, &p)) continue;
        if (!gvm_loc_same_link(ref, st->current_road)) {
            if (p.distance <= limit) add(ctx, k, difference, p, t, route_item_of(ctx, *s, t, p));
            continue;
        }
        // The car never reverses on its own road.
        if (st->pos.link == static_cast<int16_t>(ref.link) && st->pos.parcel == ref.parcel &&
            st->pos.direction != static_cast<uint16_t>(t))
            continue;
        // The condition groups as (not sensor or inside). With the sensor source and a projection
        // not marked inside, half the dead-reckoning step replaces the usual limit: for a step of
        // 40, a distance of 15 passes and 25 does not.
        const bool near =
            st->source != GVM_LOC_KIND_SENSOR || p.inside ? p.distance <= limit : p.distance <= st->dr_step / 2;
        if (!near) continue;
        add(ctx, k, difference, p, t, route_item_of(ctx, *s, t, p));
        *on_current_road = 1;
    }
}

void gvm_loc_collect_candidates_at_node(gvm_app_context* ctx, int32_t x, int32_t y, int16_t heading, int32_t node_x,
                                        int32_t node_y) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return;
    st->candidate_last = -1;
    if (!track_has_segment(*st)) return;
    const gvm_point node{node_x, node_y};
    for (int32_t k = 0; k <= st->segment_last; ++k) {
        const gvm_loc_road_segment seg = st->segments[k];
        if (seg.link < 0) break;
        const gvm_mdb_link_ref& ref = st->near_links[seg.link];
        const gvm_loc_link_shape* s = gvm_loc_link_shape_of(ref.link, ref.parcel);
        if (!s) continue;
        // The look-ahead marks where its walk entered a link (3 first, 2 last point).
        const int32_t leaves = ref.end_flag == 2 || ref.end_flag == 3
                                   ? ref.end_flag - 2
                                   : (gvm_loc_same_point(s->points[0], node) ? 1 : 0);
        int16_t difference = 0;
        // An end_flag of 3 gives leaves 1, so only travel along can pass; 2 gives 0, so only
        // travel against can. Without such a mark, a link whose first point is not the node is
        // treated as ending there.
        const int32_t t =
            gvm_loc_candidate_direction_at_node(ctx, heading, seg.direction, ref.direction, leaves, &difference);
        if (t < 0) continue;
        projection p;
        if (!project(*s, seg, x, y, &p)) continue;
        // The node only settles the direction; the distance is still measured from the position x,
        // y.
        if (p.distance <= st->limits.road_distance_limit) add(ctx, k, difference, p, t, route_item_of(ctx, *s, t, p));
    }
}

// No heading is involved, so a road may be returned that the candidate collections would refuse.
// On 0 with a valid out, only the parcel and link_kind markers have been written and the other
// fields keep their old contents.
int32_t gvm_loc_nearest_road(gvm_app_context* ctx, int32_t x, int32_t y, gvm_loc_nearest* out) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || !out) return 0;
    out->parcel = 0xFFFFFFFFu;
    out->link_kind = 0xFFFF;
    bool found = false;
    double best = 0;
    for (int32_t k = 0; k <= st->segment_last; ++k) {
        const gvm_loc_road_segment seg = st->segments[k];
        const gvm_mdb_link_ref ref = gvm_loc_segment_link(*st, seg);
        const gvm_loc_link_shape* s = gvm_loc_link_shape_of(ref.link, ref.parcel);
        projection p;
        if (!s || !project(*s, seg, x, y, &p)) continue;
        // A distance equal to the limit is refused here, while the collections accept it. Between
        // equal distances the earlier segment stays. found is needed because best starts at 0,
        // which no distance could beat.
        if (p.distance >= st->limits.road_distance_limit || (found && p.distance >= best)) continue;
        found = true;
        best = p.distance;
        out->x = p.x;
        out->y = p.y;
        out->link = static_cast<int16_t>(s->record.link);
        out->level2_link = s->record.level2;
        out->point_index = p.index;
        out->parcel = s->record.parcel;
        // Takes bits 12 to 15 of the attributes: 0x5123 gives 5.
        out->link_kind = static_cast<uint16_t>((s->record.attr >> 12) & 0xF);
    }
    if (!found) return 0;
    // Fixed values: neither the direction of travel nor the route was examined for this road.
    out->direction = 1;
    out->route_item = -1;
    return 1;
}
