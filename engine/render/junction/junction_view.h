#pragma once
// The junction views: the small maps the map screen shows while the car
// approaches a maneuver.  The vector view is centred on the maneuver point
// at the junction-view scale, turned so the route arrives from below; the
// compound view shows the two junctions of a compound maneuver at once.
// Both draw the junction's roads, the route through it up to 500 m either
// side, an arrow head at the route's visible end and a flag on each
// junction.  Guidance is asked through the guidance hooks (render_hooks.h),
// the screens' facility pictures through the screens' hooks.
//
// Results: 0 drawn or unchanged, -1 nothing to show, 0x80041003 no parcel
// in view.
#include <cstdint>

#include "engine/base/records/types.h"
#include "engine/render/layers/frame_state.h"
#include "engine/render/style/style_tables.h"

struct gvm_app_context;
struct gvm_screen_rect_record;
struct gvm_view_record;
struct gvm_sample_ring;

constexpr int32_t GVM_MD_JUNCTION_NO_PARCEL = static_cast<int32_t>(0x80041003u);

// Style keys of the views.
enum : uint32_t {
    GVM_JV_AREA_BACKGROUND = GVM_AREA_KEY_JUNCTION_BACKGROUND,
    GVM_JV_AREA_ROUTE = GVM_AREA_KEY_JUNCTION_ROADS,  // the route's draw style and width
    GVM_JV_CLASS_OTHER_ROADS = 10016,
    GVM_JV_CLASS_JUNCTION_ROADS = 10017,
    GVM_JV_CLASS_ALL_ROADS = 5,
    GVM_JV_CLASS_ROUTE = 10008,
    GVM_JV_CLASS_COMPOUND_ROUTE = 10020,
    GVM_JV_CLASS_COMPOUND_ROADS = 10021,
};
// Palette index of the arrow head when the route class has no line symbol.
constexpr int32_t GVM_JV_ARROW_COLOUR_INDEX = 220;
// How far each route walk goes from the junction, in metres.
constexpr int32_t GVM_JV_WALK_METRES = 500;
// The scratch block of one call: screen points, map points and the area a
// link ahead is projected into, 1000 points each; the parcel list of 200.
constexpr int32_t GVM_JV_POINTS = 1000;
constexpr int32_t GVM_JV_SCRATCH_BYTES = 3 * 8 * GVM_JV_POINTS;
constexpr int32_t GVM_JV_PARCELS = 200;
constexpr int32_t GVM_JV_COMPOUND_LINKS = 64;

// What the views keep in the view state's junction area between calls: the
// key of the junction each last drew whole (parcel 0: none).
struct gvm_md_junction_cache {
    uint32_t vector_parcel;
    int16_t vector_node;
    int16_t reserved0;
    uint32_t compound_parcel;
    int16_t compound_node;
    int16_t reserved1;
};

int32_t gvm_md_draw_vector_junction_view(gvm_app_context* ctx, int32_t mode, const gvm_screen_rect_record* screen,
                                         int16_t force, int16_t picture, int16_t slot);
int32_t gvm_md_draw_compound_junction_view(gvm_app_context* ctx, int32_t mode, const gvm_screen_rect_record* screen,
                                           int16_t force, int16_t slot);

// The vector view's parts.
int32_t gvm_md_draw_junction_view_pass(int16_t pass, uint32_t line_class, gvm_view_record* view, uint32_t parcel,
                                       uint16_t node, uint32_t junction_parcel, int16_t slot, int32_t* arrow_x,
                                       int32_t* arrow_y, int32_t* arrow_angle);
int32_t gvm_md_draw_junction_route(gvm_app_context* ctx, uint8_t* scratch, gvm_view_record* view, int16_t slot,
                                   int16_t margin, int32_t* arrow_x, int32_t* arrow_y, int32_t* arrow_angle);
void gvm_md_draw_junction_arrow_head(int16_t length, int16_t width, int32_t x, int32_t y, uint32_t colour,
                                     const gvm_view_record* view, int32_t angle, int16_t slot);

// Shared geometry.  Cut: keeps the part of the polyline (map points, i32
// pairs) between the foot of (x, y) and the junction: towards 1 (it ends at
// the junction) the foot then the points after its segment, else the points
// up to the segment then the foot.  The new count, or -1 when the foot's
// segment lies outside 0..count-2.
int32_t gvm_md_cut_polyline_at_point(int32_t x, int32_t y, int32_t towards, int32_t count, int32_t* points);
// Trim at the destination (x, y): the polyline ends (away 1: it leaves the
// junction) or starts (away 0) the junction-view margin short of the foot,
// the margin turned into map units along the foot's segment.  The new
// count, or -1 as above.
int32_t gvm_md_trim_route_at_destination(const gvm_view_record* view, int32_t x, int32_t y, int32_t away,
                                         int32_t margin, int32_t count, int32_t* points);
// The arrow's point and angle from the last two points of a ring of screen
// points: angle -1 and the point left alone with fewer than two.
void gvm_md_junction_arrow_pose(const gvm_sample_ring* ring, int32_t* x, int32_t* y, int32_t* angle);
// 1 when the point lies on an edge of the rectangle.
int32_t gvm_md_point_on_rect_edge(const gvm_point& p, const gvm_rect& r);

// The junction area of the view state and the last call's counts; null
// without a view state.
gvm_md_junction_cache* gvm_md_junction_cache_of(gvm_app_context* ctx);
gvm_md_junction_stats* gvm_md_junction_stats_of(gvm_app_context* ctx);
