// The no-signal advance: while the GPS signal is lost on a stretch the
// caller accepts (motorway links, as the fix handling asks), the car is
// moved along the route-link ring by a fixed distance per tick and the
// guidance update runs as for a fix.  Distances are map units, measured in
// the plane (double precision).
#include <cmath>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/drive/drive_shape.h"
#include "engine/nav/guidance/drive/sim_drive.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/route_ring.h"

namespace {

constexpr int32_t k_advance_band = 1;

double planar(double x0, double y0, double x1, double y1) { return gvm_geo_planar_distance_double(x0, y0, x1, y1); }

// The point a shape is entered at in the travel direction.
void entry_point(const gvm_rg_drive_shape& s, uint32_t direction, int32_t* x, int32_t* y) {
    const int32_t k = direction == 0 ? 0 : s.count() - 1;
    *x = s.x(k);
    *y = s.y(k);
}

// The drive takes the entry's place on the route.
void take_entry(gvm_rg_drive& d, const gvm_rg_ring_entry& e, int32_t segment) {
    d.leg = static_cast<int16_t>(gvm_rg_ring_leg(e));
    d.position = static_cast<int16_t>(gvm_rg_ring_item(e));
    d.link = static_cast<uint16_t>(gvm_rg_ring_link(e));
    d.parcel = e.parcel;
    d.direction = static_cast<uint8_t>(gvm_rg_ring_direction(e));
    d.segment = static_cast<int16_t>(segment);
}

// Writes the car and hands the position and heading back.
int32_t finish(int32_t px, int32_t py, uint16_t h, int32_t* x, int32_t* y, uint16_t* heading, int32_t result) {
    gvm_rg_demo_set_car(px, py, h, GVM_RG_ADVANCE_SPEED);
    *x = px;
    *y = py;
    *heading = h;
    return result;
}

int32_t begin(gvm_app_context* ctx, gvm_rg_state* g, int32_t distance, int32_t* x, int32_t* y, uint16_t* heading,
              gvm_rg_advance_accept_fn accept) {
    const gvm_car_state& car = *ctx->car;
    const gvm_rg_ring_entry* front = gvm_rg_ring_front(&g->ring);
    const uint32_t car_direction = (car.flags & GVM_CAR_DIRECTION) ? 0 : 1;
    if (!front || front->parcel != car.parcel || gvm_rg_ring_link(*front) != car.link ||
        gvm_rg_ring_direction(*front) != car_direction)
        return -1;
    if (!accept(gvm_rg_ring_kind(*front), gvm_rg_ring_direction(*front))) {
        // The first accepted link ahead must begin within reach of the car.
        const gvm_rg_ring_entry* e = gvm_rg_ring_next(&g->ring, front);
        while (e && !accept(gvm_rg_ring_kind(*e), gvm_rg_ring_direction(*e))) e = gvm_rg_ring_next(&g->ring, e);
        if (!e) return -1;
        gvm_rg_drive_shape s;
        if (!s.read(*e)) return -1;
        int32_t sx = 0, sy = 0;
        entry_point(s, gvm_rg_ring_direction(*e), &sx, &sy);
        if (planar(car.x, car.y, sx, sy) > distance) return -1;
    }
    gvm_rg_drive_shape s;
    if (!s.read(*front)) return -1;
    const int32_t segment = s.clamp_segment(car.shape_index);
    uint16_t h = 0;
    if (gvm_rg_segment_heading(s.points(), s.count(), static_cast<uint16_t>(gvm_rg_ring_direction(*front)),
                               static_cast<int16_t>(segment), &h) != 0)
        return -1;
    gvm_rg_drive& d = g->drive;
    take_entry(d, *front, segment);
    d.speed_band = k_advance_band;
    d.section = 0;
    return finish(car.x, car.y, h, x, y, heading, 0);
}

// The walk of one tick along the ring from (px, py) on `segment` of the
// front's link.
struct walk {
    gvm_rg_state* g;
    const gvm_rg_ring_entry* entry;
    gvm_rg_drive_shape shape;
    int32_t segment;
    double px, py;
};

// The point ahead of the walk on its segment: the next shape point, or the
// leg's end point on the end segment of a leg-end entry (a via point or the
// destination is never driven past within one tick).
bool target_of(const walk& w, bool* leg_end, double* tx, double* ty) {
    const uint32_t dir = gvm_rg_ring_direction(*w.entry);
    const int32_t k = dir == 0 ? w.segment + 1 : w.segment;
    *tx = w.shape.x(k);
    *ty = w.shape.y(k);
    *leg_end = false;
    if (!gvm_rg_ring_leg_end(*w.entry)) return true;
    const uint32_t leg = gvm_rg_ring_leg(*w.entry);
    if (leg >= GVM_RG_MAX_LEGS) return false;
    const gvm_rg_leg_progress& lp = w.g->ring.legs[leg];
    if (w.segment != lp.end_segment) return true;
    // The end point lies on this segment: it is the target unless the walk
    // already stands on it or beyond it.
    const double to_next = planar(w.px, w.py, *tx, *ty);
    const double end_to_next = planar(lp.end_x, lp.end_y, *tx, *ty);
    if (end_to_next < to_next) {
        *tx = lp.end_x;
        *ty = lp.end_y;
        *leg_end = true;
    }
    return true;
}

// The walk steps onto the next ring entry at the end of its link; entries
// that repeat the link (a leg going on where a via point lies) were driven
// with it.  1 at the ring's end (the walk stays), -1 on an unreadable shape.
int32_t next_link(walk& w) {
    const gvm_rg_ring_entry* e = gvm_rg_ring_next(&w.g->ring, w.entry);
    while (e && gvm_rg_drive_same_link(*e, *w.entry)) e = gvm_rg_ring_next(&w.g->ring, e);
    if (!e) return 1;
    if (!w.shape.read(*e)) return -1;
    w.entry = e;
    w.segment = gvm_rg_ring_direction(*e) == 0 ? 0 : w.shape.last_segment();
    int32_t sx = 0, sy = 0;
    entry_point(w.shape, gvm_rg_ring_direction(*e), &sx, &sy);
    w.px = sx;
    w.py = sy;
    return 0;
}

int32_t carry_on(gvm_rg_state* g, int32_t distance, int32_t* x, int32_t* y, uint16_t* heading,
                 gvm_rg_advance_accept_fn accept) {
    gvm_rg_drive& d = g->drive;
    d.speed_band = k_advance_band;
    const gvm_rg_ring_entry* front = gvm_rg_ring_front(&g->ring);
    if (!front) return -1;
    walk w{g, front, {}, 0, static_cast<double>(*x), static_cast<double>(*y)};
    if (!w.shape.read(*front)) return -1;
    const bool on_drive_link =
        front->parcel == d.parcel && gvm_rg_ring_link(*front) == d.link && gvm_rg_ring_direction(*front) == d.direction;
    w.segment = on_drive_link ? w.shape.clamp_segment(d.segment) : w.shape.nearest_segment(*x, *y);
    const uint32_t dir = gvm_rg_ring_direction(*front);
    const uint32_t leg = gvm_rg_ring_leg(*front);
    if (leg >= GVM_RG_MAX_LEGS) return -1;
    const gvm_rg_leg_progress& lp = g->ring.legs[leg];

    // The destination within this tick: the car stops on it.
    if (gvm_rg_ring_leg_end(*front) && w.segment == lp.end_segment && leg + 1 >= g->ring.leg_count &&
        planar(*x, *y, lp.end_x, lp.end_y) < distance) {
        uint16_t h = 0;
        if (gvm_rg_segment_heading(w.shape.points(), w.shape.count(), static_cast<uint16_t>(dir), lp.end_segment, &h) !=
            0)
            return -1;
        take_entry(d, *front, lp.end_segment);
        d.leg = 0;
        d.position = 0;
        return finish(lp.end_x, lp.end_y, h, x, y, heading, GVM_RG_DEMO_END);
    }
    if (!accept(gvm_rg_ring_kind(*front), dir)) {
        if (d.section == 1) return GVM_RG_DEMO_END;
    } else {
        d.section = 1;
    }

    double r = distance;
    while (r > 0) {
        bool leg_end = false;
        double tx = 0, ty = 0;
        if (!target_of(w, &leg_end, &tx, &ty)) return -1;
        const double l = planar(w.px, w.py, tx, ty);
        if (r < l) {
            int32_t nx = 0, ny = 0;
            gvm_geo_point_along_line(static_cast<int32_t>(std::lround(w.px)), static_cast<int32_t>(std::lround(w.py)),
                                     static_cast<int32_t>(tx), static_cast<int32_t>(ty), static_cast<int32_t>(r), &nx,
                                     &ny);
            w.px = nx;
            w.py = ny;
            break;
        }
        r -= l;
        w.px = tx;
        w.py = ty;
        // On a via point or the destination the car stops for this tick.
        if (leg_end) break;
        const uint32_t wd = gvm_rg_ring_direction(*w.entry);
        const int32_t next = wd == 0 ? w.segment + 1 : w.segment - 1;
        if (next >= 0 && next <= w.shape.last_segment()) {
            w.segment = next;
            continue;
        }
        // The link's end: on along the ring, or stop where the ring ends.
        const int32_t moved = next_link(w);
        if (moved < 0) return -1;
        if (moved > 0) break;
    }
    uint16_t h = 0;
    if (gvm_rg_segment_heading(w.shape.points(), w.shape.count(),
                               static_cast<uint16_t>(gvm_rg_ring_direction(*w.entry)), static_cast<int16_t>(w.segment),
                               &h) != 0)
        return -1;
    take_entry(d, *w.entry, w.segment);
    return finish(static_cast<int32_t>(std::lround(w.px)), static_cast<int32_t>(std::lround(w.py)), h, x, y, heading,
                  0);
}

}  // namespace

int32_t gvm_rg_advance_on_route(int32_t distance, uint16_t mode, int32_t* x, int32_t* y, uint16_t* heading,
                                gvm_rg_advance_accept_fn accept) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !ctx->car) return -1;
    if (g->ring.leg_count == 0) return GVM_RG_DEMO_END;
    if (!accept || !x || !y || !heading) return -1;
    if (mode == 1) return begin(ctx, g, distance, x, y, heading, accept);
    return carry_on(g, distance, x, y, heading, accept);
}
