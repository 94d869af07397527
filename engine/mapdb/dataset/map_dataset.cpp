/*
 * Lays the map data set out in one buffer supplied by the caller: the state, the cache arrays and
 * the scale table first, then the patch working areas, and the engine memory pool over the rest.
 * gvm_mdb_open builds this layout and opens the main file with its sub-files;
 * gvm_mdb_open_extra_data then adds the category table and opens the patch tables. Both work on
 * the one current state, which the query and memory functions also read. Closing gives the files
 * back but leaves the state and pool in place until the next open or gvm_mdb_release_buffer.
 */
#include "engine/mapdb/dataset/map_dataset.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/base/mem_pool.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_patches.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/search/poi_index.h"

namespace {

// Points into the caller's buffer. It stays set after gvm_mdb_close and after an open that failed
// late, so a null map_file, not a null state, tells that no set is open.
gvm_mdb_state* g_state = nullptr;
gvm_mdb_context g_context = {nullptr, 0, nullptr};

// A pool block is freed with the same tag it was allocated under, so the category table must not
// go through gvm_mdb_free.
constexpr int32_t k_category_tag = 20085;
constexpr int32_t k_engine_tag = -1;

// Data classes in the order the header's descriptors 0 to 4 name them.
constexpr int k_class_of_descriptor[5] = {0, 1, 2, 4, 3};

// Rounds v up to a multiple of a: align_up(20, 16) is 35 / 16 * 16 = 32.
constexpr size_t align_up(size_t v, size_t a) { return (v + a - 1) / a * a; }

// Each area is padded to 16 bytes so that the one after it starts aligned. gvm_mdb_open places the
// areas in this same order, and gvm_mdb_fixed_size must remain their sum.
constexpr size_t k_state_bytes = align_up(sizeof(gvm_mdb_state), 16);
constexpr size_t k_cache_bytes = align_up(sizeof(gvm_mdb_cache_entry) * GVM_MDB_CACHE_CAPACITY, 16);
constexpr size_t k_order_bytes = align_up(sizeof(uint32_t) * GVM_MDB_CACHE_CAPACITY, 16);
constexpr size_t k_scale_bytes = align_up(sizeof(gvm_mdb_level_scale) * (GVM_GRID_LEVELS + 1), 16);

// The folder of the current context, kept here: the caller's text may not
// outlive its call.
std::string g_context_folder;

// The context handed in becomes the current one; null asks for the current one.
const gvm_mdb_context* pick_context(const gvm_mdb_context* context) {
    if (context) {
        g_context = *context;
        g_context_folder = context->data_folder ? context->data_folder : "";
        g_context.data_folder = context->data_folder ? g_context_folder.c_str() : nullptr;
    }
    // A context without a buffer counts as none, which makes gvm_mdb_open refuse the call.
    return g_context.map_buffer ? &g_context : nullptr;
}

// Copies a folder path of 1 to 255 characters; longer or empty ones are
// refused and leave the root as it was.
bool copy_root(char* root, const char* folder) {
    if (!folder) return false;
    const size_t n = std::strlen(folder);
    if (n < 1 || n >= GVM_MDB_PATH_MAX) return false;
    // The extra byte is the closing zero, which is why a length equal to GVM_MDB_PATH_MAX is
    // already too long.
    std::memcpy(root, folder, n + 1);
    return true;
}

// Connects one data class with its file and loads its level directory. dir_valid is cleared first
// and set last, so any early return leaves the directory marked as unusable. The file is recorded
// even if the directory cannot be read.
void read_level_dir(gvm_mdb_state* state, int descriptor, int data_class) {
    const auto d = gvm_mdb_read_descriptor(state->header, descriptor);
    gvm_mdb_file* file = gvm_mdb_subfile(state, d.subfile_id, nullptr);
    auto& area = state->classes[static_cast<size_t>(data_class)];
    area.dir_valid = 0;
    area.cursor = gvm_mdb_index_cursor{};
    state->class_files[static_cast<size_t>(data_class)] = file;
    if (!file || d.offset % 4 != 0) return;
    if (!gvm_mdb_read_at(area.level_dir.data(), file, d.offset, GVM_MDB_LEVEL_DIR_SIZE)) return;
    if (state->byteswap) gvm_mdb_swap_level_dir(area.level_dir.data());
    area.dir_valid = 1;
}

// Prefers the sub-file named by the descriptor and falls back to two separate files.
// district_owned is set only for the fallback: a sub-file belongs to its slot and is closed there,
// so closing it here as well would close it twice.
void open_district_file(gvm_mdb_state* state) {
    const auto d = gvm_mdb_read_descriptor(state->header, GVM_MDB_DESC_DISTRICT);
    gvm_mdb_file* f = d.subfile_id > 0 ? gvm_mdb_subfile(state, d.subfile_id, nullptr) : nullptr;
    state->district_owned = 0;
    if (!f) {
        f = gvm_mdb_open_data_file(state, "NaviDistr3.BRV", "rb", 0);
        if (!f) f = gvm_mdb_open_data_file(state, "NaviDistrict.BRV", "rb", 0);
        state->district_owned = f != nullptr;
    }
    state->district_file = f;
    if (f && gvm_mdb_read_at(state->district_header.data(), f, 0, GVM_MDB_DISTRICT_HEADER_SIZE) && state->byteswap)
        gvm_mdb_swap_district_header(state->district_header.data());
}

// The image index is the sub-file of entry 3 of the sub-file table; a set
// with fewer entries has none.
void open_image_index(gvm_mdb_state* state) {
    state->image = gvm_mdb_image_state{};
    state->image.set_id = -1;
    const int16_t count = gvm_get_i16(state->header.data() + GVM_MDB_HDR_SUBFILE_COUNT);
    // Entry numbers start at 0, so the count must be greater than the index for the entry to
    // exist.
    if (count <= GVM_MDB_IMAGE_INDEX_ENTRY) return;
    const auto e =
        gvm_mdb_read_subfile_entry(state->header.data() + GVM_MDB_HDR_SUBFILES + 32 * GVM_MDB_IMAGE_INDEX_ENTRY);
    if (e.id > 0) state->image.index_file = gvm_mdb_subfile(state, static_cast<int32_t>(e.id), nullptr);
}

// Closes each open file once and clears its pointer, so a second call finds nothing to close. The
// entries of class_files are borrowed from the sub-file slots or from map_file and are therefore
// only cleared.
void close_files(gvm_mdb_state* state) {
    // The index is one of the sub-file slots, closed with them below.
    if (state->image.image_file) gvm_mdb_close_file(state->image.image_file);
    state->image = gvm_mdb_image_state{};
    state->image.set_id = -1;
    for (auto*& f : state->subfiles) {
        if (f) gvm_mdb_close_file(f);
        f = nullptr;
    }
    if (state->district_owned && state->district_file) gvm_mdb_close_file(state->district_file);
    state->district_file = nullptr;
    state->district_owned = 0;
    if (state->map_file) gvm_mdb_close_file(state->map_file);
    state->map_file = nullptr;
    state->class_files.fill(nullptr);
}

// Reads the main map file's header; 0, 201, 202, 207 or 211.
int32_t open_map_file(gvm_mdb_state* state) {
    state->map_file = gvm_mdb_open_data_file(state, "NaviMap.BRV", "rb", 0);
    if (!state->map_file) return GVM_MDB_NO_MAP_FILE;
    int32_t r = GVM_MDB_OK;
    if (!gvm_mdb_read_at(state->header.data(), state->map_file, 0, GVM_MDB_HEADER_SIZE)) {
        r = GVM_MDB_READ_FAILED;
    } else {
        // The swap has to come before the checks, because the 16-bit sub-file count is read in
        // host order.
        if (state->byteswap) gvm_mdb_swap_header(state->header.data());
        const int16_t subfiles = gvm_get_i16(state->header.data() + GVM_MDB_HDR_SUBFILE_COUNT);
        if (static_cast<int8_t>(state->header[GVM_MDB_HDR_VERSION]) != GVM_MDB_FORMAT_VERSION) r = GVM_MDB_BAD_VERSION;
        // The table holds 48 entries; a header claiming more is damaged.
        else if (subfiles < 0 || subfiles > static_cast<int16_t>(GVM_MDB_SUBFILE_MAX))
            r = GVM_MDB_INDEX_BAD;
    }
    // A refused file leaves map_file null and the header zeroed, the same picture as a set that
    // was never opened.
    if (r != GVM_MDB_OK) {
        gvm_mdb_close_file(state->map_file);
        state->map_file = nullptr;
        state->header.fill(0);
    }
    return r;
}

// Gives the listed patch tables their working areas from `from` on, the
// newest (last listed) first.  A table whose area would leave the pool less
// than its minimum is dropped from the list instead of failing the open:
// one damaged or oversized patch must not cost the whole map.  The address
// after the last area.
uintptr_t lay_out_patches(gvm_mdb_state* state, uintptr_t from, uintptr_t end) {
    uintptr_t after = from;
    bool kept[GVM_MDB_PATCH_MAX] = {};
    for (int32_t i = state->patch_count - 1; i >= 0; --i) {
        auto& e = state->patches[static_cast<size_t>(i)];
        // The order of the tests matters: the values are unsigned, so end - after - need may be
        // computed only once need is known to fit. With room for both, listed work sizes 100 and
        // 40 give the last one 48 bytes at `from` and the first one 112 bytes after it.
        const size_t need = align_up(static_cast<size_t>(e.work_size), 16);
        if (e.work_size < 1 || end - after < need || end - after - need < static_cast<uintptr_t>(GVM_MDB_POOL_MIN))
            continue;
        e.work_area = reinterpret_cast<void*>(after);
        // Cleared, so that no table is taken as open before the second stage opens it.
        std::memset(e.work_area, 0, static_cast<size_t>(e.work_size));
        after += need;
        kept[i] = true;
    }
    // Closes the gaps left by dropped tables and keeps the listed order, on which
    // gvm_mdb_patch_name relies. n never runs ahead of i, so no entry is overwritten before it has
    // been copied.
    int32_t n = 0;
    for (int32_t i = 0; i < state->patch_count; ++i)
        if (kept[i]) state->patches[static_cast<size_t>(n++)] = state->patches[static_cast<size_t>(i)];
    for (int32_t i = n; i < state->patch_count; ++i) state->patches[static_cast<size_t>(i)] = gvm_mdb_patch_entry{};
    state->patch_count = n;
    return after;
}

// Kept outside the state, so the hook and the serial survive a new open, which rebuilds the state
// from nothing.
gvm_mdb_model_close_fn g_model_close = nullptr;
uint32_t g_open_serial = 0;

}  // namespace

gvm_mdb_state* gvm_mdb_current_state() { return g_state; }

uint32_t gvm_mdb_open_serial() { return g_open_serial; }

size_t gvm_mdb_fixed_size() { return k_state_bytes + k_cache_bytes + k_order_bytes + k_scale_bytes; }

// First stage. A call refused before the state is rebuilt leaves the previous set open; a later
// failure leaves a new state without a map file.
int32_t gvm_mdb_open(const gvm_mdb_context* context) {
    const gvm_mdb_context* ctx = pick_context(context);
    if (!ctx) return GVM_MDB_BAD_ARGUMENT;
    auto start = reinterpret_cast<uintptr_t>(ctx->map_buffer);
    const uintptr_t end = start + ctx->map_buffer_size;
    // Up to 15 bytes are given up at the start of an unaligned buffer, so such a buffer needs more
    // than gvm_mdb_fixed_size() before its pool begins.
    start = align_up(start, 16);
    if (start + gvm_mdb_fixed_size() > end) return GVM_MDB_BAD_ARGUMENT;

    // Reopening the set over a live state first gives back what it holds.
    if (g_state && g_state->map_file) gvm_mdb_close();
    auto* raw = reinterpret_cast<uint8_t*>(start);
    // The root is saved on the stack because building the new state wipes it. It is carried over
    // only when the state sits at the same address, so reopening there without a usable folder
    // keeps the former one.
    char old_root[GVM_MDB_PATH_MAX] = {};
    if (g_state == reinterpret_cast<gvm_mdb_state*>(raw)) std::memcpy(old_root, g_state->data_root, sizeof old_root);
    auto* state = new (raw) gvm_mdb_state{};
    g_state = state;
    // Counted as soon as the old layout is gone, so an open that fails further down also tells
    // holders that their engine memory is lost.
    ++g_open_serial;
    std::memcpy(state->data_root, old_root, sizeof old_root);

    std::strcpy(state->separator, "\\");
    // A newly accepted folder that contains a slash, such as "data/maps", switches the separator
    // to a slash; otherwise the backslash stays.
    if (copy_root(state->data_root, ctx->data_folder) && std::strchr(state->data_root, '/'))
        std::strcpy(state->separator, "/");
    state->cache_capacity = GVM_MDB_CACHE_CAPACITY;
    uint8_t* arena = raw + k_state_bytes;
    state->cache = reinterpret_cast<gvm_mdb_cache_entry*>(arena);
    state->cache_order = reinterpret_cast<uint32_t*>(arena + k_cache_bytes);
    state->level_scales = reinterpret_cast<gvm_mdb_level_scale*>(arena + k_cache_bytes + k_order_bytes);
    gvm_mdb_build_level_scales(state->level_scales);
    // Must be known before the first file is read, since the header, directory and district reads
    // all test it.
    state->byteswap = static_cast<uint32_t>(gvm_mdb_byteswap_needed());
    state->pair_enabled[0] = state->pair_enabled[1] = state->pair_enabled[2] = 1;

    // Patch tables, each with its working area after the fixed tables (the
    // last listed first), then the pool over the rest.
    const int32_t found =
        gvm_mdb_patch_discover(state->data_root, state->separator[0], state->patches.data(), GVM_MDB_PATCH_MAX, 0);
    // A negative result from the search counts as no patches, and the open goes on.
    state->patch_count = found > 0 ? found : 0;
    const uintptr_t after = lay_out_patches(state, start + gvm_mdb_fixed_size(), end);
    uint8_t* pool = reinterpret_cast<uint8_t*>(after);
    const uintptr_t pool_size = end - reinterpret_cast<uintptr_t>(pool);
    if (pool_size < static_cast<uintptr_t>(GVM_MDB_POOL_MIN)) return GVM_MDB_BAD_ARGUMENT;
    // Offsets inside the pool are 32 bits wide; a larger buffer keeps its tail unused.
    const auto size = static_cast<int32_t>(pool_size > 0x7FFFFFF0u ? 0x7FFFFFF0u : pool_size);
    const int32_t pr = gvm_sys_pool_init(pool, size, GVM_MDB_POOL_RECORDS);
    if (pr != 0) return pr;
    // Set only after the pool has been initialised: the allocation functions take a null pool to
    // mean that there is no engine memory.
    state->pool = pool;
    state->pool_size = static_cast<uint32_t>(size);

    const int32_t r = open_map_file(state);
    if (r != GVM_MDB_OK) return r;
    // Descriptors 3 and 4 are crossed: 3 fills class 4, and 4 fills class 3.
    for (int d = 0; d < 5; ++d) read_level_dir(state, d, k_class_of_descriptor[d]);
    // The alternative descriptor is tried only if class 1 got no file; a file with an unreadable
    // directory does not lead here.
    if (!state->class_files[1]) read_level_dir(state, GVM_MDB_DESC_CLASS1_ALT, 1);
    open_district_file(state);
    open_image_index(state);
    return GVM_MDB_OK;
}

// Second stage. A context passed here also becomes the current one, which a later
// gvm_mdb_open(nullptr) will use. The result is GVM_MDB_OK even if the category table could not be
// loaded; category_table then stays null, and a further call tries again.
int32_t gvm_mdb_open_extra_data(const gvm_mdb_context* context) {
    gvm_mdb_state* state = g_state;
    if (!state) return GVM_MDB_OK;
    if (const gvm_mdb_context* ctx = pick_context(context)) copy_root(state->second_root, ctx->data_folder);
    if (!state->category_table && state->map_file) {
        const auto d = gvm_mdb_read_descriptor(state->header, GVM_MDB_DESC_CATEGORY);
        uint32_t size = 0;
        gvm_mdb_file* f = gvm_mdb_subfile(state, d.subfile_id, &size);
        // pool_size is at most 0x7FFFFFF0, so a size below it also fits the signed 32-bit
        // arguments that follow.
        if (f && size >= 1 && size < state->pool_size) {
            int32_t err = 0;
            auto* table = static_cast<uint8_t*>(
                gvm_sys_pool_alloc(state->pool, static_cast<int32_t>(size), 1, k_category_tag, &err));
            if (table && gvm_mdb_read_at(table, f, d.offset, static_cast<int32_t>(size))) {
                state->category_table = table;
                state->category_size = size;
            } else if (table) {
                gvm_sys_pool_free(state->pool, table, k_category_tag);
            }
        }
    }
    gvm_mdb_province_file_mask(state);
    gvm_mdb_patch_open_tables(state);
    return GVM_MDB_OK;
}

void gvm_mdb_set_model_close_hook(gvm_mdb_model_close_fn close) { g_model_close = close; }

// Gives back files and tables but keeps the state, its roots and the pool, so memory from
// gvm_mdb_alloc is not released here. The steps run from dependents to what they depend on.
int32_t gvm_mdb_close() {
    gvm_mdb_state* state = g_state;
    if (!state) return GVM_MDB_OK;
    // The 3D model data go first, while their block and table are whole.
    if (g_model_close && state->models.block) g_model_close();
    gvm_mdb_patch_close_tables(state);
    close_files(state);
    if (state->category_table) gvm_sys_pool_free(state->pool, state->category_table, k_category_tag);
    state->category_table = nullptr;
    state->category_size = 0;
    // The search slot goes first, while the pool its state lives in is whole;
    // a search that does not stop keeps its index.
    gvm_srch_close_index();
    // The directories describe files that are now closed, so they are marked invalid and their
    // cursors reset.
    for (auto& area : state->classes) {
        area.dir_valid = 0;
        area.cursor = gvm_mdb_index_cursor{};
    }
    return GVM_MDB_OK;
}

void gvm_mdb_release_buffer() {
    // Comes first because closing works through g_state. Clearing the context afterwards makes a
    // later open with null fail instead of using a buffer the host may have freed.
    gvm_mdb_close();
    g_state = nullptr;
    ++g_open_serial;
    g_context = {nullptr, 0, nullptr};
}

// Finds a file by its id: a negative id means the main map file, 0 means none, and a positive id
// is looked up in the header's table. The slot at the entry's position keeps the opened file, so
// later calls return the same handle. The state owns that handle, and callers must not close it.
gvm_mdb_file* gvm_mdb_subfile(gvm_mdb_state* state, int32_t id, uint32_t* recorded_size) {
    if (recorded_size) *recorded_size = 0;
    if (!state) return nullptr;
    if (id < 0) return state->map_file;
    if (id == 0) return nullptr;
    const int16_t count = gvm_get_i16(state->header.data() + GVM_MDB_HDR_SUBFILE_COUNT);
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(GVM_MDB_SUBFILE_MAX); ++i) {
        const auto e = gvm_mdb_read_subfile_entry(state->header.data() + GVM_MDB_HDR_SUBFILES + 32 * i);
        // The first entry with the id decides. If its file cannot be opened, the result is null
        // although recorded_size is filled in, and the next call tries to open it again.
        if (e.id != static_cast<uint32_t>(id)) continue;
        auto& slot = state->subfiles[static_cast<size_t>(i)];
        if (!slot) slot = gvm_mdb_open_data_file(state, e.name, "rb", 0);
        if (!slot) slot = gvm_mdb_open_data_file(state, e.name, "rb", 1);
        if (recorded_size) *recorded_size = e.size;
        return slot;
    }
    return nullptr;
}

// Takes the data-set lock around the allocation. Returns null if there is no pool, the size is
// below 1, the lock is not obtained or no room can be made.
void* gvm_mdb_alloc(int32_t size) {
    gvm_mdb_state* state = g_state;
    if (!state || !state->pool || size < 1) return nullptr;
    if (gvm_mdb_lock(state) != GVM_MDB_OK) return nullptr;
    void* p = gvm_mdb_alloc_locked(state, size);
    gvm_mdb_unlock(state);
    return p;
}

void* gvm_mdb_alloc_locked(gvm_mdb_state* state, int32_t size) {
    if (!state || !state->pool || size < 1) return nullptr;
    // Engine memory may hold pointers and 64-bit values: keep blocks 8-aligned.
    const int32_t rounded = size > INT32_MAX - 7 ? size : (size + 7) & ~7;
    int32_t err = 0;
    void* p = gvm_sys_pool_alloc(state->pool, rounded, 1, k_engine_tag, &err);
    // Cached data nobody holds gives way to engine memory.
    if (!p && gvm_mdb_cache_make_room(state, rounded))
        p = gvm_sys_pool_alloc(state->pool, rounded, 1, k_engine_tag, &err);
    return p;
}

// Frees into the current pool, so a block taken before a reopen must not be passed here. Null is
// ignored.
void gvm_mdb_free(void* p) {
    gvm_mdb_state* state = g_state;
    if (state && state->pool && p) gvm_sys_pool_free(state->pool, p, k_engine_tag);
}

// Each limit belongs to its own level: 10000 gives level 1, 10001 gives level 2, and anything
// above 20000000 gives level 7. Zero and negative values fall under the first limit and give level
// 1.
int32_t gvm_mdb_level_of_scale(int32_t denominator, int32_t* level) {
    static constexpr int32_t k_limits[6] = {10000, 50000, 200000, 1000000, 5000000, 20000000};
    int32_t l = 7;
    for (int32_t i = 0; i < 6; ++i) {
        if (denominator <= k_limits[i]) {
            l = i + 1;
            break;
        }
    }
    if (level) *level = l;
    return l;
}

// Levels 1 to 6 return the upper limit used by gvm_mdb_level_of_scale, so the two agree both ways:
// level 2 gives 50000, which gives level 2 again. Levels outside 1 to 7 give 1000.
int32_t gvm_mdb_scale_of_level(int32_t level, int32_t* denominator) {
    static constexpr int32_t k_scales[8] = {1000, 10000, 50000, 200000, 1000000, 5000000, 20000000, 50000000};
    const int32_t d = (level >= 1 && level <= 7) ? k_scales[level] : 1000;
    if (denominator) *denominator = d;
    return d;
}

// Stores cell width and height divided by 65535 as integers scaled by 2^shift. The table needs
// GVM_GRID_LEVELS + 1 entries, since level 0 is included; the return value is the highest level,
// not the number of entries.
int32_t gvm_mdb_build_level_scales(gvm_mdb_level_scale* table) {
    for (int32_t level = 0; level <= GVM_GRID_LEVELS; ++level) {
        int32_t w = 0;
        int32_t h = 0;
        gvm_mdb_grid_cell_size(level, &w, &h);
        // The longer side sets the shift, the smallest that brings its factor to at least 9000, so
        // that little is lost by rounding down. A side of 655350 gives m = 10; 10 * 512 is too
        // small and 10 * 1024 is enough, so the shift is 10 and the stored factor 10240.
        const double m = static_cast<double>(w > h ? w : h) / 65535.0;
        uint32_t shift = 0;
        if (m < 9000.0) {
            shift = 1;
            while (m * std::ldexp(1.0, static_cast<int>(shift)) < 9000.0) ++shift;
        }
        table[level] = {static_cast<uint32_t>((int64_t{w} << shift) / 65535),
                        static_cast<uint32_t>((int64_t{h} << shift) / 65535), shift};
    }
    return GVM_GRID_LEVELS;
}

int32_t gvm_mdb_dataset_name(const char** name) {
    if (!g_state || !g_state->map_file) {
        if (name) *name = nullptr;
        return GVM_MDB_ABSENT;
    }
    // The caller gets a pointer into the state's header, not a copy, so it must not be used after
    // the next open or a release of the buffer.
    if (name) *name = reinterpret_cast<const char*>(g_state->header.data() + GVM_MDB_HDR_NAME);
    return GVM_MDB_OK;
}

int32_t gvm_mdb_dataset_title(char16_t* out, int32_t capacity) {
    if (!out || capacity < 1) return GVM_MDB_BAD_ARGUMENT;
    // Written before the state is tested, so the caller has an empty title when no set is open.
    out[0] = 0;
    if (!g_state || !g_state->map_file) return GVM_MDB_ABSENT;
    int32_t i = 0;
    // One place is kept for the closing zero: capacity 8 takes at most 7 units, and capacity 1
    // only the zero.
    for (; i + 1 < capacity && i < 31; ++i) {
        const uint16_t u = gvm_get_u16(g_state->header.data() + GVM_MDB_HDR_TITLE + 2 * i);
        if (!u) break;
        out[i] = static_cast<char16_t>(u);
    }
    out[i] = 0;
    return GVM_MDB_OK;
}

int32_t gvm_mdb_default_position(int32_t* x, int32_t* y) {
    if (!g_state || !g_state->map_file) {
        // Without an open set both coordinates are -1, so callers that ignore the result do not
        // read old values.
        if (x) *x = -1;
        if (y) *y = -1;
        return GVM_MDB_ABSENT;
    }
    if (x) *x = gvm_get_i32(g_state->header.data() + GVM_MDB_HDR_DEFAULT_X);
    if (y) *y = gvm_get_i32(g_state->header.data() + GVM_MDB_HDR_DEFAULT_Y);
    return GVM_MDB_OK;
}

int32_t gvm_mdb_text_encoding() { return GVM_MDB_TEXT_UTF16; }

int32_t gvm_mdb_data_variant() { return 1; }

// Reads the value at byte 8 of the class 3 file anew on each call. A missing file or a failed read
// gives 0, which cannot be told from a stored 0.
uint32_t gvm_mdb_point_object_file_value() {
    if (!g_state || !g_state->class_files[3]) return 0;
    uint8_t head[64];
    if (!gvm_mdb_read_at(head, g_state->class_files[3], 0, 64)) return 0;
    return gvm_get_u32(head + 8);
}

// -1 means that there is no state at all, while 0 means a state without patches.
int32_t gvm_mdb_patch_count() { return g_state ? g_state->patch_count : -1; }

int32_t gvm_mdb_patch_name(int32_t i, char* text) {
    if (text) text[0] = 0;
    if (!g_state || i < 0 || i >= g_state->patch_count || g_state->patch_count > GVM_MDB_PATCH_MAX) return 0;
    // Index 0 is the last listed patch: with three patches, i = 0 reads entry 2 and i = 2 reads
    // entry 0.
    const auto& e = g_state->patches[static_cast<size_t>(g_state->patch_count - 1 - i)];
    // Numbers run 0 to 15, so "%c%d" always fits the 4-byte buffer.
    if (text) std::snprintf(text, 4, "%c%d", e.letter, static_cast<int>(e.number & 15));
    // A bad index also returns 0, so a caller that must tell it from patch number 0 has to look
    // for the empty text.
    return e.number;
}
