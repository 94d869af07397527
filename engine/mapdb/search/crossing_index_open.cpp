// Opening the road and crossing index of a province: the header checked
// against the file, one block of engine memory laid out for the tables, the
// block buffer, the hit lists and the crossing area, and the record access
// that lets the keyword scanner read road name blocks.
#include <cstring>
#include <new>

#include "engine/base/byte_order.h"
#include "engine/mapdb/blocks/stored_block.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/map_patches.h"
#include "engine/mapdb/search/crossing_index.h"
#include "engine/mapdb/search/keyword_search.h"

namespace {

// Meant for v of zero or more: round_up(13, 8) is 20 / 8 * 8 = 16, and a v that is already a
// multiple comes back unchanged.
int64_t round_up(int64_t v, int64_t to) { return (v + to - 1) / to * to; }

struct road_shape {
    int32_t chunk_count = 0;
    int32_t block_entries = 0;
    int64_t block_buffer = 0;
    int64_t crossing_area = 0;
};

// 0, or 211 when a count, offset or size cannot be what the file holds.
int32_t check_shape(const uint8_t* h, int64_t file_size, road_shape* out) {
    road_shape s;
    s.chunk_count = gvm_get_i32(h + GVM_SRCH_ROAD_HDR_CHUNK_COUNT);
    s.block_entries = gvm_get_i32(h + GVM_SRCH_ROAD_HDR_BLOCK_ENTRIES);
    if (s.chunk_count < 0 || s.block_entries < 0) return GVM_MDB_INDEX_BAD;
    // Widening before the arithmetic matters: the offset may be near 4294967295 and the count near
    // 2147483647, and a 32-bit sum could wrap to a small value that passes the file size test.
    const int64_t chunks_end =
        int64_t{gvm_get_u32(h + GVM_SRCH_ROAD_HDR_CHUNKS_AT)} + int64_t{s.chunk_count} * GVM_SRCH_ROAD_CHUNK_SIZE;
    const int64_t blocks_end =
        int64_t{gvm_get_u32(h + GVM_SRCH_ROAD_HDR_BLOCKS_AT)} + int64_t{s.block_entries} * GVM_SRCH_ROAD_BLOCK_SIZE;
    if (chunks_end > file_size || blocks_end > file_size) return GVM_MDB_INDEX_BAD;
    const int64_t terms =
        int64_t{gvm_get_u32(h + GVM_SRCH_ROAD_HDR_SIZE_TERMS)} + gvm_get_u32(h + GVM_SRCH_ROAD_HDR_SIZE_TERMS + 4);
    // One buffer serves both forms of a block: the unpacked bytes fill it from the front while the
    // packed bytes sit at its end, so a block fits only when the two sizes together do.
    s.block_buffer = round_up(terms, 4);
    s.crossing_area = gvm_get_u32(h + GVM_SRCH_ROAD_HDR_CROSSING_AREA);
    if (s.block_buffer > INT32_MAX / 4 || s.crossing_area > GVM_SRCH_CROSSING_AREA_MAX) return GVM_MDB_INDEX_BAD;
    *out = s;
    return GVM_MDB_OK;
}

// Must cover all that lay_out takes, since carver::take checks no bound. take rounds each piece up
// to 8, while the header, block buffer, two hit lists and reader buffer are counted unrounded
// here; that adds at most 4 + 4 + 7 + 7 + 7 = 29 bytes, which the closing 64 absorbs. A new piece
// in lay_out needs its own term here.
int64_t state_bytes(const road_shape& s, int32_t max_hits) {
    return round_up(sizeof(gvm_srch_road_state), 8) + GVM_SRCH_ROAD_HEADER_SIZE +
           round_up(int64_t{s.chunk_count} * GVM_SRCH_ROAD_CHUNK_SIZE, 8) +
           round_up(int64_t{s.block_entries} * GVM_SRCH_ROAD_BLOCK_SIZE, 8) + s.block_buffer +
           round_up(s.crossing_area, 8) + 2 * int64_t{max_hits} * int64_t{sizeof(gvm_srch_hit)} +
           round_up(int64_t{max_hits} * 4, 8) + round_up(sizeof(gvm_srch_query), 8) + GVM_SRCH_READER_SIZE + 64;
}

struct carver {
    uint8_t* next;
    // Hands out the next n bytes and steps on by a multiple of 8, so the pieces stay 8-aligned as
    // long as the first address was. A piece of 0 bytes gets the same address as the one after it.
    uint8_t* take(int64_t n) {
        uint8_t* p = next;
        next += round_up(n, 8);
        return p;
    }
};

void lay_out(gvm_srch_road_state* s, uint8_t* base, const road_shape& shape, int32_t max_hits) {
    carver c{base + round_up(sizeof(gvm_srch_road_state), 8)};
    s->header = c.take(GVM_SRCH_ROAD_HEADER_SIZE);
    s->chunks = c.take(int64_t{shape.chunk_count} * GVM_SRCH_ROAD_CHUNK_SIZE);
    s->chunk_count = shape.chunk_count;
    s->blocks = c.take(int64_t{shape.block_entries} * GVM_SRCH_ROAD_BLOCK_SIZE);
    s->block_entries = shape.block_entries;
    s->chunk_buffer = c.take(shape.block_buffer);
    s->chunk_buffer_size = static_cast<int32_t>(shape.block_buffer);
    s->crossing_area = c.take(shape.crossing_area);
    s->crossing_area_size = static_cast<int32_t>(shape.crossing_area);
    s->hits = reinterpret_cast<gvm_srch_hit*>(c.take(int64_t{max_hits} * int64_t{sizeof(gvm_srch_hit)}));
    s->saved_hits = reinterpret_cast<gvm_srch_hit*>(c.take(int64_t{max_hits} * int64_t{sizeof(gvm_srch_hit)}));
    s->crossing_list = reinterpret_cast<uint32_t*>(c.take(int64_t{max_hits} * 4));
    s->query = reinterpret_cast<gvm_srch_query*>(c.take(sizeof(gvm_srch_query)));
    s->reader1.buffer = c.take(GVM_SRCH_READER_SIZE);
    s->max_hits = max_hits;
    s->current.areas = s->current.codes;
    s->previous.areas = s->previous.codes;
}

// The tables, and every chunk's blocks inside the block table: 0, 202, 211.
int32_t read_tables(gvm_mdb_file* f, gvm_srch_road_state* s) {
    if (!gvm_mdb_read_at(s->chunks, f, gvm_get_u32(s->header + GVM_SRCH_ROAD_HDR_CHUNKS_AT),
                         s->chunk_count * GVM_SRCH_ROAD_CHUNK_SIZE) ||
        !gvm_mdb_read_at(s->blocks, f, gvm_get_u32(s->header + GVM_SRCH_ROAD_HDR_BLOCKS_AT),
                         s->block_entries * GVM_SRCH_ROAD_BLOCK_SIZE))
        return GVM_MDB_READ_FAILED;
    for (int32_t i = 0; i < s->chunk_count; ++i) {
        const uint8_t* p = s->chunks + int64_t{i} * GVM_SRCH_ROAD_CHUNK_SIZE;
        // Block numbers start at 1. With 10 block entries, first 4 and count 6 cover blocks 4 to 9
        // and pass; count 7 gives 11 and is refused. Passing also means the count fits the int32_t
        // that road_chunk reads.
        const int64_t first = gvm_get_u32(p + 8);
        const int64_t count = gvm_get_u32(p + 12);
        if (first < 1 || first + count > s->block_entries) return GVM_MDB_INDEX_BAD;
    }
    return GVM_MDB_OK;
}

gvm_srch_scan_chunk road_chunk(const gvm_srch_keyword_state* ks, int32_t i) {
    const auto* s = static_cast<const gvm_srch_road_state*>(ks);
    const uint8_t* p = s->chunks + int64_t{i} * GVM_SRCH_ROAD_CHUNK_SIZE;
    // Road hits have kind -1; the area codes alone filter the chunks.
    return {gvm_get_u32(p), 0xFFFFFFFFu, gvm_get_u32(p + 8), gvm_get_i32(p + 12), 0};
}

// A road name block into the block buffer (packed bytes at its end); the
// road list block it replaces is forgotten.
int32_t road_names(gvm_mdb_state* state, gvm_srch_keyword_state* ks, int32_t number, int32_t* records) {
    auto* s = static_cast<gvm_srch_road_state*>(ks);
    if (number < 1 || number >= s->block_entries) return -1;
    const gvm_srch_road_block b = gvm_srch_road_block_at(s, number);
    *records = b.road_count;
    if (b.names_packed < 1 || b.names_size < 1 || b.names_at > INT32_MAX ||
        int32_t{b.names_packed} + b.names_size > s->chunk_buffer_size)
        return -1;
    // Forgotten before the read, not after: even a failed read may have overwritten part of the
    // buffer. The crossing area is separate, so a loaded crossing list survives a name scan.
    s->loaded_road_block = -1;
    ++s->blocks_read;
    // With a 1000-byte buffer, 300 packed and 700 unpacked bytes, the packed ones start at 700,
    // just past the output; the size test above keeps the two from overlapping.
    uint8_t* scratch = s->chunk_buffer + s->chunk_buffer_size - b.names_packed;
    if (gvm_mdb_read_block_buffered(state, &s->reader1, static_cast<int32_t>(b.names_at), s->chunk_buffer, b.names_size,
                                    scratch, b.names_packed) != GVM_MDB_OK)
        return -1;
    return b.names_size;
}

const gvm_srch_record_access k_road_records = {road_chunk, road_names, nullptr, 0};

}  // namespace

// n is not checked here: road_names and gvm_srch_load_road_block first require 1 <= n <
// block_entries. The first 20 of the entry's 44 bytes are read.
gvm_srch_road_block gvm_srch_road_block_at(const gvm_srch_road_state* s, int32_t n) {
    const uint8_t* p = s->blocks + int64_t{n} * GVM_SRCH_ROAD_BLOCK_SIZE;
    return {gvm_get_i32(p),      gvm_get_u32(p + 4),  gvm_get_u16(p + 8), gvm_get_u16(p + 10),
            gvm_get_u32(p + 12), gvm_get_u16(p + 16), gvm_get_u16(p + 18)};
}

gvm_srch_road_state* gvm_srch_road_index(gvm_mdb_state* state) {
    if (!state || state->search_kind != GVM_SRCH_INDEX_ROADS || !state->search_memory) return nullptr;
    return static_cast<gvm_srch_road_state*>(static_cast<gvm_srch_keyword_state*>(state->search_memory));
}

int32_t gvm_srch_road_result_index(gvm_srch_result* result, gvm_srch_road_state** index) {
    if (!result) return GVM_MDB_BAD_ARGUMENT;
    std::memset(result, 0, sizeof *result);
    gvm_mdb_state* state = gvm_mdb_current_state();
    if (!state || !state->search_file || !state->search_memory) return GVM_MDB_ABSENT;
    *index = gvm_srch_road_index(state);
    return *index ? GVM_MDB_OK : GVM_MDB_INDEX_BAD;
}

int32_t gvm_srch_open_crossing_index(gvm_srch_query* query) {
    gvm_mdb_state* state = gvm_mdb_current_state();
    if (!state || !query) return GVM_MDB_BAD_ARGUMENT;
    if (state->search_file || state->search_memory || state->search_kind != GVM_SRCH_INDEX_NONE)
        return GVM_MDB_INDEX_BAD;
    if (query->max_hits < 1) return GVM_MDB_BAD_ARGUMENT;
    char name[32];
    if (gvm_mdb_province_file_name(static_cast<int32_t>(query->district), name, sizeof name, 1) < 0)
        return GVM_MDB_BAD_ARGUMENT;
    gvm_mdb_file* f = gvm_mdb_open_checked_file(state, name, "rb", 1);
    if (!f) return GVM_MDB_ABSENT;
    const auto refuse = [f](int32_t code) {
        gvm_mdb_close_file(f);
        return code;
    };
    uint8_t header[GVM_SRCH_ROAD_HEADER_SIZE];
    if (!gvm_mdb_read_at(header, f, 0, GVM_SRCH_ROAD_HEADER_SIZE)) return refuse(GVM_MDB_READ_FAILED);
    road_shape shape;
    if (const int32_t r = check_shape(header, gvm_mdb_file_size(f), &shape); r != GVM_MDB_OK) return refuse(r);
    const int64_t bytes = state_bytes(shape, query->max_hits);
    // The limit covers both tables, so the int32_t byte counts in read_tables cannot overflow
    // either. The 8 extra bytes pay for moving the start up by at most 7.
    void* raw = bytes <= INT32_MAX - 8 ? gvm_mdb_alloc(static_cast<int32_t>(bytes + 8)) : nullptr;
    if (!raw) return refuse(GVM_MDB_NO_MEMORY);

    // Engine memory is only 4-aligned: the state starts 8-aligned inside.
    auto* block = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + 7) & ~uintptr_t{7});
    std::memset(block, 0, static_cast<size_t>(bytes));
    auto* s = new (block) gvm_srch_road_state{};
    // The address the allocator returned, kept because block may lie a few bytes past it.
    s->block = raw;
    s->records = &k_road_records;
    lay_out(s, block, shape, query->max_hits);
    // read_tables takes its file offsets from s->header, so this copy must come after lay_out has
    // set that pointer and before the tables are read.
    std::memcpy(s->header, header, GVM_SRCH_ROAD_HEADER_SIZE);
    state->search_file = f;
    state->search_memory = static_cast<gvm_srch_keyword_state*>(s);
    state->search_kind = GVM_SRCH_INDEX_ROADS;
    // The slot already holds the file and the memory, so a failure has to clear the slot; refuse
    // would close the file and leave the state pointing at it.
    if (const int32_t r = read_tables(f, s); r != GVM_MDB_OK) {
        gvm_srch_clear_slot(state);
        return r;
    }
    *s->query = *query;
    gvm_mdb_reader_init(f, s->reader1.buffer, GVM_SRCH_READER_SIZE, &s->reader1);
    // A pointer, not a copy: gvm_srch_crossing_roads reads the setting at each search, so a change
    // made after opening takes effect.
    s->fold = &state->search_fold;
    s->resume_record = GVM_SRCH_NO_RESUME;
    s->loaded_road_block = -1;
    // Road 0 is a real road, so the zeroed memory would not mean none.
    s->loaded_crossing_road = -1;
    return GVM_MDB_OK;
}
