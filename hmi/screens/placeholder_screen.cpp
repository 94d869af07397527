// The handlers of every screen whose own handlers are not written yet: a
// title bar with the system name and the screen id, the version texts, and
// one button back.
#include "hmi/screens/placeholder_screen.h"

#include <iterator>
#include <map>

#include "engine/base/raster/gdi.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "hmi/toolkit/widgets/text_buttons.h"

namespace {

constexpr int k_size_code = 2;
constexpr uint32_t k_background = 0x302820;
constexpr uint32_t k_title_bar = 0x5A3A10;
constexpr uint32_t k_title_ink = 0xFFFFFF;
constexpr uint32_t k_body_ink = 0xE0E0E0;
constexpr int k_ui_version_info = 307;

// Stand-in labels until the resource packs carry the button pictures.
constexpr const char16_t* k_back = u"返回";

std::map<int32_t, int32_t>& callers() {
    static std::map<int32_t, int32_t> c;
    return c;
}

// The buttons of the screen laid out last: its id, its list, the button
// under the last pen-down (-1 none).
struct placeholder_layout {
    int32_t screen = GVM_SCREEN_NONE;
    gvm_button_list list{0, nullptr};
    uint32_t first_image = 0;
    int pen_down = -1;
    bool pressed = false;  // a pen-down reached this screen: a release alone (the rest of a press that
                           // opened it) does nothing
};
placeholder_layout g_layout;

bool is_dialog(int32_t id) { return id == GVM_SCREEN_CONFIRM_BOX || id == GVM_SCREEN_MESSAGE_BOX; }

int title_height() { return gvm_hmi_font_pixel_size(k_size_code) + 14; }

gvm_rect button_rect(int index_from_right) {
    const auto& L = gvm_hmi_layout_set().DisplayLayout;
    const int w = L.width / 5, h = gvm_hmi_font_pixel_size(k_size_code) + 20;
    const int right = L.width - 16 - index_from_right * (w + 24);
    const int bottom = L.height - 16;
    return {right - w + 1, bottom - h + 1, right, bottom};
}

void layout_for(int32_t self) {
    gvm_hmi_clear_buttons();
    g_layout = {};
    g_layout.screen = self;
    g_layout.list = {1, gvm_hmi_button(0)};
    gvm_hmi_init_text_button(gvm_hmi_button(0), button_rect(0), k_back);
    g_layout.first_image = gvm_hmi_button(0)->images[0];
}

// Another screen (the message box) may have laid out its buttons since.
void ensure_layout(int32_t self) {
    if (g_layout.screen != self || gvm_hmi_button(0)->images[0] != g_layout.first_image) layout_for(self);
}

void draw_title_bar(int slot) {
    const auto& L = gvm_hmi_layout_set().DisplayLayout;
    const int h = title_height();
    // The fill leaves out its bottom row: rows 0 to h - 1.
    gvm_gdi_draw_rect(0, 0, L.width - 1, h, 0, k_title_bar, k_title_bar, slot);
    char16_t id[12] = {};
    gvm_hmi_swprintf(id, std::size(id), u"%u", static_cast<uint32_t>(g_layout.screen));
    int w = 0;
    gvm_hmi_text_extent(k_size_code, id, &w, nullptr);
    const gvm_rect id_box{L.width - 12 - w, 0, L.width - 1, h - 1};
    // The name takes the bar up to the id (half the bar cut it on the
    // narrow displays).
    const gvm_rect name_box{8, 0, id_box.left - 9, h - 1};
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_Y, &name_box, gvm_hmi_ui_text(GVM_UI_TEXT_SYSTEM_NAME), k_title_ink, -1,
                             k_size_code, slot);
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_Y, &id_box, id, k_title_ink, -1, k_size_code, slot);
}

void draw_body(int slot) {
    const auto& L = gvm_hmi_layout_set().DisplayLayout;
    const int line = gvm_hmi_font_pixel_size(k_size_code) + 10;
    int y = title_height() + line;
    for (int entry : {k_ui_version_info, GVM_UI_TEXT_BUILD_LABEL}) {
        const gvm_rect box{0, y, L.width - 1, y + line - 1};
        gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X, &box, gvm_hmi_ui_text(entry), k_body_ink, -1, k_size_code, slot);
        y += line;
    }
}

int32_t back_to_caller(int32_t self) {
    const int32_t caller = gvm_placeholder_caller(self);
    if (caller <= 0 || !gvm_hmi_get_screen_record(caller)) return gvm_hmi_goto_main_map();
    return gvm_hmi_goto_screen(self, caller);
}

int32_t on_pen_up(int32_t self, const gvm_input_event* ev) {
    const int down = g_layout.pen_down;
    g_layout.pen_down = -1;
    if (!g_layout.pressed) return self;
    g_layout.pressed = false;
    const int hit = gvm_hmi_hit_test_buttons(&g_layout.list, ev);
    gvm_hmi_reset_button_states(&g_layout.list);
    if (down >= 0) return hit == down ? back_to_caller(self) : self;
    // A tap away from every button stands for the button.
    return hit < 0 ? back_to_caller(self) : self;
}

}  // namespace

int32_t gvm_placeholder_caller(int32_t id) {
    auto it = callers().find(id);
    return it == callers().end() ? -1 : it->second;
}

void gvm_placeholder_set_caller(int32_t id, int32_t caller) { callers()[id] = caller; }

void gvm_placeholder_draw(const gvm_screen* record) {
    ensure_layout(static_cast<int32_t>(record->id));
    const int slot = gvm_hmi_screen_slot();
    if (gvm_hmi_is_full_redraw()) {
        gvm_gdi_fill_surface(k_background & 0xFF, (k_background >> 8) & 0xFF, k_background >> 16, slot);
        draw_title_bar(slot);
        draw_body(slot);
    }
    gvm_hmi_draw_buttons(&g_layout.list);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

int32_t gvm_placeholder_input(gvm_input_event* ev) {
    const int32_t self = gvm_hmi_get_current_screen();
    ensure_layout(self);
    switch (ev->type) {
        case GVM_INPUT_PEN_DOWN:
            g_layout.pen_down = gvm_hmi_hit_test_buttons(&g_layout.list, ev);
            g_layout.pressed = true;
            if (g_layout.pen_down >= 0) gvm_hmi_press_button(g_layout.pen_down, &g_layout.list);
            return self;
        case GVM_INPUT_PEN_UP:
            return on_pen_up(self, ev);
        case GVM_INPUT_KEY:
            if (ev->key == 0 || ev->key == 1) return back_to_caller(self);
            return self;
        default:
            return self;
    }
}

void gvm_placeholder_enter() { layout_for(gvm_hmi_get_current_screen()); }
// Opened through its record's enter-from, the screen goes back to that caller.
void gvm_placeholder_enter_from(int32_t caller, int32_t) {
    gvm_placeholder_set_caller(gvm_hmi_get_current_screen(), caller);
}

void gvm_placeholder_resume(int32_t caller) {
    const int32_t self = gvm_hmi_get_current_screen();
    layout_for(self);
    // Returning from a screen this one opened keeps the original caller, and
    // a closing dialog is never a caller.
    if (!is_dialog(caller) && gvm_placeholder_caller(caller) != self) gvm_placeholder_set_caller(self, caller);
}

int gvm_placeholder_pen_hook(gvm_input_event*, const gvm_screen*) { return 0; }
void gvm_placeholder_layout() { layout_for(gvm_hmi_get_current_screen()); }
