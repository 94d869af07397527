// The loaded events by place and near the route: the congestion of the
// roads at a place, and congested links near the car given to the route
// engine's event list.
#include <cstring>

#include "device/traffic/traffic_event.h"
#include "device/traffic/traffic_module.h"
#include "device/traffic/traffic_overlay.h"
#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/mapdb/roads/road_records.h"
#include "engine/nav/route/link_expansion.h"

namespace {

// The roads at a place: the nearest level-1 road within this distance.
constexpr double k_place_radius_m = 30.0;
// Near the route: an event's link counts when its first point lies further
// than this from the start, the destination and via point 1 ...
constexpr double k_route_point_clearance_m = 100.0;
// ... and nearer than this to the car.
constexpr double k_car_reach_m = 1000.0;
constexpr int32_t k_shape_points = 256;
constexpr uint16_t k_event_factor = 7;     // closed
constexpr uint16_t k_event_direction = 2;  // both directions

// The product is taken in 64 bits, so a large index cannot overflow.
const uint8_t* event_at(const uint8_t* events, int32_t i) { return events + int64_t{i} * GVM_TMC_EVENT_SIZE; }

// The lowest class of the events of (parcel, location): from the first
// event of the parcel found by bisection, backwards over the parcel's
// events, and forwards when none matched there.
int32_t lowest_class(const uint8_t* events, int32_t n, uint32_t parcel, uint32_t location) {
    // Relies on the events being sorted by parcel, which accepting a snapshot sees to. The hit may
    // be any event of the parcel: for parcels 5, 7, 7, 7, 9 the first middle is 2, so the backward
    // pass reads 2 and 1 and stops at 0, and the forward pass would read 3.
    int32_t lo = 0, hi = n - 1, hit = -1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint32_t p = gvm_get_u32(event_at(events, mid) + GVM_TMC_EVENT_AT_PARCEL);
        if (p == parcel) {
            hit = mid;
            break;
        }
        if (p < parcel)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (hit < 0) return -1;
    int32_t best = -1;
    auto take = [&](int32_t i) {
        const gvm_tmc_event e = gvm_tmc_read_event(event_at(events, i));
        if (e.location_id != location) return;
        const int32_t c = gvm_tmc_classify_speed(e.speed);
        if (best < 0 || c < best) best = c;
    };
    for (int32_t i = hit; i >= 0 && gvm_get_u32(event_at(events, i) + GVM_TMC_EVENT_AT_PARCEL) == parcel; --i) take(i);
    if (best >= 0) return best;
    for (int32_t i = hit + 1; i < n && gvm_get_u32(event_at(events, i) + GVM_TMC_EVENT_AT_PARCEL) == parcel; ++i)
        take(i);
    return best;
}

// A slot that is not set counts as far, so a missing via point rules nothing out. At exactly 100 m
// a point is still too near.
bool far_from(const gvm_route_point_slot& slot, int32_t x, int32_t y) {
    return slot.set == 0 || gvm_geo_distance_double(slot.x, slot.y, x, y) > k_route_point_clearance_m;
}

}  // namespace

// Goes from the place to the nearest level-1 road, from that road to its traffic links, and takes
// the lowest class among their events. -1 means no answer: no snapshot, stale data, no road in
// reach or no matching event.
int32_t gvm_tmc_lookup_link_events(int32_t x, int32_t y) {
    const uint8_t* events = nullptr;
    int32_t n = 0;
    if (gvm_tmc_is_stale() || gvm_tmc_get_payload(&events, &n) != 0 || n < 1) return -1;
    double mx = 0, my = 0;
    // mx turns map units into metres, and the radius is divided by it below, so zero or less must
    // be refused. With mx at 0.5, 30 m becomes 60 units.
    if (gvm_geo_latitude_factors(x, y, &mx, &my) != 0 || mx <= 0) return -1;
    int16_t link = -1;
    uint32_t parcel = 0;
    int32_t kind = 0;
    if (gvm_mdb_nearest_road(1, x, y, static_cast<int32_t>(k_place_radius_m / mx), &link, &parcel, &kind) != 0 ||
        link < 1)
        return -1;
    gvm_rp_traffic_link pairs[GVM_TMC_LINK_PAIRS];
    const int32_t count = gvm_rp_list_traffic_links(parcel, link, pairs, GVM_TMC_LINK_PAIRS);
    int32_t best = -1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = lowest_class(events, n, pairs[i].parcel, pairs[i].road_id);
        if (c >= 0 && (best < 0 || c < best)) best = c;
    }
    return best;
}

gvm_link_penalty* gvm_tmc_route_events() { return gvm_tmc_download_state().route_events.get(); }

// Must have run before gvm_tmc_apply_to_route, which returns unless the context's area table is
// this list.
void gvm_tmc_clear_events() {
    gvm_tmc_download_module& g = gvm_tmc_download_state();
    gvm_app_context* ctx = gvm_sys_app_context();
    if (!ctx || !ctx->traffic_service) return;
    // Allocated once and then reused; later calls only zero it, so the pointer given to the
    // context stays valid until the release.
    if (!g.route_events) g.route_events = std::make_unique<gvm_link_penalty[]>(GVM_TMC_ROUTE_EVENTS);
    std::memset(static_cast<void*>(g.route_events.get()), 0, sizeof(gvm_link_penalty) * GVM_TMC_ROUTE_EVENTS);
    ctx->route_area_table = g.route_events.get();
    ctx->avoid_count = 0;
    g.saved_route_count = -1;
}

void gvm_tmc_apply_to_route() {
    gvm_tmc_download_module& g = gvm_tmc_download_state();
    gvm_app_context* ctx = gvm_sys_app_context();
    const uint8_t* t = gvm_tmc_zone_table();
    const uint8_t* events = nullptr;
    int32_t n = 0;
    if (!ctx || !t || !ctx->settings || !ctx->car || !g.route_events || ctx->route_area_table != g.route_events.get())
        return;
    if (gvm_tmc_is_stale() || gvm_get_u32(t + GVM_TMC_ZT_AT_ROUTE_SWITCH) == 0 || gvm_tmc_get_payload(&events, &n) != 0)
        return;
    const gvm_settings& s = *ctx->settings;
    // Kept so that the traffic entries can be dropped again: with 3 entries before and 5 added the
    // count is 8, and the restore puts it back to 3. Restore before applying again, or the
    // enlarged count is saved as the base.
    g.saved_route_count = ctx->avoid_count;
    // The count is also the next free slot, so both loops check it; one event can add several
    // links and fill the list midway.
    for (int32_t i = 0; i < n && ctx->avoid_count < GVM_TMC_ROUTE_EVENTS; ++i) {
        const gvm_tmc_event e = gvm_tmc_read_event(event_at(events, i));
        // Only the lowest class, 0, is passed on as closed.
        if (gvm_tmc_classify_speed(e.speed) != 0) continue;
        gvm_mdb_link_ref links[GVM_TMC_LINK_PAIRS];
        // Holds the room in links on the way in and the number found on the way out; np below
        // works the same way for points.
        int32_t count = GVM_TMC_LINK_PAIRS;
        if (gvm_mdb_links_of_road_id(e.parcel_id, e.location_id, &count, links) != 0) continue;
        for (int32_t k = 0; k < count && ctx->avoid_count < GVM_TMC_ROUTE_EVENTS; ++k) {
            int32_t pts[2 * k_shape_points];
            int32_t np = k_shape_points;
            if (gvm_mdb_road_shape(links[k].parcel, links[k].link, &np, pts) < 1) continue;
            // The first shape point stands for the whole link in the distance tests, so a long
            // link may run closer to the car or the destination than they show.
            const int32_t x = pts[0], y = pts[1];
            if (!far_from(s.start, x, y) || !far_from(s.dest, x, y) || !far_from(s.via[0], x, y)) continue;
            if (gvm_geo_distance_double(ctx->car->x, ctx->car->y, x, y) >= k_car_reach_m) continue;
            gvm_rp_link_info info{};
            if (gvm_rp_get_link_info(links[k].parcel, links[k].link, &info) != 0) continue;
            // Written before the count grows, so the count never covers an unfilled entry.
            g.route_events[ctx->avoid_count] = gvm_rp_penalty_of_link(info, k_event_factor, k_event_direction);
            ++ctx->avoid_count;
        }
    }
}

void gvm_tmc_restore_route_event_count() {
    gvm_tmc_download_module& g = gvm_tmc_download_state();
    gvm_app_context* ctx = gvm_sys_app_context();
    // A negative value means that nothing was applied or it is already restored, so a second call
    // changes nothing.
    if (!ctx || g.saved_route_count < 0) return;
    // Only the count goes back; the entries beyond it stay in the list until overwritten or
    // cleared.
    ctx->avoid_count = static_cast<uint16_t>(g.saved_route_count);
    g.saved_route_count = -1;
}
