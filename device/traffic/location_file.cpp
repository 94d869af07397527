// The traffic location file: opening it into the state block (header, parcel
// index and style records inline, the event index from the engine pool),
// parcel blocks for the block cache (block type 12, data kind 24) and their
// opening for the drawing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/traffic/overlay_state.h"
#include "engine/base/app_context.h"
#include "engine/base/geometry/sorting.h"
#include "engine/base/records/app_records.h"
#include "engine/base/sys_port.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_network.h"
#include "platform/platform.h"

namespace {

// The one record of the open file, its pool memory and the block they belong to. The cache
// provider gets no context and works from this record, so only one location file is served at a
// time.
gvm_tmc_module g_module{};

// What a failed open answers, with the file closed.
int32_t fail(gvm_tmc_overlay_block* b, int32_t code) {
    // Works at any stage of a half-finished open, because closing tests each pointer before it
    // releases it.
    gvm_tmc_close_location_file(b);
    return code;
}

// True only when all the bytes arrived; a short read is a failure. An empty read succeeds without
// touching the file.
bool read_at(FILE* f, uint32_t offset, void* out, uint64_t bytes) {
    if (bytes == 0) return true;
    // The seek takes a signed 32-bit offset, so larger offsets are refused before the cast could
    // turn them negative.
    if (bytes > UINT32_MAX || offset > INT32_MAX) return false;
    if (gvm_sys_file_seek(f, static_cast<int32_t>(offset)) != 0) return false;
    return gvm_sys_file_read(out, static_cast<uint32_t>(bytes), f) == bytes;
}

// The parcel id is the first word of an entry. Comparing instead of subtracting keeps the order
// right over the whole unsigned range.
int32_t entry_compare(void*, const void* key, const void* entry) {
    const uint32_t k = *static_cast<const uint32_t*>(key);
    const uint32_t id = gvm_get_u32(static_cast<const uint8_t*>(entry));
    return k < id ? -1 : k > id ? 1 : 0;
}

// Binary search in the inline copy of the parcel index, which works only while the entries are
// sorted by parcel id. Null means that no file is open or that the parcel has no entry.
const uint8_t* find_parcel_entry(const gvm_tmc_overlay_block* b, uint32_t parcel_id) {
    if (!b || !b->file_open) return nullptr;
    return static_cast<const uint8_t*>(gvm_sys_bsearch_ctx(&parcel_id, b->inline_area,
                                                           static_cast<int32_t>(b->parcel_count),
                                                           GVM_TMC_PARCEL_ENTRY_SIZE, entry_compare, nullptr));
}

// The program's own paths go through the platform (its data root, any
// letter case); host paths are opened as they stand, or found component by
// component in another letter case, as the map data set's files are.
FILE* open_file(const char* path, uint64_t* size) {
    *size = 0;
    if (!path || !*path) return nullptr;
    FILE* f = plat_is_host_path(path) ? std::fopen(path, "rb") : plat_fopen(path, "rb");
    std::string found;
    if (!f && plat_is_host_path(path) && plat_find_host_path(path, &found)) f = std::fopen(found.c_str(), "rb");
    if (!f) return nullptr;
    // The position is left at the end of the file; that does no harm, since read_at seeks from the
    // start before each read. If measuring fails the size stays 0, and the open then refuses a
    // file that claims style records.
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long n = std::ftell(f);
        *size = n > 0 ? static_cast<uint64_t>(n) : 0;
    }
    return f;
}

uint32_t header_u32(const gvm_tmc_overlay_block* b, int32_t at) { return gvm_get_u32(b->header + at); }

// The unpadded block size, with 0 for no block. Both counts are 16 bits wide, so the largest
// result is 65537 * 8 + 65535 * 36 = 2883556 bytes and the cast cannot overflow.
int32_t block_size_of(const gvm_tmc_overlay_block* b, uint32_t parcel_id) {
    const uint8_t* p = find_parcel_entry(b, parcel_id);
    if (!p) return 0;
    const gvm_tmc_parcel_entry e = gvm_tmc_read_parcel_entry(p);
    if (e.point_count == 0 || e.record_count == 0) return 0;
    return static_cast<int32_t>(gvm_tmc_block_bytes(e.record_count, e.point_count));
}

// A record whose style index, points or scale class do not fit the block
// and the file is left with no points, so nothing draws it.
void check_record(uint8_t* p36, const gvm_tmc_parcel_entry& e, uint32_t style_count) {
    gvm_tmc_location_record r = gvm_tmc_read_location_record(p36);
    // Widened to 64 bits so that the start plus the count cannot wrap in the range test below.
    const uint64_t first = r.first_point;
    // The order of the tests matters: a start before the entry's and negative values are caught
    // first, so the subtraction and the unsigned casts after them see only values of zero or more.
    const bool bad = r.first_point < e.first_point || r.point_count < 0 || r.style_index < 0 ||
                     static_cast<uint32_t>(r.style_index) >= style_count ||
                     first - e.first_point + static_cast<uint64_t>(r.point_count) > e.point_count;
    // Turns the file-wide point number into one counted from the block's first point. With an
    // entry starting at point 1000 and holding 100, a record starting at 1040 becomes 40 and may
    // have up to 60 points.
    r.first_point = bad ? 0 : r.first_point - e.first_point;
    if (bad) r.point_count = 0;
    gvm_tmc_write_location_record(p36, r);
}

// Builds a block in the caller's buffer: head, records, points. Answers 0, -1 for a parcel without
// data or outside levels 1 to 4, 3 for a missing or too small buffer, 2 for a failed read. The
// size is set only on success, and after a failed read the buffer may be partly filled.
int32_t read_block(gvm_tmc_overlay_block* b, uint32_t parcel_id, uint8_t* buffer, int32_t capacity, int32_t* size) {
    const uint8_t* p = find_parcel_entry(b, parcel_id);
    if (!p || !g_module.file) return -1;
    const gvm_tmc_parcel_entry e = gvm_tmc_read_parcel_entry(p);
    if (e.point_count == 0 || e.record_count == 0) return -1;
    const int64_t bytes = gvm_tmc_block_bytes(e.record_count, e.point_count);
    if (!buffer || capacity < bytes) return 3;
    const int32_t level = gvm_mdb_grid_level_of_id(parcel_id);
    if (level < 1 || level > 4) return -1;
    const int64_t record_bytes = int64_t{e.record_count} * GVM_TMC_LOCATION_RECORD_SIZE;
    uint8_t* records = buffer + GVM_TMC_BLOCK_HEAD_SIZE;
    uint8_t* points = records + record_bytes;
    // Summed in 64 bits, so an offset past the 32-bit range is seen by the test below instead of
    // wrapping to a wrong place in the file. An entry whose first record is 10 starts 360 bytes
    // behind the record offset.
    const uint64_t record_at = header_u32(b, GVM_TMC_AT_RECORD_OFFSET) + uint64_t{e.first_record} * 36;
    const uint64_t point_at = header_u32(b, GVM_TMC_AT_POINT_OFFSET) + uint64_t{e.first_point} * 8;
    if (record_at > UINT32_MAX || point_at > UINT32_MAX) return 2;
    if (!read_at(g_module.file, static_cast<uint32_t>(record_at), records, static_cast<uint64_t>(record_bytes)) ||
        !read_at(g_module.file, static_cast<uint32_t>(point_at), points, uint64_t{e.point_count} * 8))
        return 2;
    // The records are corrected in place, so whoever gets the block sees point numbers that count
    // from the block's own points.
    for (int32_t i = 0; i < e.record_count; ++i)
        check_record(records + int64_t{i} * GVM_TMC_LOCATION_RECORD_SIZE, e, b->style_count);
    // For 3 records and 5 points the records start at 16, the points at 16 + 108 = 124, and the
    // block ends at 164, which is what gvm_tmc_block_bytes gives.
    gvm_put_u32(buffer, GVM_TMC_BLOCK_HEAD_SIZE);
    gvm_put_u32(buffer + 4, static_cast<uint32_t>(GVM_TMC_BLOCK_HEAD_SIZE + record_bytes));
    gvm_put_u32(buffer + 8, e.record_count);
    gvm_put_u32(buffer + 12, e.point_count);
    if (size) *size = static_cast<int32_t>(bytes);
    return 0;
}

// The block cache's provider.  Data sets of 72 bytes or fewer count as
// empty there, so a small block is handed over padded with zeros.
constexpr int32_t k_min_cache_size = GVM_MDB_NO_DATA_SIZE + 4;

int32_t provider_size(int32_t kind, uint32_t parcel_id) {
    if (kind != GVM_KIND_TRAFFIC1) return 0;
    const int32_t n = block_size_of(g_module.block, parcel_id);
    // One record with two points makes only 68 bytes and is raised to the minimum. A size of 0 is
    // not raised, so a parcel without data still reads as empty.
    return n > 0 ? std::max(n, k_min_cache_size) : 0;
}

}  // namespace

// The provider's fill: block type 12 of a parcel into the cache's data.
int32_t gvm_tmc_read_block_type12(int32_t kind, uint32_t parcel_id, uint8_t* data, int32_t size) {
    if (kind != GVM_KIND_TRAFFIC1 || !data) return -1;
    // Clearing the whole buffer first is what makes the padding behind a small block zero. The
    // lower bound of 0 keeps a negative size from becoming a huge length.
    std::memset(data, 0, static_cast<size_t>(std::max(size, 0)));
    int32_t n = 0;
    return read_block(g_module.block, parcel_id, data, size, &n);
}

gvm_tmc_module& gvm_tmc_module_record() { return g_module; }

// The entry points reach the state through here, and the call can change it: when the context
// holds another block than the one served, the module record is reset for the new one. Call it
// before using the module record.
gvm_tmc_overlay_block* gvm_tmc_block_of(gvm_app_context* ctx) {
    if (!ctx || !ctx->traffic_overlay) return nullptr;
    auto* b = static_cast<gvm_tmc_overlay_block*>(ctx->traffic_overlay);
    if (g_module.block != b) {
        // Another block than the one served: its file is closed, and what
        // the record held of the pool is not this block's.
        if (g_module.file) {
            // The provider reads through the module's file, so it is withdrawn before the file is
            // closed.
            gvm_mdb_set_traffic_provider(nullptr, nullptr);
            gvm_sys_file_close(g_module.file);
        }
        g_module = gvm_tmc_module{};
        g_module.block = b;
    }
    return b;
}

// Can be called repeatedly. The event list and event_count are left alone, but with index_count at
// 0 nothing is drawn until events are set again.
void gvm_tmc_close_location_file(gvm_tmc_overlay_block* b) {
    if (!b) return;
    if (b->file_open || g_module.file) gvm_mdb_set_traffic_provider(nullptr, nullptr);
    if (g_module.file) gvm_sys_file_close(g_module.file);
    // Style records are freed only when they came from the pool; otherwise the pointer leads into
    // the block's inline area. The flag must therefore still be intact here and is cleared further
    // down.
    if (b->style_pooled && g_module.style_records) gvm_mdb_free(g_module.style_records);
    if (g_module.index) gvm_mdb_free(g_module.index);
    g_module.file = nullptr;
    g_module.style_records = nullptr;
    g_module.index = nullptr;
    b->file_open = 0;
    b->style_pooled = 0;
    b->style_count = 0;
    b->parcel_count = 0;
    b->index_count = 0;
    b->index_capacity = 0;
    b->skipped_events = 0;
}

uint32_t gvm_tmc_block_parcel(uint32_t parcel_id, int32_t level) {
    // A parcel of the level or above is its own holder: a level-2 parcel
    // that holds the level-1 data of its whole cell stands for its cells.
    if (gvm_mdb_grid_level_of_id(parcel_id) >= level) return parcel_id;
    // Stays 0 if the lookup writes no id.
    uint32_t id = 0;
    gvm_mdb_parcel_at_level(level, parcel_id, &id);
    return id;
}

// An upper bound on the level-1 cells the bounds can touch, used as the size of the event index.
// Answers -1 for reversed bounds or an unusable cell size.
int64_t gvm_tmc_location_cell_count(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (x1 < x0 || y1 < y0) return -1;
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(1, &w, &h);
    if (w <= 0 || h <= 0) return -1;
    // The 2 covers a partly touched cell at both ends. A width of 250 over cells of 100 gives 2 +
    // 2 = 4, enough wherever the grid lines fall. The differences are taken in 64 bits because two
    // int32_t bounds can lie further apart than an int32_t holds.
    return (int64_t{x1 - int64_t{x0}} / w + 2) * ((int64_t{y1} - y0) / h + 2);
}

// Answers 0 when open, -1 without a state block, 1, 2 or 3 when the file is missing, does not fit
// the format or needs more memory than there is. A file that was open before is closed first, even
// if the new one then fails.
int32_t gvm_tmc_open_location_file(gvm_app_context* ctx, const char* path) {
    gvm_tmc_overlay_block* b = gvm_tmc_block_of(ctx);
    if (!b) return -1;
    gvm_tmc_close_location_file(b);
    uint64_t file_size = 0;
    g_module.file = open_file(path, &file_size);
    if (!g_module.file) return 1;
    std::memset(b->header, 0, sizeof b->header);
    if (!read_at(g_module.file, 0, b->header, GVM_TMC_HEADER_SIZE)) return fail(b, 2);
    if (header_u32(b, GVM_TMC_AT_MAGIC) != GVM_TMC_LOCATION_MAGIC) return fail(b, 2);
    const uint32_t parcels = header_u32(b, GVM_TMC_AT_PARCEL_COUNT);
    if (header_u32(b, GVM_TMC_AT_VERSION) == 0 || parcels == 0) return fail(b, 1);
    const uint64_t parcel_bytes = uint64_t{parcels} * GVM_TMC_PARCEL_ENTRY_SIZE;
    // The inline area takes at most 98304 / 16 = 6144 parcel entries; the parcel index has no pool
    // fallback as the style records do.
    if (parcel_bytes > GVM_TMC_INLINE_AREA) return fail(b, 3);
    const uint32_t styles = header_u32(b, GVM_TMC_AT_STYLE_COUNT);
    const uint64_t style_bytes = uint64_t{styles} * GVM_TMC_STYLE_RECORD_SIZE;
    if (style_bytes > file_size) return fail(b, 1);  // more than the file could hold
    // With 6000 parcels the index takes 96000 bytes and leaves 2304, room for 192 style records of
    // 12 bytes; one more sends them all to the pool.
    if (parcel_bytes + style_bytes <= GVM_TMC_INLINE_AREA) {
        g_module.style_records = b->inline_area + parcel_bytes;
    } else {
        g_module.style_records = static_cast<uint8_t*>(gvm_mdb_alloc(static_cast<int32_t>(style_bytes)));
        if (!g_module.style_records) return fail(b, 3);
        // Set right after the allocation, so that a later failure frees the memory.
        b->style_pooled = 1;
    }
    if (!read_at(g_module.file, header_u32(b, GVM_TMC_AT_STYLE_OFFSET), g_module.style_records, style_bytes) ||
        !read_at(g_module.file, header_u32(b, GVM_TMC_AT_PARCEL_OFFSET), b->inline_area, parcel_bytes))
        return fail(b, 1);
    // The counts are set only once both tables are read, so they never describe a table that
    // failed to load.
    b->style_count = styles;
    b->parcel_count = parcels;
    const uint8_t* h = b->header + GVM_TMC_AT_BOUNDS;
    const int64_t cells =
        gvm_tmc_location_cell_count(gvm_get_i32(h), gvm_get_i32(h + 4), gvm_get_i32(h + 8), gvm_get_i32(h + 12));
    if (cells < 0) return fail(b, 2);
    const int64_t index_bytes = cells * static_cast<int64_t>(sizeof(gvm_tmc_index_entry));
    if (index_bytes > INT32_MAX) return fail(b, 3);
    // The entries are not filled here; gvm_tmc_set_overlay_events writes them, and index_count
    // stays 0 until then.
    g_module.index = static_cast<gvm_tmc_index_entry*>(gvm_mdb_alloc(static_cast<int32_t>(index_bytes)));
    if (!g_module.index) return fail(b, 3);
    b->index_capacity = static_cast<uint32_t>(cells);
    // Lookups answer nothing until this is set, so it comes after the tables are complete and
    // before the provider is registered.
    b->file_open = 1;
    gvm_mdb_set_traffic_provider(provider_size, gvm_tmc_read_block_type12);
    return 0;
}

// The exact size gvm_tmc_read_location_block needs, without the padding the cache gets.
int32_t gvm_tmc_location_block_size(gvm_app_context* ctx, uint32_t parcel_id) {
    return block_size_of(gvm_tmc_block_of(ctx), parcel_id);
}

// Reads straight from the file into the caller's buffer, past the block cache.
int32_t gvm_tmc_read_location_block(gvm_app_context* ctx, uint32_t parcel_id, uint8_t* buffer, int32_t capacity,
                                    int32_t* size) {
    gvm_tmc_overlay_block* b = gvm_tmc_block_of(ctx);
    if (!b) return -1;
    return read_block(b, parcel_id, buffer, capacity, size);
}

// On 0 the caller owns the open block and must close it, and only after its last use of the head,
// whose pointers lead into the block's data. On -1 no block is left open.
int32_t gvm_tmc_open_location_block(gvm_app_context* ctx, uint32_t parcel_id, int32_t scale_class,
                                    gvm_tmc_location_block* head, gvm_mdb_block* block) {
    if (!gvm_tmc_block_of(ctx) || !head || !block || scale_class < 1 || scale_class > 4) return -1;
    *head = gvm_tmc_location_block{};
    const uint32_t id = gvm_tmc_block_parcel(parcel_id, 5 - scale_class);
    if (gvm_mdb_open_block(id, GVM_BLOCK_TRAFFIC1, block) != GVM_MDB_OK) return -1;
    const uint8_t* d = block->data;
    const int64_t size = block->size;
    const auto close = [&] {
        gvm_mdb_close_block(block);
        return -1;
    };
    if (!d || size < GVM_TMC_BLOCK_HEAD_SIZE) return close();
    const uint32_t record_at = gvm_get_u32(d), point_at = gvm_get_u32(d + 4);
    const uint32_t records = gvm_get_u32(d + 8), points = gvm_get_u32(d + 12);
    // These limits also make the casts to int32_t at the end lossless.
    if (records > INT32_MAX / GVM_TMC_LOCATION_RECORD_SIZE || points > INT32_MAX / GVM_TMC_POINT_SIZE) return close();
    // More data than needed is accepted, since small blocks arrive padded.
    if (gvm_tmc_block_bytes(records, points) > size) return close();
    // Both tables must lie behind the head and inside the data. A head of zeros fails here,
    // because its record offset of 0 is below 16.
    if (record_at < GVM_TMC_BLOCK_HEAD_SIZE || record_at + int64_t{records} * GVM_TMC_LOCATION_RECORD_SIZE > size ||
        point_at < GVM_TMC_BLOCK_HEAD_SIZE || point_at + int64_t{points} * GVM_TMC_POINT_SIZE > size)
        return close();
    head->records = d + record_at;
    head->points = d + point_at;
    head->record_count = static_cast<int32_t>(records);
    head->point_count = static_cast<int32_t>(points);
    return 0;
}

namespace {
uint32_t record_parcel(const gvm_tmc_location_block* head, int32_t i) {
    return gvm_get_u32(head->records + int64_t{i} * GVM_TMC_LOCATION_RECORD_SIZE + 4);
}
}  // namespace

// Counts the runs of equal parcel ids, so it relies on the records being sorted by parcel: ids 7,
// 7, 9 give 2.
int32_t gvm_tmc_subparcel_count(const gvm_tmc_location_block* head) {
    if (!head || !head->records) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < head->record_count; ++i)
        if (i == 0 || record_parcel(head, i) != record_parcel(head, i - 1)) ++n;
    return n;
}

// Finds run number i by walking from the first record on every call. For ids 7, 7, 9 and i = 1 it
// gives parcel 9, first 2, count 1. Each output may be null, and -1 means there is no such run.
int32_t gvm_tmc_subparcel(const gvm_tmc_location_block* head, int32_t i, uint32_t* parcel_id, int32_t* first,
                          int32_t* count) {
    if (!head || !head->records || i < 0) return -1;
    int32_t run = 0;
    for (int32_t k = 0; k < head->record_count; ++run) {
        const uint32_t p = record_parcel(head, k);
        const int32_t start = k;
        while (k < head->record_count && record_parcel(head, k) == p) ++k;
        if (run == i) {
            if (parcel_id) *parcel_id = p;
            if (first) *first = start;
            if (count) *count = k - start;
            return 0;
        }
    }
    return -1;
}

// Binary search in the records [first, first + count), which must be sorted by parcel and then
// location. Answers an index into the whole block, not into the range, or -1.
int32_t gvm_tmc_find_location_entry(const gvm_tmc_location_block* head, int32_t first, int32_t count,
                                    uint32_t parcel_id, uint32_t location_id) {
    if (!head || !head->records || first < 0 || count <= 0 || first + int64_t{count} > head->record_count) return -1;
    const auto key_at = [&](int32_t i) {
        const uint8_t* r = head->records + int64_t{i} * GVM_TMC_LOCATION_RECORD_SIZE;
        return (uint64_t{gvm_get_u32(r + 4)} << 32) | gvm_get_u32(r);
    };
    // The parcel in the high half and the location in the low half make one number that sorts
    // exactly as the records do.
    const uint64_t key = (uint64_t{parcel_id} << 32) | location_id;
    int32_t lo = first, hi = first + count;  // first index whose key is not below
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (key_at(mid) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The search stops at the first of several equal records, so a caller finds the others by
    // walking forward.
    return lo < first + count && key_at(lo) == key ? lo : -1;
}
