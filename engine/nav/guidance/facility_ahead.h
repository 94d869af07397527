#pragma once
// Facility warnings ahead: the one camera or traffic facility (a point
// object of the map) the car reaches first, along the route while guiding,
// else the nearest one in front of the car.  It is copied into the camera
// record of the guidance state and stands in maneuver slot 4 as a camera
// item (type 8, sub-type 3), whose announcements the queue plans as camera
// stages.  The update also notices when the car has passed it, reports
// that once, and then looks for the next one, leaving the passed one out.
//
// Angles are whole degrees counter-clockwise from east (0-359), as the car
// heading and an object's direction; -1 is any direction.  Distances are
// map units unless they say metres.
#include <cstdint>

#include "engine/mapdb/places/point_objects.h"

struct gvm_app_context;

// Radius and widths of the search, map units.
constexpr int32_t GVM_VG_FACILITY_UNITS_PER_METRE = 35;
constexpr int32_t GVM_VG_FACILITY_MIN_AHEAD = 1550;  // a facility nearer than this is not taken
constexpr int32_t GVM_VG_FACILITY_PASSING_BOX = 1575;
// The camera distance while no facility is warned of (metres).
constexpr int32_t GVM_VG_CAMERA_NONE = 0x0FFFFFFF;

// Search radius R by the road class (1-3) of the car's link: 15750, 22750
// or 38500.
int32_t gvm_vg_facility_radius(uint32_t road_class);
// Search width W by the point-object file value: 175 for 1, else 875.
int32_t gvm_vg_facility_width(uint32_t file_value);

// Without a route, slot 4's distance on every fix: the straight-line
// metres from (x, y) to the camera, truncated, plus 60.
int32_t gvm_vg_straight_camera_distance(int32_t x, int32_t y, const gvm_point_object* camera);

// 1 when the update has just reported a passed facility (the car left the
// passing box), 0 when a facility was found or became pending, -1
// otherwise (switched off, no camera alert builder, no matched position,
// nothing found, waiting).
int32_t gvm_vg_update_facility_ahead(gvm_app_context* ctx);
// The objects around (x, y) into list (100 records) and count: the list of
// the last query stays while the car is inside its square and the radius
// has not grown, else it is queried anew with R x 2 / 35 metres.  While no
// facility is current, the one last warned of is left out.  0, or -1 when
// the list is empty.
int32_t gvm_vg_load_facilities(gvm_app_context* ctx, int32_t x, int32_t y, int32_t radius, gvm_point_object* list,
                               int16_t* count);
// Of list[0 .. count - 1], the object strictly inside the square around
// the segment (W beyond its ends, no further than R from the car), facing
// the segment's direction within 45 degrees and near it, that lies first
// along the segment: its index, -1 when none.
int32_t gvm_vg_find_facility_on_segment(int32_t car_x, int32_t car_y, int32_t radius, int32_t x1, int32_t y1,
                                        int32_t x2, int32_t y2, int32_t width, const gvm_point_object* list,
                                        int32_t count);
// 1 when the object lies beside the segment within width w (and no more
// than w / 2 before its start or past its end).  Computed in 64 bits: a
// long straight segment of an expressway passes 2^31 in its products.
int32_t gvm_vg_point_near_segment(const gvm_point_object* object, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t width);
// 1 when the direction from (x, y) to the object, less 90 degrees, lies in
// the sector (centre c, half-width h).
int32_t gvm_vg_point_in_heading_sector(int32_t x, int32_t y, int32_t centre, int32_t half_width,
                                       const gvm_point_object* object);
// 1 when angle a is -1 or lies in the sector (centre c, half-width h,
// bounds included, wrapping at 360).
int32_t gvm_vg_angle_in_sector(int32_t angle, int32_t centre, int32_t half_width);
// The direction angle of the vector (dx, dy), 0-359 counter-clockwise from east.
int32_t gvm_vg_direction_angle(int32_t dx, int32_t dy);

// 1 when the segment from (x0, y0) to (x1, y1) touches the square of half
// size r around the centre without both ends lying inside it, else 0.
int32_t gvm_rg_segment_crosses_box(int32_t cx, int32_t cy, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t r);
