/*
 * Gives read access to the calculated route: its number of legs, the ends of a leg and the nodes
 * of its items, with leg and item numbers checked against the route before use.
 */
#include "engine/nav/route/route_points.h"

#include "engine/nav/route/route_state.h"

namespace {

const gvm_rp_leg* leg_of(gvm_rp_state* st, int32_t leg) {
    // The sign is tested before the cast, since a negative number would turn into a large unsigned
    // one. Without a route, no leg number is valid.
    if (!st || !gvm_rp_route_present(*st) || leg < 0 || static_cast<uint32_t>(leg) >= st->view.header.leg_count)
        return nullptr;
    return &st->view.header.legs[leg];
}

}  // namespace

int32_t gvm_rp_route_leg_count(gvm_app_context* ctx) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    return st && gvm_rp_route_present(*st) ? static_cast<int32_t>(st->view.header.leg_count) : 0;
}

int32_t gvm_rp_route_leg_ends(gvm_app_context* ctx, int32_t leg, gvm_point* start, gvm_point* end, int32_t* items) {
    const gvm_rp_leg* l = leg_of(gvm_rp_state_of(ctx), leg);
    if (!l) return -1;
    // Each output may be null when the caller does not need it.
    if (start) *start = {l->start_x, l->start_y};
    if (end) *end = {l->end_x, l->end_y};
    if (items) *items = static_cast<int32_t>(gvm_rp_leg_item_count(*l));
    return 0;
}

int32_t gvm_rp_route_item_node(gvm_app_context* ctx, int32_t leg, int32_t item, gvm_point* node) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    const gvm_rp_leg* l = leg_of(st, leg);
    if (!l || item < 0 || static_cast<uint32_t>(item) >= gvm_rp_leg_item_count(*l)) return -1;
    const gvm_rp_item* first = gvm_rp_leg_items(*st, static_cast<uint32_t>(leg));
    // The leg's items must lie inside the item buffer.
    if (!first || (first - st->items) + int64_t{item} >= st->item_capacity) return -1;
    // The outputs are written only after all checks, so a call that returns -1 leaves them
    // untouched.
    if (node) *node = {first[item].x, first[item].y};
    return 0;
}
