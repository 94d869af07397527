// The itinerary cursor: opened from the route start or from the car, paged
// by step index (the window of 24 built steps slides forward and back),
// the map place of a step's road, and the route totals for the screens.
#include "engine/nav/guidance/drive/itinerary.h"

#include <algorithm>
#include <string_view>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/drive/drive_shape.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_state.h"

namespace {

// The leg test rules out the start slot, whose first leg is -1.
bool destination_step(const gvm_rg_itinerary_step& s) {
    return s.first_leg >= 0 && s.kind == GVM_RG_STEP_ROUTE_POINT && s.turn_code == 0;
}

// The map place of a level-4 or level-5 item inside a leg: its level-1
// links walked from the end of the item before it, the first one of a
// named kind, longer than 10 m, bearing the item's road name, given by its
// level-2 parcel and link.  The walk goes at most the item's links, so a
// loop in damaged data ends it without a place.
struct upper_place_walk {
    // The name to match, filled in before the walk; the other fields are the visitor's answer and
    // count only when found is set.
    char16_t name[GVM_RG_NAME_BYTES / 2];
    uint32_t parcel = 0, link = 0;
    bool found = false;
};

// Returns true to go on to the next link and false to end the walk at the first match.
bool visit_upper_link(void* user, const gvm_mdb_link_attr& a, uint16_t) {
    auto& w = *static_cast<upper_place_walk*>(user);
    // The low four bits of the word are the link kind, the next 19 the length in metres: 0xC85 is
    // kind 5 and 200 m.
    const uint32_t length = (a.word_b >> 4) & 0x7FFFF;
    if (gvm_rg_is_named_kind(a.word_b & 0xF) != 1 || length <= static_cast<uint32_t>(GVM_RG_NAMED_MIN_M)) return true;
    char16_t name[GVM_RG_NAME_BYTES / 2]{};
    gvm_rg_get_road_name(a.parcel, a.link, name, GVM_RG_NAME_BYTES);
    name[GVM_RG_NAME_BYTES / 2 - 1] = 0;
    // The views end at the first zero, so only the names are compared and not what follows them in
    // the buffers.
    if (std::u16string_view(name) != std::u16string_view(w.name)) return true;
    uint32_t upper = 0;
    gvm_mdb_parcel_at_level(2, a.parcel, &upper);
    w.parcel = upper;
    w.link = a.level2;
    w.found = true;
    return false;
}

bool upper_item_place(const gvm_rp_item& r, const gvm_rp_item& before, uint32_t* parcel, uint32_t* link) {
    uint32_t np = 0;
    uint16_t nn = 0;
    // The walk must begin where the item before ends, so that item's end point is turned into a
    // node of this item's link.
    if (gvm_mdb_find_node_at_point(r.parcel, r.link, before.x, before.y, &np, &nn) != GVM_MDB_OK) return false;
    gvm_mdb_node_pos node{};
    if (gvm_rg_get_node(np, nn, &node) != GVM_MDB_OK) return false;
    upper_place_walk w{};
    gvm_rg_get_road_name(r.parcel, r.link, w.name, GVM_RG_NAME_BYTES);
    w.name[GVM_RG_NAME_BYTES / 2 - 1] = 0;
    // A walk that ends without a match is a failure too; parcel and link are then left as they
    // were.
    if (!gvm_rg_walk_item_links(r, node, visit_upper_link, &w) || !w.found) return false;
    *parcel = w.parcel;
    *link = w.link;
    return true;
}

// Rounds half up: 14 tenths give 1 second, 15 give 2. The sum is made in 64 bits so that a value
// near the 32-bit limit does not wrap.
int32_t whole_seconds(uint32_t tenths) { return static_cast<int32_t>((static_cast<uint64_t>(tenths) + 5) / 10); }

}  // namespace

// Finds the car's link in the ring, from the first leg not yet passed, and starts the cursor at
// that link's route item. Returns -1, with the cursor unchanged, when all legs are passed or the
// car's link is not found.
int32_t gvm_rg_itinerary_start_from_car(gvm_app_context* ctx, gvm_rg_itinerary_cursor* c) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    const gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!g || !st || !ctx->car) return -1;
    const gvm_rp_route_header& h = st->view.header;
    const auto legs = static_cast<int32_t>(std::min<uint32_t>(h.leg_count, GVM_RG_MAX_LEGS));
    int32_t leg = 0;
    while (leg < legs && gvm_rp_leg_state(h.legs[leg]) == GVM_RP_LEG_PASSED) ++leg;
    if (leg >= legs) return -1;
    const gvm_car_state& car = *ctx->car;
    const auto first = static_cast<int16_t>(g->ring.legs[leg].span & 0x7FFF);
    // The car's flag is set for travel along the digitised direction, which the ring stores as 0.
    const int16_t k =
        gvm_rg_ring_find_link(&g->ring, first, car.parcel, car.link, (car.flags & GVM_CAR_DIRECTION) ? 0 : 1);
    const gvm_rg_ring_entry* e = k >= 0 ? gvm_rg_ring_at(&g->ring, k) : nullptr;
    if (!e) return -1;
    c->start_leg = static_cast<int16_t>(gvm_rg_ring_leg(*e));
    c->start_item = static_cast<int16_t>(gvm_rg_ring_item(*e));
    c->start_x = car.x;
    c->start_y = car.y;
    auto length = static_cast<int32_t>(gvm_rg_ring_length(*e));
    // One route item can cover several ring entries, so the lengths of those that follow in the
    // same leg and item are added. Links of 80, 50 and 40 m with the car on the second give 90;
    // the car's own link counts in full.
    for (const gvm_rg_ring_entry* n = gvm_rg_ring_next(&g->ring, e);
         n && gvm_rg_ring_leg(*n) == gvm_rg_ring_leg(*e) && gvm_rg_ring_item(*n) == gvm_rg_ring_item(*e);
         n = gvm_rg_ring_next(&g->ring, n))
        length += static_cast<int32_t>(gvm_rg_ring_length(*n));
    c->start_length = length;
    return 0;
}

// There is one cursor in the guidance state, and out points to it: opening again resets the cursor
// an earlier caller still holds. It is closed before any check, so a failed call leaves it closed.
int32_t gvm_rg_open_itinerary(gvm_app_context* ctx, uint16_t mode, gvm_rg_itinerary_cursor** out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    gvm_rg_itinerary_cursor& c = g->itinerary;
    gvm_rg_close_itinerary(&c);
    c.from_route_start = 0;
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !gvm_rp_route_present(*st)) return GVM_RG_ITINERARY_NO_ROUTE;
    if (!out) return -1;
    const gvm_rp_route_header& h = st->view.header;
    // Mode 0 starts from the car only while the car is matched to the route; otherwise the start
    // of the route is used.
    const bool from_car =
        mode == 0 && ctx->car && ((ctx->car->flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT) == 1;
    const auto legs = static_cast<int32_t>(std::min<uint32_t>(h.leg_count, GVM_RG_MAX_LEGS));
    int32_t leg = 0;
    while (leg < legs && gvm_rp_leg_state(h.legs[leg]) == GVM_RP_LEG_PASSED) ++leg;
    // This holds for both starts: a route with all legs passed, or with no items in its current
    // leg, cannot be opened.
    if (leg >= legs || gvm_rp_leg_item_count(h.legs[leg]) == 0) return -1;
    if (from_car) {
        if (gvm_rg_itinerary_start_from_car(ctx, &c) != 0) return -1;
    } else {
        c.start_leg = 0;
        c.start_item = 0;
        c.start_x = h.legs[0].start_x;
        c.start_y = h.legs[0].start_y;
        c.start_length = static_cast<int32_t>(h.legs[0].start_length);
    }
    // Set only once the start is known, as the step functions refuse a cursor that is not open.
    c.open = 1;
    c.from_route_start = from_car ? 0 : 1;
    c.count = 0;
    c.first_index = 0;
    // Slot 0 is no step. It holds the start as the end of a step before the first, with -1 as its
    // own beginning; the built steps are read from slot 1 on.
    c.slots[0] = {};
    c.slots[0].first_leg = c.slots[0].first_item = -1;
    c.slots[0].last_leg = c.start_leg;
    c.slots[0].last_item = c.start_item;
    *out = &c;
    return 0;
}

// The slots keep their old contents; with the count at 0 they are not read as steps.
int32_t gvm_rg_close_itinerary(gvm_rg_itinerary_cursor* c) {
    if (!c) return -1;
    c->start_length = 0;
    c->start_x = c->start_y = 0;
    c->start_leg = c->start_item = 0;
    c->open = 0;
    c->first_index = 0;
    c->count = 0;
    return 0;
}

// Serves a step from the window, or first moves the window back or forward to it. out is cleared
// before the other checks, so a refused call leaves an empty step. The result is 0,
// GVM_RG_ITINERARY_DESTINATION, the builder's own code, or -1.
int32_t gvm_rg_get_itinerary_step(gvm_rg_itinerary_cursor* c, int16_t index, gvm_rg_itinerary_step* out) {
    if (out) *out = {};
    if (!c || !out || !c->open || index < 0) return -1;
    if (index < c->first_index) {
        int32_t r = 0;
        // One build for each missing step: with the window at 10, index 7 takes three. The wanted
        // step is then the first in the window, slot 1.
        for (int32_t n = c->first_index - index; n > 0 && r == 0; --n) r = gvm_rg_itinerary_build_previous(c);
        if (c->count == 0) return -1;
        *out = c->slots[1];
        return r;
    }
    // With a first index of 10 and 24 steps the window covers 10 to 33, and index 12 is in slot 3.
    if (c->count > 0 && index < c->first_index + c->count) {
        *out = c->slots[index - c->first_index + 1];
        return destination_step(*out) ? GVM_RG_ITINERARY_DESTINATION : 0;
    }
    // Builds forward until the window reaches the index or the builder returns a nonzero code.
    // That code is returned with the step if the last build still reached it; if not, the call
    // fails with -1.
    int32_t r = 0;
    while ((c->count == 0 || index >= c->first_index + c->count) && r == 0) r = gvm_rg_itinerary_build_next(c);
    if (c->count == 0 || index >= c->first_index + c->count) return -1;
    *out = c->slots[c->count];
    return r;
}

// Looks only into the present window and builds nothing, so the step must have been fetched
// before. The place belongs to the item at which the step ends.
int32_t gvm_rg_get_itinerary_step_link(gvm_rg_itinerary_cursor* c, int16_t index, uint32_t* parcel, uint32_t* link) {
    if (parcel) *parcel = 0;
    if (link) *link = 0;
    if (!c || !parcel || !link || !c->open || c->count == 0) return -1;
    if (index < c->first_index || index >= c->first_index + c->count) return -1;
    const gvm_rg_itinerary_step& s = c->slots[index - c->first_index + 1];
    gvm_app_context* ctx = gvm_sys_app_context();
    // This also checks the step's leg and item against the route, so it must come before the leg
    // is used as an index below.
    const gvm_rp_item* r = gvm_rg_drive_item(ctx, s.last_leg, s.last_item);
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!r || !st) return -1;
    const uint32_t items = gvm_rp_leg_item_count(st->view.header.legs[s.last_leg]);
    // The first and the last item of a leg, and items up to level 2, give their own parcel and
    // link. The others need the walk over their level-1 links.
    const bool edge = s.last_item == 0 || static_cast<uint32_t>(s.last_item) + 1 == items;
    if (edge || gvm_rp_item_level(*r) <= 2) {
        *parcel = r->parcel;
        *link = r->link;
        return 0;
    }
    // The item is not the leg's first here, so there is one before it in the same leg.
    const gvm_rp_item* before = gvm_rg_drive_item(ctx, s.last_leg, static_cast<int16_t>(s.last_item - 1));
    return before && upper_item_place(*r, *before, parcel, link) ? 0 : -1;
}

// The totals are computed anew on each call. Either output may be null.
int32_t gvm_rg_get_route_totals(int32_t* length, int32_t* time) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!g || !st || !gvm_rp_route_present(*st)) return -1;
    gvm_rg_compute_route_totals(ctx);
    // The total is unsigned; it is capped so that it cannot turn negative.
    if (length) *length = static_cast<int32_t>(std::min<uint32_t>(g->route_total_length, INT32_MAX));
    if (time) *time = whole_seconds(g->route_total_time);
    return 0;
}

// Reads the last leg's remaining values as guidance last left them; unlike the totals, nothing is
// recomputed here.
int32_t gvm_rg_get_remaining_to_destination(int32_t* length, int32_t* time) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!g || !st || !gvm_rp_route_present(*st)) return -1;
    const uint32_t legs = std::min<uint32_t>(st->view.header.leg_count, GVM_RG_MAX_LEGS);
    // Without this test legs - 1 would wrap around and index far outside the arrays.
    if (legs == 0) return -1;
    if (length) *length = static_cast<int32_t>(std::min<uint32_t>(g->leg_remaining_length[legs - 1], INT32_MAX));
    if (time) *time = whole_seconds(g->leg_remaining_time[legs - 1]);
    return 0;
}
