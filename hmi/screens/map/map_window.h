#pragma once
// The map window of the map screens and the map refresh every map screen
// draws through, with the small projection and drawing services they share
// (the car, the centre mark, digits, route point markers, the found-position
// label, the satellite count).
#include <cstdint>

struct gvm_md_view_args;
struct gvm_md_screen_view;

// The screen view record: the map window of the current screen.  Every
// writer clears it whole before filling it.
struct gvm_screen_view {
    int32_t left;  // map rectangle, right and bottom inclusive
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t car_x;  // the screen point the map centre is drawn at
    int32_t car_y;
    int32_t panel_x;  // centre of the side panel, -1 without one
    int32_t panel_y;
    int16_t angle;        // 0..359; 0 in north-up
    int16_t camera;       // the perspective view's camera parameter, else 0
    int16_t perspective;  // the perspective switch, else 0
};

// The global record (rewritten by every full redraw of a map screen).
gvm_screen_view& gvm_hmi_screen_view();

// The height of the strip the perspective map keeps free at the top.
int32_t gvm_hmi_top_bar_height();
// {left, top, right, bottom} of the map: left beside the side panel's
// column in the landscape orientation setting, top under the top strip in
// the perspective view.
void gvm_hmi_get_map_rect(int32_t out[4], int side_panel, int perspective);
// Side panel {left, top, right, bottom}, right and bottom exclusive.
void gvm_hmi_get_side_panel_rect(const gvm_screen_view* record, int32_t out[4]);
// The map window of the current screen and view mode; 0.
int32_t gvm_hmi_get_map_view(gvm_screen_view* record, int side_panel);
// The same as the view arguments of the map view (centre the map centre of
// the last refresh, scale of the current level): what the direction pad's
// pan step and the screen harness read.  Scale 0 off the map screens.
void gvm_hmi_map_view_args(gvm_md_view_args* out);
// The map rectangle and car point for the 3D side.
bool gvm_hmi_get_screen_view(gvm_md_screen_view* out);
void gvm_hmi_apply_orientation_to_engine();
// 1 while the current screen follows the car.
int gvm_hmi_is_car_map_screen();

// 1 while the map screens follow the car, 0 while a preview or point map
// is centred on a chosen point.
int16_t& gvm_hmi_map_follows_car_flag();
int gvm_hmi_map_follows_car();

// Whether the map must be drawn anew (raising the full-repaint flag).
int gvm_hmi_map_needs_full_redraw(int32_t centre_x, int32_t centre_y);
// The flag the guidance announcements read: the last decision's "changed".
int gvm_hmi_map_view_changed();
void gvm_hmi_set_map_view_changed(int value);
// The last guide-line switch a full redraw saw.
uint8_t gvm_hmi_guide_line_copy();

// Draws the map of a map screen centred on the map point.
void gvm_hmi_map_refresh(int32_t centre_x, int32_t centre_y, int side_panel, int approach);
int32_t gvm_hmi_render_map(int32_t centre_x, int32_t centre_y, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t car_x, int32_t car_y, int32_t scale, int32_t angle, int32_t force);
// The map at the car with the car at the screen's middle (a settings page's
// preview).
void gvm_hmi_draw_map_preview();

// A map point on the global record's map centred on (centre x, centre y);
// 0, or -1 behind the horizon.
int32_t gvm_hmi_project_to_screen(int32_t centre_x, int32_t centre_y, int32_t x, int32_t y, int16_t* sx, int16_t* sy);
void gvm_hmi_draw_car_image();
void gvm_hmi_draw_centre_mark();
void gvm_hmi_draw_digit_image(int digit, int x, int y);
// Route point marker kinds: 0 start, 2 destination, 3 avoid, 4 via 1, 5 via 2.
void gvm_hmi_draw_slot_marker(int32_t centre_x, int32_t centre_y, int slot, int kind);
void gvm_hmi_draw_slot_markers(int32_t centre_x, int32_t centre_y);
void gvm_hmi_draw_code_point_label();
void gvm_hmi_draw_satellite_count(int alternate);
