#pragma once
#include <cstdint>

// Map projections and length units, in double precision: Gauss-Krueger on
// the Krasovsky 1940 and the IAG-75 (Xi'an 1980) ellipsoids for distances
// between chosen points, spherical Web Mercator for the map view, pixel
// sizes from dots per inch and a metres-to-unit factor table.

// l = longitude minus the central meridian, B = latitude, both radians.
// Writes the easting y (relative to the central meridian, no false
// easting) and the northing x in metres.
void gvm_geo_gk_forward_krasovsky(double l, double b, double* y, double* x);
// Metres between two map points, truncated.
int32_t gvm_geo_gk_distance_krasovsky(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Angles in degrees.
void gvm_geo_gk_forward_xian80(double longitude, double latitude, double* y, double* x, double central_meridian);
double gvm_geo_gk_distance_xian80(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Either out pointer may be null.
void gvm_geo_degrees_to_mercator(double longitude, double latitude, double* x, double* y);
void gvm_geo_mercator_to_degrees(double x, double y, double* longitude, double* latitude);

// A dpi of 0 or below gives 0 metres along that axis.
void gvm_geo_pixels_to_meters(int32_t dpi_x, int32_t dpi_y, int32_t pixels_x, int32_t pixels_y, double* meters_x,
                              double* meters_y);

enum gvm_length_unit : uint16_t {
    GVM_UNIT_METERS = 0,
    GVM_UNIT_INCHES = 1,
    GVM_UNIT_PIXELS = 2,
    GVM_UNIT_MILES = 3,
    GVM_UNIT_MILLIMETERS = 4,
    GVM_UNIT_CENTIMETERS = 5,
    GVM_UNIT_FEET = 6,
    GVM_UNIT_KILOMETERS = 7,
    GVM_UNIT_YARDS = 8,
};

// Units per metre; dpi matters only for GVM_UNIT_PIXELS; unknown ids give
// metres (1.0).
double gvm_geo_unit_factor(int16_t dpi, uint16_t unit);
