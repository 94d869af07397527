// The settings screens' skin buttons (skin_buttons.h).
#include "hmi/screens/settings/skin_buttons.h"

#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/widgets/buttons.h"

// Fills a button's rectangle and state images from the current skin, and redraws a button from
// those same stored values, so placing comes first and a skin switch needs the layout run again.
void gvm_hmi_place_skin_button(gvm_button* b, int x, int y, int normal, bool own_disabled) {
    if (!b) return;
    const gvm_skin_image face = gvm_hmi_skin_image(normal);
    b->left = static_cast<int16_t>(x);
    b->top = static_cast<int16_t>(y);
    // Edges are inclusive: x 10 with a 40 wide face gives right 49; the redraw adds the 1 back.
    b->right = static_cast<int16_t>(x + face.width - 1);
    b->bottom = static_cast<int16_t>(y + face.height - 1);
    gvm_hmi_init_button(b, face.handle, gvm_hmi_skin_image(normal + GVM_SKIN_BUTTON_FOCUSED).handle,
                        gvm_hmi_skin_image(normal + GVM_SKIN_BUTTON_PRESSED).handle,
                        own_disabled ? gvm_hmi_skin_image(normal + GVM_SKIN_BUTTON_DISABLED).handle : face.handle);
}

void gvm_hmi_draw_mark_over(int index) {
    const gvm_button* b = gvm_hmi_button(index);
    // Pages hide a placed button by clearing enabled, so it stays undrawn here too.
    if (!b || b->enabled == 0 || b->images[0] == 0) return;
    gvm_hmi_draw_bitmap(b->left, b->top, b->right - b->left + 1, b->bottom - b->top + 1, b->images[0], 0,
                        gvm_hmi_screen_slot(), gvm_hmi_button_picture_source(*b));
}
