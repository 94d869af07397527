#pragma once
// Road-number shields ("G" and "S" numbers built from the skin's cap,
// letter, digit and compass images), the one rule that joins a route
// number with a road name, the district suffix of road labels, the
// road-name box of the map screens and their bottom bar.
#include <cstddef>
#include <cstdint>

struct gvm_skin_image;

// A skin image with its top-left corner at (x, y) of the slot; its width
// (0 for an empty image).
int32_t gvm_hmi_draw_overlay_image(const gvm_skin_image& image, int32_t x, int32_t y, int32_t slot);

// Hands the map view the sizes of shields of 1..7 characters and turns its
// shields on (display settings).
void gvm_hmi_init_shield_sizes();
// Width of the shield of a route number (0 unless it starts with G, g, S or
// s) and its height.
int32_t gvm_hmi_measure_shield(const char16_t* number, int32_t* height);
// Draws the shield from (x, y); the width drawn.
int32_t gvm_hmi_draw_shield(int32_t x, int32_t y, const char16_t* number, int32_t slot);
// The compass letter W, E, N or S (either case) from (x, y): its width, 0
// for another letter or a missing image.
int32_t gvm_hmi_draw_compass_letter(int32_t x, int32_t y, char16_t letter, int32_t slot);
int32_t gvm_hmi_compass_letter_width(char16_t letter);

// The route number of a road (map text, e.g. "G105") into out (units),
// terminated; empty without one.
void gvm_hmi_road_route_number(uint32_t parcel, int32_t link, char16_t* out, size_t units);
// The label of a road: the name alone, or the route number (only its letter
// when the name holds the rest) before it.  0 with a null input, else 1;
// out (capacity units) is terminated.
int gvm_hmi_compose_road_label(const char16_t* number, const char16_t* name, char16_t* out, size_t capacity);
// Appends "(district)" of the point to the text (capacity units): with
// look_up the district at (x, y) (label cache), else the last found.  A
// point without a district leaves the text; a result starting "()" is
// cleared.
void gvm_hmi_append_district_label(int32_t x, int32_t y, char16_t* text, size_t capacity, int look_up);
// The road-name box of the road nearest to a map point (composed once per
// point) and the label it shows.
void gvm_hmi_draw_road_name_box(int32_t x, int32_t y, int32_t slot);
const char16_t* gvm_hmi_road_name_box_label();
// The road-name box image at its layout place (lower while the main map's
// tool bar is hidden) with the text centred in it: the road-name box and
// the POI balloon's name.
void gvm_hmi_draw_name_panel(const char16_t* text, int32_t slot);
// Forgets the composed label (a new map, a new district switch).
void gvm_hmi_reset_road_name_box();
// The maneuver map's step: its text (into name, 20 units, when given) and
// its point (the route detail list gives them); 0, or -10 when there is no
// step.
int32_t gvm_hmi_get_maneuver_step_point(char16_t* name, int32_t* x, int32_t* y);
// The bottom bar image of the map screens, on a full redraw.
void gvm_hmi_draw_map_bottom_bar();
