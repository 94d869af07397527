#pragma once
// The view record: one picture of the map (which map point sits at which
// pixel, how many map units a pixel covers, how the map is turned and, in
// the perspective view, where the camera is), its builder, and the
// projections between map units and pixels in the three projection modes.
//
// Per-point work is integer arithmetic with 1024-scaled sines and cosines:
// map offsets of more than 2097150 units are shifted right by 10 before
// they meet a sine or cosine, so no product leaves 32 bits.  Doubles are
// used once per view (camera, units per pixel, perspective area) and in the
// precise variants the screens use for single points.
#include <cstddef>
#include <cstdint>

#include "engine/base/records/types.h"

struct gvm_app_context;
struct gvm_mdb_block;

// Projection modes.
enum : int16_t {
    GVM_VIEW_NORTH_UP = 0,
    GVM_VIEW_ROTATED = 1,
    GVM_VIEW_PERSPECTIVE = 2,
};

// The pixel window of a view (bounds included) and the pixel where its map
// centre is drawn.
struct gvm_screen_rect_record {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int16_t centre_x;
    int16_t centre_y;
};

// Offsets above which a map or ground offset is shifted before it meets a
// 1024-scaled sine or cosine.
constexpr int64_t GVM_VIEW_SHIFT_LIMIT = 2097150;

// Fields marked (B) are filled by gvm_md_build_view_record, (R) by the
// renderer's frame set-up.  A plain value: copied freely.
struct gvm_view_record {
    int32_t scale;  // 1 : scale (B)
    int32_t centre_x;
    int32_t centre_y;
    int32_t units_x;  // map units per pixel, at least 1 (B)
    int32_t units_y;
    int16_t angle;         // 0..359, map turned counter-clockwise (B)
    int16_t surface_slot;  // (R)
    int16_t angle_sin;     // x 1024 (B)
    int16_t angle_cos;
    int16_t mode;  // GVM_VIEW_* (B)
    uint16_t display_mode;
    uint16_t perspective_switch;
    uint16_t reserved0;
    int32_t screen_centre_x;
    int32_t screen_centre_y;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    gvm_rect visible;     // min x, min y, max x, max y (B)
    gvm_point quad[5];    // perspective: visible ground corners, closed (B)
    int16_t camera_tilt;  // perspective: degrees (B)
    int16_t top_row;      // perspective (B)
    int32_t ground_u;     // ground coordinates of the centre; u is 0 (B)
    int32_t ground_v;
    gvm_rect ground;     // min u, near depth, max u, far depth (B)
    int32_t tilt_sin;    // -sin(tilt) x 1024 (B)
    int32_t tilt_cos;    // cos(tilt) x 1024 (B)
    int32_t near_limit;  // depths at or below it are behind the camera (B)
    // Label and style fields of the frame set-up (R).
    uint32_t style_level;
    uint32_t render_group_start;
    uint32_t road_name_colour;
    uint32_t road_name_second_colour;
    int16_t road_name_size_code;
    uint16_t perspective_frame;
    uint32_t point_halo_colour;
    uint32_t road_halo_colour;
    int16_t field_of_view;  // (B)
    int16_t focal;          // focal length in pixels, negative (B)
    int16_t far_value;      // perspective denominator at the far depth (B)
    int16_t camera_height;  // negative (B)
    int32_t centre_row;     // (screen height - 1) >> 1 (B)
    float exact_units_x;    // (B)
    float exact_units_y;
    double metres_x;  // ground metres per pixel (B)
    double metres_y;
    // Renderer scratch (R): its frame buffers for the length of one frame.
    uint16_t screen_point_capacity;
    uint16_t reserved1;
    int32_t* screen_points;
    int32_t* map_points;
    uint32_t* parcel_list;
    uint8_t reserved2[48];
};
static_assert(sizeof(gvm_view_record) == 304);
static_assert(offsetof(gvm_view_record, metres_x) % 8 == 0);

// Camera limits: the camera set-up divides by the sine of half the field of
// view and by the sine of the tilt, so neither may reach 0.
constexpr int16_t GVM_VIEW_MIN_FOV = 2;
constexpr int16_t GVM_VIEW_MAX_FOV = 170;
constexpr int16_t GVM_VIEW_MAX_TILT = 89;

// Builder: fills every (B) field from the centre, the screen rectangle, the
// scale and the angle, with the view state's field of view, perspective
// switch, trim and display mode.  The perspective mode is chosen when the
// flag is 1 and the tilt is above 0; then the view state's 3D detail level
// and size bands follow the record.
void gvm_md_build_view_record(int32_t centre_x, int32_t centre_y, const gvm_screen_rect_record* screen, int32_t scale,
                              int16_t angle, uint16_t perspective, int16_t tilt, gvm_view_record* out,
                              uint16_t* out_mode);
// Perspective records only: 3D detail level and size bands of the view
// state; -1 (nothing changed) for a null or flat record.
int32_t gvm_md_set_perspective_detail(gvm_app_context* ctx, const gvm_view_record* view);
// The 3D detail level of a scale (1..6).
uint16_t gvm_md_detail_level_of_scale(int32_t scale);

// Building steps, in the order the builder runs them.
void gvm_md_compute_view_scale(gvm_view_record* view);
void gvm_md_compute_visible_area(gvm_view_record* view);
void gvm_md_compute_camera(gvm_view_record* view);
void gvm_md_compute_perspective_area(gvm_view_record* view);

// Projections: 0, or -1 for a perspective point behind the near plane (with
// the far-outside pixel (2 x right, top - bottom)) or a record whose mode is
// not 0, 1 or 2 (nothing written).
int32_t gvm_md_project_point(const gvm_view_record* view, int32_t x, int32_t y, int32_t* sx, int32_t* sy);
int32_t gvm_md_project_point_precise(const gvm_view_record* view, int32_t x, int32_t y, int32_t* sx, int32_t* sy);
// Inverses: 0, or -1 for a bad mode, or a perspective pixel on or above the
// horizon (nothing written).
int32_t gvm_md_unproject_point(const gvm_view_record* view, int32_t sx, int32_t sy, int32_t* x, int32_t* y);
int32_t gvm_md_unproject_point_precise(const gvm_view_record* view, int32_t sx, int32_t sy, int32_t* x, int32_t* y);

int32_t gvm_md_project_north_up(const gvm_view_record* view, int32_t x, int32_t y, int32_t* sx, int32_t* sy);
int32_t gvm_md_project_rotated(const gvm_view_record* view, int32_t x, int32_t y, int32_t* sx, int32_t* sy);
int32_t gvm_md_project_perspective(const gvm_view_record* view, int32_t x, int32_t y, int32_t* sx, int32_t* sy);
int32_t gvm_md_project_perspective_precise(const gvm_view_record* view, int32_t x, int32_t y, int32_t* sx, int32_t* sy);
void gvm_md_map_to_ground(const gvm_view_record* view, int32_t x, int32_t y, int32_t* u, int32_t* v);
void gvm_md_map_to_ground_precise(const gvm_view_record* view, int32_t x, int32_t y, int32_t* u, int32_t* v);
// 0, or -1 (far-outside pixel) when the depth puts the point in the camera
// plane.
int32_t gvm_md_ground_to_screen(const gvm_view_record* view, int32_t u, int32_t v, int32_t* sx, int32_t* sy);
int32_t gvm_md_ground_to_screen_precise(const gvm_view_record* view, int32_t u, int32_t v, int32_t* sx, int32_t* sy);
void gvm_md_unproject_north_up(const gvm_view_record* view, int32_t sx, int32_t sy, int32_t* x, int32_t* y);
void gvm_md_unproject_rotated(const gvm_view_record* view, int32_t sx, int32_t sy, int32_t* x, int32_t* y);
int32_t gvm_md_unproject_perspective(const gvm_view_record* view, int32_t sx, int32_t sy, int32_t* x, int32_t* y);

// 1 when the map point lies in the visible area and was projected, else 0.
int32_t gvm_md_project_visible_point(const gvm_view_record* view, const gvm_point* p, gvm_point* out);
// Screen bounding rectangle of a map rectangle {x0, y0, x1, y1}; in the
// perspective view the map rectangle itself when nothing of it is in front
// of the camera.
void gvm_md_project_rect_bounds(const gvm_view_record* view, const gvm_rect* map, gvm_rect* out);

// Clips a polyline at the near depth and projects what lies beyond it, as
// runs of screen points (i32 pairs).  Points come decoded from the block
// when `encoded` is nonzero (u16 pairs), else from i32 pairs.  At most
// `point_capacity` points are written (a run gains up to two crossing
// points, so twice the point count always suffices) and at most *run_count
// runs (capacity in, runs out).  Returns the number of runs.
int16_t gvm_md_project_polyline_perspective(const gvm_view_record* view, const gvm_mdb_block* block, const void* points,
                                            int16_t count, uint16_t encoded, int32_t* out_points,
                                            int32_t point_capacity, uint16_t* run_lengths, uint16_t* run_count);

// Where the window of a screen rectangle lies in the view's picture, moved so
// that its screen centre lies where the view projects the centre.
void gvm_md_window_rect(gvm_rect* out, int32_t centre_x, int32_t centre_y, const gvm_view_record* view,
                        const gvm_screen_rect_record* screen);
// The offset at which the view's picture (a surface's bounds) lies relative
// to the window.
void gvm_md_surface_offset_rect(gvm_rect* out, int32_t centre_x, int32_t centre_y, const gvm_view_record* view,
                                const gvm_screen_rect_record* screen, int slot);
