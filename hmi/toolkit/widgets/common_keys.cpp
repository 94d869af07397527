// The common key commands of every screen.
#include "hmi/toolkit/widgets/common_keys.h"

#include "engine/base/records/app_records.h"
#include "engine/render/style/style_files.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/key_focus.h"

// Both scale tables must keep GVM_MAP_SCALE_COUNT entries in rising order, since
// gvm_hmi_cycle_view_mode passes either one with that count. The same level differs between them:
// entry 2 is 10000 here and 1500 in the perspective table.
const uint32_t GVM_MAP_SCALES_FLAT[GVM_MAP_SCALE_COUNT] = {
    2500, 5000, 10000, 20000, 40000, 80000, 200000, 500000, 1000000, 5000000, 15000000, 50000000, 102400000};
const uint32_t GVM_MAP_SCALES_PERSPECTIVE[GVM_MAP_SCALE_COUNT] = {450,   850,   1500,  2700,   4800,   8500,  15200,
                                                                  27000, 48000, 85500, 152200, 271000, 482400};

namespace {

// All hooks are null until the setter copies a set in, so each use tests its pointer first.
gvm_common_key_hooks g_hooks{};

constexpr int k_key_main_menu = 10;
constexpr int k_key_zoom_in = 11;
constexpr int k_key_zoom_out = 12;
constexpr int k_key_back_to_map = 14;
constexpr int k_key_name_search = 54;
constexpr int k_key_view_mode = 55;
constexpr int k_key_settings = 56;
constexpr int k_key_day_night = 59;
// Closes the point-data package and the district road-cross index.
constexpr int k_search_data_mask = 5;

// A missing hook counts as not held. While held, the main menu, back-to-map and name search keys
// leave the screen as it is.
bool held() { return g_hooks.map_browse_hold && g_hooks.map_browse_hold() != 0; }

// Acts only when the key was pressed on the name search screen, so other screens can call it
// without a check before they leave.
void close_search_data_of(int32_t screen) {
    if (screen == GVM_SCREEN_NAME_SEARCH && g_hooks.close_search_data) g_hooks.close_search_data(k_search_data_mask);
}

// Direction is 1 for in and 0 for out. Mode 0, also assumed when the mode hook is missing, steps
// through zoom_step_by_key; any other mode goes to step_map_scale.
void zoom(int direction) {
    const int mode = g_hooks.zoom_key_mode ? g_hooks.zoom_key_mode() : 0;
    if (mode == 0) {
        if (g_hooks.zoom_step_by_key) g_hooks.zoom_step_by_key(direction);
    } else if (g_hooks.step_map_scale) {
        g_hooks.step_map_scale(direction);
    }
}

// Shows the bar before passing on the touch. The argument is 1 for keys 16 and 57, and 0 for keys
// 17 and 58.
void show_volume(int argument) {
    if (g_hooks.set_volume_bar_visible) g_hooks.set_volume_bar_visible(1);
    if (g_hooks.volume_bar_touched) g_hooks.volume_bar_touched(argument);
}

int32_t pan(int32_t screen, int key, gvm_redraw_callback redraw) {
    gvm_settings* s = gvm_hmi_get_settings();
    // The loop gets the addresses of the stored map centre, so it can move the centre in place
    // while it runs.
    if (s && g_hooks.map_pan_loop)
        g_hooks.map_pan_loop(&s->map_centre_x, &s->map_centre_y, gvm_hmi_key_to_direction(key), redraw);
    return screen;
}

}  // namespace

void gvm_hmi_cycle_view_mode() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* s = ctx ? ctx->settings : nullptr;
    if (!s) return;
    // Steps to the next mode and wraps from 3D, or any larger value, to north-up.
    s->view_mode = s->view_mode >= GVM_VIEW_MODE_3D ? GVM_VIEW_MODE_NORTH_UP : static_cast<uint16_t>(s->view_mode + 1);
    // The scale table must follow the mode just set, or the levels would keep the scales of the
    // previous view.
    const uint32_t* scales = s->view_mode == GVM_VIEW_MODE_3D ? GVM_MAP_SCALES_PERSPECTIVE : GVM_MAP_SCALES_FLAT;
    gvm_md_set_scale_levels(ctx, GVM_MAP_SCALE_COUNT, scales, nullptr);
}

void gvm_hmi_set_common_key_hooks(const gvm_common_key_hooks& hooks) { g_hooks = hooks; }
const gvm_common_key_hooks& gvm_hmi_common_key_hooks() { return g_hooks; }

// Returns the next screen id, which is the given screen when the key changes nothing or only acts
// in place. The enter hooks run before the new id is returned, so the target screen already knows
// its caller.
int32_t gvm_hmi_handle_common_key(int32_t screen, int32_t param, int key, gvm_redraw_callback redraw) {
    if (key >= 2 && key <= 9) return pan(screen, key, redraw);
    switch (key) {
        case k_key_main_menu:
            if (held()) return screen;
            close_search_data_of(screen);
            // The main map is given as the caller whatever screen the key was pressed on; only
            // param comes from that screen.
            if (g_hooks.main_menu_enter_from) g_hooks.main_menu_enter_from(GVM_SCREEN_MAIN_MAP, param);
            return GVM_SCREEN_MAIN_MENU;
        case k_key_zoom_in:
            zoom(1);
            return screen;
        case k_key_zoom_out:
            zoom(0);
            return screen;
        case k_key_back_to_map:
            if (held()) return screen;
            close_search_data_of(screen);
            gvm_hmi_end_text_input();
            return g_hooks.return_to_map ? g_hooks.return_to_map(screen) : gvm_hmi_goto_main_map();
        case 16:
        case 57:
            show_volume(1);
            return screen;
        case 17:
        case 58:
            show_volume(0);
            return screen;
        case k_key_name_search: {
            if (held()) return screen;
            // Tests the current screen rather than the argument. Pressing the key again inside the
            // search returns early, which keeps the typed text and the open search data.
            if (gvm_hmi_get_current_screen() == GVM_SCREEN_NAME_SEARCH) return GVM_SCREEN_NAME_SEARCH;
            // The search is told it came from the main map with param 0, unless it was opened from
            // trip planning or the point map, which pass themselves and their param.
            int32_t caller = GVM_SCREEN_MAIN_MAP, caller_param = 0;
            if (screen == GVM_SCREEN_TRIP_PLANNING || screen == GVM_SCREEN_POINT_MAP) {
                caller = screen;
                caller_param = param;
            }
            close_search_data_of(screen);
            // Drops text left from an earlier entry, so the search starts empty.
            gvm_hmi_text_input().typed_length = 0;
            if (g_hooks.name_search_enter_from) g_hooks.name_search_enter_from(caller, caller_param);
            return GVM_SCREEN_NAME_SEARCH;
        }
        case k_key_view_mode:
            if (gvm_hmi_is_map_screen()) gvm_hmi_cycle_view_mode();
            return screen;
        case k_key_settings: {
            // The main menu is the caller by default; only map browsing is named as the caller
            // itself, with its param.
            int32_t caller = GVM_SCREEN_MAIN_MENU, caller_param = 0;
            if (screen == GVM_SCREEN_MAP_BROWSE) {
                caller = screen;
                caller_param = param;
            }
            close_search_data_of(screen);
            if (g_hooks.settings_menu_enter_from) g_hooks.settings_menu_enter_from(caller, caller_param);
            return GVM_SCREEN_SETTINGS_MENU;
        }
        case k_key_day_night:
            if (gvm_settings* s = gvm_hmi_get_settings()) s->night_mode = s->night_mode ? 0 : 1;
            // The button cache skips pictures whose image id has not changed, so a full redraw is
            // needed for all enabled buttons to be drawn again after the switch.
            gvm_hmi_set_full_redraw(1);
            return screen;
        default:
            return screen;
    }
}
