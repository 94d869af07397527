#pragma once
// Panning the map of a map screen: the loop of a held direction key or pad
// button, the loop of the pen held on the map and the long-press test of
// the main map; the pen test on the user points shown on the map and the
// label of the selected one; the small prompt player of the screens.
#include <cstdint>

#include "engine/base/records/prompt_item.h"

struct gvm_input_event;
struct gvm_md_view_args;

// The map centres a pan may reach (map units, ends included).
constexpr int32_t GVM_PAN_BOX_WEST = 216000000;
constexpr int32_t GVM_PAN_BOX_EAST = 561600000;
constexpr int32_t GVM_PAN_BOX_SOUTH = 4800000;
constexpr int32_t GVM_PAN_BOX_NORTH = 235200000;
// A pass moves the point it pans by at most this far from where it began.
constexpr int GVM_PAN_REACH = 25;
// How long a loop waits for input before its next pass (ms).
constexpr uint32_t GVM_PAN_PASS_MS = 40;
// The long press: the configured time (below 1: this), and the extra time
// the pen pan waits before it moves.
constexpr int32_t GVM_LONG_PRESS_MS = 200;
constexpr int32_t GVM_PEN_PAN_DELAY_MS = 50;

// Pans (centre x, centre y) in direction 241..248 until input arrives,
// calling redraw after every step.
void gvm_hmi_map_pan_loop(int32_t* centre_x, int32_t* centre_y, int direction, void (*redraw)());
// Pans while the pen stays down on the map; a tap re-centres on it.
void gvm_hmi_map_press_pan_loop(const gvm_input_event* ev, int32_t* centre_x, int32_t* centre_y, void (*redraw)());
// `long_id` when the pen stays down longer than the long-press time with
// no other input, else `stay_id`.
int32_t gvm_hmi_long_press_test(int32_t stay_id, int32_t long_id, const gvm_input_event* ev);

// The user points: the first whose icon box holds the pen point becomes
// the selected one (-1 none).
void gvm_hmi_hit_test_user_points(int x, int y);
int gvm_hmi_point_in_polygon(int32_t x, int32_t y, const int32_t* points, int count);
// The four corners of a screen box as map points (top-left, top-right,
// bottom-right, bottom-left, as x, y pairs); 1.
int gvm_hmi_screen_box_to_map(const gvm_md_view_args* view, int left, int top, int right, int bottom, int32_t out[8]);
// The box from (x - width / 2, y) to (x + width / 2, y + height) on the map
// centred on the map cursor.
void gvm_hmi_pen_box_to_map(int x, int y, int width, int height, int32_t out[8]);
void gvm_hmi_draw_selected_user_point_label();
void gvm_hmi_set_selected_user_point(int index);
int gvm_hmi_get_selected_user_point();

// The sky strip over the perspective map (skipped on a display taller
// than wide when the argument is 1): grey behind, the day or night sky
// image scrolled by the car heading; the image's offset for an image
// `width` wide, `factor` widths a turn, at `heading` (0 read as 360).
void gvm_hmi_draw_3d_sky(int32_t skip_on_tall);
int gvm_hmi_sky_offset(int width, int factor, int heading);

// The prompts of the screens: a list unless muted, the beep (phrase 1) and
// the re-route prompt (phrase 2).
void gvm_hmi_play_prompt_list(int count, const gvm_prompt_item* items);
void gvm_hmi_play_beep();
void gvm_hmi_play_reroute_prompt();
