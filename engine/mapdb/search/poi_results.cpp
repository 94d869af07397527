// Results of the POI index: detail blocks and patch records loaded into the
// chunk buffer, hits resolved from their POI records, the result records the
// screens fetch, and the patch bookkeeping of the open.
#include <zlib.h>

#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/mapdb/blocks/stored_block.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/search/poi_index_state.h"
#include "engine/mapdb/tables/table_store.h"

namespace {

// Adding 3 and clearing the low two bits rounds up to a multiple of 4: 1001 becomes 1004, while
// 1004 stays.
int32_t round4(int64_t v) { return static_cast<int32_t>((v + 3) & ~int64_t{3}); }

// Resets only the bookkeeping, not the bytes of the chunk buffer. Block -1 matches no request,
// since loading refuses blocks below 1, so the next load reads again.
void clear_detail(gvm_srch_poi_state* s) {
    s->loaded_block = -1;
    s->loaded_is_patch = 0;
    s->detail_data = nullptr;
    s->detail_size = 0;
    s->extra_data = nullptr;
    s->extra_size = 0;
}

// Reads a stored block into dest through the buffer's end; 1 when it gives
// exactly `size` bytes.
bool read_packed(gvm_mdb_state* state, gvm_srch_poi_state* s, uint32_t at, int64_t packed, int64_t size, uint8_t* dest,
                 int64_t room) {
    // Packed and unpacked bytes share the room, so both must fit side by side. With a room of
    // 1000, 300 packed bytes go to offset 700 and at most 700 unpacked ones fill the start without
    // touching them.
    if (packed < 1 || size < 1 || packed + size > room || at > INT32_MAX || !s->reader2.file) return false;
    uint8_t* scratch = dest + room - packed;
    return gvm_mdb_read_block_buffered(state, &s->reader2, static_cast<int32_t>(at), dest, static_cast<int32_t>(size),
                                       scratch, static_cast<int32_t>(packed)) == GVM_MDB_OK;
}

}  // namespace

int64_t gvm_srch_patch_field(void* table, int field, uint32_t unpacked, uint8_t* dest, int64_t room) {
    const int stored = gvm_mdb_tbl_field_size(table, field);
    if (stored < 0) return -1;
    if (stored == 0) return 0;
    // An announced size of 0, or one equal to the stored size, means the field is not compressed
    // and goes straight to dest; other sizes take the zlib path.
    if (unpacked < 1 || unpacked == static_cast<uint32_t>(stored)) {
        if (stored > room) return -1;
        return gvm_mdb_tbl_get_field(table, field, dest, static_cast<uint32_t>(stored)) == 0 ? stored : -1;
    }
    if (int64_t{stored} + unpacked > room) return -1;
    uint8_t* packed = dest + room - stored;
    if (gvm_mdb_tbl_get_field(table, field, packed, static_cast<uint32_t>(stored)) != 0) return -1;
    uLongf out = unpacked;
    // uncompress takes the room in out and puts the length it produced there, so data that unpacks
    // to fewer bytes than announced is refused too.
    if (uncompress(dest, &out, packed, static_cast<uLong>(stored)) != Z_OK || out != unpacked) return -1;
    return unpacked;
}

uint32_t gvm_srch_patch_u32(void* table, int field) {
    uint8_t v[4] = {};
    if (gvm_mdb_tbl_get_field(table, field, v, 4) != 4) return 0;
    return gvm_get_u32(v);
}

void gvm_srch_forget_detail(gvm_srch_poi_state* s) { clear_detail(s); }

namespace {

void put_key(uint8_t key[12], uint32_t district, uint32_t kind, uint32_t block) {
    gvm_put_u32(key, district);
    gvm_put_u32(key + 4, kind);
    gvm_put_u32(key + 8, block);
}

}  // namespace

// Reads p to p + 39 without a bounds check, so the caller must have a whole record there. A name
// starts at detail_offset + name_offset, counted from the detail data here and from the text area
// in a map block.
gvm_srch_poi_record gvm_srch_read_poi_record(const uint8_t* p) {
    gvm_srch_poi_record r{};
    r.kind = gvm_get_u32(p);
    r.x = gvm_get_i32(p + 4);
    r.y = gvm_get_i32(p + 8);
    r.district = gvm_get_u32(p + 12);
    r.detail_offset = gvm_get_u32(p + 16);
    r.detail_size = gvm_get_u32(p + 20);
    r.name_offset = gvm_get_i16(p + 24);
    r.phone_offset = gvm_get_i16(p + 28);
    r.address_offset = gvm_get_i16(p + 30);
    r.name_size = p[32];
    r.phone_size = p[33];
    r.gbk_size = gvm_get_i16(p + 34);
    r.detail_word = gvm_get_u32(p + 36);
    return r;
}

// Two classes share one switch: 1 and 2 give pair 0, 3 and 4 pair 1, 5 and 6 pair 2. Class 7 gives
// 3 and is refused, which keeps the index inside pair_enabled.
int32_t gvm_srch_patch_usable(const gvm_srch_poi_state* s, int32_t t) {
    if (t < 0 || t >= s->patch_count || !s->patches[t].context) return 0;
    const int32_t pair = (s->patches[t].class_index - 1) / 2;
    return pair >= 0 && pair < 3 && s->pair_enabled[pair] ? 1 : 0;
}

int32_t gvm_srch_load_detail_block(gvm_mdb_state* state, gvm_srch_poi_state* s, int32_t block) {
    if (!s || block < 1 || block >= s->block_entries) return 0;
    if (s->loaded_block == block && !s->loaded_is_patch) return 1;
    // Cleared before the buffer is overwritten, so a failed read leaves no block marked as loaded.
    clear_detail(s);
    const gvm_srch_block b = gvm_srch_block_at(s, block);
    uint8_t* buffer = s->chunk_buffer;
    if (!read_packed(state, s, b.detail_at, b.detail_packed, b.detail_size, buffer, s->chunk_buffer_size)) return 0;
    s->detail_data = buffer;
    s->detail_size = round4(b.detail_size);
    // The extra part sits behind the details in the same buffer and is optional: if it is absent,
    // does not fit or cannot be read, the block still counts as loaded, with extra_data null.
    if (b.extra_packed > 0 && b.extra_size > 0 && s->detail_size < s->chunk_buffer_size) {
        uint8_t* extra = buffer + s->detail_size;
        if (read_packed(state, s, b.extra_at, b.extra_packed, b.extra_size, extra,
                        s->chunk_buffer_size - s->detail_size)) {
            s->extra_data = extra;
            s->extra_size = static_cast<int32_t>(b.extra_size);
        }
    }
    s->loaded_block = block;
    return 1;
}

// The table number fills bits 8 to 17, again bits 18 to 29, and its low two bits go to 30 and 31:
// table 1 with block 5 gives 0x40040105. District and kind take no part, so the same block of two
// chunks in one table has one tag.
uint32_t gvm_srch_patch_tag(int32_t table, uint32_t, uint32_t, uint32_t block) {
    const auto t = static_cast<uint32_t>(table);
    return (((t & 0x3FFu) | (((t & 0xFFFu) | (t << 12)) << 10)) << 8) | (block & 0xFFu);
}

// The key selects the table's record; field 6 gives the unpacked size of the details in field 7,
// field 8 that of the extras in field 9. Loaded data is not reused: each call reads the table
// again.
int32_t gvm_srch_load_patch_detail(gvm_mdb_state*, gvm_srch_poi_state* s, int32_t table, uint32_t district,
                                   uint32_t kind, uint32_t block) {
    if (!s || !gvm_srch_patch_usable(s, table)) return 0;
    clear_detail(s);
    void* t = s->patches[table].context;
    uint8_t key[12];
    put_key(key, district, kind, block);
    if (!gvm_mdb_tbl_find_key(t, key)) return 0;
    const int64_t details = gvm_srch_patch_field(t, 7, gvm_srch_patch_u32(t, 6), s->chunk_buffer, s->chunk_buffer_size);
    if (details < 1) return 0;
    s->detail_data = s->chunk_buffer;
    s->detail_size = round4(details);
    if (s->detail_size < s->chunk_buffer_size) {
        uint8_t* extra = s->chunk_buffer + s->detail_size;
        const int64_t extras =
            gvm_srch_patch_field(t, 9, gvm_srch_patch_u32(t, 8), extra, s->chunk_buffer_size - s->detail_size);
        // Stricter than the name blocks' load: extras that fail drop the details as well. An empty
        // field gives 0 and is accepted.
        if (extras < 0) {
            clear_detail(s);
            return 0;
        }
        if (extras > 0) {
            s->extra_data = extra;
            s->extra_size = static_cast<int32_t>(extras);
        }
    }
    // The tag of table 0 is just the low byte of the block number, so tag 5 looks like index block
    // 5. The patch flag keeps gvm_srch_load_detail_block from taking one for the other.
    s->loaded_block = static_cast<int32_t>(gvm_srch_patch_tag(table, district, kind, block));
    s->loaded_is_patch = 1;
    return 1;
}

// Fills the hit from its record in the detail block, which replaces whatever the chunk buffer
// held. Every refusal comes before the first write, so a hit that fails stays as it was.
int32_t gvm_srch_resolve_hit(gvm_mdb_state* state, gvm_srch_poi_state* s, int32_t block, int32_t record,
                             gvm_srch_hit* hit) {
    if (block < 1 || block >= s->block_entries || record < 0 || record >= gvm_srch_block_at(s, block).record_count)
        return GVM_MDB_BAD_ARGUMENT;
    if (!gvm_srch_load_detail_block(state, s, block)) return GVM_MDB_INDEX_BAD;
    if (int64_t{record + 1} * GVM_SRCH_POI_RECORD_SIZE > s->detail_size) return GVM_MDB_INDEX_BAD;
    const gvm_srch_poi_record r = gvm_srch_read_poi_record(s->detail_data + record * GVM_SRCH_POI_RECORD_SIZE);
    hit->kind = r.kind;
    hit->x = r.x;
    hit->y = r.y;
    hit->district = r.district;
    hit->gbk_name[0] = 0;
    hit->name[0] = 0;
    // The name stops at its terminator, 31 characters or the detail data's end.
    const int64_t at = int64_t{r.detail_offset} + r.name_offset;
    if (r.name_offset >= 0 && at >= 0 && at < s->detail_size) {
        const uint8_t* p = s->detail_data + at;
        // Counted in whole characters, so an odd last byte is not read: 5 bytes left allow 2
        // characters.
        const int64_t room = (s->detail_size - at) / 2;
        int32_t n = 0;
        for (; n < 31 && n < room; ++n) {
            const char16_t c = gvm_get_u16(p + 2 * n);
            if (!c) break;
            hit->name[n] = c;
        }
        hit->name[n] = 0;
    }
    // The low two bits, the hit's source, are kept; the block goes to bits 8 to 23 and the record
    // to bits 24 to 31. Block 5, record 3 adds 0x03000500.
    hit->locator = (hit->locator & 3u) | GVM_SRCH_LOCATOR_RESOLVED | ((static_cast<uint32_t>(block) & 0xFFFFu) << 8) |
                   (static_cast<uint32_t>(record) << 24);
    return GVM_MDB_OK;
}

int32_t gvm_srch_poi_result(int32_t i, gvm_srch_result* result) {
    if (!result) return GVM_MDB_BAD_ARGUMENT;
    std::memset(result, 0, sizeof *result);
    gvm_mdb_state* state = gvm_mdb_current_state();
    if (!state || !state->search_memory) return GVM_MDB_NOT_IN_PATCH;
    if (state->search_kind != GVM_SRCH_INDEX_POI) return GVM_MDB_INDEX_BAD;
    auto* s = static_cast<gvm_srch_poi_state*>(state->search_memory);
    if (!state->search_file && s->patch_count == 0) return GVM_MDB_ABSENT;
    if (i < 0 || i >= s->hit_count) return GVM_MDB_BAD_ARGUMENT;
    // In a ranked search i is a rank and order gives the hit's place in hits; otherwise the hits
    // are taken as stored. The entry is checked before it is used as an index.
    const uint32_t n = s->query->ranked == 1 ? s->order[i] : static_cast<uint32_t>(i);
    if (n >= static_cast<uint32_t>(s->hit_count)) return GVM_MDB_INDEX_BAD;
    gvm_srch_hit& hit = s->hits[n];
    // Kind 0 with x 0 marks a hit not yet resolved, so its block is read only when a screen
    // fetches it. A patch hit gets x -1 instead, which stops this test from matching again; an
    // index hit that fails is tried again at the next fetch.
    if (hit.kind == 0 && hit.x == 0) {
        if ((hit.locator & 3u) == GVM_SRCH_SOURCE_PATCH)
            hit.x = -1;
        else
            gvm_srch_resolve_hit(state, s, static_cast<int32_t>((hit.locator >> 8) & 0xFFFFu),
                                 static_cast<int32_t>(hit.locator >> 24), &hit);
    }
    result->id = hit.kind;
    result->x = hit.x;
    result->y = hit.y;
    result->district = hit.district;
    for (int32_t k = 0; k < 31 && hit.name[k]; ++k) result->name[k] = hit.name[k];
    // Splits the locator again: 0x03000502 gives block 5 in locator_a, record 3 as 0x30 plus the
    // source mark in locator_b, and 2 in patch_word.
    result->locator_a = (hit.locator >> 8) & 0xFFFFu;
    result->locator_b = ((hit.locator >> 24) << 4) | GVM_SRCH_RESULT_POI_INDEX;
    result->patch_word = hit.locator & 0xFFu;
    return GVM_MDB_OK;
}

// Sets byte 18 of the chunk's entry and byte 2 of each of its blocks' entries when a usable patch
// table holds the chunk. A chunk with first_block 10 and 3 blocks marks entries 10, 11 and 12.
void gvm_srch_flag_patched_chunks(gvm_srch_poi_state* s) {
    for (int32_t i = 0; i < s->chunk_count; ++i) {
        const gvm_srch_chunk c = gvm_srch_chunk_at(s, i);
        int32_t t = 0;
        if (!gvm_srch_patch_find_chunk(s, c.district, c.kind, &t)) continue;
        s->chunks[int64_t{i} * GVM_SRCH_CHUNK_SIZE + 18] = 1;
        for (int32_t b = 0; b < c.block_count; ++b)
            s->blocks[(int64_t{c.first_block} + b) * GVM_SRCH_BLOCK_SIZE + 2] = 1;
    }
}

// Looks for the key with block 0, from the last table to the first, so the later of two tables
// holding a chunk wins. On a miss *table is left alone.
int32_t gvm_srch_patch_find_chunk(gvm_srch_poi_state* s, uint32_t district, uint32_t kind, int32_t* table) {
    uint8_t key[12];
    put_key(key, district, kind, 0);
    for (int32_t t = s->patch_count - 1; t >= 0; --t) {
        if (!gvm_srch_patch_usable(s, t) || !gvm_mdb_tbl_find_key(s->patches[t].context, key)) continue;
        if (table) *table = t;
        return 1;
    }
    return 0;
}

// Only ever sets province_patched, so it must be 0 beforehand for a new province. The keyword
// search then skips the character index and the ranked scan and searches the patch tables.
void gvm_srch_patches_for_province(gvm_srch_poi_state* s) {
    const uint32_t province = s->query->district / 10000;
    for (int32_t t = s->patch_count - 1; t >= 0 && !s->province_patched; --t) {
        if (!gvm_srch_patch_usable(s, t)) continue;
        void* table = s->patches[t].context;
        gvm_mdb_tbl_rewind(table);
        while (gvm_mdb_tbl_next(table)) {
            uint8_t key[12] = {};
            if (gvm_mdb_tbl_get_field(table, 0, key, sizeof key) != 12) continue;
            // The key begins with the district, whose code divided by 10000 is the province:
            // 440305 gives 44. One match is enough.
            if (gvm_get_u32(key) / 10000 == province) {
                s->province_patched = 1;
                break;
            }
        }
    }
}
