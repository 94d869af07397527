#pragma once
// The key commands every screen shares: main menu, back to the map, zoom,
// volume, view mode, name search, settings, day and night colours and the
// map pan.  A screen passes the keys it does not use itself to
// gvm_hmi_handle_common_key.  What opens screens or moves the map belongs
// to the screens above the toolkit: the shell installs it as a hook record.
#include <cstdint>

using gvm_redraw_callback = void (*)();

struct gvm_common_key_hooks {
    void (*main_menu_enter_from)(int32_t caller, int32_t param) = nullptr;
    void (*settings_menu_enter_from)(int32_t caller, int32_t param) = nullptr;
    void (*name_search_enter_from)(int32_t caller, int32_t param) = nullptr;
    void (*close_search_data)(int mask) = nullptr;
    // Leaves `screen` for the main map; the screen to show.
    int32_t (*return_to_map)(int32_t screen) = nullptr;
    // Pans the map centre (x, y) in direction 241..248 while the key is held.
    void (*map_pan_loop)(int32_t* centre_x, int32_t* centre_y, int direction, gvm_redraw_callback redraw) = nullptr;
    void (*zoom_step_by_key)(int direction) = nullptr;  // non-zero: one level down (also shows the zoom bar)
    int (*step_map_scale)(int direction) = nullptr;
    void (*set_volume_bar_visible)(int visible) = nullptr;
    void (*volume_bar_touched)(int unused) = nullptr;
    // The map browse screen's hold flag (1: keys 10, 14 and 54 do nothing)
    // and the zoom key mode (0: keys 11 and 12 step through the zoom bar).
    int (*map_browse_hold)() = nullptr;
    int (*zoom_key_mode)() = nullptr;
};

void gvm_hmi_set_common_key_hooks(const gvm_common_key_hooks& hooks);
const gvm_common_key_hooks& gvm_hmi_common_key_hooks();

// The next screen id: `screen` to stay, or the screen the command opens.
int32_t gvm_hmi_handle_common_key(int32_t screen, int32_t param, int key, gvm_redraw_callback redraw);

// North-up, heading-up, perspective and round again, with the scales of
// the new mode in the context (key 55 and the view-mode button).
void gvm_hmi_cycle_view_mode();

// The map scales of the flat views (north-up, heading-up) and of the
// perspective view, by scale level; start-up and key 55 put them into the
// application context.
constexpr int GVM_MAP_SCALE_COUNT = 13;
extern const uint32_t GVM_MAP_SCALES_FLAT[GVM_MAP_SCALE_COUNT];
extern const uint32_t GVM_MAP_SCALES_PERSPECTIVE[GVM_MAP_SCALE_COUNT];
