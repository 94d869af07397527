#pragma once
// The junction panel of the main map 650100 and the demonstration drive
// 650500: beside or over the map while guidance shows a junction, one of a
// facility picture, the drawn junction view with the car's approach trail,
// the maneuver's picture, or a junction photograph (decoded on the JPEG
// thread; a raw picture drawn as it is), under a header with the distance,
// the approach bar and the junction's name.  map_parts.h declares the
// preparation and the drawing the map screens call; this header the parts
// the panel is made of.
#include <cstddef>
#include <cstdint>

#include "engine/base/records/guidance_records.h"
#include "hmi/toolkit/packs/resource_pack.h"

// What the panel keeps between frames.
struct gvm_junction_panel_state {
    int16_t width = 0;             // 0 no panel; else the width the map leaves it
    int32_t previous = -1;         // the distance of the last header, -1 none yet
    int32_t start = 0;             // the distance the approach bar started at
    uint16_t started = 0;          // the first header was drawn
    int32_t photo_id = -1;         // the photograph handed to the decoder last, -1 none
    uint32_t view_frames = 0;      // frames since the drawn junction view appeared
    int32_t last_mode = 0;         // the header mode of the last drawing (1, 2, 4; 0 none)
    int32_t last_kind = -1;        // the panel drawn last: 1 facility, 2 view, 3 picture, 4 photo
};
gvm_junction_panel_state& gvm_hmi_junction_panel_state();
// Back to the start of a run (tests).
void gvm_hmi_reset_junction_panel();

// The margin the panel keeps from the display's corner: 0 in the
// landscape-column orientation, else the layout's side-panel margin.
int32_t gvm_hmi_junction_panel_margin();
// 1 in the landscape-column orientation (the panel as a column at the left).
int gvm_hmi_junction_panel_column();

// The panels.  Each draws on the screen's slot.
void gvm_hmi_draw_facility_panel();
void gvm_hmi_draw_junction_view_panel(int32_t car_x, int32_t car_y, int view_option);
void gvm_hmi_draw_picture_panel();
// A photograph's pixels (RGB565, width x height) with its arrow loaded from
// the record; record may be null (no arrow).
struct gvm_md_junction_picture;
void gvm_hmi_draw_junction_photo(const gvm_md_junction_picture* record, int32_t width, int32_t height,
                                 const uint16_t* pixels);
// mode 1 facility or drawn junction view, 2 maneuver picture, 4 photograph.
void gvm_hmi_draw_junction_header(int mode, int32_t panel_width);
// The car's approach trail over the drawn junction view in rect {left, top,
// right, bottom}: 1 when the car lay in the panel.
int gvm_hmi_draw_junction_trail(const int32_t rect[4]);
// The distance text of the header ("1.2km", "420m").
void gvm_hmi_panel_distance_text(int32_t distance, const char16_t* unit, int large, char16_t* out, size_t capacity);
void gvm_hmi_draw_panel_distance(int32_t distance, const char16_t* unit, int large, int mode, int32_t panel_width);
// The segments of the approach bar: how many are drawn for a start and a
// distance (large: the distance in the large unit, 1000 small units each).
int32_t gvm_hmi_approach_segments(int32_t start, double distance, int large, int32_t bar_length, int32_t segment);
void gvm_hmi_draw_approach_bar(int32_t start, double distance, int large, int mode, int32_t panel_width);
// A sign name reduced to what its brackets hold, in place (capacity units):
// every ',' before the first ')' becomes ';', and a text with a '(' or a
// ')' is replaced by what stands between the last '(' and that ')'.
void gvm_hmi_sign_bracket_text(char16_t* text, size_t capacity);
// The header's name for a summary in a mode (the facility kind of the
// first presented maneuver): "隧道", "大桥", "服务区", "收费站" or the sign
// text; empty when the sign name of guidance is to be asked.
void gvm_hmi_junction_header_name(int mode, int32_t kind, const gvm_rg_maneuver_summary& m, bool bridge,
                                  char16_t* out, size_t capacity);

// The photograph's work buffer capacity for the display (width x height x
// 2 bytes; on 400 x 234 that of a 400 x 240 picture): what a load may
// write, whatever the picture's own size.
size_t gvm_hmi_junction_photo_capacity();

// The skin's picture of a picture code (0 to 5) in the variant of the day
// or night mode and the orientation; an empty image for another code or a
// skin without it (junction_pictures.cpp).
gvm_skin_image gvm_hmi_facility_picture_image(int32_t code);
