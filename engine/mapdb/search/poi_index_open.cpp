// Opening and closing the POI index of a province: sizing and laying out its
// state, reading the header, the chunk directory, the block table and the
// character table, and the POI patch tables that replace chunks.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/mapdb/blocks/stored_block.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/map_patches.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/search/char_index.h"
#include "engine/mapdb/search/poi_index_state.h"
#include "engine/mapdb/tables/table_store.h"
#include "platform/platform.h"

namespace {

// Builds the state of one province's POI index in the database's search slot, feeds it to the
// keyword scanner and takes it down again. The open checks the file's own counts first, sums up
// one allocation, carves it into areas and only then reads the tables into them. From there the
// scanner pulls chunks and name blocks through gvm_srch_poi_records. Searches and the close meet
// only in two atomic fields, busy and cancel. Patch table contexts live inside the same
// allocation, so the tables are closed before the slot is cleared.
void (*g_close_sleep)(uint32_t) = plat_sleep;

constexpr int32_t k_close_waits = 11;
constexpr uint32_t k_close_wait_ms = 100;

// Expects v of 0 or more: 20 rounded to 8 gives 27 / 8 * 8 = 24, while 0 and exact multiples stay
// as they are.
int64_t round_up(int64_t v, int64_t to) { return (v + to - 1) / to * to; }

uint32_t u32_at(const uint8_t* p, int32_t at) { return gvm_get_u32(p + at); }
int32_t i32_at(const uint8_t* p, int32_t at) { return gvm_get_i32(p + at); }

// What the header and descriptor ask for, checked against the file.
struct index_shape {
    int32_t chunk_count = 0;
    int32_t block_entries = 0;
    // Kept in 64 bits, like the capacities below, so that sums of u32 file values can be tested
    // before they are narrowed.
    int64_t chunk_buffer = 0;
    bool char_index = false;
    int64_t group_capacity = 0;
    int64_t posting_capacity = 0;
};

// The casts lose nothing only because check_shape caps both capacities; call this only for a shape
// whose char_index is true.
int64_t list_bytes(const index_shape& s) {
    return gvm_srch_posting_list_size(static_cast<int32_t>(s.group_capacity), static_cast<int32_t>(s.posting_capacity));
}

// 0, or 211 when a count, offset or size cannot be what the file holds.
int32_t check_shape(const uint8_t* header, const uint8_t* descriptor, int64_t file_size, index_shape* out) {
    index_shape s;
    s.chunk_count = i32_at(header, GVM_SRCH_HDR_CHUNK_COUNT);
    s.block_entries = i32_at(header, GVM_SRCH_HDR_BLOCK_ENTRIES);
    // Both counts are read as signed, so a stored value of 2^31 or more arrives negative and is
    // refused here.
    if (s.chunk_count < 0 || s.block_entries < 0) return GVM_MDB_INDEX_BAD;
    const int64_t chunks_at = u32_at(header, GVM_SRCH_HDR_CHUNKS_AT);
    const int64_t blocks_at = u32_at(header, GVM_SRCH_HDR_BLOCKS_AT);
    // Widened before multiplying, since a large count times 20 would overflow 32 bits. Three
    // chunks at offset 112 end at 172.
    const int64_t chunks_end = chunks_at + int64_t{s.chunk_count} * 20;
    const int64_t blocks_end = blocks_at + int64_t{s.block_entries} * 32;
    // The offset of an empty table must still lie within the file; only the header test below lets
    // empty tables pass.
    if (chunks_end > file_size || blocks_end > file_size) return GVM_MDB_INDEX_BAD;
    // Tables that overlap the header would read the header as chunks or blocks.
    if ((s.chunk_count > 0 && chunks_at < GVM_SRCH_HEADER_SIZE) ||
        (s.block_entries > 0 && blocks_at < GVM_SRCH_HEADER_SIZE))
        return GVM_MDB_INDEX_BAD;
    int64_t terms = 0;
    for (int32_t i = 0; i < 3; ++i) terms += u32_at(header, GVM_SRCH_HDR_SIZE_TERMS + 4 * i);
    // Terms adding up to 1001 give a buffer of 1004 bytes.
    s.chunk_buffer = terms > 0 ? round_up(terms, 4) : GVM_SRCH_DEFAULT_CHUNK_BUFFER;
    // Keeps the later cast to the int32_t chunk_buffer_size exact.
    if (s.chunk_buffer > INT32_MAX / 2) return GVM_MDB_INDEX_BAD;
    if (descriptor) {
        s.group_capacity = u32_at(descriptor, GVM_SRCH_CIX_GROUP_CAPACITY);
        s.posting_capacity = u32_at(descriptor, GVM_SRCH_CIX_POSTING_CAPACITY);
    }
    // Lists that cannot be laid out leave the index without its character index.
    constexpr int64_t k_most_capacity = INT32_MAX / 16;
    // A missing descriptor leaves both capacities at 0, so it ends as false here too. The index
    // itself still opens in each of these cases.
    s.char_index = descriptor != nullptr && s.group_capacity >= 1 && s.posting_capacity >= 1 &&
                   s.group_capacity <= k_most_capacity && s.posting_capacity <= k_most_capacity;
    *out = s;
    return GVM_MDB_OK;
}

// Bytes of the index state without and with the character index (the
// latter -1 when there is none).
struct state_size {
    int64_t plain;
    int64_t with_chars;
};

state_size size_state(const index_shape& s, int32_t max_hits, const gvm_mdb_patch_entry* patches, int32_t count) {
    // Must count every area that lay_out takes, because the carver has no end to check against. An
    // area added there needs its bytes added here.
    int64_t n = round_up(sizeof(gvm_srch_poi_state), 8) + GVM_SRCH_HEADER_SIZE +
                round_up(int64_t{s.chunk_count} * 20, 8) + int64_t{s.block_entries} * 32 + s.chunk_buffer +
                2 * int64_t{max_hits} * int64_t{sizeof(gvm_srch_hit)} + round_up(int64_t{max_hits} * 4, 8) +
                round_up(sizeof(gvm_srch_query), 8) + 2 * GVM_SRCH_READER_SIZE;
    for (int32_t i = 0; i < count; ++i) n += round_up(patches[i].work_size, 8);
    // The chunk buffer, two hit arrays, two reader buffers and four posting lists are summed
    // unrounded, while take() rounds each up to 8. With max_hits 1 a hit array counts 220 bytes
    // but takes 224. Nine areas losing at most 7 bytes each come to 63, which the 64 covers.
    n += 64;  // alignment of the areas
    state_size out{n, -1};
    if (s.char_index) out.with_chars = n + GVM_SRCH_CHAR_TABLE_SIZE + 4 * list_bytes(s);
    return out;
}

// Hands out 8-aligned areas of the state block in order.
struct carver {
    // Taking 0 bytes does not advance, so an empty table shares its address with the next area and
    // must never be read through.
    uint8_t* next;
    uint8_t* take(int64_t n) {
        uint8_t* p = next;
        next += round_up(n, 8);
        return p;
    }
};

// The state itself sits at the start of base. Its patch_count and the context_size of each patch
// must be set beforehand, since the last loop carves the contexts from them.
void lay_out(gvm_srch_poi_state* s, uint8_t* base, const index_shape& shape, int32_t max_hits, bool chars) {
    carver c{base + round_up(sizeof(gvm_srch_poi_state), 8)};
    s->header = c.take(GVM_SRCH_HEADER_SIZE);
    s->chunks = c.take(int64_t{shape.chunk_count} * 20);
    s->chunk_count = shape.chunk_count;
    s->blocks = c.take(int64_t{shape.block_entries} * 32);
    s->block_entries = shape.block_entries;
    s->chunk_buffer = c.take(shape.chunk_buffer);
    s->chunk_buffer_size = static_cast<int32_t>(shape.chunk_buffer);
    s->hits = reinterpret_cast<gvm_srch_hit*>(c.take(int64_t{max_hits} * int64_t{sizeof(gvm_srch_hit)}));
    s->saved_hits = reinterpret_cast<gvm_srch_hit*>(c.take(int64_t{max_hits} * int64_t{sizeof(gvm_srch_hit)}));
    s->query = reinterpret_cast<gvm_srch_query*>(c.take(sizeof(gvm_srch_query)));
    s->reader1.buffer = c.take(GVM_SRCH_READER_SIZE);
    s->reader2.buffer = c.take(GVM_SRCH_READER_SIZE);
    s->order = reinterpret_cast<uint32_t*>(c.take(int64_t{max_hits} * 4));
    s->max_hits = max_hits;
    s->current.areas = s->current.codes;
    s->previous.areas = s->previous.codes;
    // The zeroed state would otherwise claim that detail block 0 is loaded.
    s->loaded_block = -1;
    if (chars) {
        for (auto& l : s->lists)
            gvm_srch_posting_list_init(&l, c.take(list_bytes(shape)), static_cast<int32_t>(shape.group_capacity),
                                       static_cast<int32_t>(shape.posting_capacity));
        s->char_table = c.take(GVM_SRCH_CHAR_TABLE_SIZE);
    }
    for (int32_t i = s->patch_count - 1; i >= 0; --i) s->patches[i].context = c.take(s->patches[i].context_size);
}

void close_patch_tables(gvm_srch_poi_state* s) {
    // Skips tables that never opened and nulls each context, so a second call does nothing. Must
    // run while the state block is still allocated.
    for (int32_t i = s->patch_count - 1; i >= 0; --i) {
        if (s->patches[i].context) gvm_mdb_tbl_close(s->patches[i].context);
        s->patches[i].context = nullptr;
    }
}

// A table that cannot be named or opened does not fail the open; it only drops out. The records of
// the others are added up for the scanner's progress figure.
void open_patch_tables(gvm_mdb_state* state, gvm_srch_poi_state* s) {
    const char* set_name = nullptr;
    gvm_mdb_dataset_name(&set_name);
    for (int32_t i = s->patch_count - 1; i >= 0; --i) {
        auto& t = s->patches[i];
        char path[3 * GVM_MDB_PATH_MAX];
        // Passed by address below, so a copy keeps the listed letter unchanged whatever the call
        // does with it.
        char letter = t.letter;
        if (!set_name ||
            gvm_mdb_patch_table_name(state->data_root, state->separator[0], set_name, t.number, &letter, path,
                                     sizeof path) < 0 ||
            gvm_mdb_tbl_open_mode(path, t.context, t.context_size, true) != GVM_MDB_TBL_OK) {
            t.context = nullptr;  // passed over by every look-up
            continue;
        }
        s->patch_records += gvm_mdb_tbl_record_count(t.context);
    }
}

// Reads the directory and block table and checks that every chunk's blocks
// lie in the table.  0, 202 or 211.
int32_t read_tables(gvm_mdb_file* f, gvm_srch_poi_state* s) {
    if (!gvm_mdb_read_at(s->chunks, f, u32_at(s->header, GVM_SRCH_HDR_CHUNKS_AT), s->chunk_count * 20) ||
        !gvm_mdb_read_at(s->blocks, f, u32_at(s->header, GVM_SRCH_HDR_BLOCKS_AT), s->block_entries * 32))
        return GVM_MDB_READ_FAILED;
    // Block 0 is never a chunk's block, and poi_names refuses it as well. With 10 table entries, a
    // chunk starting at block 4 may hold 6 blocks (4 to 9); a count of 7 is refused. The sum is
    // 64-bit because first_block is any u32 from the file.
    for (int32_t i = 0; i < s->chunk_count; ++i) {
        const gvm_srch_chunk c = gvm_srch_chunk_at(s, i);
        if (c.block_count < 0 || c.first_block < 1 ||
            int64_t{c.first_block} + c.block_count > int64_t{s->block_entries})
            return GVM_MDB_INDEX_BAD;
    }
    return GVM_MDB_OK;
}

// A damaged index is named with its reason on stderr; the open's code goes
// back to the caller.
int32_t refuse_index(const char* name, int32_t code, const char* why) {
    // Hands the code back unchanged so that a failing path can report and return in one statement.
    std::fprintf(stderr, "navi: the POI index %s is damaged: %s (%d)\n", name, why, code);
    return code;
}

int32_t read_char_table(gvm_mdb_file* f, gvm_srch_poi_state* s, const uint8_t* descriptor) {
    std::memcpy(s->char_descriptor, descriptor, GVM_SRCH_DESCRIPTOR_SIZE);
    // The copy states the size actually loaded: the read below takes 65536 entries of 4 bytes
    // whatever the file's descriptor says.
    gvm_put_u32(s->char_descriptor + GVM_SRCH_CIX_TABLE_SIZE, 65536);
    // The table's offset counts from the start of the descriptor, not of the file. Adding in 64
    // bits keeps two large u32 values from wrapping.
    const int64_t at =
        int64_t{u32_at(s->header, GVM_SRCH_HDR_CHAR_INDEX_AT)} + u32_at(descriptor, GVM_SRCH_CIX_CHARS_AT);
    return gvm_mdb_read_at(s->char_table, f, at, GVM_SRCH_CHAR_TABLE_SIZE) ? GVM_MDB_OK : GVM_MDB_READ_FAILED;
}

}  // namespace

// Does not check i; callers stay below chunk_count. Bytes 8 to 11 and byte 19 of the entry are not
// read.
gvm_srch_chunk gvm_srch_chunk_at(const gvm_srch_poi_state* s, int32_t i) {
    const uint8_t* p = s->chunks + int64_t{i} * GVM_SRCH_CHUNK_SIZE;
    return {gvm_get_u32(p), gvm_get_u32(p + 4), gvm_get_u32(p + 12), gvm_get_i16(p + 16), p[18]};
}

// Values are matched to gvm_srch_block by position, so their order must follow its members. Byte 3
// of the entry is skipped, and n is not checked.
gvm_srch_block gvm_srch_block_at(const gvm_srch_poi_state* s, int32_t n) {
    const uint8_t* p = s->blocks + int64_t{n} * GVM_SRCH_BLOCK_SIZE;
    return {gvm_get_i16(p),      p[2],
            gvm_get_u32(p + 4),  gvm_get_u16(p + 8),
            gvm_get_u16(p + 10), gvm_get_u32(p + 12),
            gvm_get_u16(p + 16), gvm_get_u16(p + 18),
            gvm_get_u32(p + 20), gvm_get_u32(p + 24),
            gvm_get_u32(p + 28)};
}

namespace {

// The downcast holds because this function is reached through gvm_srch_poi_records, which the open
// installs only in a gvm_srch_poi_state.
gvm_srch_scan_chunk poi_chunk(const gvm_srch_keyword_state* s, int32_t i) {
    const gvm_srch_chunk c = gvm_srch_chunk_at(static_cast<const gvm_srch_poi_state*>(s), i);
    return {c.district, c.kind, c.first_block, c.block_count, c.patched};
}

// A name block into the chunk buffer (its packed bytes at the buffer's end).
int32_t poi_names(gvm_mdb_state* state, gvm_srch_keyword_state* ks, int32_t number, int32_t* records) {
    // Returns the unpacked size of the names, or -1 for a bad block number, sizes that do not fit
    // or a failed read.
    auto* s = static_cast<gvm_srch_poi_state*>(ks);
    *records = INT32_MAX;  // the name data itself ends the block
    if (number < 1 || number >= s->block_entries) return -1;
    const gvm_srch_block b = gvm_srch_block_at(s, number);
    // Packed and unpacked bytes must fit the buffer together, and the offset must survive the cast
    // to int32_t. An empty block counts as unreadable.
    if (b.name_packed < 1 || b.name_size < 1 || b.name_at > INT32_MAX ||
        int64_t{b.name_packed} + b.name_size > s->chunk_buffer_size)
        return -1;
    // Done before the read, because even a read that fails halfway may have overwritten a detail
    // block held in this buffer.
    gvm_srch_forget_detail(s);
    ++s->blocks_read;
    // In a buffer of 409600 bytes, 3000 packed bytes go to offset 406600 and unpack to the front.
    // The size test above keeps the two ranges apart, so unpacking cannot overwrite input it still
    // needs.
    uint8_t* scratch = s->chunk_buffer + s->chunk_buffer_size - b.name_packed;
    if (gvm_mdb_read_block_buffered(state, &s->reader1, static_cast<int32_t>(b.name_at), s->chunk_buffer, b.name_size,
                                    scratch, b.name_packed) != GVM_MDB_OK)
        return -1;
    return b.name_size;
}

int32_t poi_patch_progress(const gvm_srch_keyword_state* s) {
    return static_cast<int32_t>(static_cast<const gvm_srch_poi_state*>(s)->patch_records);
}

}  // namespace

const gvm_srch_record_access gvm_srch_poi_records = {poi_chunk, poi_names, poi_patch_progress, 1};

void gvm_srch_clear_slot(gvm_mdb_state* state) {
    // A keyword state starts at an aligned address that may lie past the real allocation, so its
    // block member is what must be freed. Other search memory is freed directly. Patch tables are
    // not closed here; callers do that first.
    const bool keyword_state = state->search_kind == GVM_SRCH_INDEX_POI || state->search_kind == GVM_SRCH_INDEX_ROADS;
    if (keyword_state && state->search_memory)
        gvm_mdb_free(static_cast<gvm_srch_keyword_state*>(state->search_memory)->block);
    else if (state->search_memory)
        gvm_mdb_free(state->search_memory);
    if (state->search_file) gvm_mdb_close_file(state->search_file);
    state->search_memory = nullptr;
    state->search_file = nullptr;
    state->search_kind = GVM_SRCH_INDEX_NONE;
}

// The kind test guards the cast: a roads state in the same slot yields null instead of being read
// as a POI state.
gvm_srch_poi_state* gvm_srch_poi_index(gvm_mdb_state* state) {
    if (!state || state->search_kind != GVM_SRCH_INDEX_POI) return nullptr;
    return static_cast<gvm_srch_poi_state*>(state->search_memory);
}

int32_t gvm_srch_busy_enter(gvm_mdb_state* state) {
    int16_t idle = 0;
    return std::atomic_ref<int16_t>(state->search_busy).compare_exchange_strong(idle, 1) ? 1 : 0;
}
// Stores 0 whoever calls, so only a caller whose enter returned 1 may leave; otherwise another
// search would lose its hold.
void gvm_srch_busy_leave(gvm_mdb_state* state) { std::atomic_ref<int16_t>(state->search_busy).store(0); }
int32_t gvm_srch_busy(const gvm_mdb_state* state) {
    // atomic_ref needs a non-const object; the cast is used for a load only.
    return std::atomic_ref<int16_t>(const_cast<gvm_mdb_state*>(state)->search_busy).load() != 0 ? 1 : 0;
}
int32_t gvm_srch_cancelled(const gvm_mdb_state* state) {
    return std::atomic_ref<uint16_t>(const_cast<gvm_mdb_state*>(state)->search_cancel).load() != 0 ? 1 : 0;
}
void gvm_srch_clear_cancel(gvm_mdb_state* state) { std::atomic_ref<uint16_t>(state->search_cancel).store(0); }
void gvm_srch_request_cancel(gvm_mdb_state* state) { std::atomic_ref<uint16_t>(state->search_cancel).store(1); }

void gvm_srch_set_close_sleep(void (*sleep)(uint32_t ms)) { g_close_sleep = sleep ? sleep : plat_sleep; }

int32_t gvm_srch_open_poi_index(gvm_srch_query* query) {
    gvm_mdb_state* state = gvm_mdb_current_state();
    if (!state || !query) return GVM_MDB_BAD_ARGUMENT;
    // An occupied slot is not replaced: the caller has to close the previous index, of either
    // kind, first.
    if (state->search_file || state->search_memory || state->search_kind != GVM_SRCH_INDEX_NONE)
        return GVM_MDB_INDEX_BAD;
    if (query->max_hits < 1) return GVM_MDB_BAD_ARGUMENT;

    char name[32];
    if (gvm_mdb_province_file_name(static_cast<int32_t>(query->district), name, sizeof name, 0) < 0)
        return GVM_MDB_BAD_ARGUMENT;
    int32_t refused = 0;
    gvm_mdb_file* f = gvm_mdb_open_checked_file_why(state, name, "rb", 1, &refused);
    // A file that is there but fails its check is damaged, never absent: a
    // search over the patch tables alone would answer "complete".
    if (refused) return refuse_index(name, GVM_MDB_INDEX_BAD, "fails its check value against the map's file table");
    gvm_mdb_patch_entry listed[GVM_SRCH_PATCH_MAX] = {};
    const int32_t found = gvm_mdb_patch_discover(state->data_root, state->separator[0], listed, GVM_SRCH_PATCH_MAX, 1);
    const int32_t patch_count = found > 0 ? found : 0;
    // Patch tables alone are enough to open. From here on f may be null, and each file step below
    // tests for it.
    if (patch_count == 0 && !f) return GVM_MDB_ABSENT;

    // Header and descriptor: a file that cannot give them is refused.
    uint8_t header[GVM_SRCH_HEADER_SIZE] = {};
    uint8_t descriptor[GVM_SRCH_DESCRIPTOR_SIZE] = {};
    bool has_chars = false;
    index_shape shape;
    if (f) {
        // The slot does not own the file yet, so a refusal at this stage has to close it itself.
        auto refuse = [&](int32_t code, const char* why) {
            gvm_mdb_close_file(f);
            return refuse_index(name, code, why);
        };
        if (!gvm_mdb_read_at(header, f, 0, GVM_SRCH_HEADER_SIZE))
            return refuse(GVM_MDB_READ_FAILED, "its header cannot be read");
        has_chars = i32_at(header, GVM_SRCH_HDR_HAS_CHAR_INDEX) != 0;
        if (has_chars &&
            !gvm_mdb_read_at(descriptor, f, u32_at(header, GVM_SRCH_HDR_CHAR_INDEX_AT), GVM_SRCH_DESCRIPTOR_SIZE))
            return refuse(GVM_MDB_READ_FAILED, "its character index descriptor cannot be read");
        const int32_t r = check_shape(header, has_chars ? descriptor : nullptr, gvm_mdb_file_size(f), &shape);
        if (r != GVM_MDB_OK)
            return refuse(r, "its chunk directory or block table lies outside the file or inside its header");
    } else {
        // Without a file both table counts stay 0 and their areas take no room.
        shape.chunk_buffer = GVM_SRCH_DEFAULT_CHUNK_BUFFER;
    }

    // One block for everything; without the character index when memory is short.
    const state_size need = size_state(shape, query->max_hits, listed, patch_count);
    bool chars = query->char_index == 1 && shape.char_index;
    // Engine memory is only 4-aligned: 8 bytes more let the state start 8-aligned.
    void* raw = nullptr;
    if (chars && need.with_chars <= INT32_MAX - 8) raw = gvm_mdb_alloc(static_cast<int32_t>(need.with_chars + 8));
    if (!raw && chars) {
        // Tells the caller that the character index was dropped. The query is copied into the
        // state only later, so the kept copy agrees.
        query->char_index = 0;
        chars = false;
    }
    if (!raw && need.plain <= INT32_MAX - 8) raw = gvm_mdb_alloc(static_cast<int32_t>(need.plain + 8));
    if (!raw) {
        if (f) gvm_mdb_close_file(f);
        gvm_srch_clear_slot(state);
        return GVM_MDB_NO_MEMORY;
    }
    const int64_t bytes = chars ? need.with_chars : need.plain;
    // A raw address ending in 4 moves up by 4. The move is at most 7 bytes, which the 8 extra
    // bytes allocated above absorb.
    auto* block = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + 7) & ~uintptr_t{7});
    // Later steps rely on the zeros: patch_records is summed from 0, and areas not laid out stay
    // null.
    std::memset(block, 0, static_cast<size_t>(bytes));
    auto* s = reinterpret_cast<gvm_srch_poi_state*>(block);
    s->block = raw;
    s->records = &gvm_srch_poi_records;
    s->patch_count = patch_count;
    // Filled in before lay_out, which sizes the context areas from these entries and then sets the
    // null contexts.
    for (int32_t i = 0; i < patch_count; ++i)
        s->patches[i] = {listed[i].number, listed[i].class_index, listed[i].letter, listed[i].work_size, nullptr};
    lay_out(s, block, shape, query->max_hits, chars);
    std::memcpy(s->header, header, GVM_SRCH_HEADER_SIZE);
    // From here the slot owns file and block, so failures go through gvm_srch_clear_slot instead
    // of closing f directly.
    state->search_file = f;
    state->search_memory = block;
    state->search_kind = GVM_SRCH_INDEX_POI;

    int32_t r = GVM_MDB_OK;
    if (f && chars) r = read_char_table(f, s, descriptor);
    if (!chars) s->char_table = nullptr;
    open_patch_tables(state, s);
    if (r == GVM_MDB_OK && f) r = read_tables(f, s);
    if (r != GVM_MDB_OK) {
        // The contexts lie in the block that the next call frees, so this order must stay.
        close_patch_tables(s);
        gvm_srch_clear_slot(state);
        return refuse_index(name, r, "its character table, chunk directory or block table cannot be read whole");
    }
    *s->query = *query;
    if (f) {
        // Names and details are read through separate readers with a buffer each.
        gvm_mdb_reader_init(f, s->reader1.buffer, GVM_SRCH_READER_SIZE, &s->reader1);
        gvm_mdb_reader_init(f, s->reader2.buffer, GVM_SRCH_READER_SIZE, &s->reader2);
    } else {
        s->chunk_count = 0;  // searches read the patch tables only
    }
    // A pointer, so the index follows later changes to the database's fold data, whereas
    // pair_enabled below is a copy taken at open.
    s->fold = &state->search_fold;
    s->resume_record = 65535;
    std::memcpy(s->pair_enabled, state->pair_enabled, sizeof s->pair_enabled);
    // These two come last because a patch table counts as usable only once its context is open and
    // its pair_enabled value is in place.
    gvm_srch_flag_patched_chunks(s);
    gvm_srch_patches_for_province(s);
    return GVM_MDB_OK;
}

int32_t gvm_srch_close_index() {
    gvm_mdb_state* state = gvm_mdb_current_state();
    if (!state) return GVM_MDB_OK;
    for (int32_t waits = 0; gvm_srch_busy(state); ++waits) {
        if (waits == k_close_waits) return GVM_MDB_LOCK_BUSY;
        // Reset in every round, since a failed exchange overwrites it with the current value.
        // Repeating the request also reaches a search that cleared the flag after the previous
        // round.
        uint16_t clear = 0;
        std::atomic_ref<uint16_t>(state->search_cancel).compare_exchange_strong(clear, 1);
        g_close_sleep(k_close_wait_ms);
    }
    // Null for a roads index or an empty slot, which have no POI patch tables to close; clearing
    // the slot below serves every kind.
    if (gvm_srch_poi_state* s = gvm_srch_poi_index(state)) close_patch_tables(s);
    gvm_srch_clear_slot(state);
    return GVM_MDB_OK;
}

// Both kinds of index share the one slot, so the same close with its wait applies.
int32_t gvm_srch_close_crossing_index() { return gvm_srch_close_index(); }
