// The version text (the map data's version and its service-pack label) and
// the about screen 770605, which shows it under the program's version.  No
// screen of the program opens the about screen; a caller must go through
// its enter-from, whose caller its back button returns to.
#include <iterator>

#include "engine/base/text/text_encoding.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

constexpr int32_t k_screen = GVM_SCREEN_ABOUT;
enum : int { k_back, k_map, k_button_count };

// The parameter that adds the program's version number line.
constexpr int32_t k_with_version_number = 999;
// Skin images: back and map of the title bar (the main menu's), and the
// title band of the about screen.
constexpr int k_back_image = 11848;
constexpr int k_map_image = 11816;
constexpr int k_title_image = 18040;
// UI texts: the version number ("5.0 版"), the build label (the version
// mark) and the three further lines.
constexpr int k_ui_version_number = 157;
constexpr int k_ui_further_lines[] = {160, 161, 162};
// The first line place stands 15 pixels below the title bar and the `top`
// gap.
constexpr int k_first_line_gap = 15;

constexpr int32_t k_effect_map = 3, k_effect_sub_screen = 6;

struct about_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = GVM_SCREEN_MAIN_MAP;
    int32_t param = 0;
    int focus = 0;
    int pressed = -1;
};
about_state g;

void draw_now() { gvm_hmi_about_draw(nullptr); }

gvm_rect line_box(int x, int y) {
    const auto& L = gvm_hmi_layout_set().AboutLayout;
    return {x, y, x + L.line_width - 1, y + L.line_height - 1};
}

// Line place i: at line_x[i] (line_x[4] for 4 and 5), spaced evenly down to
// the bottom margins.
gvm_rect line_place(int i) {
    const gvm_layout_set& S = gvm_hmi_layout_set();
    const auto& L = S.AboutLayout;
    const int bar = S.TitleBarLayout.bar_height;
    const int step = (S.DisplayLayout.height - 2 * L.bottom_margin - L.line_height - L.top - bar) / 4;
    const int x = L.line_x[i < 4 ? i : 4];
    return line_box(x, L.top + bar + k_first_line_gap + i * step);
}

void draw_line(const gvm_rect& box, const char16_t* text) {
    if (!text || text[0] == 0) return;
    const auto& L = gvm_hmi_layout_set().AboutLayout;
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, L.text_colour, -1, L.text_font,
                              gvm_hmi_screen_slot());
}

}  // namespace

char16_t* gvm_hmi_get_version_text(char16_t* dst, int capacity) {
    if (!dst || capacity < 1) return dst;
    dst[0] = 0;
    char version[8] = {};
    gvm_hmi_get_map_data_version(version);
    version[7] = 0;
    char16_t wide[16] = {};
    gvm_sys_gbk_to_utf16(version, wide);
    gvm_hmi_wcscpy(dst, static_cast<size_t>(capacity), wide, GVM_COPY_CUT);
    gvm_hmi_wcscat(dst, static_cast<size_t>(capacity), gvm_hmi_get_service_pack_label());
    return dst;
}

void gvm_hmi_version_line(char16_t* dst, int capacity) {
    if (!dst || capacity < 1) return;
    char16_t version[32];
    gvm_hmi_get_version_text(version, static_cast<int>(std::size(version)));
    const char16_t* mark = gvm_hmi_ui_text(GVM_UI_TEXT_BUILD_LABEL);
    gvm_hmi_wcscpy(dst, static_cast<size_t>(capacity), mark ? mark : u"", GVM_COPY_CUT);
    gvm_hmi_wcscat(dst, static_cast<size_t>(capacity), u"-");
    gvm_hmi_wcscat(dst, static_cast<size_t>(capacity), version);
}

int gvm_hmi_about_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_button_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().AboutLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_back), L.title_left.x, L.title_left.y, k_back_image);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_map), L.title_right.x, L.title_right.y, k_map_image);
    return k_button_count;
}

void gvm_hmi_about_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_end_text_input();
    gvm_hmi_about_layout();
    g.focus = k_back;
}

int32_t gvm_hmi_about_action(int index) {
    switch (index) {
        case k_back:
            gvm_3d_request_transition(k_effect_sub_screen);
            return gvm_hmi_goto_screen(k_screen, g.caller);
        case k_map:
            gvm_3d_request_transition(k_effect_map);
            return gvm_hmi_return_to_map(k_screen);
        default:
            return k_screen;
    }
}

// Key 0 with no focus focuses back and runs only an enabled button; key 1
// is back; the settings pages' common keys.
int32_t gvm_hmi_about_key(gvm_input_event* ev) {
    gvm_button_screen_choices c;
    c.first_entry = k_back;
    c.back_button = k_back;
    c.key0_needs_enabled = true;
    c.common_keys = GVM_COMMON_KEYS_SETTINGS;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_about_action, ev);
}

int32_t gvm_hmi_about_input(gvm_input_event* ev) { return gvm_hmi_about_key(ev); }

void gvm_hmi_about_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_about_layout();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(k_title_image).handle, slot);
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_buttons(&g.list);
    int line = 0;
    if (g.param == k_with_version_number) draw_line(line_place(line++), gvm_hmi_ui_text(k_ui_version_number));
    char16_t version_line[80];
    gvm_hmi_version_line(version_line, static_cast<int>(std::size(version_line)));
    draw_line(line_place(line), version_line);
    const auto& L = gvm_hmi_layout_set().AboutLayout;
    for (size_t i = 0; i < std::size(k_ui_further_lines); ++i)
        draw_line(line_box(L.fixed_line[i].x, L.fixed_line[i].y), gvm_hmi_ui_text(k_ui_further_lines[i]));
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

void gvm_hmi_reset_about_screen() { g = {}; }
