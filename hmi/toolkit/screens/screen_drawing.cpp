// Drawing operations shared by many screens: title bar, body background,
// bottom strip and its hint, the maneuver flags of the map.
#include <initializer_list>

#include "engine/base/raster/gdi.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/kept_images.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/skin_images.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {
constexpr uint32_t k_colour_key = 0xFF0000;
constexpr int k_from_pack = 1;

// The map's default flag: a dark pole with a red pennant, its foot on (x, y).
int draw_default_flag(int surface, int x, int y) {
    constexpr int k_pole = 24, k_pennant_w = 14, k_pennant_h = 10;
    gvm_gdi_draw_rect(x - 1, y - k_pole, x, y, 0, 0x202020, 0x202020, surface);
    const int32_t pennant[6] = {
        x + 1, y - k_pole, x + 1 + k_pennant_w, y - k_pole + k_pennant_h / 2, x + 1, y - k_pole + k_pennant_h};
    gvm_gdi_set_draw_style(0x0000C0, 0x1010E0, 1, surface);
    gvm_gdi_draw_polygon(pennant, 3, surface);
    return 1;
}

bool bottom_bar_always_drawn(int32_t id) {
    for (int32_t s : {770700, 770000, 99999906, 836766, 99999907, 881112})
        if (id == s) return true;
    return false;
}
}  // namespace

// The body background covers most of the screen and is drawn on every full
// redraw: it is kept unpacked from its first draw to the next skin load.
void gvm_hmi_draw_body_background() {
    if (!gvm_hmi_is_full_redraw()) return;
    const gvm_layout_set& L = gvm_hmi_layout_set();
    const uint32_t handle = gvm_hmi_skin_image(GVM_SKIN_BODY_BACKGROUND).handle;
    const int width = L.DisplayLayout.width, height = L.DisplayLayout.height - L.TitleBarLayout.bar_height;
    gvm_hmi_keep_image_unpacked(handle, width, height);
    gvm_hmi_draw_bar_bitmap(handle, width, height);
}

void gvm_hmi_draw_untitled_background() {
    if (!gvm_hmi_is_full_redraw()) return;
    // Cleared first: what the images leave out (their clear pixels) shows
    // nothing of the screen before.
    gvm_gdi_fill_surface(0, 0, 0, gvm_hmi_screen_slot());
    gvm_hmi_draw_body_background();
    const gvm_layout_set& L = gvm_hmi_layout_set();
    const int width = L.DisplayLayout.width, band = L.TitleBarLayout.bar_height;
    const int height = L.DisplayLayout.height - band;
    const uint8_t* bitmap = gvm_hmi_kept_image(gvm_hmi_skin_image(GVM_SKIN_BODY_BACKGROUND).handle, width, height);
    if (bitmap && band > 0 && band <= height)
        gvm_hmi_blit_layout_bitmap(0, 0, width, band, bitmap, gvm_hmi_screen_slot());
}

void gvm_hmi_draw_title_bar(uint32_t image, int surface) {
    if (!gvm_hmi_is_full_redraw() || image == 0) return;
    const gvm_layout_set& L = gvm_hmi_layout_set();
    gvm_hmi_draw_bitmap(0, 0, L.DisplayLayout.width, L.TitleBarLayout.bar_height, image, k_colour_key, surface,
                        k_from_pack);
}

void gvm_hmi_draw_bottom_bar() {
    if (!gvm_hmi_is_full_redraw() && !bottom_bar_always_drawn(gvm_hmi_get_current_screen())) return;
    const gvm_layout_set& L = gvm_hmi_layout_set();
    const int strip = L.BottomHintLayout.strip_height;
    gvm_hmi_draw_bitmap(0, L.DisplayLayout.height - strip, L.DisplayLayout.width, strip,
                        gvm_hmi_skin_image(GVM_SKIN_BOTTOM_STRIP).handle, k_colour_key, gvm_hmi_screen_slot(),
                        k_from_pack);
}

void gvm_hmi_draw_bottom_hint(const char16_t* text) {
    if (!text || text[0] == 0) return;
    const gvm_layout_set& L = gvm_hmi_layout_set();
    const auto& hint = L.BottomHintLayout;
    const int height = L.DisplayLayout.height;
    gvm_rect box{0, height - hint.strip_height, hint.text_width - 1, height - 1};
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, hint.text_colour, -1, hint.font_size,
                             gvm_hmi_screen_slot());
}

int gvm_hmi_draw_maneuver_flag(int surface, int x, int y, int kind) {
    if (kind != 4 && kind != 5) return draw_default_flag(surface, x, y);
    // The via point markers are unpacked at the skin load: after it their
    // handles name layout bitmaps.
    const gvm_skin_image flag = gvm_hmi_skin_image(GVM_SKIN_MANEUVER_FLAGS[static_cast<size_t>(kind - 4)]);
    const int source = gvm_hmi_is_layout_bitmap(flag.handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK;
    return gvm_hmi_draw_bitmap(x - flag.width / 2, y - flag.height, flag.width, flag.height, flag.handle, k_colour_key,
                               surface, source);
}
