#include "engine/render/style/road_labels.h"

#include <cstdlib>

#include "engine/base/app_context.h"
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
    int32_t label_x = 0, label_y = 0, shield_x = 0, shield_y = 0;
    gvm_md_project_point(view, lx, ly, &label_x, &label_y);
    gvm_label_record* placed = nullptr;
    if (shield) {
        gvm_md_project_point(view, sx, sy, &shield_x, &shield_y);
        placed = gvm_md_add_label(view, shield_x, shield_y, route, size_code, 0, GVM_LABELS_SHIELD);
        if (placed) {
            placed->anchor_x = sx;
            placed->anchor_y = sy;
            placed->text_colour = text_colour;
            placed->second_colour = second_colour;
            placed->kind = GVM_LABELS_SHIELD;
            placed->band = static_cast<int16_t>(road_class);
        }
    }
    if (!names_on) return placed;
    gvm_label_record* r = gvm_md_add_label(view, label_x, label_y, name, size_code, 0, GVM_LABELS_ROAD);
    if (!r) return nullptr;
    r->anchor_x = lx;
    r->anchor_y = ly;
    r->kind = GVM_LABELS_ROAD;
    r->second_colour = second_colour;
    r->text_colour = text_colour;
    const gvm_view_state* st = gvm_md_current_view_state();
    if (view->mode == GVM_VIEW_PERSPECTIVE && st && st->label_styles.road_name_colour != k_none)
        r->text_colour = st->label_styles.road_name_colour;
    return r;
}
