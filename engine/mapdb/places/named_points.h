#pragma once
// Named points of the background map (layer kind 4 of block type 1): the
// one nearest to a map point, whose text names the place when no road name
// is nearer.
#include <cstdint>

// The largest radius, in metres.
constexpr int32_t GVM_MDB_NAMED_POINT_RADIUS_MAX = 29000;
// The distance output when nothing was found.
constexpr int32_t GVM_MDB_NO_DISTANCE = 0x7f7f7f7f;

// The text of the nearest named point within radius metres, on level 1 and,
// when level 1 has none, on level 2, into text (text_units UTF-16 units,
// the last one always 0).  *distance (when given): map units to it, or
// GVM_MDB_NO_DISTANCE.  0 found, 1 none, 208 no memory, 210 a radius
// outside 0 .. 29000.
int32_t gvm_mdb_nearest_road_point(int32_t x, int32_t y, int16_t radius, int16_t text_units, char16_t* text,
                                   int32_t* distance);
// The search on one level: text_bytes of text, the point's position out
// (-1 when none).  0, 1 or 208.
int32_t gvm_mdb_nearest_point_at_level(int32_t level, int32_t x, int32_t y, int32_t radius, char16_t* text,
                                       int32_t text_bytes, int32_t* out_x, int32_t* out_y);
