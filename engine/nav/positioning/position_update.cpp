// The position update through which the matcher and the per-fix entry move
// the car, with the off-road count and the five-fix speed ring it keeps.
#include <cstdlib>

#include "engine/base/geometry/trigonometry.h"
#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/geometry.h"

namespace {

// Moves the car in the state block and keeps the records that depend on each move. A full update
// first refuses a move on the same link that runs against the heading, then brings the off-road
// record up to date from the old position and quality, and only then overwrites them and adds the
// point to the speed ring. The lighter gvm_loc_move_position shifts the point along with the same
// off-road counting, but leaves the quality and the speed ring alone.
constexpr int32_t k_backwards_low = 70;  // degrees between the move and the heading
constexpr int32_t k_backwards_high = 290;
constexpr int64_t k_speed_restart_ms = 5001;

bool on_road_quality(uint32_t q) { return q == GVM_LOC_ON_ROUTE || q == GVM_LOC_QUALITY_32; }
bool off_road_quality(uint32_t q) { return q == GVM_LOC_UNMATCHED || q == GVM_LOC_OFF_ROUTE; }

bool route_view_present(gvm_app_context* ctx) {
    const auto* present = ctx ? static_cast<const uint32_t*>(ctx->route_view) : nullptr;
    return present && *present != 0;
}

// The distance driven since the car left the roads of its route, counted
// from where it left them.
void count_offroad(gvm_app_context* ctx, gvm_loc_state& st, uint32_t quality, int32_t x, int32_t y) {
    gvm_loc_offroad& o = st.offroad;
    const gvm_loc_position& p = st.pos;
    // The old quality in the state is weighed against the new one. On-road to off-road marks the
    // place of leaving and starts the distance; staying off-road adds to it while a route view is
    // present; a car that was not on-road and is not off-road now clears the record.
    if (!on_road_quality(st.quality)) {
        if (!off_road_quality(quality)) {
            o.x = 0;
            o.y = 0;
            o.link = 0xFFFFFFFFu;
            o.shape_index = -1;
            o.distance = 0;
        } else if (route_view_present(ctx)) {
            o.distance += gvm_loc_point_distance(p.x, p.y, x, y);
        }
        return;
    }
    if (!off_road_quality(quality)) return;
    o.shape_index = p.shape_index;
    o.parcel = p.parcel;
    o.link = static_cast<uint32_t>(static_cast<int32_t>(p.link));
    o.x = p.x;
    o.y = p.y;
    o.distance = gvm_loc_point_distance(p.x, p.y, x, y);
}

void speed_ring_add(gvm_loc_speed_ring& r, int32_t x, int32_t y, uint32_t t) {
    if (r.count > 0) {
        const gvm_loc_fix_entry& newest = r.entries[r.newest];
        const int64_t since = int64_t{t} - newest.time;
        // A gap of 5001 ms or more, or a clock that went back, as a time of day does at midnight,
        // empties the ring. The last speed is carried over, since one point alone gives none.
        if (since < 0 || since >= k_speed_restart_ms) {
            r.entries[0] = {x, y, t, newest.speed};
            r.newest = 0;
            r.count = 1;
            return;
        }
    }
    const int16_t slot = r.count > 0 ? static_cast<int16_t>((r.newest + 1) % GVM_LOC_SPEED_RING_SIZE) : 0;
    r.entries[slot] = {x, y, t, 0};
    r.newest = slot;
    if (r.count < GVM_LOC_SPEED_RING_SIZE) r.count = static_cast<int16_t>(r.count + 1);
    double metres = 0;
    int64_t ms = 0;
    for (int32_t step = 1, at = slot; step < r.count; ++step) {
        const int32_t before = (at + GVM_LOC_SPEED_RING_SIZE - 1) % GVM_LOC_SPEED_RING_SIZE;
        const gvm_loc_fix_entry& a = r.entries[before];
        const gvm_loc_fix_entry& b = r.entries[at];
        metres += gvm_geo_distance_double(a.x, a.y, b.x, b.y);
        ms += int64_t{b.time} - a.time;
        at = before;
    }
    // The speed is the path through the ring's points over the time between oldest and newest, in
    // metres per hour: 80 m in 4000 ms gives 72000. Points that all bear the same time give 0
    // instead of a division by zero.
    r.entries[slot].speed =
        ms != 0 ? static_cast<uint32_t>(metres * 3600000.0 / static_cast<double>(std::llabs(ms))) : 0;
}

}  // namespace

int32_t gvm_loc_update_position(gvm_app_context* ctx, int16_t link, uint16_t level2_link, int16_t shape_index,
                                uint16_t direction, uint16_t route_item, uint32_t quality, uint32_t heading, int32_t x,
                                int32_t y, uint32_t parcel, int16_t link_kind) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return GVM_LOC_MOVE_REFUSED;
    gvm_loc_position& p = st->pos;
    if (link == p.link && parcel == p.parcel) {
        int32_t b = 0;
        if (x != p.x || y != p.y) {
            const double r = gvm_loc_direction_of_delta(static_cast<int32_t>(int64_t{x} - p.x),
                                                        static_cast<int32_t>(int64_t{y} - p.y));
            b = static_cast<int32_t>(r * GVM_LOC_DEGREES_PER_RADIAN);
        }
        // Angles wrap at 360, so a large difference is a small turn: heading 350 and a move
        // towards 10 differ by 340 and pass, while 90 against 200 gives 110 and is refused with
        // the state untouched.
        const int64_t off = std::llabs(int64_t{b} - heading);
        if (off > k_backwards_low && off < k_backwards_high) return GVM_LOC_MOVE_REFUSED;
    }
    // This must come before the assignments below, because it reads the old position and quality
    // from the state.
    count_offroad(ctx, *st, quality, x, y);
    p.link = link;
    p.level2_link = level2_link;
    p.direction = direction;
    p.route_item = route_item;
    p.shape_index = shape_index;
    p.x = x;
    p.y = y;
    p.heading = heading;
    st->quality = quality;
    st->car_word24 = 0;
    speed_ring_add(st->speed_ring, x, y, st->time_stamp);
    p.parcel = parcel;
    st->offroad.link_kind = link_kind;
    return link_kind;
}

int32_t gvm_loc_move_position(gvm_app_context* ctx, int16_t shape_index, int32_t x, int32_t y) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return 0;
    // The quality does not change here, so it is passed as the new one too: the distance can grow,
    // but no new place of leaving is recorded.
    count_offroad(ctx, *st, st->quality, x, y);
    st->pos.shape_index = shape_index;
    st->pos.x = x;
    st->pos.y = y;
    st->car_word24 = 0;
    return 0;
}

void gvm_loc_record_sample(gvm_app_context* ctx, int32_t x, int32_t y, uint32_t time, int32_t pulses, int32_t gyro) {
    if (gvm_loc_state* st = gvm_loc_state_of(ctx)) st->sample = {x, y, time, pulses, gyro};
}
