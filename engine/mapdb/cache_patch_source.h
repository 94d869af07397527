#pragma once
// What the block cache asks of the open patch tables: the newest record of a
// parcel and kind with stored data, and class split records.  Tables are
// searched from the newest (last listed) to the oldest, skipping the tables
// of a disabled class pair.
#include <cstdint>

#include "engine/mapdb/mdb_state.h"

struct gvm_mdb_patch_hit {
    void* table;          // the open table, positioned on the record
    int32_t stored_size;  // bytes of field 1
    uint32_t data_size;   // field 2: the inflated size
    uint32_t source;      // 1 classes A/B, 2 C/D, 3 E/F
};

// Class codes of the split records, by data class 0, 1 and 2.
constexpr uint32_t GVM_PATCH_SPLIT_CODE[3] = {17, 13, 16};

// 1 with the hit filled when a table holds {parcel id, second} with a
// non-empty field 1, else 0.
int32_t gvm_mdb_cache_patch_find(gvm_mdb_state* state, uint32_t parcel_id, uint32_t second, gvm_mdb_patch_hit* hit);
// 1 when the newest table holding the split record of the level-2 parcel for
// the data class has a non-empty field 1, else 0.
int32_t gvm_mdb_cache_patch_split(gvm_mdb_state* state, uint32_t level2_id, int32_t data_class);
// Reads field 1 of the hit's record into buffer (hit.stored_size bytes).
int32_t gvm_mdb_cache_patch_read(const gvm_mdb_patch_hit& hit, uint8_t* buffer);
