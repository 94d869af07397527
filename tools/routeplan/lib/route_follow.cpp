// The car driven along the route-link ring for guidance runs.
#include "tools/routeplan/lib/route_follow.h"

#include <algorithm>
#include <cmath>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_ring.h"

namespace {

// A ring entry's link with its shape: the stored length and the metres of
// the shape (which the ring's front and positioning measure in).
struct follow_link {
    gvm_mdb_link_attr attr{};
    int32_t* pts = nullptr;
    int32_t count = 0;
    double shape_m = 0;
    double stored_m = 0;

    explicit follow_link(const gvm_rg_ring_entry& e) {
        if (gvm_mdb_read_link_attributes(e.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)), &attr) != 0) return;
        pts = gvm_rg_read_link_shape(&attr, &count);
        if (pts && count < 2) {
            gvm_mdb_free(pts);
            pts = nullptr;
        }
        for (int32_t k = 0; pts && k + 1 < count; ++k)
            shape_m += gvm_geo_distance_double(pts[2 * k], pts[2 * k + 1], pts[2 * k + 2], pts[2 * k + 3]);
        stored_m = static_cast<double>((attr.word_b >> 4) & 0x7FFFF);
    }
    ~follow_link() {
        if (pts) gvm_mdb_free(pts);
    }
    follow_link(const follow_link&) = delete;
    follow_link& operator=(const follow_link&) = delete;
    bool ok() const { return pts != nullptr; }
    // Shape metres per stored metre.
    double scale() const { return stored_m > 0 && shape_m > 0 ? shape_m / stored_m : 1.0; }
};

// Shape metres from a leg's end point (the via point or the destination)
// to the far end of the link it lies on; 0 for an entry that is no leg end.
double tail_of(const gvm_rg_ring& r, const gvm_rg_ring_entry& e, const follow_link& l) {
    if (!gvm_rg_ring_leg_end(e)) return 0;
    const int32_t leg = std::min<int32_t>(static_cast<int32_t>(gvm_rg_ring_leg(e)), GVM_RG_MAX_LEGS - 1);
    return std::max(l.stored_m - r.legs[leg].last_length, 0.0);
}

// Shape metres of the part of its link an entry covers.  An entry that
// begins a leg inside its link (the route's start, or the point after a via
// point) holds shape metres already; whole links hold their stored length.
double portion_of(const gvm_rg_ring& r, const gvm_rg_ring_entry& e, const follow_link& l) {
    const double full = gvm_rg_ring_full_length(e);
    const double tail = tail_of(r, e, l);
    const bool cut_start = std::lround(full + tail) != std::lround(l.stored_m);
    return cut_start ? full : std::max(l.shape_m - tail, 0.0);
}

// The car on the link `to_end` shape metres before its far end, matched
// and on the route.
void put_car(gvm_car_state& car, const gvm_rg_ring_entry& e, const follow_link& l, double to_end) {
    const bool along = gvm_rg_ring_direction(e) == 0;
    const int32_t n = l.count;
    // Segment k of the travel order runs from point p(k) to p(k + 1).
    const auto p = [&](int32_t k) { return along ? k : n - 1 - k; };
    double left = std::clamp(l.shape_m - to_end, 0.0, l.shape_m);
    int32_t x = l.pts[2 * p(n - 1)], y = l.pts[2 * p(n - 1) + 1], segment = n - 2;
    for (int32_t k = 0; k + 1 < n; ++k) {
        const int32_t ax = l.pts[2 * p(k)], ay = l.pts[2 * p(k) + 1];
        const int32_t bx = l.pts[2 * p(k + 1)], by = l.pts[2 * p(k + 1) + 1];
        const double m = gvm_geo_distance_double(ax, ay, bx, by);
        if (left <= m || k + 2 == n) {
            const double f = m > 0 ? std::min(left / m, 1.0) : 0.0;
            x = ax + static_cast<int32_t>(std::lround((bx - ax) * f));
            y = ay + static_cast<int32_t>(std::lround((by - ay) * f));
            segment = k;
            break;
        }
        left -= m;
    }
    car.x = x;
    car.y = y;
    car.parcel = l.attr.parcel;
    car.link = l.attr.link;
    car.flags = (2u << GVM_CAR_PHASE_SHIFT) | (1u << GVM_CAR_MATCH_CLASS_SHIFT) | (along ? GVM_CAR_DIRECTION : 0);
    car.shape_index = static_cast<int16_t>(along ? segment : n - 2 - segment);
}

}  // namespace

bool routeplan_car_ahead(gvm_app_context* ctx, int32_t metres) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !ctx->car) return false;
    gvm_rg_ring& r = g->ring;
    const gvm_rg_ring_entry* e = gvm_rg_ring_front(&r);
    if (!e) return false;
    // Stored metres still to go, and the shape metres left of the current
    // entry's part (the front's remaining length is in shape metres).
    double need = std::max(metres, 0);
    double rest = gvm_rg_ring_length(*e);
    for (int16_t i = 0;;) {
        const follow_link l(*e);
        if (!l.ok()) return false;
        if (i > 0) rest = portion_of(r, *e, l);
        if (need * l.scale() < rest) {
            put_car(*ctx->car, *e, l, rest - need * l.scale() + tail_of(r, *e, l));
            return true;
        }
        need -= rest / l.scale();
        e = gvm_rg_ring_at(&r, ++i);
        if (!e) return false;
    }
}
