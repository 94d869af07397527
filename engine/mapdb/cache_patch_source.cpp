#include "engine/mapdb/cache_patch_source.h"

#include "engine/mapdb/table_store.h"

namespace {

void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Calls fn(table, pair) for each usable table from the newest; stops when
// fn returns true.
template <typename Fn>
void newest_first(gvm_mdb_state* s, Fn fn) {
    const int32_t n = s->patch_count < GVM_MDB_PATCH_MAX ? s->patch_count : GVM_MDB_PATCH_MAX;
    for (int32_t t = n - 1; t >= 0; --t) {
        const gvm_mdb_patch_entry& e = s->patches[static_cast<size_t>(t)];
        if (!e.work_area || e.class_index < 1 || e.class_index > 6) continue;
        if (!s->pair_enabled[(e.class_index - 1) / 2]) continue;
        if (fn(e)) return;
    }
}

}  // namespace

int32_t gvm_mdb_cache_patch_find(gvm_mdb_state* state, uint32_t parcel_id, uint32_t second, gvm_mdb_patch_hit* hit) {
    if (!state || !hit) return 0;
    uint8_t key[8];
    put32(key, parcel_id);
    put32(key + 4, second);
    int32_t found = 0;
    newest_first(state, [&](const gvm_mdb_patch_entry& e) {
        if (!gvm_mdb_tbl_find_key(e.work_area, key)) return false;
        const int stored = gvm_mdb_tbl_field_size(e.work_area, 1);
        if (stored < 1) return false;
        uint8_t size[4] = {};
        if (gvm_mdb_tbl_get_field(e.work_area, 2, size, sizeof size) != 4) return false;
        hit->table = e.work_area;
        hit->stored_size = stored;
        hit->data_size = gvm_mdb_get_u32(size);
        hit->source = e.class_index <= 2 ? 1u : (e.class_index >= 5 ? 3u : 2u);
        found = 1;
        return true;
    });
    return found;
}

int32_t gvm_mdb_cache_patch_split(gvm_mdb_state* state, uint32_t level2_id, int32_t data_class) {
    if (!state || data_class < 0 || data_class > 2) return 0;
    uint8_t key[8];
    put32(key, level2_id);
    put32(key + 4, GVM_PATCH_SPLIT_CODE[data_class]);
    int32_t split = 0;
    newest_first(state, [&](const gvm_mdb_patch_entry& e) {
        if (!gvm_mdb_tbl_find_key(e.work_area, key)) return false;
        split = gvm_mdb_tbl_field_size(e.work_area, 1) > 0 ? 1 : 0;
        return true;
    });
    return split;
}

int32_t gvm_mdb_cache_patch_read(const gvm_mdb_patch_hit& hit, uint8_t* buffer) {
    if (!hit.table || !buffer || hit.stored_size < 1) return GVM_MDB_READ_FAILED;
    const int r = gvm_mdb_tbl_get_field(hit.table, 1, buffer, static_cast<uint32_t>(hit.stored_size));
    return r == GVM_MDB_TBL_OK ? GVM_MDB_OK : GVM_MDB_READ_FAILED;
}
