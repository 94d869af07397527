// The five map point queries: distance to the route, the road of chosen
// classes under a tap, the roads within a radius, and the name or identity
// of the nearest road.
#include "engine/render/view/map_queries.h"

#include <climits>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_records.h"
#include "engine/render/route_hooks.h"
#include "engine/render/view/road_search.h"

namespace {

// Answers questions about the map around a point by measuring distances to the route's segments or
// to nearby road elements. The road queries share one course: turn the radius into map units, list
// the parcels, then let gvm_md_walk_roads hand each road element to a visitor that keeps results
// and says when to stop. The pick and the two nearest-road queries use visit_nearest with a
// nearest_walk, differing in their limits and in what they store for a hit. The radius query has a
// visitor of its own that collects hits until the array is full.
constexpr int32_t k_far = INT32_MAX;
constexpr int16_t k_default_radius = 10;  // pixels
constexpr int32_t k_stop_pixels = 4;      // a road this close ends the nearest-road search
constexpr double k_stop_metres = 5;       // and the radius search's measuring

// Saturates instead of wrapping, so a huge radius gives a box reaching the end of the coordinate
// range rather than an inverted one.
int32_t held(int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v)); }

gvm_rect square(int32_t x, int32_t y, int32_t rx, int32_t ry) {
    return {held(int64_t{x} - rx), held(int64_t{y} - ry), held(int64_t{x} + rx), held(int64_t{y} + ry)};
}

// Rebuilds the whole hit, so nothing of an earlier, farther road remains. With attr 0x5C0 and
// flags set, bits 6-7 give 3 and bits 8-11 give 5; without flags both fields stay 0.
void fill_hit(const gvm_md_road_element& e, bool flags, gvm_md_road_hit* hit) {
    const gvm_road_record r = gvm_read_road_record(e.record);
    *hit = gvm_md_road_hit{};
    hit->parcel = e.block->parcel_id;
    hit->element_offset = static_cast<uint32_t>(e.record - e.block->data);
    hit->attribute_index = static_cast<uint16_t>(r.link);
    hit->block_type = GVM_BLOCK_ROADS;
    if (flags) {
        hit->flag_bits_6_7 = static_cast<uint16_t>((r.attr >> 6) & 0x3);
        hit->flag_bits_8_11 = static_cast<uint16_t>((r.attr >> 8) & 0xF);
    }
    gvm_md_copy_road_name(e.block, hit->name, 20);
    hit->distance = e.distance;
}

// The walk of the pick and nearest-road queries: the box shrinks to the
// best distance so far.
struct nearest_walk {
    int32_t x, y;
    int32_t within;      // a road farther than this is not taken
    bool within_closed;  // whether exactly `within` is taken
    int32_t stop;        // a best distance below this ends the walk
    // The walk receives this by address, so the smaller box set in visit_nearest is there for it
    // to see while it runs.
    gvm_rect box;
    int32_t best = k_far;
    bool found = false;
    // A plain function pointer, so the lambdas stored here cannot capture; they reach their result
    // through out.
    void (*take)(nearest_walk& w, const gvm_md_road_element& e) = nullptr;
    void* out = nullptr;
};

bool visit_nearest(void* context, const gvm_md_road_element& e) {
    auto& w = *static_cast<nearest_walk*>(context);
    const bool in_reach = w.within_closed ? e.distance <= w.within : e.distance < w.within;
    // The comparison with best is strict, so of two roads equally far away the first one visited
    // is kept.
    if (e.distance < w.best && in_reach) {
        w.best = e.distance;
        w.found = true;
        w.box = square(w.x, w.y, e.distance, e.distance);
        w.take(w, e);
    }
    // The test for 0 matters when stop is 0: no distance is below that, yet nothing can beat a
    // road right under the point.
    return w.best < w.stop || w.best == 0;
}

}  // namespace

double gvm_md_distance_to_route(int32_t x, int32_t y, double threshold) {
    double m = GVM_MD_NO_ROUTE_DISTANCE;
    gvm_app_context* ctx = gvm_sys_app_context();
    const gvm_md_route_hooks& route = gvm_md_route();
    if (!ctx || !route.leg_count || !route.leg_ends || !route.item_node) return m;
    const int32_t legs = route.leg_count(ctx);
    int32_t items = 0;
    if (legs < 1 || route.leg_ends(ctx, 0, nullptr, nullptr, &items) != 0 || items < 1) return m;
    for (int32_t leg = 0; leg < legs; ++leg) {
        gvm_point a{}, end{};
        // A leg without items has no links to walk: it is passed over.
        if (route.leg_ends(ctx, leg, &a, &end, &items) != 0 || items < 1) continue;
        for (int32_t i = 0; i < items; ++i) {
            gvm_point b = end;
            // Node i ends item i, and the last item ends at the leg's end. Three items give the
            // segments start to node 0, node 0 to node 1, node 1 to end. If a node cannot be read,
            // the rest of this leg is dropped and the next leg is tried.
            if (i + 1 < items && route.item_node(ctx, leg, i, &b) != 0) break;
            const double d = gvm_geo_point_segment_distance_double(x, y, a.x, a.y, b.x, b.y);
            // Returns the first distance within the threshold, which need not be the smallest; the
            // minimum is returned only when no segment comes that close.
            if (d <= threshold) return d;
            if (d < m) m = d;
            a = b;
        }
    }
    return m;
}

int32_t gvm_md_pick_road_by_class(int32_t x, int32_t y, int32_t radius, int32_t count, const uint32_t* classes,
                                  gvm_md_road_hit* out) {
    if (out) *out = gvm_md_road_hit{};
    const gvm_view_record* view = gvm_md_query_view();
    if (!view || !out) return 0;
    const int32_t r = held(int64_t{radius} * view->units_y);
    gvm_md_search_buffers buffers;
    if (!buffers.ok()) return 0;
    int32_t n = GVM_MD_QUERY_PARCELS;
    const int32_t listed = gvm_md_query_parcels(*view, nullptr, buffers.parcels, &n);
    if (listed != 0) return listed;
    // The radius serves as the stop distance, not as a limit: with within at k_far, a road of the
    // chosen classes beyond the radius can still be the hit.
    nearest_walk w{x, y, k_far, true, r, view->visible};
    w.out = out;
    w.take = [](nearest_walk& walk, const gvm_md_road_element& e) {
        fill_hit(e, false, static_cast<gvm_md_road_hit*>(walk.out));
    };
    gvm_md_walk_roads(buffers.parcels, n, count, classes, x, y, r, &w.box, buffers.points, visit_nearest, &w);
    return w.found ? 1 : 0;
}

int32_t gvm_md_list_roads_in_radius(int32_t x, int32_t y, int32_t radius, gvm_md_road_hit* out, int32_t capacity) {
    if (capacity < 1 || !out) return 0;
    std::memset(out, 0, sizeof(gvm_md_road_hit) * static_cast<size_t>(capacity));
    double fx = 0, fy = 0;
    // Outside the latitude table a metre has no length in map units.
    if (gvm_geo_latitude_factors(x, y, &fx, &fy) != 0 || !(fy > 0)) return 0;
    // fy acts as metres per map unit: at 0.5 a radius of 100 metres becomes 200 units and the 5
    // metre stop becomes 10.
    const double units = radius / fy, stop = k_stop_metres / fy;
    // The limit is tested before the cast, because converting a double beyond the int32_t range is
    // undefined.
    const int32_t r = units >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(units);
    const int32_t t = stop >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(stop);
    gvm_md_search_buffers buffers;
    if (!buffers.ok()) return 0;
    gvm_rect box = square(x, y, r, r);
    int32_t n = GVM_MD_QUERY_PARCELS;
    if (gvm_mdb_parcels_in_rect(1, 1, box.left, box.top, box.right, box.bottom, &n, buffers.parcels) < 0 || n <= 0)
        return 0;
    struct list_walk {
        int32_t r;
        gvm_md_road_hit* out;
        int32_t capacity;
        int32_t filled;
    } w{r, out, capacity, 0};
    gvm_md_walk_roads(
        buffers.parcels, n, 0, nullptr, x, y, t, &box, buffers.points,
        [](void* context, const gvm_md_road_element& e) {
            auto& lw = *static_cast<list_walk*>(context);
            // Hits are stored in the order of the walk, not by distance, and a road exactly at the
            // radius is left out.
            if (e.distance < lw.r) fill_hit(e, true, &lw.out[lw.filled++]);
            // Stopping at capacity keeps the next write inside out; the check for a capacity below
            // 1 at the top covers the first write.
            return lw.filled >= lw.capacity;
        },
        &w);
    return w.filled;
}

int32_t gvm_md_nearest_road_name(int32_t x, int32_t y, int16_t radius, char16_t* name, int32_t* distance) {
    const int32_t r = radius < 1 ? k_default_radius : radius;
    // Both outputs are set before anything can fail, so each return of 0 leaves k_far and an empty
    // name behind.
    if (distance) *distance = k_far;
    if (name) std::memset(name, 0, 40);
    const gvm_view_record* view = gvm_md_query_view();
    if (!view) return 0;
    const int32_t rx = held(int64_t{r} * view->units_x), ry = held(int64_t{r} * view->units_y);
    const int32_t t = held(int64_t{k_stop_pixels} * view->units_x);
    gvm_md_search_buffers buffers;
    if (!buffers.ok()) return 0;
    // The box uses both axis scales, but a road's distance is compared with rx alone. With radius
    // 10 and units_x 3, a road at 30 is still taken.
    nearest_walk w{x, y, rx, true, t, square(x, y, rx, ry)};
    int32_t n = GVM_MD_QUERY_PARCELS;
    if (gvm_md_query_parcels(*view, &w.box, buffers.parcels, &n) != 0) return 0;
    w.out = name;
    w.take = [](nearest_walk& walk, const gvm_md_road_element& e) {
        // Runs at each improvement and overwrites the name, so the one left at the end belongs to
        // the nearest road. The limit of 20 matches the 40 bytes cleared above.
        if (walk.out) gvm_md_copy_road_name(e.block, static_cast<char16_t*>(walk.out), 20);
    };
    gvm_md_walk_roads(buffers.parcels, n, 0, nullptr, x, y, t, &w.box, buffers.points, visit_nearest, &w);
    if (!w.found) {
        if (name) std::memset(name, 0, 40);
        return 0;
    }
    if (distance) *distance = w.best;
    return 1;
}

int32_t gvm_md_nearest_road(int32_t x, int32_t y, int16_t radius, uint32_t* parcel, uint16_t* attribute,
                            int32_t* distance) {
    const int32_t r = radius < 1 ? k_default_radius : radius;
    const gvm_view_record* view = gvm_md_query_view();
    if (!view) return -1;
    const int32_t rx = held(int64_t{r} * view->units_x), ry = held(int64_t{r} * view->units_y);
    const int32_t t = held(int64_t{k_stop_pixels} * view->units_x);
    gvm_md_search_buffers buffers;
    if (!buffers.ok()) return -1;
    // The reach is open here: a road exactly rx away is refused, although gvm_md_nearest_road_name
    // takes it.
    nearest_walk w{x, y, rx, false, t, square(x, y, rx, ry)};
    int32_t n = GVM_MD_QUERY_PARCELS;
    if (gvm_md_query_parcels(*view, &w.box, buffers.parcels, &n) != 0) return -1;
    struct identity {
        uint32_t parcel;
        uint16_t attribute;
    } id{};
    // Results gather in a local, so the caller's parcel and attribute stay untouched unless a road
    // is found.
    w.out = &id;
    w.take = [](nearest_walk& walk, const gvm_md_road_element& e) {
        auto* i = static_cast<identity*>(walk.out);
        i->parcel = e.block->parcel_id;
        i->attribute = static_cast<uint16_t>(gvm_read_road_record(e.record).link);
    };
    gvm_md_walk_roads(buffers.parcels, n, 0, nullptr, x, y, t, &w.box, buffers.points, visit_nearest, &w);
    // Distance is written even when the walk finds nothing, as k_far; the earlier -1 returns leave
    // it unchanged.
    if (distance) *distance = w.found ? w.best : k_far;
    if (!w.found) return -1;
    if (parcel) *parcel = id.parcel;
    if (attribute) *attribute = id.attribute;
    return 0;
}
