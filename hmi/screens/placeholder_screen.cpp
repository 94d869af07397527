#include "hmi/screens/placeholder_screen.h"

#include <map>

#include "engine/base/surface.h"
#include "hmi/screens/settings_screens.h"
#include "shell/records.h"
#include "shell/screens.h"
#include "shell/shell_state.h"

namespace {
std::map<int32_t, int32_t>& callers()
{
    static std::map<int32_t, int32_t> c;
    return c;
}

// Digits 0-9 in a 5 x 7 grid, one row a byte, bit 4 the leftmost column.
constexpr uint8_t k_digits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};

constexpr uint16_t k_background = 0x2124;  // dark grey
constexpr uint16_t k_ink = 0xFFFF;

void draw_id(uint16_t* px, int w, int h, uint32_t id)
{
    for (int i = 0; i < w * h; ++i)
        px[i] = k_background;
    char text[12];
    int n = 0;
    do {
        text[n++] = static_cast<char>('0' + id % 10);
        id /= 10;
    } while (id && n < 11);
    int scale = w / (n * 6 + 2);
    if (scale > 8) scale = 8;
    if (scale < 1) scale = 1;
    int x0 = (w - n * 6 * scale) / 2, y0 = (h - 7 * scale) / 2;
    for (int c = 0; c < n; ++c) {
        const uint8_t* glyph = k_digits[text[n - 1 - c] - '0'];
        for (int row = 0; row < 7 * scale; ++row)
            for (int col = 0; col < 5 * scale; ++col) {
                int x = x0 + (c * 6) * scale + col, y = y0 + row;
                if (x < 0 || y < 0 || x >= w || y >= h)
                    continue;
                if (glyph[row / scale] & (0x10 >> (col / scale)))
                    px[y * w + x] = k_ink;
            }
    }
}

bool is_tap(const gvm_input_event* ev) { return ev->type == GVM_INPUT_PEN_UP || (ev->type == GVM_INPUT_KEY && ev->key == 0); }
bool is_escape(const gvm_input_event* ev) { return ev->type == GVM_INPUT_KEY && ev->key == 1; }
}  // namespace

int32_t gvm_placeholder_caller(int32_t id)
{
    auto it = callers().find(id);
    return it == callers().end() ? -1 : it->second;
}

void gvm_placeholder_set_caller(int32_t id, int32_t caller) { callers()[id] = caller; }

void gvm_placeholder_draw(const gvm_screen* record)
{
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    int slot = ctx ? ctx->screen_slot : 2;
    gvm_rect16 r{};
    gvm_gdi_get_surface_rect(&r, slot);
    uint16_t* px = gvm_gdi_get_surface_pixels(slot);
    if (!px)
        return;
    draw_id(px, r.right - r.left + 1, r.bottom - r.top + 1, record->id);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

int32_t gvm_placeholder_input(gvm_input_event* ev)
{
    int32_t self = gvm_hmi_get_current_screen();
    if (self == GVM_SCREEN_DISCLAIMER) {
        if (is_escape(ev)) {
            gvm_hmi_exit_save = 0;
            return -1;
        }
        return is_tap(ev) ? gvm_hmi_goto_main_map() : self;
    }
    if (self == GVM_SCREEN_MAIN_MAP)
        return is_tap(ev) ? gvm_hmi_goto_screen(self, GVM_SCREEN_MAIN_MENU) : self;
    if (!is_tap(ev) && !is_escape(ev))
        return self;
    int32_t caller = gvm_placeholder_caller(self);
    if (caller <= 0 || !gvm_hmi_get_screen_record(caller))
        return gvm_hmi_goto_main_map();
    return gvm_hmi_goto_screen(self, caller);
}

void gvm_placeholder_enter() {}
void gvm_placeholder_enter_from(int32_t, int32_t) {}

void gvm_placeholder_resume(int32_t caller)
{
    int32_t self = gvm_hmi_get_current_screen();
    // Returning from a screen this one opened keeps the original caller.
    if (gvm_placeholder_caller(caller) != self)
        gvm_placeholder_set_caller(self, caller);
}

int gvm_placeholder_pen_hook(gvm_input_event*, const gvm_screen*) { return 0; }
void gvm_placeholder_layout() {}
