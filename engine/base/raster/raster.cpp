// Raster primitives on RGB565 surface slots.
#include "engine/base/raster/raster.h"
#include "engine/base/raster/draw_log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Upper limit for gvm_gdi_stamp_square, which draws nothing above it. gvm_gdi_draw_thick_line caps
// its width at GVM_GDI_MAX_LINE_WIDTH (17), so its squares stay below this limit.
constexpr int k_max_square_side = 19;

// The buffer starts with guard rows, so visible row 0 lies GVM_GDI_GUARD_ROWS rows in. Rows are
// counted in pixels of s.width, not in stride bytes. y is not checked here: callers clip first,
// and gvm_gdi_stamp_square relies on being able to reach row s.height.
uint16_t* row_of(const gvm_gdi_surface_slot& s, int y) {
    return s.pixels + (size_t(GVM_GDI_GUARD_ROWS) + size_t(y)) * s.width;
}

bool has_transparent(int32_t transparent) { return transparent >= 0; }

// The columns [first, last] of a run clipped to the surface; false when none
// is left.
bool clip_run(int xa, int xb, const gvm_gdi_surface_slot& s, int* first, int* last) {
    // The ends may come in either order. On a surface 240 wide, a run from 250 to -5 becomes
    // 0..239. The outputs are written only when true is returned.
    int lo = std::min(xa, xb);
    int hi = std::max(xa, xb);
    if (lo >= s.width || hi < 0) return false;
    *first = std::max(lo, 0);
    *last = std::min(hi, s.width - 1);
    return true;
}

bool row_inside(int y, const gvm_gdi_surface_slot& s) { return y >= 0 && y < s.height; }

bool point_inside(int x, int y, const gvm_gdi_surface_slot& s) {
    return x >= 0 && x < s.width && y >= 0 && y < s.height;
}

// Nearest-pixel copy of a w x h image scaled by xscale, yscale percent into a
// dst_width x dst_height buffer; the scaled copy clipped to the buffer.
void scaled_copy(int x, int y, int w, int h, const uint16_t* src, int32_t transparent, int xscale, int yscale,
                 int dst_width, int dst_height, uint16_t* dst) {
    // The caller must keep src and dst from overlapping, since unkeyed rows may go through memcpy.
    if (w < 1 || h < 1 || !src || !dst || xscale < 1 || yscale < 1) return;
    // The scaled size rounds down: 15 columns at 50 percent give 7. The products are taken in 64
    // bits so that a large size times a large percentage does not wrap.
    int64_t sw = int64_t(w) * xscale / 100;
    int64_t sh = int64_t(h) * yscale / 100;
    // c0 and r0 are the first visible column and row, counted within the scaled image: x = -5
    // starts at column 5, which lands on destination column 0.
    int64_t c0 = x < 0 ? -int64_t(x) : 0;
    int64_t r0 = y < 0 ? -int64_t(y) : 0;
    if (c0 >= sw || r0 >= sh) return;
    if (int64_t(dst_width) - x < 0 || int64_t(dst_height) - y < 0) return;
    // cols and rows are end indexes within the scaled image, not counts, so the visible part is
    // c0..cols-1 by r0..rows-1.
    int64_t cols = std::min<int64_t>(sw, int64_t(dst_width) - x);
    int64_t rows = std::min<int64_t>(sh, int64_t(dst_height) - y);
    bool keyed = has_transparent(transparent);
    // The key is packed to RGB565 before comparing, so key colours that differ only in the bits
    // lost by packing match the same pixels. Without a key this value is not used.
    uint16_t key = gvm_gdi_rgb_to_565(uint32_t(transparent));
    for (int64_t r = r0; r < rows; ++r) {
        // Dividing back by the percentage picks the source row: at 200 percent, rows 4 and 5 both
        // read source row 2. Because sh was rounded down, the result stays below h.
        const uint16_t* srow = src + (r * 100 / yscale) * w;
        uint16_t* drow = dst + (y + r) * dst_width + x;
        // Only the horizontal scale matters for the row copy, since the vertical scale has already
        // chosen srow. A key rules it out because single pixels must then be skipped.
        if (xscale == 100 && !keyed) {
            std::memcpy(drow + c0, srow + c0, size_t(cols - c0) * 2);
            continue;
        }
        for (int64_t c = c0; c < cols; ++c) {
            uint16_t p = srow[c * 100 / xscale];
            if (!keyed || p != key) drow[c] = p;
        }
    }
}

// Scaled copy into the visible pixels of a slot.
void scaled_copy_to_slot(int x, int y, int w, int h, const uint16_t* src, int32_t transparent, int xscale, int yscale,
                         int slot) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!s) return;
    scaled_copy(x, y, w, h, src, transparent, xscale, yscale, s->width, s->height, row_of(*s, 0));
}

// The low bits lost in RGB565 are left at zero, not filled from the high bits, so white 0xFFFF
// becomes 248, 252, 248. The output is 3 bytes per pixel with no padding between rows.
void expand_565(uint8_t* dst, const uint16_t* src, int width, int height, bool rgb) {
    if (!dst || !src || width < 1 || height < 1) return;
    size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; ++i) {
        uint16_t p = src[i];
        uint8_t r = uint8_t((p >> 8) & 0xF8);
        uint8_t g = uint8_t((p >> 3) & 0xFC);
        uint8_t b = uint8_t((p << 3) & 0xFF);
        dst[3 * i + 0] = rgb ? r : b;
        dst[3 * i + 1] = g;
        dst[3 * i + 2] = rgb ? b : r;
    }
}

}  // namespace

// Red sits in the low byte of the colour but in the top bits of the pixel: 0x000000FF packs to
// 0xF800. The top byte is dropped, so an opacity has to be read separately with
// gvm_gdi_colour_weight.
uint16_t gvm_gdi_rgb_to_565(uint32_t colour) {
    uint32_t r = colour & 0xFF;
    uint32_t g = (colour >> 8) & 0xFF;
    uint32_t b = (colour >> 16) & 0xFF;
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void gvm_gdi_fill_surface(uint8_t r, uint8_t g, uint8_t b, int slot) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!s || s->width < 1 || s->height < 1) return;
    if (gvm_draw_recorder* log = gvm_draw_log; log && log->fill)
        log->fill(log->user, slot, gvm_rect{0, 0, s->width - 1, s->height - 1},
                  uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16);
    uint16_t p = gvm_gdi_rgb_to_565(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16);
    // Row 0 is filled pixel by pixel and then serves as the source for the other visible rows. The
    // guard rows are not touched.
    uint16_t* first = row_of(*s, 0);
    std::fill(first, first + s->width, p);
    for (int y = 1; y < s->height; ++y) std::memcpy(row_of(*s, y), first, size_t(s->width) * 2);
}

void gvm_gdi_565_to_rgb888(uint8_t* dst, const uint16_t* src, int width, int height) {
    expand_565(dst, src, width, height, true);
}

void gvm_gdi_565_to_bgr888(uint8_t* dst, const uint16_t* src, int width, int height) {
    expand_565(dst, src, width, height, false);
}

void gvm_gdi_565_to_24bit(uint8_t* dst, const uint16_t* src, int width, int height, int rgb_order) {
    if (rgb_order)
        gvm_gdi_565_to_rgb888(dst, src, width, height);
    else
        gvm_gdi_565_to_bgr888(dst, src, width, height);
}

void gvm_gdi_blit_keyed(int x, int y, int w, int h, const uint16_t* pixels, int32_t transparent, int slot) {
    scaled_copy_to_slot(x, y, w, h, pixels, transparent, 100, 100, slot);
}

void gvm_gdi_scale_blit(int x, int y, int w, int h, const uint16_t* src, int32_t transparent, int xscale, int yscale,
                        int dst_width, int dst_height, uint16_t* dst) {
    scaled_copy(x, y, w, h, src, transparent, xscale, yscale, dst_width, dst_height, dst);
}

uint16_t* gvm_gdi_scale_surface(int slot, int w, int h, uint16_t* dst) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!s || s->width < 1 || s->height < 1) return dst;
    // Percentages are whole numbers rounded down, so the result can be smaller than w x h: 240
    // columns scaled to 100 give 41 percent and 98 columns. Pixels of dst beyond the copy keep
    // their old values.
    int xscale = int(int64_t(w) * 100 / s->width);
    int yscale = int(int64_t(h) * 100 / s->height);
    scaled_copy(0, 0, s->width, s->height, row_of(*s, 0), -1, xscale, yscale, w, h, dst);
    return dst;
}

void gvm_gdi_blit_scaled_keyed(int x, int y, int w, int h, const uint16_t* src, int32_t transparent, int scale,
                               int slot) {
    scaled_copy_to_slot(x, y, w, h, src, transparent, scale, scale, slot);
}

void gvm_gdi_copy_rect(int src_slot, int x, int y, int w, int h, int dx, int dy, int dst_slot) {
    const gvm_gdi_surface_slot* src = gvm_gdi_drawable_slot(src_slot);
    const gvm_gdi_surface_slot* dst = gvm_gdi_drawable_slot(dst_slot);
    if (!src || !dst) return;
    // A source origin off the surface or a negative destination origin draws nothing; the
    // rectangle is not shifted to fit. Only its right and bottom sides are trimmed, to whichever
    // of the two surfaces ends first.
    if (x < 0 || x >= src->width || y < 0 || y >= src->height) return;
    if (dx < 0 || dy < 0 || w < 1 || h < 1) return;
    int cols = std::min({w, dst->width - dx, src->width - x});
    int rows = std::min({h, dst->height - dy, src->height - y});
    if (cols < 1 || rows < 1) return;
    size_t bytes = size_t(cols) * 2;
    if (src == dst) {
        // Within one slot a downward move walks the rows bottom-up, so no
        // source row is overwritten before it is read.
        bool upward = dy <= y;
        for (int i = 0; i < rows; ++i) {
            int r = upward ? i : rows - 1 - i;
            // Source and destination columns can overlap when dy equals y, which needs memmove.
            // The row order alone does not protect against that.
            std::memmove(row_of(*dst, dy + r) + dx, row_of(*src, y + r) + x, bytes);
        }
        return;
    }
    for (int r = 0; r < rows; ++r) std::memcpy(row_of(*dst, dy + r) + dx, row_of(*src, y + r) + x, bytes);
}

int gvm_gdi_mono_row_bytes(int width) {
    // Rows are padded to whole 16-bit words; counted in 64 bits so that a
    // width near INT32_MAX cannot wrap.
    const int64_t n = (int64_t(width) + 7) >> 3;
    // Adding 1 and clearing the lowest bit rounds up to even: width 17 needs 3 bytes and gives 4,
    // while width 9 needs 2 and stays 2.
    return static_cast<int>((n + 1) & ~int64_t(1));
}

void gvm_gdi_draw_mono_bitmap(int x, int y, int w, int h, const uint8_t* bits, uint32_t colour, uint32_t background,
                              int slot) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!s || !bits || w < 1 || h < 1) return;
    // Clipping in 64 bits: an origin far off the surface (even INT32_MIN)
    // must neither overflow nor form a pointer outside the row.
    const int64_t c0 = x < 0 ? -int64_t(x) : 0;
    const int64_t r0 = y < 0 ? -int64_t(y) : 0;
    const int64_t cols = std::min<int64_t>(w, int64_t(s->width) - x);
    const int64_t rows = std::min<int64_t>(h, int64_t(s->height) - y);
    if (c0 >= cols || r0 >= rows) return;
    // The pitch comes from the full bitmap width, not from the visible columns, so clipping does
    // not change where each source row starts.
    const size_t pitch = size_t(gvm_gdi_mono_row_bytes(w));
    uint16_t fg = gvm_gdi_rgb_to_565(colour);
    uint16_t bg = gvm_gdi_rgb_to_565(background);
    // Clear bits have three outcomes: no background leaves the pixel alone, a zero top byte
    // overwrites it, and other top bytes blend. A top byte of 0x80 gives weight 16, an even mix.
    // Set bits are written opaque whatever the top byte of the foreground.
    bool bg_write = background != GVM_GDI_NO_COLOUR && background < 0x01000000u;
    bool bg_blend = background != GVM_GDI_NO_COLOUR && background >= 0x01000000u;
    uint32_t weight = gvm_gdi_colour_weight(background);
    for (int64_t r = r0; r < rows; ++r) {
        const uint8_t* line = bits + size_t(r) * pitch;
        uint16_t* row = row_of(*s, static_cast<int>(y + r));
        for (int64_t c = c0; c < cols; ++c) {
            uint16_t& out = row[x + c];
            // Bit 7 is the leftmost column: column 10 tests byte 1 with mask 0x20.
            if (line[c >> 3] & (0x80 >> (c & 7)))
                out = fg;
            else if (bg_write)
                out = bg;
            else if (bg_blend)
                out = gvm_gdi_blend_565(out, bg, weight);
        }
    }
}

// Opacity comes from the top byte even when it is zero: a plain 0x00BBGGRR colour has weight 0 and
// leaves the row as it was. A top byte of 0xFF gives weight 32, the full colour.
void gvm_gdi_blend_span(int xa, int xb, int y, uint32_t colour, const gvm_gdi_surface_slot& s) {
    int first, last;
    if (!s.pixels || !row_inside(y, s) || !clip_run(xa, xb, s, &first, &last)) return;
    uint16_t c = gvm_gdi_rgb_to_565(colour);
    uint32_t weight = gvm_gdi_colour_weight(colour);
    uint16_t* row = row_of(s, y);
    for (int x = first; x <= last; ++x) row[x] = gvm_gdi_blend_565(row[x], c, weight);
}

// The band spreads around y: thickness 3 covers y-1..y+1, thickness 4 covers y-2..y+1. Row y must
// itself be visible, or nothing is drawn even if other rows of the band would be. Row y is painted
// first, whatever the thickness, and the other rows are copied from it.
void gvm_gdi_draw_horizontal_band(int xa, int xb, int y, uint32_t colour, int thickness,
                                  const gvm_gdi_surface_slot& s) {
    int first, last;
    if (!s.pixels || !row_inside(y, s) || !clip_run(xa, xb, s, &first, &last)) return;
    uint16_t* row = row_of(s, y);
    std::fill(row + first, row + last + 1, gvm_gdi_rgb_to_565(colour));
    size_t bytes = size_t(last - first + 1) * 2;
    // Only the rows of the band that lie inside the surface are visited.
    int64_t k_first = std::max<int64_t>(-(thickness / 2), -int64_t(y));
    int64_t k_last = std::min<int64_t>(int64_t(thickness) - thickness / 2 - 1, int64_t(s.height) - 1 - y);
    for (int64_t k = k_first; k <= k_last; ++k) {
        if (k == 0) continue;
        std::memcpy(row_of(s, int(y + k)) + first, row + first, bytes);
    }
}

void gvm_gdi_pattern_span(int xa, int xb, int y, int pattern_width, int pattern_height, const uint16_t* pattern,
                          const gvm_gdi_surface_slot& s) {
    int first, last;
    if (!s.pixels || !pattern || pattern_width < 1 || pattern_height < 1) return;
    if (!row_inside(y, s) || !clip_run(xa, xb, s, &first, &last)) return;
    // The pattern is anchored to the surface origin, not to the start of the run, so spans drawn
    // separately join into one continuous tiling. Clipping has already made y and x non-negative,
    // which the remainders need.
    const uint16_t* prow = pattern + size_t(y % pattern_height) * pattern_width;
    uint16_t* row = row_of(s, y);
    for (int x = first; x <= last; ++x) row[x] = prow[x % pattern_width];
}

void gvm_gdi_draw_vertical_band(int ya, int yb, int x, uint32_t colour, int width, const gvm_gdi_surface_slot& s) {
    if (!s.pixels || x < 0 || x >= s.width) return;
    // The columns spread as in the horizontal band: width 4 at x = 10 covers 8..11. A width of 0
    // puts the right end before the left one and draws nothing.
    int64_t left64 = int64_t(x) - width / 2;
    int left = int(std::max<int64_t>(left64, 0));
    int right = int(std::min<int64_t>(left64 + width - 1, s.width - 1));
    int top = std::max(std::min(ya, yb), 0);
    int bottom = std::min(std::max(ya, yb), s.height - 1);
    if (left > right) return;
    uint16_t p = gvm_gdi_rgb_to_565(colour);
    for (int y = top; y <= bottom; ++y) {
        uint16_t* row = row_of(s, y);
        std::fill(row + left, row + right + 1, p);
    }
}

void gvm_gdi_stamp_square(int x, int y, int side, uint32_t colour, const gvm_gdi_surface_slot& s) {
    // The square may reach one row below the last visible row, into the
    // bottom guard rows; it is never cut, only left out when it does not fit.
    if (!s.pixels || x < 0 || y < 0 || side < 2 || side > k_max_square_side) return;
    if (x + side - 1 >= s.width || y + side - 1 > s.height) return;
    uint16_t p = gvm_gdi_rgb_to_565(colour);
    for (int r = 0; r < side; ++r) {
        uint16_t* row = row_of(s, y + r) + x;
        std::fill(row, row + side, p);
    }
}

// The bits combine, so a point beyond the top left corner gives 5. gvm_gdi_clip_segment uses this:
// two zero codes mean wholly visible, and a shared bit means both ends lie beyond the same border.
int gvm_gdi_region_code(int x, int y, const gvm_gdi_surface_slot& s) {
    int code = 0;
    if (x < 0) code |= 1;
    if (x > s.width - 1) code |= 2;
    if (y < 0) code |= 4;
    if (y > s.height - 1) code |= 8;
    return code;
}

namespace {

// Takes the wide value so that a crossing is range-checked before it is narrowed to int.
bool between(__int128 v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); }

}  // namespace

int gvm_gdi_cross_horizontal_border(int x0, int y0, int x1, int y1, int y, const gvm_gdi_surface_slot& s, int* out_x) {
    if (y0 == y1) return 0;
    // Differences of two i32 span 33 bits, so their product needs 128.
    __int128 x = x1 + __int128(int64_t(x1) - x0) * (int64_t(y) - y1) / (int64_t(y1) - y0);
    if (x < 0 || x > s.width - 1 || !between(x, x0, x1) || !between(y, y0, y1)) return 0;
    *out_x = int(x);
    return 1;
}

int gvm_gdi_cross_vertical_border(int x0, int y0, int x1, int y1, int x, const gvm_gdi_surface_slot& s, int* out_y) {
    if (x0 == x1) return 0;
    __int128 y = y1 + __int128(int64_t(y1) - y0) * (int64_t(x) - x1) / (int64_t(x1) - x0);
    if (y < 0 || y > s.height - 1 || !between(y, y0, y1) || !between(x, x0, x1)) return 0;
    *out_y = int(y);
    return 1;
}

// Returns 1 with the visible part in the end points, or 0 with them unchanged. With two crossings
// the ends take the order in which the borders are tested, so the direction of the segment may
// flip.
int gvm_gdi_clip_segment(int* x0, int* y0, int* x1, int* y1, const gvm_gdi_surface_slot& s) {
    int c0 = gvm_gdi_region_code(*x0, *y0, s);
    int c1 = gvm_gdi_region_code(*x1, *y1, s);
    if ((c0 | c1) == 0) return 1;
    if (c0 & c1) return 0;
    // Each of the four borders adds at most one crossing, so four entries are enough.
    int cx[4], cy[4], n = 0;
    // A crossing through a corner is found on both borders; it counts once,
    // or a segment from inside through the corner would shrink to the corner.
    auto keep = [&](int x, int y) {
        for (int i = 0; i < n; ++i)
            if (cx[i] == x && cy[i] == y) return;
        cx[n] = x;
        cy[n] = y;
        ++n;
    };
    int v;
    if (gvm_gdi_cross_horizontal_border(*x0, *y0, *x1, *y1, 0, s, &v)) keep(v, 0);
    if (gvm_gdi_cross_vertical_border(*x0, *y0, *x1, *y1, s.width - 1, s, &v)) keep(s.width - 1, v);
    if (gvm_gdi_cross_vertical_border(*x0, *y0, *x1, *y1, 0, s, &v)) keep(0, v);
    if (gvm_gdi_cross_horizontal_border(*x0, *y0, *x1, *y1, s.height - 1, s, &v)) keep(v, s.height - 1);
    // Different outside codes do not prove a hit: (-10, 5) to (5, -10) passes the corner at x = -5
    // on row 0 and crosses no border.
    if (n == 0) return 0;
    if (n == 1) {
        if (c0 == 0) {
            *x1 = cx[0];
            *y1 = cy[0];
        } else if (c1 == 0) {
            *x0 = cx[0];
            *y0 = cy[0];
        } else {
            // Both ends are outside and share a single point with the surface, so the segment only
            // touches it and is dropped.
            return 0;
        }
        return 1;
    }
    *x0 = cx[0];
    *y0 = cy[0];
    *x1 = cx[1];
    *y1 = cy[1];
    return 1;
}

namespace {

void plot(int x, int y, uint16_t p, uint32_t colour, int width, const gvm_gdi_surface_slot& s) {
    if (width == 1) {
        if (point_inside(x, y, s)) row_of(s, y)[x] = p;
        return;
    }
    // The square starts a quarter of the width up and left of the point, so width 8 begins 2
    // pixels before it.
    gvm_gdi_stamp_square(x - (width >> 2), y - (width >> 2), width, colour, s);
}

// Expects clipped end points, which keeps the coordinate differences small. The end with the
// larger major coordinate is not plotted: (0, 0) to (4, 2) draws x = 0..3 on rows 0, 1, 1, 2.
void bresenham(int x0, int y0, int x1, int y1, uint32_t colour, int width, const gvm_gdi_surface_slot& s) {
    uint16_t p = gvm_gdi_rgb_to_565(colour);
    bool x_major = std::abs(x1 - x0) >= std::abs(y1 - y0);
    // Walk along the major axis from the end with the smaller coordinate.
    int ma = x_major ? x0 : y0, mi = x_major ? y0 : x0;
    int mb = x_major ? x1 : y1, mj = x_major ? y1 : x1;
    if (ma > mb) {
        std::swap(ma, mb);
        std::swap(mi, mj);
    }
    int major = mb - ma;
    int minor = std::abs(mj - mi);
    int minor_step = mj >= mi ? 1 : -1;
    // The error is kept doubled to stay in integers. It starts half a step below zero, gains 2 *
    // minor per pixel, and on reaching zero moves one step along the minor axis and drops by 2 *
    // major.
    int e = -major;
    for (int i = 0; i < major; ++i) {
        if (x_major)
            plot(ma, mi, p, colour, width, s);
        else
            plot(mi, ma, p, colour, width, s);
        e += 2 * minor;
        if (e >= 0) {
            mi += minor_step;
            e -= 2 * major;
        }
        ++ma;
    }
}

}  // namespace

void gvm_gdi_draw_thick_line(int x0, int y0, int x1, int y1, uint32_t colour, int width, int slot) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!s || (x0 == x1 && y0 == y1) || width <= 0) return;
    // Clipping follows the centre line, so a wide line whose centre misses the surface draws
    // nothing. It also has to precede the choice below, since the bands reject a centre row or
    // column off the surface.
    if (!gvm_gdi_clip_segment(&x0, &y0, &x1, &y1, *s)) return;
    width = std::min(width, GVM_GDI_MAX_LINE_WIDTH);
    if (x0 == x1)
        gvm_gdi_draw_vertical_band(std::min(y0, y1), std::max(y0, y1), x0, colour, width, *s);
    else if (y0 == y1)
        gvm_gdi_draw_horizontal_band(std::min(x0, x1), std::max(x0, x1), y0, colour, width, *s);
    else
        bresenham(x0, y0, x1, y1, colour, width, *s);
}

// Segments are clipped and drawn one by one, and the last point is not joined to the first.
// Repeated points are harmless, as a zero-length segment draws nothing.
void gvm_gdi_draw_thick_polyline(const int32_t* points, int count, uint32_t colour, int width, int slot) {
    if (!points || count < 2) return;
    for (int i = 0; i + 1 < count; ++i)
        gvm_gdi_draw_thick_line(points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3], colour, width,
                                slot);
}
