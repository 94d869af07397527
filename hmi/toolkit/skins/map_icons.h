#pragma once
// Map symbol icons and route point markers: a symbol code turned into a
// skin image of one of three styles and drawn centred on its point, the
// camera and facility icons, the route point markers and the road-number
// plates of the 800 x 480 screens.  All images come from the current skin.
#include <cstdint>

constexpr int GVM_MAP_ICON_COUNT = 137;
// The symbol code of icon table entry e (ascending), and the record offsets
// of the three styles' images of entry e.
int32_t gvm_hmi_map_icon_code(int entry);
constexpr int GVM_MAP_ICON_STYLE_AT[3] = {24048, 22952, 21856};
constexpr int GVM_CAMERA_ICON_AT = 25168;   // six images, codes 2210 ... 2260
constexpr int GVM_PLATE_IMAGES_AT = 21776;  // ten images, 21776 ... 21848

// The image handle of a code's icon in a style (the style counts only on
// 800 x 480; elsewhere style 0), 0 when the code has none or the style is
// not 0..2.
uint32_t gvm_hmi_lookup_icon_bitmap(int32_t code, int32_t style);
// The table is taken from the skin anew at the next lookup (every skin load
// calls it).
void gvm_hmi_invalidate_icon_table();
// Takes the table from the current skin now; the icon images the drawing
// uses are unpacked at the icon size the first time each is drawn (every
// style on 800 x 480, style 0 elsewhere, and the camera icons), so that
// drawing them again reads nothing from the pack.  A skin load calls it
// after the pack's skin is loaded.
void gvm_hmi_build_icon_table();
// Icon size: 30 pixels on resolution classes 0, 1 and 2, else 38.
int gvm_hmi_map_icon_size();
// The icon of a code centred at (x, y) (a brand code shows the brand
// symbol 1925; cameras outside perspective the camera icon): 1 when drawn,
// 0 when the code has no image.
int gvm_hmi_draw_map_icon(int32_t x, int32_t y, int32_t code, int32_t style, int32_t slot);
int gvm_hmi_draw_map_icon_fwd(int32_t x, int32_t y, int32_t code, int32_t style, int32_t slot);
int gvm_hmi_draw_poi_icon(int32_t x, int32_t y, int32_t code, int32_t style, int32_t slot);
// A camera or facility icon with its top-left corner at (x - 19, y - 19);
// always 1.
int gvm_hmi_draw_camera_icon(int32_t x, int32_t y, int32_t code, int32_t ignored, int32_t slot);
// Marker 0 start (and any kind not listed), 2 destination, 3 avoid point,
// 4 and 5 the via points; 1 and 6 nothing.  Bottom-left corner at (x - 4, y).
void gvm_hmi_draw_route_point_marker(int32_t x, int32_t y, int32_t kind, int32_t slot);
// The record offset of a marker kind's image, 0 for none.
int gvm_hmi_route_marker_image(int32_t kind);
// The plate behind a road-number label of `length` characters, top-left at
// (x, y): 1, or -1 on screens other than 800 x 480.
int gvm_hmi_draw_road_shield_background(int32_t x, int32_t y, int32_t label_kind, int32_t length, int32_t slot);
// The record offset of a plate's image for a label kind and length.
int gvm_hmi_plate_image(int32_t label_kind, int32_t length);
// The map overlay's hook for each visible route point: draws nothing.
void gvm_hmi_draw_point_marker_stub();
