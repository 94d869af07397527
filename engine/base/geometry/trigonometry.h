#pragma once
#include <cstdint>

// Integer trigonometry, angles and distances.  Angles are whole degrees;
// sine, cosine and tangent are scaled by 1024; bearings run clockwise from
// north (+y) with east (+x) at 90.  The integer functions keep their
// products within 32 bits by pre-shifting large magnitudes, as they run
// per drawn segment and per fix.

int32_t gvm_geo_sin_deg(int16_t angle);
int32_t gvm_geo_cos_deg(int16_t angle);
// 0x80000000 (INT32_MIN) for exactly 90 degrees.
int32_t gvm_geo_tan_deg(int16_t angle);

// Angle 0..90 whose tangent is dy / dx (both >= 0).
int32_t gvm_geo_atan_deg(int32_t dx, int32_t dy);
// Bearing 0..360 of the vector (dx east, dy north).
int32_t gvm_geo_bearing_deg(int32_t dx, int32_t dy);

// Newton integer root: the floor of the root except k for k^2 - 1.
int32_t gvm_geo_isqrt(int32_t n);

int32_t gvm_geo_planar_distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
double gvm_geo_planar_distance_double(double x0, double y0, double x1, double y1);
int32_t gvm_geo_distance_by_angle(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Metres per map unit at the latitude of y (x is not read).  0, or 1 when
// the latitude is outside the table; the outs are then left as they were.
int32_t gvm_geo_latitude_factors_int(int32_t x, int32_t y, int32_t* fx, int32_t* fy);  // x 2^17
int32_t gvm_geo_latitude_factors(int32_t x, int32_t y, double* fx, double* fy);
int32_t gvm_geo_units_per_meter(int32_t x, int32_t y, int32_t* ux, int32_t* uy);

// Ground distance in metres between two map points.
int32_t gvm_geo_distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
double gvm_geo_distance_double(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// atan2(y, x) in radians; 0 when both are below 1e-4 in magnitude.
double gvm_geo_atan2_guarded(double y, double x);
