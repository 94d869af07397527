#pragma once
// Distances the map database uses to order parcels and test radii.  The
// factors fx and fy are 1024 x map units per metre along x and y at the place
// in question (the latitude factors of the trigonometry module).
#include <cstdint>

#include "engine/base/records/types.h"

constexpr int32_t GVM_MDB_FAR = 2000000000;

int32_t gvm_mdb_dist_metres(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fx, int32_t fy);
int32_t gvm_mdb_dist_point_rect(int32_t x, int32_t y, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                                int32_t fx, int32_t fy);
int32_t gvm_mdb_rect_within(int32_t x, int32_t y, int32_t radius, int32_t min_x, int32_t min_y, int32_t max_x,
                            int32_t max_y, int32_t fx, int32_t fy);
int32_t gvm_mdb_dist_units(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Nearest first by the distance to each parcel's centre; ties keep their order.
void gvm_mdb_sort_parcels_by_distance(int32_t x, int32_t y, int32_t count, uint32_t* list);
double gvm_mdb_dist_point_polyline(int32_t x, int32_t y, int32_t expansion, int32_t radius, const gvm_point* points,
                                   int32_t count, int32_t fx, int32_t fy);
