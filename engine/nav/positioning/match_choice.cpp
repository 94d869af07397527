// Candidate choice: the general choice with the track shape score, the
// one-road choice, the current-road choice and the node choice, over the
// shared rules (eligibility, best of a group, route preference).
#include <cmath>

#include "engine/nav/positioning/geometry.h"
#include "engine/nav/positioning/match_work.h"

namespace {

constexpr double k_shape_length = 2000.0;  // map units of track and road compared
constexpr double k_shape_window = 600.0;   // how far the two sums may differ
constexpr double k_node_reach = 300.0;     // a better heading may lie this much farther at a node

// The distance may equal its limit, but the heading difference must stay under the tolerance. The
// distance test is not redundant after collection, since a current-road candidate can be admitted
// by half the dead-reckoning step instead of this limit.
bool eligible(const gvm_loc_state& st, const gvm_loc_match_candidate& c) {
    return c.distance <= st.limits.road_distance_limit && c.heading_difference < st.limits.heading_tolerance;
}

// Best of a group: the nearer wins; with a source other than GPS, distances
// within the tie band are decided by the heading difference.
bool better(const gvm_loc_state& st, const gvm_loc_match_candidate& c, const gvm_loc_match_candidate& best) {
    // With a band of 10, distances 50 and 57 count as tied and heading differences 20 and 5 let
    // the second win; at 50 and 65 the first wins whatever the headings. Full equality keeps the
    // current best.
    if (st.source == GVM_LOC_KIND_GPS) return c.distance < best.distance;
    if (std::fabs(c.distance - best.distance) > st.limits.distance_tie_band) return c.distance < best.distance;
    return c.heading_difference < best.heading_difference;
}

// Both are indexes into st.candidates, with -1 for an empty group.
struct groups {
    int32_t on = -1;   // best on the route
    int32_t off = -1;  // best off it
};

// best is a reference to the chosen group's slot, so the assignment changes g itself. The caller
// filters first; nothing is checked for eligibility here.
void offer(const gvm_loc_state& st, groups& g, int32_t i) {
    const gvm_loc_match_candidate& c = st.candidates[i];
    int32_t& best = c.route_item != -1 ? g.on : g.off;
    if (best < 0 || better(st, c, st.candidates[best])) best = i;
}

// Weighs the best route candidate against the best other one. A group without rival wins
// unchecked, and with both empty the result is -1.
int32_t prefer_route(const gvm_loc_state& st, const groups& g) {
    if (g.on < 0) return g.off;
    if (g.off < 0) return g.on;
    const gvm_loc_match_candidate& n = st.candidates[g.on];
    const gvm_loc_match_candidate& f = st.candidates[g.off];
    const gvm_loc_thresholds& t = st.limits;
    int32_t allowance = 0;
    // Suppose radii of 30 and 60, allowances of 20 and 10, GPS, and an off-route candidate at
    // distance 50 with heading difference 5. A route candidate at 70 may differ by up to 25, one
    // at 100 by up to 15, and one at 120 loses at once.
    if (n.distance <= f.distance + t.working_radii[0])
        allowance = f.heading_difference +
                    (st.source == GVM_LOC_KIND_GPS ? t.route_heading_allowance[0] : t.route_heading_allowance[1]);
    else if (n.distance <= f.distance + t.working_radii[1])
        allowance = f.heading_difference + t.route_heading_allowance[1];
    else
        return g.off;
    return n.heading_difference <= allowance ? g.on : g.off;
}

gvm_mdb_link_ref link_of(const gvm_loc_state& st, const gvm_loc_match_candidate& c) {
    return gvm_loc_segment_link(st, gvm_loc_candidate_segment(st, c));
}

bool on_current_road(const gvm_loc_state& st, const gvm_loc_match_candidate& c) {
    return gvm_loc_same_link(link_of(st, c), st.current_road);
}

// Pieces run from the car backwards. add() drops what exceeds the array, while the length limit is
// only checked between additions, so total may overshoot: 1900 is not yet full, and a further 300
// is still taken whole to give 2200.
struct piece_list {
    gvm_loc_shape_piece p[GVM_LOC_SHAPE_PIECES];
    int32_t n = 0;
    double total = 0;
    bool full() const { return n >= GVM_LOC_SHAPE_PIECES || total > k_shape_length; }
    void add(double length, int32_t direction) {
        if (n >= GVM_LOC_SHAPE_PIECES) return;
        p[n++] = {length, static_cast<int16_t>(direction)};
        total += length;
    }
};

double length_of(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return gvm_loc_point_distance(x0, y0, x1, y1); }

int16_t reversed(int32_t direction) { return gvm_loc_normalize_angle(static_cast<int16_t>(direction + 180)); }

// The recent track from the dead-reckoning side, newest first.  With GPS
// fixes alone its open segment stays empty: one piece of no length.
piece_list track_shape(const gvm_loc_state& st) {
    piece_list t;
    const gvm_loc_segment_fit& f = st.dr_fit;
    // The open segment goes in first because it is the newest; the closed ones follow from the
    // ring.
    t.add(length_of(f.start_x, f.start_y, f.end_x, f.end_y), f.direction);
    if (t.total >= k_shape_length) return t;
    // Goes back over at most one ring's worth of segments, since older sequence numbers share
    // slots with newer ones. With a ring of 8 and sequence 12 it visits 12 down to 5.
    for (int32_t k = st.dr_segment_seq; k >= 0 && k > st.dr_segment_seq - GVM_LOC_SEGMENT_RING_SIZE && !t.full(); --k) {
        const gvm_loc_segment& s = gvm_loc_dr_segment(st, k);
        t.add(length_of(s.start_x, s.start_y, s.end_x, s.end_y), static_cast<int16_t>(s.direction & 0xFFFF));
    }
    return t;
}

// The road behind a candidate, from the car backwards, in the direction of travel.
piece_list road_shape(gvm_app_context* ctx, const gvm_loc_state& st, const gvm_loc_match_candidate& c) {
    piece_list r;
    const int32_t k = c.segment;
    const gvm_loc_road_segment& s = st.segments[k];
    // Travelling along the link, the road behind the car leads to the segment's start and then to
    // lower indexes. The first piece covers only the part from the projected point, and the walk
    // ends with the link's first segment.
    if (c.travel_direction == 1) {
        r.add(length_of(c.x, c.y, s.start_x, s.start_y), s.direction);
        for (int32_t j = k - 1; j >= 0 && st.segments[j].link == s.link && !r.full(); --j) {
            const gvm_loc_road_segment& b = st.segments[j];
            r.add(length_of(b.start_x, b.start_y, b.end_x, b.end_y), b.direction);
        }
        return r;
    }
    // Travelling against the link, the road behind leads to the segment's end and to higher
    // indexes. Directions are turned by 180 so that they compare with the track's direction of
    // travel.
    r.add(length_of(c.x, c.y, s.end_x, s.end_y), reversed(s.direction));
    for (int32_t j = k + 1; j <= st.segment_last && st.segments[j].link == s.link && !r.full(); ++j) {
        const gvm_loc_road_segment& b = st.segments[j];
        r.add(length_of(b.start_x, b.start_y, b.end_x, b.end_y), reversed(b.direction));
    }
    if (r.full()) return r;
    // Behind a car travelling against its link lies the link's last point:
    // the road goes on there through the link that continues it alone.
    int32_t idx[GVM_LOC_SHAPE_PIECES] = {}, flags[GVM_LOC_SHAPE_PIECES] = {};
    // Travel 1 makes the walk leave through the link's last point. Asking for no more than the
    // pieces still free in r keeps the writes inside idx and flags.
    const int32_t n =
        gvm_loc_follow_connected_links(ctx, s.link, 1, st.near_link_count, GVM_LOC_SHAPE_PIECES - r.n, idx, flags);
    for (int32_t i = 0; i < n && !r.full(); ++i) {
        const gvm_loc_road_segment& b = st.segments[idx[i]];
        if (b.link < 0) continue;
        // Walked outwards from the junction: a link entered at its first
        // point was driven against its direction to get here.
        const int32_t dir = flags[i] ? reversed(b.direction) : b.direction;
        r.add(length_of(b.start_x, b.start_y, b.end_x, b.end_y), dir);
    }
    return r;
}

}  // namespace

// Returns how many track pieces, counted from the newest, find a road piece at a similar distance
// and with a similar turn; the first one without a match ends the count. Directions are taken
// relative to each list's own first piece, so a constant offset between track and road costs
// nothing.
int32_t gvm_loc_compare_shapes(gvm_app_context* ctx, int32_t track_count, const gvm_loc_shape_piece* track,
                               int32_t road_count, const gvm_loc_shape_piece* road) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    const int32_t tol = st ? st->limits.shape_tolerance : 5;
    if (track_count <= 0 || road_count <= 0 || !track || !road) return 0;
    const auto rel = [](const gvm_loc_shape_piece* p, int32_t i) {
        return static_cast<int16_t>(i == 0 ? 0 : p[i].direction - p[0].direction);
    };
    double cum_t = 0;
    int32_t score = 0, start = 0;
    // With tolerance 5, track pieces 500 at 90 and 400 at 180, road pieces 600 at 92 and 350 at
    // 181: the first pair matches with turn 0. For the second, the sums 950 and 900 differ by 50
    // and the turns 89 and 90 by 1, so the score is 2.
    for (int32_t i = 0; i < track_count; ++i) {
        cum_t += track[i].length;
        bool matched = false;
        double cum_r = 0;
        const int32_t rt = rel(track, i);
        for (int32_t j = start; j < road_count; ++j) {
            cum_r += road[j].length;
            const double diff = cum_r - cum_t;
            if (std::fabs(diff) < k_shape_window) {
                if (std::abs(rel(road, j) - rt) < tol ||
                    (j < road_count - 1 && std::abs(rel(road, j + 1) - rt) < tol)) {
                    matched = true;
                    start = j;
                }
                // The road sum has passed the track sum, so later road pieces lie farther back
                // than this track piece.
                if (diff > 0) break;
            } else if (diff >= k_shape_window) {
                // The road piece reaches beyond the window but may still span the place where the
                // track piece ends, so its own direction gets one test before the search stops.
                if (std::abs(rel(road, j) - rt) < tol) {
                    matched = true;
                    start = j;
                }
                break;
            }
        }
        if (!matched) return score;
        ++score;
    }
    return score;
}

// link is an index into near_links, not a link number. The callers treat first to last as one
// unbroken run, so a link's segments must stand together in the list. On 0 the outputs are left
// untouched.
int32_t gvm_loc_segments_of_link(gvm_app_context* ctx, int32_t link, int32_t* first, int32_t* last) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return 0;
    int32_t f = -1, l = -1;
    for (int32_t k = 0; k <= st->segment_last; ++k) {
        if (st->segments[k].link != link) continue;
        if (f < 0) f = k;
        l = k;
    }
    if (f < 0) return 0;
    if (first) *first = f;
    if (last) *last = l;
    return 1;
}

// Walks away from the link through its last point for travel 1, otherwise through its first, as
// long as exactly one other near link touches the junction. It writes segment indexes in driving
// order outwards, with flag 1 for links entered at their first point, and returns how many were
// written.
int32_t gvm_loc_follow_connected_links(gvm_app_context* ctx, int32_t link, int32_t travel, int32_t near_count,
                                       int32_t wanted, int32_t* segments, int32_t* flags) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || link < 0 || link >= GVM_LOC_NEAR_LINKS || !segments || !flags) return 0;
    if (near_count > GVM_LOC_NEAR_LINKS) near_count = GVM_LOC_NEAR_LINKS;
    const gvm_loc_link_shape* s = gvm_loc_link_shape_of(st->near_links[link].link, st->near_links[link].parcel);
    if (!s) return 0;
    gvm_point junction = travel == 1 ? s->points[s->count - 1] : s->points[0];
    int32_t written = 0, current = link;
    // wanted also bounds the walk on a ring of links: each completed pass writes at least one
    // segment, so going round cannot continue forever.
    while (written < wanted) {
        int32_t next = -1, flag = 0;
        gvm_point far{};
        bool unique = true;
        for (int32_t j = 0; j < near_count && unique; ++j) {
            if (j == current) continue;
            const gvm_loc_link_shape* o = gvm_loc_link_shape_of(st->near_links[j].link, st->near_links[j].parcel);
            if (!o) continue;
            // The first point is tested first, so a link with both ends at the junction counts as
            // starting there.
            const bool starts = gvm_loc_same_point(o->points[0], junction);
            if (!starts && !gvm_loc_same_point(o->points[o->count - 1], junction)) continue;
            if (next >= 0) unique = false;
            next = j;
            flag = starts ? 1 : 0;
            far = starts ? o->points[o->count - 1] : o->points[0];
        }
        // Stops at a dead end or a fork: with two or more continuations there is no telling which
        // one the car came from.
        if (next < 0 || !unique) break;
        int32_t f = 0, l = 0;
        if (!gvm_loc_segments_of_link(ctx, next, &f, &l)) break;
        // Outwards from the junction: along the link when it starts there.
        for (int32_t k = 0; k <= l - f && written < wanted; ++k) {
            // For segments 4 to 6, flag 1 writes 4, 5, 6 and flag 0 writes 6, 5, 4.
            segments[written] = flag ? f + k : l - k;
            flags[written++] = flag;
        }
        current = next;
        junction = far;
    }
    return written;
}

// The track is the same for all candidates and is built once; the road behind is built for each.
// The scores stay in the candidates, where gvm_loc_choose_candidate reads them.
void gvm_loc_score_track_shapes(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return;
    const piece_list track = track_shape(*st);
    for (int32_t i = 0; i <= st->candidate_last; ++i) {
        gvm_loc_match_candidate& c = st->candidates[i];
        if (gvm_loc_candidate_segment(*st, c).link < 0) continue;
        const piece_list road = road_shape(ctx, *st, c);
        c.shape_score = static_cast<int16_t>(gvm_loc_compare_shapes(ctx, track.n, track.p, road.n, road.p));
    }
}

// Returns an index into the candidates, or -1 when none is eligible. A single candidate gives 0
// without any test, and so does an empty list, so callers must check candidate_last before using
// the index.
int32_t gvm_loc_choose_candidate(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || st->candidate_last <= 0) return 0;
    bool one_link = true;
    for (int32_t i = 1; i <= st->candidate_last && one_link; ++i)
        one_link = gvm_loc_candidate_segment(*st, st->candidates[i]).link ==
                   gvm_loc_candidate_segment(*st, st->candidates[0]).link;
    if (one_link) return gvm_loc_choose_on_one_road(ctx);
    gvm_loc_score_track_shapes(ctx);
    int32_t best_score = 0;
    for (int32_t i = 0; i <= st->candidate_last; ++i) {
        const gvm_loc_match_candidate& c = st->candidates[i];
        if (eligible(*st, c) && c.shape_score > best_score) best_score = c.shape_score;
    }
    // A best score of 5 lets 3, 4 and 5 compete equally, a best of 2 admits only 2, and a best of
    // 0 admits every eligible candidate. Beyond this threshold the score has no weight; distance,
    // heading and route decide.
    const int32_t minimum = best_score >= 3 ? 3 : best_score;
    groups g;
    for (int32_t i = 0; i <= st->candidate_last; ++i)
        if (eligible(*st, st->candidates[i]) && st->candidates[i].shape_score >= minimum) offer(*st, g, i);
    return prefer_route(*st, g);
}

// For candidates that all lie on one near link, so shape scores are not consulted. Route order
// changes only how the best on the route is found; the final comparison with the best off it is
// the usual one.
int32_t gvm_loc_choose_on_one_road(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || st->candidate_last <= 0) return 0;
    // At a node with GPS fixes, the earlier route item wins on the route.
    const bool route_order = st->source == GVM_LOC_KIND_GPS && st->matching_state == GVM_LOC_AT_NODE;
    groups g;
    for (int32_t i = 0; i <= st->candidate_last; ++i) {
        const gvm_loc_match_candidate& c = st->candidates[i];
        if (!eligible(*st, c)) continue;
        if (c.route_item == -1 || !route_order) {
            offer(*st, g, i);
            continue;
        }
        const gvm_loc_match_candidate* b = g.on >= 0 ? &st->candidates[g.on] : nullptr;
        // Item 4 at distance 80 beats item 6 at distance 20; distance counts only between
        // candidates with the same item.
        if (!b || c.route_item < b->route_item || (c.route_item == b->route_item && c.distance < b->distance)) g.on = i;
    }
    return prefer_route(*st, g);
}

// With GPS every eligible candidate takes part, whatever its link; with other sources only those
// on the current road do. The nearest wins, the earlier on a tie, and -1 means that none
// qualified.
int32_t gvm_loc_choose_on_current_road(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || st->candidate_last <= 0) return 0;
    const bool any_link = st->source == GVM_LOC_KIND_GPS;
    int32_t best = -1;
    for (int32_t i = 0; i <= st->candidate_last; ++i) {
        const gvm_loc_match_candidate& c = st->candidates[i];
        if (!eligible(*st, c) || (!any_link && !on_current_road(*st, c))) continue;
        if (best < 0 || c.distance < st->candidates[best].distance) best = i;
    }
    return best;
}

// First thins the list to one candidate per link, then picks by heading within a limited reach.
// Neither the shared eligibility test nor the route preference is applied here. The removed marks
// stay in the candidates afterwards.
int32_t gvm_loc_choose_at_node(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || st->candidate_last <= 0) return 0;
    const int32_t last = st->candidate_last;
    for (int32_t i = 0; i <= last; ++i) {
        gvm_loc_match_candidate& a = st->candidates[i];
        if (a.removed) continue;
        const gvm_mdb_link_ref la = link_of(*st, a);
        for (int32_t j = i + 1; j <= last; ++j) {
            gvm_loc_match_candidate& b = st->candidates[j];
            if (b.removed || !gvm_loc_same_link(la, link_of(*st, b))) continue;
            // The nearer of two on one link stays; an exact tie keeps the later.
            if (!(a.distance < b.distance)) {
                // The later candidate takes over this one's comparisons when the outer loop
                // reaches it. Distances 40, 40 and 55 on one link: the tie removes the first, then
                // the second removes the third.
                a.removed = -1;
                break;
            }
            b.removed = -1;
        }
    }
    int32_t best = -1;
    double reference = 0;
    for (int32_t i = 0; i <= last; ++i) {
        const gvm_loc_match_candidate& c = st->candidates[i];
        if (c.removed) continue;
        if (best < 0) {
            best = i;
            // The reach is measured from the first remaining candidate and does not move with
            // best, so repeated swaps cannot drift away. With a reference of 100, a better heading
            // at 380 wins, but a still better one at 420 is refused because the bound stays 400.
            reference = c.distance;
        } else if (c.heading_difference < st->candidates[best].heading_difference &&
                   c.distance <= reference + k_node_reach) {
            best = i;
        }
    }
    return best;
}
