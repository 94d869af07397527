#pragma once
// The screens as the toolkit runs them: one record of handlers per screen,
// found by screen id in the table the shell hands over at start-up; the
// current screen; switching, redrawing and presenting finished frames; the
// timers of the main window.
#include <cstdint>

#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/sys_wrappers.h"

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

// A record with the slots every screen fills, without pen hooks.
constexpr gvm_screen gvm_hmi_screen_record(uint32_t id, gvm_screen_draw_fn draw, gvm_screen_input_fn input,
                                           gvm_screen_enter_fn enter, gvm_screen_enter_from_fn enter_from,
                                           gvm_screen_resume_fn resume, gvm_screen_layout_fn layout) {
    gvm_screen r{};
    r.id = id;
    r.draw = draw;
    r.input = input;
    r.enter = enter;
    r.enter_from = enter_from;
    r.resume = resume;
    r.layout = layout;
    return r;
}

// Screen ids that code names (the rest are in the shell's table).
constexpr int32_t GVM_SCREEN_NONE = -1;
constexpr int32_t GVM_SCREEN_MAIN_MAP = 650100;
constexpr int32_t GVM_SCREEN_TRACK_MAP = 650200;
constexpr int32_t GVM_SCREEN_MAP_BROWSE = 650500;
constexpr int32_t GVM_SCREEN_TRACK_REPLAY = 650600;
constexpr int32_t GVM_SCREEN_LIST_ITEM_PREVIEW = 660300;
constexpr int32_t GVM_SCREEN_ROUTE_DETAIL = 701000;
constexpr int32_t GVM_SCREEN_MAIN_MENU = 770000;
constexpr int32_t GVM_SCREEN_SETTINGS_MENU = 770700;
constexpr int32_t GVM_SCREEN_TRIP_PLANNING = 770400;
constexpr int32_t GVM_SCREEN_POINT_MAP = 660001;
constexpr int32_t GVM_SCREEN_TRACK_LIST = 770602;
constexpr int32_t GVM_SCREEN_GPS_STATUS = 770606;
constexpr int32_t GVM_SCREEN_TRAFFIC_SETTINGS = 503;
constexpr int32_t GVM_SCREEN_TRAFFIC_UPDATE = 504;
constexpr int32_t GVM_SCREEN_POSITION_CODE = 891126;
constexpr int32_t GVM_SCREEN_MAP_ROTATION = 300680;
constexpr int32_t GVM_SCREEN_NEARBY_RESULTS = 776655;
constexpr int32_t GVM_SCREEN_CONFIRM_BOX = 800001;
constexpr int32_t GVM_SCREEN_MESSAGE_BOX = 800002;
constexpr int32_t GVM_SCREEN_KEYBOARD = 800008;
constexpr int32_t GVM_SCREEN_DISCLAIMER = 870000;
constexpr int32_t GVM_SCREEN_NAME_SEARCH = 770016;
constexpr int32_t GVM_SCREEN_GESTURE = 881111;
constexpr int32_t GVM_SCREEN_NAME_SEARCH_HINT = 99999902;
constexpr int32_t GVM_SCREEN_DEMO_BUTTON_GUIDE = 99999908;

// The table of every screen (the shell's, see shell/events/screen_table.h); the
// records may change in place while it is handed over.
void gvm_hmi_set_screen_table(gvm_screen* records, int count);
const gvm_screen* gvm_hmi_get_screen_record(int32_t id);
int gvm_hmi_find_current_screen();
void gvm_hmi_set_current_screen(int32_t id);
int32_t gvm_hmi_get_current_screen();

// Switching.
int32_t gvm_hmi_goto_screen(int32_t from, int32_t to);
int32_t gvm_hmi_goto_main_map();
void gvm_hmi_resume_current_screen();
int32_t gvm_hmi_redraw_underlying_screen(int32_t from, int32_t to);
// A screen that keeps something in force only while it is shown (a
// previewed skin) watches its leaving: `left` runs once, with the new
// screen, when the current screen changes from `id` to another by any way
// (its keys, a common key, the idle return to the map, an external
// command); a drawing of the screen beneath a popup is no leaving.  One
// watch at a time; a null `left` ends it.
void gvm_hmi_watch_screen_leave(int32_t id, void (*left)(int32_t to));
// The program closes: a watch whose screen is current hears it as a
// leaving to GVM_SCREEN_NONE (once, the watch ends) before the shutdown
// saves; the current screen stays.
void gvm_hmi_screen_closing();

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

// Pen-up-seen flag of the window procedure (read by the redraw).
extern uint32_t gvm_hmi_pen_up_seen;
// 1: the shutdown saves the main parameter data; a screen that ends the
// program without saving clears it before it returns -1.
extern uint32_t gvm_hmi_exit_save;

// Timers of the main window, keyed by id (10 the main tick, the screens'
// timers by their screen id).  A null callback delivers WM_TIMER.
using gvm_timer_callback = void (*)(gvm_hwnd win, uint32_t msg, uintptr_t id, uint32_t tick);
int gvm_hmi_set_timer(uint32_t id, uint32_t period_ms, gvm_timer_callback callback);
int gvm_hmi_kill_timer(uint32_t id);
