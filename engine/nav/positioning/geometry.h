#pragma once
// The numeric routines of positioning and map matching: directions of a
// coordinate difference and of a least-squares run of points, the GPS course
// in positioning's convention, angle normalisation and difference, rounding,
// distances and the projection of a point on a segment and on a polyline.
//
// Directions are whole degrees counter-clockwise from east (0 east, 90
// north); 360 can occur and is kept as it is.  Inside the routines angles are
// radians in 0..2*pi.  They keep no state.
#include <cstdint>

#include "engine/base/records/types.h"

// The constants with exactly the values positioning has always used.
constexpr double GVM_LOC_PI = 3.14159265359;
constexpr double GVM_LOC_HALF_PI = 1.570796326795;
constexpr double GVM_LOC_THREE_HALF_PI = 4.7123889803850005;
constexpr double GVM_LOC_TWO_PI = 6.28318530718;
constexpr double GVM_LOC_DEGREES_PER_RADIAN = 57.29577951308;

// Projection cases (gvm_loc_project_on_segment).
enum : uint16_t {
    GVM_LOC_PROJ_BEYOND_END = 1,  // the foot falls beyond the nearer end
    GVM_LOC_PROJ_AT_END = 2,      // at an end, or a right angle there
    GVM_LOC_PROJ_INSIDE = 3,      // strictly inside the segment
};

double gvm_loc_direction_of_delta(int32_t dx, int32_t dy);
// The quadrant comes from the two sign sources, not from num and den.
double gvm_loc_direction_of_ratio(double num, double den, int32_t sx, int32_t sy);
// Sums over points taken relative to an origin and times 0.001; the chord
// in map units orients the line.  Degrees 0..360.
int32_t gvm_loc_regression_direction(int32_t n, double sx, double sy, double sxx, double sxy, double syy,
                                     int32_t chord_dx, int32_t chord_dy);
int16_t gvm_loc_angle_difference(int16_t a, int16_t b);
int16_t gvm_loc_normalize_angle(int16_t degrees);
double gvm_loc_normalize_angle_double(double degrees);
// (90 - value) brought into 0..360: a course becomes a direction and back.
int16_t gvm_loc_course_to_direction(int16_t degrees);
// Up from above one half, else truncated toward zero.
int32_t gvm_loc_round(double x);
double gvm_loc_point_distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// 1 or 2 (the end the foot belongs to) or 3 (inside); see the cases above.
int32_t gvm_loc_project_on_segment(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                                   int32_t* foot_x, int32_t* foot_y, double* distance, uint16_t* proj_case);
// The nearest position on points[first..last]; 1 when found, else 0.  The
// earliest of equal distances wins.
int32_t gvm_loc_project_on_polyline(void* ctx, int32_t count, const gvm_point* points, int16_t first, int16_t last,
                                    int32_t px, int32_t py, int32_t* foot_x, int32_t* foot_y, uint16_t* point_index,
                                    uint16_t* kind, double* distance, uint16_t* inside);
double gvm_loc_sqrt(double x);
double gvm_loc_acos(double x);
uint32_t gvm_loc_tick_count();
