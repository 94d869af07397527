// The crossings of a road: its road list block and crossing list loaded on
// demand, the crossings whose names match a filter, and their result
// records.  These share the reader and the block buffer with the road name
// search but take no busy counter, so they refuse to run beside it.
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/blocks/stored_block.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/search/crossing_index.h"
#include "engine/mapdb/search/keyword_search.h"

namespace {

constexpr int32_t k_filter_bytes = 64;
constexpr int32_t k_name_wide = 127;                    // characters of a crossing name the match looks at
constexpr int32_t k_name_narrow = 255;                  // bytes of its GBK name
constexpr uint32_t k_crossing_locator_b = 0xFFFFFFF3u;  // source 3, all ones above

struct crossing {
    int32_t x;
    int32_t y;
    uint32_t wide_at;
    uint32_t gbk_at;
};

crossing crossing_at(const gvm_srch_road_state* s, int32_t i) {
    const uint8_t* p = s->crossing_area + int64_t{i} * GVM_SRCH_CROSSING_SIZE;
    return {gvm_get_i32(p), gvm_get_i32(p + 4), gvm_get_u32(p + 8), gvm_get_u32(p + 12)};
}

// A name that starts inside the loaded list, after the crossing records,
// and ends there (unit: 2 for UTF-16, 1 for GBK): its length in units, or -1.
int32_t name_length(const gvm_srch_road_state* s, uint32_t at, int32_t unit) {
    const int64_t records = int64_t{s->crossing_total} * GVM_SRCH_CROSSING_SIZE;
    if (at < records || int64_t{at} + unit > s->crossing_size) return -1;
    for (int64_t p = at, n = 0; p + unit <= s->crossing_size; p += unit, ++n) {
        const uint32_t c = unit == 2 ? gvm_get_u16(s->crossing_area + p) : s->crossing_area[p];
        if (c == 0) return static_cast<int32_t>(n);
    }
    return -1;
}

// The crossing's name as the filter matches it (zero-ended, cut to the
// buffer); false when it does not lie in the list.
bool wide_name(const gvm_srch_road_state* s, const crossing& c, char16_t (&out)[k_name_wide + 1]) {
    const int32_t n = name_length(s, c.wide_at, 2);
    if (n < 0) return false;
    int32_t i = 0;
    for (; i < n && i < k_name_wide; ++i)
        out[i] = static_cast<char16_t>(gvm_get_u16(s->crossing_area + c.wide_at + 2 * i));
    out[i] = 0;
    return true;
}

bool narrow_name(const gvm_srch_road_state* s, const crossing& c, char (&out)[k_name_narrow + 1]) {
    const int32_t n = name_length(s, c.gbk_at, 1);
    if (n < 0) return false;
    const int32_t kept = n < k_name_narrow ? n : k_name_narrow;
    std::memcpy(out, s->crossing_area + c.gbk_at, static_cast<size_t>(kept));
    out[kept] = 0;
    return true;
}

// The filter in its 64-byte buffer: narrow text (63 bytes) or UTF-16 (31
// characters, folded when the area's names are traditional).
struct crossing_filter {
    alignas(2) uint8_t bytes[k_filter_bytes] = {};
    bool narrow;
    bool empty() const { return bytes[0] == 0 && (narrow || bytes[1] == 0); }
};

crossing_filter filter_of(const void* filter, int32_t narrow, uint32_t fold) {
    crossing_filter f;
    f.narrow = narrow != 0;
    if (!filter) return f;
    if (f.narrow) {
        const auto* t = static_cast<const uint8_t*>(filter);
        for (int32_t i = 0; i < k_filter_bytes - 1 && t[i]; ++i) f.bytes[i] = t[i];
        return f;
    }
    const auto* w = static_cast<const char16_t*>(filter);
    auto* out = reinterpret_cast<char16_t*>(f.bytes);
    for (int32_t i = 0; i < k_filter_bytes / 2 - 1 && w[i]; ++i) out[i] = w[i];
    if (fold) gvm_sys_traditional_to_simplified(out);
    return f;
}

}  // namespace

int32_t gvm_srch_load_road_block(gvm_mdb_state* state, gvm_srch_road_state* s, int32_t number) {
    if (number < 1 || number >= s->block_entries) return GVM_MDB_BAD_ARGUMENT;
    if (s->loaded_road_block == number) return GVM_MDB_OK;
    s->loaded_road_block = -1;
    const gvm_srch_road_block b = gvm_srch_road_block_at(s, number);
    if (b.list_packed < 1 || b.list_size < 1 || b.list_at > INT32_MAX ||
        int32_t{b.list_packed} + b.list_size > s->chunk_buffer_size || b.road_count < 0 ||
        int64_t{b.road_count} * GVM_SRCH_ROAD_ENTRY_SIZE > b.list_size)
        return GVM_MDB_INDEX_BAD;
    uint8_t* scratch = s->chunk_buffer + s->chunk_buffer_size - b.list_packed;
    const int32_t r = gvm_mdb_read_block_buffered(state, &s->reader1, static_cast<int32_t>(b.list_at), s->chunk_buffer,
                                                  b.list_size, scratch, b.list_packed);
    if (r != GVM_MDB_OK) return r;
    s->loaded_road_block = number;
    s->loaded_crossing_road = -1;
    return GVM_MDB_OK;
}

int32_t gvm_srch_load_crossings(gvm_mdb_state* state, gvm_srch_road_state* s, int32_t number, int32_t road) {
    if (const int32_t r = gvm_srch_load_road_block(state, s, number); r != GVM_MDB_OK) return r;
    if (s->loaded_crossing_road == road) return GVM_MDB_OK;
    if (road < 0 || road >= gvm_srch_road_block_at(s, number).road_count) return GVM_MDB_BAD_ARGUMENT;
    const uint8_t* entry = s->chunk_buffer + int64_t{road} * GVM_SRCH_ROAD_ENTRY_SIZE;
    const int32_t count = gvm_get_i16(entry + GVM_SRCH_ROAD_CROSSING_COUNT);
    const uint32_t at = gvm_get_u32(entry + GVM_SRCH_ROAD_CROSSINGS_AT);
    const uint32_t size = gvm_get_u32(entry + GVM_SRCH_ROAD_CROSSINGS_SIZE);
    if (count < 0 || size > static_cast<uint32_t>(s->crossing_area_size) || at > INT32_MAX ||
        int64_t{count} * GVM_SRCH_CROSSING_SIZE > size)
        return GVM_MDB_INDEX_BAD;
    // From here the area is overwritten: the previous list is gone.
    s->loaded_crossing_road = -1;
    s->crossing_size = 0;
    s->crossing_total = 0;
    if (size > 0 &&
        !gvm_mdb_reader_copy(s->crossing_area, &s->reader1, static_cast<int32_t>(at), static_cast<int32_t>(size)))
        return GVM_MDB_INDEX_BAD;
    s->crossing_size = static_cast<int32_t>(size);
    s->crossing_total = count;
    s->loaded_crossing_road = road;
    return GVM_MDB_OK;
}

int32_t gvm_srch_crossing_roads(int32_t i, const void* filter, int32_t narrow) {
    gvm_mdb_state* state = gvm_mdb_current_state();
    if (!state || !state->search_file || !state->search_memory) return GVM_SRCH_CROSS_NO_INDEX;
    auto* ks = static_cast<gvm_srch_keyword_state*>(state->search_memory);
    if (i < 0 || i >= ks->hit_count) return GVM_SRCH_CROSS_BAD_HIT;
    gvm_srch_road_state* s = gvm_srch_road_index(state);
    if (!s) return GVM_SRCH_CROSS_NOT_ROADS;
    // The road search owns the block buffer and reader while it runs.
    if (gvm_srch_busy(state)) return GVM_SRCH_CROSS_UNREADABLE;
    const uint32_t locator = s->hits[i].locator;
    const auto block = static_cast<int32_t>((locator >> 8) & 0xFFFFu);
    const auto road = static_cast<int32_t>(locator >> 24);
    if (gvm_srch_load_crossings(state, s, block, road) != GVM_MDB_OK) return GVM_SRCH_CROSS_UNREADABLE;

    const crossing_filter f = filter_of(filter, narrow, *s->fold);
    s->crossing_count = 0;
    for (int32_t c = 0; c < s->crossing_total && s->crossing_count < s->max_hits; ++c) {
        const crossing x = crossing_at(s, c);
        bool match = f.empty();
        if (!match && f.narrow) {
            char name[k_name_narrow + 1];
            match =
                narrow_name(s, x, name) && gvm_srch_name_match(GVM_SRCH_MATCH_NARROW, name, f.bytes, &s->query->match,
                                                               s->fold, nullptr, nullptr, nullptr) == 1;
        } else if (!match) {
            char16_t name[k_name_wide + 1];
            match = wide_name(s, x, name) && gvm_srch_name_match(GVM_SRCH_MATCH_WIDE, name, f.bytes, &s->query->match,
                                                                 s->fold, nullptr, nullptr, nullptr) == 1;
        }
        if (match) s->crossing_list[s->crossing_count++] = static_cast<uint32_t>(c);
    }
    return s->crossing_count;
}

int32_t gvm_srch_crossing_result(int32_t i, gvm_srch_result* result) {
    gvm_srch_road_state* s = nullptr;
    if (const int32_t r = gvm_srch_road_result_index(result, &s); r != GVM_MDB_OK) return r;
    if (i < 0 || i >= s->crossing_count) return GVM_MDB_BAD_ARGUMENT;
    const auto c = static_cast<int32_t>(s->crossing_list[i]);
    if (c >= s->crossing_total) return GVM_MDB_INDEX_BAD;
    const crossing x = crossing_at(s, c);
    char16_t name[k_name_wide + 1];
    char gbk[k_name_narrow + 1];
    if (!wide_name(s, x, name) || !narrow_name(s, x, gbk)) return GVM_MDB_INDEX_BAD;
    result->id = 0xFFFFFFFFu;
    result->x = x.x;
    result->y = x.y;
    result->district = 0xFFFFFFFFu;
    for (int32_t k = 0; k < 31 && name[k]; ++k) result->name[k] = name[k];
    result->locator_a = 0xFFFFFFFFu;
    result->locator_b = k_crossing_locator_b;
    return GVM_MDB_OK;
}
