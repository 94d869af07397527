// Seam: the HMI toolkit is not built yet.  There are no resource packs, so
// the skins are the built-in layout below; the image work buffers and the
// pictures in memory are real (the configuration reader, the frame
// conversion and the stand-in buttons use them).
#include <cstdio>
#include <cstring>
#include <memory>

#include "device/card_watch.h"
#include "engine/base/seam_trace.h"
#include "engine/base/surface.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/buttons.h"
#include "hmi/toolkit/layout_vars.h"
#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/memory_pictures.h"
#include "hmi/toolkit/text_buttons.h"
#include "hmi/toolkit/text_input.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"

namespace {
gvm_text_input_state g_text_input{};
gvm_layout_vars g_layout{};
uint8_t* g_bitmap[2] = {};
size_t g_bitmap_size = 0;
int g_resolution_class = 100;
}  // namespace

gvm_text_input_state& gvm_hmi_text_input() { return g_text_input; }
void gvm_hmi_end_text_input() { g_text_input.typed_length = 0; }
void gvm_hmi_show_input_windows() {}
void gvm_hmi_edit_ctlcolor(void*, uint32_t, uintptr_t, intptr_t) {}

gvm_layout_vars& gvm_hmi_layout() { return g_layout; }

int gvm_hmi_alloc_bitmap_buffers() {
    gvm_seam_note("alloc_bitmap_buffers");
    int w = 0, h = 0;
    plat_screen_size(&w, &h);
    size_t size = static_cast<size_t>(w > 0 ? w : 800) * (h > 0 ? h : 480) * 3;
    for (uint8_t*& b : g_bitmap)
        if (!b) {
            b = static_cast<uint8_t*>(AllocMemory(size));
            if (b) g_bitmap_size = size;
        }
    return g_bitmap[0] && g_bitmap[1];
}

void gvm_hmi_free_bitmap_buffers() {
    gvm_seam_note("free_bitmap_buffers");
    for (uint8_t*& b : g_bitmap) {
        gvm_hmi_free(b);
        b = nullptr;
    }
    g_bitmap_size = 0;
}

uint8_t* gvm_hmi_bitmap_buffer(int index) { return index == 0 || index == 1 ? g_bitmap[index] : nullptr; }
size_t gvm_hmi_bitmap_buffer_size() { return g_bitmap_size; }
// The pictures in memory go with the layout; the buttons that named them
// are cleared so that nothing draws a freed handle.
void gvm_hmi_free_layout_bitmap_cache() {
    gvm_seam_note("free_layout_bitmap_cache");
    gvm_hmi_clear_buttons();
    gvm_hmi_free_text_buttons();
    gvm_hmi_picture_free_all();
}
void gvm_hmi_build_car_arrow_table() {}
void gvm_hmi_build_shield_digit_tables() {}
void gvm_hmi_close_resource_pack() { gvm_seam_note("close_resource_pack"); }
void gvm_hmi_close_bitmap_file() { gvm_seam_note("close_bitmap_file"); }

int gvm_hmi_detect_resolution_class(int width, int height) {
    struct size_class {
        int w, h, cls;
    };
    static constexpr size_class k_classes[] = {{240, 320, 0}, {320, 240, 1},  {400, 234, 2}, {480, 234, 3},
                                               {640, 480, 4}, {800, 480, 5},  {480, 272, 6}, {400, 240, 7},
                                               {240, 292, 8}, {480, 640, 10}, {480, 240, 11}};
    if (gvm_app_context* ctx = gvm_hmi_get_app_context()) {
        ctx->screen_width = static_cast<uint16_t>(width);
        ctx->screen_height = static_cast<uint16_t>(height);
    }
    g_resolution_class = 100;
    for (const size_class& c : k_classes)
        if (c.w == width && c.h == height) g_resolution_class = c.cls;
    return g_resolution_class;
}

int gvm_hmi_resolution_class() { return g_resolution_class; }
void gvm_hmi_set_resolution_class(int cls) { g_resolution_class = cls; }
int gvm_hmi_list_style_packs(void*, int* count) {
    if (count) *count = 0;
    return 0;
}
int gvm_hmi_load_colour_schemes(const char*) { return 0; }
void gvm_hmi_sort_colour_schemes() {}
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
}  // namespace

int gvm_hmi_load_portrait_skin(int) {
    gvm_seam_note("load_portrait_skin");
    return load_builtin_skin();
}
int gvm_hmi_load_landscape_skin(int) {
    gvm_seam_note("load_landscape_skin");
    return load_builtin_skin();
}
void gvm_hmi_show_splash(int) {}

// Pictures in memory are drawn; no resource pack is open, so a picture of
// the pack (source 1) is only noted.
int gvm_hmi_draw_bitmap(int x, int y, int width, int height, uintptr_t image, uint32_t colour_key, int surface,
                        int source) {
    if (gvm_hmi_input_suspend > 0) return 0;
    if (source != 1)
        return gvm_hmi_draw_memory_picture(x, y, width, height, static_cast<uint32_t>(image), colour_key, surface);
    char note[96];
    std::snprintf(note, sizeof note, "draw_bitmap %d %d %d %d %lu %d", x, y, width, height,
                  static_cast<unsigned long>(image), surface);
    gvm_seam_note(note);
    return 0;
}
int gvm_hmi_toggle_orientation(int) { return load_builtin_skin(); }
int gvm_hmi_orientation_matches() { return 1; }
