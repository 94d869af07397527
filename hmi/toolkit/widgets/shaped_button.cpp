// The shaped button (the direction pad of the 3D map): one image for the
// whole pad, with only the active zone of the zone mask taken from the
// pressed or focused image.
#include <algorithm>

#include "engine/base/raster/surface.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/dpad.h"

namespace {
constexpr int k_mask_w = 240;
constexpr int k_mask_h = 120;

// The two images, unpacked one after the other into the unpacked half,
// composed over the mask's pixels that lie on the surface.
void compose(const gvm_button& b, uint32_t active, uint32_t zone, int slot) {
    const int w = b.right - b.left + 1, h = b.bottom - b.top + 1;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
    uint8_t* normal = gvm_hmi_unpacked_half();
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    uint16_t* px = gvm_gdi_get_surface_pixels(slot);
    if (!normal || !s || !px || 2 * bytes > gvm_hmi_bitmap_buffer_size()) return;
    uint8_t* pressed = normal + bytes;
    const auto n = static_cast<uint32_t>(bytes);
    if (gvm_hmi_read_packed_bitmap(b.images[0], normal, n) != n) return;
    if (gvm_hmi_read_packed_bitmap(active, pressed, n) != n) return;
    const int rows = std::min({h, k_mask_h, s->height - b.top}), cols = std::min({w, k_mask_w, s->width - b.left});
    for (int r = std::max(0, -b.top); r < rows; ++r)
        for (int c = std::max(0, -b.left); c < cols; ++c) {
            const size_t at = (static_cast<size_t>(r) * w + c) * 3;
            const uint8_t* src = gvm_hmi_dpad_hit_at(c, r) == zone ? pressed + at : normal + at;
            gvm_hmi_put_layout_pixel(px + static_cast<size_t>(b.top + r) * s->width + b.left + c, src);
        }
}
}  // namespace

void gvm_hmi_draw_shaped_button(const gvm_button* b) {
    if (!b || b->enabled == 0) return;
    const uint32_t shaped = gvm_hmi_skin_image(GVM_SHAPED_BUTTON_IMAGE).handle;
    if (shaped == 0 || b->images[0] != shaped) return;
    const int slot = gvm_hmi_screen_slot();
    const int w = b->right - b->left + 1, h = b->bottom - b->top + 1;
    uint32_t active = 0;
    if (b->state == GVM_BUTTON_PRESSED)
        active = b->images[1];
    else if (b->state == GVM_BUTTON_FOCUSED)
        active = b->images[2];
    const uint32_t zone = gvm_hmi_dpad_zone();
    if (active == 0 || zone == 0) {
        gvm_hmi_draw_bitmap(b->left, b->top, w, h, b->images[0], 0, slot, GVM_SOURCE_PACK);
        return;
    }
    if (w > 0 && h > 0) compose(*b, active, zone, slot);
}
