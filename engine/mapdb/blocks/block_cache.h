#pragma once
// The block cache: up to 256 parcel data sets in the engine memory pool, one
// entry per (parcel id, data kind), found through a sorted index, evicted by
// age when unreferenced, compacted by sliding unreferenced data down.  The
// loader fills a missing entry from the patch tables, the map file's parcel
// index or a provider.  Everything here runs under the data-set lock held by
// the caller.
//
// Entry pointers are stable only until the next load, reserve or compaction
// (state->cache_changes counts the moves); data pointers of entries with a
// reference stay valid, since only unreferenced data is ever moved.
#include <cstdint>

#include "engine/mapdb/mdb_state.h"

// Data kinds the cache loads.
enum : int32_t {
    GVM_KIND_BACKGROUND1 = 0,
    GVM_KIND_BACKGROUND2 = 1,
    GVM_KIND_ROAD_GEOMETRY = 2,
    GVM_KIND_NETWORK = 3,
    GVM_KIND_EXPANSION = 4,
    GVM_KIND_TOPOLOGY = 5,
    GVM_KIND_POI = 6,
    GVM_KIND_PICTURES = 7,
    GVM_KIND_POINT_OBJECTS = 8,
    GVM_KIND_LINK_MAP = 18,
    GVM_KIND_MODEL_INDEX = 20,
    GVM_KIND_MODEL_DATA1 = 21,
    GVM_KIND_MODEL_DATA2 = 22,
    GVM_KIND_MODEL_PARTS = 23,
    GVM_KIND_TRAFFIC1 = 24,
    GVM_KIND_TRAFFIC2 = 25,
};

// Where the map file keeps a data kind: the data class whose parcel index
// and file hold it, and the slot of the cell.  Class -1 for kinds that come
// from elsewhere (patches only, providers, the 3D model module).
struct gvm_mdb_kind_source {
    int8_t data_class;
    int8_t slot;
};
constexpr gvm_mdb_kind_source gvm_mdb_kind_source_of(int32_t kind) {
    switch (kind) {
        case GVM_KIND_BACKGROUND1:
            return {0, 0};
        case GVM_KIND_BACKGROUND2:
            return {0, 1};
        case GVM_KIND_ROAD_GEOMETRY:
            return {1, 0};
        case GVM_KIND_NETWORK:
            return {1, 1};
        case GVM_KIND_EXPANSION:
            return {1, 2};
        case GVM_KIND_TOPOLOGY:
            return {1, 2};
        case GVM_KIND_POI:
            return {2, 0};
        case GVM_KIND_PICTURES:
            return {4, 0};
        case GVM_KIND_POINT_OBJECTS:
            return {3, 0};
        default:
            return {-1, 0};
    }
}

// Owner tags of the pool blocks the cache takes.
enum : int32_t {
    GVM_CACHE_TAG_DATA = 20083,
    GVM_CACHE_TAG_MOVED = 20086,
    GVM_CACHE_TAG_PATCH_SCRATCH = 20087,
    GVM_CACHE_TAG_PROVIDER_SCRATCH = 20090,
    GVM_CACHE_TAG_MODEL_SCRATCH = 20091,
};

// Source bits (flags bits 0-3) of an entry.
enum : uint32_t {
    GVM_CACHE_SRC_MAP = 0,
    GVM_CACHE_SRC_PATCH_AB = 1,
    GVM_CACHE_SRC_PATCH_CD = 2,
    GVM_CACHE_SRC_PATCH_EF = 3,
    GVM_CACHE_SRC_PROVIDER = 5,
};

constexpr int32_t GVM_CACHE_MAX_REFS = 3;  // more are references never given back

gvm_mdb_cache_entry* gvm_mdb_cache_find(gvm_mdb_state* state, uint32_t parcel_id, int32_t kind);
int32_t gvm_mdb_cache_release(gvm_mdb_state* state, uint32_t parcel_id, int32_t kind);
int32_t gvm_mdb_cache_load(gvm_mdb_state* state, uint32_t parcel_id, int32_t kind, gvm_mdb_cache_entry** out);
// Loads answered from the cache and loads that filled an entry, since the
// program started (for the benchmarks and the frame command).
struct gvm_mdb_cache_counts {
    uint64_t hits;
    uint64_t loads;
};
gvm_mdb_cache_counts gvm_mdb_cache_load_counts();

// A cache entry ready to be filled with D data bytes, with S scratch bytes
// for the stored form.  *scratch_own tells whether the scratch is a pool
// block of its own (to be freed after the load) or lies inside a released
// entry's memory.  Null when no room can be made.
gvm_mdb_cache_entry* gvm_mdb_cache_reserve(gvm_mdb_state* state, uint32_t parcel_id, int32_t kind, int32_t data_size,
                                           int32_t stored_size, uint8_t** data, uint8_t** scratch, uint32_t age,
                                           int32_t* scratch_own);
int32_t gvm_mdb_cache_make_room(gvm_mdb_state* state, int32_t n);
void gvm_mdb_cache_compact(gvm_mdb_state* state, uint32_t wanted);
void gvm_mdb_cache_rank(gvm_mdb_state* state, uint32_t clock);
// Gives up an entry that could not be filled: out of the index, released,
// no references.
void gvm_mdb_cache_give_up(gvm_mdb_state* state, gvm_mdb_cache_entry* entry);

// The calls the 3D model loader and other holders of data sets use.
int32_t gvm_mdb_cache_get(gvm_mdb_state* state, uint32_t id, int32_t kind, gvm_mdb_cache_entry** out);
gvm_mdb_cache_entry* gvm_mdb_cache_insert(gvm_mdb_state* state, uint32_t id, int32_t kind, int32_t data_size,
                                          int32_t scratch_size, uint8_t** data, uint8_t** scratch,
                                          int32_t* scratch_own);

// The loader of the 3D model sets (kinds 21 geometry, 22 second set, 23
// texture parts) from the model table of the 3D model hooks: a referenced
// entry filled at the use clock `age`.  0, 205 (hooks not set, no such set
// or no matching part), 208, 209 or 210 (another kind).
int32_t gvm_mdb_load_3d_set(gvm_mdb_state* state, uint32_t set_id, int32_t type, uint32_t age,
                            gvm_mdb_cache_entry** out);

// Checks an inflated data set of a kind before the cache hands it out: every
// table, layer, element, point and text position it states lies inside its
// size.  0 or 211.
int32_t gvm_mdb_check_data_set(int32_t kind, const uint8_t* data, int32_t size);

// The traffic location provider of kinds 24 and 25: the size of a parcel's
// table (0 or less: none) and filling it.  Null functions remove it.
using gvm_mdb_traffic_size_fn = int32_t (*)(int32_t kind, uint32_t parcel_id);
using gvm_mdb_traffic_fill_fn = int32_t (*)(int32_t kind, uint32_t parcel_id, uint8_t* data, int32_t size);
void gvm_mdb_set_traffic_provider(gvm_mdb_traffic_size_fn size, gvm_mdb_traffic_fill_fn fill);
