// Area elements: flat views project every point; the perspective view cuts
// the ring at the near depth on the ground first.  The filler offers each
// polygon to the screens' polygon hook (patterned classes) before filling
// it with the symbol's colours.
#include <algorithm>

#include "engine/base/app_context.h"
#include "engine/base/byte_order.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"

namespace {

// The mask also drops bits 24 to 31, so a colour of 0xFFFFFFFF comes out as 0xF7FFFF.
constexpr uint32_t k_no_edge_tag = 0xF7FFFF;  // bit 19 cleared

// Passes the result through so that a caller can count and return in one statement; the counters
// are optional.
int32_t skip(gvm_md_layer_stats* s, int32_t result) {
    if (s) ++s->skipped;
    return result;
}

// Perspective: ground ring (closed), cut at the near depth, projected into
// the work buffer behind the ring.  The number of screen points, or -1.
int32_t project_perspective(const gvm_view_record* view, const gvm_mdb_block* block, const gvm_mdb_shape& shape,
                            uint8_t* work, int32_t** out) {
    const int32_t n = shape.count;
    // The work buffer holds three blocks in a row: the ground ring, room for the clipped ring,
    // then the screen points handed back through out. It must therefore outlive the fill.
    auto* ground = reinterpret_cast<gvm_point*>(work);
    for (int32_t i = 0; i < n; ++i) {
        int32_t x = 0, y = 0;
        gvm_mdb_decode_point(block, gvm_get_u16(shape.points + 4 * i), gvm_get_u16(shape.points + 4 * i + 2), &x, &y);
        gvm_md_map_to_ground(view, x, y, &ground[i].x, &ground[i].y);
    }
    int32_t ring = n;
    // The clip is given a closed ring. Four open corners become five points, while a ring whose
    // ends already coincide keeps its count.
    if (ground[0].x != ground[n - 1].x || ground[0].y != ground[n - 1].y) ground[ring++] = ground[0];
    gvm_point* clipped = ground + ring;
    // The first clipped point is dropped and the other m - 1 are projected, so m = 5 gives four
    // screen points and m = 3 is refused as fewer than a triangle.
    const int32_t m = gvm_geo_clip_polygon_y(view->ground.top, ring, ground, clipped);
    if (m - 1 < 3) return -1;
    // The screen points start 2 * ring points after the clip output, which leaves the clip that
    // much room before the two blocks would overlap.
    auto* screen = reinterpret_cast<int32_t*>(clipped + 2 * ring);
    for (int32_t i = 1; i < m; ++i)
        gvm_md_ground_to_screen(view, clipped[i].x, clipped[i].y, &screen[2 * (i - 1)], &screen[2 * (i - 1) + 1]);
    *out = screen;
    return m - 1;
}

}  // namespace

int32_t gvm_md_draw_area_element(int16_t slot, gvm_mdb_block* block, const gvm_view_record* view,
                                 const gvm_area_symbol* symbol, uint32_t area_class, int32_t* screen, uint8_t* work) {
    gvm_view_state* st = gvm_md_current_view_state();
    if (!st || !view || !screen) return -1;
    gvm_md_layer_stats* s = gvm_md_active_stats(st->frame);
    gvm_mdb_shape shape{};
    switch (gvm_md_admit_element(block, view, s, &shape)) {
        case gvm_md_element_admission::draw:
            break;
        case gvm_md_element_admission::too_many_points:
            // This code is passed on as it is, so the caller can tell an oversized element from
            // the other refusals, which give -1.
            return GVM_MD_TOO_MANY_POINTS;
        default:
            return -1;
    }
    // Flat views project into the caller's screen array. The perspective branch redirects this
    // pointer into the work buffer and changes the count with it.
    int32_t* points = screen;
    int32_t count = shape.count;
    if (view->mode == GVM_VIEW_PERSPECTIVE) {
        if (!work) return skip(s, -1);
        count = project_perspective(view, block, shape, work, &points);
        if (count < 3) return skip(s, -1);
    } else {
        for (int32_t i = 0; i < count; ++i) {
            int32_t x = 0, y = 0;
            gvm_mdb_decode_point(block, gvm_get_u16(shape.points + 4 * i), gvm_get_u16(shape.points + 4 * i + 2), &x,
                                 &y);
            gvm_md_project_point(view, x, y, &screen[2 * i], &screen[2 * i + 1]);
        }
    }
    if (s) {
        ++s->drawn;
        // Counts the element's stored points, not those left by the near cut: a shape of 10 points
        // cut to 6 adds 10.
        s->points += static_cast<uint32_t>(shape.count);
    }
    return gvm_md_fill_area(points, count, symbol, area_class, 0, slot);
}

int32_t gvm_md_fill_area(const int32_t* points, int32_t count, const gvm_area_symbol* symbol, uint32_t area_class,
                         int32_t, int16_t slot) {
    if (!points || count < 1) return -1;
    // Without a symbol the hook gets zero colours and zero width, and the slot's area style is
    // left unchanged below.
    const uint32_t outline = symbol ? gvm_md_class_colour(symbol->outline) & k_no_edge_tag : 0;
    const uint32_t fill = symbol ? gvm_md_class_colour(symbol->fill) & k_no_edge_tag : 0;
    const int32_t width = symbol ? symbol->outline_width : 0;
    gvm_app_context* ctx = gvm_sys_app_context();
    // A non-zero answer means the hook has dealt with the polygon. The function then returns
    // before the style call, so the slot keeps its previous area style.
    if (ctx && ctx->polygon_hook &&
        ctx->polygon_hook(points, count, outline, fill, width, static_cast<int32_t>(area_class), 0, slot) != 0)
        return 0;
    if (symbol) gvm_md_set_slot_area_style(slot, symbol);
    gvm_gdi_draw_polygon(points, count, slot);
    return 0;
}
