// Facility warnings ahead: the list of point objects around the car, the
// search along the route-link ring (or, without a route, in front of the
// car), passing and reporting.
#include "engine/nav/guidance/facility_ahead.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/road_classes.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_state.h"

namespace {

// The search radius is this base plus the class's share, in map units: 15750, 22750 or 38500.
constexpr int32_t k_radius_base = 7000;
constexpr int32_t k_radius_by_class[] = {8750, 15750, 31500};
constexpr int32_t k_width_fine = 175;
constexpr int32_t k_width = 875;
// A camera distance above this means no facility is current.
constexpr int32_t k_no_current = 16777215;
// Half widths in degrees: how far an object's direction may differ from that of a route segment,
// and, without a route, from the car's heading.
constexpr int32_t k_segment_half_width = 45;
constexpr int32_t k_sector_half_width = 60;
// Slot 4's distance lies this far past the facility; its pending length
// along the route and without one.
constexpr int32_t k_slot_extra_m = 60;
constexpr int32_t k_route_pending_m = 30;
constexpr int32_t k_sector_pending_m = 1050;

// The remainder keeps the sign of a negative angle, hence the added turn: -90 becomes 270, and 450
// becomes 90.
int32_t mod360(int32_t a) { return ((a % 360) + 360) % 360; }

// Angles of vectors and the heading are compared turned by -90 degrees; an
// object's direction is turned the same way, so all three meet in one frame.
int32_t turned(int32_t a) { return mod360(a - 90); }

bool facing(const gvm_point_object& o, int32_t centre, int32_t half_width) {
    // An object without a direction must keep the value -1, which the sector test lets through.
    // Turned like the others it would become 269 and be compared as a real angle.
    const int32_t a = o.direction < 0 ? -1 : turned(o.direction);
    return gvm_vg_angle_in_sector(a, centre, half_width) == 1;
}

bool strictly_inside(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t half) {
    // The differences are taken in 64 bits, so far apart coordinates cannot overflow. A point
    // exactly on the edge is outside.
    return std::llabs(int64_t{x} - cx) < half && std::llabs(int64_t{y} - cy) < half;
}

bool accepted(const gvm_rg_state& g, const gvm_point_object& o) {
    // With no filter installed each object is accepted. The filter is stored in another type and
    // must be cast back before the call.
    if (!g.facility_filter) return true;
    return reinterpret_cast<gvm_rg_facility_filter_fn>(g.facility_filter)(&o) != 0;
}

// Metres per map unit along x at the point, 0 outside the table.
double metres_per_unit(int32_t x, int32_t y) {
    double fx = 0, fy = 0;
    if (gvm_geo_latitude_factors(x, y, &fx, &fy) != 0) return 0;
    return fx;
}

// Clamped before the cast, so the result stays between 0 and GVM_VG_CAMERA_NONE. 1000 units at
// 0.25 metres per unit give 250, and a factor of 0 gives 0.
int32_t metres_of(int64_t units, double factor) {
    const double m = static_cast<double>(units) * factor;
    return static_cast<int32_t>(std::clamp(m, 0.0, static_cast<double>(GVM_VG_CAMERA_NONE)));
}

void clear_slot(gvm_rg_maneuver& m) {
    std::memset(&m, 0, sizeof m);
    m.head.type = GVM_RG_TYPE_EMPTY;
    m.head.turn_class = GVM_RG_TURN_NONE;
}

// Slot 4 as the camera item of a found facility.
void make_camera_item(gvm_rg_maneuver& m, int32_t camera_distance, int32_t pending, int16_t leg, int16_t index,
                      int32_t x, int32_t y) {
    std::memset(&m, 0, sizeof m);
    m.head.active = 1;
    m.head.on_ring = 1;
    m.head.type = GVM_RG_TYPE_SPECIAL;
    m.head.sub_type = 3;
    m.head.x = x;
    m.head.y = y;
    // Added in 64 bits and capped, so a very large camera distance cannot wrap. A facility 400 m
    // ahead gives a slot distance of 460.
    m.head.distance = m.head.gap =
        static_cast<int32_t>(std::min<int64_t>(int64_t{camera_distance} + k_slot_extra_m, INT32_MAX));
    m.tail.pending_length = pending;
    m.tail.leg = leg;
    m.tail.junction_index = m.tail.exit_index = index;
}

// One link's shape in travel order.
struct link_shape {
    // The object owns this array and frees it when it goes out of scope. Copying is disabled
    // because two owners would free it twice. Each object serves one read, so the route search
    // makes a new one for each ring entry.
    int32_t* points = nullptr;
    int32_t count = 0;
    link_shape() = default;
    link_shape(const link_shape&) = delete;
    link_shape& operator=(const link_shape&) = delete;
    ~link_shape() {
        if (points) gvm_mdb_free(points);
    }
    bool read(const gvm_rg_ring_entry& e) {
        gvm_mdb_link_attr a{};
        if (gvm_mdb_read_link_attributes(e.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)), &a) != 0) return false;
        points = gvm_rg_read_link_shape(&a, &count);
        // At least two points are needed for a segment, and the clamp to count - 2 in
        // route_search() relies on it. A shape that is too short is still freed by the destructor.
        return points && count >= 2;
    }
    // Point i in the travel direction.
    gvm_point at(int32_t i, bool against) const {
        // Driving against the shape reads it from the back: of 5 points, travel index 0 is point
        // 4.
        const int32_t p = against ? count - 1 - i : i;
        return {points[2 * p], points[2 * p + 1]};
    }
};

// The walk of the route search along the ring from the car.
struct route_walk {
    gvm_app_context* ctx;
    gvm_rg_state* g;
    const gvm_car_state* car;
    int32_t radius, width;
    // How many entries at the head of the list are still searched. Objects refused on the first
    // segment are moved behind it.
    int32_t window;
    // Distance from the car to the start of the current segment, in map units. It is 0 on the
    // car's own first segment.
    int64_t walked = 0;
    // Outcome of one segment: go on, found (index, foot, distance), or stop.
    enum step { go_on, found, stop };
    // Index into the facility list, valid only after the walk reports found.
    int32_t hit = -1;
    gvm_point foot{};
    int64_t along = 0;

    step segment(const gvm_point& a, const gvm_point& b) {
        gvm_rg_facilities& f = g->facilities;
        for (;;) {
            const int32_t i =
                gvm_vg_find_facility_on_segment(car->x, car->y, radius, a.x, a.y, b.x, b.y, width, f.list, window);
            if (i < 0) break;
            gvm_point p{};
            // The distance is measured to the object's foot on the road, not to the object itself,
            // which may stand to the side.
            gvm_geo_project_point_to_segment(a.x, a.y, b.x, b.y, f.list[i].x, f.list[i].y, &p.x, &p.y);
            const int64_t d = walked + gvm_geo_planar_distance(a.x, a.y, p.x, p.y);
            // An object too close ahead, or refused by the filter, is not taken, and the search
            // looks past it.
            if (d > GVM_VG_FACILITY_MIN_AHEAD && accepted(*g, f.list[i])) {
                hit = i;
                foot = p;
                along = d;
                return found;
            }
            // Moves the refused object to the end of the window. With a window of 5 and a hit at
            // 1, entries 1 and 4 change places, the window shrinks to 4, and the next search
            // covers entries 0 to 3.
            std::swap(f.list[i], f.list[window - 1]);
            // On the car's own first segment the object leaves the window
            // and the segment is searched again; later on the walk goes on.
            if (walked != 0 || window <= 1) break;
            --window;
        }
        // Tests the distance at the segment's start, so a segment that begins within the radius is
        // searched to its end. A facility found there can lie beyond the radius, which
        // route_search() checks afterwards.
        if (walked > radius) return stop;
        walked += gvm_geo_planar_distance(a.x, a.y, b.x, b.y);
        return go_on;
    }
};

int32_t route_search(gvm_app_context* ctx, gvm_rg_state* g, const gvm_car_state& car, int32_t radius, int32_t width) {
    if (((car.flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT) != 1) return -1;
    const gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return -1;
    const gvm_rp_route_header& route = st->view.header;
    gvm_rg_ring& ring = g->ring;
    // The car's flag and the ring count the opposite way: a set flag means direction 0 in the
    // ring.
    const uint32_t direction = (car.flags & GVM_CAR_DIRECTION) ? 0 : 1;
    int16_t k = -1;
    // Finds the car's link among the loaded entries. Entries of passed legs are skipped, since a
    // route may use the same link again in a later leg. The leg number is checked against both
    // limits before it is used as an index.
    for (int16_t i = 0; i < ring.live_count; ++i) {
        const gvm_rg_ring_entry* e = gvm_rg_ring_at(&ring, i);
        if (!e) break;
        const uint32_t leg = gvm_rg_ring_leg(*e);
        if (leg < GVM_RG_MAX_LEGS && leg < route.leg_count && gvm_rp_leg_state(route.legs[leg]) == GVM_RP_LEG_PASSED)
            continue;
        if (e->parcel == car.parcel && gvm_rg_ring_link(*e) == car.link && gvm_rg_ring_direction(*e) == direction) {
            k = i;
            break;
        }
    }
    if (k < 0) return -1;
    gvm_rg_facilities& f = g->facilities;
    if (gvm_vg_load_facilities(ctx, car.x, car.y, radius, f.list, &f.count) != 0) return -1;
    // Cleared after the load, which still needs the old camera to keep it out of the list.
    std::memset(&f.camera, 0, sizeof f.camera);
    route_walk w{ctx, g, &car, radius, width, f.count};
    // Remembers the ring entry the walk has reached. After a find it supplies the slot's leg, its
    // ring index and the road class.
    int16_t at = k;
    route_walk::step s = route_walk::go_on;
    for (int16_t i = k; i < ring.live_count && s == route_walk::go_on; ++i) {
        const gvm_rg_ring_entry* e = gvm_rg_ring_at(&ring, i);
        link_shape shape;
        if (!e || !shape.read(*e)) return -1;
        const bool against = gvm_rg_ring_direction(*e) == 1;
        at = i;
        int32_t from = 0;
        gvm_point p = shape.at(0, against);
        if (i == k) {
            // The rest of the car's link from its shape segment on.
            const int32_t seg = std::clamp<int32_t>(car.shape_index, 0, shape.count - 2);
            // The first shape point ahead of the car, as a travel index. With 6 points and the car
            // in segment 2 it is 3 both ways: point 3 when driving forward, and point 6 - 1 - 3 =
            // 2 when driving against the shape.
            from = against ? shape.count - 1 - seg : seg + 1;
            // The first segment starts at the car itself, so distances count from the car and not
            // from the last shape point.
            p = {car.x, car.y};
        }
        for (int32_t n = from; n < shape.count && s == route_walk::go_on; ++n) {
            const gvm_point q = shape.at(n, against);
            // Two equal points give no direction, so the pair is passed over.
            if (q.x == p.x && q.y == p.y) continue;
            s = w.segment(p, q);
            p = q;
        }
    }
    if (s != route_walk::found) return -1;
    const gvm_rg_ring_entry* e = gvm_rg_ring_at(&ring, at);
    // Copied out of the list, because the list is reordered by the walk and overwritten by the
    // next load.
    f.camera = f.list[w.hit];
    // Distance along the route, converted with the factor at the car's place.
    f.camera_distance = metres_of(w.along, metres_per_unit(car.x, car.y));
    gvm_rg_maneuver& slot = g->slots[GVM_RG_SLOT_CAMERA];
    make_camera_item(slot, f.camera_distance, k_route_pending_m, static_cast<int16_t>(gvm_rg_ring_leg(*e)), at,
                     w.foot.x, w.foot.y);
    gvm_vg_plan_announcements(ctx, GVM_RG_SLOT_CAMERA, static_cast<int16_t>(gvm_rg_road_class_of_ring_entry(e)));
    // A facility at or beyond the radius keeps its slot and plan but is not reported yet.
    // gvm_vg_update_facility_ahead() reports it once its stored distance has fallen below the
    // radius.
    if (w.along >= radius) return -1;
    f.pending = 1;
    return 0;
}

int32_t sector_search(gvm_app_context* ctx, gvm_rg_state* g, const gvm_car_state& car, int32_t radius,
                      uint32_t road_class) {
    gvm_rg_facilities& f = g->facilities;
    if (gvm_vg_load_facilities(ctx, car.x, car.y, radius, f.list, &f.count) != 0) return -1;
    std::memset(&f.camera, 0, sizeof f.camera);
    const int32_t c = turned(car.heading);
    int32_t best = -1, best_d = 0;
    for (int32_t i = 0; i < f.count; ++i) {
        const gvm_point_object& o = f.list[i];
        // A square test on coordinates first, which spares the angle calculation for objects far
        // away.
        if (!strictly_inside(o.x, o.y, car.x, car.y, radius)) continue;
        if (gvm_vg_point_in_heading_sector(car.x, car.y, c, k_sector_half_width, &o) != 1) continue;
        // The object must lie ahead and also point within 60 degrees of the car's heading, unless
        // it has no direction.
        if (!accepted(*g, o) || !facing(o, c, k_sector_half_width)) continue;
        const int32_t d = gvm_geo_planar_distance(car.x, car.y, o.x, o.y);
        if (best < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    // These limits are applied to the nearest object only, and if it fails them no farther one is
    // tried. The upper limit is needed because the corners of the square lie beyond the radius.
    if (best < 0 || best_d <= GVM_VG_FACILITY_MIN_AHEAD || best_d >= radius) return -1;
    const gvm_point_object& o = f.list[best];
    f.camera = o;
    f.camera_distance = metres_of(best_d, metres_per_unit(car.x, car.y));
    f.pending = 1;
    // Leg and index are -1, as no ring entry belongs to this facility.
    make_camera_item(g->slots[GVM_RG_SLOT_CAMERA], f.camera_distance, k_sector_pending_m, -1, -1, o.x, o.y);
    gvm_vg_plan_announcements(ctx, GVM_RG_SLOT_CAMERA, static_cast<int16_t>(road_class));
    return 0;
}

}  // namespace

int32_t gvm_vg_facility_radius(uint32_t road_class) {
    // Clamped first so that the table index stays valid. A class below the range gets the smallest
    // radius, one above it the largest.
    const uint32_t c = std::clamp<uint32_t>(road_class, GVM_RG_CLASS_ORDINARY, GVM_RG_CLASS_3);
    return k_radius_base + k_radius_by_class[c - 1];
}

int32_t gvm_vg_facility_width(uint32_t file_value) { return file_value == 1 ? k_width_fine : k_width; }

int32_t gvm_vg_straight_camera_distance(int32_t x, int32_t y, const gvm_point_object* camera) {
    if (!camera) return GVM_VG_CAMERA_NONE;
    const int32_t m = metres_of(gvm_geo_planar_distance(x, y, camera->x, camera->y), metres_per_unit(x, y));
    // Lowered before the 60 m are added, so the sum cannot exceed GVM_VG_CAMERA_NONE. A straight
    // distance of 300 m gives 360, the same allowance as in the slot.
    return std::min(m, GVM_VG_CAMERA_NONE - k_slot_extra_m) + k_slot_extra_m;
}

int32_t gvm_vg_direction_angle(int32_t dx, int32_t dy) {
    // The bearing (clockwise from north) of the mirrored vector is the
    // angle counter-clockwise from east.
    return mod360(gvm_geo_bearing_deg(dy, dx));
}

// Both edges belong to the sector, and the angle -1 fits any sector. A sector that crosses 0 is
// tested in two parts: centre 20 with half width 45 runs from 335 to 65, so 350 is inside and 70
// is outside.
int32_t gvm_vg_angle_in_sector(int32_t angle, int32_t centre, int32_t half_width) {
    if (angle == -1) return 1;
    int32_t lo = centre - half_width;
    if (lo < 0) lo += 360;
    int32_t hi = centre + half_width;
    if (hi >= 360) hi -= 360;
    if (hi < lo) return (angle >= lo && angle <= 360) || (angle >= 0 && angle <= hi) ? 1 : 0;
    return angle >= lo && angle <= hi ? 1 : 0;
}

int32_t gvm_vg_point_in_heading_sector(int32_t x, int32_t y, int32_t centre, int32_t half_width,
                                       const gvm_point_object* object) {
    if (!object) return 0;
    // The direction from the point to the object, turned like the heading. The centre must
    // therefore be passed in already turned.
    const int32_t a = turned(gvm_vg_direction_angle(object->x - x, object->y - y));
    return gvm_vg_angle_in_sector(a, centre, half_width);
}

// Tests the object against a strip around the segment, a full width to each side and half a width
// past each end. For a segment from (0, 0) to (100, 0) and width 20, an object at (105, -15) has
// along 105 and across -15, so it is near.
int32_t gvm_vg_point_near_segment(const gvm_point_object* object, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t width) {
    if (!object) return 0;
    const int64_t l = gvm_geo_planar_distance(x1, y1, x2, y2);
    // A segment without length has no direction, and the divisions below need a length of at least
    // 1.
    if (l < 1) return 0;
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    const int64_t ox = int64_t{object->x} - x1, oy = int64_t{object->y} - y1;
    const int64_t along = (dx * ox + dy * oy) / l;
    const int64_t across = (oy * dx - dy * ox) / l;
    const int64_t w = width;
    return -(w / 2) < along && along <= l + w / 2 && -w < across && across <= w ? 1 : 0;
}

int32_t gvm_vg_find_facility_on_segment(int32_t car_x, int32_t car_y, int32_t radius, int32_t x1, int32_t y1,
                                        int32_t x2, int32_t y2, int32_t width, const gvm_point_object* list,
                                        int32_t count) {
    if (!list) return -1;
    const int32_t s = turned(gvm_vg_direction_angle(x2 - x1, y2 - y1));
    // The part of the segment's box, widened by the width, that also lies in the car's radius
    // square. Objects outside it are dropped before the costlier angle and strip tests.
    const int64_t left = std::max<int64_t>(int64_t{std::min(x1, x2)} - width, int64_t{car_x} - radius);
    const int64_t right = std::min<int64_t>(int64_t{car_x} + radius, int64_t{std::max(x1, x2)} + width);
    const int64_t bottom = std::max<int64_t>(int64_t{std::min(y1, y2)} - width, int64_t{car_y} - radius);
    const int64_t top = std::min<int64_t>(int64_t{car_y} + radius, int64_t{std::max(y1, y2)} + width);
    // The match nearest the segment's start: the list is ordered from the
    // query centre, and the walk reorders it, so its order is not the
    // order along the road.
    int32_t best = -1;
    int64_t best_along = 0;
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    for (int32_t i = 0; i < count; ++i) {
        const gvm_point_object& o = list[i];
        if (!(o.x > left && o.x < right && o.y > bottom && o.y < top)) continue;
        if (!facing(o, s, k_segment_half_width)) continue;
        if (gvm_vg_point_near_segment(&o, x1, y1, x2, y2, width) != 1) continue;
        // Not divided by the length, because only the order of objects on this one segment
        // matters. Of two equal values the earlier entry stays.
        const int64_t along = dx * (int64_t{o.x} - x1) + dy * (int64_t{o.y} - y1);
        if (best < 0 || along < best_along) {
            best = i;
            best_along = along;
        }
    }
    return best;
}

// Reads the map only when needed and otherwise works on the list of the last query. The record of
// that query is kept in the guidance state, so callers must hand in the same list and count each
// time, as both searches do.
int32_t gvm_vg_load_facilities(gvm_app_context* ctx, int32_t x, int32_t y, int32_t radius, gvm_point_object* list,
                               int16_t* count) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !list || !count) return -1;
    gvm_rg_facilities& f = g->facilities;
    // The old list serves as long as its radius is large enough and the point lies within the
    // square of the last query. A wider radius or a point outside it causes a new read.
    if (!(f.query_radius >= radius && strictly_inside(x, y, f.query_x, f.query_y, f.query_radius))) {
        // Noted before the read, so a query that finds nothing is not repeated until the car
        // leaves the square or asks for a wider radius.
        f.query_x = x;
        f.query_y = y;
        f.query_radius = radius;
        const int32_t n =
            gvm_mdb_point_objects_nearby(x, y, radius * 2 / GVM_VG_FACILITY_UNITS_PER_METRE, list, GVM_RG_FACILITIES);
        *count = static_cast<int16_t>(std::clamp<int32_t>(n, 0, GVM_RG_FACILITIES));
        if (*count < 1) return -1;
    }
    if (f.camera_distance > k_no_current) {
        // The one last warned of stays out of the list.
        for (int32_t i = 0; i < *count; ++i) {
            if (list[i].x != f.camera.x || list[i].y != f.camera.y) continue;
            // Closes the gap: with 6 entries and a match at 2, the three behind it move up. The
            // freed last entry is then cleared.
            std::memmove(list + i, list + i + 1, sizeof *list * static_cast<size_t>(*count - i - 1));
            --*count;
            std::memset(list + *count, 0, sizeof *list);
            break;
        }
    }
    return *count < 1 ? -1 : 0;
}

// Gives 0 when a facility is newly reported, 1 once after the car has passed it, and -1 when there
// is nothing to tell. One facility is followed until it is passed or leaves the radius square, and
// then the next is searched.
int32_t gvm_vg_update_facility_ahead(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !ctx->car) return -1;
    if (gvm_rg_option_value(ctx, 104) != 1 || !g->camera_alert) return -1;
    const gvm_car_state& car = *ctx->car;
    const uint32_t phase = (car.flags & GVM_CAR_PHASE) >> GVM_CAR_PHASE_SHIFT;
    const uint32_t relation = (car.flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT;
    // Runs only in phase 2 and with the car matched to a road.
    if (phase != 2 || relation == 0) return -1;
    gvm_mdb_link_attr link{};
    if (gvm_mdb_read_link_attributes(car.parcel, car.link, &link) != 0) return -1;
    const uint32_t road_class = gvm_rg_road_class_of_link(&link);
    const int32_t radius = gvm_vg_facility_radius(road_class);
    const int32_t width = gvm_vg_facility_width(g->point_object_file_value);
    gvm_rg_facilities& f = g->facilities;
    uint8_t& passed = g->warning_flags[0];
    uint8_t& reported = g->warning_flags[1];
    // The car went by, but the passing is not yet told. It is held back until the facility lies
    // outside the passing box, then reported once, and the call after that starts a new search.
    if (passed && !reported) {
        if (strictly_inside(f.camera.x, f.camera.y, car.x, car.y, GVM_VG_FACILITY_PASSING_BOX)) return -1;
        reported = 1;
        return 1;
    }
    // Zero coordinates mean that no facility is held. One that is no longer within the radius
    // square is given up and searched for anew.
    if (!passed && f.camera.x != 0 && f.camera.y != 0 &&
        strictly_inside(f.camera.x, f.camera.y, car.x, car.y, radius)) {
        if (f.pending) {
            // Tests the whole way from the last car place to this one, so a fast car that jumps
            // across the facility between two fixes is noticed too.
            if (gvm_rg_segment_crosses_box(f.camera.x, f.camera.y, g->last_car_x, g->last_car_y, car.x, car.y, width) ==
                1) {
                passed = 1;
                reported = 0;
            }
            return -1;
        }
        // Found earlier but beyond the radius. The stored distance is in metres, so the radius is
        // converted before the comparison.
        if (f.camera_distance >= radius / GVM_VG_FACILITY_UNITS_PER_METRE) return -1;
        f.pending = 1;
        return 0;
    }
    gvm_vg_drop_slot(ctx, GVM_RG_SLOT_CAMERA);
    clear_slot(g->slots[GVM_RG_SLOT_CAMERA]);
    passed = 0;
    f.pending = 0;
    // Must be set before the search. It tells gvm_vg_load_facilities() that none is current, and
    // f.camera, left untouched here, names the one to leave out.
    f.camera_distance = GVM_VG_CAMERA_NONE;
    const gvm_rp_state* st = gvm_rp_state_of(ctx);
    // With a route only the ring is searched. If that finds nothing, the sector in front of the
    // car is not tried.
    if (st && gvm_rp_route_present(*st)) return route_search(ctx, g, car, radius, width);
    return sector_search(ctx, g, car, radius, road_class);
}

int32_t gvm_rg_segment_crosses_box(int32_t cx, int32_t cy, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t r) {
    const int64_t lo_x = int64_t{cx} - r, hi_x = int64_t{cx} + r;
    const int64_t lo_y = int64_t{cy} - r, hi_y = int64_t{cy} + r;
    const auto inside = [&](int64_t x, int64_t y) { return x >= lo_x && x <= hi_x && y >= lo_y && y <= hi_y; };
    const bool in0 = inside(x0, y0), in1 = inside(x1, y1);
    // A move wholly inside the square is no crossing, so a car creeping about within it does not
    // count again and again. With exactly one end inside, the border was crossed.
    if (in0 && in1) return 0;
    if (in0 || in1) return 1;
    // Liang-Barsky: the part of the segment within the square.
    const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
    // The part of the segment still inside, as fractions of its length. From (0, 0) to (100, 0)
    // with centre (50, 0) and r 10, the left edge raises t0 to 0.4 and the right edge lowers t1 to
    // 0.6, so the segment crosses.
    double t0 = 0, t1 = 1;
    const auto clip = [&](double p, double q) {
        // The segment runs parallel to this edge, so no division is possible, and the sign of q
        // tells whether it lies on the inner side.
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    const bool touches = clip(-dx, static_cast<double>(x0 - lo_x)) && clip(dx, static_cast<double>(hi_x - x0)) &&
                         clip(-dy, static_cast<double>(y0 - lo_y)) && clip(dy, static_cast<double>(hi_y - y0));
    return touches && t0 <= t1 ? 1 : 0;
}
