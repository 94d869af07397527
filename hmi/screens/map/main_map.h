#pragma once
// The main map 650100: the map centred on the car with the guidance
// panels, the side panel at junctions, the tool bar of four buttons that
// hides itself after 10 s without input, the common map buttons and the
// view buttons; the resume prompt, the map patch check and the start-up
// reminder of its first drawing; the voice prompt repeat.
#include <cstdint>

struct gvm_input_event;
struct gvm_screen;

// The screen's 22 buttons from index 0: the common map buttons 0 to 8,
// the tool bar 9 to 12, the side panel switch 13, the status strip 14, the
// repeat button 15 and the view buttons 16 to 21.
constexpr int GVM_MAIN_MAP_COMMON = 0;
constexpr int GVM_MAIN_MAP_MENU = 9;
constexpr int GVM_MAIN_MAP_NAME_SEARCH = 10;
constexpr int GVM_MAIN_MAP_NEARBY = 11;
constexpr int GVM_MAIN_MAP_ROUTE_OPTIONS = 12;
constexpr int GVM_MAIN_MAP_PANEL_SWITCH = 13;
constexpr int GVM_MAIN_MAP_STATUS = 14;
constexpr int GVM_MAIN_MAP_REPEAT = 15;
constexpr int GVM_MAIN_MAP_VIEW = 16;
constexpr int GVM_MAIN_MAP_BUTTONS = 22;

// The tool bar's timer (the screen's id) and its time; the repeat button's
// pause between two plays.
constexpr uint32_t GVM_TOOL_BAR_MS = 10000;
constexpr uint32_t GVM_REPEAT_PAUSE_MS = 4000;

// What the screen keeps between its calls (file scope; a run starts from
// the initial values, gvm_hmi_reset_main_map).
struct gvm_main_map_state {
    int focus = -1;              // the button keys act on
    uint16_t panel_wanted = 1;   // the user has not closed the side panel
    uint8_t resume_pending = 1;  // the resume prompt is still to come in this run
    int raw_panel = 0;           // the junction panel's answer at the last draw
    int panel_state = 0;         // that answer after the gating
    uint32_t last_repeat = 0;    // tick of the last repeated prompt
    uint8_t repeat_played = 0;
};
gvm_main_map_state& gvm_hmi_main_map_state();
void gvm_hmi_reset_main_map();

// The screen record the shell installs.
gvm_screen gvm_hmi_main_map_record();

void gvm_hmi_main_map_enter();
void gvm_hmi_main_map_enter_from(int32_t from, int32_t param);
void gvm_hmi_main_map_resume(int32_t from);
int gvm_hmi_layout_main_map();
void gvm_hmi_update_main_map_buttons();
void gvm_hmi_main_map_draw();
int32_t gvm_hmi_main_map_input(gvm_input_event* ev);
int32_t gvm_hmi_main_map_key(gvm_input_event* ev);
int32_t gvm_hmi_main_map_button(int index);
void gvm_hmi_set_common_buttons_enabled(int start, int extra, int enabled);

// The tool bar: hidden (also read by the other map screens and overlays),
// shown, its timer armed (killed first) and its time-out.
uint16_t& gvm_hmi_tool_bar_hidden();
void gvm_hmi_show_tool_bar();
void gvm_hmi_hide_tool_bar();
void gvm_hmi_arm_tool_bar_timer();
void gvm_hmi_tool_bar_timeout();

// The resume prompt's answers; the route-mode choice's swap.
int gvm_hmi_keep_route();
void gvm_hmi_cancel_route();
void gvm_hmi_swap_start_and_destination();
// 1 while the resume prompt is still to come and would be shown (its
// switch on, a route restored).
int gvm_hmi_resume_prompt_pending();
// The voice prompt due now, said again (button 15, key 13).
void gvm_hmi_repeat_prompt();
