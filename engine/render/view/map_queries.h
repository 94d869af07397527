#pragma once
// Questions the screens and guidance ask of the map between frames: how far
// a point is from the planned route, which road lies under a tap, which
// roads lie within a radius, and the name or identity of the road nearest a
// point.  The road queries search the road blocks of the parcels around the
// point (of the main view's level), measure each road's polyline, shrink
// their search box to the best distance so far and stop at the first road
// that is close enough.  Each takes a parcel list and a point buffer from
// the engine memory pool and returns both on every path.
//
// Points and distances are map units unless a call says pixels or metres;
// the main view record is the last frame's (pixels to map units).
#include <cstddef>
#include <cstdint>

#include "engine/base/records/types.h"

struct gvm_mdb_block;

// What the road queries say of a road element.
struct gvm_md_road_hit {
    uint32_t parcel;           // whose road block holds the element
    uint32_t element_offset;   // bytes from the block's data to the road record
    uint16_t attribute_index;  // the road record's first field
    uint16_t block_type;       // 2 (roads)
    uint16_t flag_bits_6_7;    // of the road record's attribute word (list query only)
    uint16_t flag_bits_8_11;
    char16_t name[19];  // the road's name, cut to 19 code units
    uint16_t name_end;  // 0
    int32_t distance;   // from the query point to the road's polyline
};
static_assert(sizeof(gvm_md_road_hit) == 60);
static_assert(offsetof(gvm_md_road_hit, name) == 16);
static_assert(offsetof(gvm_md_road_hit, distance) == 56);

// No route: the distance of a point from a route that is not there.
constexpr double GVM_MD_NO_ROUTE_DISTANCE = 99999999999.0;
// The search buffers: parcel ids and the points of one road element.
constexpr int32_t GVM_MD_QUERY_PARCELS = 200;
constexpr int32_t GVM_MD_QUERY_POINTS = 2000;

// The first segment of the current route not farther than the threshold,
// else the smallest distance; GVM_MD_NO_ROUTE_DISTANCE without a usable route.
double gvm_md_distance_to_route(int32_t x, int32_t y, double threshold);
// The first road of the listed layer ids (every road layer when count is 0)
// closer than radius pixels, else the nearest road of the main view: 1 with
// the record filled, 0 none (record cleared), or the parcel listing's error.
int32_t gvm_md_pick_road_by_class(int32_t x, int32_t y, int32_t radius, int32_t count, const uint32_t* classes,
                                  gvm_md_road_hit* out);
// Roads within radius metres, in parcel, layer and element order: the
// number of records filled (at most capacity).
int32_t gvm_md_list_roads_in_radius(int32_t x, int32_t y, int32_t radius, gvm_md_road_hit* out, int32_t capacity);
// The nearest road within radius pixels (below 1: 10): 1 with its name (20
// units, terminated) and distance, 0 with the name cleared and 2147483647.
int32_t gvm_md_nearest_road_name(int32_t x, int32_t y, int16_t radius, char16_t* name, int32_t* distance);
// The same for the road's identity: 0 found, -1 none.  Outputs are written
// when a road is found; the distance also (2147483647) when the search ran
// to its end without one.
int32_t gvm_md_nearest_road(int32_t x, int32_t y, int16_t radius, uint32_t* parcel, uint16_t* attribute,
                            int32_t* distance);

// The common steps.  The points of the current road element of a block (at
// most capacity) and its box; the count, 0 without a record or points.
int32_t gvm_md_element_points(const gvm_mdb_block* block, uint16_t kind, gvm_point* points, int32_t capacity,
                              gvm_rect* box);
// 1 when value is among the first count entries of list.
int32_t gvm_md_class_in_list(uint32_t value, int32_t count, const uint32_t* list);
