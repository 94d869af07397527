#pragma once
// The 3D model data: opening and closing the model table and the model
// index (the selectors of the texture parts), finding the model entries
// that meet a polygon of the map, loading one model's three data sets
// through the map database's cache and releasing them.  The state lives in
// the map database's 3D model hooks (gvm_mdb_state::models).
#include <cstdint>

#include "engine/base/records/types.h"
#include "engine/render/3d/model_format.h"

// One texture part of a loaded model: slot k describes part index k + 1.
struct gvm_3d_part_slot {
    uint32_t index;
    const uint8_t* data;  // a texture record, or null
    uint32_t size;
};

// A loaded model: the cached sets it holds a reference on (zero fields for
// a set that was not loaded).
struct gvm_3d_loaded_model {
    uint32_t geometry_id;
    uint32_t second_id;
    uint32_t texture_id;
    const uint8_t* geometry;
    uint32_t geometry_size;
    const uint8_t* second;
    uint32_t second_size;
    const uint8_t* parts;  // the texture set from byte 260 on
    uint32_t parts_size;
    uint32_t part_count;
    gvm_3d_part_slot slots[GVM_MODEL_MAX_PARTS];
};

// Owner tag of the model block.
constexpr int32_t GVM_3D_MODEL_BLOCK_TAG = 20089;
// Model loads retried after the cache moved entries or ran short of room
// (then 208); a damaged set gives its code at once.
constexpr int32_t GVM_3D_LOAD_RETRIES = 3;

// Opens the model data with the texture selectors, or only sets them when
// open; (-1, -1) closes.  0, 205 or 208.
uint32_t gvm_3d_open_model_file(uint32_t selector_a, uint32_t selector_b);
// Whether the model data are open.
bool gvm_3d_model_file_open();
// Why the last open left the model data unusable ("" when they are): the
// file and what is wrong with it.  A missing file is said here only; a
// damaged one also once on stderr.
const char* gvm_3d_model_data_problem();
// The model entries that meet the polygon (a closed ring), of detail level
// up to max_detail (or any, -1), each geometry set once.  *count: capacity
// in, count out.  0, 205, 208 (a list filled to capacity keeps what it
// holds) or 210.
uint32_t gvm_3d_query_models(int32_t point_count, const gvm_point* polygon, int32_t max_detail, int32_t* count,
                             gvm_3d_model_entry* out);
// Loads the model's three sets, holding a reference on each until the
// release.  0, 205, 208, 210, 212, or the code of a set that does not read
// or unpack (209).
uint32_t gvm_3d_load_model(const gvm_3d_model_entry* entry, gvm_3d_loaded_model* out);
uint32_t gvm_3d_release_model(gvm_3d_loaded_model* model);
