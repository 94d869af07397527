// The loader of the block cache: where a missing (parcel, kind) comes from
// (the traffic provider, the patch tables newest first, the map file's parcel
// index with level-1 cells answered by their level-2 cell), and filling a
// reserved entry with the read, descrambled, inflated and checked data set.
#include "engine/base/byte_order.h"
#include "engine/base/mem_pool.h"
#include "engine/mapdb/blocks/block_cache.h"

#include <zlib.h>

#include <algorithm>

#include "engine/mapdb/blocks/model_table.h"
#include "engine/mapdb/blocks/stored_block.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_patches.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/dataset/parcel_index.h"
#include "engine/mapdb/tables/table_store.h"

namespace {

gvm_mdb_traffic_size_fn g_traffic_size = nullptr;
gvm_mdb_traffic_fill_fn g_traffic_fill = nullptr;

// Everything the loader does for one request.
struct request {
    gvm_mdb_state* s;
    uint32_t id;
    int32_t kind;
    uint32_t age;
    gvm_mdb_cache_entry** out;
};

gvm_mdb_cache_counts g_counts{};

void fill(const request& q, gvm_mdb_cache_entry* e, uint32_t size, uint32_t source) {
    ++g_counts.loads;
    e->released = 0;
    e->refs = 1;
    e->use_clock = e->load_clock = q.age;
    e->flags = 16u | (source & 15u);
    e->size = size;
    *q.out = e;
}

void hit(const request& q, gvm_mdb_cache_entry* e) {
    ++g_counts.hits;
    e->refs = static_cast<int16_t>(e->refs + 1);
    e->flags += 16u;
    e->use_clock = q.age;
    *q.out = e;
}

void free_scratch(gvm_mdb_state* s, uint8_t* scratch, int32_t own, int32_t tag) {
    if (own && scratch) gvm_sys_pool_free(s->pool, scratch, tag);
}

// Checks a freshly filled entry and hands it out, or gives it up with 211.
int32_t finish(const request& q, gvm_mdb_cache_entry* e, uint32_t size, uint32_t source) {
    if (gvm_mdb_check_data_set(q.kind, e->data, static_cast<int32_t>(size)) != GVM_MDB_OK) {
        gvm_mdb_cache_give_up(q.s, e);
        return GVM_MDB_INDEX_BAD;
    }
    fill(q, e, size, source);
    return GVM_MDB_OK;
}

int32_t load_provider(const request& q) {
    if (!g_traffic_size || !g_traffic_fill) return GVM_MDB_ABSENT;
    const int32_t size = g_traffic_size(q.kind, q.id);
    if (size <= 0) return GVM_MDB_ABSENT;
    uint8_t* data = nullptr;
    uint8_t* scratch = nullptr;
    int32_t own = 0;
    gvm_mdb_cache_entry* e = gvm_mdb_cache_reserve(q.s, q.id, q.kind, size, 1, &data, &scratch, q.age, &own);
    if (!e || !data || !scratch) return GVM_MDB_NO_MEMORY;
    free_scratch(q.s, scratch, own, GVM_CACHE_TAG_PROVIDER_SCRATCH);
    if (g_traffic_fill(q.kind, q.id, data, size) != 0) {
        gvm_mdb_cache_give_up(q.s, e);
        return GVM_MDB_ABSENT;
    }
    fill(q, e, static_cast<uint32_t>(size), GVM_CACHE_SRC_PROVIDER);
    return GVM_MDB_OK;
}

// Loads (key, kind) from the patch tables; 213 when they do not hold it.
// Field 1 is zlib data unless its size equals the inflated size (field 2).
int32_t load_patch(const request& q, uint32_t key) {
    gvm_mdb_patch_hit hit{};
    const int32_t found = gvm_mdb_patch_find(q.s, key, static_cast<uint32_t>(q.kind), &hit);
    if (found != GVM_MDB_OK) return found;
    if (hit.data_size < 1 || hit.data_size > 0x7FFFFFFFu || hit.stored_size < 1 || hit.stored_size > 0x7FFFFFFFu)
        return GVM_MDB_INFLATE_FAILED;
    const auto d = static_cast<int32_t>(hit.data_size);
    const bool plain = hit.data_size == hit.stored_size;
    uint8_t* data = nullptr;
    uint8_t* scratch = nullptr;
    int32_t own = 0;
    gvm_mdb_cache_entry* e = gvm_mdb_cache_reserve(
        q.s, key, q.kind, d, plain ? 1 : static_cast<int32_t>(hit.stored_size), &data, &scratch, q.age, &own);
    if (!e || !data || !scratch) return GVM_MDB_NO_MEMORY;
    const int32_t r = gvm_mdb_patch_read(q.s, key, static_cast<uint32_t>(q.kind), &hit, scratch, data);
    free_scratch(q.s, scratch, own, GVM_CACHE_TAG_PATCH_SCRATCH);
    if (r != GVM_MDB_OK) {
        gvm_mdb_cache_give_up(q.s, e);
        return r;
    }
    if (q.kind == GVM_KIND_LINK_MAP && d >= 4) gvm_put_u32(data, static_cast<uint32_t>(d / 4));
    return finish(q, e, static_cast<uint32_t>(d), hit.source);
}

// Reads (key, kind) through the cell entry of a parcel index whose blocks
// lie in file.
int32_t load_cell(const request& q, uint32_t key, const gvm_mdb_cell_entry& cell, gvm_mdb_kind_source src,
                  gvm_mdb_file* file) {
    const int32_t level = gvm_mdb_grid_level_of_id(key);
    int64_t offset = cell.offset;
    for (int32_t k = 0; k < src.slot; ++k)
        if (cell.stored[k] > 0) offset += cell.stored[k];
    const int32_t stored = cell.stored[src.slot];
    const int32_t data_size = cell.data[src.slot];
    if (q.kind == GVM_KIND_TOPOLOGY && level == 2 && stored == data_size) return GVM_MDB_ABSENT;
    if (q.kind == GVM_KIND_POI && level == 2 && cell.split) return GVM_MDB_ABSENT;
    if (stored <= 0 || data_size <= 0) return GVM_MDB_ABSENT;
    uint8_t* data = nullptr;
    uint8_t* scratch = nullptr;
    int32_t own = 0;
    gvm_mdb_cache_entry* e = gvm_mdb_cache_reserve(q.s, key, q.kind, data_size, stored, &data, &scratch, q.age, &own);
    if (!e || !data || !scratch) return GVM_MDB_NO_MEMORY;
    const int32_t r = gvm_mdb_read_block(q.s, file, offset, data, data_size, scratch, stored);
    free_scratch(q.s, scratch, own, GVM_CACHE_TAG_DATA);
    if (r != GVM_MDB_OK) {
        gvm_mdb_cache_give_up(q.s, e);
        return r;
    }
    return finish(q, e, static_cast<uint32_t>(data_size), GVM_CACHE_SRC_MAP);
}

int32_t load_map_file(const request& q) {
    const gvm_mdb_kind_source src = gvm_mdb_kind_source_of(q.kind);
    if (src.data_class < 0) return GVM_MDB_ABSENT;
    gvm_mdb_file* file = q.s->class_files[static_cast<size_t>(src.data_class)];
    if (!file) return GVM_MDB_ABSENT;
    const int32_t level = gvm_mdb_grid_level_of_id(q.id);
    if (level < 1) return GVM_MDB_ABSENT;
    if (q.kind == GVM_KIND_EXPANSION && level <= 2) return GVM_MDB_ABSENT;
    gvm_mdb_cell_entry cell{};
    if (level >= 2) {
        const int32_t r = gvm_mdb_index_parcel_cell(q.s, src.data_class, q.id, &cell);
        if (r != GVM_MDB_OK) return r;
        return load_cell(q, q.id, cell, src, file);
    }
    const uint32_t p2 = gvm_mdb_grid_parcel_at_level(q.id, 2);
    int32_t r = gvm_mdb_index_parcel_cell(q.s, src.data_class, p2, &cell);
    if (r != GVM_MDB_OK) return r;
    if (cell.split) {
        r = gvm_mdb_index_level1_cell(q.s, src.data_class, q.id, &cell);
        if (r != GVM_MDB_OK) return r;
        return load_cell(q, q.id, cell, src, file);
    }
    if (gvm_mdb_cache_entry* e = gvm_mdb_cache_find(q.s, p2, q.kind)) {
        hit(q, e);
        return GVM_MDB_OK;
    }
    return load_cell(q, p2, cell, src, file);
}

// The model entries of a level-2 parcel (kind 20): slot 0 of its cell in
// the index of "NAVI3D.BRV", through the 3D model hooks.
int32_t load_model_index(const request& q) {
    const gvm_mdb_model_hooks& m = q.s->models;
    if (!m.index_area || !m.data_file || gvm_mdb_grid_level_of_id(q.id) != 2) return GVM_MDB_ABSENT;
    gvm_mdb_cell_entry cell{};
    const int32_t r = gvm_mdb_index_area_cell(q.s, m.index_area, m.data_file, q.id, &cell);
    if (r != GVM_MDB_OK) return r;
    return load_cell(q, q.id, cell, {-1, 0}, m.data_file);
}

// The current record of the model table: its key bytes and the u32 fields.
struct model_record {
    uint8_t key[GVM_MODEL_KEY_SIZE];
    uint32_t parts;
    int64_t unpacked;
    int32_t stored;
};

bool read_model_record(void* table, model_record* r) {
    uint32_t parts = 0;
    uint32_t size = 0;
    if (gvm_mdb_tbl_get_field(table, GVM_MODEL_FIELD_KEY, r->key, sizeof r->key) != GVM_MODEL_KEY_SIZE ||
        gvm_mdb_tbl_get_field(table, GVM_MODEL_FIELD_PARTS, &parts, sizeof parts) != 4 ||
        gvm_mdb_tbl_get_field(table, GVM_MODEL_FIELD_SIZE, &size, sizeof size) != 4)
        return false;
    r->parts = gvm_get_u32(reinterpret_cast<const uint8_t*>(&parts));
    r->unpacked = static_cast<int32_t>(gvm_get_u32(reinterpret_cast<const uint8_t*>(&size)));
    r->stored = gvm_mdb_tbl_field_size(table, GVM_MODEL_FIELD_DATA);
    return true;
}

// Reads the current record's stored data into scratch (room bytes),
// descrambles it and unpacks it into dest with capacity bytes; the unpacked
// length, or -1.
int64_t unpack_model_data(gvm_mdb_state* s, void* table, int32_t stored, uint8_t* scratch, int32_t room, uint8_t* dest,
                          int64_t capacity) {
    if (stored < 1 || stored > room || capacity < 1) return -1;
    if (gvm_mdb_tbl_get_field(table, GVM_MODEL_FIELD_DATA, scratch, static_cast<uint32_t>(stored)) != 0) return -1;
    gvm_mdb_descramble_block(scratch, stored, static_cast<int8_t>(s->header[GVM_MDB_HDR_SCRAMBLE]));
    uLongf n = static_cast<uLongf>(capacity);
    if (uncompress(dest, &n, scratch, static_cast<uLong>(stored)) != Z_OK) return -1;
    return static_cast<int64_t>(n);
}

// Kinds 21 and 22: the one record {id, kind 1 or 2, 0, 0, 0}.
int32_t load_model_set(const request& q, void* table) {
    uint8_t key[GVM_MODEL_KEY_SIZE];
    const uint8_t kind = q.kind == GVM_KIND_MODEL_DATA1 ? GVM_MODEL_KIND_GEOMETRY : GVM_MODEL_KIND_SECOND;
    gvm_model_key(key, q.id, kind, 0, 0, 0);
    model_record rec{};
    if (!gvm_mdb_tbl_find_key(table, key) || !read_model_record(table, &rec)) return GVM_MDB_ABSENT;
    if (q.kind == GVM_KIND_MODEL_DATA1) q.s->models.part_count = rec.parts;
    if (rec.unpacked < 1 || rec.stored < 1) return GVM_MDB_INFLATE_FAILED;
    uint8_t* data = nullptr;
    uint8_t* scratch = nullptr;
    int32_t own = 0;
    gvm_mdb_cache_entry* e = gvm_mdb_cache_reserve(q.s, q.id, q.kind, static_cast<int32_t>(rec.unpacked), rec.stored,
                                                   &data, &scratch, q.age, &own);
    if (!e || !data || !scratch) return GVM_MDB_NO_MEMORY;
    const int64_t n = unpack_model_data(q.s, table, rec.stored, scratch, rec.stored, data, rec.unpacked);
    free_scratch(q.s, scratch, own, GVM_CACHE_TAG_MODEL_SCRATCH);
    if (n != rec.unpacked) {
        gvm_mdb_cache_give_up(q.s, e);
        return GVM_MDB_INFLATE_FAILED;
    }
    fill(q, e, static_cast<uint32_t>(n), GVM_CACHE_SRC_MAP);
    return GVM_MDB_OK;
}

// Whether the current record is a texture part of the set for the
// selectors, with a part index the descriptors can hold.
bool matching_part(const gvm_mdb_model_hooks& m, const model_record& r) {
    return r.key[4] == GVM_MODEL_KIND_PART && r.key[6] == static_cast<uint8_t>(m.selector_a) &&
           r.key[7] == static_cast<uint8_t>(m.selector_b) && r.key[5] >= 1 && r.key[5] <= GVM_MODEL_MAX_PARTS;
}

// Kind 23: the texture parts of the set for the current selectors, placed
// one after another behind the 260-byte header.  Word 0 counts the parts
// placed and only placed parts have a descriptor (the rest stay zero); each
// part unpacks into the room left.
int32_t load_model_parts(const request& q, void* table) {
    gvm_mdb_model_hooks& m = q.s->models;
    uint8_t key[GVM_MODEL_KEY_SIZE];
    gvm_model_key(key, q.id, 0, 0, 0, 0);
    int64_t sum = 0;
    int32_t largest = 0;
    int32_t matches = 0;
    for (const uint8_t* p = gvm_mdb_tbl_seek_key(table, key, 4); p; p = gvm_mdb_tbl_next_same_key(table)) {
        model_record r{};
        if (!read_model_record(table, &r) || !matching_part(m, r)) continue;
        ++matches;
        if (r.unpacked > 0) sum += r.unpacked;
        largest = std::max(largest, r.stored);
        if (static_cast<int32_t>(m.part_count) < 1 && r.unpacked > 0) m.part_count = r.parts;
    }
    if (matches == 0 || sum < 1 || largest < 1) return GVM_MDB_ABSENT;
    if (sum > INT32_MAX - GVM_MODEL_PARTS_HEADER) return GVM_MDB_NO_MEMORY;
    const auto size = static_cast<int32_t>(sum + GVM_MODEL_PARTS_HEADER);
    uint8_t* data = nullptr;
    uint8_t* scratch = nullptr;
    int32_t own = 0;
    gvm_mdb_cache_entry* e = gvm_mdb_cache_reserve(q.s, q.id, q.kind, size, largest, &data, &scratch, q.age, &own);
    if (!e || !data || !scratch) return GVM_MDB_NO_MEMORY;
    std::fill(data, data + GVM_MODEL_PARTS_HEADER, uint8_t{0});
    int64_t at = GVM_MODEL_PARTS_HEADER;
    int32_t placed = 0;
    for (const uint8_t* p = gvm_mdb_tbl_seek_key(table, key, 4); p && placed < GVM_MODEL_MAX_PARTS;
         p = gvm_mdb_tbl_next_same_key(table)) {
        model_record r{};
        if (!read_model_record(table, &r) || !matching_part(m, r) || r.unpacked < 1) continue;
        const int64_t n = unpack_model_data(q.s, table, r.stored, scratch, largest, data + at, size - at);
        if (n < 1) continue;  // a part that does not unpack is left out
        gvm_put_u32(data + 4 + 8 * placed, r.key[5]);
        gvm_put_u32(data + 8 + 8 * placed, static_cast<uint32_t>(n));
        at += n;
        ++placed;
    }
    gvm_put_u32(data, static_cast<uint32_t>(placed));
    free_scratch(q.s, scratch, own, GVM_CACHE_TAG_MODEL_SCRATCH);
    fill(q, e, static_cast<uint32_t>(size), GVM_CACHE_SRC_MAP);
    return GVM_MDB_OK;
}

// A level-1 request the patches do not answer for the parcel itself.
int32_t load_level1_patched(const request& q, int32_t first_result) {
    const uint32_t p2 = gvm_mdb_grid_parcel_at_level(q.id, 2);
    const auto via_p2 = [&]() {
        const int32_t r = load_patch(q, p2);
        return r == GVM_MDB_OK ? r : load_map_file(q);
    };
    switch (q.kind) {
        case GVM_KIND_ROAD_GEOMETRY:
        case GVM_KIND_NETWORK:
        case GVM_KIND_EXPANSION:
        case GVM_KIND_TOPOLOGY: {
            if (gvm_mdb_patch_split_record(q.s, p2, 1)) {
                int32_t split = 0;
                gvm_mdb_index_split_flag(q.s, 1, p2, &split);
                return split ? load_map_file(q) : GVM_MDB_ABSENT;
            }
            return via_p2();
        }
        case GVM_KIND_BACKGROUND1:
        case GVM_KIND_BACKGROUND2:
            if (gvm_mdb_patch_split_record(q.s, p2, 0)) return first_result;
            return via_p2();
        case GVM_KIND_POI: {
            int32_t split = 0;
            gvm_mdb_index_split_flag(q.s, 2, p2, &split);
            return split ? load_map_file(q) : via_p2();
        }
        default:
            return load_map_file(q);
    }
}

}  // namespace

void gvm_mdb_set_traffic_provider(gvm_mdb_traffic_size_fn size, gvm_mdb_traffic_fill_fn fill_fn) {
    g_traffic_size = size;
    g_traffic_fill = fill_fn;
    // What the cache holds of kinds 24 and 25 came from the provider before:
    // another file (or none) answers from now on.
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s || !s->cache || gvm_mdb_lock(s) != GVM_MDB_OK) return;
    for (int32_t i = 0; i < s->cache_count; ++i) {
        gvm_mdb_cache_entry& e = s->cache[i];
        if (!e.released && e.refs == 0 && (e.kind == GVM_KIND_TRAFFIC1 || e.kind == GVM_KIND_TRAFFIC2))
            gvm_mdb_cache_give_up(s, &e);
    }
    gvm_mdb_unlock(s);
}

gvm_mdb_cache_counts gvm_mdb_cache_load_counts() { return g_counts; }

int32_t gvm_mdb_cache_load(gvm_mdb_state* state, uint32_t parcel_id, int32_t kind, gvm_mdb_cache_entry** out) {
    gvm_mdb_cache_entry* dummy = nullptr;
    if (!out) out = &dummy;
    *out = nullptr;
    if (!state || !state->cache) return GVM_MDB_ABSENT;
    state->use_clock += 1;
    const request q{state, parcel_id, kind, state->use_clock, out};
    if (parcel_id == 0 || parcel_id == UINT32_MAX) return GVM_MDB_ABSENT;
    if (kind < 0 || kind > GVM_KIND_TRAFFIC2) return GVM_MDB_BAD_ARGUMENT;
    if (gvm_mdb_cache_entry* e = gvm_mdb_cache_find(state, parcel_id, kind)) {
        hit(q, e);
        return GVM_MDB_OK;
    }
    if (kind == GVM_KIND_TRAFFIC1 || kind == GVM_KIND_TRAFFIC2) return load_provider(q);
    // The 3D model index and data come through the 3D model module's hooks.
    if (kind == GVM_KIND_MODEL_INDEX) return load_model_index(q);
    if (kind >= GVM_KIND_MODEL_DATA1 && kind <= GVM_KIND_MODEL_PARTS)
        return gvm_mdb_load_3d_set(state, parcel_id, kind, q.age, out);
    if (state->patch_count > 0) {
        const int32_t r = load_patch(q, parcel_id);
        if (r == GVM_MDB_OK) return r;
        // Link number maps live in the patches only: a map that is there but
        // cannot be loaded (no room, damaged) is reported, so the block layer
        // does not stamp its sets as renumbered without renumbering them.
        if (kind == GVM_KIND_LINK_MAP && r != GVM_MDB_NOT_IN_PATCH) return r;
        if (gvm_mdb_grid_level_of_id(parcel_id) == 1) return load_level1_patched(q, r);
    }
    return load_map_file(q);
}

int32_t gvm_mdb_load_3d_set(gvm_mdb_state* state, uint32_t set_id, int32_t type, uint32_t age,
                            gvm_mdb_cache_entry** out) {
    gvm_mdb_cache_entry* dummy = nullptr;
    if (!out) out = &dummy;
    *out = nullptr;
    if (!state || !state->models.block || !state->models.table) return GVM_MDB_ABSENT;
    if (type < GVM_KIND_MODEL_DATA1 || type > GVM_KIND_MODEL_PARTS) return GVM_MDB_BAD_ARGUMENT;
    const request q{state, set_id, type, age, out};
    return type == GVM_KIND_MODEL_PARTS ? load_model_parts(q, state->models.table)
                                        : load_model_set(q, state->models.table);
}
