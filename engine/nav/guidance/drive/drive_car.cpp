// The car of the simulated drive: its state reset, the car state written
// from it, the heading of a shape segment and the speed bands; the shapes
// and route items the drive's moves share.
#include <algorithm>
#include <cmath>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/drive/drive_shape.h"
#include "engine/nav/guidance/drive/sim_drive.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/route/route_state.h"

namespace {

constexpr double k_default_units_per_metre = 35.0;
// Stored while the car's link kind is not known.
constexpr uint16_t k_no_link_kind = 0xFFFF;
constexpr uint32_t k_phase_matched = 2;
constexpr uint32_t k_phase_none = 3;
// The match class that gvm_rg_open_itinerary tests for before it starts from the car.
constexpr uint32_t k_relation_on_route = 1;

}  // namespace

// The old shape goes first, so one object can read link after link. After a success there are at
// least two points, hence one segment, which last_segment and clamp_segment depend on. After a
// failure there are no points and the count is 0.
bool gvm_rg_drive_shape::read(uint32_t parcel, int32_t link) {
    release();
    if (gvm_mdb_read_link_attributes(parcel, link, &link_) != 0) return false;
    points_ = gvm_rg_read_link_shape(&link_, &count_);
    if (points_ && count_ >= 2) return true;
    release();
    return false;
}

bool gvm_rg_drive_shape::read(const gvm_rg_ring_entry& entry) {
    return read(entry.parcel, static_cast<int32_t>(gvm_rg_ring_link(entry)));
}

// Clearing the pointer lets the next read and the destructor call this again without freeing
// twice.
void gvm_rg_drive_shape::release() {
    if (points_) gvm_mdb_free(points_);
    points_ = nullptr;
    count_ = 0;
}

// Projects the point onto each segment and compares squared distances. On a tie the earlier
// segment stays; with fewer than two points the result is 0.
int32_t gvm_rg_drive_shape::nearest_segment(int32_t px, int32_t py) const {
    int32_t best = 0;
    double best_d = INFINITY;
    for (int32_t s = 0; s + 1 < count_; ++s) {
        const double ax = x(s), ay = y(s), bx = x(s + 1), by = y(s + 1);
        const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
        double t = len > 0 ? ((px - ax) * dx + (py - ay) * dy) / len : 0;
        // Holds the foot point on the segment. For (0,0)-(10,0) and the point (14,3), t goes from
        // 1.4 to 1 and the squared distance is 16 + 9 = 25.
        t = std::clamp(t, 0.0, 1.0);
        const double ex = ax + t * dx - px, ey = ay + t * dy - py, d = ex * ex + ey * ey;
        if (d < best_d) {
            best_d = d;
            best = s;
        }
    }
    return best;
}

// The pointer leads into the route itself, so a write through it changes the route. Negative
// numbers are refused first, because the comparisons below are unsigned.
gvm_rp_item* gvm_rg_drive_item(gvm_app_context* ctx, int32_t leg, int32_t item) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !gvm_rp_route_present(*st) || leg < 0 || item < 0) return nullptr;
    const gvm_rp_route_header& h = st->view.header;
    if (static_cast<uint32_t>(leg) >= std::min<uint32_t>(h.leg_count, GVM_RP_MAX_LEGS)) return nullptr;
    if (static_cast<uint32_t>(item) >= gvm_rp_leg_item_count(h.legs[leg])) return nullptr;
    gvm_rp_item* items = gvm_rp_leg_items(*st, static_cast<uint32_t>(leg));
    return items ? items + item : nullptr;
}

// Replaces the whole flag field and keeps the rest of the word; a flag of 0 clears the field. The
// flag is not masked, so it must fit the field.
void gvm_rg_drive_flag_item(gvm_app_context* ctx, int32_t leg, int32_t item, uint32_t flag) {
    if (gvm_rp_item* it = gvm_rg_drive_item(ctx, leg, item))
        it->time_word = (it->time_word & ~GVM_RG_DRIVE_FLAG_BITS) | (flag << GVM_RG_DRIVE_FLAG_SHIFT);
}

bool gvm_rg_drive_same_link(const gvm_rg_ring_entry& a, const gvm_rg_ring_entry& b) {
    return a.parcel == b.parcel && gvm_rg_ring_link(a) == gvm_rg_ring_link(b) &&
           gvm_rg_ring_direction(a) == gvm_rg_ring_direction(b);
}

// The latitude factor is metres per unit, so its inverse is returned: a factor of 0.04 gives 25
// units per metre.
double gvm_rg_drive_units_per_metre(int32_t x, int32_t y) {
    double fx = 0, fy = 0;
    if (gvm_geo_latitude_factors(x, y, &fx, &fy) != 0 || fy <= 0) return k_default_units_per_metre;
    return 1.0 / fy;
}

// Each band starts at its lower bound: 29 is band 0, 30 is band 1, 99 is band 2 and 100 is the
// jump band, as long as the speed lies between the demo's minimum and maximum, both included.
int32_t gvm_rg_demo_speed_band(int32_t speed) {
    if (speed < GVM_RG_DEMO_SPEED_MIN || speed > GVM_RG_DEMO_SPEED_MAX) return -1;
    if (speed < 30) return 0;
    if (speed < 50) return 1;
    if (speed < 100) return 2;
    return GVM_RG_DEMO_BAND_JUMP;
}

// Resets the drive's position first, which needs no route, then removes the drive's marks from the
// route if there is one.
void gvm_rg_demo_reset() {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (g) {
        gvm_rg_drive& d = g->drive;
        d.speed_band = GVM_RG_DEMO_IDLE;
        d.leg = -1;
        d.position = -1;
        d.link = 0;
        d.direction = 0;
        d.parcel = 0xFFFFFFFF;
        d.segment = 0;
        d.step_counter = 0;
        d.section = 0;
        d.advance = 0;
    }
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !gvm_rp_route_present(*st)) return;
    gvm_rp_route_header& h = st->view.header;
    const uint32_t legs = std::min<uint32_t>(h.leg_count, GVM_RP_MAX_LEGS);
    for (uint32_t l = 0; l < legs; ++l) {
        // The itinerary skips legs by this state, so a mark left from an earlier drive would
        // change where it looks for the current leg.
        h.legs[l].packed &= ~GVM_RP_LEG_STATE_BITS;
        gvm_rp_item* items = gvm_rp_leg_items(*st, l);
        if (!items) continue;
        const uint32_t n = gvm_rp_leg_item_count(h.legs[l]);
        // Removes what gvm_rg_drive_flag_item set; the other bits of the time word stay.
        for (uint32_t i = 0; i < n; ++i) items[i].time_word &= ~GVM_RG_DRIVE_FLAG_BITS;
    }
}

// Returns 1 without a car state, otherwise 0. Position, heading and speed are written in any case,
// the link fields only outside the jump band.
int32_t gvm_rg_demo_set_car(int32_t x, int32_t y, uint16_t heading, uint32_t speed) {
    gvm_app_context* ctx = gvm_sys_app_context();
    if (!ctx || !ctx->car) return 1;
    gvm_car_state& car = *ctx->car;
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    // The car state keeps no previous position: positioning keeps its own
    // history, and nothing reads one from the car state.
    car.x = x;
    car.y = y;
    car.heading = heading;
    car.speed = speed;
    const bool route = g && g->ring.leg_count != 0;
    // Both fields are cleared first, because the new values are or-ed in.
    car.flags &= ~(GVM_CAR_PHASE | GVM_CAR_MATCH_CLASS);
    car.flags |= (route ? k_phase_matched : k_phase_none) << GVM_CAR_PHASE_SHIFT;
    car.flags |= (route ? k_relation_on_route : 0) << GVM_CAR_MATCH_CLASS_SHIFT;
    car.link_kind = k_no_link_kind;
    // In the jump band the car keeps its former link, parcel and shape index, and guidance is not
    // updated from here.
    if (!g || g->drive.speed_band == GVM_RG_DEMO_BAND_JUMP) return 0;
    const gvm_rg_drive& d = g->drive;
    car.link = d.link;
    car.parcel = d.parcel;
    car.shape_index = d.segment;
    // The flag is the inverse of the drive's direction: 0, along the digitised points, sets it.
    // gvm_rg_itinerary_start_from_car turns it back the same way.
    car.flags = d.direction == 0 ? car.flags | GVM_CAR_DIRECTION : car.flags & ~GVM_CAR_DIRECTION;
    car.flags |= GVM_CAR_ROUTE_ITEM;
    gvm_mdb_link_attr a{};
    // The kind is bits 12 to 27: 0x0ABCD123 gives 0xABCD.
    if (gvm_mdb_read_link_attributes(d.parcel, d.link, &a) == 0)
        car.link_kind = static_cast<uint16_t>((a.word_a >> 12) & 0xFFFF);
    // Comes last, when all the car's fields agree with the drive.
    gvm_rg_update_on_position(ctx);
    return 0;
}

// The segment is held inside the shape, so an index past the end gives the last segment's heading.
// A nonzero direction swaps the two ends, which turns the heading round.
int32_t gvm_rg_segment_heading(const int32_t* points, int32_t count, uint16_t direction, int16_t segment,
                               uint16_t* out) {
    if (!points || !out || count < 2) return -1;
    const int32_t s = std::clamp<int32_t>(segment, 0, count - 2);
    const int32_t from = direction == 0 ? s : s + 1;
    const int32_t to = direction == 0 ? s + 1 : s;
    // Widened before the subtraction, as the difference of two 32-bit coordinates may not fit in
    // 32 bits.
    const int64_t dx = int64_t{points[2 * to]} - points[2 * from];
    const int64_t dy = int64_t{points[2 * to + 1]} - points[2 * from + 1];
    // Swapping the arguments turns the bearing (clockwise from north) into
    // a heading counter-clockwise from east.
    const auto clip = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -INT32_MAX, INT32_MAX)); };
    // A segment with dx 0 and dy 10 is passed as 10, 0; that has a bearing of 90, and 90 counted
    // from east points along y.
    int32_t h = gvm_geo_bearing_deg(clip(dy), clip(dx)) % 360;
    // The remainder keeps the sign of the bearing: -90 becomes 270.
    if (h < 0) h += 360;
    *out = static_cast<uint16_t>(h);
    return 0;
}
