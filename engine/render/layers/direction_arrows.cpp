/*
 * Walks a screen polyline and stamps an arrow head each time the measured distance reaches the
 * spacing. Each segment is clipped to the canvas and measured, and positions are then stepped
 * along it while the distance since the last arrow carries over to the next segment. Spacing,
 * callbacks and clip bounds come from the current view state, and nothing is stored between calls.
 */
#include "engine/render/layers/direction_arrows.h"

#include <cstdlib>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/render/view/view_state.h"

namespace {

constexpr int32_t k_default_spacing = 60;
constexpr int64_t k_merge_pixels = 2;

// One clipped segment in the arrow metric.
struct arrow_segment {
    int64_t x0, y0, adx, ady, sx, sy, length;
    int32_t sine, cosine;

    // Splits t unit steps between the axes in the segment's proportions, rounding the major share.
    // With adx = 30, ady = 10 and t = 20, n = (20 + 600) / 40 = 15, so the point moves 15 in x and
    // 5 in y.
    gvm_screen_point at(int64_t t) const {
        int64_t x = x0, y = y0;
        if (adx < 2) {
            y += sy * t;
        } else if (ady < 2) {
            x += sx * t;
        } else if (adx < ady) {
            const int64_t n = (length / 2 + ady * t) / length;
            x += sx * (t - n);
            y += sy * n;
        } else {
            const int64_t n = (length / 2 + adx * t) / length;
            x += sx * n;
            y += sy * (t - n);
        }
        return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    }
};

arrow_segment measure(const gvm_canvas* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    arrow_segment s{};
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    s.x0 = x0;
    s.y0 = y0;
    s.adx = std::llabs(dx);
    s.ady = std::llabs(dy);
    s.sx = dx < 0 ? -1 : 1;
    s.sy = dy < 0 ? -1 : 1;
    // The thresholds must match those in at(), or t would be measured in one metric and placed in
    // another.
    s.length = s.adx < 2 ? s.ady : s.ady < 2 ? s.adx : s.adx + s.ady;
    gvm_gdi_segment_direction(c, x0, y0, x1, y1, &s.sine, &s.cosine);
    return s;
}

}  // namespace

int32_t gvm_md_arrow_spacing(uint32_t word, int32_t variant) {
    // Variants other than the map share the upper field. A zero field becomes the default, so the
    // spacing is at least 1 and the stamping loop advances.
    const uint32_t field = variant == GVM_ARROWS_MAP ? (word >> 2) & 0x7FFF : (word >> 17) & 0x7FFF;
    return field == 0 ? k_default_spacing : static_cast<int32_t>(field);
}

int32_t gvm_md_stamp_direction_arrows(int32_t slot, const gvm_screen_point* points, int32_t count, int32_t width,
                                      int32_t length, int32_t variant) {
    gvm_view_state* st = gvm_md_current_view_state();
    if (!st || !points || count < 2) return 0;
    const gvm_canvas* c = &st->canvas;
    const int64_t spacing = gvm_md_arrow_spacing(st->arrow_spacing, variant);
    const gvm_md_arrow_callback callback = variant == GVM_ARROWS_MAP        ? st->map_arrow
                                           : variant == GVM_ARROWS_JUNCTION ? st->junction_arrow
                                                                            : nullptr;
    // The first arrow comes half a spacing after the start of the first
    // segment left by the clip; the carry runs on across segments.
    int64_t carry = 0, next = spacing / 2;
    gvm_screen_point start = points[0];
    for (int32_t i = 1; i < count; ++i) {
        const gvm_screen_point end = points[i];
        // Short steps are merged into the next segment, but the last point is exempt so the line
        // keeps its end.
        if (i + 1 < count && std::llabs(static_cast<int64_t>(end.x) - start.x) <= k_merge_pixels &&
            std::llabs(static_cast<int64_t>(end.y) - start.y) <= k_merge_pixels)
            continue;
        int32_t x0 = start.x, y0 = start.y, x1 = end.x, y1 = end.y;
        start = end;
        // Clipped parts add nothing to the carry, so spacing counts visible length only.
        if (!gvm_geo_clip_segment(&x0, &y0, &x1, &y1, c->clip_left, c->clip_top, c->clip_right, c->clip_bottom))
            continue;
        const arrow_segment s = measure(c, x0, y0, x1, y1);
        int64_t t = 0;
        // With a spacing of 60, a first segment of 100 gets arrows at 30 and 90 and leaves a carry
        // of 10, so the next arrow comes 50 into the following segment. An arrow due exactly at a
        // segment's end waits for the next segment.
        while (s.length > 0 && carry + (s.length - t) > next) {
            t += next - carry;
            carry = 0;
            next = spacing;
            const gvm_screen_point p = s.at(t);
            // Zero from the callback means it has handled the arrow; a non-zero answer, or no
            // callback, draws the standard head.
            if (!callback || callback(p.x, p.y, width, length, s.sine, s.cosine, slot) != 0)
                gvm_gdi_draw_arrow_head(p.x, p.y, width, length, s.sine, s.cosine, slot);
        }
        carry += s.length - t;
    }
    return 0;
}
