#pragma once
// Distances over the map: the display unit of distances (metric, feet or
// yards), the remaining distance and time read-out of a route, the guide
// line from the car to the point the screen is about, and the current-road
// box of the main map.
#include <cstddef>
#include <cstdint>

// The unit text of a distance unit code (large: the unit above 1000 of the
// small one) into out (capacity units); 1, or 0 with out cleared for codes
// without a text.
int gvm_hmi_distance_unit_text_for(int32_t code, int large, char16_t* out, size_t capacity);
// The same for the display settings' unit.
int gvm_hmi_distance_unit_text(int large, char16_t* out, size_t capacity);
// Metres in the display unit (large: kilometres or miles).
double gvm_hmi_to_display_unit(int large, double metres);

// The remaining distance and, with_time 1, time of the route.
void gvm_hmi_draw_remaining_box(int with_time);
// The distance in digit images ("m" up to 3 digits; "km" with a tenth
// below 100) centred in the status box.
void gvm_hmi_draw_remaining_distance(double value, const char16_t* unit);
// The time as hh:mm, or dashes without a speed to reckon with.
void gvm_hmi_draw_remaining_time(int32_t hours, int32_t minutes);
// Seconds to drive value (in unit) at the average speed; 360000 without one.
int32_t gvm_hmi_remaining_time_seconds(double value, const char16_t* unit, int32_t guidance_seconds);

// The guide line of the current map screen (the map refresh draws it when
// the guide-line switch is on).
void gvm_hmi_draw_guide_line(int32_t centre_x, int32_t centre_y);
// The map segment (x1, y1)-(x2, y2) on the screen of the view: 0 with the
// screen segment, -1 when nothing of it is visible.
int32_t gvm_hmi_project_guide_line(int32_t centre_x, int32_t centre_y, int32_t left, int32_t top, int32_t right,
                                   int32_t bottom, int32_t car_x, int32_t car_y, int32_t scale, int32_t perspective,
                                   int32_t camera, int32_t angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                   int32_t* out_x1, int32_t* out_y1, int32_t* out_x2, int32_t* out_y2);
// The point 30 pixels from (x1, y1) towards (x2, y2): -1 too short (the
// start), 0 vertical, 1 horizontal, 2 slanted.
int32_t gvm_hmi_guide_label_point(double x1, double y1, double x2, double y2, double* out_x, double* out_y);
// The result previews' line from the car (or (x1, y1)) to (x2, y2), no text.
void gvm_hmi_draw_preview_guide_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The current-road box of the main map: the car's road and its district.
void gvm_hmi_draw_current_road_box(int32_t centre_x, int32_t centre_y, int side_panel, int approach);
// What the box showed last (empty when it drew nothing).
const char16_t* gvm_hmi_current_road_label();
