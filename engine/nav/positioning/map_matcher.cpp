// The steps of the matching states: search (4 and 12), tracking (8), node
// (1) and lost (0), with the commit that moves the car onto a candidate.
#include <cstring>

#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/positioning/geometry.h"
#include "engine/nav/positioning/match_work.h"

namespace {

// Moves a car along the road map, one step per matching state. Each step gathers nearby links,
// cuts them into road segments inside a box, collects match candidates for the good point and
// heading, and picks one. The pick is committed as the shown position, and usually remembered so
// that later steps can measure from it. Everything passes through the positioning state block:
// near_links feeds the segments, segments feed the candidates, and matching_state tells which step
// suits the next fix. Tracking hands over to the node step at a road end and to the lost step when
// the road no longer fits.
struct box {
    int32_t left, bottom, right, top;
};

// Saturates instead of wrapping, so a box near the edge of the coordinate range keeps left <=
// right. With x = 2147483000 and r = 1000 the 64-bit sum 2147484000 becomes 2147483647.
int32_t clamp32(int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v)); }

box around(int32_t x, int32_t y, int32_t r) {
    return {clamp32(int64_t{x} - r), clamp32(int64_t{y} - r), clamp32(int64_t{x} + r), clamp32(int64_t{y} + r)};
}

// Reads only the first 32-bit word of the route view; a route counts as present when its low 16
// bits are not zero, so 0x00010000 means none.
bool route_present(gvm_app_context* ctx) {
    const auto* present =
        ctx && ctx->route_view && ctx->route_view_size ? static_cast<const uint32_t*>(ctx->route_view) : nullptr;
    return present && (*present & 0xFFFF) != 0;
}

// The near-link list from the links around the car; false on a reader
// error or when none was found.
bool links_near(gvm_loc_state& st, int32_t x, int32_t y, int32_t radius, int32_t capacity) {
    // The list is emptied before the query and the count set only on success, so after a failure
    // the callers see zero links whatever the reader wrote.
    std::memset(st.near_links, 0, sizeof st.near_links);
    st.near_link_count = 0;
    int32_t count = 0;
    gvm_loc_count_query();
    const int32_t r = gvm_mdb_links_near_point(x, y, radius, capacity, &count, st.near_links);
    if (r != 0 || count < 1 || count > capacity) return false;
    // A list filled exactly to capacity may be cut short; it is still used, and the limit is only
    // counted.
    if (count == capacity) gvm_loc_count_limit(gvm_loc_limit::near_links);
    st.near_link_count = count;
    return true;
}

// The car shown at P, unmatched.
void show_unmatched(gvm_app_context* ctx, const gvm_loc_state& st) {
    gvm_loc_update_position(ctx, -1, 0xFFFF, -1, 0, 0, GVM_LOC_UNMATCHED, static_cast<uint16_t>(st.fitted_heading),
                            st.good_x, st.good_y, 0, -1);
}

// candidate_last is the last index, not a count: 0 means a single candidate, taken without
// scoring. Callers rule out -1 (no candidates) first.
int32_t chosen(gvm_app_context* ctx, const gvm_loc_state& st) {
    return st.candidate_last == 0 ? 0 : gvm_loc_choose_candidate(ctx);
}

// Commit, remember, and the candidate's link becomes the current road.
void take_road(gvm_app_context* ctx, gvm_loc_state& st, int32_t c) {
    // The order matters: remembering reads the position after the commit, and setting the current
    // road comes last because it empties the segment list that the candidate's segment is looked
    // up in.
    gvm_loc_commit_candidate(ctx, c);
    gvm_loc_remember_commit(ctx, c);
    gvm_loc_set_current_road(ctx, gvm_loc_segment_link(st, gvm_loc_candidate_segment(st, st.candidates[c])));
    st.matching_state = GVM_LOC_TRACKING;
}

// The candidates of the roads within R of the good point, and the road of
// the one chosen taken; false when none was chosen.
bool take_road_near(gvm_app_context* ctx, gvm_loc_state& st, int32_t r) {
    // Works on the near-link list as it stands, so links_near must have filled it beforehand.
    const box b = around(st.good_x, st.good_y, r);
    gvm_loc_build_segments(ctx, b.left, b.bottom, b.right, b.top);
    gvm_loc_collect_candidates(ctx, st.fitted_heading, st.good_x, st.good_y);
    if (st.candidate_last < 0) return false;
    const int32_t c = chosen(ctx, st);
    if (c < 0) return false;
    take_road(ctx, st, c);
    return true;
}

void take_node(gvm_loc_state& st, int32_t node, const gvm_point& at) {
    st.matcher.node_number = static_cast<int16_t>(node);
    st.matcher.node_x = at.x;
    st.matcher.node_y = at.y;
    // Zero makes the node step query the links of this node afresh; a value left from an earlier
    // node would make it reuse that node's list. The node's parcel is set separately, by the
    // tracking step.
    st.matcher.prepared_node_links = 0;
    st.matching_state = GVM_LOC_AT_NODE;
}

// The hold: a car that turned off between nodes stays on its road while it
// is near where the last commit put it.
void hold_or_lose(gvm_app_context* ctx, gvm_loc_state& st, const gvm_loc_link_shape& road) {
    const gvm_loc_commit_record& last = st.matcher.last_commit;
    // Two distances limit the hold: from the measured point at the last commit, and from the
    // matched position of that commit. The first is looked up by the sequence number of the source
    // now in use.
    const gvm_point h = st.source == GVM_LOC_KIND_GPS ? gvm_loc_fix_point(st, last.fix_sequence)
                                                      : gvm_loc_dr_point(st, last.dr_sequence);
    const gvm_loc_thresholds& t = st.limits;
    if (gvm_loc_point_distance(st.good_x, st.good_y, h.x, h.y) > t.hold_distance ||
        gvm_loc_point_distance(st.good_x, st.good_y, last.x, last.y) > t.hold_match_distance) {
        st.matching_state = GVM_LOC_LOST;
        return;
    }
    int32_t x = 0, y = 0;
    uint16_t index = 0, kind = 0, inside = 0;
    double distance = 0;
    // The remembered segment may end beyond the points of the road read now, so its last index is
    // cut to the shape: 12 on a road of 10 points becomes 9.
    const int16_t last_point =
        last.segment_last < road.count ? last.segment_last : static_cast<int16_t>(road.count - 1);
    // Only the stretch of the last committed segment is searched, not the whole road. Without a
    // foot the state and the position stay as they were.
    if (!gvm_loc_project_on_polyline(nullptr, road.count, road.points, last.segment_first, last_point, st.good_x,
                                     st.good_y, &x, &y, &index, &kind, &distance, &inside))
        return;
    if (distance > t.road_distance_limit) {
        st.matching_state = GVM_LOC_LOST;
        return;
    }
    // Only the candidate part of the record follows the car. The sequences and x, y of the last
    // real commit stay, so repeated holds cannot carry the car further than the two distances
    // above allow.
    gvm_loc_match_candidate& c = st.matcher.last_commit.candidate;
    c.point_index = index;
    c.projection_kind = kind;
    c.x = x;
    c.y = y;
    gvm_loc_move_position(ctx, static_cast<int16_t>(index), x, y);
}

}  // namespace

// Returns 0 without touching the position when the index is outside 0..candidate_last. It does not
// change the matching state or the last commit record; that is left to the caller.
int32_t gvm_loc_commit_candidate(gvm_app_context* ctx, int32_t c) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || c < 0 || c > st->candidate_last) return 0;
    const gvm_loc_match_candidate cand = st->candidates[c];
    const gvm_loc_road_segment& seg = gvm_loc_candidate_segment(*st, cand);
    const gvm_mdb_link_ref ref = gvm_loc_segment_link(*st, seg);
    // When the shape cannot be read the position is still updated, with link -1, level2 0xFFFF,
    // and parcel and kind 0.
    const gvm_loc_link_shape* s = gvm_loc_link_shape_of(ref.link, ref.parcel);
    int16_t link = -1;
    uint16_t level2 = 0xFFFF;
    uint32_t parcel = 0;
    int16_t kind = 0;
    if (s) {
        link = static_cast<int16_t>(s->record.link);
        level2 = s->record.level2;
        parcel = s->record.parcel;
        // The link kind is bits 12 to 15 of attr: 0x3A00 gives 3.
        kind = static_cast<int16_t>((s->record.attr >> 12) & 0xF);
    }
    // Segment directions run along the shape points, so travel against them turns by half a
    // circle: 270 becomes 450, which is normalised to 90.
    const int16_t d =
        gvm_loc_normalize_angle(static_cast<int16_t>(cand.travel_direction == 1 ? seg.direction : seg.direction + 180));
    const uint32_t quality = cand.route_item == -1 ? GVM_LOC_OFF_ROUTE : GVM_LOC_ON_ROUTE;
    return gvm_loc_update_position(ctx, link, level2, static_cast<int16_t>(cand.point_index), cand.travel_direction,
                                   static_cast<uint16_t>(cand.route_item), quality, static_cast<uint32_t>(d), cand.x,
                                   cand.y, parcel, kind);
}

// Must follow the commit of the same candidate and precede any rebuilding of the segments: x and y
// come from the current position, and the point range from the candidate's segment. hold_or_lose
// later projects on that range.
void gvm_loc_remember_commit(gvm_app_context* ctx, int32_t c) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || c < 0 || c > st->candidate_last) return;
    gvm_loc_commit_record& r = st->matcher.last_commit;
    const gvm_loc_match_candidate& cand = st->candidates[c];
    const gvm_loc_road_segment& seg = gvm_loc_candidate_segment(*st, cand);
    r.fix_sequence = st->fix_seq;
    r.dr_sequence = st->dr_seq;
    r.x = st->pos.x;
    r.y = st->pos.y;
    r.candidate = cand;
    r.segment_first = seg.first;
    r.segment_last = seg.last_index;
}

void gvm_loc_set_current_road(gvm_app_context* ctx, const gvm_mdb_link_ref& link) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return;
    st->current_road = link;
    // The old segments are dropped even if the new road cannot be read; the list then stays empty.
    // Otherwise it is refilled from the full shape, points 0 to count - 1.
    st->segment_last = -1;
    const gvm_loc_link_shape* s = gvm_loc_link_shape_of(link.link, link.parcel);
    if (s) gvm_loc_split_into_segments(ctx, -1, s->count, s->points, 1, 0, s->count - 1, 0, 0, 0, 0);
}

void gvm_loc_match_search(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return;
    const gvm_loc_match_step step;
    const int32_t r = st->limits.link_search_radius;
    // No links and no usable candidate are handled differently: the first shows the car unmatched
    // at once, the second still tries the nearest road below.
    if (!links_near(*st, st->good_x, st->good_y, r, GVM_LOC_NEAR_LINKS)) {
        show_unmatched(ctx, *st);
        return;
    }
    if (take_road_near(ctx, *st, r)) return;
    // This fallback moves only the shown position. It neither sets the current road nor remembers
    // a commit, so there is nothing yet for the tracking step to follow.
    gvm_loc_nearest n{};
    if (!gvm_loc_nearest_road(ctx, st->good_x, st->good_y, &n)) {
        show_unmatched(ctx, *st);
        return;
    }
    // After start-up the car is put on the nearest road; after a reset it
    // stays where it was.
    if (st->matching_state == GVM_LOC_STARTING)
        gvm_loc_update_position(ctx, n.link, n.level2_link, static_cast<int16_t>(n.point_index), 1, 0xFFFF,
                                GVM_LOC_OFF_ROUTE, static_cast<uint16_t>(st->fitted_heading), n.x, n.y, n.parcel,
                                static_cast<int16_t>(n.link_kind));
}

void gvm_loc_match_on_road(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return;
    const gvm_loc_match_step step;
    const gvm_loc_thresholds& t = st->limits;
    std::memset(st->near_links, 0, sizeof st->near_links);
    st->near_link_count = 0;
    // With GPS as source no query is made and the current road is the only link. Otherwise one
    // slot less than the list holds is requested, which keeps room for the current road to be
    // appended below.
    if (st->source != GVM_LOC_KIND_GPS &&
        !links_near(*st, st->good_x, st->good_y, t.tracking_search_radius, GVM_LOC_NEAR_LINKS - 1))
        st->near_link_count = 0;
    bool listed = false;
    // The current road must be in the list for its segments to be built, but only once, or it
    // would yield its candidates twice.
    for (int32_t k = 0; k < st->near_link_count && !listed; ++k)
        listed = gvm_loc_same_link(st->near_links[k], st->current_road);
    if (!listed) st->near_links[st->near_link_count++] = st->current_road;
    const box b = around(st->good_x, st->good_y, t.link_search_radius);
    gvm_loc_build_segments(ctx, b.left, b.bottom, b.right, b.top);
    uint16_t on_road = 0;
    gvm_loc_collect_candidates_on_road(ctx, st->fitted_heading, st->good_x, st->good_y, b.left, b.bottom, b.right,
                                       b.top, &on_road);
    const gvm_loc_link_shape* s = gvm_loc_link_shape_of(st->current_road.link, st->current_road.parcel);
    if (!s) return;
    const gvm_loc_link_shape road = *s;  // kept by the step
    // Node numbers are taken from this road's record, so the node step needs the road's parcel
    // along with the number to query the links there.
    st->matcher.node_parcel = road.record.parcel;
    if (st->candidate_last >= 0 && on_road) {
        const int32_t c = st->candidate_last == 0 ? 0 : gvm_loc_choose_on_current_road(ctx);
        if (c < 0) {
            st->matching_state = GVM_LOC_LOST;
            return;
        }
        const gvm_loc_match_candidate& cand = st->candidates[c];
        // Being past an end takes both a foot that is not strictly inside and a distance above
        // end_distance. Travel must also point out of that end: on a road of 5 points, index 4
        // with travel 1 gives the end node, while index 4 with travel 0 is committed as usual.
        if (cand.projection_kind != GVM_LOC_PROJ_INSIDE && cand.distance > t.end_distance) {
            // Run past an end of the road: its node is taken, nothing committed.
            if (cand.point_index == road.count - 1 && cand.travel_direction == 1) {
                st->commit_count = 0;
                take_node(*st, road.record.end_node, road.points[road.count - 1]);
                return;
            }
            if (cand.point_index == 0 && cand.travel_direction == 0) {
                st->commit_count = 0;
                take_node(*st, road.record.start_node, road.points[0]);
                return;
            }
        }
        // The road stays the same, so the candidate is committed and remembered without setting
        // the current road again.
        st->commit_count += 1;
        gvm_loc_commit_candidate(ctx, c);
        gvm_loc_remember_commit(ctx, c);
        return;
    }
    // Reached when no candidate lies on the current road. A nearby end is then taken as a node,
    // and the hold is tried only between nodes.
    st->commit_count = 0;
    const gvm_point head = road.points[0], tail = road.points[road.count - 1];
    const double ds = gvm_loc_point_distance(st->good_x, st->good_y, head.x, head.y);
    const double de = gvm_loc_point_distance(st->good_x, st->good_y, tail.x, tail.y);
    const bool near_start = ds < t.node_distance, near_end = de < t.node_distance;
    // On a short road both ends can be within node_distance, so the last committed travel
    // direction decides: 0, against the shape, leads to the start node.
    if (near_start && near_end) {
        if (st->matcher.last_commit.candidate.travel_direction == 0)
            take_node(*st, road.record.start_node, head);
        else
            take_node(*st, road.record.end_node, tail);
    } else if (near_start) {
        take_node(*st, road.record.start_node, head);
    } else if (near_end) {
        take_node(*st, road.record.end_node, tail);
    } else {
        hold_or_lose(ctx, *st, road);
    }
}

void gvm_loc_match_at_node(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return;
    const gvm_loc_match_step step;
    const gvm_loc_thresholds& t = st->limits;
    // The link list is built once per node and kept over the following steps, while the segments
    // and candidates below are rebuilt for each good point.
    if (st->matcher.prepared_node_links == 0) {
        std::memset(st->near_links, 0, sizeof st->near_links);
        int32_t count = 0;
        gvm_loc_count_query();
        const int32_t r = gvm_mdb_links_at_node(st->matcher.node_parcel, st->matcher.node_number, GVM_LOC_NEAR_LINKS,
                                                &count, st->near_links);
        if (r != 0 || count <= 0) {
            st->near_link_count = 0;
            st->matching_state = GVM_LOC_LOST;
            return;
        }
        if (count >= GVM_LOC_NEAR_LINKS) gvm_loc_count_limit(gvm_loc_limit::near_links);
        for (int32_t k = 0; k < count; ++k) st->near_links[k].end_flag = 0;
        st->near_link_count = count;
        // Route links ahead are added after the node's own links, so with a route the car can also
        // be matched to a road that does not touch the node.
        if (route_present(ctx)) {
            const box a = around(st->matcher.node_x, st->matcher.node_y, t.route_lookahead_radius);
            gvm_loc_add_route_links_ahead(ctx, st->current_road, a.left, a.bottom, a.right, a.top);
        }
        // Stored after the route links are added. It is at least 1 here, which marks the list as
        // prepared.
        st->matcher.prepared_node_links = static_cast<int16_t>(st->near_link_count);
    }
    const box b = around(st->good_x, st->good_y, t.link_search_radius);
    gvm_loc_build_segments(ctx, b.left, b.bottom, b.right, b.top);
    gvm_loc_collect_candidates_at_node(ctx, st->good_x, st->good_y, gvm_loc_normalize_angle(st->fitted_heading),
                                       st->matcher.node_x, st->matcher.node_y);
    if (st->candidate_last < 0) {
        st->matching_state = GVM_LOC_LOST;
        return;
    }
    // A single candidate is taken as it is; with several, the route's presence decides which
    // choice routine runs.
    const int32_t c = st->candidate_last == 0 ? 0
                      : route_present(ctx)    ? gvm_loc_choose_on_one_road(ctx)
                                              : gvm_loc_choose_at_node(ctx);
    if (c < 0) {
        st->matching_state = GVM_LOC_LOST;
        return;
    }
    const gvm_loc_match_candidate cand = st->candidates[c];
    const gvm_mdb_link_ref ref = gvm_loc_segment_link(*st, gvm_loc_candidate_segment(*st, cand));
    const gvm_loc_link_shape* s = gvm_loc_link_shape_of(ref.link, ref.parcel);
    if (!s) return;
    const gvm_point head = s->points[0], tail = s->points[s->count - 1];
    // The comparison is exact. A link whose first point is not the node has its last point treated
    // as the near end.
    const bool starts_here = head.x == st->matcher.node_x && head.y == st->matcher.node_y;
    const gvm_point near_end = starts_here ? head : tail, far_end = starts_here ? tail : head;
    const gvm_loc_run_fit& run = st->source == GVM_LOC_KIND_GPS ? st->fix_run : st->dr_run;
    // The straight line between the ends of the fitted run, not the distance driven; fixes or dead
    // reckoning supply the run according to the source.
    const double run_length = gvm_loc_point_distance(run.start_x, run.start_y, run.end_x, run.end_y);
    // Near the node the car is drawn on the leaving road while the choice may still change.
    if (gvm_loc_point_distance(cand.x, cand.y, near_end.x, near_end.y) <=
            gvm_loc_point_distance(cand.x, cand.y, far_end.x, far_end.y) &&
        run_length <= t.node_distance) {
        // Committed but not remembered, and the state stays at the node, so the next step chooses
        // again among the same links.
        gvm_loc_commit_candidate(ctx, c);
        return;
    }
    take_road(ctx, *st, c);
}

void gvm_loc_match_lost(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return;
    const gvm_loc_match_step step;
    gvm_loc_thresholds& t = st->limits;
    // Without links around the car the wide try is skipped and searching takes over.
    if (!links_near(*st, st->good_x, st->good_y, t.link_search_radius, GVM_LOC_NEAR_LINKS)) {
        st->matching_state = GVM_LOC_SEARCHING;
        return;
    }
    if (take_road_near(ctx, *st, t.link_search_radius)) return;
    // One more try on the current road, wide.
    st->matching_state = GVM_LOC_TRACKING;
    // The tracking step reads these limits from the state block, so they are widened in place.
    // Both must be put back after the call, or later steps would keep matching with the wide
    // values.
    t.heading_tolerance = t.heading_tolerance_defaults[1];
    t.road_distance_limit = t.wide_road_distance;
    // Tracking has to be set before this call, because the step writes the state only when it
    // takes a node or loses the road. A state left at lost would look like a failure below.
    gvm_loc_match_on_road(ctx);
    t.heading_tolerance = t.heading_tolerance_defaults[0];
    t.road_distance_limit = t.road_distance_default;
    // Still tracking means the car was kept on the road, and the position is marked off route.
    // Lost becomes searching, so the next step starts from nearby links; a node taken during the
    // try is left as it is.
    if (st->matching_state == GVM_LOC_TRACKING)
        st->quality = GVM_LOC_OFF_ROUTE;
    else if (st->matching_state == GVM_LOC_LOST)
        st->matching_state = GVM_LOC_SEARCHING;
}
