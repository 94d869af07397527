// The road nearest to a point: one pass over the parcels around it, nearest
// parcel first, with a search square that shrinks as better roads are found;
// and the stepped search that grows the radius pass by pass.
#include <algorithm>
#include <climits>
#include <vector>

#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/places/parcel_distance.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"

namespace {

// A held flag of false means d holds no distance yet, so code tests held before comparing d. The
// starting link and parcel match the "nothing found" values that gvm_mdb_nearest_road hands out.
struct held_road {
    bool held = false;
    int16_t link = -1;
    uint32_t parcel = UINT32_MAX;
    double d = 0;
};

// The road's distance in metres; 2 x radius when no buffer can be had.
double road_distance(const gvm_road_net_view& v, const gvm_road_record& r, int32_t x, int32_t y, int32_t radius,
                     int32_t rm, int32_t ux, int32_t uy) {
    // Twice the limit in metres lies past rm whenever rm is above 0, so a road without points can
    // be held as a candidate but fails the final distance test.
    if (r.point_count <= 0) return 2.0 * rm;
    auto* pts = static_cast<gvm_point*>(gvm_mdb_alloc(r.point_count * static_cast<int32_t>(sizeof(gvm_point))));
    if (!pts) return 2.0 * radius;
    // n falls below point_count when the points run past the geometry set; the distance is then
    // taken to the decoded part alone.
    const int32_t n = v.road_points(r, &pts[0].x, r.point_count);
    const double d = gvm_mdb_dist_point_polyline(x, y, radius, rm, pts, n, ux, uy);
    gvm_mdb_free(pts);
    return d;
}

}  // namespace

int32_t gvm_mdb_nearest_road(int32_t level, int32_t x, int32_t y, int32_t radius, int16_t* out_link,
                             uint32_t* out_parcel, int32_t* out_kind) {
    // Set before the first check, so a refused call still leaves defined outputs.
    if (out_link) *out_link = -1;
    if (out_parcel) *out_parcel = UINT32_MAX;
    if (out_kind) *out_kind = GVM_ROAD_MATCH_REGULAR;
    if (radius < 0) return GVM_MDB_BAD_ARGUMENT;
    double fx = 0, fy = 0;
    // The factor table starts at the equator; a point in the south takes the
    // row of its mirror latitude, as the ground distances do, rather than
    // finding no road anywhere south of 0.75 degrees.
    const int32_t ly = y < 0 ? -std::max(y, -INT32_MAX) : y;
    if (gvm_geo_latitude_factors(x, ly, &fx, &fy) != 0 || fx <= 0 || fy <= 0) return GVM_MDB_NOT_FOUND;
    // fx and fy are metres per map unit, so ux and uy are map units per metre scaled by 1024: fx =
    // 0.5 gives 2048.
    const int32_t ux = static_cast<int32_t>(1024.0 / fx);
    const int32_t uy = static_cast<int32_t>(1024.0 / fy);
    const int32_t umax = ux > uy ? ux : uy;
    // The radius in metres, cut to a whole number: 1000 units at fx = 0.5 give 500. A radius above
    // 1000000 units gets a flat 30000 whatever the latitude.
    const int32_t rm = radius > 1000000 ? 30000 : static_cast<int32_t>(radius * fx);
    gvm_road_square sq(x, y, radius);
    // With no list this call only counts. More than 64 parcels ends the search as not found
    // instead of searching part of the area.
    const int32_t listed = gvm_mdb_parcels_in_rect(1, level, sq.x1, sq.y1, sq.x2, sq.y2, nullptr, nullptr);
    if (listed <= 0 || listed > 64) return GVM_MDB_NOT_FOUND;
    const gvm_road_parcel_list parcels(64);
    uint32_t* ids = parcels.ids;
    if (!ids) return GVM_MDB_NO_MEMORY;
    int32_t count = 64;
    if (gvm_mdb_parcels_in_rect(1, level, sq.x1, sq.y1, sq.x2, sq.y2, &count, ids) < 0) count = 0;
    gvm_mdb_sort_parcels_by_distance(x, y, count, ids);
    held_road regular, fallback;
    for (int32_t p = 0; p < count; ++p) {
        int32_t px1 = 0, py1 = 0, px2 = 0, py2 = 0;
        gvm_mdb_grid_parcel_rect(ids[p], &px1, &py1, &px2, &py2);
        // The square may have shrunk since the parcels were listed, so each is tested again before
        // its block is opened.
        if (!sq.meets(px1, py1, px2, py2)) continue;
        gvm_road_net_view v;
        if (v.open(ids[p], GVM_BLOCK_ROADS) != GVM_MDB_OK) continue;
        int32_t layers = 0;
        gvm_mdb_layer_count(&v.b, &layers);
        for (int32_t l = 0; l < layers; ++l) {
            if (gvm_mdb_select_layer(l, &v.b) != GVM_MDB_OK || v.b.layer_kind != GVM_ELEM_ROAD) continue;
            while (const uint8_t* e = gvm_mdb_next_element(&v.b)) {
                const gvm_road_record r = gvm_read_road_record(e);
                int32_t bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
                v.road_box(r, &bx1, &by1, &bx2, &by2);
                if (!sq.meets(bx1, by1, bx2, by2) || gvm_road_direction(r.attr) == 3) continue;
                const double d = road_distance(v, r, x, y, radius, rm, ux, uy);
                const bool minor = gvm_road_minor(r.attr) != 0;
                // The nearest minor road is remembered at any distance, before the 10 m rule below
                // can drop it. On equal distances the first one met stays.
                if (minor && (!fallback.held || d < fallback.d)) fallback = {true, r.link, v.b.parcel_id, d};
                // Class 3 and above, and minor roads, count as regular only within 10 m. Past
                // that, a road of class 3 or above that is not minor is dropped altogether.
                if ((gvm_road_class(r.attr) >= 3 || minor) && d > 10.0) continue;
                if (regular.held && d >= regular.d) continue;
                regular = {true, r.link, v.b.parcel_id, d};
                // Metres are rounded up and turned back into map units with the larger factor, so
                // the square covers d on both axes. For d = 10.4 and umax = 2048: 11 * 2048 >> 10
                // = 22. As regular.d only falls, the square never grows again.
                const int32_t half = static_cast<int32_t>(((static_cast<int64_t>(d) + 1) * umax) >> 10);
                if (half < radius) sq = gvm_road_square(x, y, half);
            }
        }
    }
    if (!regular.held && !fallback.held) return GVM_MDB_NOT_FOUND;
    held_road best = regular;
    int32_t kind = GVM_ROAD_MATCH_REGULAR;
    if (!regular.held) {
        best = fallback;
        kind = fallback.d < 10.0 ? GVM_ROAD_MATCH_FALLBACK_NEAR : GVM_ROAD_MATCH_FALLBACK_FAR;
    }
    // The first regular road is held however far its line runs, since only its box had to meet the
    // square. A minor road within the limit beats a regular one beyond it.
    if (best.d > rm && fallback.held && fallback.d <= rm) {
        best = fallback;
        kind = fallback.d < 10.0 ? GVM_ROAD_MATCH_FALLBACK_NEAR : GVM_ROAD_MATCH_FALLBACK_FAR;
    }
    // Written even when the distance test below fails, so on not found the outputs may name a road
    // that is too far; callers must go by the return code.
    if (out_link) *out_link = best.link;
    if (out_parcel) *out_parcel = best.parcel;
    if (out_kind) *out_kind = kind;
    return best.d <= rm ? GVM_MDB_OK : GVM_MDB_NOT_FOUND;
}

int32_t gvm_mdb_nearest_road_stepped(int32_t level, int32_t x, int32_t y, int32_t radius, int16_t* out_link,
                                     uint32_t* out_parcel) {
    bool held = false;
    int16_t held_link = -1;
    uint32_t held_parcel = UINT32_MAX;
    int32_t r = GVM_MDB_NOT_FOUND;
    // A radius of 3200 is tried as 100, 200, 400, 800, 1600 and 3200. A failed pass does not stop
    // the loop, whatever its code.
    for (int32_t shift = 5; shift >= 0; --shift) {
        int16_t link = -1;
        uint32_t parcel = UINT32_MAX;
        int32_t kind = 0;
        r = gvm_mdb_nearest_road(level, x, y, radius >> shift, &link, &parcel, &kind);
        if (out_link) *out_link = link;
        if (out_parcel) *out_parcel = parcel;
        if (r != GVM_MDB_OK) continue;
        if (kind != GVM_ROAD_MATCH_FALLBACK_FAR) return GVM_MDB_OK;
        // A far fallback does not end the search, as a wider pass may still find a better match.
        // The one from the smallest radius is kept and answers if none does.
        if (!held) {
            held = true;
            held_link = link;
            held_parcel = parcel;
        }
    }
    if (!held) return r;
    if (out_link) *out_link = held_link;
    if (out_parcel) *out_parcel = held_parcel;
    return GVM_MDB_OK;
}
