// Redrawing the current screen and presenting finished frames at 16, 24 and
// 32 bits.
#include <vector>

#include "engine/base/raster/surface.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/3d/transitions.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/screens/window_output.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/busy.h"

// Draws the current screen through its record's draw handler and sends finished RGB565 frames to
// the window. A redraw passes the pen check and the nesting counter, then raises the full-redraw
// flag if the screen differs from the last one drawn; draw handlers read that flag to decide
// whether backgrounds are due. Presentation is a separate path: at a depth of 16 the surface is
// presented directly, at 24 or 32 it is first expanded into a temporary buffer.
uint32_t gvm_hmi_pen_up_seen = 1;
uint32_t gvm_hmi_exit_save = 1;

namespace {
int8_t g_full_redraw = 0;
// Starts at the unsigned form of -1, so the first real screen drawn counts as a change and gets a
// full redraw.
uint32_t g_last_drawn = static_cast<uint32_t>(-1);
int16_t g_nesting = 0;

bool drawn_from_inside_a_draw(int32_t id) { return id == GVM_SCREEN_NAME_SEARCH_HINT || id == GVM_SCREEN_MESSAGE_BOX; }
}  // namespace

int gvm_hmi_is_full_redraw() { return g_full_redraw; }

void gvm_hmi_set_full_redraw(int value) {
    g_full_redraw = static_cast<int8_t>(value);
    if (value == 1) gvm_hmi_reset_button_cache();
}

void gvm_hmi_redraw_screen() {
    const gvm_config& cfg = gvm_hmi_config();
    // With strict_press on, redraws are dropped while the flag is 0; it starts at 1, so the first
    // one passes.
    if (cfg.strict_press != 0 && gvm_hmi_pen_up_seen == 0) return;
    int32_t id = gvm_hmi_get_current_screen();
    bool nested_ok = drawn_from_inside_a_draw(id);
    if (nested_ok) {
        g_nesting = 0;
    } else {
        // A draw handler that asks for a redraw of an ordinary screen comes back here with the
        // counter at 1 and is turned away, which stops endless recursion.
        if (g_nesting > 0) return;
        g_nesting++;
    }
    if (const gvm_screen* r = gvm_hmi_get_screen_record(id)) {
        // The flag must go up before the draw handler runs. Nothing in this function lowers it
        // again.
        if (r->id != g_last_drawn) {
            g_last_drawn = r->id;
            gvm_hmi_set_full_redraw(1);
        }
        if (r->draw) r->draw(r);
        gvm_hmi_show_input_windows();
        gvm_hmi_hide_busy();
    } else {
        gvm_hmi_hide_busy();
    }
    // The current screen is asked for again because the handler may have switched it. A message
    // box drawn inside another draw leaves the counter at 0, so the outer call must not take it
    // below zero.
    if (drawn_from_inside_a_draw(gvm_hmi_get_current_screen()))
        g_nesting = 0;
    else if (g_nesting > 0)
        g_nesting--;
    // Integer division: debug values 10 to 19 turn the overlay on.
    if (cfg.debug / 10 == 1)
        if (const auto overlay = gvm_hmi_toolkit_hooks().debug_overlay) overlay(0);
}

// Goes around the pen check, the nesting counter and the change-of-screen test, so the full-redraw
// flag stays as it was.
void gvm_hmi_draw_current_and_wait() {
    if (const gvm_screen* r = gvm_hmi_get_screen_record(gvm_hmi_get_current_screen()); r && r->draw) r->draw(r);
    gvm_hmi_sleep(200);
}

// --- frame presentation ----------------------------------------------------

int gvm_hmi_device_color_depth() {
    int bits = gvm_hmi_window_bits_per_pixel();
    return bits == 24 || bits == 32 ? bits : 16;
}

int gvm_hmi_color_depth() {
    int d = gvm_hmi_config().colour_depth;
    return d != 0 ? d : gvm_hmi_device_color_depth();
}

// Writes blue, green, red, so dst needs 3 bytes a pixel. The low bits stay zero: 0xFFFF becomes F8
// FC F8, not FF FF FF.
void gvm_hmi_rgb565_to_rgb24(uint8_t* dst, const uint16_t* src, int width, int height) {
    for (long i = 0, n = static_cast<long>(width) * height; i < n; ++i) {
        uint16_t p = src[i];
        *dst++ = static_cast<uint8_t>((p << 3) & 0xFF);
        *dst++ = static_cast<uint8_t>((p >> 3) & 0xFC);
        *dst++ = static_cast<uint8_t>((p >> 8) & 0xF8);
    }
}

void gvm_hmi_rgb565_to_rgb32(uint8_t* dst, const uint16_t* src, int width, int height) {
    for (long i = 0, n = static_cast<long>(width) * height; i < n; ++i) {
        uint16_t p = src[i];
        *dst++ = static_cast<uint8_t>((p << 3) & 0xFF);
        *dst++ = static_cast<uint8_t>((p >> 3) & 0xFC);
        *dst++ = static_cast<uint8_t>((p >> 8) & 0xF8);
        *dst++ = 0;
    }
}

// The conversion buffer is sized from the frame itself, at 4 bytes a pixel
// for 32-bit output: the image work buffer of 3 bytes a pixel is too small
// for a 32-bit frame.
void gvm_hmi_present_frame_24(const uint16_t* pixels, int width, int height) {
    int depth = gvm_hmi_color_depth();
    if ((depth != 24 && depth != 32) || !pixels || width <= 0 || height <= 0) return;
    int bpp = depth / 8;
    std::vector<uint8_t> buf(static_cast<size_t>(width) * height * bpp);
    if (depth == 24)
        gvm_hmi_rgb565_to_rgb24(buf.data(), pixels, width, height);
    else
        gvm_hmi_rgb565_to_rgb32(buf.data(), pixels, width, height);
    gvm_hmi_window_blit(buf.data(), width, height, depth);
}

void gvm_hmi_present_frame(int slot, int unused) {
    (void)unused;
    gvm_settings* s = gvm_hmi_get_settings();
    if (gvm_3d_is_ready() && s && s->transition_effects) gvm_3d_run_transition();
    if (gvm_hmi_color_depth() == 16) {
        gvm_gdi_present_surface(slot, 0);
        return;
    }
    gvm_rect16 rect{};
    gvm_gdi_get_surface_rect(&rect, slot);
    // The rectangle's edges are inclusive: left 0 and right 479 make a width of 480.
    int w = rect.right - rect.left + 1;
    int h = rect.bottom - rect.top + 1;
    // The surface's own size, not the screen's: the pixels are read in
    // rows of the surface's width and must not be read past its end.
    gvm_hmi_present_frame_24(gvm_gdi_get_surface_pixels(slot), w, h);
}
