// Seam: the layout initialisers of the small landscape and the portrait
// displays are not built yet; they, and every other initialiser before its
// own tables, set the built-in layout values the screens read today: the
// whole display, the volume bar at the right edge, the direction pad at the
// foot.
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/layout_init.h"
#include "hmi/toolkit/layout_vars.h"

namespace {
gvm_layout_vars g_layout{};
}  // namespace

gvm_layout_vars& gvm_hmi_layout() { return g_layout; }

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
    g_layout.width = static_cast<int16_t>(w);
    g_layout.height = static_cast<int16_t>(h);
    g_layout.title_bar_height = 32;
    g_layout.volume_top = static_cast<int16_t>(h / 4);
    g_layout.volume_bottom = static_cast<int16_t>(h * 3 / 4);
    g_layout.volume_knob_height = 12;
    g_layout.mute_area = {w - 40, h * 3 / 4 + 20, w - 1, h * 3 / 4 + 50};
    g_layout.dpad_left = static_cast<int16_t>((w - 240) / 2);
    g_layout.dpad_top = static_cast<int16_t>(h - 120);
}

void gvm_hmi_init_layout_240x320() { gvm_hmi_builtin_layout(); }
void gvm_hmi_init_layout_240x400() { gvm_hmi_builtin_layout(); }
void gvm_hmi_init_layout_480x640() { gvm_hmi_builtin_layout(); }
void gvm_hmi_init_layout_320x240() { gvm_hmi_builtin_layout(); }
void gvm_hmi_init_layout_400x240() { gvm_hmi_builtin_layout(); }
void gvm_hmi_init_layout_400x234() { gvm_hmi_builtin_layout(); }
void gvm_hmi_init_layout_480x234() { gvm_hmi_builtin_layout(); }
