#pragma once
// Drawing layout bitmaps (3 bytes a pixel: 5-bit alpha, RGB565) into the
// RGB565 surface slots: straight from memory, by image handle from the open
// resource pack, blended with an opacity, the shaped button, the help pack's
// pictures and the body background.  Nothing is drawn into slot 0 (the
// display) or while input is suspended.
#include <cstdint>

#include "engine/base/raster/raster.h"

// Source kinds of gvm_hmi_draw_bitmap.
constexpr int GVM_SOURCE_MEMORY = 0;  // a layout bitmap handle or a picture in memory
constexpr int GVM_SOURCE_PACK = 1;    // the file offset of a packed image record

// One layout bitmap pixel {alpha, colour} onto a surface pixel: alpha 31
// (or more) copies, 0 leaves it, values between blend with weight a / 32.
constexpr uint8_t GVM_ALPHA_OPAQUE = 31;
inline void gvm_hmi_put_layout_pixel(uint16_t* dst, const uint8_t* pixel) {
    const uint8_t a = pixel[0];
    if (a == 0) return;
    const auto colour = static_cast<uint16_t>(pixel[1] | pixel[2] << 8);
    *dst = a >= GVM_ALPHA_OPAQUE ? colour : gvm_gdi_blend_565(*dst, colour, a);
}

// The whole layout bitmap of width x height a source names: for kind 1 the
// packed record unpacked into the unpacked half (`attempts` 2 retries each
// read once after 10 ms), else the image in the layout bitmap cache; null
// when it cannot be had whole.
const uint8_t* gvm_hmi_layout_bitmap_of(uintptr_t source, int width, int height, int kind, int attempts);
// A layout bitmap in memory with its top-left corner at (x, y) of the slot,
// clipped to the slot: alpha 31 copies, 0 skips, values between blend.
void gvm_hmi_blit_layout_bitmap(int x, int y, int width, int height, const uint8_t* bitmap, int slot);
// The general entry.  Kind 1: `source` is a packed image record of the open
// pack, read (each short read retried once after 10 ms) and unpacked into
// the bitmap buffers.  Any other kind: a layout bitmap handle into the
// layout bitmap cache, or a picture in memory (memory_pictures.h), whose
// pixels of the colour key 0x00BBGGRR are left out (0 none); for layout
// bitmaps the colour has no effect.  Returns 0, or -1 when nothing could be
// drawn; callers rely on no result.
int gvm_hmi_draw_bitmap(int x, int y, int width, int height, uintptr_t source, uint32_t colour, int slot, int kind);
// An image its owner has unpacked already (`bitmap`, width x height), drawn
// as gvm_hmi_draw_bitmap draws `handle`: nothing while input is suspended,
// the draw log sees the handle.
void gvm_hmi_draw_unpacked_bitmap(int x, int y, int width, int height, uint32_t handle, const uint8_t* bitmap,
                                  int slot);
// The same image mixed in with `opacity` percent (0..100), pixels equal to
// the colour key (0x00BBGGRR, negative for none) left out.
void gvm_hmi_draw_bitmap_blended(int x, int y, int width, int height, uintptr_t source, int32_t colour_key, int slot,
                                 int kind, int opacity);
// Blended image drawing: packs the bitmap's pixels to RGB565 in place
// (dropping alpha), then mixes each pixel that differs from the key into the
// slot with weight (opacity x 32 + 50) / 100 of 32; 0 draws nothing, 32
// copies.
void gvm_hmi_blend_image(int x, int y, int width, int height, uint8_t* bitmap, int32_t colour_key, int slot,
                         int opacity);
// Draws a button's face when it is the shaped button (the direction pad, the
// skin image at 4048): the normal image, with the active zone's pixels from
// the pressed or focused image.
struct gvm_button;
void gvm_hmi_draw_shaped_button(const gvm_button* b);
constexpr int GVM_SHAPED_BUTTON_IMAGE = 4048;
// Picture i of the open help pack at (x, y).
void gvm_hmi_draw_help_picture(int x, int y, int index, int slot);
// A packed image at (0, body top) of the current drawing surface.
void gvm_hmi_draw_bar_bitmap(uint32_t handle, int width, int height);
