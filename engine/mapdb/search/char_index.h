#pragma once
// The character index of a POI index: for each UTF-16 character the names
// that hold it at each position.  A keyword is answered by intersecting its
// characters' posting lists (list 1 the character being added, list 2 the
// candidates, lists 3 and 4 work lists) and the candidates become hits that
// carry only their locator and score until they are fetched.
#include <cstdint>

#include "engine/mapdb/search/poi_index_state.h"

// Returns of the character index query besides the candidate count: the
// search then scans the name blocks instead.
enum : int32_t {
    GVM_SRCH_CHARS_UNUSABLE = -1,  // the descriptor says the index may not be used
    GVM_SRCH_CHARS_TOO_MANY = -2,  // a keyword character has more groups or postings than a list holds
};

// Binary search of `count` entries in ascending order of key_at(i): 1 and
// the index holding key, or 0 and where it would go.
template <typename KeyAt>
int32_t gvm_srch_binary_find(int32_t count, uint32_t key, KeyAt key_at, int32_t* position) {
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint32_t k = key_at(mid);
        if (k == key) {
            if (position) *position = mid;
            return 1;
        }
        if (k < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (position) *position = lo;
    return 0;
}

// Bytes of a posting list: (group capacity + posting capacity + 4) x 8, or 0
// when either capacity is below 1; init lays the list out in them.
int32_t gvm_srch_posting_list_size(int32_t group_capacity, int32_t posting_capacity);
void gvm_srch_posting_list_init(gvm_srch_posting_list* list, uint8_t* memory, int32_t group_capacity,
                                int32_t posting_capacity);

// A (folded) UTF-16 keyword through the index, by the query's fallback mode
// (0 consecutive, terms split at the separator; 1 in order; 2 any order):
// the candidate postings in list 2, or one of the returns above.
int32_t gvm_srch_char_index_query(gvm_srch_poi_state* s, const char16_t* keyword);

// A character's groups and postings into list 1: the postings loaded; 0
// when it has none, too many (then *too_many is 1) or they cannot be read.
int32_t gvm_srch_char_load(gvm_srch_poi_state* s, char16_t c, int32_t* too_many);
int32_t gvm_srch_char_postings_load(gvm_srch_poi_state* s, char16_t c);

void gvm_srch_postings_copy(const gvm_srch_posting_list* from, gvm_srch_posting_list* to);
void gvm_srch_postings_score_init(gvm_srch_posting_list* list);
// The character at the next position: keeps the result's postings whose
// record holds the added character right after them.
void gvm_srch_postings_next_char(gvm_srch_posting_list* result, const gvm_srch_posting_list* added);
// The added character after the result's, with gaps allowed (gap: +100).
void gvm_srch_postings_ordered(const gvm_srch_posting_list* result, const gvm_srch_posting_list* added,
                               gvm_srch_posting_list* out);
// The walked list's postings whose record is in the searched list, in any
// order (next: +0, later with a gap: +100, before it: +300).
void gvm_srch_postings_and(const gvm_srch_posting_list* searched, const gvm_srch_posting_list* walked,
                           gvm_srch_posting_list* out);
// Binary search of a group's postings for (block, record): 1 and its index,
// or 0 and where it would go.
int32_t gvm_srch_posting_find(const uint8_t* postings, int32_t count, uint32_t block, uint32_t record,
                              int32_t* position);
// The first of the list's first `groups` groups that holds (block, record):
// 1 with the group and the posting's index in the list.
int32_t gvm_srch_posting_find_any(const gvm_srch_posting_list* list, int32_t groups, uint32_t block, uint32_t record,
                                  int32_t* group_out, int32_t* posting_out);

// Hits from the candidates, one per record: the hit list sorted by locator,
// the first candidates (by locator) or the best-scored (by score, with the
// order list by ascending score).  The hit count.
int32_t gvm_srch_char_hits_by_locator(gvm_mdb_state* state, gvm_srch_poi_state* s);
int32_t gvm_srch_char_hits_by_score(gvm_mdb_state* state, gvm_srch_poi_state* s);
// 1 when a hit has the block and record; *position: where it is or would go.
int32_t gvm_srch_hit_find_locator(const gvm_srch_poi_state* s, uint32_t block, uint32_t record, int32_t* position);
