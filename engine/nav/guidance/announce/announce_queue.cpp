// The announcement queue: planning, insertion with spacing, separation and
// the removal of passed and merged slots.
#include "engine/nav/guidance/announce/announce_queue.h"

#include <algorithm>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/announce/announce_schedule.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/route_ring.h"

namespace {

// Keeps the queue of spoken announcements, each entry a window in metres before its maneuver: it
// opens at announce and closes at trigger. Planning turns a schedule's stages into entries and
// passes them one by one to gvm_vg_insert_entry, which places each by the distance left until it
// opens. Every insertion then applies the stage options and separates overlapping windows across
// the whole queue. Removal drops entries and renumbers the slots of those that stay. The queue,
// its count and the restart flag live in the shared guidance state, and planning behaves
// differently until the first ordinary entry is in.
constexpr int32_t k_slots = GVM_RG_SLOTS;  // entries of slots 0-6 take part
// Held in g->restart until an entry that is not special goes in, when gvm_vg_insert_entry sets
// k_inserted. gvm_vg_forget_slot turns k_inserted back into this.
constexpr uint16_t k_restart = 1;
constexpr uint16_t k_inserted = 2;

// Only the low nine bits tell the subtype, so 0x203 compares as 3.
uint32_t sub_type(const gvm_rg_maneuver& m) { return m.head.sub_type & 0x1FF; }
bool is(const gvm_rg_maneuver& m, uint32_t type, uint32_t sub) { return m.head.type == type && sub_type(m) == sub; }
bool is_destination(const gvm_rg_maneuver& m) { return is(m, GVM_RG_TYPE_ARRIVAL, 0); }

// The queue of one guidance state, with the distances of its entries.
struct queue_view {
    gvm_rg_state* g;
    // Clamped so that a bad stored count cannot lead a loop outside the array.
    int32_t count() const { return std::clamp<int32_t>(g->queue_count, 0, GVM_RG_QUEUE_SIZE); }
    gvm_rg_queue_entry& at(int32_t i) { return g->queue[i]; }
    const gvm_rg_maneuver& maneuver_of(const gvm_rg_queue_entry& e) const {
        // An entry with a slot out of range reads slot 0's maneuver, which keeps the index valid
        // but gives a foreign distance. Callers test in_slots first where that matters.
        return g->slots[e.slot < k_slots ? e.slot : 0];
    }
    int32_t distance(const gvm_rg_queue_entry& e) const { return maneuver_of(e).head.distance; }
    // Metres still to drive until the window opens and until it closes.
    int32_t ra(const gvm_rg_queue_entry& e) const { return distance(e) - e.announce; }
    // With the maneuver 500 m away, announce 200 and trigger 150, the window opens in 300 m and
    // closes in 350 m.
    int32_t rt(const gvm_rg_queue_entry& e) const { return distance(e) - e.trigger; }
    void set_count(int32_t n) { g->queue_count = static_cast<uint16_t>(n); }
    // Needs i in 0..count-1; otherwise the length of the move goes negative and turns into a huge
    // size.
    void remove(int32_t i) {
        const int32_t n = count();
        std::memmove(&g->queue[i], &g->queue[i + 1], sizeof(gvm_rg_queue_entry) * static_cast<size_t>(n - i - 1));
        set_count(n - 1);
    }
    // Needs i in 0..count and a free place in the array. Neither is tested here;
    // gvm_vg_insert_entry refuses a full queue beforehand.
    void insert(int32_t i, const gvm_rg_queue_entry& e) {
        const int32_t n = count();
        std::memmove(&g->queue[i + 1], &g->queue[i], sizeof(gvm_rg_queue_entry) * static_cast<size_t>(n - i));
        g->queue[i] = e;
        set_count(n + 1);
    }
};

bool in_slots(const gvm_rg_queue_entry& e) { return e.slot < k_slots; }
// Special entries do not end the restart state, and removing a slot does not renumber them.
bool is_special_kind(uint32_t kind) {
    return kind == GVM_VG_KIND_CAMERA || kind == GVM_VG_KIND_FOLLOW || kind == GVM_VG_KIND_NAME_CHANGE;
}

gvm_rg_queue_entry make_entry(int16_t slot, int16_t road_class, const gvm_rg_schedule& s, int i, uint32_t kind) {
    gvm_rg_queue_entry e{};
    e.slot = static_cast<uint8_t>(slot);
    e.announce = s.announce[i];
    e.trigger = s.trigger[i];
    e.spoken = static_cast<uint8_t>(s.spoken[i]);
    e.stage = s.stage[i];
    e.road_class = static_cast<uint8_t>(road_class);
    e.kind = kind;
    return e;
}

// The highest stage whose window closes ahead of the maneuver's distance;
// -1 when none.
int top_ahead(const gvm_rg_schedule& s, int32_t distance) {
    // Higher indexes lie farther from the maneuver. With triggers 50, 150 and 400 and a distance
    // of 300, stage 2 is past and stage 1 is returned.
    for (int i = s.count - 1; i >= 0; --i)
        if (s.trigger[i] < distance) return i;
    return -1;
}

void plan_kind(gvm_app_context* ctx, int16_t slot, int16_t c, const gvm_rg_schedule& s, const gvm_rg_maneuver& m,
               uint32_t kind) {
    // Passed stages are left out altogether, whereas plan_camera queues them suppressed.
    for (int i = top_ahead(s, m.head.distance); i >= 0; --i) {
        const gvm_rg_queue_entry e = make_entry(slot, c, s, i, kind);
        gvm_vg_insert_entry(ctx, &e);
    }
}

void plan_camera(gvm_app_context* ctx, int16_t slot, int16_t c, const gvm_rg_schedule& s, const gvm_rg_maneuver& m) {
    // With triggers 20, 100 and 300 at 200 m, i0 is 1 and stage 2 goes in suppressed. Suppressed
    // entries hold a place in the queue but take no part in spacing or separation.
    const int i0 = top_ahead(s, m.head.distance);
    for (int i = s.count - 1; i >= 0; --i) {
        gvm_rg_queue_entry e = make_entry(slot, c, s, i, GVM_VG_KIND_CAMERA);
        // A window already passed is a late warning; a final camera stage is one too.
        e.suppressed = (i > i0 || s.stage[i] == GVM_VG_STAGE_FINAL) ? 1 : 0;
        gvm_vg_insert_entry(ctx, &e);
    }
}

}  // namespace

int32_t gvm_vg_min_spacing(int32_t c) { return c == 2 || c == 3 ? 150 : 80; }

int32_t gvm_vg_camera_spacing(int32_t c, int32_t stage) {
    if (stage == GVM_VG_STAGE_FINAL) return c == 3 ? 30 : 20;
    return c == 2 || c == 3 ? 100 : 80;
}

int32_t gvm_vg_chain_distance(int32_t c) { return c == 3 ? 300 : c == 2 ? 250 : 200; }

// Compares the starts of the phrase buckets, not the metres, and is not symmetric: a must be the
// farther one. Buckets from 500 and 300 differ, from 400 and 300 they do not. An a without a
// bucket, or in one starting below 100, never differs.
int32_t gvm_vg_distance_differs(gvm_app_context* ctx, int32_t a, int32_t b) {
    const gvm_rg_phrase_table* t = gvm_vg_phrase_table(ctx);
    int32_t ia = -1, ib = -1;
    gvm_vg_distance_phrase(ctx, a, &ia);
    gvm_vg_distance_phrase(ctx, b, &ib);
    if (!t || ia < 0 || t->buckets[ia].from < 100) return 0;
    if (ib < 0 || t->buckets[ib].from == 0) return 1;
    return t->buckets[ia].from - t->buckets[ib].from >= 200 ? 1 : 0;
}

int32_t gvm_vg_is_special_entry(const gvm_rg_queue_entry* e) { return e && is_special_kind(e->kind) ? 1 : 0; }
int32_t gvm_rg_is_camera(const gvm_rg_maneuver* m) { return m && is(*m, GVM_RG_TYPE_SPECIAL, 3) ? 1 : 0; }
int32_t gvm_vg_wants_first_announcement(const gvm_rg_maneuver* m) { return m && is(*m, GVM_RG_TYPE_EXIT, 4) ? 0 : 1; }
int32_t gvm_vg_is_chainable(const gvm_rg_maneuver* m) {
    if (!m) return 1;
    if (is(*m, GVM_RG_TYPE_EXIT, 4)) return 0;
    if (m->head.type == GVM_RG_TYPE_SPECIAL && (sub_type(*m) == 0 || sub_type(*m) == 2 || sub_type(*m) == 3)) return 0;
    return 1;
}

int32_t gvm_vg_is_first_active(gvm_app_context* ctx, int16_t slot) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    // Once an ordinary entry is queued this answers 0 for every slot, so the result depends on
    // whether it is asked before or after an insertion.
    if (!g || g->restart != k_restart) return 0;
    const int16_t below = std::min<int16_t>(slot, GVM_RG_SLOT_SEARCH);
    for (int16_t i = 0; i < below; ++i)
        if (g->slots[i].head.active) return 0;
    return 1;
}

// Measures the gap left after the previous announced maneuver, picks the farthest stage that fits
// it, then queues a first or immediate announcement and the stages from that one down. Without a
// state, a schedule or any stage it returns -1 and queues nothing.
int32_t gvm_vg_plan_maneuver(gvm_app_context* ctx, int16_t slot, int16_t c, const gvm_rg_schedule* sp,
                             const gvm_rg_maneuver* mp) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !sp || !mp || sp->count < 1) return -1;
    const gvm_rg_schedule& s = *sp;
    const gvm_rg_maneuver& m = *mp;
    queue_view q{g};
    // 1. The gap after the previous maneuver announced.
    const gvm_rg_maneuver* p = nullptr;
    // Runs from the far end of the queue to the last entry of a lower slot. Cameras, name changes
    // and follow reminders are passed over, so they do not shorten the gap.
    for (int32_t i = q.count() - 1; i >= 0 && !p; --i) {
        const gvm_rg_queue_entry& e = q.at(i);
        if (e.slot >= slot || !in_slots(e)) continue;
        const gvm_rg_maneuver& pm = q.maneuver_of(e);
        if (gvm_rg_is_camera(&pm) || is(pm, GVM_RG_TYPE_SPECIAL, 2) || is(pm, GVM_RG_TYPE_SPECIAL, 4)) continue;
        p = &pm;
    }
    int32_t gap = m.head.distance;
    if (p) {
        const int32_t p_end = p->head.distance + p->tail.pending_length;
        // Inside the stretch that follows a ring entry, measuring from its end would go negative.
        // With the entry at 300 m, a length of 100 and this maneuver at 350 m, the gap is 50 and
        // not -50.
        const bool inside_entry = is(*p, GVM_RG_TYPE_ENTRY, 0) && p->head.on_ring && m.head.distance < p_end;
        gap = m.head.distance - (inside_entry ? p->head.distance : p_end);
    }
    // 2-3. The farthest stage that fits the gap.
    const int32_t margin = gvm_vg_is_first_active(ctx, slot) ? 0 : 25;
    const bool arrival = m.head.type == GVM_RG_TYPE_ARRIVAL;
    int top = -1;
    for (int i = s.count - 1; i >= 0 && top < 0; --i) {
        if (s.stage[i] != GVM_VG_STAGE_FINAL) {
            if (gvm_vg_distance_differs(ctx, gap - margin, s.announce[i]) == 1) top = i;
        } else {
            // A final stage must start beyond the close of the next farther stage, or beyond the
            // margin if it is the farthest. An arrival takes it for any positive gap.
            const int32_t after = i + 1 < s.count ? s.trigger[i + 1] : margin;
            if ((arrival && gap > 0) || gap > after) top = i;
        }
    }
    // Read once before anything is queued: the first ordinary insertion changes g->restart, and
    // the later steps still need the old answer.
    const bool restart = g->restart == k_restart;
    const int32_t chain_distance = gvm_vg_chain_distance(c);
    // 4. The first announcement, or one immediate announcement.
    bool first_chained = false;
    const gvm_rg_maneuver& follow = g->slots[GVM_RG_SLOT_FOLLOW];
    const bool follow_pending = is(follow, GVM_RG_TYPE_SPECIAL, 4) && follow.head.active;
    // A follow-road reminder still to come takes the first announcement's
    // place, but a maneuver too close for any stage keeps its immediate
    // one: without it nothing would speak of the maneuver at all.
    if (gvm_vg_wants_first_announcement(&m) && (!follow_pending || top < 0)) {
        // The later assignments win. The threshold is 50 m, or 25 m for the first active maneuver;
        // a restart sets it to 25 even where option 0 had raised it, and an arrival replaces all
        // of these.
        int32_t h = margin + 25;
        if (is(m, GVM_RG_TYPE_SPECIAL, 1)) h = std::max<int32_t>(h, static_cast<int32_t>(gvm_rg_option_value(ctx, 0)));
        if (restart) h = 25;
        if (arrival) h = s.announce[0] + gvm_vg_min_spacing(c);
        gvm_rg_queue_entry e{};
        e.slot = static_cast<uint8_t>(slot);
        e.road_class = static_cast<uint8_t>(c);
        if (gap > h && !follow_pending) {
            const int32_t a = gap - margin;
            e.kind = GVM_VG_KIND_FIRST;
            e.stage = GVM_VG_STAGE_FIRST;
            e.announce = a;
            // The window is normally 50 m long: a gap of 300 with margin 25 gives announce 275,
            // trigger 225 and 2 for spoken.
            e.trigger = a - 50 < 0 ? 25 : a - 50;
            // Right after a restart a gap of 26-50 m can still take one: its
            // window must close after it opens.
            if (e.trigger >= a) e.trigger = a - 1;
            e.spoken = static_cast<uint8_t>(std::clamp(a / 100, 0, 255));
            // Chaining is for a maneuver close behind the previous one. first_chained keeps the
            // top stage below from being chained as well.
            e.chain = (gap < chain_distance && !restart) ? static_cast<uint8_t>(gvm_vg_is_chainable(&m)) : 0;
            first_chained = e.chain != 0;
            gvm_vg_insert_entry(ctx, &e);
        } else if (top < 0) {
            // No stage fits, so this single entry, worded as stage 0, stands for them all. The
            // stage loop below then has nothing to add.
            e.stage = s.stage[0];
            e.spoken = static_cast<uint8_t>(s.spoken[0]);
            e.trigger = 0;
            if (!restart) {
                e.kind = GVM_VG_KIND_IMMEDIATE;
                e.chain = static_cast<uint8_t>(gvm_vg_is_chainable(&m));
                e.announce = 25;
            } else {
                e.kind = GVM_VG_KIND_STAGE;
                // Opening at the start of the gap makes it due at once when no maneuver lies
                // before this one.
                e.announce = gap;
            }
            gvm_vg_insert_entry(ctx, &e);
        }
    }
    // Guidance restarted inside a roundabout or at its entry: the exit is the
    // first maneuver and no entry's prompt gave its number.  Where the car is
    // already past every stage's window, the exit is announced at once (its
    // final stage, due from here to the exit).
    if (restart && is(m, GVM_RG_TYPE_EXIT, 4) && gap > 0 && gvm_vg_is_first_active(ctx, slot) != 0) {
        bool window_ahead = false;
        // Only stages up to top would be queued, so only they count. With top at -1 the loop does
        // not run and the exit is announced at once.
        for (int i = 0; i <= top; ++i)
            if (gap >= s.trigger[i]) window_ahead = true;
        if (!window_ahead) {
            gvm_rg_queue_entry e{};
            e.slot = static_cast<uint8_t>(slot);
            e.road_class = static_cast<uint8_t>(c);
            e.kind = GVM_VG_KIND_STAGE;
            e.stage = GVM_VG_STAGE_FINAL;
            e.announce = gap;
            e.trigger = 0;
            gvm_vg_insert_entry(ctx, &e);
            return 0;
        }
    }
    // 5. The stages from the top one down.
    for (int i = top; i >= 0; --i) {
        gvm_rg_queue_entry e = make_entry(slot, c, s, i, GVM_VG_KIND_STAGE);
        // Only the farthest stage can carry the chain, as it is the first one heard.
        if (i == top && !restart && gap < chain_distance && !first_chained)
            e.chain = static_cast<uint8_t>(gvm_vg_is_chainable(&m));
        // Holds the arrival's final prompt back by the margin when it would open too soon after
        // the previous maneuver. With gap 60, announce 50 and margin 25 it becomes 25, so it opens
        // 35 m into the gap and not 10.
        if (is_destination(m) && s.stage[i] == GVM_VG_STAGE_FINAL && gap < e.announce + margin) e.announce -= margin;
        gvm_vg_insert_entry(ctx, &e);
    }
    return 0;
}

int32_t gvm_vg_plan_compound(gvm_app_context* ctx, int16_t slot, int16_t c, const gvm_rg_schedule* s,
                             const gvm_rg_maneuver* m) {
    if (!m || !s || !is(*m, GVM_RG_TYPE_SPECIAL, 1)) return -1;
    const int32_t r = gvm_vg_plan_maneuver(ctx, slot, c, s, m);
    if (r != 0) return r;
    // After the compound's first junction: its sign text without the first segment.
    const uint32_t junctions = m->picture_attr_low & 0xFF;
    // The low byte counts the junctions and bits 12-15 hold the mode: 0x1003 means 3 junctions in
    // mode 1.
    const uint32_t mode = (m->picture_attr_low >> 12) & 0xF;
    int last_near = -1;
    for (int i = 0; i < s->count; ++i)
        if (s->stage[i] == GVM_VG_STAGE_NEAR) last_near = i;
    // Returning 0 here keeps the ordinary entries already queued; only the extra one is left out.
    if (junctions < 2 || mode > 1 || last_near < 0) return 0;
    gvm_rg_queue_entry e{};
    e.slot = static_cast<uint8_t>(slot);
    e.stage = GVM_VG_STAGE_NEAR;
    e.spoken = static_cast<uint8_t>(s->spoken[last_near]);
    e.road_class = static_cast<uint8_t>(c);
    e.kind = GVM_VG_KIND_STAGE;
    // A negative announce puts the window beyond the maneuver's own distance.
    e.announce = -25;
    if (mode == 1) {
        const int32_t length = m->tail.pending_length;
        const int32_t picture = m->picture_attr_high;
        // With length 400 and picture 100 the window opens 325 m past the maneuver and closes at
        // 350 m. If length + 25 does not exceed picture, -25 stays.
        if (length - picture + 25 > 0) e.announce = picture - length - 25;
    }
    e.trigger = e.announce - 25;
    gvm_vg_insert_entry(ctx, &e);
    return 0;
}

int32_t gvm_vg_plan_announcements(gvm_app_context* ctx, int16_t slot, int16_t c) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || slot < 0 || slot >= k_slots) return -1;
    const gvm_rg_maneuver& m = g->slots[slot];
    if (!m.head.active) return 0;
    queue_view q{g};
    // A slot is planned once. To plan it again its entries must be removed first, or this returns
    // -1.
    for (int32_t i = 0; i < q.count(); ++i)
        if (q.at(i).slot == slot) return -1;
    // The road must be readable: the junction's ring entry, else the car's link.
    if (!gvm_rg_ring_at(&g->ring, m.tail.junction_index)) {
        gvm_mdb_link_attr attr{};
        if (!ctx->nav || gvm_mdb_read_link_attributes(ctx->nav->car.parcel, ctx->nav->car.link, &attr) != 0) return -1;
    }
    gvm_rg_schedule s{};
    if (const int r = gvm_vg_adjust_schedule(ctx, c, m.head.type, m.head.sub_type, &s); r != 0) return r;
    // Leaves room for every stage and one more entry, the first announcement.
    if (q.count() + s.count >= GVM_RG_QUEUE_SIZE) return -1;
    if (gvm_rg_is_camera(&m)) {
        plan_camera(ctx, slot, c, s, m);
    } else if (is(m, GVM_RG_TYPE_SPECIAL, 2)) {
        plan_kind(ctx, slot, c, s, m, GVM_VG_KIND_NAME_CHANGE);
    } else if (is(m, GVM_RG_TYPE_SPECIAL, 4)) {
        plan_kind(ctx, slot, c, s, m, GVM_VG_KIND_FOLLOW);
    } else if (is(m, GVM_RG_TYPE_SPECIAL, 1)) {
        // Some first parts of a compound bring their own distances, so the schedule is replaced
        // before the compound is planned.
        if (m.sub_count > 0) {
            const gvm_rg_maneuver_summary& first = m.subs[0].head;
            const uint32_t fs = first.sub_type & 0x1FF;
            if ((first.type == GVM_RG_TYPE_SPECIAL && fs == 5) || first.type == GVM_RG_TYPE_FACILITY ||
                (first.type == GVM_RG_TYPE_FORK && fs == 4) || first.type == GVM_RG_TYPE_KIND1_ENTRY) {
                if (const int r = gvm_vg_adjust_schedule(ctx, c, first.type, first.sub_type, &s); r != 0) return r;
            }
        }
        gvm_vg_plan_compound(ctx, slot, c, &s, &m);
    } else {
        gvm_vg_plan_maneuver(ctx, slot, c, &s, &m);
    }
    return 0;
}

// Looks from entry `from` back towards the car for two neighbours far enough apart and puts the
// window before the farther one. Only *n changes and the caller still has to insert it; a 0 leaves
// it untouched.
int32_t gvm_vg_shift_earlier(gvm_app_context* ctx, gvm_rg_queue_entry* n, int32_t from) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !n || n->slot >= k_slots) return 0;
    queue_view q{g};
    const int32_t gap = n->kind == GVM_VG_KIND_CAMERA ? gvm_vg_camera_spacing(n->road_class, n->stage)
                                                      : gvm_vg_min_spacing(n->road_class);
    const int32_t d = q.distance(*n);
    for (int32_t i = std::min(from, q.count() - 1); i >= 0; --i) {
        const gvm_rg_queue_entry& e = q.at(i);
        const int32_t a = q.ra(e);
        const int32_t a_prev = i > 0 ? q.ra(q.at(i - 1)) : 0;
        const int32_t gap_prev = i > 0 ? gvm_vg_min_spacing(q.at(i - 1).road_class) : 0;
        if (q.rt(e) - q.rt(*n) > 3 * n->announce) return 0;
        // Before the first entry the car itself is the limit, at 0 with no spacing of its own.
        // With openings at 200 and 500 m and spacings of 80, 300 >= 160 holds and the new window
        // opens at 420 m.
        if (a - a_prev >= gap_prev + gap) {
            const int32_t announce = d - a + gap;
            n->trigger += announce - n->announce;
            n->announce = announce;
            n->spoken = static_cast<uint8_t>(std::clamp(n->trigger / 100, 0, 255));
            return 1;
        }
    }
    return 0;
}

// Works on a copy, so the caller's entry does not show the moves. A refused entry returns the
// unchanged count, and -1 means only that there is no state.
int32_t gvm_vg_insert_entry(gvm_app_context* ctx, const gvm_rg_queue_entry* entry) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    queue_view q{g};
    if (!entry || q.count() >= GVM_RG_QUEUE_SIZE || entry->slot >= k_slots) return q.count();
    gvm_rg_queue_entry n = *entry;
    const bool camera = n.kind == GVM_VG_KIND_CAMERA;
    const int32_t d = q.distance(n);
    // 2. Where the new window lies from the car.
    const int32_t rt = d - n.trigger;
    const int32_t ra = d - n.announce;
    int32_t r = ra;
    if (rt < 1) {
        if (!camera) return q.count();
        n.announce = d - 1;  // a late camera warning is due now
        // Gives the late warning a 40 m window: at 100 m from the camera, announce is 99 and
        // trigger 59.
        n.trigger = d - 41;
        r = 1;
    } else if (ra < 0) {
        // The car is already inside the window, so it reopens slightly ahead, sooner when little
        // of it is left. At 200 m with announce 260 and trigger 160, 40 m remain: it reopens in 10
        // m with announce 190 and trigger 170.
        r = rt < 31 ? 1 : rt <= 45 ? 10 : 25;
        n.announce = d - r;
        n.trigger = std::max(d - r - 20, 0);
        // Within a few metres of the maneuver the window still closes after it opens.
        if (n.trigger >= n.announce) n.trigger = n.announce - 1;
    }
    // 3-4. Its place and its active neighbours.
    int32_t j = -1;
    // Scans the whole queue, because separation can move openings out of order. Among equal
    // openings the new entry goes last.
    for (int32_t i = 0; i < q.count(); ++i)
        if (in_slots(q.at(i)) && q.ra(q.at(i)) <= r) j = i;
    int32_t pi = -1, qi = -1;
    for (int32_t i = j; i >= 0 && pi < 0; --i) {
        const gvm_rg_queue_entry& e = q.at(i);
        if (in_slots(e) && !e.suppressed && e.kind != GVM_VG_KIND_NAME_CHANGE) pi = i;
    }
    // A played entry still counts as the neighbour before, where its spacing matters, but not as
    // the one after.
    for (int32_t i = j + 1; i < q.count() && qi < 0; ++i) {
        const gvm_rg_queue_entry& e = q.at(i);
        if (in_slots(e) && !e.suppressed && !e.played && e.kind != GVM_VG_KIND_NAME_CHANGE) qi = i;
    }
    int32_t swap_with = -1;
    // 5. Cameras keep their distance from their neighbours.
    if (camera && !n.suppressed && (pi >= 0 || qi >= 0)) {
        const int32_t gn = gvm_vg_camera_spacing(n.road_class, n.stage);
        const int32_t gp = gvm_vg_min_spacing(n.road_class);
        const bool final_stage = n.stage == GVM_VG_STAGE_FINAL;
        if (pi < 0) {
            gvm_rg_queue_entry& qe = q.at(qi);
            if (final_stage) {
                n.suppressed = 1;
            } else if (q.ra(qe) - r < gn) {
                // Moves the warning earlier by the missing metres, though not to before the car.
                // With openings at 200 and 230 m and a spacing of 80, announce grows by 50 and the
                // window opens at 150 m.
                n.announce = std::min(n.announce + gn - q.ra(qe) + r, d);
                n.trigger = n.announce - 40;
            }
        } else if (qi < 0) {
            const gvm_rg_queue_entry& pe = q.at(pi);
            if (r - q.ra(pe) < gp) {
                // Moves the warning later until it opens gp metres after the previous entry.
                n.announce -= gp - r + q.ra(pe);
                n.trigger = n.announce - 40;
            }
        } else {
            gvm_rg_queue_entry& pe = q.at(pi);
            gvm_rg_queue_entry& qe = q.at(qi);
            const bool near_p = r - q.ra(pe) < gp;
            const bool near_q = q.ra(qe) - r < gn;
            if (near_p && near_q) {
                n.suppressed = 1;
            } else if (near_q) {
                // The metres missing before the next entry. An earlier stage moves forward by them
                // if the previous entry allows it; a final stage stays put and the next entry
                // opens later instead.
                const int32_t v = gn - q.ra(qe) + r;
                if (!final_stage) {
                    if (r - v - q.ra(pe) < gp) {
                        if (qe.stage == GVM_VG_STAGE_LONG)
                            qe.suppressed = 1;
                        else
                            n.suppressed = 1;
                    } else {
                        n.announce += v;
                        n.trigger += v;
                    }
                } else if (qe.announce - v > qe.trigger) {
                    qe.announce -= v;
                } else {
                    n.suppressed = 1;
                }
            } else if (near_p) {
                if (final_stage) {
                    if (pe.kind == GVM_VG_KIND_FIRST) {
                        // Delays the first announcement until 5 m after the camera's window
                        // closes. It must keep more than 40 m of its own window, otherwise both
                        // entries stay as they are.
                        const int32_t announce = pe.announce - (rt - q.ra(pe) + 5);
                        if (announce - pe.trigger > 40) {
                            pe.announce = announce;
                            pe.spoken = static_cast<uint8_t>(std::clamp(announce / 100, 0, 255));
                            swap_with = pi;
                        }
                    } else {
                        n.suppressed = 1;
                    }
                } else {
                    const int32_t v = gp - r + q.ra(pe);
                    // First choice is to move later, provided the next entry keeps its spacing.
                    // Then a place before the previous entry is tried, and last one of the two is
                    // suppressed, a long-stage neighbour before the camera.
                    if (q.ra(qe) - v - r >= gn && n.announce - v > gn) {
                        n.announce -= v;
                        n.trigger -= v;
                    } else if (!gvm_vg_shift_earlier(ctx, &n, pi)) {
                        if (pe.stage == GVM_VG_STAGE_LONG)
                            pe.suppressed = 1;
                        else
                            n.suppressed = 1;
                    }
                }
            }
        }
    }
    // 6. In it goes.
    q.insert(j + 1, n);
    // The delayed first announcement now opens after the camera, so they change places. Its index
    // is at most j, so the insertion has not moved it.
    if (swap_with >= 0) std::swap(q.at(swap_with), q.at(j + 1));
    // Runs over the whole queue, so each insertion can also suppress or narrow entries queued
    // earlier.
    gvm_vg_apply_stage_options(ctx);
    if (!is_special_kind(n.kind)) g->restart = k_inserted;
    return q.count();
}

int32_t gvm_vg_apply_stage_options(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    queue_view q{g};
    // Indexed by the stage value: options 201, 202 and 203 switch off values 0, 1 and 2, option
    // 200 switches off value 3.
    const bool off[4] = {gvm_rg_option_value(ctx, 201) != 0, gvm_rg_option_value(ctx, 202) != 0,
                         gvm_rg_option_value(ctx, 203) != 0, gvm_rg_option_value(ctx, 200) != 0};
    for (int32_t i = 0; i < q.count(); ++i) {
        gvm_rg_queue_entry& e = q.at(i);
        if (e.suppressed || !in_slots(e) || e.stage > GVM_VG_STAGE_FINAL || !off[e.stage]) continue;
        if (e.stage == GVM_VG_STAGE_FINAL &&
            (e.kind == GVM_VG_KIND_CAMERA || q.maneuver_of(e).head.type == GVM_RG_TYPE_ARRIVAL))
            continue;
        // Suppression is one-way here: clearing the option later does not bring the entry back.
        e.suppressed = 1;
    }
    return gvm_vg_separate_entries(ctx);
}

int32_t gvm_vg_separate_entries(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    queue_view q{g};
    const auto takes_part = [](const gvm_rg_queue_entry& e) {
        // Immediate entries neither give way nor make others give way.
        return !e.suppressed && !e.played && e.kind != GVM_VG_KIND_IMMEDIATE;
    };
    int32_t ci = -1;
    for (int32_t i = 0; i < q.count() && ci < 0; ++i)
        if (takes_part(q.at(i))) ci = i;
    if (ci < 0 || !in_slots(q.at(ci))) return 0;
    // Compares each active entry only with the active one before it. Distances from the car make
    // windows of different maneuvers comparable.
    for (int32_t ki = ci + 1; ki < q.count(); ++ki) {
        gvm_rg_queue_entry& k = q.at(ki);
        if (!in_slots(k)) break;
        if (!takes_part(k)) continue;
        gvm_rg_queue_entry& c = q.at(ci);
        const int32_t gap = gvm_vg_min_spacing(k.road_class);
        const int32_t rt_c = q.rt(c), ra_c = q.ra(c), rt_k = q.rt(k), ra_k = q.ra(k);
        bool no_room = false;
        if (rt_c < ra_k - 1) {
            // Apart already.
        } else if (rt_c < rt_k) {
            // They overlap: the narrower of the two gives way.
            if (rt_k - ra_c >= gap + 2) {
                // Both windows share what is left after the spacing. With C opening at 100, K
                // closing at 400 and a spacing of 80, w is 110. C is cut to 100-210 if K is no
                // longer than C, otherwise K opens no earlier than 290.
                const int32_t w = (rt_k - gap - ra_c) >> 1;  // halved toward minus infinity
                if (k.announce - k.trigger <= c.announce - c.trigger)
                    c.trigger = c.announce - w;
                else
                    k.announce = std::min(k.announce, k.trigger + w);
            } else {
                no_room = true;
            }
        } else if (rt_k - ra_c >= gap + 2) {
            // K ends inside C: both give way.
            const int32_t w = (rt_k - gap - ra_c) >> 1;
            // With the same numbers C runs 100-210 and K opens no earlier than 290, which leaves
            // the 80 m between them.
            c.trigger = c.announce - w;
            k.announce = std::min(k.announce, k.trigger + w);
        } else if (rt_c - ra_k >= gap + 2) {
            // Too little room ahead of K, so C is put after it. With C at 100-300, K at 110-150
            // and a spacing of 80, v is 110 and C opens at 190, 80 m after K does. Their places in
            // the queue do not change.
            const int32_t v = rt_c - gap - ra_k;
            c.announce = c.trigger + v;
            k.trigger = std::max(k.trigger, k.announce - v);
        } else {
            no_room = true;
        }
        if (no_room) {
            if (c.kind == GVM_VG_KIND_NAME_CHANGE) {
                c.suppressed = 1;
            } else if (c.kind == GVM_VG_KIND_CAMERA) {
                // A final camera warning that opens more than 30 m before K is kept, and K with
                // it.
                if (!(c.stage == GVM_VG_STAGE_FINAL && ra_k - ra_c > 30)) c.suppressed = 1;
            } else if (k.kind == GVM_VG_KIND_CAMERA || k.kind == GVM_VG_KIND_NAME_CHANGE ||
                       !is_destination(q.maneuver_of(k)) || k.stage != GVM_VG_STAGE_FINAL) {
                k.suppressed = 1;
            } else {
                // The arrival's final prompt outranks an ordinary entry before it.
                c.suppressed = 1;
            }
        }
        ci = ki;
    }
    return 0;
}

// For a maneuver that has been passed. Its special entries go one by one, while its last ordinary
// entry takes everything queued before it along, except cameras.
int32_t gvm_vg_drop_slot(gvm_app_context* ctx, int16_t slot) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    queue_view q{g};
    bool met_any = false, met_ordinary = false;
    for (int32_t i = q.count() - 1; i >= 0; --i) {
        const gvm_rg_queue_entry& e = q.at(i);
        if (e.slot != slot) continue;
        met_any = true;
        if (is_special_kind(e.kind)) {
            q.remove(i);
            continue;
        }
        // The passed maneuver's last announcement: everything before it is
        // past too, but for cameras still ahead.
        met_ordinary = true;
        // Counts down from the entry itself, so a removal does not shift the indexes still to be
        // visited.
        for (int32_t k = i; k >= 0; --k)
            if (q.at(k).kind != GVM_VG_KIND_CAMERA) q.remove(k);
        break;
    }
    // If the slot had only special entries, the other numbers stay. A slot without any entry still
    // renumbers when it lies below GVM_RG_SLOT_SEARCH.
    if (met_ordinary || (!met_any && slot < GVM_RG_SLOT_SEARCH)) {
        for (int32_t i = 0; i < q.count(); ++i) {
            gvm_rg_queue_entry& e = q.at(i);
            // Entries find their maneuver by slot number. Dropping slot 1 also passes slot 0, so
            // slot 3 becomes 1; gvm_vg_forget_slot moves numbers down by one only.
            if (!is_special_kind(e.kind) && e.slot > slot) e.slot = static_cast<uint8_t>(e.slot - slot - 1);
        }
    }
    return 0;
}

int32_t gvm_vg_forget_slot(gvm_app_context* ctx, int16_t slot) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    gvm_vg_remove_slot_entries(ctx, slot);
    queue_view q{g};
    for (int32_t i = 0; i < q.count(); ++i) {
        gvm_rg_queue_entry& e = q.at(i);
        if (!is_special_kind(e.kind) && e.slot > slot) e.slot = static_cast<uint8_t>(e.slot - 1);
    }
    // Lets the next planning treat its maneuver as the first after a restart again.
    if (g->restart == k_inserted) g->restart = k_restart;
    return 0;
}

int32_t gvm_vg_remove_slot_entries(gvm_app_context* ctx, int16_t slot) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    queue_view q{g};
    // Runs backwards so that removing an entry does not skip its neighbour.
    for (int32_t i = q.count() - 1; i >= 0; --i)
        if (q.at(i).slot == slot) q.remove(i);
    return 0;
}

int32_t gvm_vg_clear_queue(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    // Only the count is reset; g->restart keeps its value.
    g->queue_count = 0;
    return 0;
}

int32_t gvm_vg_stage_done(gvm_app_context* ctx, int16_t slot, int16_t stage) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    queue_view q{g};
    for (int32_t i = 0; i < q.count(); ++i) {
        const gvm_rg_queue_entry& e = q.at(i);
        // The first match in queue order decides. A suppressed entry that was not played still
        // gives 0.
        if (e.slot == slot && e.stage == stage) return e.played ? 1 : 0;
    }
    // A stage without an entry counts as done, so a caller does not wait for a prompt that is not
    // queued.
    return 1;
}

int32_t gvm_vg_get_queue(gvm_app_context* ctx, gvm_rg_queue_entry** entries, int32_t* count) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    // This is the live array, not a copy: writes through it change the queue, and later insertions
    // or removals move its entries.
    if (entries) *entries = g->queue;
    if (count) *count = queue_view{g}.count();
    return 0;
}

int32_t gvm_vg_set_queue_count(gvm_app_context* ctx, int32_t count) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    // Raising the count exposes entries as they lie in the array, so they must be filled in first.
    // A count of -5 becomes 0.
    g->queue_count = static_cast<uint16_t>(std::clamp<int32_t>(count, 0, GVM_RG_QUEUE_SIZE));
    return 0;
}
