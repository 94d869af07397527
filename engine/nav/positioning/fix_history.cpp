// The fix and dead-reckoning histories and their least-squares fits: every
// point is pushed into a ring of 100; the open segment grows while its
// direction holds and is copied into the segment ring when it turns.
#include <cmath>

#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/geometry.h"

namespace {

// Sequence numbers run up to 1001 and then continue 800 lower, which keeps
// the slots where they were.
int16_t next_sequence(int16_t seq, int16_t wrap_above, int16_t wrap_by) {
    // The drop has to be a multiple of the ring size, or the next entry would land in a different
    // slot. A fix number of 1001 falls to 201 and 202 is returned: slot 2 of 100, just where 1002
    // would have gone. The counter comes back to 202 and not to 0, so a test for number 0 does not
    // fire again after a wrap.
    if (seq > wrap_above) seq = static_cast<int16_t>(seq - wrap_by);
    return static_cast<int16_t>(seq + 1);
}

// The remainder takes the sign of k in C++, so the second step is what brings -1 to slot 99 of 100
// instead of outside the array.
int32_t slot_of(int32_t k, int32_t size) { return ((k % size) + size) % size; }

// Offsets from an origin, in thousandths, keep the summed squares small enough for a double to
// hold them precisely. The subtraction is done in 64 bits because two distant i32 coordinates can
// differ by more than an i32 holds.
gvm_loc_terms terms_of(int32_t x, int32_t y, int32_t ox, int32_t oy) {
    const double tx = static_cast<double>(int64_t{x} - ox) * 0.001;
    const double ty = static_cast<double>(int64_t{y} - oy) * 0.001;
    return {tx, ty, tx * tx, ty * ty, tx * ty};
}

gvm_point point_of(const gvm_loc_terms& t, int32_t ox, int32_t oy) {
    return {static_cast<int32_t>(ox + static_cast<int64_t>(t.x * 1000 + 0.1)),
            static_cast<int32_t>(oy + static_cast<int64_t>(t.y * 1000 + 0.1))};
}

void add_terms(gvm_loc_terms& a, const gvm_loc_terms& b) {
    a.x += b.x;
    a.y += b.y;
    a.xx += b.xx;
    a.yy += b.yy;
    a.xy += b.xy;
}

// The sums describe a line without a sense of travel, so the chord between the two points picks
// the quadrant. It also replaces the fit when the two lie more than 5 degrees apart.
int32_t regression(uint32_t n, const gvm_loc_terms& s, gvm_point from, gvm_point to) {
    return gvm_loc_regression_direction(static_cast<int32_t>(n), s.x, s.y, s.xx, s.xy, s.yy,
                                        static_cast<int32_t>(int64_t{to.x} - from.x),
                                        static_cast<int32_t>(int64_t{to.y} - from.y));
}

// The sums and the count are not stored, so a closed segment keeps its ends and direction but can
// no longer be extended.
void push_segment(gvm_loc_segment_ring& ring, int16_t& seq, const gvm_loc_segment_fit& f) {
    seq = next_sequence(seq, 100, 80);
    ring.entries[slot_of(seq, GVM_LOC_SEGMENT_RING_SIZE)] = {f.first, f.last_index, f.start_x,  f.start_y,
                                                             f.end_x, f.end_y,      f.direction};
}

// One history's fit machinery over its own accumulators.
struct history_fit {
    // References into the positioning state: whatever fit_point changes through them is changed
    // there at once.
    gvm_loc_segment_fit& seg;
    gvm_loc_run_fit& run;
    gvm_loc_segment_ring& ring;
    int16_t& ring_seq;
    int16_t tolerance;
    bool node_state;
};

// Fits newest point T (sequence n) after the point before it; the heading
// of the fit.
int16_t fit_point(history_fit h, int16_t n, const gvm_loc_terms& t, int32_t ox, int32_t oy) {
    gvm_loc_segment_fit& s = h.seg;
    // The first point has no predecessor and so no direction. It only seeds the sums, and first =
    // -1 marks that no segment is open; both callers ignore the 0 returned here.
    if (n == 0) {
        s.sums = t;
        s.last = t;
        s.count = 1;
        s.first = -1;
        return 0;
    }
    // Has to be read before s.last is overwritten, since it is the start of the newest step.
    const gvm_loc_terms before = s.last;
    add_terms(s.sums, t);
    s.count += 1;
    s.last = t;
    const gvm_point newest = point_of(t, ox, oy);
    const gvm_point previous = point_of(before, ox, oy);
    // Only in the node state does the run grow. Its chord reaches from the run's own start to the
    // newest point, so a restart must have set that start beforehand.
    if (h.node_state) {
        add_terms(h.run.sums, t);
        h.run.count += 1;
        h.run.direction = regression(h.run.count, h.run.sums, {h.run.start_x, h.run.start_y}, newest);
        h.run.end_x = newest.x;
        h.run.end_y = newest.y;
        h.run.last_index = n;
    }
    gvm_loc_terms pair = before;
    add_terms(pair, t);
    const int32_t d2 = regression(2, pair, previous, newest);
    int32_t heading = d2;
    // With a tolerance of 10 and a segment at 90 degrees, a step at 97 extends it and a step at
    // 105 closes it.
    if (s.first >= 0 && std::abs(s.direction - d2) <= h.tolerance) {
        // The plain difference: 355 and 3 close a segment, as they always have.
        heading = regression(s.count, s.sums, previous, newest);
        // The chord given to the fit above is the last step alone. A line at 90 with a step at 93
        // therefore stays at 90, but with a step at 97 the heading becomes 97.
        s.end_x = newest.x;
        s.end_y = newest.y;
        s.last_index = n;
        s.direction = heading;
    } else {
        // A segment starts at the point before: the first keeps the sums
        // gathered so far, a later one closes the last and starts from the pair.
        if (s.first >= 0) {
            // Must come before the fields are overwritten below. The end moves only when a point
            // extends the segment, so the stored end is the previous point, which is also where
            // the new segment starts.
            push_segment(h.ring, h.ring_seq, s);
            s.count = 2;
            // The old sums already contain the newest point, added before the turn was known, so
            // they are replaced and not continued.
            s.sums = pair;
        }
        s.first = static_cast<int16_t>(n - 1);
        s.last_index = n;
        s.start_x = previous.x;
        s.start_y = previous.y;
        s.end_x = newest.x;
        s.end_y = newest.y;
        s.direction = d2;
    }
    s.last = t;
    return static_cast<int16_t>(heading);
}

// Seeds the run with the last two points, the fewest that give a direction, so the run is valid at
// once and later points can simply be added to it.
void restart(gvm_loc_run_fit& run, int16_t n, gvm_point before, gvm_point newest, int32_t ox, int32_t oy) {
    run.sums = terms_of(newest.x, newest.y, ox, oy);
    add_terms(run.sums, terms_of(before.x, before.y, ox, oy));
    run.count = 2;
    run.start_x = before.x;
    run.start_y = before.y;
    run.end_x = newest.x;
    run.end_y = newest.y;
    run.first = static_cast<int16_t>(n - 1);
    run.last_index = n;
    run.direction = regression(2, run.sums, before, newest);
}

}  // namespace

void gvm_loc_push_fix(gvm_loc_state& st, const gvm_loc_fix_entry& entry) {
    st.fix_seq = next_sequence(st.fix_seq, 1000, 800);
    st.fix_history[slot_of(st.fix_seq, GVM_LOC_HISTORY_SIZE)] = entry;
    // The origin is copied out because entry 100 reuses slot 0. It must stay fixed from then on,
    // since the running sums are offsets from it.
    if (st.fix_seq == 0) {
        st.origin_x = entry.x;
        st.origin_y = entry.y;
    }
}

// The reference points into the ring, so its contents change when the slot is reused. Stepping
// back across a wrap works: before 202 comes 201, slot 1, where entry 1001 was written.
const gvm_loc_fix_entry& gvm_loc_fix_entry_at(const gvm_loc_state& st, int32_t k) {
    return st.fix_history[slot_of(k, GVM_LOC_HISTORY_SIZE)];
}

gvm_point gvm_loc_fix_point(const gvm_loc_state& st, int32_t k) {
    const gvm_loc_fix_entry& e = gvm_loc_fix_entry_at(st, k);
    return {e.x, e.y};
}

// To be called once after each push. It adds the newest entry to running sums, so a second call
// would count the same point twice.
void gvm_loc_fit_history(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || st->fix_seq < 0) return;
    const gvm_point p = gvm_loc_fix_point(*st, st->fix_seq);
    const gvm_loc_terms t = terms_of(p.x, p.y, st->origin_x, st->origin_y);
    const history_fit h{st->fix_fit,
                        st->fix_run,
                        st->fix_segments,
                        st->segment_seq,
                        st->limits.segment_tolerance,
                        st->matching_state == GVM_LOC_AT_NODE};
    const int16_t heading = fit_point(h, st->fix_seq, t, st->origin_x, st->origin_y);
    // A single point gives no direction, so the heading already in the state is left as it is.
    if (st->fix_seq > 0) st->fitted_heading = heading;
}

// Does nothing until two entries exist, as the run is rebuilt from the newest and the one before
// it.
void gvm_loc_restart_run(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || st->fix_seq <= 0) return;
    const int16_t n = st->fix_seq;
    restart(st->fix_run, n, gvm_loc_fix_point(*st, n - 1), gvm_loc_fix_point(*st, n), st->origin_x, st->origin_y);
}

void gvm_loc_push_dr(gvm_loc_state& st, int32_t x, int32_t y) {
    st.dr_seq = next_sequence(st.dr_seq, 1000, 800);
    st.dr_history[slot_of(st.dr_seq, GVM_LOC_HISTORY_SIZE)] = {x, y};
}

gvm_point gvm_loc_dr_point(const gvm_loc_state& st, int32_t k) {
    return st.dr_history[slot_of(k, GVM_LOC_HISTORY_SIZE)];
}

void gvm_loc_fit_dr_history(gvm_app_context* ctx, int16_t* heading) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || st->dr_seq < 0) return;
    const gvm_point origin = st->dr_history[0];
    const gvm_point p = gvm_loc_dr_point(*st, st->dr_seq);
    const gvm_loc_terms t = terms_of(p.x, p.y, origin.x, origin.y);
    const history_fit h{st->dr_fit,
                        st->dr_run,
                        st->dr_segments,
                        st->dr_segment_seq,
                        st->limits.segment_tolerance,
                        st->matching_state == GVM_LOC_AT_NODE};
    const int16_t fitted = fit_point(h, st->dr_seq, t, origin.x, origin.y);
    // The fit is updated even with a null heading. The caller's value stays untouched when there
    // is no second point yet, so it should be set beforehand.
    if (st->dr_seq > 0 && heading) *heading = fitted;
}

void gvm_loc_restart_dr_run(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || st->dr_seq <= 0) return;
    const int16_t n = st->dr_seq;
    const gvm_point origin = st->dr_history[0];
    restart(st->dr_run, n, gvm_loc_dr_point(*st, n - 1), gvm_loc_dr_point(*st, n), origin.x, origin.y);
}

// A number that was never pushed still maps to some slot, so the caller has to keep k among the
// segments still held.
const gvm_loc_segment& gvm_loc_dr_segment(const gvm_loc_state& st, int32_t k) {
    return st.dr_segments.entries[slot_of(k, GVM_LOC_SEGMENT_RING_SIZE)];
}
