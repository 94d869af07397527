#pragma once
// Road names and route-number shields of one road element: where along the
// road they go (the longest segment's midpoint for a name; one third and
// two thirds along the road's length with a shield) and their placement in
// the road and shield label lists.
#include <cstdint>

#include "engine/base/records/types.h"

struct gvm_mdb_block;
struct gvm_view_record;
struct gvm_label_record;

// Segments (index i joins points i and i + 1) where one third and two
// thirds of the road's |dx| + |dy| length are reached; stored points are
// u16 pairs.  n >= 2.
void gvm_md_shield_segments(const uint16_t* points, int32_t n, int32_t* first, int32_t* second);

// The road-name label when road names are on (null when not placed), else
// the shield label or null.  The element is the block's current road; its
// bounding box is in map units.
gvm_label_record* gvm_md_place_road_label(const gvm_view_record* view, const gvm_mdb_block* block, const char16_t* name,
                                          const uint16_t* points, int32_t n, const gvm_rect* bbox, uint32_t text_colour,
                                          uint32_t second_colour, int32_t size_code, uint32_t road_class);
