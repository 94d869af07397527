#pragma once
// The guidance panels of the map screens: the next-maneuver panel (turn
// image, distance in digit images, the name of the road or route point the
// maneuver leads to with the shield of that road), the facility list (up to
// three rows of coming facilities with their sign texts and distances), the
// dispatcher every map screen calls after its map, and the GPS button's
// refresh.  map_parts.h declares what the map window and the main map call.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/records/guidance_records.h"

// The distance of a summary as the panel shows it: in the small unit below
// 1000, else in the large unit (unit mode 1).
double gvm_hmi_panel_distance(const gvm_rg_maneuver_summary& m, int* unit_mode);
// The distance in digit images centred in the panel's distance area: unit
// mode 0 the small unit (metres, feet or yards), 1 the large unit.
void gvm_hmi_draw_distance_digits(double distance, int unit_mode);
// The skin images of that read-out, left to right (their record offsets).
std::vector<int> gvm_hmi_distance_digit_images(double distance, int unit_mode);
// The turn image of a turn class (1 to 6; any other the default image).
void gvm_hmi_draw_turn_image(int32_t turn_class);
// Appends the label of a sign text ("name(direction,...);text") to out
// (capacity units, terminated): its name, else its one direction or the
// first and last joined by ";", else its free text.
void gvm_hmi_sign_text_label(char16_t* out, size_t capacity, const char16_t* sign);

// A summary's road name and sign text in UTF-16, read within their fields.
void gvm_hmi_summary_road_name(const gvm_rg_maneuver_summary& m, char16_t* out, size_t capacity);
void gvm_hmi_summary_sign_text(const gvm_rg_maneuver_summary& m, char16_t* out, size_t capacity);

// The summaries the facility list shows, row 0 first (rows holds 3): of
// the first three maneuvers those that are facilities, a compound by its
// first part; their count.  Nothing while the list is switched off.
int gvm_hmi_facility_list_rows(gvm_rg_maneuver_summary* rows);
// The facility list on a surface slot; 1 when a row was drawn.
int gvm_hmi_draw_facility_list(int slot);
// One row: 0 drawn, -1 when the summary is not a facility or the row not
// 0..2.
int gvm_hmi_draw_facility_row(int row, const gvm_rg_maneuver_summary* m, int slot);
// The texts of a facility row: its label and its distance ("420m",
// "12.3km"; feet and yards below a mile as "Ft" and "Yd", miles above).
struct gvm_facility_row_texts {
    char16_t label[64];
    char16_t distance[16];
};
gvm_facility_row_texts gvm_hmi_facility_row_texts(const gvm_rg_maneuver_summary& m);
// The row image set of a facility summary: 0..3, -1 none.
int gvm_hmi_facility_row_set(const gvm_rg_maneuver_summary& m);

// The text of the next-maneuver panel for a summary (null: no maneuver,
// the destination's name).
void gvm_hmi_maneuver_panel_text(const gvm_rg_maneuver_summary* m, char16_t* out, size_t capacity);
// The colour of the next-maneuver panel's texts, which stand on the map
// itself: the layout's by day; by night, over the dark map, its inverse.
uint32_t gvm_hmi_turn_panel_text_colour();

// The GPS status button of the current screen: its always-redraw mark and
// the satellite count on it.
void gvm_hmi_refresh_gps_button(int alternate);
