#pragma once
// The renderer: one frame of the 2D map into one surface slot.  The frame
// set-up builds the view record and the canvas; the frame clears the
// surface to the background colour and draws the layers in their fixed
// order (areas and lines, names, class-49 lines, roads, the route, points of
// interest, point objects, the route point markers), telling the screens
// after each layer through the view state's layer callbacks.  Its two frame
// buffers come from the engine memory pool and go back on every path.
#include <cstdint>

struct gvm_app_context;
struct gvm_screen_rect_record;
struct gvm_view_record;

// Results of the frame.
constexpr uint32_t GVM_MD_FRAME_CANCELLED = 0x80041005u;
constexpr uint32_t GVM_MD_FRAME_NO_MEMORY = 0x80041006u;

// Layer ids handed to the after-layer callback.
enum : int32_t {
    GVM_MD_LAYER_AREAS = 1,
    GVM_MD_LAYER_ROADS = 2,
    GVM_MD_LAYER_LABELS = 4,
    GVM_MD_LAYER_POIS = 5,
    GVM_MD_LAYER_ROUTE_POINTS = 6,
    GVM_MD_LAYER_ROAD_ELEMENT = 7,
    GVM_MD_LAYER_STYLED_LINES = 9,
};

// The frame buffers: the parcel list (200 ids) and the point buffer, whose
// first 2000 i32 pairs take the decoded map points of one element and the
// rest the screen points.  The screen part holds 2000 points and two more
// for each of the 128 runs a perspective cut may make.
constexpr int32_t GVM_MD_PARCEL_CAPACITY = 200;
constexpr int32_t GVM_MD_MAX_ELEMENT_POINTS = 2000;
constexpr int32_t GVM_MD_MAX_RUNS = 128;
constexpr int32_t GVM_MD_SCREEN_POINT_CAPACITY = GVM_MD_MAX_ELEMENT_POINTS + 2 * GVM_MD_MAX_RUNS;
constexpr int32_t GVM_MD_PARCEL_LIST_BYTES = 4 * GVM_MD_PARCEL_CAPACITY;
constexpr int32_t GVM_MD_MAP_POINT_BYTES = 8 * GVM_MD_MAX_ELEMENT_POINTS;
constexpr int32_t GVM_MD_POINT_BUFFER_BYTES = GVM_MD_MAP_POINT_BYTES + 8 * GVM_MD_SCREEN_POINT_CAPACITY;

// 0 drawn, GVM_MD_FRAME_CANCELLED, GVM_MD_FRAME_NO_MEMORY.  view_mode is
// the display settings' road-name mode, handed on to the label carry-over
// and the road layer.  A secondary view (main_view 0) leaves the main view
// record alone and draws no points of interest.
uint32_t gvm_md_render_map(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y,
                           const gvm_screen_rect_record* screen, int32_t scale, int16_t angle, int16_t view_mode,
                           int16_t slot, uint16_t main_view);
// The frame set-up (also for the junction views' own small views): the view
// record with its style level, label colours and surface slot, stored as the
// main or the second view record; the label carry-over; the canvas size,
// clip and target.  0, or -1 without a view state, rectangle or record.
int32_t gvm_md_prepare_frame_view(gvm_app_context* ctx, int16_t slot, int32_t centre_x, int32_t centre_y,
                                  const gvm_screen_rect_record* screen, int32_t scale, int16_t angle, int16_t view_mode,
                                  uint16_t main_view, gvm_view_record* out);

// The first scale level whose scale (perspective table with the flag) is
// not below the scale; the last level when none is.
int16_t gvm_md_style_level_of_scale(gvm_app_context* ctx, int32_t scale, int32_t perspective_table);
// Index of the first render record of the level's scale group; 0 when none.
int32_t gvm_md_first_render_record_of_level(gvm_app_context* ctx, int32_t level);
// Perspective views: the canvas's per-row width factors (sixteenths of the
// pen width), rebuilt only when the screen size, tilt or scale changed.
void gvm_md_build_row_width_table(gvm_app_context* ctx, const gvm_view_record* view);
// Clears the slot to the map background (area key 20001) unless the display
// settings switch the background off; the colour word becomes the canvas's
// background colour.
void gvm_md_draw_background(gvm_app_context* ctx, int16_t slot);
