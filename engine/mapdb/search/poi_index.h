#pragma once
// The POI index of a province ("POI%s.BRV" in the second data root) and the
// POI patch tables beside it: the search query the screens fill, the hits a
// keyword search collects, the result records the screens receive, and the
// POI records and details behind them.  The map database has one search
// slot: either this index or the road and crossing index is open.
#include <cstddef>
#include <cstdint>

#include "engine/mapdb/mdb_state.h"
#include "engine/mapdb/search/name_match.h"

// Kinds of index in the search slot.
enum : int32_t {
    GVM_SRCH_INDEX_NONE = 0,
    GVM_SRCH_INDEX_POI = 1,
    GVM_SRCH_INDEX_ROADS = 2,
};

// Called after each new hit with (hit count, 0), at the end of a search with
// (hit count, complete flag), before each block with (begun, total).
using gvm_srch_callback = void (*)(int32_t a, int32_t b);

// What the search screens set up for a search (defaults as constructed).
struct gvm_srch_query {
    uint32_t district = 10000;  // province, city or county; its province picks the index file
    int32_t max_hits = 200;     // capacity of the hit list, at least 1
    uint8_t options[3] = {1, 1, 1};
    gvm_srch_match_options match{};  // fallback mode and keyword list separator
    uint8_t option = 0;
    uint8_t char_index = 0;  // 1: use the character index; cleared by the open when memory is short
    uint8_t ranked = 0;      // 1: rank the hits by match score
    int8_t ranked_stop = 0;
    gvm_srch_callback on_hit = nullptr;
    gvm_srch_callback on_done = nullptr;
    gvm_srch_callback on_progress = nullptr;
    int32_t pause_ms = 0;  // sleep after each chunk
};

// The engine's record of one hit (kept in the index state).
struct gvm_srch_hit {
    uint32_t kind;  // POI kind code, -1 for roads
    int32_t x;
    int32_t y;
    char gbk_name[128];  // empty for hits resolved from detail records
    char16_t name[32];   // at most 31 characters
    uint32_t district;
    int32_t score;
    uint32_t locator;  // see gvm_srch_locator
    uint32_t flags;    // bit 0: exact match
};
static_assert(sizeof(gvm_srch_hit) == 220);

// Hit locator: bits 0-1 source, bits 2-7 record flags (or the patch table's
// position, or all ones when resolved from a detail record), bits 8-23 block
// number, bits 24-31 record index.
enum : uint32_t {
    GVM_SRCH_SOURCE_INDEX = 0,
    GVM_SRCH_SOURCE_PATCH = 1,
    GVM_SRCH_LOCATOR_RESOLVED = 0x3Fu << 2,
};
constexpr uint32_t gvm_srch_locator(uint32_t source, uint32_t flags, uint32_t block, uint32_t record) {
    return (source & 3u) | ((flags & 0x3Fu) << 2) | ((block & 0xFFFFu) << 8) | ((record & 0xFFu) << 24);
}

// What the screens receive for one hit of any search.
struct gvm_srch_result {
    uint32_t id;  // POI kind code; -1 for roads and crossings
    int32_t x;
    int32_t y;
    uint32_t district;  // -1 for crossings
    char16_t name[32];
    int32_t distance;    // metres from the search centre, else 0
    uint32_t locator_a;  // block number, parcel id, road block or -1
    uint32_t locator_b;  // bits 0-3 source (below), bits 4-31 record index or element offset
    uint32_t patch_word;
};
static_assert(sizeof(gvm_srch_result) == 96);

// Sources of a result record (locator B bits 0-3).
enum : uint32_t {
    GVM_SRCH_RESULT_MAP = 0,
    GVM_SRCH_RESULT_POI_INDEX = 1,
    GVM_SRCH_RESULT_ROAD = 2,
    GVM_SRCH_RESULT_CROSSING = 3,
};

// The 40-byte POI record of the map's POI layers, the index's detail blocks
// and the patch tables, read field by field.
constexpr int32_t GVM_SRCH_POI_RECORD_SIZE = 40;
struct gvm_srch_poi_record {
    uint32_t kind;
    int32_t x;
    int32_t y;
    uint32_t district;
    uint32_t detail_offset;  // from the text area (map) or the detail data (index, patch)
    uint32_t detail_size;
    int16_t name_offset;
    int16_t phone_offset;
    int16_t address_offset;
    uint8_t name_size;
    uint8_t phone_size;    // 2 or less: none
    int16_t gbk_size;      // map POIs: the GBK name after the UTF-16 one
    uint32_t detail_word;  // bits 0-15 address size, 16-19 extra entry, 20-23 item size, 24 text 2, 25 text 1
};
gvm_srch_poi_record gvm_srch_read_poi_record(const uint8_t* p40);
constexpr int32_t GVM_SRCH_EXTRA_ENTRY_SIZE = 20;

// What the detail call points out in the caller's buffer; absent parts are
// null with size 0.  The pointers are bytes: texts may sit at odd offsets.
struct gvm_srch_poi_descriptor {
    const uint8_t* phone;    // narrow text
    const uint8_t* address;  // UTF-16
    const uint8_t* extra1;
    uint8_t phone_size;
    uint8_t address_size;  // low byte of the address size
    int16_t extra1_size;
    uint8_t name_size;
    int16_t extra2_size;
    const uint8_t* extra2;
    uint8_t value[4];     // the item after the address, when it is a 4-byte value
    const uint8_t* name;  // UTF-16
};

int32_t gvm_srch_open_poi_index(gvm_srch_query* query);
int32_t gvm_srch_close_index();
int32_t gvm_srch_close_crossing_index();
int32_t gvm_srch_poi_result(int32_t i, gvm_srch_result* result);

// Bytes the caller provides for the detail of a result: -1 for sources
// other than 0 and 1 or while a search runs, 0 when the record cannot be read.
int32_t gvm_srch_poi_detail_size(const gvm_srch_result* result);
// Copies the detail text (and the extra texts of index POIs) into buffer,
// never past buffer_size bytes, and points the descriptor at its parts.
int32_t gvm_srch_poi_detail(const gvm_srch_result* result, gvm_srch_poi_descriptor* descriptor, uint8_t* buffer,
                            int32_t buffer_size);

// The keyword search's hold on the slot: enter raises the busy counter only
// from zero (1, else 0 and nothing changes); leave lowers it.
int32_t gvm_srch_busy_enter(gvm_mdb_state* state);
void gvm_srch_busy_leave(gvm_mdb_state* state);
int32_t gvm_srch_busy(const gvm_mdb_state* state);
int32_t gvm_srch_cancelled(const gvm_mdb_state* state);
void gvm_srch_clear_cancel(gvm_mdb_state* state);
// Asks a running search to stop at its next test (any thread).
void gvm_srch_request_cancel(gvm_mdb_state* state);

// The close's wait (tests replace it; null restores plat_sleep).
void gvm_srch_set_close_sleep(void (*sleep)(uint32_t ms));
