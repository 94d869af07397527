// The main map 650100 until its own screen is built: the map through the
// map refresh with the common map buttons (0 to 8), the main menu button (9)
// and the view buttons (16 to 21); the re-route notice; the start-up
// reminder over its first frame; the guidance prompt due now once the frame
// is shown.
#include "device/fix/fix_handling.h"
#include "device/voice/announcements.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"

namespace {

constexpr int k_common_start = 0;
constexpr int k_menu_button = 9;
constexpr int k_view_start = 16;
constexpr int k_button_count = 22;
constexpr int k_menu_image = 11472;

struct stand_in {
    gvm_button_list list{k_button_count, nullptr};
    uint32_t first_image = 0;  // to tell when another screen laid its buttons out since
    int pressed = -1;
    uint16_t volume_shown = 0, zoom_shown = 0;  // the bars as last drawn
};
stand_in g_map;

void layout() {
    gvm_hmi_clear_buttons();
    g_map = {};
    g_map.list = {k_button_count, gvm_hmi_button(0)};
    gvm_hmi_layout_common_map_buttons(GVM_SCREEN_MAIN_MAP, k_common_start);
    gvm_button* menu = gvm_hmi_button(k_menu_button);
    const auto& M = gvm_hmi_layout_set().MainMapLayout;
    const gvm_skin_image image = gvm_hmi_skin_image(k_menu_image);
    menu->left = M.button_x[k_menu_button];
    menu->top = M.button_y[k_menu_button];
    menu->right = static_cast<int16_t>(menu->left + image.width - 1);
    menu->bottom = static_cast<int16_t>(menu->top + image.height - 1);
    gvm_hmi_init_button(menu, image.handle, image.handle, image.handle, image.handle);
    menu->memory_picture = gvm_hmi_is_layout_bitmap(image.handle) ? 1 : 0;
    gvm_hmi_layout_view_buttons(k_view_start);
    gvm_hmi_update_common_map_buttons(k_common_start);
    g_map.first_image = gvm_hmi_button(0)->images[0];
}

void ensure_layout() {
    if (g_map.list.first == nullptr || gvm_hmi_button(k_menu_button)->images[0] == 0) layout();
}

// The map follows the car: its position once positioning has one, else the
// map cursor (start-up puts the configured point or the data's default
// position there).
void map_centre(int32_t* x, int32_t* y) {
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    const gvm_settings* s = gvm_hmi_get_settings();
    *x = nav ? nav->car.x : 0;
    *y = nav ? nav->car.y : 0;
    if ((*x == 0 && *y == 0) && s) {
        *x = s->map_centre_x;
        *y = s->map_centre_y;
    }
    if ((*x == 0 && *y == 0) && gvm_mdb_default_position(x, y) != 0) {
        *x = GVM_DEFAULT_X;
        *y = GVM_DEFAULT_Y;
    }
}

void draw(const gvm_screen*) {
    ensure_layout();
    gvm_hmi_apply_orientation_to_engine();
    // A bar shown or hidden since the last frame: the map under it anew.
    const gvm_map_bars& bars = gvm_hmi_map_bars();
    if (bars.volume_shown != g_map.volume_shown || bars.zoom_shown != g_map.zoom_shown) gvm_hmi_set_full_redraw(1);
    g_map.volume_shown = bars.volume_shown;
    g_map.zoom_shown = bars.zoom_shown;
    static bool notice_shown = false;
    if (notice_shown && !gvm_gps_handler().rerouting) gvm_hmi_set_full_redraw(1);
    int32_t x = 0, y = 0;
    map_centre(&x, &y);
    gvm_hmi_map_refresh(x, y, 0, 0);
    gvm_hmi_update_common_map_buttons(k_common_start);
    gvm_hmi_draw_buttons(&g_map.list);
    gvm_gps_draw_reroute_notice();
    notice_shown = gvm_gps_handler().rerouting;
    // The map's first drawing in a run shows the start-up reminder when it
    // is due, over the map, and ends there.
    if (gvm_hmi_check_startup_reminder()) return;
    gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
    gvm_hmi_set_full_redraw(0);
    gvm_snd_announce_guidance();
}

int32_t open_menu() {
    gvm_hmi_main_menu_enter_from(GVM_SCREEN_MAIN_MAP, 0);
    return GVM_SCREEN_MAIN_MENU;
}

int32_t act(int index) {
    const int32_t next = gvm_hmi_common_map_button_action(index, k_common_start, GVM_SCREEN_MAIN_MAP);
    if (next != -2) return next;
    return index == k_menu_button ? open_menu() : GVM_SCREEN_MAIN_MAP;
}

void redraw() { gvm_hmi_redraw_screen(); }

int32_t key(gvm_input_event* ev) {
    if (gvm_hmi_volume_bar_key(ev)) return GVM_SCREEN_MAIN_MAP;
    switch (ev->key) {
        case 0:
            return open_menu();
        case 1:
            // Back clears the zoom bar's flag only: its time runs out as usual.
            gvm_hmi_map_bars().zoom_shown = 0;
            return GVM_SCREEN_MAIN_MAP;
        case 10:
        case 11:
        case 12:
        case 16:
        case 17:
            return gvm_hmi_handle_common_key(GVM_SCREEN_MAIN_MAP, 0, ev->key, redraw);
        default:
            if (ev->key >= 54 && ev->key <= 59)
                return gvm_hmi_handle_common_key(GVM_SCREEN_MAIN_MAP, 0, ev->key, redraw);
            return GVM_SCREEN_MAIN_MAP;
    }
}

int32_t input(gvm_input_event* ev) {
    ensure_layout();
    switch (ev->type) {
        case GVM_INPUT_KEY:
            return key(ev);
        case GVM_INPUT_PEN_DOWN:
            g_map.pressed = gvm_hmi_hit_test_buttons(&g_map.list, ev);
            if (g_map.pressed >= 0) gvm_hmi_press_button(g_map.pressed, &g_map.list);
            return GVM_SCREEN_MAIN_MAP;
        case GVM_INPUT_PEN_UP: {
            const int down = g_map.pressed;
            g_map.pressed = -1;
            const int hit = gvm_hmi_hit_test_buttons(&g_map.list, ev);
            gvm_hmi_reset_button_states(&g_map.list);
            return down >= 0 && hit == down ? act(hit) : GVM_SCREEN_MAIN_MAP;
        }
        default:
            return GVM_SCREEN_MAIN_MAP;
    }
}

void enter() {
    layout();
    gvm_hmi_map_follows_car_flag() = 1;
}

void resume(int32_t caller) {
    enter();
    gvm_placeholder_resume(caller);
    layout();
}

}  // namespace

void gvm_hmi_main_map_enter_from(int32_t from, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_MAIN_MAP, from, param);
    gvm_placeholder_set_caller(GVM_SCREEN_MAIN_MAP, from);
    enter();
}

gvm_screen gvm_hmi_main_map_placeholder_record() {
    gvm_screen r{};
    r.id = GVM_SCREEN_MAIN_MAP;
    r.draw = draw;
    r.input = input;
    r.enter = enter;
    r.enter_from = gvm_hmi_main_map_enter_from;
    r.resume = resume;
    r.layout = layout;
    return r;
}
