// The direction pad: one picture for the whole pad, with only the zone under
// the pen taken from the pressed or focused picture.
#include "engine/base/surface.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/buttons.h"
#include "hmi/toolkit/dpad.h"
#include "hmi/toolkit/memory_pictures.h"
#include "hmi/toolkit/screens.h"
#include "hmi/toolkit/toolkit.h"

namespace {
// Copies the pixels of `image` whose hit-map zone is `zone` over the pad.
void compose_zone(const gvm_button& b, uint32_t image, uint32_t zone, int slot) {
    int pw = 0, ph = 0;
    const uint16_t* src = gvm_hmi_picture_pixels(image, &pw, &ph);
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    uint16_t* px = gvm_gdi_get_surface_pixels(slot);
    if (!src || !s || !px) return;
    const int w = b.right - b.left + 1, h = b.bottom - b.top + 1;
    for (int row = 0; row < h && row < ph; ++row) {
        const int y = b.top + row;
        if (y < 0 || y >= s->height) continue;
        for (int col = 0; col < w && col < pw; ++col) {
            const int x = b.left + col;
            if (x < 0 || x >= s->width || gvm_hmi_dpad_hit_at(col, row) != zone) continue;
            px[static_cast<size_t>(y) * s->width + x] = src[row * pw + col];
        }
    }
}
}  // namespace

void gvm_hmi_draw_shaped_button(const gvm_button* b) {
    if (!b) return;
    const int slot = gvm_hmi_screen_slot();
    const int source = gvm_hmi_button_picture_source(*b);
    const int w = b->right - b->left + 1, h = b->bottom - b->top + 1;
    gvm_hmi_draw_bitmap(b->left, b->top, w, h, b->images[0], 0, slot, source);
    uint32_t overlay = 0;
    if (b->state == GVM_BUTTON_PRESSED)
        overlay = b->images[1];
    else if (b->state == GVM_BUTTON_FOCUSED)
        overlay = b->images[2];
    const uint32_t zone = gvm_hmi_dpad_zone();
    if (overlay == 0 || zone == 0) return;
    // A pad picture of the resource pack cannot be composed until packs
    // are read; its state picture is drawn whole.
    if (source != 0) {
        gvm_hmi_draw_bitmap(b->left, b->top, w, h, overlay, 0, slot, source);
        return;
    }
    compose_zone(*b, overlay, zone, slot);
}
