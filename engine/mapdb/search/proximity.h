#pragma once
// Searches around a point rather than by name, over the map's POI layers
// (block type 3, layer kind 11, the layer id being the POI kind): the POIs
// within a radius (nearest first with the distance flag, else in the order
// met), and the POI kinds present within a radius.  Parcels are visited
// nearest first; a full list sorted by distance shrinks the radius.
#include <cstdint>

#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/search/poi_index.h"

// The largest radius of the nearby searches, in metres.
constexpr int32_t GVM_SRCH_NEARBY_RADIUS_MAX = 29000;
// Parcels one nearby search looks at.
constexpr int32_t GVM_SRCH_NEARBY_PARCELS = 384;

// POIs within radius metres of (x, y): only of the kind codes given (none:
// every kind), whose names match the keyword (match kinds 0 and 1 the GBK
// name, 2 the UTF-16 name, folded to simplified characters for a POI of a
// Hong Kong or Macau district; null or empty: every name).  *count: the
// capacity in, the number found out.  With the distance flag the results
// are the nearest, nearest first, each with its distance; without it the
// first found, and a full list ends the search with 208.  0, 1 no parcel
// there, 208 no memory or a full list, 210 a radius outside 0 .. 29000.
int32_t gvm_srch_poi_nearby(int32_t x, int32_t y, int32_t radius, int32_t kind_count, const uint32_t* kinds,
                            const void* keyword, int32_t match_kind, int32_t distance_flag, int32_t* count,
                            gvm_srch_result* results);
// The POI kinds with a POI within radius metres, ascending, each once;
// *count as above.  0, 1, 208 (memory, or the list full), 210.
int32_t gvm_srch_poi_kinds_nearby(int32_t x, int32_t y, int32_t radius, int32_t* count, uint32_t* kinds);
// The result record (source 0) of a POI element of an open POI block:
// kind, position, district, name, the parcel and the element's offset.
void gvm_srch_result_from_poi_element(const gvm_mdb_block* block, const uint8_t* element, gvm_srch_result* result);
// Where a result of that distance goes among count results sorted by distance.
int32_t gvm_srch_result_insert_pos(int32_t distance, const gvm_srch_result* results, int32_t count);
