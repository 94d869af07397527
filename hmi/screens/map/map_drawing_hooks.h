#pragma once
// Drawing routines of the map screens that the map view calls back through
// the hooks start-up installs (render_hooks.h, the context's polygon hook).
#include <cstdint>

struct gvm_rect;
struct gvm_screen_rect_record;
struct gvm_view_record;

// The map view's empty overlay hook: draws nothing.
void gvm_hmi_empty_draw_callback(const gvm_view_record* view, const gvm_rect* visible,
                                 const gvm_screen_rect_record* screen);
// With the configuration's debug digit 1, a 16 x 16 marker centred on the point.
void gvm_hmi_draw_debug_marker(int32_t x, int32_t y, int16_t slot);
// The route-number shield centred in the box (x0, y0) - (x1, y1): 0, or -1
// for a number without a shield, which the map view writes itself
// (road_shields.cpp).
int32_t gvm_hmi_draw_centred_shield_text(const char16_t* text, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                         int32_t road_class, int32_t size_code, int16_t slot);
// The area fill hook: area classes 10, 11 and 12 filled with tiled patterns
// (1); every other class is left to the map view (0).
int gvm_hmi_fill_area_pattern(const int32_t* points, int32_t count, uint32_t outline, uint32_t fill, int32_t width,
                              int32_t area_class, int32_t reserved, int32_t slot);

// The tile of a patterned class at a scale level: its pixels (RGB565) and
// side, or null for another class.
const uint16_t* gvm_hmi_area_pattern_tile(int32_t area_class, int32_t scale_level, int32_t* side);

// Tracks, user points and route point markers over the map (view record,
// visible bounds, screen rectangle, dx, dy, slot); they draw nothing until
// the map screens are built (map_screens_seam.cpp).
void gvm_hmi_draw_tracks(const gvm_view_record* view, const gvm_rect* visible, const gvm_screen_rect_record* screen,
                         int32_t dx, int32_t dy, int16_t slot);
void gvm_hmi_draw_user_points(const gvm_view_record* view, const gvm_rect* visible,
                              const gvm_screen_rect_record* screen, int32_t dx, int32_t dy, int16_t slot);
void gvm_hmi_draw_route_point_markers(const gvm_view_record* view, const gvm_rect* visible,
                                      const gvm_screen_rect_record* screen, int32_t dx, int32_t dy, int16_t slot);

// The junction view's facility pictures: the picture of a facility kind
// (0 to 5) for the settings' day or night mode, null for another kind; and
// the picture drawn at the top left of the slot as the view's background
// with the two sign names centred on its boards (map_screens_seam.cpp).
const void* gvm_hmi_get_facility_image(int32_t kind);
void gvm_hmi_draw_junction_road_names(const void* image, const char16_t* name0, const char16_t* name1, int16_t slot);
