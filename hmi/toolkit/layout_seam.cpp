// Seam: the layout initialisers of the small landscape and the portrait
// displays are not built yet; until their tables come they set the few
// fields of the layout variable set the shell and the toolkit read today:
// the whole display, the title bar, the volume slider at the right edge and
// its mute area, the direction pad at the foot.
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/layout_init.h"

void gvm_hmi_builtin_layout() {
    int w = 0, h = 0;
    if (const gvm_app_context* ctx = gvm_hmi_get_app_context(); ctx && ctx->screen_width && ctx->screen_height) {
        w = ctx->screen_width;
        h = ctx->screen_height;
    } else {
        gvm_rect16 r{};
        gvm_gdi_get_surface_rect(&r, 0);
        w = r.right - r.left + 1;
        h = r.bottom - r.top + 1;
    }
    auto i16 = [](int v) { return static_cast<int16_t>(v); };
    gvm_layout_set& L = gvm_hmi_layout_set();
    L.DisplayLayout.width = i16(w);
    L.DisplayLayout.height = i16(h);
    L.TitleBarLayout.bar_width = i16(w);
    L.TitleBarLayout.bar_height = 32;
    L.BottomHintLayout.text_width = i16(w);
    auto& volume = L.MapHotAreasLayout;
    volume.knob_top = i16(h / 4);
    volume.knob_bottom = i16(h * 3 / 4);
    volume.knob_height = 12;
    volume.mute_left = i16(w - 40);
    volume.mute_top = i16(h * 3 / 4 + 20);
    volume.mute_right = i16(w - 1);
    volume.mute_bottom = i16(h * 3 / 4 + 50);
    L.Map3DButtonsLayout.pad_x = i16((w - 240) / 2);
    L.Map3DButtonsLayout.pad_y = i16(h - 120);
}

void gvm_hmi_init_layout_240x320() { gvm_hmi_builtin_layout(); }
void gvm_hmi_init_layout_240x400() { gvm_hmi_builtin_layout(); }
void gvm_hmi_init_layout_480x640() { gvm_hmi_builtin_layout(); }
void gvm_hmi_init_layout_320x240() { gvm_hmi_builtin_layout(); }
void gvm_hmi_init_layout_400x240() { gvm_hmi_builtin_layout(); }
void gvm_hmi_init_layout_400x234() { gvm_hmi_builtin_layout(); }
void gvm_hmi_init_layout_480x234() { gvm_hmi_builtin_layout(); }
