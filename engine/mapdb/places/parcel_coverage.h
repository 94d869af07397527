#pragma once
// Questions about parcels rather than their contents: which parcels of a
// level a polygon touches, how many bytes one kind of a parcel's data
// occupies in storage (patch tables first, then the parcel index), and how
// many bytes of road-network data a rectangle holds.
#include <cstdint>

#include "engine/base/records/types.h"
#include "engine/mapdb/mdb_state.h"

constexpr int32_t GVM_MDB_POLYGON_MIN_POINTS = 3;
constexpr int32_t GVM_MDB_POLYGON_MAX_POINTS = 4000;
// Parcels the network size of a rectangle looks at.
constexpr int32_t GVM_MDB_NETWORK_RECT_PARCELS = 256;

// Parcel ids of the level whose cells meet the polygon (a ring of 3 to 4000
// points).  With both count (capacity in) and ids the cells are listed
// (level-1 cells of data classes 0 to 2 resolved as the parcel lists do,
// cached ids first) and the number listed is returned and left in count;
// otherwise the number of cells met.  -1 for a bad argument, a polygon with
// an empty bounding box or a busy data-set lock.
int32_t gvm_mdb_parcels_in_polygon(int32_t data_class, int32_t level, int32_t point_count, const gvm_point* points,
                                   int32_t* count, uint32_t* ids);

// Stored size of the newest enabled patch record {parcel, kind} with data;
// 0 when no enabled patch table holds one.
int32_t gvm_mdb_patch_data_size(gvm_mdb_state* state, uint32_t parcel_id, int32_t kind);

// Stored size in bytes of one kind (0 to 8) of the parcel's data: the
// patches' size when they hold it, else the parcel index's.  0 when the
// parcel has none (a level-1 parcel inside an unsplit level-2 cell has none
// of its own); -1 when the data-set lock is busy, or for a kind whose slot
// of a split level-2 cell holds the sub-page of its level-1 cells (points of
// interest always), which only the level-1 parcels can answer.
int32_t gvm_mdb_data_size(uint32_t parcel_id, int32_t kind);

// Total stored size of the road-network data of level 1, 2, 4 or 5 in the
// rectangle and the number of parcels holding some (at most 256 parcels are
// looked at; the total stops at INT32_MAX).  A parcel's size is the
// patches' when they hold its network, else the index's; on level 1 the
// index holds a network only for the level-1 parcels of split level-2
// cells.  A parcel no index page covers holds none.  0; 210 for another
// level or a rectangle of no area; 208
// when no list memory is left; 211 when no parcel lies in the rectangle;
// 212 for a busy lock; 202 or 211 when an index page cannot be read.
int32_t gvm_mdb_network_size_in_rect(int32_t level, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                                     int32_t* total_bytes, int32_t* parcel_count);
