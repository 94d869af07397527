#pragma once
// The current element of a point-object layer (kind 12) of an open block,
// read field by field inside the block's data set (the POIs' reader is
// gvm_mdb_element_poi in block_layer.h).
#include <cstdint>

#include "engine/mapdb/blocks/block_layer.h"

// 0 with the object code and the map point of the current point object;
// -1 without one.
int32_t gvm_mdb_element_point_object(const gvm_mdb_block* block, uint32_t* code, int32_t* x, int32_t* y);
