#include "engine/render/style/road_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/render/style/label_lists.h"
#include "engine/render/style/text_measure.h"
#include "engine/render/view/view_state.h"

namespace {

constexpr int32_t k_min_pixels = 20;
constexpr uint32_t k_none = 0xFFFFFFFFu;

int64_t segment_length(const uint16_t* p, int32_t i) {
    return std::llabs(static_cast<int64_t>(p[2 * i + 2]) - p[2 * i]) +
           std::llabs(static_cast<int64_t>(p[2 * i + 3]) - p[2 * i + 1]);
}

void decode(const gvm_mdb_block* block, const uint16_t* p, int32_t i, int32_t* x, int32_t* y) {
    gvm_mdb_decode_point(block, p[2 * i], p[2 * i + 1], x, y);
}

// Where a label goes along its road: its screen point and map anchor.
struct road_spot {
    int32_t x = 0, y = 0;
    int32_t map_x = 0, map_y = 0;
};

// A label whose box at its spot would leave the view's screen is moved
// along the road to the nearest place (by length along the road, on the
// screen) where the whole box fits inside: segment by segment, the part of
// the segment where the box's reference point keeps the box inside (the
// screen shrunk by the box's reach round the point) is clipped out, and the
// point of it nearest the spot wins.  False when no part of the road has
// such a place (the label is then not placed).
// One segment of the road on the screen; false when an end does not project.
struct screen_segment {
    int32_t ax = 0, ay = 0, bx = 0, by = 0;  // map units
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // pixels
    double length = 0;
};

bool segment_on_screen(const gvm_view_record* view, const gvm_mdb_block* block, const uint16_t* p, int32_t i,
                       screen_segment* out) {
    decode(block, p, i, &out->ax, &out->ay);
    decode(block, p, i + 1, &out->bx, &out->by);
    int32_t sx = 0, sy = 0, tx = 0, ty = 0;
    if (gvm_md_project_point(view, out->ax, out->ay, &sx, &sy) != 0 ||
        gvm_md_project_point(view, out->bx, out->by, &tx, &ty) != 0)
        return false;
    out->x0 = sx;
    out->y0 = sy;
    out->x1 = tx;
    out->y1 = ty;
    out->length = std::hypot(out->x1 - out->x0, out->y1 - out->y0);
    return true;
}

// The part [t0, t1] of a segment inside a rectangle (Liang-Barsky); false
// when none is.
bool clip(const screen_segment& g, double left, double top, double right, double bottom, double* t0, double* t1) {
    const double dx = g.x1 - g.x0, dy = g.y1 - g.y0;
    const double pq[4][2] = {{-dx, g.x0 - left}, {dx, right - g.x0}, {-dy, g.y0 - top}, {dy, bottom - g.y0}};
    *t0 = 0;
    *t1 = 1;
    for (const auto& [pp, q] : pq) {
        if (pp == 0) {
            if (q < 0) return false;
        } else if (pp < 0) {
            *t0 = std::max(*t0, q / pp);
        } else {
            *t1 = std::min(*t1, q / pp);
        }
    }
    return *t0 <= *t1;
}

// A label whose box at its spot would leave the view's screen is moved
// along the road to the nearest place (by length along the road on the
// screen) where the whole box fits inside: segment by segment, the part
// where the box's reference point keeps the box inside (the screen shrunk
// by the box's reach round the point) is clipped out, and the point of it
// nearest the spot wins.  False when no part of the road has such a place.
bool move_inside(const gvm_view_record* view, const gvm_mdb_block* block, const uint16_t* p, int32_t n, int32_t segment,
                 double fraction, const gvm_rect& box, road_spot* spot) {
    const gvm_rect screen = gvm_md_label_screen(view);
    const double left = screen.left - (box.left - spot->x), right = screen.right - (box.right - spot->x);
    const double top = screen.top - (box.top - spot->y), bottom = screen.bottom - (box.bottom - spot->y);
    if (left > right || top > bottom) return false;
    // The spot's place along the road.
    double along = 0, spot_along = 0;
    for (int32_t i = 0; i + 1 < n && i <= segment; ++i) {
        screen_segment g;
        const double len = segment_on_screen(view, block, p, i, &g) ? g.length : 0;
        if (i == segment) spot_along = along + fraction * len;
        along += len;
    }
    along = 0;
    double best = -1, best_t = 0;
    screen_segment best_g;
    for (int32_t i = 0; i + 1 < n; ++i) {
        screen_segment g;
        if (!segment_on_screen(view, block, p, i, &g)) continue;
        double t0 = 0, t1 = 0;
        if (clip(g, left, top, right, bottom, &t0, &t1)) {
            const double a = std::clamp(spot_along, along + t0 * g.length, along + t1 * g.length);
            if (const double d = std::abs(a - spot_along); best < 0 || d < best) {
                best = d;
                best_t = g.length > 0 ? std::clamp((a - along) / g.length, t0, t1) : t0;
                best_g = g;
            }
        }
        along += g.length;
    }
    if (best < 0) return false;
    const screen_segment& g = best_g;
    const double px = g.x0 + best_t * (g.x1 - g.x0), py = g.y0 + best_t * (g.y1 - g.y0);
    // Rounded onto whole pixels, still inside.
    spot->x = static_cast<int32_t>(
        std::clamp<long>(std::lround(px), std::lround(std::ceil(left)), std::lround(std::floor(right))));
    spot->y = static_cast<int32_t>(
        std::clamp<long>(std::lround(py), std::lround(std::ceil(top)), std::lround(std::floor(bottom))));
    spot->map_x = static_cast<int32_t>(std::llround(g.ax + best_t * (static_cast<double>(g.bx) - g.ax)));
    spot->map_y = static_cast<int32_t>(std::llround(g.ay + best_t * (static_cast<double>(g.by) - g.ay)));
    return true;
}

// Places a name or shield at its spot, or moved along the road to fit inside
// the screen; the record or null.
gvm_label_record* place_on_road(const gvm_view_record* view, const gvm_mdb_block* block, const uint16_t* p, int32_t n,
                                int32_t segment, double fraction, road_spot* spot, const char16_t* text,
                                int32_t size_code, int32_t kind) {
    // The text is measured once, here; a moved label takes its box along.
    gvm_md_label_shape shape;
    if (gvm_md_label_shape_at(view, spot->x, spot->y, text, size_code, 0, kind, &shape) != 0) return nullptr;
    bool moved = false;
    if (!gvm_geo_rect_inside_rect(shape.box, gvm_md_label_screen(view))) {
        if (!move_inside(view, block, p, n, segment, fraction, shape.box, spot) ||
            gvm_md_move_label_shape(view, spot->x, spot->y, text, size_code, 0, kind, &shape) != 0) {
            if (gvm_label_lists* l = gvm_md_label_lists(gvm_md_current_view_state())) ++l->counts.off_screen;
            return nullptr;
        }
        moved = true;
    }
    gvm_label_record* r = gvm_md_add_shaped_label(view, &shape, text, 0, kind);
    if (r && moved)
        if (gvm_label_lists* l = gvm_md_label_lists(gvm_md_current_view_state())) ++l->counts.moved;
    return r;
}

}  // namespace

void gvm_md_shield_segments(const uint16_t* p, int32_t n, int32_t* first, int32_t* second) {
    int64_t total = 0;
    for (int32_t i = 0; i + 1 < n; ++i) total += segment_length(p, i);
    const int64_t third = total / 3;
    int64_t sum = 0;
    int32_t a = -1, b = -1;
    for (int32_t i = 0; i + 1 < n; ++i) {
        sum += segment_length(p, i);
        if (a < 0) {
            if (sum >= third) a = i;
        } else if (b < 0 && sum >= 2 * third) {
            b = i;
        }
    }
    *first = a < 0 ? n - 2 : a;
    *second = b < 0 ? n - 2 : b;
}

gvm_label_record* gvm_md_place_road_label(const gvm_view_record* view, const gvm_mdb_block* block, const char16_t* name,
                                          const uint16_t* points, int32_t n, const gvm_rect* bbox, uint32_t text_colour,
                                          uint32_t second_colour, int32_t size_code, uint32_t road_class) {
    if (!view || !block || !points || !bbox || n < 2 || gvm_md_text_is_empty(name)) return nullptr;
    const int64_t min_extent = static_cast<int64_t>(k_min_pixels) * view->units_x;
    if (static_cast<int64_t>(bbox->bottom) - bbox->top < min_extent &&
        static_cast<int64_t>(bbox->right) - bbox->left < min_extent)
        return nullptr;
    const gvm_app_context* ctx = gvm_sys_app_context();
    const gvm_display_settings* d = ctx ? ctx->display : nullptr;
    const bool names_on = d && gvm_display_field(*d, GVM_DISPLAY_ROAD_NAMES) == 1;
    const bool shields_on = d && gvm_display_field(*d, GVM_DISPLAY_SHIELDS) == 1;
    char16_t route[GVM_MD_ROUTE_NO_BYTES / 2 + 1] = {};
    int32_t route_bytes = GVM_MD_ROUTE_NO_BYTES;
    const bool shield = shields_on && gvm_mdb_element_route_no(block, route, &route_bytes) == 0 && route_bytes > 0;

    int32_t a = 0, b = 0;
    if (shield) {
        gvm_md_shield_segments(points, n, &a, &b);
    } else {
        int64_t longest = -1;
        for (int32_t i = 0; i + 1 < n; ++i)
            if (const int64_t len = segment_length(points, i); len > longest) {
                longest = len;
                a = i;
            }
    }
    int32_t ax = 0, ay = 0, bx = 0, by = 0, lx = 0, ly = 0, sx = 0, sy = 0;
    decode(block, points, a, &ax, &ay);
    decode(block, points, a + 1, &bx, &by);
    if (shield && a == b) {
        lx = static_cast<int32_t>(ax + (static_cast<int64_t>(bx) - ax) / 3);
        ly = static_cast<int32_t>(ay + (static_cast<int64_t>(by) - ay) / 3);
        sx = static_cast<int32_t>(2 * static_cast<int64_t>(lx) - ax);
        sy = static_cast<int32_t>(2 * static_cast<int64_t>(ly) - ay);
    } else {
        gvm_md_midpoint(ax, ay, bx, by, &lx, &ly);
        if (shield) {
            int32_t cx = 0, cy = 0, ex = 0, ey = 0;
            decode(block, points, b, &cx, &cy);
            decode(block, points, b + 1, &ex, &ey);
            gvm_md_midpoint(cx, cy, ex, ey, &sx, &sy);
        }
    }
    road_spot label{0, 0, lx, ly}, shield_spot{0, 0, sx, sy};
    gvm_md_project_point(view, lx, ly, &label.x, &label.y);
    gvm_label_record* placed = nullptr;
    if (shield) {
        gvm_md_project_point(view, sx, sy, &shield_spot.x, &shield_spot.y);
        placed = place_on_road(view, block, points, n, b, a == b ? 2.0 / 3 : 0.5, &shield_spot, route, size_code,
                               GVM_LABELS_SHIELD);
        if (placed) {
            placed->anchor_x = shield_spot.map_x;
            placed->anchor_y = shield_spot.map_y;
            placed->text_colour = text_colour;
            placed->second_colour = second_colour;
            placed->kind = GVM_LABELS_SHIELD;
            placed->band = static_cast<int16_t>(road_class);
        }
    }
    if (!names_on) return placed;
    gvm_label_record* r = place_on_road(view, block, points, n, a, shield && a == b ? 1.0 / 3 : 0.5, &label, name,
                                        size_code, GVM_LABELS_ROAD);
    if (!r) return nullptr;
    r->anchor_x = label.map_x;
    r->anchor_y = label.map_y;
    r->kind = GVM_LABELS_ROAD;
    r->second_colour = second_colour;
    r->text_colour = text_colour;
    const gvm_view_state* st = gvm_md_current_view_state();
    if (view->mode == GVM_VIEW_PERSPECTIVE && st && st->label_styles.road_name_colour != k_none)
        r->text_colour = st->label_styles.road_name_colour;
    return r;
}
