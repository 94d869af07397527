// Graphics entry points and the per-slot draw styles.
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/draw_log.h"

namespace {

// One style per slot, kept between calls: a style set once applies to each later line, polyline
// and polygon on that slot until it is replaced or reset.
gvm_gdi_draw_style g_styles[GVM_GDI_SLOT_COUNT] = {};

// Null for a slot out of range; the drawing entries below test for it and draw nothing.
const gvm_gdi_draw_style* style_of(int slot) {
    if (slot < 0 || slot >= GVM_GDI_SLOT_COUNT) return nullptr;
    return &g_styles[slot];
}

}  // namespace

void gvm_gdi_set_draw_style(uint32_t pen_colour, uint32_t fill_colour, uint16_t pen_width, int slot) {
    if (slot < 0 || slot >= GVM_GDI_SLOT_COUNT) return;
    g_styles[slot] = {pen_colour, fill_colour, pen_width};
}

// Returns a copy, so changing it does not affect the slot; gvm_gdi_set_draw_style is needed for
// that.
gvm_gdi_draw_style gvm_gdi_get_draw_style(int slot) {
    const gvm_gdi_draw_style* s = style_of(slot);
    return s ? *s : gvm_gdi_draw_style{};
}

void gvm_gdi_reset_draw_styles() {
    for (auto& s : g_styles) s = {};
}

// A pen of no colour draws nothing, as the polygon outlines treat it; passed
// on, it would be packed to white.
void gvm_gdi_draw_line(int x0, int y0, int x1, int y1, int slot) {
    const gvm_gdi_draw_style* s = style_of(slot);
    if (!s || s->pen_colour == GVM_GDI_NO_COLOUR) return;
    gvm_gdi_draw_thick_line(x0, y0, x1, y1, s->pen_colour, s->pen_width, slot);
}

void gvm_gdi_draw_polyline(const int32_t* points, int count, int slot) {
    const gvm_gdi_draw_style* s = style_of(slot);
    if (!s || s->pen_colour == GVM_GDI_NO_COLOUR) return;
    gvm_gdi_draw_thick_polyline(points, count, s->pen_colour, s->pen_width, slot);
}

// Unlike the line entries, a pen of no colour does not end the call, since the polygon may still
// have a fill. Both colours are passed on as stored.
void gvm_gdi_draw_polygon(const int32_t* points, int count, int slot) {
    const gvm_gdi_draw_style* s = style_of(slot);
    if (!s) return;
    gvm_gdi_fill_polygon_plain(points, count, s->pen_colour, s->pen_width, s->fill_colour, slot);
}

// Takes only the pen from the slot's style; the stored fill colour is ignored.
void gvm_gdi_fill_polygon_pattern(const int32_t* points, int count, int pattern_width, int pattern_height,
                                  const uint16_t* pattern, int slot) {
    const gvm_gdi_draw_style* s = style_of(slot);
    if (!s) return;
    // Fill colour 0 with a pattern: the pattern fills, and a black pen (equal
    // to the fill colour) draws no outline.
    gvm_gdi_fill_polygon(points, count, s->pen_colour, s->pen_width, 0, pattern_width, pattern_height, pattern, slot);
}

// Like the image and copy entries below, this takes everything from its arguments and does not
// read the slot's draw style.
void gvm_gdi_clear_surface(uint8_t r, uint8_t g, uint8_t b, int slot) { gvm_gdi_fill_surface(r, g, b, slot); }

void gvm_gdi_draw_image(int x, int y, int w, int h, const uint16_t* pixels, int32_t transparent, int slot) {
    gvm_gdi_blit_keyed(x, y, w, h, pixels, transparent, slot);
}

void gvm_gdi_copy_surface_rect(int src_slot, int x, int y, int w, int h, int dx, int dy, int dst_slot) {
    gvm_gdi_copy_rect(src_slot, x, y, w, h, dx, dy, dst_slot);
}

// The colours come from the arguments, not from the slot's style.
void gvm_gdi_draw_rect(int x0, int y0, int x1, int y1, int outline_width, uint32_t outline_colour, uint32_t fill_colour,
                       int slot) {
    // Only the fill is recorded, not the outline, and a box without fill leaves no record. The
    // corners and slot are logged as given, before drawing, so an entry does not prove that pixels
    // changed.
    if (gvm_draw_recorder* log = gvm_draw_log; log && log->fill && fill_colour != GVM_GDI_NO_COLOUR)
        log->fill(log->user, slot, gvm_rect{x0, y0, x1, y1}, fill_colour);
    gvm_gdi_draw_box(x0, y0, x1, y1, outline_width, outline_colour, fill_colour, slot);
}
