// Road segments: the links of the near-link list cut into nearly straight
// pieces inside the search box, each with its least-squares direction.
#include <cstdlib>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/nav/positioning/geometry.h"
#include "engine/nav/positioning/match_work.h"

namespace {

// Cuts the shapes of the near links into nearly straight road segments and appends them to the
// segment array in the state block. gvm_loc_build_segments empties that array, finds for each
// readable link the stretch of points around the search box, and passes it to the splitter. The
// splitter fits a least-squares direction to a growing run of points and starts a new run where
// the road bends. The sums hold offsets from a common origin, so a run grows by one point without
// its earlier points being visited again.
struct run_sums {
    double x = 0, y = 0, xx = 0, xy = 0, yy = 0;
    void add(const gvm_point& p, const gvm_point& o) {
        const double tx = static_cast<double>(int64_t{p.x} - o.x) * 0.001;
        const double ty = static_cast<double>(int64_t{p.y} - o.y) * 0.001;
        x += tx;
        y += ty;
        xx += tx * tx;
        xy += tx * ty;
        yy += ty * ty;
    }
};

int32_t direction_of(int32_t count, const run_sums& s, const gvm_point& from, const gvm_point& to) {
    return gvm_loc_regression_direction(count, s.x, s.y, s.xx, s.xy, s.yy, static_cast<int32_t>(int64_t{to.x} - from.x),
                                        static_cast<int32_t>(int64_t{to.y} - from.y));
}

bool touches(const gvm_point& a, const gvm_point& b, int32_t left, int32_t bottom, int32_t right, int32_t top) {
    return gvm_geo_segment_intersects_rect(left, bottom, right, top, a.x, a.y, b.x, b.y) != 0;
}

}  // namespace

void gvm_loc_add_segment(gvm_app_context* ctx, const gvm_loc_road_segment& segment) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return;
    // segment_last is the index of the last segment, -1 when there is none, so here the array is
    // full. A further segment is dropped and only counted.
    if (st->segment_last >= GVM_LOC_ROAD_SEGMENTS - 1) {
        gvm_loc_count_limit(gvm_loc_limit::segments);
        return;
    }
    st->segments[++st->segment_last] = segment;
}

int32_t gvm_loc_points_in_box_range(int32_t count, const gvm_point* points, int32_t left, int32_t bottom, int32_t right,
                                    int32_t top, int32_t* first, int32_t* last) {
    if (count < 2 || !points) return 0;
    int32_t f = -1, l = 65535;
    bool open = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (touches(points[i], points[i + 1], left, bottom, right, top)) {
            // f keeps the first touching step while l moves on with each later exit, so a link
            // that leaves the box and returns gives one range across the gap: if steps 1 and 3 of
            // six points touch, the range is 1 to 4.
            if (f < 0) f = i;
            open = true;
        } else if (open) {
            l = i;
            open = false;
        }
    }
    if (open) l = count - 1;
    if (first) *first = f;
    if (last) *last = l;
    return f >= 0 ? 1 : 0;
}

int32_t gvm_loc_split_into_segments(gvm_app_context* ctx, int16_t link, int32_t count, const gvm_point* points,
                                    int32_t whole, int32_t first, int32_t last, int32_t left, int32_t bottom,
                                    int32_t right, int32_t top) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || !points || count < 2) return 0;
    if (first < 0 || last >= count || last <= first) return 1;
    const gvm_point o = points[first];
    const int32_t tolerance = st->limits.split_tolerance;
    const auto emit = [&](int32_t direction, int32_t s, int32_t e) {
        // A range can include steps outside the box, so unless whole is set a piece is kept only
        // if the straight line between its ends touches the box.
        if (!whole && !touches(points[e], points[s], left, bottom, right, top)) return;
        gvm_loc_add_segment(ctx, {static_cast<int16_t>(direction), link, static_cast<int16_t>(s),
                                  static_cast<int16_t>(e), points[s].x, points[s].y, points[e].x, points[e].y});
    };
    run_sums sums;
    int32_t c = 0, r = -1;
    for (int32_t i = first; i < last; ++i) {
        const gvm_point& a = points[i];
        const gvm_point& b = points[i + 1];
        sums.add(b, o);
        ++c;
        if (i == first) {
            sums.add(a, o);
            ++c;
            r = direction_of(c, sums, a, b);
            continue;
        }
        run_sums pair;
        pair.add(a, o);
        pair.add(b, o);
        const int32_t p = direction_of(2, pair, a, b);
        // The plain difference, not folded at 0/360: a road wobbling about
        // east is cut at every step, as it always has been.
        if (r >= 0 && std::abs(r - p) > tolerance) {
            // c already counts point i + 1, which belongs to the next run, so this run starts at i
            // - c + 2. With points 0 to 3 and a bend at 2, i is 2 and c is 4: segment 0 to 2 goes
            // out here and 2 to 3 after the loop, sharing point 2.
            emit(r, i - c + 2, i);
            c = 2;
            // The pair was summed from the same origin o, so it can serve as the start of the new
            // run unchanged.
            sums = pair;
            r = p;
        } else {
            r = direction_of(c, sums, a, b);
        }
    }
    emit(r, last - c + 1, last);
    return 1;
}

void gvm_loc_build_segments(gvm_app_context* ctx, int32_t left, int32_t bottom, int32_t right, int32_t top) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return;
    st->segment_last = -1;
    for (int32_t k = 0; k < st->near_link_count && k < GVM_LOC_NEAR_LINKS; ++k) {
        // Outside a match step the points lie in a shared buffer that the next read overwrites, so
        // each link is split before the next is fetched. Its segments carry the index k, not the
        // link number, and hold only while near_links keeps its order.
        const gvm_loc_link_shape* s = gvm_loc_link_shape_of(st->near_links[k].link, st->near_links[k].parcel);
        if (!s) continue;
        int32_t f = 0, l = 0;
        if (gvm_loc_points_in_box_range(s->count, s->points, left, bottom, right, top, &f, &l))
            gvm_loc_split_into_segments(ctx, static_cast<int16_t>(k), s->count, s->points, 0, f, l, left, bottom, right,
                                        top);
    }
}
