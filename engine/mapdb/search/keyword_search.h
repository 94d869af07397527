#pragma once
// The keyword search over the open POI index: the parameters and the
// refinement decision that let a search after each key press reuse the
// previous one, the district and kind filter, the scans of the name blocks
// and of the POI patch tables, the ranked hit list, and the character index
// that answers Chinese keywords without reading a name block.  Everything
// works in the index state laid out at open; nothing allocates.
#include <array>
#include <cstdint>

#include "engine/mapdb/search/poi_index_state.h"

// Keyword kinds (bits 0-1 of the parameter word).
enum : int32_t {
    GVM_SRCH_KEYWORD_WIDE = 0,    // UTF-16
    GVM_SRCH_KEYWORD_NARROW = 1,  // GBK or ASCII
};

// Refinement modes.
enum : int32_t {
    GVM_SRCH_SAME = 0,
    GVM_SRCH_REFINE = 1,
    GVM_SRCH_NEW = 2,
};

// Returns of the keyword search besides the hit count.
enum : int32_t {
    GVM_SRCH_KW_NO_INDEX = -1,
    GVM_SRCH_KW_BUSY = -2,
    GVM_SRCH_KW_TOO_MANY_CODES = -3,
    GVM_SRCH_KW_NOT_POI = -4,
};

constexpr int32_t GVM_SRCH_AREA_MAX = 128;
constexpr int32_t GVM_SRCH_KIND_MAX = 64;
constexpr int32_t GVM_SRCH_WIDE_KEYWORD_MAX = 31;    // characters kept of a UTF-16 keyword
constexpr int32_t GVM_SRCH_NARROW_KEYWORD_MAX = 63;  // bytes kept of a narrow keyword
// A resume record or patch name index that is not set.
constexpr uint16_t GVM_SRCH_NO_RESUME = 65535;

// The search of the open POI index (keyword: char16_t text for kind 0, GBK
// text otherwise); the hit count, or -1 to -4 above.
int32_t gvm_srch_poi_keyword(const void* keyword, int32_t keyword_kind, int32_t area_count, const uint32_t* areas,
                             int32_t kind_count, const uint32_t* kinds);

// Parameters.
void gvm_srch_set_params(const void* keyword, int32_t keyword_kind, int32_t area_count, const uint32_t* areas,
                         int32_t kind_count, const uint32_t* kinds, gvm_srch_params* params);
void gvm_srch_save_params(const gvm_srch_params* params, gvm_srch_params* previous);
int32_t gvm_srch_refine_mode(int32_t wide, const gvm_srch_params* previous, const gvm_srch_params* current);
inline int32_t gvm_srch_keyword_kind(const gvm_srch_params* p) { return static_cast<int32_t>(p->word & 3u); }
inline int32_t gvm_srch_keyword_bytes(const gvm_srch_params* p) { return static_cast<int32_t>((p->word >> 2) & 0x3Fu); }
inline int32_t gvm_srch_kind_count(const gvm_srch_params* p) { return static_cast<int32_t>((p->word >> 8) & 0xFFFu); }
inline int32_t gvm_srch_area_count(const gvm_srch_params* p) { return static_cast<int32_t>(p->word >> 20); }

// Sets *fold to 1 when one of the codes lies in 852xxx, 853xxx, 81xxxx or
// 82xxxx (names there are in traditional characters), else 0.
void gvm_srch_traditional_area(const uint32_t* codes, int32_t count, uint32_t* fold);
// 1 when a chunk (or patch record) of the district and kind passes the
// search's area and kind codes; strict is the patch search's rule, which
// holds the records to the query's district.
int32_t gvm_srch_chunk_filter(uint32_t district, uint32_t kind, const gvm_srch_params* params,
                              const gvm_srch_query* query, uint32_t fold, int32_t strict);

// Ranked hits: the order list holds hit indexes by ascending score.
// Position in the first `count` order entries at which a score belongs.
int32_t gvm_srch_order_position(const gvm_srch_keyword_state* s, int32_t score, int32_t count);
void gvm_srch_ranked_insert(const gvm_srch_hit* hit, gvm_srch_keyword_state* s);
int32_t gvm_srch_ranked_full(const gvm_srch_keyword_state* s, const gvm_srch_query* query);
void gvm_srch_rank_order(gvm_srch_keyword_state* s);

// What a scan works with: the keyword to match (the folded copy when
// folding) and its match kind (1 narrow, 2 UTF-16).
struct gvm_srch_scan_keyword {
    const void* text;
    int32_t match_kind;
};
// The keyword as a search matches it: UTF-16 in an aligned copy (folded to
// simplified characters when the area's names are traditional), or the
// narrow text as stored.
struct gvm_srch_search_keyword {
    std::array<char16_t, GVM_SRCH_WIDE_KEYWORD_MAX + 1> wide{};
    char narrow[GVM_SRCH_NARROW_KEYWORD_MAX + 1] = {};
    gvm_srch_scan_keyword scan{};
};

// The start of a keyword search (the busy counter held): stores the
// parameters, sets the fold flag and the keyword to match; the refinement
// mode (a cancelled search starts afresh).
int32_t gvm_srch_keyword_begin(gvm_mdb_state* state, gvm_srch_keyword_state* s, const void* keyword,
                               int32_t keyword_kind, int32_t area_count, const uint32_t* areas, int32_t kind_count,
                               const uint32_t* kinds, gvm_srch_search_keyword* k);
// Keeps the hits whose names match the keyword, in their order, with the
// new score; from copies the saved hits (else the hits filter in place).
void gvm_srch_filter_hits(gvm_srch_keyword_state* s, const gvm_srch_hit* from, int32_t count,
                          const gvm_srch_scan_keyword& k);
// Rank order (when ranking), the done callback when asked, the busy counter lowered.
void gvm_srch_keyword_finish(gvm_mdb_state* state, gvm_srch_keyword_state* s, bool done_callback);
// What runs after the main scan (the POI patch search).
using gvm_srch_after_scan = void (*)(gvm_mdb_state* state, gvm_srch_keyword_state* s, const gvm_srch_scan_keyword& k);
// The paths both keyword searches share, in order: the same keyword while
// the scan is incomplete (with same_needs_district only for a query
// district above 0), the answer from the saved hits, refinement in place,
// resume or restart, the main scan, after_scan, saving; ends the search and
// returns the hit count.
int32_t gvm_srch_keyword_scan_paths(gvm_mdb_state* state, gvm_srch_keyword_state* s, int32_t r,
                                    const gvm_srch_scan_keyword& k, bool same_needs_district,
                                    gvm_srch_after_scan after_scan);

// The scans of the name blocks, through the index's record access.  Each
// sets the complete flag; the main scan resumes at the positions the state
// keeps, the ranked scan keeps the best hits of all blocks.
void gvm_srch_scan_names(gvm_mdb_state* state, gvm_srch_keyword_state* s, const gvm_srch_scan_keyword& keyword);
void gvm_srch_scan_names_ranked(gvm_mdb_state* state, gvm_srch_keyword_state* s, const gvm_srch_scan_keyword& keyword);
// The patch search resumes at the positions the POI state keeps.
void gvm_srch_poi_keyword_patches(gvm_srch_poi_state* s, const gvm_srch_query* query, uint32_t fold,
                                  const gvm_srch_scan_keyword& keyword, gvm_mdb_state* state, int32_t resume_table,
                                  int32_t resume_record, int32_t resume_name);
// Clears the hits and sets the scan's resume positions to the start.
void gvm_srch_reset_scan(gvm_srch_keyword_state* s);

// A name record of a name block or patch record.
struct gvm_srch_name_record {
    int32_t x;
    int32_t y;
    const uint8_t* gbk;  // gbk_size bytes, not necessarily zero-ended
    int32_t gbk_size;
    const uint8_t* wide;  // wide_size bytes, possibly at an odd address
    int32_t wide_size;
    uint32_t locator;
};
// The record at `at` of name data of `size` bytes: the offset of the next
// one, or -1 when the data ends there (also at a head whose sizes are
// outside 1 to 2048 or that overruns the data).
int32_t gvm_srch_next_name_record(const uint8_t* data, int32_t size, int32_t at, gvm_srch_name_record* out);
