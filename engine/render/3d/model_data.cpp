// The 3D model data over the map database's 3D model hooks: the model
// block (the parcel index area of "NAVI3D.BRV" and the model table's
// context), the queries through block type 10 and the model loads through
// the data-set cache (kinds 21 to 23, loaded by gvm_mdb_load_3d_set).
#include "engine/render/3d/model_data.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/base/byte_order.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/mem_pool.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/places/parcel_coverage.h"
#include "engine/mapdb/tables/table_store.h"

namespace {

// The index area at the start of the model block, the table's context
// behind it (8-byte aligned).
constexpr size_t k_area_bytes = (sizeof(gvm_mdb_class_area) + 7) & ~size_t{7};
// The most parcels one query looks at; the id buffer is sized from it.
constexpr int32_t k_query_parcels = 100;
constexpr int32_t k_model_data_class = 3;
// Used both for the parcel query and for checking the level directory, so an index that passes the
// check has the level the query asks for.
constexpr int32_t k_model_level = 2;

// snprintf returns the length it needed, so a result of size or more means the path was cut, and
// false is returned.
bool table_path(const gvm_mdb_state* s, char* out, size_t size) {
    const int n = std::snprintf(out, size, "%s%s%s", s->data_root, s->separator, GVM_MODEL_TABLE_NAME);
    return n > 0 && static_cast<size_t>(n) < size;
}

// The table context and the index area lie inside the block, so the table is closed before the
// block is freed. The pointers are cleared afterwards because a null block is what the other
// functions take as "not open", and so a repeated close does nothing.
void close_models(gvm_mdb_state* s) {
    gvm_mdb_model_hooks& m = s->models;
    if (m.table) gvm_mdb_tbl_close(m.table);
    if (m.data_file) gvm_mdb_close_file(m.data_file);
    if (m.block) gvm_sys_pool_free(s->pool, m.block, GVM_3D_MODEL_BLOCK_TAG);
    m.block = nullptr;
    m.index_area = nullptr;
    m.data_file = nullptr;
    m.table = nullptr;
}

// The hook receives no argument, so it looks up the current state itself and does nothing when
// there is none.
void close_hook() {
    if (gvm_mdb_state* s = gvm_mdb_current_state()) close_models(s);
}

// Why the model data cannot be used, "" when they can.
char g_problem[200] = "";

// Keeps why the model data are not usable (said on stderr once for each
// new reason when `say`: a missing file is no fault of a data set that
// has no models); answers false.
bool models_unusable(bool say, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The text is formatted into a local buffer first so that it can be compared with the stored
// reason before replacing it. A silent reason is stored too, so the problem text is available even
// when nothing was printed.
bool models_unusable(bool say, const char* format, ...) {
    char text[sizeof g_problem];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (say && std::strcmp(text, g_problem) != 0)
        std::fprintf(stderr, "navi: the 3D model data cannot be used: %s; no 3D buildings are drawn\n", text);
    std::memcpy(g_problem, text, sizeof text);
    return false;
}

// Why a level directory does not fit the file of `size` bytes, or null:
// at most GVM_MDB_LEVEL_ENTRY_MAX levels, each table inside the file, and
// the level the models are queried on among them.
const char* level_dir_problem(const uint8_t* dir, int64_t size) {
    // The count is checked before the loop, since it decides how far into the directory buffer the
    // entries are read.
    const int32_t n = gvm_get_i32(dir);
    if (n < 0 || n > GVM_MDB_LEVEL_ENTRY_MAX) return "its level count is not 0 to 7";
    bool model_level = false;
    for (int32_t i = 0; i < n; ++i) {
        // Entries of 32 bytes follow the 4-byte count, so entry 2 starts at byte 68. The end of
        // its table is summed in 64 bits because two large int32 values would overflow.
        const gvm_mdb_level_entry e = gvm_mdb_read_level_entry(dir + 4 + 32 * i);
        if (e.offset < 0 || e.size < 0 || e.count < 0 || int64_t{e.offset} + e.size > size)
            return "a level's table runs past its end";
        model_level = model_level || e.level == k_model_level;
    }
    return model_level ? nullptr : "it has no table of the models' level";
}

// "NAVI3D.BRV": its level directory at offset 0 into the index area.
void open_index(gvm_mdb_state* s) {
    gvm_mdb_file* f = gvm_mdb_open_data_file(s, GVM_MODEL_INDEX_FILE, "rb", 0);
    if (!f) {
        models_unusable(false, "%s cannot be opened", GVM_MODEL_INDEX_FILE);
        return;
    }
    // The area is built in the front of the block but is not linked into the state until its
    // directory has passed the checks.
    auto* area = new (s->models.block) gvm_mdb_class_area{};
    const char* problem = nullptr;
    if (!gvm_mdb_read_at(area->level_dir.data(), f, 0, static_cast<int32_t>(GVM_MDB_LEVEL_DIR_SIZE))) {
        problem = "it is shorter than its level directory";
    } else {
        // The swap has to come before the check, which reads the directory's numbers in host
        // order.
        if (s->byteswap) gvm_mdb_swap_level_dir(area->level_dir.data());
        problem = level_dir_problem(area->level_dir.data(), gvm_mdb_file_size(f));
    }
    if (problem) {
        models_unusable(true, "%s is damaged: %s", GVM_MODEL_INDEX_FILE, problem);
        gvm_mdb_close_file(f);
        return;
    }
    area->dir_valid = 1;
    s->models.index_area = area;
    s->models.data_file = f;
    // Forgets an earlier reason, so that the same failure after a good open is printed again.
    g_problem[0] = 0;
}

// Null means either that the lock was not obtained or that the pool had no room even after the
// cache gave way. The allocation is retried once, under the same lock.
void* take_block(gvm_mdb_state* s, int32_t size) {
    if (gvm_mdb_lock(s) != GVM_MDB_OK) return nullptr;
    int32_t err = 0;
    void* p = gvm_sys_pool_alloc(s->pool, size, 1, GVM_3D_MODEL_BLOCK_TAG, &err);
    // Cached data nobody holds gives way to the model block.
    if (!p && gvm_mdb_cache_make_room(s, size)) p = gvm_sys_pool_alloc(s->pool, size, 1, GVM_3D_MODEL_BLOCK_TAG, &err);
    gvm_mdb_unlock(s);
    return p;
}

// Both selectors at their maximum ask for the model data to be closed; one alone is an ordinary
// value.
bool is_close(uint32_t a, uint32_t b) { return a == UINT32_MAX && b == UINT32_MAX; }

// The ids must be in the order of kinds below: parts, geometry, second set. Only references marked
// as held are given back.
void release_sets(gvm_mdb_state* s, const uint32_t ids[3], const bool held[3]) {
    static constexpr int32_t kinds[3] = {GVM_KIND_MODEL_PARTS, GVM_KIND_MODEL_DATA1, GVM_KIND_MODEL_DATA2};
    for (int i = 0; i < 3; ++i)
        if (held[i]) gvm_mdb_cache_release(s, ids[i], kinds[i]);
}

// The loaded model from the three entries that the last attempt holds.
void fill_model(const gvm_3d_model_entry& e, gvm_mdb_cache_entry* const sets[3], gvm_3d_loaded_model* out) {
    // The caller has zeroed *out, so a set that is missing keeps a null pointer and size 0. The
    // release function later decides by these pointers which references to return.
    if (gvm_mdb_cache_entry* g = sets[1]; g && g->data) {
        out->geometry_id = e.geometry_id;
        out->geometry = g->data;
        out->geometry_size = g->size;
    }
    if (gvm_mdb_cache_entry* d = sets[2]; d && d->data) {
        out->second_id = e.second_id;
        out->second = d->data;
        out->second_size = d->size;
    }
    gvm_mdb_cache_entry* t = sets[0];
    // Leaves parts null when the header cannot be read, which the caller uses to detect the short
    // set.
    if (!t || !t->data || t->size < static_cast<uint32_t>(GVM_MODEL_PARTS_HEADER)) return;
    out->texture_id = e.texture_id;
    out->parts = t->data + GVM_MODEL_PARTS_HEADER;
    out->parts_size = t->size - GVM_MODEL_PARTS_HEADER;
    out->part_count = gvm_get_u32(t->data);
    // The walk is capped at the number of slots, while part_count keeps the stored number; use the
    // cap when going through the slots.
    const uint32_t n = out->part_count < GVM_MODEL_MAX_PARTS ? out->part_count : GVM_MODEL_MAX_PARTS;
    uint64_t at = 0;
    // Every slot within the count gets its 1-based number up front, so a part that is not found
    // still has its index, with null data.
    for (uint32_t k = 0; k < n; ++k) out->slots[k].index = k + 1;
    for (uint32_t k = 0; k < n; ++k) {
        // Descriptors of 8 bytes start at byte 4, so number 1 has its index at byte 12 and its
        // size at byte 16. The data lie in descriptor order, not index order: (2, 100 bytes) then
        // (1, 50 bytes) puts part 2 at offset 0 and part 1 at offset 100.
        const uint32_t index = gvm_get_u32(t->data + 4 + 8 * k);
        const uint32_t size = gvm_get_u32(t->data + 8 + 8 * k);
        // The loader places parts inside the set; a descriptor past it ends the walk.
        if (at + size > out->parts_size) break;
        // A part with an index outside the slots is skipped, but its size still advances the
        // offset, or the parts behind it would be misplaced. If an index occurs twice, the later
        // one wins.
        if (index >= 1 && index <= GVM_MODEL_MAX_PARTS) {
            gvm_3d_part_slot& slot = out->slots[index - 1];
            slot.index = index;
            slot.data = out->parts + at;
            slot.size = size;
        }
        at += size;
    }
}

}  // namespace

uint32_t gvm_3d_open_model_file(uint32_t selector_a, uint32_t selector_b) {
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s || !s->pool) return GVM_MDB_ABSENT;
    gvm_mdb_model_hooks& m = s->models;
    // The selectors are stored before anything else, so calling this while the data are open
    // changes just them and returns OK.
    m.selector_a = selector_a;
    m.selector_b = selector_b;
    if (m.block) {
        if (is_close(selector_a, selector_b)) close_models(s);
        return GVM_MDB_OK;
    }
    // Closing what is not open counts as success.
    if (is_close(selector_a, selector_b)) return GVM_MDB_OK;
    char path[3 * GVM_MDB_PATH_MAX];
    if (!table_path(s, path, sizeof path)) return GVM_MDB_ABSENT;
    // A negative answer is treated as a missing table and kept silent; the range test after it
    // reports damage aloud. That test also keeps the sum of both sizes within int32_t.
    const int32_t table_size = gvm_mdb_tbl_probe(path);
    if (table_size < 0) {
        models_unusable(false, "the model table %s cannot be opened", GVM_MODEL_TABLE_NAME);
        return GVM_MDB_ABSENT;
    }
    if (table_size < 1 || static_cast<size_t>(table_size) > INT32_MAX - k_area_bytes) {
        models_unusable(true, "the model table %s is damaged: its header is unreadable or asks for no room",
                        GVM_MODEL_TABLE_NAME);
        return GVM_MDB_ABSENT;
    }
    // One allocation serves both users: the index area in front, the table's context from
    // k_area_bytes on.
    auto* block = static_cast<uint8_t*>(take_block(s, static_cast<int32_t>(k_area_bytes + table_size)));
    if (!block) return GVM_MDB_NO_MEMORY;
    if (gvm_mdb_tbl_open(path, block + k_area_bytes, table_size) != GVM_MDB_TBL_OK) {
        gvm_sys_pool_free(s->pool, block, GVM_3D_MODEL_BLOCK_TAG);
        models_unusable(true, "the model table %s is damaged: it does not open", GVM_MODEL_TABLE_NAME);
        return GVM_MDB_ABSENT;
    }
    // The block must be set before open_index, which constructs the area in it. Until here the
    // state is untouched apart from the selectors, so the earlier failures need no further
    // undoing.
    m.block = block;
    m.table = block + k_area_bytes;
    open_index(s);
    gvm_mdb_set_model_close_hook(close_hook);
    return GVM_MDB_OK;
}

// Points to a static buffer that later opens rewrite, so copy the text if it must last.
const char* gvm_3d_model_data_problem() { return g_problem; }

// True as soon as the model table is open, even if the index file was refused.
bool gvm_3d_model_file_open() {
    const gvm_mdb_state* s = gvm_mdb_current_state();
    return s && s->models.block;
}

// On entry *count is the capacity of out, on return the number of models found. A bad argument or
// closed model data leave both untouched.
uint32_t gvm_3d_query_models(int32_t point_count, const gvm_point* polygon, int32_t max_detail, int32_t* count,
                             gvm_3d_model_entry* out) {
    if (!count || *count < 1 || !out) return GVM_MDB_BAD_ARGUMENT;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s || !s->models.block) return GVM_MDB_ABSENT;
    const int32_t capacity = *count;
    std::memset(static_cast<void*>(out), 0, sizeof *out * static_cast<size_t>(capacity));
    *count = 0;
    auto* ids = static_cast<uint32_t*>(gvm_mdb_alloc(4 * k_query_parcels));
    if (!ids) return GVM_MDB_NO_MEMORY;
    int32_t parcels = k_query_parcels;
    // A failed parcel search is treated as no parcels, so the query then succeeds with 0 models.
    if (gvm_mdb_parcels_in_polygon(k_model_data_class, k_model_level, point_count, polygon, &parcels, ids) < 0)
        parcels = 0;
    uint32_t result = GVM_MDB_OK;
    for (int32_t p = 0; p < parcels && result == GVM_MDB_OK; ++p) {
        gvm_mdb_block b{};
        // A parcel whose block does not open is passed over and the query goes on with the next.
        if (gvm_mdb_open_block(ids[p], GVM_BLOCK_MODEL_INDEX, &b) != GVM_MDB_OK) {
            gvm_mdb_close_block(&b);
            continue;
        }
        for (int32_t i = 0; i < b.model_count && b.model_table; ++i) {
            const gvm_3d_model_entry e = gvm_3d_read_model_entry(b.model_table + GVM_MODEL_ENTRY_SIZE * i);
            // A negative max_detail switches this filter off.
            if (max_detail >= 0 && e.detail > max_detail) continue;
            // The two stored corners may come in either order; the rectangle test gets them
            // sorted.
            const int32_t x0 = e.x0 < e.x1 ? e.x0 : e.x1, x1 = e.x0 < e.x1 ? e.x1 : e.x0;
            const int32_t y0 = e.y0 < e.y1 ? e.y0 : e.y1, y1 = e.y0 < e.y1 ? e.y1 : e.y0;
            if (gvm_geo_rect_polygon_relation(x0, y0, x1, y1, point_count, polygon) == 0) continue;
            // A model may be listed by several parcels; the geometry id decides whether it is
            // already in the result.
            bool listed = false;
            for (int32_t k = 0; k < *count && !listed; ++k) listed = out[k].geometry_id == e.geometry_id;
            if (listed) continue;
            // Only a further new model that passed every filter reports the lack of room, so
            // exactly capacity matches still return OK. The entries found so far stay valid, and
            // the break still reaches the closing of the block.
            if (*count >= capacity) {
                result = GVM_MDB_NO_MEMORY;
                break;
            }
            out[(*count)++] = e;
        }
        gvm_mdb_close_block(&b);
    }
    gvm_mdb_free(ids);
    return result;
}

// Loads the three sets of a model and leaves a cache reference on each set handed out, to be
// returned with gvm_3d_release_model. The record is cleared before any check, so after a failure
// it names no sets.
uint32_t gvm_3d_load_model(const gvm_3d_model_entry* entry, gvm_3d_loaded_model* out) {
    if (out) std::memset(static_cast<void*>(out), 0, sizeof *out);
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s || !s->models.block) return GVM_MDB_ABSENT;
    if (!entry || !out) return GVM_MDB_BAD_ARGUMENT;
    if (const int32_t r = gvm_mdb_lock(s); r != GVM_MDB_OK) return static_cast<uint32_t>(r);
    // Reset so that the count of a previously loaded model is not carried into this one.
    s->models.part_count = UINT32_MAX;
    s->cache_changes = 0;
    // The geometry set first on its own: its load fixes the part count.
    gvm_mdb_cache_entry* g = nullptr;
    // Here an absent geometry set ends the load; in the rounds below absence is tolerated.
    if (const int32_t r = gvm_mdb_cache_get(s, entry->geometry_id, GVM_KIND_MODEL_DATA1, &g); r != GVM_MDB_OK) {
        gvm_mdb_unlock(s);
        return static_cast<uint32_t>(r);
    }
    // Given back at once, because each round below takes all three references itself.
    gvm_mdb_cache_release(s, entry->geometry_id, GVM_KIND_MODEL_DATA1);
    const uint32_t ids[3] = {entry->texture_id, entry->geometry_id, entry->second_id};
    static constexpr int32_t kinds[3] = {GVM_KIND_MODEL_PARTS, GVM_KIND_MODEL_DATA1, GVM_KIND_MODEL_DATA2};
    gvm_mdb_cache_entry* sets[3] = {};
    // Each round collects all three sets and is accepted only if the cache did not change
    // meanwhile. The counter is not reset after the geometry load, so anything counted there sends
    // the first round into a repeat. At most GVM_3D_LOAD_RETRIES + 1 rounds are made.
    for (int32_t attempt = 0;; ++attempt) {
        bool held[3] = {};
        bool failed = false;
        int32_t damaged = GVM_MDB_OK;
        for (int i = 0; i < 3; ++i) {
            sets[i] = nullptr;
            const int32_t r = gvm_mdb_cache_get(s, ids[i], kinds[i], &sets[i]);
            // An absent set is neither held nor a failure, so a model without textures or second
            // set still loads.
            held[i] = r == GVM_MDB_OK && sets[i];
            if (r != GVM_MDB_OK && r != GVM_MDB_ABSENT) failed = true;
            // A set that does not unpack or read stays so: another attempt
            // would only read it again.
            if (r != GVM_MDB_OK && r != GVM_MDB_ABSENT && r != GVM_MDB_NO_MEMORY && damaged == GVM_MDB_OK) damaged = r;
        }
        // The first such error in the order parts, geometry, second set is returned, after the
        // references of this round are released. Lack of memory is not among them, as a later
        // round may succeed.
        if (damaged != GVM_MDB_OK) {
            s->cache_changes = 0;
            release_sets(s, ids, held);
            gvm_mdb_unlock(s);
            return static_cast<uint32_t>(damaged);
        }
        if (s->cache_changes == 0 && !failed) {
            // Entries may have moved while later sets loaded: look them up again.
            for (int i = 0; i < 3; ++i) sets[i] = held[i] ? gvm_mdb_cache_find(s, ids[i], kinds[i]) : nullptr;
            break;
        }
        s->cache_changes = 0;
        // All references go back before the next round, so the rounds do not pile up counts.
        release_sets(s, ids, held);
        if (attempt >= GVM_3D_LOAD_RETRIES) {
            gvm_mdb_unlock(s);
            return GVM_MDB_NO_MEMORY;
        }
    }
    fill_model(*entry, sets, out);
    // A texture set too short for its header is not handed out: its
    // reference goes back now.
    if (sets[0] && !out->parts) gvm_mdb_cache_release(s, ids[0], kinds[0]);
    gvm_mdb_unlock(s);
    return GVM_MDB_OK;
}

// Call it once for each successful load: the record is not cleared, so a second call would release
// the same references again. The model data must still be open.
uint32_t gvm_3d_release_model(gvm_3d_loaded_model* model) {
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s || !s->models.block) return GVM_MDB_ABSENT;
    if (!model) return GVM_MDB_BAD_ARGUMENT;
    if (const int32_t r = gvm_mdb_lock(s); r != GVM_MDB_OK) return static_cast<uint32_t>(r);
    if (model->parts) gvm_mdb_cache_release(s, model->texture_id, GVM_KIND_MODEL_PARTS);
    if (model->geometry) gvm_mdb_cache_release(s, model->geometry_id, GVM_KIND_MODEL_DATA1);
    if (model->second) gvm_mdb_cache_release(s, model->second_id, GVM_KIND_MODEL_DATA2);
    gvm_mdb_unlock(s);
    return GVM_MDB_OK;
}
