// Surface table, trigonometry tables, orientation swap and display set-up.
#include "engine/base/raster/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/base/fonts/font_setup.h"
#include "platform/platform.h"

namespace {

struct display_params {
    uint16_t width = 240;
    uint16_t height = 320;
    plat_window* window = nullptr;
};

// What showing a surface needs between start-up and shutdown: the window the
// frames go to, taken from the display parameters when the surfaces are made.
struct device_contexts {
    plat_window* window = nullptr;
};

display_params g_display;
char g_layout[GVM_GDI_LAYOUT_LENGTH + 1] = "2110";
gvm_gdi_surface_table* g_table = nullptr;
device_contexts g_dc;

// Degree-to-radian factor with pi taken as 3.141592654, as the tables have
// always been built; the truncated entries depend on it.
constexpr double k_quarter_degree_to_radian = 0.25 * 0.017453292522222223;

bool slot_in_table(int slot) { return slot >= 0 && slot < GVM_GDI_SLOT_COUNT && g_table; }

// A buffer big enough for the slot in either orientation: the visible rows
// plus both pairs of guard rows, whichever side ends up as the width.
size_t buffer_pixels_for(uint16_t w, uint16_t h) {
    size_t a = (size_t(h) + 2 * GVM_GDI_GUARD_ROWS) * w;
    size_t b = (size_t(w) + 2 * GVM_GDI_GUARD_ROWS) * h;
    return std::max(a, b);
}

void set_slot_shape(gvm_gdi_surface_slot& s, uint16_t w, uint16_t h) {
    s.width = w;
    s.height = h;
    s.stride = uint16_t(2 * w);
}

void allocate_slot(gvm_gdi_surface_slot& s, uint32_t w, uint32_t h) {
    // The stride is a u16: a width above 32767 cannot be described.
    if (w > 0x7FFF || h > 0xFFFF) return;
    set_slot_shape(s, uint16_t(w), uint16_t(h));
    size_t n = buffer_pixels_for(s.width, s.height);
    if (n == 0) return;
    s.pixels = new (std::nothrow) uint16_t[n]();
}

}  // namespace

gvm_gdi_surface_table* gvm_gdi_surface_table_get() { return g_table; }

const gvm_gdi_surface_slot* gvm_gdi_drawable_slot(int slot) {
    if (slot < 1 || slot >= GVM_GDI_SLOT_COUNT || !g_table) return nullptr;
    const gvm_gdi_surface_slot* s = &g_table->slots[slot];
    return s->pixels ? s : nullptr;
}

size_t gvm_gdi_slot_buffer_pixels(int slot) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!s) return 0;
    // The buffer was sized for the shape at creation; a swap keeps the size.
    return buffer_pixels_for(s->width, s->height);
}

void gvm_gdi_set_display(uint16_t width, uint16_t height, plat_window* window) {
    g_display.width = width;
    g_display.height = height;
    g_display.window = window;
}

const char* gvm_gdi_set_surface_layout(const char* text) {
    if (!text || std::strlen(text) != GVM_GDI_LAYOUT_LENGTH) return g_layout;
    std::memcpy(g_layout, text, GVM_GDI_LAYOUT_LENGTH);
    return g_layout;
}

void gvm_gdi_build_sine_table(int32_t* table) {
    for (int i = 0; i < GVM_GDI_TRIG_STEPS; ++i) table[i] = int32_t(std::sin(i * k_quarter_degree_to_radian) * 1024.0);
}

void gvm_gdi_build_cosine_table(int32_t* table) {
    for (int i = 0; i < GVM_GDI_TRIG_STEPS; ++i) table[i] = int32_t(std::cos(i * k_quarter_degree_to_radian) * 1024.0);
}

void gvm_gdi_open_device_contexts() { g_dc.window = g_display.window; }

void gvm_gdi_close_device_contexts() { g_dc.window = nullptr; }

gvm_gdi_surface_table* gvm_gdi_create_surfaces(uint16_t width, uint16_t height) {
    // A second start-up replaces the table instead of losing the first one.
    if (g_table) gvm_gdi_free_surfaces();
    gvm_gdi_open_device_contexts();
    auto* t = new (std::nothrow) gvm_gdi_surface_table();
    if (!t) return nullptr;
    t->slots[0].width = width;
    t->slots[0].height = height;
    for (int slot = 1; slot < GVM_GDI_SLOT_COUNT; ++slot) {
        if (g_layout[slot - 1] == '0') continue;
        uint32_t scale = slot == 1 ? 2 : 1;
        allocate_slot(t->slots[slot], width * scale, height * scale);
    }
    gvm_gdi_build_sine_table(t->sine);
    gvm_gdi_build_cosine_table(t->cosine);
    g_table = t;
    return t;
}

void gvm_gdi_free_surfaces() {
    if (g_table) {
        for (auto& s : g_table->slots) delete[] s.pixels;
        delete g_table;
        g_table = nullptr;
    }
    gvm_gdi_close_device_contexts();
}

void gvm_gdi_startup() {
    gvm_gdi_create_surfaces(g_display.width, g_display.height);
    // Each font or dictionary that fails to load leaves only itself missing;
    // its users check for it.
    gvm_gdi_load_fonts();
}

void gvm_gdi_shutdown() {
    gvm_gdi_free_fonts();
    gvm_gdi_free_surfaces();
}

void gvm_gdi_set_orientation(int landscape) {
    if (!g_table) return;
    uint16_t w = g_table->slots[0].width;
    uint16_t h = g_table->slots[0].height;
    if (landscape && w > h) return;
    if (!landscape && w < h) return;
    // The buffers stay; they were sized for both shapes at creation.
    for (auto& s : g_table->slots) set_slot_shape(s, s.height, s.width);
}

void gvm_gdi_rotate_surfaces(int landscape) { gvm_gdi_set_orientation(landscape); }

void gvm_gdi_surface_rect(int slot, uint16_t* left, uint16_t* top, uint16_t* right, uint16_t* bottom) {
    if (!slot_in_table(slot)) return;
    const gvm_gdi_surface_slot& s = g_table->slots[slot];
    *left = 0;
    *top = 0;
    *right = uint16_t(s.width - 1);
    *bottom = uint16_t(s.height - 1);
}

void gvm_gdi_get_surface_rect(gvm_rect16* rect, int slot) {
    if (!rect) return;
    gvm_gdi_surface_rect(slot, &rect->left, &rect->top, &rect->right, &rect->bottom);
}

uint16_t* gvm_gdi_get_surface_pixels(int slot) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!s) return nullptr;
    return s->pixels + GVM_GDI_GUARD_ROWS * size_t(s->width);
}

uint16_t* gvm_gdi_surface_pixels(int slot) { return gvm_gdi_get_surface_pixels(slot); }

void gvm_gdi_surface_updated(int) {}

void gvm_gdi_set_user_word(uint32_t value, int index) {
    if (!g_table || index < 0 || index >= GVM_GDI_USER_WORDS) return;
    g_table->user_words[index] = value;
}

uint32_t gvm_gdi_get_user_word(int index) {
    if (!g_table || index < 0 || index >= GVM_GDI_USER_WORDS) return 0;
    return g_table->user_words[index];
}

void gvm_gdi_present_surface(int slot, int) { gvm_gdi_blit_to_window(slot); }

void gvm_gdi_blit_to_window(int slot) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!s) return;
    gvm_gdi_blit_bits_to_window(gvm_gdi_get_surface_pixels(slot), s->width, s->height);
}

void gvm_gdi_blit_bits_to_window(const uint16_t* pixels, int width, int height) {
    if (!pixels || width < 1 || height < 1 || !g_dc.window) return;
    plat_present(g_dc.window, 0, 0, width, height, pixels, size_t(width) * sizeof(uint16_t));
}
