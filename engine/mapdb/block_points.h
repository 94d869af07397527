#pragma once
// The current element of a point-of-interest layer (kind 11) or of a
// point-object layer (kind 12) of an open block, read field by field; every
// text is read only inside the block's data set.
#include <cstdint>

#include "engine/mapdb/block_layer.h"

struct gvm_mdb_poi_element {
    uint32_t category;  // the POI's category code
    int32_t x;          // map units
    int32_t y;
};
// 0 with the POI and its name (at most units - 1 code units, terminated;
// empty when the record's detail or name offsets point outside the data
// set); -1 without a current POI element.  name may be null.
int32_t gvm_mdb_element_poi(const gvm_mdb_block* block, gvm_mdb_poi_element* out, char16_t* name, int32_t units);
// 0 with the object code and the map point of the current point object;
// -1 without one.
int32_t gvm_mdb_element_point_object(const gvm_mdb_block* block, uint32_t* code, int32_t* x, int32_t* y);
