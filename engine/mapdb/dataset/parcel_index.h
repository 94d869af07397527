#pragma once
// The parcel index of a data class: level directory, level-2 groups, pages
// of cells with their slots, and the sub-pages of split level-2 cells.
#include <cstdint>

#include "engine/mapdb/mdb_state.h"

// The answer for one cell (twelve 32-bit values as the loader uses them).
struct gvm_mdb_cell_entry {
    int32_t row_word;
    int32_t offset;  // file offset of the cell's first block
    int32_t stored[3];
    int32_t data[3];
    int32_t split;
    int32_t last_offset;  // file offset of the last slot's block (or sub-page)
    int32_t last_data;
    int32_t last_stored;
};

int32_t gvm_mdb_index_locate(gvm_mdb_state* state, uint32_t parcel_id, gvm_mdb_file* file, gvm_mdb_class_area* area);
int32_t gvm_mdb_index_cell(gvm_mdb_class_area* area, int32_t column, int32_t row, gvm_mdb_cell_entry* out);
int32_t gvm_mdb_index_subcell(gvm_mdb_state* state, gvm_mdb_class_area* area, gvm_mdb_file* file, int32_t offset,
                              int32_t size, int32_t column, int32_t row, gvm_mdb_cell_entry* out);

// The cell entry of a parcel of level 2 or above in the index whose area
// and file are given (a class of the map file, or "NAVI3D.BRV").
int32_t gvm_mdb_index_area_cell(gvm_mdb_state* state, gvm_mdb_class_area* area, gvm_mdb_file* file, uint32_t parcel_id,
                                gvm_mdb_cell_entry* out);
// The cell entry of a parcel of level 2 or above in its class's index
// (locate, then the parcel's cell in the page).
int32_t gvm_mdb_index_parcel_cell(gvm_mdb_state* state, int32_t data_class, uint32_t parcel_id,
                                  gvm_mdb_cell_entry* out);
// Whether a level-2 cell is split into level-1 cells for a data class.
int32_t gvm_mdb_index_split_flag(gvm_mdb_state* state, int32_t data_class, uint32_t level2_id, int32_t* split);
// The cell entry of a level-1 parcel inside the sub-page of its split
// level-2 cell; 205 when that cell is not split.
int32_t gvm_mdb_index_level1_cell(gvm_mdb_state* state, int32_t data_class, uint32_t parcel_id,
                                  gvm_mdb_cell_entry* out);
