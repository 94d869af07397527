// The route calculation driver and the re-route with its backup.
#include "engine/nav/route/route_calculation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/leg_plan.h"
#include "engine/nav/route/level_search.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_state.h"

namespace {

// Puts the planner's endpoint sets and leg record back to their defaults so that nothing set up
// for one leg carries into the next. The start link is part of that record, so car_start_link has
// to run after this, not before.
void clear_leg_setup(gvm_rp_state& st) {
    for (gvm_rp_endpoint_set& s : st.planner.sets) s = {};
    st.planner.leg = {};
}

void car_start_link(gvm_app_context* ctx, gvm_rp_state& st, bool use_car) {
    const gvm_car_state* car = ctx->car;
    if (use_car && car) {
        // The link and its parcel are set as a pair, since a link number alone does not say which
        // parcel it belongs to.
        st.planner.leg.start_link = car->link;
        st.planner.leg.start_parcel = car->parcel;
    } else {
        // 65535 with parcel 0 means that no start link is given. This also applies when the car
        // was asked for but there is no car state.
        st.planner.leg.start_link = 65535;
        st.planner.leg.start_parcel = 0;
    }
}

int32_t end_code(int32_t result) { return result == 0 ? 2 : (result == GVM_RP_CANCELLED ? 10 : 0); }

// Bytes of the backup, from its beginning.
struct backup_reader {
    // An open std::FILE when is_file is set, otherwise the first byte of a buffer of `size` bytes.
    // The reader only borrows it; gvm_rp_reroute_mode opens and closes it.
    const void* backup;
    uint16_t is_file;
    uint32_t size;
    uint32_t done = 0;
    bool rewind() {
        done = 0;
        return !is_file || std::fseek(static_cast<std::FILE*>(const_cast<void*>(backup)), 0, SEEK_SET) == 0;
    }
    bool get(void* p, uint32_t n) {
        if (is_file) {
            if (std::fread(p, 1, n, static_cast<std::FILE*>(const_cast<void*>(backup))) != n) return false;
        } else {
            // done grows only after this check has passed, so in a buffer it never exceeds size
            // and the subtraction cannot wrap.
            if (n > size - done) return false;
            std::memcpy(p, static_cast<const uint8_t*>(backup) + done, n);
        }
        done += n;
        return true;
    }
};

// Legs before `first` were passed: the rest move to the front, with their
// items and the request's further points.
void drop_passed_legs(gvm_app_context* ctx, gvm_rp_state& st, uint32_t first) {
    // With 3 legs and first = 1, legs 1 and 2 become 0 and 1, and record 2 is zeroed. The request
    // loses its first point too, so that point i remains the target of leg i. The caller must pass
    // first below leg_count.
    gvm_rp_route_header& h = st.view.header;
    const uint32_t left = h.leg_count - first;
    std::memmove(&h.legs[0], &h.legs[first], left * sizeof(gvm_rp_leg));
    std::memset(static_cast<void*>(&h.legs[left]), 0, first * sizeof(gvm_rp_leg));
    h.leg_count = left;
    gvm_route_request* rq = ctx->route_request;
    const int32_t points = std::clamp<int32_t>(rq->point_count, 0, 3);
    const int32_t drop = std::min<int32_t>(static_cast<int32_t>(first), points);
    std::memmove(&rq->points[0], &rq->points[drop], static_cast<size_t>(points - drop) * sizeof rq->points[0]);
    rq->point_count = static_cast<int16_t>(points - drop);
    // Packs the remaining items to the front of the buffer. Legs at items 10 to 14 and 15 to 22
    // move to 0 to 4 and 5 to 12, leaving 13 in use. Going in leg order relies on the items lying
    // in that order, so that no move overwrites a later leg.
    uint32_t at = 0;
    for (uint32_t i = 0; i < left; ++i) {
        gvm_rp_leg& leg = h.legs[i];
        const uint32_t n = gvm_rp_leg_item_count(leg);
        if (leg.first_item + n > static_cast<uint32_t>(st.item_capacity)) {
            // A leg whose items would reach past the buffer keeps its record but is left with no
            // items, and nothing is copied for it.
            gvm_rp_set_leg_item_count(leg, 0);
            leg.first_item = at;
            continue;
        }
        std::memmove(st.items + at, st.items + leg.first_item, n * sizeof(gvm_rp_item));
        leg.first_item = at;
        at += n;
    }
    st.items_in_use = static_cast<int16_t>(at);
}

int32_t save_backup(gvm_app_context* ctx, void* backup, uint16_t is_file, uint32_t size) {
    // Saving writes from the stream's current position, so a file is rewound first; a buffer is
    // always filled from its beginning.
    if (is_file && std::fseek(static_cast<std::FILE*>(backup), 0, SEEK_SET) != 0) return GVM_RP_FAILED;
    uint32_t written = 0;
    return gvm_rp_save_route(ctx, is_file, backup, size, &written);
}

// With kept at 0, the current leg 0 and its items survive and only the later legs come from the
// backup. With -1 the whole route is replaced.
int32_t load_backup(gvm_app_context* ctx, void* backup, uint16_t is_file, uint32_t size, int32_t kept) {
    if (is_file && std::fseek(static_cast<std::FILE*>(backup), 0, SEEK_SET) != 0) return GVM_RP_FAILED;
    uint32_t read = 0;
    return gvm_rp_load_route(ctx, is_file, kept, backup, size, &read);
}

}  // namespace

// Clears the old route, sets the planner up once for all legs and plans them in order, stopping at
// the first that fails. A request without points plans nothing and returns 0.
int32_t gvm_rp_calculate_route(gvm_route_request* request) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return GVM_RP_BAD_ARGUMENT;
    if (!request) {
        // start_on_car_link holds for one calculation only, so it is also reset on the early
        // returns from here on; otherwise a later request would start on the car's link by
        // mistake.
        st->start_on_car_link = 0;
        return GVM_RP_BAD_ARGUMENT;
    }
    st->calculating = 0;
    gvm_rp_clear_route(ctx);
    gvm_rp_point from{request->start_x, request->start_y};
    gvm_rp_progress(st, 1);
    if (gvm_rp_planner_setup(ctx) == 0) {
        st->start_on_car_link = 0;
        return GVM_RP_NO_MEMORY;
    }
    st->reroute_mode = 0;
    int32_t result = 0;
    const int32_t legs = std::clamp<int32_t>(request->point_count, 0, 3);
    for (int32_t i = 0; i < legs; ++i) {
        clear_leg_setup(*st);
        const gvm_rp_point to{request->points[i].x, request->points[i].y};
        // Only leg 0 can start at the car; later legs start at a via point, where the car's link
        // means nothing.
        car_start_link(ctx, *st, i == 0 && st->start_on_car_link);
        result = gvm_rp_plan_leg(ctx, request, static_cast<int16_t>(i), from, to);
        if (result != 0) break;
        // The requested point, not a fitted one, becomes the start of the next leg.
        from = to;
    }
    gvm_rp_progress(st, end_code(result));
    gvm_rp_planner_release(ctx);
    st->start_on_car_link = 0;
    return result;
}

int32_t gvm_rp_reroute() {
    gvm_app_context* ctx = gvm_sys_app_context();
    // For this match class the call does nothing and still reports success, so a result of 0 does
    // not prove that a new route was made.
    if (gvm_loc_match_class_is_one(ctx)) return 0;
    return gvm_rp_reroute_mode(1);
}

int32_t gvm_rp_reroute_to_rejoin() {
    gvm_app_context* ctx = gvm_sys_app_context();
    if (gvm_loc_match_class_is_one(ctx)) return 0;
    return gvm_rp_reroute_mode(2);
}

// Replaces the first open leg with one planned from the car and keeps the legs after it. The old
// route is saved first, because planning clears it; the backup then supplies the old leg's tail
// and the later legs, or the whole route if planning fails.
int32_t gvm_rp_reroute_mode(int32_t mode) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return GVM_RP_BAD_ARGUMENT;
    st->start_on_car_link = 0;
    gvm_route_request* rq = ctx->route_request;
    if (!rq) return GVM_RP_BAD_ARGUMENT;
    if (!gvm_rp_route_present(*st)) return 0;
    gvm_rp_route_header& h = st->view.header;
    uint32_t open = 0;
    while (open < h.leg_count && gvm_rp_leg_state(h.legs[open]) == GVM_RP_LEG_PASSED) ++open;
    if (open >= h.leg_count || static_cast<int32_t>(open) >= std::clamp<int32_t>(rq->point_count, 0, 3))
        return GVM_RP_FAILED;
    const gvm_car_state* car = ctx->car;
    const gvm_rp_point from{car ? car->x : 0, car ? car->y : 0};
    gvm_rp_point to{rq->points[open].x, rq->points[open].y};
    int32_t rejoin = -1;
    // From here the open leg is leg 0 in the route, the request and the backup, which the fixed
    // index 0 below depends on.
    if (open > 0) drop_passed_legs(ctx, *st, open);
    if (mode == 2) {
        const int32_t d = gvm_geo_planar_distance(from.x, from.y, to.x, to.y);
        const int32_t reach = gvm_rp_get_rejoin_distance(ctx);
        // A target within reach is planned to directly. The nested call is mode 1 and finds leg 0
        // open, so passed legs are not dropped twice.
        if (d <= reach) return gvm_rp_reroute();
        uint16_t item = 65535;
        if (gvm_rp_find_rejoin_item(*st, h.legs[0], from.x, from.y, reach, &item) != 0) return gvm_rp_reroute();
        const gvm_rp_item* items = gvm_rp_leg_items(*st, 0);
        if (!items) return gvm_rp_reroute();
        rejoin = item;
        // The point is copied now, since the items are no longer the old route's once planning
        // starts. The index stays valid for the backup, which holds the same leg 0.
        to = {items[item].x, items[item].y};
    }
    uint16_t is_file = 0;
    uint32_t size = 0;
    void* backup = gvm_rp_open_backup(ctx, &is_file, &size);
    if (!backup) return GVM_RP_NO_MEMORY;
    int32_t result = save_backup(ctx, backup, is_file, size);
    if (result != 0) {
        // The old route stays as it is.
        gvm_rp_close_backup(ctx, backup, is_file);
        return result;
    }
    // h refers into the view, so the count must be taken before the view is zeroed.
    const uint32_t legs = h.leg_count;
    std::memset(&st->view, 0, sizeof st->view);
    st->reroute_mode = static_cast<uint32_t>(mode);
    const uint16_t replan = st->replan;
    st->replan = 1;
    clear_leg_setup(*st);
    car_start_link(ctx, *st, true);
    gvm_rp_progress(st, 1);
    bool planned = false;
    if (gvm_rp_planner_setup(ctx) == 0) {
        result = GVM_RP_NO_MEMORY;
    } else {
        gvm_rp_clear_route(ctx);
        // The route view was cleared with the route: the car's link stays the start.
        car_start_link(ctx, *st, true);
        result = gvm_rp_plan_leg(ctx, rq, 0, from, to);
        planned = result == 0;
    }
    if (planned) {
        // The tail goes in before the later legs are loaded, because the load puts their items
        // behind those in use and takes that number as the length of leg 0.
        if (rejoin >= 0) result = gvm_rp_append_old_leg_tail(ctx, backup, is_file, size, static_cast<uint32_t>(rejoin));
        // With a single leg there is nothing more to fetch from the backup.
        if (result == 0 && legs >= 2) result = load_backup(ctx, backup, is_file, size, 0);
    } else {
        // The result of the load is not used, so the caller still gets the code that planning
        // failed with.
        load_backup(ctx, backup, is_file, size, -1);
    }
    gvm_rp_planner_release(ctx);
    st->replan = replan;
    gvm_rp_close_backup(ctx, backup, is_file);
    gvm_rp_progress(st, end_code(result));
    return result;
}

int32_t gvm_rp_append_old_leg_tail(gvm_app_context* ctx, const void* backup, uint16_t is_file, uint32_t size,
                                   uint32_t rejoin) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !st->items || !backup || !gvm_rp_route_present(*st)) return GVM_RP_FAILED;
    backup_reader in{backup, is_file, size};
    // The reads follow the saved layout: the header, then the u32 item count of leg 0, then its
    // items.
    gvm_rp_route_header stored{};
    if (!in.rewind() || !in.get(&stored, GVM_RP_HEADER_SIZE)) return GVM_RP_FAILED;
    if (stored.leg_count < 1 || stored.leg_count > GVM_RP_MAX_LEGS) return GVM_RP_FAILED;
    uint32_t count = 0;
    if (!in.get(&count, 4)) return GVM_RP_FAILED;
    const auto in_use = static_cast<uint32_t>(std::max<int32_t>(st->items_in_use, 0));
    const auto capacity = static_cast<uint32_t>(st->item_capacity);
    // The whole old leg is read behind the items in use before it is trimmed, so there must be
    // room for all `count` items, not just for the tail.
    if (count > capacity - in_use) return GVM_RP_BUFFER_TOO_SMALL;
    if (!in.get(st->items + in_use, count * GVM_RP_ITEM_SIZE)) return GVM_RP_FAILED;
    if (rejoin >= count) return GVM_RP_FAILED;
    // The rejoin item was the last of its leg, so no tail follows. items_in_use is unchanged, and
    // the items just read do not count.
    if (count <= rejoin + 1) return 0;
    const uint32_t tail = count - rejoin - 1;
    // With 10 old items and rejoin 3, items 4 to 9 slide down to the first free place, a tail of
    // 6. Item 3 is left out because the new leg already ends at its node.
    std::memmove(st->items + in_use, st->items + in_use + rejoin + 1, tail * GVM_RP_ITEM_SIZE);
    gvm_rp_leg& leg = st->view.header.legs[0];
    const gvm_rp_leg& old = stored.legs[0];
    // The joined leg now ends where the old one did, so all its end fields come from the stored
    // record; its start fields remain those of the new plan.
    leg.request_end_x = old.request_end_x;
    leg.request_end_y = old.request_end_y;
    leg.end_x = old.end_x;
    leg.end_y = old.end_y;
    leg.end_point = old.end_point;
    leg.end_length = old.end_length;
    leg.end_at_node = old.end_at_node;
    st->items_in_use = static_cast<int16_t>(in_use + tail);
    gvm_rp_set_leg_item_count(leg, gvm_rp_leg_item_count(leg) + tail);
    return 0;
}
