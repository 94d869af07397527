#pragma once
// The direction pad of the 3D map: a 240 x 120 picture whose hit map gives
// six zones (the four arrows 3 to 6, the round buttons 1 and 2, 0 none).
// A press on an arrow pans the map a step and repeats while the pen is held.
#include <cstdint>

#include "hmi/toolkit/sys_wrappers.h"

uint32_t gvm_hmi_dpad_zone();
void gvm_hmi_set_dpad_zone(uint32_t zone);
// The hit map at screen (x, y) over the pad's layout place, and at (col,
// row) of the pad picture itself; 0 outside it.
uint8_t gvm_hmi_dpad_hit(int x, int y);
uint8_t gvm_hmi_dpad_hit_at(int col, int row);
// Where the map screens' common button layout put the pad (-1 none).
int& gvm_hmi_dpad_button_slot();
// 1 when the pen went down on an arrow of the pad of the 3D map (the pad
// then held it until it was lifted).
int gvm_hmi_dpad_press(gvm_input_event* ev);
void gvm_hmi_dpad_hold_step(const gvm_polled_event* ev, uint32_t* zone, int* cont);
void gvm_hmi_pan_3d_map_step();

// The press-and-hold loop: polls input, hands each event (type NONE after
// 300 ms without one) to `step` and redraws, until step returns 0.
using gvm_hold_step_fn = int (*)(const gvm_polled_event* ev);
void gvm_hmi_repeat_while_held(gvm_hold_step_fn step);
