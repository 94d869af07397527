#pragma once
// The drawing state shared by the map renderer's line rasterisers: pen,
// outline, clip rectangle, target size, the per-row widths of the
// perspective view and the tables built once at start-up (disc, cotangent,
// round brush masks).  The map view's view state embeds one canvas.
//
// Pixel buffers handed to the rasterisers are RGB565 (red in bits 15-11)
// with surface_width pixels per row and surface_height rows; every
// rasteriser limits its writes to that buffer whatever its clip rectangle
// says, so a canvas whose size is set before drawing can never write past
// the pixels it was given.
#include <array>
#include <cstddef>
#include <cstdint>

// One round brush per radius 1..40: a (2r + 3)-square of coverage bytes
// centred on row and column r + 1.
struct gvm_brush_dir_entry {
    uint16_t radius;
    uint16_t reserved;
    uint32_t offset;  // from the first mask byte
};

constexpr int GVM_BRUSH_MAX_RADIUS = 40;
constexpr uint32_t GVM_BRUSH_MASK_CAPACITY = 99092;

struct gvm_brush_masks {
    uint16_t count;
    uint8_t reserved[2];
    std::array<uint8_t, GVM_BRUSH_MASK_CAPACITY> bytes;
    std::array<gvm_brush_dir_entry, GVM_BRUSH_MAX_RADIUS + 1> dir;
};

struct gvm_canvas {
    uint8_t row_widths[1024];
    uint8_t disc[128][128];
    int16_t outline_width;
    uint16_t pen_colour;
    uint16_t outline_colour;
    uint16_t perspective;
    uint16_t arrow_slot;
    uint32_t surface_width;
    uint32_t surface_height;
    uint16_t pen_colour_index;
    uint16_t pen_width;
    uint16_t line_style;
    int32_t clip_left;
    int32_t clip_top;
    int32_t clip_right;
    int32_t clip_bottom;
    uint32_t area_fill_colour;
    uint32_t area_outline_colour;
    uint32_t background_colour;
    int16_t cot[90][64];
    gvm_brush_masks brushes;
    uint8_t perspective_width_factors[1024];

    // Values the rasterisers read from the surrounding view state and the
    // display settings; the map view keeps them up to date.
    uint16_t line_mode;           // bit value 2: perspective drawn by the thick-line rasteriser
    uint16_t display_line_style;  // 0 plain, 1..3 shaded styles
    uint16_t overlay_count;       // colours brushes must not paint over
    uint16_t overlay_colours[10];
    const uint32_t* palette;  // class colours for the palette pen form
    uint32_t palette_size;
    uint32_t palette_outside;  // the colour of an index outside the palette
};

// The fields of the map view's view record that the canvas set-up reads.
struct gvm_canvas_view {
    int32_t mode;      // 2: perspective
    int32_t last_row;  // last screen row
    int32_t horizon_row;
};

// Web Mercator scale block of the view state: eleven 32-bit words.
struct gvm_mercator_scale {
    double origin_shift;
    double top_resolution;
    uint32_t tile_size;
    uint32_t scale_divisor;
    uint32_t colour_word;
    uint32_t reserved[3];
    uint32_t mercator_mode;
};
static_assert(offsetof(gvm_mercator_scale, mercator_mode) == 40);  // eleventh word

// Canvas set-up.
void gvm_gdi_canvas_init(gvm_canvas* c);
void gvm_gdi_canvas_set_size(gvm_canvas* c, uint32_t width, uint32_t height);
int gvm_gdi_canvas_set_clip(gvm_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h);
void gvm_gdi_canvas_set_target(gvm_canvas* c, const gvm_canvas_view* view, uint16_t slot);
void gvm_gdi_canvas_set_row_widths(gvm_canvas* c, const gvm_canvas_view* view, int32_t width, int32_t mode);
void gvm_gdi_canvas_set_pen(gvm_canvas* c, uint16_t colour_index, int32_t inner_width, uint16_t style,
                            int32_t outline_index, int32_t outer_width);
void gvm_gdi_canvas_set_pen_rgb(gvm_canvas* c, uint32_t colour, int32_t width, uint16_t style, int32_t outline_colour,
                                int32_t outline_width);
// Area fill colours keep bit 19 (the lowest blue bit once packed) clear, so
// areas never carry the edge tag of the anti-aliased lines.
void gvm_gdi_canvas_set_fill_style(gvm_canvas* c, int slot, int32_t colour, int32_t outline_colour, int32_t width);
int gvm_gdi_canvas_init_mercator(gvm_mercator_scale* m, uint32_t tile_size);
void gvm_gdi_disc_table_build(uint8_t disc[128][128]);
void gvm_gdi_cot_table_build(int16_t cot[90][64]);

// RGB565 colour arithmetic.
uint16_t gvm_gdi_colour_to_rgb565(uint32_t colour);
uint16_t gvm_gdi_rgb565_scale(uint16_t p, int32_t k);
uint16_t gvm_gdi_rgb565_lighten(uint16_t p);
uint16_t gvm_gdi_rgb565_darken(uint16_t p);
uint16_t gvm_gdi_rgb565_shade(uint16_t p, int32_t n, int32_t d);
uint16_t gvm_gdi_rgb565_blend(uint16_t a, uint16_t b, int32_t t);
int32_t gvm_gdi_edge_coverage(int32_t steps, int32_t exact, int32_t sign);

// The clip rectangle cut to the pixel buffer, in the two conventions the
// rasterisers use: exclusive right/bottom (thick lines) and inclusive
// (anti-aliased lines).  An empty box has right <= left or bottom <= top
// (exclusive) and right < left or bottom < top (inclusive).
struct gvm_clip_box {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
gvm_clip_box gvm_canvas_clip_exclusive(const gvm_canvas* c);
gvm_clip_box gvm_canvas_clip_inclusive(const gvm_canvas* c);
// Width of the row of y in the perspective view (row widths), clamped rows.
int32_t gvm_canvas_row_width(const gvm_canvas* c, int32_t y);
// Cotangent table entry [angle][d], extended by its own rule past 63.
int32_t gvm_canvas_cot(const gvm_canvas* c, int32_t angle, int32_t d);
