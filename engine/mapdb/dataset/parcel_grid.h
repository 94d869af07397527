#pragma once
// The parcel grid: seven levels of latitude/longitude cells named by 32-bit
// parcel ids, the coarser index-page and group grids of the parcel index,
// and lists of the parcels a rectangle covers.
#include <cstdint>

#include "engine/mapdb/mdb_state.h"

constexpr int32_t GVM_GRID_MIN_X = -648000000;
constexpr int32_t GVM_GRID_MAX_X = 648000000;
constexpr int32_t GVM_GRID_MIN_Y = -288000000;
constexpr int32_t GVM_GRID_MAX_Y = 288000000;
constexpr int32_t GVM_GRID_LEVELS = 7;
constexpr int32_t GVM_GRID_GROUP_W = 144000000;
constexpr int32_t GVM_GRID_GROUP_H = 96000000;
constexpr int32_t GVM_GRID_GROUP_COLUMNS = 9;

int32_t gvm_mdb_grid_level_count();
void gvm_mdb_grid_cell_size(int32_t level, int32_t* width, int32_t* height);
// Parcel id of the point's cell, -1 for a bad level or a point off the grid.
int32_t gvm_mdb_grid_parcel_id(int32_t level, int32_t x, int32_t y);
int32_t gvm_mdb_parcel_id(int32_t level, int32_t x, int32_t y, uint32_t* out_id);
int32_t gvm_mdb_grid_level_of_id(uint32_t id);
int32_t gvm_mdb_grid_parcel_rect(uint32_t id, int32_t* min_x, int32_t* min_y, int32_t* max_x, int32_t* max_y);
int32_t gvm_mdb_grid_parcels_at_point(int32_t level, int32_t x, int32_t y, int32_t* id1, int32_t* id2, int32_t* id3);
int32_t gvm_mdb_grid_neighbour(uint32_t id, int32_t direction);
// The parcel of the level whose cell holds the parcel's low corner; the
// parcel itself at its own level.
uint32_t gvm_mdb_grid_parcel_at_level(uint32_t id, int32_t level);
void gvm_mdb_grid_bounds(int32_t* min_x, int32_t* min_y, int32_t* max_x, int32_t* max_y);
void gvm_mdb_grid_page_size(int32_t level, int32_t* width, int32_t* height);
uint32_t gvm_mdb_grid_page_key(int32_t level, int32_t x, int32_t y);
void gvm_mdb_grid_group_size(int32_t* width, int32_t* height);
// 0, or -1 with both outs -1 for a point off the grid.
int32_t gvm_mdb_grid_group_of_point(int32_t x, int32_t y, int32_t* column, int32_t* row);

// Parcels of a level that a rectangle covers, for a data class.  With both
// count (capacity in) and list the ids are listed, else only counted.
int32_t gvm_mdb_parcels_in_rect(int32_t data_class, int32_t level, int32_t min_x, int32_t min_y, int32_t max_x,
                                int32_t max_y, int32_t* count, uint32_t* list);
void gvm_mdb_parcels_cached_first(gvm_mdb_state* state, uint32_t* list, int32_t count);

// Whether a cell (x0, y0, x1, y1) of a walk counts; null counts every cell.
using gvm_mdb_cell_test = bool (*)(const void* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The cell walk of the parcel lists, run under the data-set lock the caller
// holds: the cells of the level from the one holding (min x, min y) while
// their corner lies at least 3 units short of (max x, max y).  The cells the
// test accepts are counted (null list) or listed, level-1 cells of data
// classes 0 to 2 resolved to the parcel that holds their data; the walk
// stops when the list holds capacity ids, and the cached ids go first.  The
// number listed or counted; 0 for a level outside 1 to 7.
int32_t gvm_mdb_walk_cells(gvm_mdb_state* state, int32_t data_class, int32_t level, int32_t min_x, int32_t min_y,
                           int32_t max_x, int32_t max_y, gvm_mdb_cell_test test, const void* context, uint32_t* list,
                           int32_t capacity);
