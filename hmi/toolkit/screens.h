#pragma once
// The screen table: one record of handlers per screen, found by screen id;
// the current screen id; switching, redrawing, dispatching input and
// presenting finished frames.
#include <cstdint>

#include "shell/sys_wrappers.h"

struct gvm_screen;
using gvm_screen_draw_fn = void (*)(const gvm_screen* record);
using gvm_screen_input_fn = int32_t (*)(gvm_input_event* ev);
using gvm_screen_enter_fn = void (*)();
using gvm_screen_enter_from_fn = void (*)(int32_t caller, int32_t param);
using gvm_screen_resume_fn = void (*)(int32_t caller);
using gvm_screen_hook_fn = int (*)(gvm_input_event* ev, const gvm_screen* record);
using gvm_screen_layout_fn = void (*)();

struct gvm_screen {
    uint32_t id;
    gvm_screen_draw_fn draw;
    gvm_screen_input_fn input;            // next screen id: own id to stay, -1 to quit
    gvm_screen_enter_fn enter;            // used by goto when resume is empty
    gvm_screen_enter_from_fn enter_from;  // called directly by the opening screen
    gvm_screen_resume_fn resume;
    gvm_screen_hook_fn pen_down_hook;
    gvm_screen_hook_fn pen_up_hook;
    gvm_screen_hook_fn pen_move_hook;
    gvm_screen_layout_fn layout;
};

// Screen ids the shell itself names.
constexpr int32_t GVM_SCREEN_NONE = -1;
constexpr int32_t GVM_SCREEN_MAIN_MAP = 650100;
constexpr int32_t GVM_SCREEN_MAP_650200 = 650200;
constexpr int32_t GVM_SCREEN_MAP_BROWSE = 650500;
constexpr int32_t GVM_SCREEN_TRACK_REPLAY = 650600;
constexpr int32_t GVM_SCREEN_ROUTE_DETAIL = 701000;
constexpr int32_t GVM_SCREEN_MAIN_MENU = 770000;
constexpr int32_t GVM_SCREEN_TRACK_LIST = 770602;
constexpr int32_t GVM_SCREEN_GPS_STATUS = 770606;
constexpr int32_t GVM_SCREEN_NEARBY_RESULTS = 776655;
constexpr int32_t GVM_SCREEN_MESSAGE_BOX = 800002;
constexpr int32_t GVM_SCREEN_KEYBOARD = 800008;
constexpr int32_t GVM_SCREEN_DISCLAIMER = 870000;
constexpr int32_t GVM_SCREEN_NAME_SEARCH = 770016;
constexpr int32_t GVM_SCREEN_881111 = 881111;
constexpr int32_t GVM_SCREEN_99999902 = 99999902;
constexpr int32_t GVM_SCREEN_DEMO_BUTTON_GUIDE = 99999908;

// The table.
int gvm_hmi_screen_count();
const gvm_screen* gvm_hmi_screen_at(int index);
// Replaces the record of record.id (1), or does nothing for an id that is
// not in the table (0); the placeholder record of an id, for putting back.
int gvm_hmi_install_screen(const gvm_screen& record);
gvm_screen gvm_hmi_placeholder_record(uint32_t id);
const gvm_screen* gvm_hmi_get_screen_record(int32_t id);
int gvm_hmi_find_current_screen();
void gvm_hmi_set_current_screen(int32_t id);
int32_t gvm_hmi_get_current_screen();

// Switching.
int32_t gvm_hmi_goto_screen(int32_t from, int32_t to);
int32_t gvm_hmi_goto_main_map();
int32_t gvm_hmi_return_to_map(int32_t current);
void gvm_hmi_resume_current_screen();
int32_t gvm_hmi_redraw_underlying_screen(int32_t from, int32_t to);

// Redrawing and presenting.
void gvm_hmi_redraw_screen();
void gvm_hmi_draw_current_and_wait();
int gvm_hmi_is_full_redraw();
void gvm_hmi_set_full_redraw(int value);
void gvm_hmi_present_frame(int slot, int unused);
int gvm_hmi_color_depth();
int gvm_hmi_device_color_depth();
void gvm_hmi_present_frame_24(const uint16_t* pixels, int width, int height);
void gvm_hmi_rgb565_to_rgb24(uint8_t* dst, const uint16_t* src, int width, int height);
void gvm_hmi_rgb565_to_rgb32(uint8_t* dst, const uint16_t* src, int width, int height);

// Predicates on the current screen.
int gvm_hmi_is_map_screen();
int gvm_hmi_is_position_screen();
int gvm_hmi_redraws_on_fix();

// Input dispatch.
int gvm_hmi_dispatch_input(gvm_input_event* ev);
int gvm_hmi_call_pen_down_hook(gvm_input_event* ev);
int gvm_hmi_call_pen_up_hook(gvm_input_event* ev);
int gvm_hmi_call_pen_move_hook(gvm_input_event* ev);
int gvm_hmi_handle_common_keys(gvm_input_event* ev);
void gvm_hmi_volume_control(gvm_input_event* ev);
int gvm_hmi_open_nearby_shortcut(int32_t code, gvm_input_event* ev);
void gvm_hmi_dpad_hold_step(const gvm_polled_event* ev, uint32_t* zone, int* cont);
void gvm_hmi_pan_3d_map_step();
uint32_t gvm_hmi_dpad_zone();
void gvm_hmi_set_dpad_zone(uint32_t zone);
uint8_t gvm_hmi_dpad_hit(int x, int y);
// The hit map at (col, row) of the pad picture itself; 0 outside it.
uint8_t gvm_hmi_dpad_hit_at(int col, int row);
int gvm_hmi_dpad_press(gvm_input_event* ev);

// Pen-up-seen flag of the window procedure (read by the redraw).
extern uint32_t gvm_hmi_pen_up_seen;
