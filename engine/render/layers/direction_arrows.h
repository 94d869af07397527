#pragma once
// Direction arrows stamped at a fixed spacing along a screen polyline (the
// route's arrow lines on the map and in the junction views).  Positions
// are measured in a metric without square roots: |dx| + |dy| along
// diagonal segments, the major axis along near-straight ones.
#include <cstdint>

#include "engine/base/raster/line_raster.h"

enum : int32_t {
    GVM_ARROWS_MAP = 0,       // map spacing and the map arrow callback
    GVM_ARROWS_JUNCTION = 1,  // junction-view spacing and callback
    GVM_ARROWS_PLAIN = 2,     // junction-view spacing, no callback
};

// Spacing in pixels of a variant from the view state's spacing word (bits
// 2-16 the map's, 17-31 the junction views'; 0 means 60).
int32_t gvm_md_arrow_spacing(uint32_t word, int32_t variant);

// 0 always; fewer than two points stamp nothing.
int32_t gvm_md_stamp_direction_arrows(int32_t slot, const gvm_screen_point* points, int32_t count, int32_t width,
                                      int32_t length, int32_t variant);
