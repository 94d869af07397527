// The itinerary's builders: route items are walked forward (or back) in
// runs between decision items (named roads longer than 10 m and the legs'
// last items); a run becomes a step when the road changes (name, turn class
// 4, the named kinds' changes, a kind-8 slip or a kind-10 junction complex),
// or a via point or the destination at a leg's end.  Both directions count
// every item with the same length, so a step is the same however it was
// reached.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/drive/drive_shape.h"
#include "engine/nav/guidance/drive/itinerary.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/road_classes.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/route/route_state.h"

namespace {

constexpr int32_t k_named_min_m = GVM_RG_NAMED_MIN_M;
constexpr int32_t k_incoming_named_run_m = 60;
constexpr int32_t k_outgoing_m = 60;
constexpr uint32_t k_item_kind_shift = 23;
constexpr int32_t k_name_units = GVM_RG_NAME_BYTES / 2;

// The kind sits in bits 23 to 26 of time_word, next to the direction flag, so a word of 0x04000000
// gives kind 8.
uint32_t kind_of(const gvm_rp_item& it) { return (it.time_word >> k_item_kind_shift) & 0xF; }
uint32_t direction_of(const gvm_rp_item& it) { return (it.time_word & GVM_RP_ITEM_DIRECTION) ? 1 : 0; }
bool named(const gvm_rp_item& it) { return gvm_rg_is_named_kind(kind_of(it)) == 1; }
bool kind_in(uint32_t k, std::initializer_list<uint32_t> ks) { return std::find(ks.begin(), ks.end(), k) != ks.end(); }

const gvm_rp_route_header* route_header() {
    gvm_rp_state* st = gvm_rp_state_of(gvm_sys_app_context());
    return st && gvm_rp_route_present(*st) ? &st->view.header : nullptr;
}
// The count is capped at the size of the header's leg table and is 0 without a route, so loops
// bounded by it, and by items_of below, simply do not run.
int32_t leg_count() {
    const gvm_rp_route_header* h = route_header();
    return h ? static_cast<int32_t>(std::min<uint32_t>(h->leg_count, GVM_RP_MAX_LEGS)) : 0;
}
int32_t items_of(int32_t leg) {
    const gvm_rp_route_header* h = route_header();
    return h && leg >= 0 && leg < leg_count() ? static_cast<int32_t>(gvm_rp_leg_item_count(h->legs[leg])) : 0;
}
const gvm_rp_item* item_at(int32_t leg, int32_t item) { return gvm_rg_drive_item(gvm_sys_app_context(), leg, item); }
// Unlike its neighbours this has no check: a route must be present and the leg in range. The two
// build functions test route_header() first; a direct caller of gvm_rg_itinerary_make_route_point
// has to do the same.
const gvm_rp_leg& leg_at(int32_t leg) { return route_header()->legs[leg]; }

// The metres the walk counts for a route item: a leg's last item to the
// leg's end point, the start item from the start position, a leg's first
// item after a via point as the leg begins there.
int32_t walk_length(const gvm_rg_itinerary_cursor& c, int32_t leg, int32_t item) {
    const gvm_rp_item* it = item_at(leg, item);
    if (!it) return 0;
    const auto own = static_cast<int32_t>(gvm_rp_item_length(*it));
    int32_t len = item + 1 == items_of(leg) ? static_cast<int32_t>(leg_at(leg).end_length) : own;
    // The item's own length is taken off so that start and end can cut the same item. With own
    // 120, 80 left from the start and the leg ending 90 into it, the result is 90 + 80 - 120 = 50.
    if (leg == c.start_leg && item == c.start_item) return len + c.start_length - own;
    if (item == 0 && leg > c.start_leg) {
        const gvm_rp_leg& l = leg_at(leg);
        // Without a node at the leg's start the leg goes on along the link on which the previous
        // one ended, so the part already counted there comes off: 200 m with a previous end at 70
        // leaves 130. The result may drop to 0 or below; both builders leave items shorter than 1
        // m out of their runs.
        len = l.start_at_node == 0 ? len - static_cast<int32_t>(leg_at(leg - 1).end_length)
                                   : static_cast<int32_t>(l.start_length);
    }
    return len;
}

// The opening entry is a placeholder in front of the start step, marked by a negative first leg.
// Route points are told apart by turn_code, but only together with the kind, because a road step
// may carry turn code 0 just like the destination.
bool is_opening(const gvm_rg_itinerary_step& s) { return s.first_leg < 0; }
bool is_route_point(const gvm_rg_itinerary_step& s) { return !is_opening(s) && s.kind == GVM_RG_STEP_ROUTE_POINT; }
bool is_start(const gvm_rg_itinerary_step& s) { return is_route_point(s) && s.turn_code == GVM_RG_STEP_START_CODE; }
bool is_destination(const gvm_rg_itinerary_step& s) { return is_route_point(s) && s.turn_code == 0; }

// Brings a difference of headings into -180..180, so 10 - 350 = -340 becomes 20. norm() below
// gives 0..359 instead; both need their corrections because % keeps the sign of a negative
// operand.
int32_t fold(int32_t d) {
    d %= 360;
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}
int32_t norm(int32_t h) {
    h %= 360;
    return h < 0 ? h + 360 : h;
}
// Heading of the route item at its end (arriving), and as it is entered.
int32_t heading_in(const gvm_rp_item& it) {
    return norm(gvm_rg_get_item_link_heading(it.parcel, it.link, static_cast<uint16_t>(direction_of(it))) - 180);
}
int32_t heading_out(const gvm_rp_item& it) {
    return norm(gvm_rg_get_item_link_heading(it.parcel, it.link, static_cast<uint16_t>(direction_of(it) ^ 1)));
}

// The buffer is zeroed before the lookup, so a road without a name compares as an empty string,
// and the last unit is forced to 0 so that view() finds an end inside the array.
void road_name(const gvm_rp_item& it, char16_t (&out)[k_name_units]) {
    std::memset(out, 0, sizeof out);
    gvm_rg_get_road_name(it.parcel, it.link, out, GVM_RG_NAME_BYTES);
    out[k_name_units - 1] = 0;
}
std::u16string_view view(const char16_t (&s)[k_name_units]) { return {s, std::char_traits<char16_t>::length(s)}; }

// The length-weighted heading of a set of items (their headings folded
// around the first one's).
struct weighted {
    int32_t ref = 0, sum = 0, total = 0;
    bool any = false;
    int32_t add(int32_t h, int32_t len) {
        if (!any) {
            ref = h;
            any = true;
        }
        const int32_t f = fold(h - ref);
        sum += len * f;
        total += len;
        return f;
    }
    int32_t value() const { return total ? norm(ref + sum / total) : 0; }
};

// count is the index of the newest slot, not the number of slots used, so slots 0 to
// GVM_RG_ITINERARY_WINDOW are all valid. In a full window the oldest step drops out and
// first_index moves up by one; count stays.
void cache_forward(gvm_rg_itinerary_cursor* c, gvm_rg_itinerary_step s) {
    const gvm_rg_itinerary_step& prev = c->slots[c->count];
    s.distance_from_previous = s.distance - prev.distance;
    if (c->count < GVM_RG_ITINERARY_WINDOW) {
        c->slots[++c->count] = s;
        return;
    }
    ++c->first_index;
    std::memmove(&c->slots[0], &c->slots[1], sizeof(gvm_rg_itinerary_step) * GVM_RG_ITINERARY_WINDOW);
    c->slots[GVM_RG_ITINERARY_WINDOW] = s;
}

void cache_backward(gvm_rg_itinerary_cursor* c, const gvm_rg_itinerary_step& s) {
    gvm_rg_itinerary_step& s0 = c->slots[0];
    // The distance between neighbours belongs to the later of the two, so putting a step in front
    // changes the old first step. The opening placeholder has no place on the route and leaves it
    // alone.
    if (!is_opening(s)) s0.distance_from_previous = s0.distance - s.distance;
    if (c->first_index > 0) --c->first_index;
    // The window keeps its steps (the newest drops out of a full one).
    const int32_t moved = std::min<int32_t>(c->count + 1, GVM_RG_ITINERARY_WINDOW);
    std::memmove(&c->slots[1], &c->slots[0], sizeof(gvm_rg_itinerary_step) * static_cast<size_t>(moved));
    if (c->count < GVM_RG_ITINERARY_WINDOW) ++c->count;
    c->slots[0] = s;
}

}  // namespace

int32_t gvm_rg_is_named_kind(uint32_t kind) {
    const uint32_t k = kind & 0xFFFF;
    return k == 1 || k == 2 || k == 6 || k == 7 ? 1 : 0;
}

void gvm_rg_itinerary_start_name(const gvm_rg_itinerary_cursor* cursor, gvm_rg_itinerary_step* out) {
    std::memset(out->name, 0, sizeof out->name);
    // A drive that began at the car is named after the road of its start item; one from the
    // route's start asks for a route point name with 65535 in place of a leg number.
    if (!cursor->from_route_start) {
        if (const gvm_rp_item* it = item_at(cursor->start_leg, cursor->start_item))
            gvm_rg_get_road_name(it->parcel, it->link, reinterpret_cast<char16_t*>(out->name), GVM_RG_NAME_BYTES);
    } else {
        gvm_rg_route_point_name(65535, out->name, GVM_RG_NAME_BYTES);
    }
    // The name is a byte array holding 16-bit units, so two zero bytes are needed to end it.
    out->name[GVM_RG_NAME_BYTES - 2] = out->name[GVM_RG_NAME_BYTES - 1] = 0;
}

void gvm_rg_itinerary_route_point_name(int32_t leg, gvm_rg_itinerary_step* out) {
    std::memset(out->name, 0, sizeof out->name);
    gvm_rg_route_point_name(leg, out->name, GVM_RG_NAME_BYTES);
    out->name[GVM_RG_NAME_BYTES - 2] = out->name[GVM_RG_NAME_BYTES - 1] = 0;
}

void gvm_rg_itinerary_make_start(const gvm_rg_itinerary_cursor* cursor, gvm_rg_itinerary_step* out) {
    *out = {};
    out->first_leg = out->last_leg = cursor->start_leg;
    out->first_item = out->last_item = cursor->start_item;
    out->kind = GVM_RG_STEP_ROUTE_POINT;
    out->turn_code = GVM_RG_STEP_START_CODE;
    out->x = cursor->start_x;
    out->y = cursor->start_y;
    gvm_rg_itinerary_start_name(cursor, out);
}

void gvm_rg_itinerary_make_route_point(const gvm_rg_itinerary_run_entry& r, int32_t distance,
                                       gvm_rg_itinerary_step* out) {
    *out = {};
    const int32_t n = r.leg;
    out->first_leg = r.leg;
    out->first_item = r.item;
    out->kind = GVM_RG_STEP_ROUTE_POINT;
    out->x = leg_at(n).end_x;
    out->y = leg_at(n).end_y;
    out->distance = distance + r.length;
    // A via point ends on item 0 of the next leg, which is where gvm_rg_itinerary_build_next goes
    // on. Its turn code is the leg's number plus one, so it is never 0, the code that marks the
    // destination.
    if (n + 1 < leg_count()) {
        out->last_leg = static_cast<int16_t>(n + 1);
        out->last_item = 0;
        out->turn_code = static_cast<uint16_t>(n + 1);
    } else {
        out->last_leg = r.leg;
        out->last_item = r.item;
        out->turn_code = 0;
        gvm_app_context* ctx = gvm_sys_app_context();
        if (const gvm_rg_state* g = gvm_rg_state_of(ctx)) {
            const auto total = static_cast<int32_t>(std::min<uint32_t>(g->route_total_length, INT32_MAX));
            // The walked sum may come out above the route's stored total; the destination then
            // shows the total, so 12352 against 12340 becomes 12340. Only in this case is the time
            // filled in, rounded to the nearest ten before the division: 1235 gives 124.
            if (total < out->distance) {
                out->distance = total;
                out->time = static_cast<int32_t>((g->route_total_time + 5) / 10);
            }
        }
    }
    gvm_rg_itinerary_route_point_name(n, out);
}

// The first entry is the road being left and the last one the road being entered; what lies
// between is divided into an incoming part, entries 0 to part-1, and a connector up to the last
// entry. The headings of the two sides give the turn, and names, kinds and classes decide whether
// it is worth a step. On -1 out may be partly filled, so it must not be used.
int32_t gvm_rg_itinerary_make_step(const gvm_rg_itinerary_run_entry* run, int32_t m, int32_t distance,
                                   gvm_rg_itinerary_step* out) {
    if (!run || !out || m < 2) return -1;
    const gvm_rp_item* a = item_at(run[0].leg, run[0].item);
    const gvm_rp_item* b = item_at(run[m - 1].leg, run[m - 1].item);
    if (!a || !b) return -1;
    *out = {};
    out->first_leg = run[0].leg;
    out->first_item = run[0].item;
    out->last_leg = run[m - 1].leg;
    out->last_item = run[m - 1].item;
    if (kind_of(*a) == 8) return -1;
    const auto kind_at = [&](int32_t j) {
        const gvm_rp_item* it = item_at(run[j].leg, run[j].item);
        return it ? kind_of(*it) : 0u;
    };
    const auto sum_lengths = [&](int32_t from, int32_t to) {  // entries from..to-1
        int32_t s = 0;
        for (int32_t j = from; j < to; ++j) s += run[j].length;
        return s;
    };
    char16_t out_name[k_name_units];
    road_name(*b, out_name);
    // A kind-8 slip inside the run.
    for (int32_t j = 1; j <= m - 2; ++j) {
        if (kind_at(j) != 8) continue;
        const gvm_rp_item* before = item_at(run[j - 1].leg, run[j - 1].item);
        if (!before) return -1;
        out->x = before->x;
        out->y = before->y;
        out->distance = distance + sum_lengths(0, j);
        out->connector_length = sum_lengths(j, m - 1);
        out->kind = 0;
        out->turn_code = 0;
        out->link_kind = 8;
        out->turn_class = 4;
        std::memcpy(out->name, out_name, sizeof out_name);
        return 0;
    }
    // The incoming heading and part, and the item that stands for it.
    int32_t in_heading = 0, part = 1;
    const gvm_rp_item* ref = a;
    bool complex = false;
    int32_t kind10 = -1;
    // Only entries strictly between first and last can open a junction complex. Everything before
    // the first kind-10 item then counts as incoming, and first_item moves to the item just before
    // it, which is where gvm_rg_itinerary_build_previous resumes.
    for (int32_t j = 1; j <= m - 2 && kind10 < 0; ++j)
        if (kind_at(j) == 10) kind10 = j;
    int32_t out_heading = 0;
    if (kind10 >= 1) {
        complex = true;
        weighted w;
        for (int32_t j = 0; j < kind10; ++j)
            if (const gvm_rp_item* it = item_at(run[j].leg, run[j].item)) w.add(heading_in(*it), run[j].length);
        if (w.total == 0) return -1;
        in_heading = w.value();
        part = kind10;
        out->first_leg = run[kind10 - 1].leg;
        out->first_item = run[kind10 - 1].item;
        out_heading = heading_out(*b);
    } else {
        if (named(*a) && run[0].length > k_named_min_m) {
            in_heading = heading_in(*a);
            part = 1;
        } else {
            weighted w;
            int32_t in_row = 0, longest = -1;
            part = 0;
            // When the first entry is too short or not of a named kind, entries are gathered until
            // one can stand for the incoming road: a named one over 10 m, or named ones in a row
            // over 60 m together. Seven named links of 10 m stop at the seventh; an item of
            // another kind in between starts the row again. The item with the greatest full length
            // becomes ref and supplies name, class and position.
            for (int32_t j = 0; j <= m - 2; ++j) {
                const gvm_rp_item* it = item_at(run[j].leg, run[j].item);
                if (!it) return -1;
                w.add(heading_in(*it), run[j].length);
                part = j + 1;
                if (longest < 0 || gvm_rp_item_length(*it) > gvm_rp_item_length(*ref)) {
                    longest = j;
                    ref = it;
                }
                if (named(*it)) {
                    in_row += run[j].length;
                    if (run[j].length > k_named_min_m || in_row > k_incoming_named_run_m) break;
                } else {
                    in_row = 0;
                }
            }
            if (part >= m || w.total == 0) return -1;
            in_heading = w.value();
        }
        weighted w;
        // The outgoing heading looks only at the first 60 m after the incoming part, so a bend
        // further on does not change the turn. Kind-4 items are skipped, and if nothing else is
        // left there is no step.
        for (int32_t j = part; j <= m - 1; ++j) {
            const gvm_rp_item* it = item_at(run[j].leg, run[j].item);
            if (!it) return -1;
            if (kind_of(*it) == 4) continue;
            const int32_t f = w.add(heading_out(*it), run[j].length);
            if (w.total > k_outgoing_m) {
                // The last item counts only up to the limit. With 40 m at difference 0 and 50 m at
                // 90, the sum is 4500 over 90 m; taking off 30 * 90 leaves 1800 over 60 m, a mean
                // of 30.
                const int32_t surplus = w.total - k_outgoing_m;
                if (w.sum != 0) w.sum -= surplus * f;
                w.total = k_outgoing_m;
                break;
            }
        }
        if (w.total == 0) return -1;
        out_heading = w.value();
    }
    // Always 0..359: arriving at 350 and leaving at 80 gives 90.
    const int32_t turn = norm(out_heading - in_heading);
    const uint32_t turn_class = gvm_rg_turn_class(turn);
    const uint32_t class_in = gvm_rg_road_class_of_item(ref), class_out = gvm_rg_road_class_of_item(b);
    char16_t in_name[k_name_units];
    road_name(*ref, in_name);
    const uint32_t rk = kind_of(*ref), bk = kind_of(*b);
    const bool same = view(in_name) == view(out_name);
    const bool in_empty = view(in_name).empty();
    const bool main_to_side = kind_in(rk, {1, 2}) && bk == 6, side_to_main = rk == 6 && kind_in(bk, {1, 2});
    // No step arises while the same named road simply goes on: equal, non-empty names, an incoming
    // kind of 1, 2 or 6, no change between 6 and 1 or 2, and a turn class other than 4. One
    // failing condition is enough to go on.
    if (!(in_empty || !same || turn_class == 4 || (same && (main_to_side || side_to_main)) || !kind_in(rk, {1, 2, 6})))
        return -1;
    out->x = ref->x;
    out->y = ref->y;
    out->distance = distance + sum_lengths(0, part);
    out->connector_length = sum_lengths(part, m - 1);
    out->link_kind = static_cast<uint16_t>(bk);
    out->turn_class = turn_class;
    std::memcpy(out->name, out_name, sizeof out_name);
    // The order matters: a change into or out of class 3 wins over the same-name change of kinds
    // and over the junction complex, and leaves the turn code at 0.
    if (class_in == GVM_RG_CLASS_3 && class_out != GVM_RG_CLASS_3) {
        out->kind = 5;
    } else if (class_in != GVM_RG_CLASS_3 && class_out == GVM_RG_CLASS_3) {
        out->kind = 4;
    } else if (same && main_to_side) {
        out->kind = 5;
        out->turn_code = 3;
    } else if (same && side_to_main) {
        out->kind = 4;
        out->turn_code = 3;
    } else if (complex) {
        out->kind = 4;
        out->turn_code = 4;
    } else {
        // Only a plain change is dropped when neither road has a name; the cases above still make
        // a step, with an empty name.
        if (in_empty && view(out_name).empty()) return -1;
        out->kind = 0;
    }
    if (m > 3) {
        int32_t ramps = 0;
        for (int32_t j = 0; j <= m - 2; ++j) ramps += kind_in(kind_at(j), {3, 5}) ? 1 : 0;
        // The flag is added to the code already chosen, so a junction complex with two or more
        // items of kind 3 or 5 before the last entry gets 0x8004.
        if (ramps > 1) out->turn_code |= GVM_RG_STEP_SEVERAL_CHANGES;
    }
    return 0;
}

// Walks on from the newest slot and stores at most one step per call. The destination's code comes
// back both when that step is made and on later calls, which then add nothing.
int32_t gvm_rg_itinerary_build_next(gvm_rg_itinerary_cursor* c) {
    if (!c || !c->open || !route_header()) return -1;
    const gvm_rg_itinerary_step& s = c->slots[c->count];
    if (is_destination(s)) return GVM_RG_ITINERARY_DESTINATION;
    gvm_rg_itinerary_step made{};
    if (is_opening(s)) {
        gvm_rg_itinerary_make_start(c, &made);
        cache_forward(c, made);
        return 0;
    }
    gvm_rg_itinerary_run_entry run[GVM_RG_ITINERARY_RUN];
    int32_t n = 0, taken = 0;
    // The distance counts to where the step's last item begins, and that item is walked again as
    // the first entry of the new run: the road just entered is the one to be left next.
    int32_t d = s.distance + s.connector_length;
    int32_t leg = s.last_leg, item = s.last_item;
    const int32_t legs = leg_count();
    while (leg < legs) {
        const int32_t count = items_of(leg);
        if (item >= count) {
            ++leg;
            item = 0;
            continue;
        }
        const gvm_rp_item* it = item_at(leg, item);
        if (!it) return -1;
        const int32_t len = walk_length(*c, leg, item);
        const bool last = item + 1 == count;
        const bool decisive = named(*it) && len > k_named_min_m;
        // Items without length stay out of the run, so every entry counts at least one metre and
        // the weighted headings have a weight.
        if (len >= 1) run[n++] = {len, static_cast<int16_t>(leg), static_cast<int16_t>(item)};
        // A run needs two entries, a road left and a road entered, so a decisive item that comes
        // first just opens it. From 1000 with lengths 200, 8, 40 and 300, the first and last being
        // named, the run closes on the 300 m item and is judged with distance 1000.
        if (n == GVM_RG_ITINERARY_RUN || (n >= 2 && (last || decisive))) {
            if (decisive && gvm_rg_itinerary_make_step(run, n, d, &made) == 0) {
                cache_forward(c, made);
                return 0;
            }
            // Without a step the closing entry opens the next run. taken holds the lengths before
            // it, so d moves to where it begins: in the example 1000 + 248 = 1248. Its own length
            // is added to taken only further down, after this reset.
            d += taken;
            taken = 0;
            run[0] = run[n - 1];
            n = 1;
        }
        if (last) {
            for (int32_t j = 0; j + 1 < n; ++j) d += run[j].length;
            const gvm_rg_itinerary_run_entry r =
                n > 0 ? run[n - 1]
                      : gvm_rg_itinerary_run_entry{0, static_cast<int16_t>(leg), static_cast<int16_t>(item)};
            gvm_rg_itinerary_make_route_point(r, d, &made);
            cache_forward(c, made);
            return is_destination(made) ? GVM_RG_ITINERARY_DESTINATION : 0;
        }
        taken += len >= 1 ? len : 0;
        ++item;
    }
    return -1;
}

// Works the forward walk backwards from the oldest slot, so that the same runs reach
// gvm_rg_itinerary_make_step in the same order with the same start distance.
int32_t gvm_rg_itinerary_build_previous(gvm_rg_itinerary_cursor* c) {
    if (!c || !c->open || !route_header()) return -1;
    const gvm_rg_itinerary_step s0 = c->slots[0];
    gvm_rg_itinerary_step made{};
    if (is_opening(s0)) return -1;
    const auto insert = [c](const gvm_rg_itinerary_step& step) {
        cache_backward(c, step);
        // The code for the start is returned only once the placeholder stands in slot 0 with the
        // start step behind it. The call that inserts the start step itself returns 0; the next
        // one inserts the placeholder and puts first_index back to 0.
        if (!is_start(c->slots[1])) return 0;
        c->first_index = 0;
        return GVM_RG_ITINERARY_AT_START;
    };
    if (is_start(s0)) {
        made.first_leg = made.first_item = -1;
        made.last_leg = c->start_leg;
        made.last_item = c->start_item;
        return insert(made);
    }
    if (s0.first_leg < c->start_leg) return -1;
    int32_t e = s0.distance + s0.connector_length;
    // e starts where the step's last item begins. Taking off the items strictly between its first
    // and last brings it back to the end of the first item, from which the walk subtracts length
    // by length. Route points have nothing in between.
    if (!is_route_point(s0) && s0.last_leg == s0.first_leg)
        for (int32_t i = s0.first_item + 1; i < s0.last_item; ++i) {
            const int32_t len = walk_length(*c, s0.first_leg, i);
            e -= len >= 1 ? len : 0;
        }
    gvm_rg_itinerary_run_entry run[GVM_RG_ITINERARY_RUN];  // nearest to s0 first
    int32_t n = 0;
    int32_t leg = s0.first_leg, item = s0.first_item;
    while (leg >= c->start_leg) {
        const int32_t lowest = leg == c->start_leg ? c->start_item : 0;
        if (item < lowest) {
            --leg;
            item = leg >= 0 ? items_of(leg) - 1 : -1;
            continue;
        }
        const gvm_rp_item* it = item_at(leg, item);
        if (!it) return -1;
        const int32_t len = walk_length(*c, leg, item);
        const bool decisive = named(*it) && len > k_named_min_m;
        if (len >= 1) {
            run[n++] = {len, static_cast<int16_t>(leg), static_cast<int16_t>(item)};
            e -= len;
        }
        if (n == GVM_RG_ITINERARY_RUN || (n >= 2 && (item == lowest || decisive))) {
            gvm_rg_itinerary_run_entry ordered[GVM_RG_ITINERARY_RUN];
            // The run was gathered backwards, so it is turned into driving order; e is by now the
            // distance at which its first entry begins.
            for (int32_t j = 0; j < n; ++j) ordered[j] = run[n - 1 - j];
            const gvm_rp_item* nearest = item_at(ordered[n - 1].leg, ordered[n - 1].item);
            // The forward walk tries a step only when the run closes on a named road over 10 m.
            // Here that entry is the one nearest to the known step, so the test is made on it and
            // not on the item that closed this run.
            if (nearest && named(*nearest) && ordered[n - 1].length > k_named_min_m &&
                gvm_rg_itinerary_make_step(ordered, n, e, &made) == 0)
                return insert(made);
            // The farthest entry becomes the nearest of the next run. Its length is already off e,
            // so e needs no change.
            run[0] = run[n - 1];
            n = 1;
        }
        if (leg == c->start_leg && item == c->start_item) {
            gvm_rg_itinerary_make_start(c, &made);
            return insert(made);
        }
        // The first item of a later leg is reached with no change of road, so the via point before
        // it is the previous step. Its maker adds the entry's length, hence the subtraction: with
        // e at 5000 and 120 m, 4880 goes in and the point lies at 5000.
        if (item == 0 && leg > c->start_leg) {
            const int32_t prev = leg - 1;
            const gvm_rg_itinerary_run_entry r{walk_length(*c, prev, items_of(prev) - 1), static_cast<int16_t>(prev),
                                               static_cast<int16_t>(items_of(prev) - 1)};
            gvm_rg_itinerary_make_route_point(r, e - r.length, &made);
            return insert(made);
        }
        --item;
    }
    return -1;
}
