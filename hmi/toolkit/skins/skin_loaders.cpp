// Resolution and orientation switching: which display this is, which
// layout initialiser serves it, and loading a skin for an orientation.
#include "hmi/toolkit/skins/skin_loaders.h"

#include <cstdio>
#include <utility>

#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/display_sizes.h"
#include "hmi/toolkit/layout_init.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "platform/platform.h"

namespace {

constexpr int k_text_unsupported = 214;  // "System don't support the operation!(100)"

constexpr int k_no_class = 100;  // before any display size was recognised

int g_resolution_class = k_no_class;
int g_orientation_change = 0;
bool g_initialised = false;  // some initialiser has set the layouts

bool automatic_orientation() { return gvm_hmi_config().auto_rotation != 0; }

// The stored screen size; before one is stored (no context handed over
// yet), the display surface's size, as the built-in layout takes it.
void screen_size(int* w, int* h) {
    *w = *h = 0;
    if (const gvm_app_context* ctx = gvm_hmi_get_app_context()) {
        *w = ctx->screen_width;
        *h = ctx->screen_height;
    }
    if (*w == 0 || *h == 0) {
        gvm_rect16 r{};
        gvm_gdi_get_surface_rect(&r, 0);
        *w = r.right - r.left + 1;
        *h = r.bottom - r.top + 1;
    }
}

bool is_size(int w, int h, int a, int b) { return (w == a && h == b) || (w == b && h == a); }

int apply_family(bool portrait) {
    int w = 0, h = 0;
    screen_size(&w, &h);
    const gvm_layout_initialiser init = gvm_hmi_choose_layout(portrait, w, h, g_resolution_class);
    if (!init.run) return 0;
    init.run();
    g_initialised = true;
    // The perspective view's labels take the layout's colour (read by the
    // engine from the context when it builds its label styles).
    if (gvm_app_context* ctx = gvm_hmi_get_app_context()) ctx->label_colour_3d = gvm_hmi_label_colour_3d();
    return 1;
}

// The pack's skin, the family's layouts and the user point tables; what a
// failed load leaves is the previous skin's.
int load(int skin, int kind) {
    const bool portrait = kind == GVM_SKIN_KIND_PORTRAIT;
    if (automatic_orientation()) gvm_hmi_detect_resolution_class(0, 0);
    int w = 0, h = 0;
    screen_size(&w, &h);
    // A display no initialiser serves cannot run on layouts never set.
    if (!g_initialised && !gvm_hmi_choose_layout(portrait, w, h, g_resolution_class).run) return 0;
    const char* folder = gvm_hmi_install_folder_path();
    // Without a pack in the resolution folder the layouts still come up,
    // on the built-in values and no skin images.
    const bool pack = gvm_hmi_resource_pack_is_open() || gvm_hmi_resource_pack_exists(folder);
    if (pack) {
        if (const int r = gvm_hmi_load_skin(folder, skin, kind); r != GVM_SKIN_LOADED) {
            // The start-up's message box names no reason: the log does.
            char suffix[16] = {};
            gvm_hmi_format_resolution_suffix(w, h, suffix, sizeof suffix);
            std::fprintf(stderr, "navi: skin %d (%s) of the resource pack %s\\RES%s\\%s: %s (%d)\n", skin,
                         portrait ? "portrait" : "landscape", folder ? folder : "", suffix, GVM_PACK_FILE_NAME,
                         gvm_hmi_skin_load_words(r), r);
            return 0;
        }
        gvm_hmi_set_current_skin_index(skin - 1);
    }
    apply_family(portrait);
    // List geometry built for a former skin or display size follows the
    // new one.
    if (gvm_hmi_list_styles_built()) gvm_hmi_list_build_styles();
    gvm_hmi_invalidate_icon_table();
    if (pack) {
        gvm_hmi_build_icon_table();
        gvm_hmi_build_user_point_sound_table();
        gvm_hmi_build_user_point_icon_table();
        gvm_hmi_set_special_button_images(0, gvm_hmi_skin_image(GVM_SHAPED_BUTTON_IMAGE).handle);
    }
    return 1;
}

int load_for_flag(int skin) {
    const gvm_settings* s = gvm_hmi_get_settings();
    return s && s->portrait ? gvm_hmi_load_portrait_skin(skin) : gvm_hmi_load_landscape_skin(skin);
}

bool display_is_portrait() {
    int w = 0, h = 0;
    plat_screen_size(&w, &h);
    return w <= h;
}

// Whether the layouts have the shape of the orientation asked for: a load
// for a display no family of that orientation serves keeps the old values.
bool layouts_follow(int portrait) {
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    return (D.width <= D.height) == (portrait != 0);
}

// The list geometry from the new values, and the current screen anew.
void relayout_current_screen() {
    gvm_hmi_list_build_styles();
    gvm_hmi_resume_current_screen();
}

}  // namespace

int gvm_hmi_resolution_class() { return g_resolution_class; }
void gvm_hmi_set_resolution_class(int cls) { g_resolution_class = cls; }

int gvm_hmi_detect_resolution_class(int width, int height) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (width == 0 || height == 0) plat_screen_size(&width, &height);
    const int16_t orientation = gvm_hmi_config().orientation;
    if ((orientation == 0 && width > height) || (orientation == 1 && width < height)) std::swap(width, height);
    if (ctx) {
        ctx->screen_width = static_cast<uint16_t>(width);
        ctx->screen_height = static_cast<uint16_t>(height);
    }
    for (const gvm_hmi_display_size& c : GVM_HMI_DISPLAY_SIZES)
        if (c.width == width && c.height == height) g_resolution_class = c.resolution_class;
    return g_resolution_class;
}

gvm_layout_initialiser gvm_hmi_choose_layout(bool portrait, int w, int h, int cls) {
    if (portrait) {
        if (is_size(w, h, 320, 240)) return {"240x320", gvm_hmi_init_layout_240x320};
        if (is_size(w, h, 400, 240)) return {"240x400", gvm_hmi_init_layout_240x400};
        if (is_size(w, h, 640, 480)) return {"480x640", gvm_hmi_init_layout_480x640};
        return {nullptr, nullptr};
    }
    if (is_size(w, h, 320, 240)) return {"320x240", gvm_hmi_init_layout_320x240};
    if (is_size(w, h, 640, 480)) return {"640x480", gvm_hmi_init_layout_640x480};
    if (is_size(w, h, 400, 240)) return {"400x240", gvm_hmi_init_layout_400x240};
    switch (cls) {
        case 2:
            return {"400x234", gvm_hmi_init_layout_400x234};
        case 3:
            return {"480x234", gvm_hmi_init_layout_480x234};
        case 4:
            return {"640x480", gvm_hmi_init_layout_640x480};
        case 5:
            return {"800x480", gvm_hmi_init_layout_800x480};
        case 6:
            return {"480x272", gvm_hmi_init_layout_480x272};
        case 11:
            return {"480x240", gvm_hmi_init_layout_480x240};
        default:
            return {nullptr, nullptr};
    }
}

int gvm_hmi_apply_portrait_layout() { return apply_family(true); }
int gvm_hmi_apply_landscape_layout() { return apply_family(false); }
void gvm_hmi_reset_layout_selection() { g_initialised = false; }

void gvm_hmi_reset_skin_loaders() {
    g_resolution_class = k_no_class;
    g_initialised = false;
    g_orientation_change = 0;
    gvm_hmi_layout_set() = {};
    gvm_hmi_layout_apart() = {};
}

int gvm_hmi_load_portrait_skin(int skin) { return load(skin, GVM_SKIN_KIND_PORTRAIT); }
int gvm_hmi_load_landscape_skin(int skin) { return load(skin, GVM_SKIN_KIND_LANDSCAPE); }

int gvm_hmi_switch_skin(int skin) {
    gvm_settings* s = gvm_hmi_get_settings();
    if (s) s->skin = static_cast<uint16_t>(skin);
    if (!load_for_flag(skin)) return 0;
    relayout_current_screen();
    return 1;
}

int gvm_hmi_toggle_orientation(int skin) {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return 1;
    g_orientation_change = 1;
    const gvm_toolkit_hooks& hooks = gvm_hmi_toolkit_hooks();
    // A skin that cannot be loaded for the new orientation, or a display no
    // layout family of that orientation serves (the layouts keep the old
    // shape), refuses the rotation as the display would: turning under the
    // old layouts would draw them on a screen of the other shape.
    const int loaded = load_for_flag(skin) && layouts_follow(s->portrait);
    const int rotated = loaded && hooks.rotate_display ? hooks.rotate_display(s->portrait, 0) : loaded;
    if (rotated) {
        gvm_gdi_rotate_surfaces(s->portrait ? 0 : 1);
        if (hooks.store_surface_sizes) hooks.store_surface_sizes();
        if (hooks.orientation_to_engine) hooks.orientation_to_engine();
        relayout_current_screen();
        g_orientation_change = 0;
        return 1;
    }
    s->portrait = s->portrait ? 0 : 1;
    // Refused before the display was asked, the layouts still have the old
    // orientation's shape.  A display the system turned already (its turn
    // is what asked for this toggle) goes back to that shape before the old
    // skin is loaded again, whose screen size is then the display's.
    if (!loaded && hooks.rotate_display && display_is_portrait() != (s->portrait != 0))
        hooks.rotate_display(s->portrait, 0);
    load_for_flag(skin);
    gvm_hmi_warning_box(gvm_hmi_ui_text(k_text_unsupported));
    return 1;
}

int gvm_hmi_is_portrait() {
    const int16_t orientation = gvm_hmi_config().orientation;
    if (orientation == 0) return 1;
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    return orientation == -1 && D.width <= D.height ? 1 : 0;
}

int gvm_hmi_orientation_matches() { return (display_is_portrait() ? 1 : 0) == gvm_hmi_is_portrait() ? 1 : 0; }

int gvm_hmi_orientation_change_flag() { return g_orientation_change; }
void gvm_hmi_clear_orientation_change_flag() { g_orientation_change = 0; }

void gvm_hmi_reload_skin_and_colours() {
    const gvm_settings* s = gvm_hmi_get_settings();
    gvm_hmi_switch_skin(s ? s->skin : 1);
    gvm_hmi_load_colour_schemes(gvm_hmi_install_folder_path());
    gvm_hmi_load_selected_style_pack();
}

void gvm_hmi_warning_box(const char16_t* text) { gvm_hmi_message_box(gvm_hmi_get_main_window(), text, u"Warning", 0); }
