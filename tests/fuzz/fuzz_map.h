#pragma once
// The map data set of the fuzz targets that read map blocks: opened once over
// a buffer of its own, and parcel data sets made from an input and placed in
// the block cache in place of the parcel's own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/mem_pool.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/mdb_state.h"

namespace fuzz_map {

// The blocks the engine holds in the map-data pool: a drawing or a look-up
// that leaves more than it found has kept one.
inline int held_engine_blocks(const gvm_mdb_state* s) {
    const gvm_pool_header* h = gvm_sys_pool_header(s->pool);
    const gvm_pool_record* r = gvm_sys_pool_records(s->pool);
    int n = 0;
    for (int32_t i = 0; i < h->count; ++i) n += r[i].state == GVM_POOL_USED && r[i].tag == -1;
    return n;
}

// Opens the data set in FOLDER over a buffer of the engine's fixed size plus
// ROOM bytes, both kept for the life of the process, and answers
// gvm_mdb_open's result. CTX, when given, receives the context opened. The
// target closes the set (gvm_mdb_release_buffer) at exit.
inline int32_t open(const std::string& folder, size_t room, gvm_mdb_context* ctx = nullptr) {
    static std::vector<uint64_t> buffer;
    static std::string root;
    buffer.assign((gvm_mdb_fixed_size() + room) / 8, 0);
    root = folder;
    gvm_mdb_context opened{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, root.c_str()};
    if (ctx) *ctx = opened;
    return gvm_mdb_open(&opened);
}

// A data set of KIND from an input of at least one byte: bit 0 of the first
// byte takes the rest of the input as the whole set; otherwise SAMPLE with
// byte pokes (three bytes each: offset low, offset high, value). Empty when
// the load check refuses it.
inline std::vector<uint8_t> data_set(int32_t kind, const std::vector<uint8_t>& sample, const uint8_t* data,
                                     size_t size) {
    std::vector<uint8_t> set;
    if (data[0] & 1) {
        set.assign(data + 1, data + size);
    } else {
        set = sample;
        for (size_t i = 1; i + 2 < size; i += 3) set[(data[i] | (data[i + 1] << 8)) % set.size()] = data[i + 2];
    }
    if (set.empty() || gvm_mdb_check_data_set(kind, set.data(), static_cast<int32_t>(set.size())) != 0) set.clear();
    return set;
}

// Puts SET in the block cache as parcel ID's data of KIND, in place of what
// the cache held for it, and holds it there: the caller releases it
// (gvm_mdb_cache_release) and gives it up after use. False when the cache
// has no room for it.
inline bool hold(gvm_mdb_state* s, uint32_t id, int32_t kind, const std::vector<uint8_t>& set) {
    if (gvm_mdb_cache_entry* old = gvm_mdb_cache_find(s, id, kind)) gvm_mdb_cache_give_up(s, old);
    uint8_t* dest = nullptr;
    uint8_t* scratch = nullptr;
    int32_t own = 0;
    if (!gvm_mdb_cache_insert(s, id, kind, static_cast<int32_t>(set.size()), 1, &dest, &scratch, &own)) return false;
    if (own) gvm_sys_pool_free(s->pool, scratch, GVM_CACHE_TAG_DATA);
    std::memcpy(dest, set.data(), set.size());
    return true;
}

}  // namespace fuzz_map
