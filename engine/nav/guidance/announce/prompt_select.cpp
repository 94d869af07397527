// Announcement selection and the prompt sequence.
#include "engine/nav/guidance/announce/prompt_select.h"

#include <algorithm>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/announce/announce_schedule.h"
#include "engine/nav/guidance/announce/prompt_compose.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/maneuver_detectors.h"
#include "engine/nav/guidance/road_classes.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"

namespace {

// Phrases of the sequence.
enum : int { k_then = 152, k_keep_on = 156, k_phrase_1000 = 141, k_phrase_500 = 136 };
// Above this positioning speed (m/h) a turn's final stage stays silent.
constexpr uint32_t k_final_silent_mh = 50000;
// Speed values of a simulated drive at which no prompt is made.
constexpr int32_t k_repeat_sim_speed = 108;
// This limit is tested before an entry is looked for, so a fast simulated drive consumes nothing;
// the 108 limit covers repeats alone and comes after an entry was picked.
constexpr int32_t k_prompt_sim_speed = 360;
constexpr int32_t k_far_distance = 32767;

// The low nine bits hold the sub type; whatever is stored above them is masked off so that
// comparisons with small numbers hold.
uint32_t sub_type(const gvm_rg_maneuver& m) { return m.head.sub_type & 0x1FF; }
bool is_type(const gvm_rg_maneuver& m, uint32_t type, uint32_t sub) {
    return m.head.type == type && sub_type(m) == sub;
}

// A missing route state counts as no route.
bool route_present(gvm_app_context* ctx) {
    const gvm_rp_state* st = gvm_rp_state_of(ctx);
    return st && gvm_rp_route_present(*st);
}

bool simulated_drive(gvm_app_context* ctx) { return ctx->nav && ctx->nav->simulation == GVM_SIM_DRIVE; }

// The positioning speed is in m/h, so the division truncates: 59999 gives 59.
int32_t speed_kmh(gvm_app_context* ctx) { return static_cast<int32_t>(gvm_loc_get_speed(ctx) / 1000); }

// The road grade of the car's current link (bits 26-28 of its word 3), -1
// when it cannot be read.
int32_t car_link_grade(gvm_app_context* ctx) {
    if (!ctx->car) return -1;
    gvm_mdb_link_attr a{};
    if (gvm_mdb_read_link_attributes(ctx->car->parcel, ctx->car->link, &a) != 0) return -1;
    return static_cast<int32_t>((a.word_c >> 26) & 7);
}

// The road grade an entry of slot s is judged by: the ring entry at the
// maneuver's junction while a route is present, else (when allowed) the
// car's link; -1 to skip the entry.
int32_t grade_of(gvm_app_context* ctx, gvm_rg_state* g, int32_t slot, bool route, bool car_link) {
    // With a route there is no fallback to the car's link: a negative junction index or a junction
    // no longer found on the ring gives -1, and the callers then skip the entry.
    if (route) {
        const int16_t j = g->slots[slot].tail.junction_index;
        const gvm_rg_ring_entry* e = j >= 0 ? gvm_rg_ring_at(&g->ring, j) : nullptr;
        return e ? static_cast<int32_t>((e->kind_word >> 5) & 7) : -1;
    }
    return car_link ? car_link_grade(ctx) : -1;
}

// Items written into the caller's array, never past its capacity.
struct prompt_writer {
    gvm_prompt_item* items;
    int32_t capacity;
    uint32_t k;
    int32_t n = 0;
    bool phrase(int id) {
        // A full array leaves n as it was, so the items already written remain a valid, shorter
        // prompt.
        if (n >= capacity) return false;
        items[n++] = {k, gvm_rg_resolve_phrase(id)};
        return true;
    }
    // The composition of m after the items so far, within `room` places.
    int32_t compose(gvm_app_context* ctx, const gvm_rg_maneuver& m, uint32_t s, uint32_t t, int32_t room) {
        // The caller's room is cut to the places really left, so callers may pass the whole
        // capacity even after items were written.
        room = std::min(room, capacity - n);
        if (room < 1) return 0;
        const int32_t c = gvm_vg_compose_maneuver(ctx, &m, s, t, items + n, room);
        // A negative result must not move n back over earlier items; it is still returned so that
        // the caller can see that nothing was added.
        n += std::max(c, 0);
        return c;
    }
};

// A suppressed camera entry can still be taken, unlike a maneuver entry, and this is where the
// difference shows: it is announced as late instead of early, unless it is the final stage.
int32_t alert_stage(const gvm_rg_queue_entry& a) {
    if (a.stage == GVM_VG_STAGE_FINAL) return GVM_VG_ALERT_FINAL;
    return a.suppressed ? GVM_VG_ALERT_LATE : GVM_VG_ALERT_EARLY;
}

// The camera alert builder's prompt for a taken camera entry; 0 when it is
// not installed or says nothing.
int32_t camera_prompt(gvm_rg_state* g, const gvm_rg_queue_entry& a, gvm_prompt_item* items, int32_t capacity) {
    if (!g->camera_alert) return 0;
    const auto fn = reinterpret_cast<gvm_rg_camera_alert_fn>(g->camera_alert);
    const int32_t n = fn(&g->facilities.camera, alert_stage(a), items, capacity);
    // The builder's count is cut to the capacity, so the result can be used as an item count
    // directly.
    return n < 1 ? 0 : std::min(n, capacity);
}

// Phrase 156 closes a far announcement of a maneuver unless it is a
// facility, an entry, a special node or a special link (also as a
// compound's first part), or the destination: no lane is to be changed
// for the end of the route.
bool keeps_on_after(const gvm_rg_maneuver& m) {
    if (m.head.type == GVM_RG_TYPE_FACILITY || m.head.type == GVM_RG_TYPE_KIND1_ENTRY) return false;
    if (gvm_rg_is_destination_maneuver(&m) == 1) return false;
    if (is_type(m, GVM_RG_TYPE_FORK, 4) || is_type(m, GVM_RG_TYPE_SPECIAL, 5)) return false;
    if (gvm_rg_is_compound_maneuver(&m) && m.sub_count > 0 && m.subs[0].head.type == GVM_RG_TYPE_SPECIAL &&
        (m.subs[0].head.sub_type & 0x1FF) == 5)
        return false;
    return true;
}

}  // namespace

// Distance added to an announcement window for the speed driven. The speed is turned into whole
// m/s in 64 bits so the product cannot overflow: 100 km/h gives 27 and a tolerance of 17. Speeds
// below 4 km/h truncate to 0 and get 5; the cap of 35 is reached at 162 km/h.
int32_t gvm_vg_speed_tolerance(int32_t kmh) {
    const int32_t u = static_cast<int32_t>(int64_t{kmh} * 1000 / 3600);
    if (u <= 0) return 5;
    if (u <= 10) return u;
    return std::min(u - 10, 35);
}

// Grades 0 to 2 get the widest margin. Callers drop a negative grade first, as the unsigned
// conversion would turn it into a huge one.
int32_t gvm_vg_grade_tolerance(uint32_t grade) {
    if (grade <= 2) return 12;
    return grade == 3 ? 8 : 5;
}

// The limit below which a following maneuver is joined to m in one prompt. Classes outside 1 to 3
// are clamped to the nearest column: an ordinary maneuver on class 2 gives 650, and class 7 is
// read as class 3 and gives 700.
int32_t gvm_vg_follow_distance(const gvm_rg_maneuver* m, int32_t road_class) {
    const int32_t c = std::clamp(road_class, 1, 3) - 1;
    static constexpr int32_t k_long[] = {1300, 1350, 1400};
    static constexpr int32_t k_entry[] = {800, 1350, 1400};
    static constexpr int32_t k_other[] = {400, 650, 700};
    if (!m) return k_other[c];
    if (m->head.type == GVM_RG_TYPE_FACILITY || is_type(*m, GVM_RG_TYPE_FORK, 4)) return k_long[c];
    if (m->head.type == GVM_RG_TYPE_KIND1_ENTRY || is_type(*m, GVM_RG_TYPE_SPECIAL, 5)) return k_entry[c];
    return k_other[c];
}

// Takes the first due queue entry of one slot. Returns 0 for none, 1 with the entry in a, 2 when
// the following maneuver's entry is also in b; both are zeroed first. Taking can mark the entry as
// played, so calling this is not a mere query: a second call in normal mode will not find the same
// entry again.
int32_t gvm_vg_take_due_entry(gvm_app_context* ctx, int16_t slot, uint16_t mode, uint16_t selector,
                              gvm_rg_queue_entry* a, gvm_rg_queue_entry* b) {
    if (a) std::memset(a, 0, sizeof *a);
    if (b) std::memset(b, 0, sizeof *b);
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return 0;
    const int32_t count = std::clamp<int32_t>(g->queue_count, 0, GVM_RG_QUEUE_SIZE);
    if (count < 1) return 0;
    const int32_t t = gvm_vg_speed_tolerance(speed_kmh(ctx));
    const bool route = route_present(ctx);
    for (int32_t i = 0; i < count; ++i) {
        gvm_rg_queue_entry& e = g->queue[i];
        // The range test comes first because the slot number indexes g->slots below.
        if (e.slot >= GVM_RG_SLOTS || e.slot != slot) continue;
        const gvm_rg_maneuver& m = g->slots[e.slot];
        const bool destination = gvm_rg_is_destination_maneuver(&m) == 1;
        // A repeat may pick entries already played or suppressed, except for the destination.
        // Camera and name change entries are left out, so the name change step of the prompt finds
        // nothing in this mode.
        if (mode == GVM_VG_MODE_REPEAT) {
            if (e.kind == GVM_VG_KIND_CAMERA || e.kind == GVM_VG_KIND_NAME_CHANGE) continue;
            if (destination && (e.suppressed || e.played)) continue;
        } else {
            if (e.kind == GVM_VG_KIND_IMMEDIATE && !destination) continue;
            // Suppression does not stop the camera selector; such an entry becomes a late alert.
            if (e.played || (selector != GVM_VG_SELECT_CAMERA && e.suppressed)) continue;
        }
        const int32_t grade = grade_of(ctx, g, e.slot, route, selector == GVM_VG_SELECT_CAMERA);
        if (grade < 0) continue;
        const int64_t gt = gvm_vg_grade_tolerance(static_cast<uint32_t>(grade));
        const int64_t d = m.head.distance;
        // Upper end of the window. An entry for 500 on grade 3 at 72 km/h (20 m/s, tolerance 10)
        // is due from 500 + 8 + 10 = 518 down to its trigger distance.
        const int64_t top = e.announce + gt + t;
        const bool final_stage = e.stage == GVM_VG_STAGE_FINAL;
        bool due;
        // A camera's final stage gets no tolerance, so it cannot start before its exact announce
        // distance. Its earlier stages have no lower limit and stay due however close the camera
        // is.
        if (gvm_rg_is_camera(&m) && final_stage) {
            due = e.trigger <= d && d <= e.announce;
        } else if (selector == GVM_VG_SELECT_CAMERA) {
            due = final_stage ? e.trigger <= d && d <= top : d <= top;
        } else {
            // A repeat is due at whatever distance the maneuver lies.
            due = mode == GVM_VG_MODE_REPEAT || (e.trigger <= d && d <= top);
        }
        if (!due) continue;
        if (selector == GVM_VG_SELECT_CAMERA || selector == GVM_VG_SELECT_NAME_CHANGE) {
            const uint32_t want = selector == GVM_VG_SELECT_CAMERA ? GVM_VG_KIND_CAMERA : GVM_VG_KIND_NAME_CHANGE;
            if (e.kind != want) continue;
            // Marked before the copy, so the caller's entry also reads as played. This happens in
            // whichever mode the call was made.
            e.played = 1;
            if (a) *a = e;
            return 1;
        }
        if (e.kind == GVM_VG_KIND_CAMERA) continue;
        // Other modes leave the mark alone, so a repeat does not use up the scheduled
        // announcement.
        if (mode == GVM_VG_MODE_NORMAL) e.played = 1;
        if (a) *a = e;
        for (int32_t j = i + 1; j < count; ++j) {
            const gvm_rg_queue_entry& n = g->queue[j];
            // Later stages of the same slot and camera entries are passed over; the first entry of
            // another slot settles the matter, and without its chain mark the search ends there.
            if (n.slot >= GVM_RG_SLOTS || n.slot == e.slot || gvm_rg_is_camera(&g->slots[n.slot])) continue;
            if (!n.chain) return 1;
            if (b) *b = n;
            return 2;
        }
        return 1;
    }
    return 0;
}

// Composes at most one announcement per call, in the order camera, name change, maneuver. The slot
// is reported as soon as a maneuver entry is taken, so a result of 0 can still come with a slot in
// out_slot.
int32_t gvm_vg_compose_due_prompt(gvm_app_context* ctx, gvm_prompt_item* items, int32_t capacity, uint32_t mode,
                                  int32_t speed, uint32_t kind, int16_t road_class, int16_t* out_slot) {
    if (out_slot) *out_slot = -1;
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !items || capacity < 1) return 0;
    const uint32_t k = kind ? 1 : 0;
    gvm_rg_queue_entry a{}, b{};
    // The camera ahead first.
    if (gvm_vg_take_due_entry(ctx, GVM_RG_SLOT_CAMERA, GVM_VG_MODE_NORMAL, GVM_VG_SELECT_CAMERA, &a, nullptr) == 1) {
        // When the builder says nothing, the camera entry stays played and the call goes on to the
        // other announcements.
        const int32_t n = camera_prompt(g, a, items, capacity);
        if (n > 0) {
            if (out_slot) *out_slot = a.slot;
            return n;
        }
    }
    prompt_writer w{items, capacity, k};
    // The road name change.
    if (gvm_vg_take_due_entry(ctx, GVM_RG_SLOT_NAME_CHANGE, static_cast<uint16_t>(mode), GVM_VG_SELECT_NAME_CHANGE, &a,
                              nullptr) == 1) {
        const int32_t p = gvm_vg_distance_phrase(ctx, a.announce, nullptr);
        if (p < 0) return 0;
        w.phrase(p);
        w.compose(ctx, g->slots[GVM_RG_SLOT_NAME_CHANGE], 0, 0, capacity - 1);
        if (out_slot) *out_slot = GVM_RG_SLOT_NAME_CHANGE;
        return w.n;
    }
    // The next maneuver (or the follow-road reminder when none is listed).
    int16_t slot = 0;
    if (gvm_rg_get_next_maneuver_index(ctx, &slot) != 0) {
        if (!is_type(g->slots[GVM_RG_SLOT_FOLLOW], GVM_RG_TYPE_SPECIAL, 4)) return 0;
        slot = GVM_RG_SLOT_FOLLOW;
    }
    const int32_t taken = gvm_vg_take_due_entry(ctx, slot, static_cast<uint16_t>(mode), GVM_VG_SELECT_MANEUVER, &a, &b);
    if (taken == 0) return 0;
    if (out_slot) *out_slot = a.slot;
    if (mode == GVM_VG_MODE_REPEAT && simulated_drive(ctx) && speed >= k_repeat_sim_speed) return 0;
    const gvm_rg_maneuver& m = g->slots[a.slot];
    const gvm_rg_maneuver* next = taken == 2 ? &g->slots[b.slot] : nullptr;
    const bool final_stage = a.stage == GVM_VG_STAGE_FINAL;
    const bool destination = gvm_rg_is_destination_maneuver(&m) == 1;
    const bool via = gvm_rg_is_via_arrival(&m) == 1;
    uint32_t immediate = 0;
    int32_t spoken = -1;  // the distance phrase said
    const auto distance_item = [&](int32_t metres) {
        spoken = gvm_vg_distance_phrase(ctx, metres, nullptr);
        return spoken >= 0 && w.phrase(spoken);
    };
    if (final_stage) {
        // The entry was already marked as played when taken, so slowing down afterwards does not
        // bring this stage back. Arrivals are exempt and are spoken at any speed.
        if (mode == GVM_VG_MODE_NORMAL && !destination && !via && gvm_loc_get_speed(ctx) > k_final_silent_mh) return 0;
        if (next && !gvm_rg_is_compound_maneuver(&m) && !via && gvm_rg_is_compound_maneuver(next)) return 0;
        if (mode == GVM_VG_MODE_NORMAL) {
            immediate = 1;
        } else if (m.head.distance >= 1 && !distance_item(m.head.distance)) {
            return 0;
        }
    } else {
        int32_t d = a.announce;
        // A repeat speaks the distance left now instead of the planned one; a follow entry uses
        // the fixed far value instead.
        if (mode == GVM_VG_MODE_REPEAT) d = a.kind == GVM_VG_KIND_FOLLOW ? k_far_distance : m.head.distance;
        if (d < 1) {
            immediate = 1;
        } else {
            if (!distance_item(d)) return 0;
            // This phrase is a whole prompt by itself: no maneuver, joining phrase or phrase 156
            // follows it.
            if (spoken == GVM_VG_PHRASE_FAR_AHEAD) {
                if (mode == GVM_VG_MODE_REPEAT) gvm_vg_recheck_after_repeat(ctx);
                return 1;
            }
        }
    }
    // The first maneuver composes with text index 0; the chained one switches to 1 below, before
    // it is composed.
    if (k == 1) g->texts.prompt_index = g->texts.sign_index = 0;
    const int32_t first = w.compose(ctx, m, immediate, 0, capacity - 1);
    // The next maneuver chained when it comes soon after; phrase 152 and its
    // items only while places remain.
    if (next && !final_stage && next->head.distance < gvm_vg_follow_distance(&m, road_class)) {
        // The count before the last item is dropped for a text-to-speech voice. Only the count is
        // lowered, so restoring it brings the item back when the joining phrase has no room.
        const int32_t kept = w.n;
        if (k == 1) {
            g->texts.prompt_index = 1;
            if (first > 0) --w.n;
            if (gvm_rg_is_compound_maneuver(&m)) g->texts.sign_index = 1;
        }
        // Two places are needed, one for phrase 152 and one for what follows: with capacity 8, six
        // items still allow it and seven do not. The phrase is withdrawn again if the second
        // maneuver adds nothing.
        if (w.n < capacity - 1 && w.phrase(k_then)) {
            if (w.compose(ctx, *next, 0, 1, capacity) < 1) --w.n;
        } else {
            w.n = kept;
        }
    }
    // Decided by the phrase really spoken, not by the distance; an immediate prompt leaves spoken
    // at -1 and never matches.
    const bool keep_on = (spoken == k_phrase_1000 && road_class >= 2) || (spoken == k_phrase_500 && road_class == 1);
    if (keep_on && keeps_on_after(m)) w.phrase(k_keep_on);
    if (mode == GVM_VG_MODE_REPEAT) gvm_vg_recheck_after_repeat(ctx);
    if (destination && mode == GVM_VG_MODE_NORMAL && final_stage) {
        // The final arrival prompt also clears the route view's present mark. A simulated drive
        // keeps it, but the map change is recorded and saved in both cases.
        if (!simulated_drive(ctx))
            if (gvm_rp_state* st = gvm_rp_state_of(ctx)) st->view.present = 0;
        gvm_rg_mark_map_changed_and_save();
    }
    return w.n;
}

// Decides what may be spoken in the car's present state. Phase 2 with match class 1 opens the full
// selection; otherwise only a camera alert is possible, and only without a route.
int32_t gvm_vg_compose_current_prompt(gvm_app_context* ctx, gvm_prompt_item* items, int32_t capacity, uint32_t mode,
                                      int16_t* out_slot) {
    if (out_slot) *out_slot = -1;
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !ctx->car || g->car_on_ring) return 0;
    const gvm_car_state& car = *ctx->car;
    const uint32_t phase = (car.flags & GVM_CAR_PHASE) >> GVM_CAR_PHASE_SHIFT;
    const uint32_t relation = (car.flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT;
    if (phase == 2 && relation == 1) {
        // The unsigned speed is capped before the conversion, so a huge value cannot turn negative
        // and slip under the simulated drive limits.
        const auto speed = static_cast<int32_t>(std::min<uint32_t>(car.speed, INT32_MAX));
        if (simulated_drive(ctx) && speed >= k_prompt_sim_speed) return 0;
        g->texts.prompt_index = 0;
        gvm_mdb_link_attr link{};
        if (gvm_mdb_read_link_attributes(car.parcel, car.link, &link) != 0) return 0;
        return gvm_vg_compose_due_prompt(ctx, items, capacity, mode, speed, gvm_rg_is_tts_voice() ? 1 : 0,
                                         static_cast<int16_t>(gvm_rg_road_class_of_link(&link)), out_slot);
    }
    if (route_present(ctx)) return 0;
    gvm_rg_queue_entry a{};
    if (gvm_vg_take_due_entry(ctx, GVM_RG_SLOT_CAMERA, GVM_VG_MODE_NORMAL, GVM_VG_SELECT_CAMERA, &a, nullptr) != 1)
        return 0;
    if (out_slot) *out_slot = a.slot;
    return camera_prompt(g, a, items, capacity);
}

// Keeps a repeat from being followed by the same announcement: waiting entries whose announce
// distance does not differ from the present one, as gvm_vg_distance_differs judges it, are
// suppressed. The destination's final stage is spared, so arrival is still announced.
int32_t gvm_vg_recheck_after_repeat(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return 0;
    const int32_t count = std::clamp<int32_t>(g->queue_count, 0, GVM_RG_QUEUE_SIZE);
    for (int32_t i = 0; i < count; ++i) {
        gvm_rg_queue_entry& e = g->queue[i];
        if (e.played || e.suppressed || e.slot >= GVM_RG_SLOTS) continue;
        const gvm_rg_maneuver& m = g->slots[e.slot];
        if (gvm_vg_distance_differs(ctx, m.head.distance, e.announce) != 0) continue;
        if (gvm_rg_is_destination_maneuver(&m) == 1 && e.stage == GVM_VG_STAGE_FINAL) continue;
        e.suppressed = 1;
    }
    return 0;
}

int32_t gvm_vg_get_current_prompt(gvm_app_context* ctx, uint32_t mode, int32_t capacity, gvm_prompt_item* items,
                                  int16_t* out_slot) {
    if (!ctx || capacity < 1 || !items) return 0;
    return gvm_vg_compose_current_prompt(ctx, items, capacity, mode, out_slot);
}

// Reports the camera while the car is inside its alert window, without marking an entry as played.
// The window is rebuilt from the queue: earlier stages give its top, the final stage its bottom.
// Returns -1 outside the window or without a camera.
int32_t gvm_rg_get_camera_info(gvm_app_context* ctx, gvm_point_object* out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !out) return -1;
    const gvm_rg_maneuver& camera = g->slots[GVM_RG_SLOT_CAMERA];
    const int32_t count = std::clamp<int32_t>(g->queue_count, 0, GVM_RG_QUEUE_SIZE);
    if (!gvm_rg_is_camera(&camera) || count < 1) return -1;
    const int64_t v = gvm_vg_speed_tolerance(speed_kmh(ctx));
    const bool route = route_present(ctx);
    int64_t top = 0, bottom = 0;
    for (int32_t i = 0; i < count; ++i) {
        const gvm_rg_queue_entry& e = g->queue[i];
        if (e.kind != GVM_VG_KIND_CAMERA || e.slot >= GVM_RG_SLOTS) continue;
        const int32_t grade = grade_of(ctx, g, e.slot, route, true);
        if (grade < 0) continue;
        if (e.stage != GVM_VG_STAGE_FINAL) {
            const int64_t w = gvm_vg_grade_tolerance(static_cast<uint32_t>(grade)) + v + e.announce;
            // A stage counts once the car has come within its reach; if several do, the one latest
            // in the queue sets the top.
            if (g->slots[e.slot].head.distance <= w) top = w;
        } else {
            bottom = e.announce;
        }
    }
    // With no stage reached, top is still 0 and a camera ahead at a positive distance is refused.
    if (camera.head.distance > top || camera.head.distance <= bottom) return -1;
    *out = g->facilities.camera;
    // Two 16-bit values share the distance field: the way left to the bottom in the low half, the
    // top with its tolerances in the high half. With top 530, bottom 50 and the camera at 300, the
    // halves are 530 and 250, giving 34734330.
    const auto left = static_cast<uint32_t>(camera.head.distance - bottom) & 0xFFFF;
    out->distance = static_cast<int32_t>(left | (static_cast<uint32_t>(top) & 0xFFFF) << 16);
    return 0;
}
