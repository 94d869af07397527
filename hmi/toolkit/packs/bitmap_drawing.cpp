// Drawing layout bitmaps into the surface slots: the alpha blit, drawing by
// image handle through the bitmap buffers, blended drawing, the help pack's
// pictures and the body background.  No memory is allocated while drawing:
// every image read from the pack passes through the two bitmap buffers.
#include "hmi/toolkit/packs/bitmap_drawing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/card/card_watch.h"
#include "engine/base/raster/draw_log.h"
#include "engine/base/raster/raster.h"
#include "engine/base/raster/surface.h"
#include "engine/base/seam_trace.h"
#include "engine/base/sys_port.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/kept_images.h"
#include "hmi/toolkit/packs/memory_pictures.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/toolkit_hooks.h"

namespace {

constexpr uint8_t k_opaque = GVM_ALPHA_OPAQUE;

// The part of a width x height image at (x, y) that lies on the slot.
struct clipped {
    int sx = 0, sy = 0;  // first image column and row drawn
    int cols = 0, rows = 0;
    uint16_t* dst = nullptr;  // surface pixel of (sx, sy)
    int stride = 0;           // surface pixels per row
};

bool clip_to_slot(int x, int y, int width, int height, int slot, clipped* c) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    uint16_t* px = gvm_gdi_get_surface_pixels(slot);
    if (!s || !px) return false;
    const int W = s->width, H = s->height;
    if (width < 1 || height < 1 || x >= W || x <= -width || y >= H || y <= -height) return false;
    c->sx = x < 0 ? -x : 0;
    c->sy = y < 0 ? -y : 0;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    c->cols = std::min(width - c->sx, W - x0);
    c->rows = std::min(height - c->sy, H - y0);
    c->dst = px + static_cast<size_t>(y0) * W + x0;
    c->stride = W;
    return c->cols >= 1 && c->rows >= 1;
}

size_t image_bytes(int width, int height) {
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) * 3 : 0;
}

// A picture in memory as a layout bitmap in dst (opaque, transparent past
// the picture's own size).
bool expand_memory_picture(uint32_t handle, int width, int height, uint8_t* dst) {
    int pw = 0, ph = 0;
    const uint16_t* px = gvm_hmi_picture_pixels(handle, &pw, &ph);
    if (!px) return false;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c, dst += 3) {
            const bool inside = r < ph && c < pw;
            const uint16_t v = inside ? px[static_cast<size_t>(r) * pw + c] : 0;
            dst[0] = inside ? k_opaque : 0;
            dst[1] = static_cast<uint8_t>(v);
            dst[2] = static_cast<uint8_t>(v >> 8);
        }
    return true;
}

// The packed record at `handle` unpacked whole into the unpacked half, or
// null (no pack, a bad length, a short read or a short unpack; an image
// larger than the buffers).
const uint8_t* unpack_from_pack(uintptr_t handle, int width, int height, int attempts) {
    const size_t bytes = image_bytes(width, height);
    uint8_t* out = gvm_hmi_unpacked_half();
    if (!out || handle > UINT32_MAX || bytes == 0 || bytes > gvm_hmi_bitmap_buffer_size()) return nullptr;
    const uint32_t length =
        gvm_hmi_read_image_record(static_cast<uint32_t>(handle), static_cast<uint32_t>(bytes), attempts);
    return length && gvm_hmi_unpack_image(length, out, static_cast<uint32_t>(bytes)) ? out : nullptr;
}

// Until a resolution folder holds a pack, an image of the pack cannot be
// drawn; it is noted for the checks of the drawing sequences instead.
void note_without_pack(int x, int y, int width, int height, uintptr_t handle, int slot) {
    if (gvm_hmi_resource_pack_is_open()) return;
    char note[96];
    std::snprintf(note, sizeof note, "draw_bitmap %d %d %d %d %lu %d", x, y, width, height,
                  static_cast<unsigned long>(handle), slot);
    gvm_seam_note(note);
}

}  // namespace

const uint8_t* gvm_hmi_layout_bitmap_of(uintptr_t source, int width, int height, int kind, int attempts) {
    if (source == 0 || source > UINT32_MAX) return nullptr;
    if (kind == GVM_SOURCE_PACK) return unpack_from_pack(source, width, height, attempts);
    return gvm_hmi_layout_bitmap(static_cast<uint32_t>(source), image_bytes(width, height));
}

void gvm_hmi_blit_layout_bitmap(int x, int y, int width, int height, const uint8_t* bitmap, int slot) {
    clipped c;
    if (!bitmap || !clip_to_slot(x, y, width, height, slot, &c)) return;
    for (int r = 0; r < c.rows; ++r) {
        const uint8_t* src = bitmap + (static_cast<size_t>(c.sy + r) * width + c.sx) * 3;
        uint16_t* dst = c.dst + static_cast<size_t>(r) * c.stride;
        for (int i = 0; i < c.cols; ++i, src += 3) gvm_hmi_put_layout_pixel(dst + i, src);
    }
}

int gvm_hmi_draw_bitmap(int x, int y, int width, int height, uintptr_t source, uint32_t colour, int slot, int kind) {
    if (gvm_hmi_input_suspend > 0 || source == 0 || source > UINT32_MAX) return -1;
    const auto handle = static_cast<uint32_t>(source);
    if (gvm_draw_recorder* log = gvm_draw_log; log && log->image)
        log->image(log->user, slot, handle, gvm_rect{x, y, x + width - 1, y + height - 1});
    if (kind != GVM_SOURCE_PACK && !gvm_hmi_is_layout_bitmap(handle))
        return gvm_hmi_draw_memory_picture(x, y, width, height, handle, colour, slot);
    const uint8_t* bitmap = nullptr;
    if (kind == GVM_SOURCE_PACK) {
        note_without_pack(x, y, width, height, handle, slot);
        bitmap = gvm_hmi_kept_image(handle, width, height);
    }
    if (!bitmap) bitmap = gvm_hmi_layout_bitmap_of(handle, width, height, kind, 2);
    if (!bitmap) return -1;
    gvm_hmi_blit_layout_bitmap(x, y, width, height, bitmap, slot);
    return 0;
}

void gvm_hmi_draw_unpacked_bitmap(int x, int y, int width, int height, uint32_t handle, const uint8_t* bitmap,
                                  int slot) {
    if (gvm_hmi_input_suspend > 0 || handle == 0 || !bitmap) return;
    if (gvm_draw_recorder* log = gvm_draw_log; log && log->image)
        log->image(log->user, slot, handle, gvm_rect{x, y, x + width - 1, y + height - 1});
    gvm_hmi_blit_layout_bitmap(x, y, width, height, bitmap, slot);
}

void gvm_hmi_draw_bitmap_blended(int x, int y, int width, int height, uintptr_t source, int32_t colour_key, int slot,
                                 int kind, int opacity) {
    if (gvm_hmi_input_suspend > 0 || source == 0 || source > UINT32_MAX) return;
    const auto handle = static_cast<uint32_t>(source);
    const size_t bytes = image_bytes(width, height);
    uint8_t* buffer = gvm_hmi_unpacked_half();
    if (!buffer || bytes == 0 || bytes > gvm_hmi_bitmap_buffer_size()) return;
    // The blend packs the pixels in place: a bitmap of the cache is copied
    // into the unpacked half first.
    if (kind != GVM_SOURCE_PACK && !gvm_hmi_is_layout_bitmap(handle)) {
        if (!expand_memory_picture(handle, width, height, buffer)) return;
    } else {
        const uint8_t* bitmap = gvm_hmi_layout_bitmap_of(handle, width, height, kind, 1);
        if (!bitmap) return;
        if (bitmap != buffer) std::memcpy(buffer, bitmap, bytes);
    }
    gvm_hmi_blend_image(x, y, width, height, buffer, colour_key, slot, opacity);
}

void gvm_hmi_blend_image(int x, int y, int width, int height, uint8_t* bitmap, int32_t colour_key, int slot,
                         int opacity) {
    if (!bitmap || width < 1 || height < 1) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Each 2-byte write lands at or before the pixel still to be read.
    for (size_t i = 0; i < count; ++i) {
        const auto v = static_cast<uint16_t>(bitmap[3 * i + 1] | bitmap[3 * i + 2] << 8);
        std::memcpy(bitmap + 2 * i, &v, sizeof v);
    }
    const auto weight = static_cast<uint32_t>((std::clamp(opacity, 0, 100) * 32 + 50) / 100);
    clipped c;
    if (weight == 0 || !clip_to_slot(x, y, width, height, slot, &c)) return;
    const bool keyed = colour_key >= 0;
    const uint16_t key = keyed ? gvm_gdi_rgb_to_565(static_cast<uint32_t>(colour_key)) : 0;
    for (int r = 0; r < c.rows; ++r) {
        const uint8_t* src = bitmap + (static_cast<size_t>(c.sy + r) * width + c.sx) * 2;
        uint16_t* dst = c.dst + static_cast<size_t>(r) * c.stride;
        for (int i = 0; i < c.cols; ++i, src += 2) {
            uint16_t v;
            std::memcpy(&v, src, sizeof v);
            if (keyed && v == key) continue;
            dst[i] = weight >= 32 ? v : gvm_gdi_blend_565(dst[i], v, weight);
        }
    }
}

void gvm_hmi_draw_help_picture(int x, int y, int index, int slot) {
    const auto get = gvm_hmi_toolkit_hooks().help_get_image;
    uint8_t* packed = gvm_hmi_packed_half();
    uint8_t* out = gvm_hmi_unpacked_half();
    if (!get || !packed || !out) return;
    uint16_t w = 0, h = 0;
    uint32_t length = 0;
    const uint8_t* data = get(index, &w, &h, &length);
    const size_t bytes = image_bytes(w, h), room = gvm_hmi_bitmap_buffer_size();
    if (!data || length == 0 || bytes == 0 || bytes > room) return;
    const auto n = static_cast<uint32_t>(std::min<size_t>(length, room));
    std::memcpy(packed, data, n);
    uint32_t unpacked = static_cast<uint32_t>(bytes);
    gvm_sys_uncompress(out, &unpacked, packed, n);
    if (unpacked == bytes) gvm_hmi_blit_layout_bitmap(x, y, w, h, out, slot);
}

void gvm_hmi_draw_bar_bitmap(uint32_t handle, int width, int height) {
    const int top = gvm_hmi_layout_set().TitleBarLayout.bar_height;
    if (handle != 0) note_without_pack(0, top, width, height, handle, gvm_hmi_screen_slot());
    const uint8_t* bitmap = gvm_hmi_kept_image(handle, width, height);
    if (!bitmap) bitmap = gvm_hmi_layout_bitmap_of(handle, width, height, GVM_SOURCE_PACK, 1);
    if (bitmap) gvm_hmi_blit_layout_bitmap(0, top, width, height, bitmap, gvm_hmi_screen_slot());
}
