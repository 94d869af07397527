// Seam: the layout initialisers, colour schemes, the recogniser and text
// input are not built yet.  A skin load takes the skin from the resource
// pack when the resolution folder has one, and the layout values stay the
// built-in ones below.
#include <cstdio>
#include <cstring>
#include <memory>

#include "device/card/card_watch.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/seam_trace.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/display_sizes.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/layout_vars.h"
#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/packs/memory_pictures.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_buttons.h"
#include "platform/platform.h"

namespace {
gvm_text_input_state g_text_input{};
gvm_layout_vars g_layout{};
int g_resolution_class = 100;
}  // namespace

gvm_text_input_state& gvm_hmi_text_input() { return g_text_input; }
void gvm_hmi_end_text_input() { g_text_input.typed_length = 0; }
void gvm_hmi_show_input_windows() {}
void gvm_hmi_edit_ctlcolor(void*, uint32_t, uintptr_t, intptr_t) {}

gvm_layout_vars& gvm_hmi_layout() { return g_layout; }

void gvm_hmi_close_bitmap_file() { gvm_seam_note("close_bitmap_file"); }

int gvm_hmi_detect_resolution_class(int width, int height) {
    if (gvm_app_context* ctx = gvm_hmi_get_app_context()) {
        ctx->screen_width = static_cast<uint16_t>(width);
        ctx->screen_height = static_cast<uint16_t>(height);
    }
    g_resolution_class = 100;
    for (const gvm_hmi_display_size& c : GVM_HMI_DISPLAY_SIZES)
        if (c.width == width && c.height == height) g_resolution_class = c.resolution_class;
    return g_resolution_class;
}

int gvm_hmi_resolution_class() { return g_resolution_class; }
void gvm_hmi_set_resolution_class(int cls) { g_resolution_class = cls; }
int gvm_hmi_load_handwriting_recognizer() {
    gvm_seam_note("load_handwriting_recognizer");
    return 0;
}
void gvm_hmi_unload_handwriting_recognizer() { gvm_seam_note("unload_handwriting_recognizer"); }

// The built-in layout: the whole display, the volume bar at the right edge.
namespace {
int load_builtin_skin() {
    gvm_rect16 r{};
    gvm_gdi_get_surface_rect(&r, 0);
    int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    g_layout.width = static_cast<int16_t>(w);
    g_layout.height = static_cast<int16_t>(h);
    g_layout.title_bar_height = 32;
    g_layout.volume_top = static_cast<int16_t>(h / 4);
    g_layout.volume_bottom = static_cast<int16_t>(h * 3 / 4);
    g_layout.volume_knob_height = 12;
    g_layout.mute_area = {w - 40, h * 3 / 4 + 20, w - 1, h * 3 / 4 + 50};
    g_layout.dpad_left = static_cast<int16_t>((w - 240) / 2);
    g_layout.dpad_top = static_cast<int16_t>(h - 120);
    return 1;
}

// The skin of the pack, when the resolution folder has one, with what a
// successful load sets up besides the layout: the skin index, the user
// point tables and the shaped button's image.
int load_skin(int skin, uint32_t kind) {
    const char* folder = gvm_hmi_install_folder_path();
    if (gvm_hmi_resource_pack_is_open() || gvm_hmi_resource_pack_exists(folder)) {
        if (const int r = gvm_hmi_load_skin(folder, skin, static_cast<int>(kind)); r != GVM_SKIN_LOADED) {
            // The start-up's message box names no reason: the log does.
            char suffix[16] = {};
            gvm_rect16 rect{};
            gvm_gdi_get_surface_rect(&rect, 0);
            gvm_hmi_format_resolution_suffix(rect.right - rect.left + 1, rect.bottom - rect.top + 1, suffix,
                                             sizeof suffix);
            std::fprintf(stderr, "navi: skin %d (%s) of the resource pack %s\\RES%s\\BrenvoraNaviMain.dll: %s (%d)\n",
                         skin, kind == GVM_SKIN_KIND_PORTRAIT ? "portrait" : "landscape", folder ? folder : "", suffix,
                         gvm_hmi_skin_load_words(r), r);
            return 0;
        }
        gvm_hmi_set_current_skin_index(skin - 1);
        gvm_hmi_build_user_point_sound_table();
        gvm_hmi_build_user_point_icon_table();
        gvm_hmi_set_special_button_images(0, gvm_hmi_skin_image(GVM_SHAPED_BUTTON_IMAGE).handle);
    }
    return load_builtin_skin();
}
}  // namespace

int gvm_hmi_load_portrait_skin(int skin) {
    gvm_seam_note("load_portrait_skin");
    return load_skin(skin, GVM_SKIN_KIND_PORTRAIT);
}
int gvm_hmi_load_landscape_skin(int skin) {
    gvm_seam_note("load_landscape_skin");
    return load_skin(skin, GVM_SKIN_KIND_LANDSCAPE);
}

int gvm_hmi_toggle_orientation(int) {
    gvm_seam_note("toggle_orientation");
    return load_builtin_skin();
}
int gvm_hmi_orientation_matches() { return gvm_seam_answer("orientation_matches", 1); }

// The map drawing's icons and plates: no icon set or plate pictures yet, so
// every POI is a small filled disc (larger in nearer perspective bands) and
// a route-number plate on 800 x 480 is a plain framed plate of its width
// class; the 3D labels take one constant colour.
namespace {
constexpr uint32_t k_poi_colour = 0x002040E0;  // 0x00BBGGRR: red
constexpr uint32_t k_poi_outline = 0x00FFFFFF;
constexpr uint32_t k_label_colour_3d = 0x00F73200;
constexpr int k_plate_class = 5;  // 800 x 480
constexpr int32_t k_plate_height = 35;
// Plates for up to 4, 8, 12 and 16 characters, and for more.
constexpr int32_t k_plate_widths[] = {92, 172, 252, 332, 412};
// Styles 0 and 1 are the green expressway plates, the others red.
constexpr uint32_t k_plate_fill[2] = {0x00308000, 0x002020C0};
}  // namespace

int gvm_hmi_draw_poi_icon(int32_t x, int32_t y, int32_t, int32_t band, int32_t slot) {
    const int32_t r = 4 + (band >= 0 && band <= 2 ? band : 2);
    constexpr int k_points = 12;
    // Cosines of 0, 30, ... 330 degrees in 1/1024.
    constexpr int32_t k_cos[k_points] = {1024, 887, 512, 0, -512, -887, -1024, -887, -512, 0, 512, 887};
    int32_t pts[2 * k_points];
    for (int i = 0; i < k_points; ++i) {
        pts[2 * i] = x + r * k_cos[i] / 1024;
        pts[2 * i + 1] = y - r * k_cos[(i + 9) % k_points] / 1024;
    }
    gvm_gdi_fill_polygon_plain(pts, k_points, k_poi_outline, 1, k_poi_colour, slot);
    return 1;
}

int gvm_hmi_draw_road_shield_background(int32_t x, int32_t y, int32_t style, int32_t chars, int32_t slot) {
    if (gvm_hmi_resolution_class() != k_plate_class) return -1;
    const int32_t width_class = chars <= 4 ? 0 : chars <= 8 ? 1 : chars <= 12 ? 2 : chars <= 16 ? 3 : 4;
    const uint32_t fill = k_plate_fill[style == 0 || style == 1 ? 0 : 1];
    gvm_gdi_draw_rect(x, y, x + k_plate_widths[width_class] - 1, y + k_plate_height - 1, 2, 0x00FFFFFF, fill, slot);
    return 1;
}

uint32_t gvm_hmi_label_colour_3d() { return k_label_colour_3d; }
