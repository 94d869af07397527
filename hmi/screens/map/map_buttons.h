#pragma once
// The two button blocks every map screen carries (the nine common map
// buttons from a start S, the six view buttons from a start V), their
// images and states, their actions; the volume bar and the zoom bar over
// the map; the zoom step of the zoom buttons and keys; the on-map hot areas
// the input dispatcher tests on every pen-down.
#include <cstdint>

#include "hmi/toolkit/widgets/buttons.h"

struct gvm_input_event;

// Offsets in the common block.
enum : int {
    GVM_MAP_BUTTON_VOLUME = 0,
    GVM_MAP_BUTTON_VIEW_MODE = 1,
    GVM_MAP_BUTTON_GPS = 2,
    GVM_MAP_BUTTON_ZOOM_BAR = 3,
    GVM_MAP_BUTTON_ZOOM_STEP = 4,  // three: levels 7, 5 and 2
    GVM_MAP_BUTTON_ZOOM_IN = 7,
    GVM_MAP_BUTTON_ZOOM_OUT = 8,
    GVM_MAP_COMMON_BUTTONS = 9,
};
// Offsets in the view block.
enum : int {
    GVM_VIEW_BUTTON_PRESET = 0,  // three: display presets 1, 2, 3
    GVM_VIEW_BUTTON_TRAFFIC = 3,
    GVM_VIEW_BUTTON_POSITION_CODE = 4,
    GVM_VIEW_BUTTON_DPAD = 5,
    GVM_VIEW_BUTTONS = 6,
};
// The levels of the zoom-bar steps.
constexpr int GVM_ZOOM_STEP_LEVELS[3] = {7, 5, 2};
// The last scale level.
constexpr int GVM_MAX_SCALE_LEVEL = 12;
// The bars hide this long after their last touch.
constexpr uint32_t GVM_MAP_BAR_MS = 3000;

// A button at (x, y) as large as a skin image; its images, as a group of
// four skin images (normal, pressed, focused, disabled) or given one by one.
void gvm_hmi_place_button(gvm_button* b, int x, int y, int size_image);
void gvm_hmi_set_button_group(gvm_button* b, int at);
void gvm_hmi_set_button_group_images(gvm_button* b, uint32_t normal, uint32_t pressed, uint32_t focused,
                                     uint32_t disabled);

int gvm_hmi_layout_common_map_buttons(int32_t screen, int start);
int gvm_hmi_layout_view_buttons(int start);
void gvm_hmi_place_view_buttons(int start);
// The view block start of the current screen (-1 before any layout).
int gvm_hmi_view_block_start();
void gvm_hmi_update_common_map_buttons(int start);
void gvm_hmi_update_view_buttons();
void gvm_hmi_update_traffic_button(int start);
void gvm_hmi_update_gps_button(int start);
void gvm_hmi_enable_common_map_buttons(int start, int enabled);
void gvm_hmi_disable_view_buttons(int which);
// The next screen: the screen's own id to stay, -2 for a button of neither
// block.
int32_t gvm_hmi_common_map_button_action(int index, int start, int32_t screen);
int32_t gvm_hmi_select_display_preset(int index, int start, int32_t screen);

// The bars.
void gvm_hmi_set_volume_bar_visible(int shown);
void gvm_hmi_hide_volume_bar();
void gvm_hmi_volume_bar_touched(int unused);
int gvm_hmi_volume_bar_auto_hide();
int gvm_hmi_volume_bar_key(const gvm_input_event* ev);
void gvm_hmi_volume_save_and_beep();
void gvm_hmi_show_zoom_bar(int shown);
void gvm_hmi_hide_zoom_bar();
int gvm_hmi_is_zoom_bar_shown();
int gvm_hmi_check_zoom_bar_button(int start, int index);
int gvm_hmi_zoom_bar_auto_hide();

// Zoom: one step by key (non-zero down: one level down, toward the detail),
// one step of the zoom buttons (1 when the level moved and is not at its
// limit, else 0).
void gvm_hmi_zoom_step_by_key(int down);
int gvm_hmi_step_map_scale(int down);

// Hot area codes of a pen-down on a map screen.
enum : int {
    GVM_HOT_NONE = 0,
    GVM_HOT_ZOOM_BAR = 1,
    GVM_HOT_ZOOM_STEP_1 = 4,
    GVM_HOT_ZOOM_STEP_2 = 5,
    GVM_HOT_TICKER = 6,
    GVM_HOT_ZOOM_STEP_3 = 7,
    GVM_HOT_CLOCK = 8,
    GVM_HOT_REMAINING = 11,
    GVM_HOT_MANEUVER = 12,
    GVM_HOT_VOLUME_BUTTON = 14,
    GVM_HOT_VOLUME_STRIP = 15,
    GVM_HOT_VOLUME_BAR = 16,
};
int gvm_hmi_hit_test_map_hot_areas(const gvm_input_event* ev);

// The two buttons of the current map screen that change in the 3D map
// mode: one is disabled, the other takes its perspective look (its
// rectangle and images; `looks` holds the flat one first).
void gvm_hmi_set_view_control_button_indices(int reshaped, int disabled);
void gvm_hmi_set_reshaped_button_looks(const gvm_button& flat, const gvm_button& perspective);
int gvm_hmi_get_3d_disabled_button();
int gvm_hmi_get_3d_reshaped_button();
