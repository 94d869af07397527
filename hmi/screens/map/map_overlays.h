#pragma once
// What the map view and guidance call back while they draw or compose: the
// user points of the address book with the two configured map points'
// labels, the recorded tracks, the route point markers, the arrows along
// the planned route, the road label of spoken names and the names of route
// points.  The layer entries (user points, tracks, markers) are declared
// with the other drawing hooks (map_drawing_hooks.h).
#include <cstddef>
#include <cstdint>

struct gvm_rect;
struct gvm_screen_rect_record;
struct gvm_view_record;

// User point record fields (216-byte records of the address book).
constexpr size_t GVM_USER_POINT_X = 0;
constexpr size_t GVM_USER_POINT_Y = 4;
constexpr size_t GVM_USER_POINT_NAME = 8;  // 20 UTF-16 units
constexpr size_t GVM_USER_POINT_ICON = 52;
constexpr size_t GVM_USER_POINT_RECORD = 216;
// User points are drawn at scales up to this; plug-in points and labels
// of the configured points below this scale level.
constexpr uint32_t GVM_USER_POINT_MAX_SCALE = 50000;
constexpr int32_t GVM_OVERLAY_LABEL_LEVELS = 3;
// At most this many points of a track are drawn; a step this long or
// longer is a gap in the recording.
constexpr int32_t GVM_TRACK_DRAWN_POINTS = 1000;
constexpr double GVM_TRACK_GAP_METRES = 220.0;

// One user point at screen point (x, y): icon 1..63 its address-book icon
// centred, any other a pin numbered index + 1 standing on the point.
void gvm_hmi_draw_user_point_icon(int32_t x, int32_t y, int32_t icon, const char16_t* name, int32_t index,
                                  int32_t slot);
// The label of a configured map point (nothing for an empty text).
void gvm_hmi_draw_configured_point_label(const gvm_view_record* view, const gvm_rect* visible,
                                         const gvm_screen_rect_record* screen, int32_t x, int32_t y,
                                         const char16_t* text, int32_t dx, int32_t dy, int32_t slot);
// One track record's line (gaps left out), over its first 1000 points.
void gvm_hmi_draw_track_line(const uint8_t* track, const gvm_view_record* view, const gvm_rect* visible,
                             const gvm_screen_rect_record* screen, int32_t dx, int32_t dy, int32_t slot);
// The map view's arrow along the planned route (and in the junction view):
// the arrow image of the direction (sine and cosine x 1024) centred on the
// point; 0, so that the map view draws no arrow of its own.
int gvm_hmi_draw_route_arrow(int x, int y, int width, int length, int sine, int cosine, int slot);
// The arrow image's index (0..179, 2 degrees each) of a direction.
int32_t gvm_hmi_route_arrow_index(int sine, int cosine);
// The map plug-in points: extras/plugin_points.h.
