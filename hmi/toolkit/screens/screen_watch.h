#pragma once
// Watching a run of screens (screen_switch.cpp, beside the one-screen
// watch of screens.h).
#include <cstdint>

// A run of screens that keeps something in force while the user stays
// among them (a demonstration and the drive it opens) watches its leaving:
// `left` runs once, with the new screen, when the current screen changes
// from one of the `count` ids to a screen not among them by any way, or
// with GVM_SCREEN_NONE when the program closes on one of them.  A drawing
// of the screen beneath a popup is no leaving.  One group watch at a time,
// beside the screen watch; a null `left` ends it.  At most 16 ids are kept.
void gvm_hmi_watch_screen_group_leave(const int32_t* ids, int count, void (*left)(int32_t to));
