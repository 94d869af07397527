#pragma once
// Pictures in memory: RGB565 pixels that a button or a layout value names by
// a 32-bit handle (the button record's image words are 32 bits wide, too
// narrow for a pointer on this machine).  A handle is never 0; a freed
// handle draws nothing.
#include <cstdint>

constexpr int GVM_PICTURE_MAX = 4096;
constexpr int GVM_PICTURE_MAX_SIDE = 2048;

// A new picture of width x height pixels, all 0 (black); 0 when the size is
// outside 1..GVM_PICTURE_MAX_SIDE or every handle is taken.
uint32_t gvm_hmi_picture_create(int width, int height);
// The picture's visible pixels (rows of `width`), null for an unknown handle.
uint16_t* gvm_hmi_picture_pixels(uint32_t handle, int* width, int* height);
void gvm_hmi_picture_free(uint32_t handle);
void gvm_hmi_picture_free_all();
int gvm_hmi_picture_count();

// Draws the picture's top-left width x height pixels (no more than it has)
// at x, y of the surface slot, clipped to the slot.  Pixels of the colour
// key (0x00BBGGRR) are left out; key 0 means none (the buttons pass 0).
// Returns 0 when drawn, -1 for an unknown handle or slot.
int gvm_hmi_draw_memory_picture(int x, int y, int width, int height, uint32_t handle, uint32_t colour_key, int slot);

// Lends the picture to the graphics layer as a surface slot (one that has
// no buffer of its own), so that its text and shape primitives draw into the
// picture.  Returns the slot, -1 when the handle is unknown or no slot is
// free; end_drawing gives the slot back empty.
int gvm_hmi_picture_begin_drawing(uint32_t handle);
void gvm_hmi_picture_end_drawing(int slot);
