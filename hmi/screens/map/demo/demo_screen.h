#pragma once
// The demonstration drive 650500: the car driven along the planned route by
// the worker (demo_drive.h), shown as the main map shows a drive, with the
// speed in five levels, the junction panel closed and opened per junction,
// the announcement repeated, and the drive paused to browse the map by
// hand.  Its opener has planned the route.
#include <cstdint>

#include "hmi/toolkit/screens/screens.h"

struct gvm_input_event;

// The screen's 24 buttons: the common map buttons 0 to 8, its own 9 to 17,
// the view buttons 18 to 23.
enum : int {
    GVM_DEMO_COMMON = 0,
    GVM_DEMO_EMPTY = 9,  // never shown
    GVM_DEMO_STOP = 10,
    GVM_DEMO_BROWSE = 11,
    GVM_DEMO_SLOWER = 12,
    GVM_DEMO_FASTER = 13,
    GVM_DEMO_PANEL = 14,
    GVM_DEMO_LEVEL = 15,
    GVM_DEMO_DECORATION = 16,
    GVM_DEMO_REPEAT = 17,
    GVM_DEMO_VIEW = 18,
    GVM_DEMO_BUTTONS = 24,
};

// The speed levels and the simulation interval of each: 200 ms at the
// entry's level 3, five times longer a level slower.
constexpr int16_t GVM_DEMO_ENTRY_LEVEL = 3;
constexpr int16_t GVM_DEMO_ENTRY_INTERVAL = 200;
constexpr int16_t GVM_DEMO_LEVELS = 5;
constexpr int16_t GVM_DEMO_LEVEL_FACTOR = 5;

// What the screen keeps between its calls.
struct gvm_demo_screen_state {
    int focus = -1;
    uint16_t panel_wanted = 1;  // the user has not closed the junction panel at this junction
    int32_t caller = 0;
    int32_t param = 0;
    int16_t interactive = 1;  // 0 while a pan loop runs
    int16_t level = GVM_DEMO_ENTRY_LEVEL;
    int32_t shown_panel = 0;  // the kind of junction panel of the last frame (0 none)
};
gvm_demo_screen_state& gvm_hmi_demo_screen_state();
// The junction panel kind of the last frame (the hot areas read it).
int32_t gvm_hmi_shown_junction_panel_kind();

// Opens 650500 from caller (the drive starts at once); the opener returns
// GVM_SCREEN_MAP_BROWSE.  gvm_hmi_map_browse_enter_from is the same.
void gvm_hmi_demo_drive_enter_from(int32_t caller, int32_t param);
void gvm_hmi_demo_drive_enter();
void gvm_hmi_demo_drive_resume(int32_t from);
int gvm_hmi_demo_drive_layout();
void gvm_hmi_demo_drive_draw();
int32_t gvm_hmi_demo_drive_input(gvm_input_event* ev);
int32_t gvm_hmi_demo_drive_button(int index);

inline constexpr gvm_screen GVM_DEMO_DRIVE_SCREEN_RECORD = gvm_hmi_screen_record(
    static_cast<uint32_t>(GVM_SCREEN_MAP_BROWSE), [](const gvm_screen*) { gvm_hmi_demo_drive_draw(); },
    gvm_hmi_demo_drive_input, gvm_hmi_demo_drive_enter, gvm_hmi_demo_drive_enter_from, gvm_hmi_demo_drive_resume,
    [] { gvm_hmi_demo_drive_layout(); });
