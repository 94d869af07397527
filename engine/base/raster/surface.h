#pragma once
// The drawing surfaces of the graphics layer: one surface table holding five
// slots (slot 0 stands for the display and has no pixels, slots 1..4 are
// RGB565 off-screen buffers), the 0.25-degree sine and cosine tables, four
// user words and the polygon work area.  Also the display set-up: start-up,
// shutdown, orientation swap and the hand-over of a finished frame.
#include <cstddef>
#include <cstdint>

#include "engine/base/raster/polygon_work.h"

struct plat_window;

constexpr int GVM_GDI_SLOT_COUNT = 5;
constexpr int GVM_GDI_TRIG_STEPS = 1440;  // quarter degrees in a full turn
constexpr int GVM_GDI_GUARD_ROWS = 2;     // above and below the visible rows
constexpr int GVM_GDI_USER_WORDS = 4;
constexpr int GVM_GDI_LAYOUT_LENGTH = 4;

// One slot.  `pixels` is the start of the buffer, guard rows included; the
// visible pixel (x, y) is pixels[(GVM_GDI_GUARD_ROWS + y) * width + x].
struct gvm_gdi_surface_slot {
    uint16_t stride;  // bytes per row, 2 x width
    uint16_t width;
    uint16_t height;
    uint16_t unused;
    uint16_t* pixels;  // null when the slot has no buffer
};

struct gvm_gdi_surface_table {
    gvm_gdi_surface_slot slots[GVM_GDI_SLOT_COUNT];
    int32_t sine[GVM_GDI_TRIG_STEPS];
    int32_t cosine[GVM_GDI_TRIG_STEPS];
    uint32_t user_words[GVM_GDI_USER_WORDS];
    gvm_gdi_polygon_work_area work;
    uint32_t work_busy;
};

// A rectangle of four u16, both bounds included.
struct gvm_rect16 {
    uint16_t left;
    uint16_t top;
    uint16_t right;
    uint16_t bottom;
};

// The table, or null before start-up, after shutdown or when it could not be
// allocated.
gvm_gdi_surface_table* gvm_gdi_surface_table_get();

// The slot record of a drawable slot: 1..4, with a table and a pixel buffer.
// Null otherwise; every primitive starts with this check.
const gvm_gdi_surface_slot* gvm_gdi_drawable_slot(int slot);

// Number of u16 a slot's buffer holds (guard rows included), 0 without one.
size_t gvm_gdi_slot_buffer_pixels(int slot);

void gvm_gdi_set_display(uint16_t width, uint16_t height, plat_window* window);
const char* gvm_gdi_set_surface_layout(const char* text);
void gvm_gdi_startup();
void gvm_gdi_shutdown();
gvm_gdi_surface_table* gvm_gdi_create_surfaces(uint16_t width, uint16_t height);
void gvm_gdi_free_surfaces();
void gvm_gdi_open_device_contexts();
void gvm_gdi_close_device_contexts();
void gvm_gdi_build_sine_table(int32_t* table);
void gvm_gdi_build_cosine_table(int32_t* table);
void gvm_gdi_set_orientation(int landscape);
void gvm_gdi_rotate_surfaces(int landscape);
void gvm_gdi_get_surface_rect(gvm_rect16* rect, int slot);
void gvm_gdi_surface_rect(int slot, uint16_t* left, uint16_t* top, uint16_t* right, uint16_t* bottom);
uint16_t* gvm_gdi_get_surface_pixels(int slot);
uint16_t* gvm_gdi_surface_pixels(int slot);
void gvm_gdi_surface_updated(int slot);
void gvm_gdi_set_user_word(uint32_t value, int index);
uint32_t gvm_gdi_get_user_word(int index);

// Showing a surface on the display: the visible pixels go to the main window
// given to gvm_gdi_set_display (nothing without one).
void gvm_gdi_present_surface(int slot, int mode);
void gvm_gdi_blit_to_window(int slot);
void gvm_gdi_blit_bits_to_window(const uint16_t* pixels, int width, int height);
