// A keyword through the character index, and the hits its candidates make.
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/mapdb/search/char_index.h"
#include "engine/mapdb/search/keyword_search.h"

namespace {

// Answers a keyword by loading one character's postings at a time and joining them to the
// candidates so far, then turns the remaining candidates into hits. The enum gives the zero-based
// places of the four lists in the search state; all steps share these lists, so the query must run
// before either hit builder. Hits are kept sorted by block and record. The builder by score also
// keeps an order array of hit indexes by ascending score, which has to be renumbered whenever a
// hit is inserted or removed.
enum : int32_t { k_added = 0, k_result = 1, k_terms = 2, k_work = 3 };

// Loads a keyword character into list 1: 1, 0 (none: the answer is empty)
// or GVM_SRCH_CHARS_TOO_MANY.
int32_t load(gvm_srch_poi_state* s, char16_t c) {
    int32_t too_many = 0;
    if (gvm_srch_char_load(s, c, &too_many) > 0) return 1;
    // A character without postings and a failed read both end up as 0; only an overflow is told
    // apart.
    return too_many ? GVM_SRCH_CHARS_TOO_MANY : 0;
}

// The first character's postings become the candidates. In a ranked query their scores start at
// the character's position, so a match further into the name starts with a higher, worse score;
// otherwise they start at 0.
void start_term(gvm_srch_poi_state* s) {
    gvm_srch_postings_copy(&s->lists[k_added], &s->lists[k_result]);
    if (s->query->ranked == 1) gvm_srch_postings_score_init(&s->lists[k_result]);
}

// Clears the candidates too, so that a hit builder run afterwards finds none left from earlier
// characters.
int32_t empty(gvm_srch_poi_state* s) {
    s->lists[k_result].group_count = 0;
    s->lists[k_result].posting_count = 0;
    return 0;
}

// Every character after the previous one (mode 0), in order (1) or in any
// order (2).
int32_t chained(gvm_srch_poi_state* s, const char16_t* keyword) {
    const uint8_t mode = s->query->match.fallback;
    gvm_srch_posting_list* lists = s->lists;
    for (int32_t j = 0; keyword[j]; ++j) {
        // Later characters can only remove candidates, so an empty result ends the work early.
        if (j > 0 && lists[k_result].posting_count == 0) return 0;
        const int32_t loaded = load(s, keyword[j]);
        if (loaded != 1) return loaded == 0 ? empty(s) : loaded;
        if (j == 0) {
            start_term(s);
        } else if (mode == GVM_SRCH_FALLBACK_KEYWORD_LIST) {
            gvm_srch_postings_next_char(&lists[k_result], &lists[k_added]);
        } else {
            if (mode == GVM_SRCH_FALLBACK_ORDERED)
                gvm_srch_postings_ordered(&lists[k_result], &lists[k_added], &lists[k_work]);
            else
                gvm_srch_postings_and(&lists[k_result], &lists[k_added], &lists[k_work]);
            // The ordered and any-order joins read the result while they write, so they need the
            // work list and this copy back; the next-character join works in place.
            gvm_srch_postings_copy(&lists[k_work], &lists[k_result]);
        }
    }
    return lists[k_result].posting_count;
}

// Terms split at the separator, each consecutive, all of them in any order.
int32_t terms(gvm_srch_poi_state* s, const char16_t* keyword, char16_t separator) {
    gvm_srch_posting_list* lists = s->lists;
    int32_t done = 0;
    bool in_term = false;
    auto end_term = [&] {
        if (done++ == 0) {
            gvm_srch_postings_copy(&lists[k_result], &lists[k_terms]);
        } else {
            // The finished terms are the searched list and the new term the walked one, so the
            // scores gathered so far carry on and the positions become those of the new term.
            gvm_srch_postings_and(&lists[k_terms], &lists[k_result], &lists[k_work]);
            gvm_srch_postings_copy(&lists[k_work], &lists[k_terms]);
        }
        in_term = false;
    };
    for (int32_t j = 0; keyword[j]; ++j) {
        if (keyword[j] == separator) {
            // Leading or doubled separators find no open term and are skipped.
            if (in_term) end_term();
            continue;
        }
        const int32_t loaded = load(s, keyword[j]);
        if (loaded != 1) return loaded == 0 ? empty(s) : loaded;
        if (!in_term) {
            start_term(s);
            in_term = true;
        } else {
            gvm_srch_postings_next_char(&lists[k_result], &lists[k_added]);
        }
        // Every term must match, so one term without candidates settles the whole keyword.
        if (lists[k_result].posting_count == 0) return 0;
    }
    if (in_term) end_term();
    // Two terms or more: their combination is the answer (also when the
    // keyword ends on a separator).
    if (done > 1) gvm_srch_postings_copy(&lists[k_terms], &lists[k_result]);
    return lists[k_result].posting_count;
}

// Moves the block (bits 8-23) above the record (top byte): locator 0x05001203 gives key 0x1205.
// The low byte takes no part in the order.
uint32_t hit_key(const gvm_srch_hit& h) { return ((h.locator >> 8) & 0xFFFFu) << 8 | h.locator >> 24; }

// Opens a place in the hit list at `at` for a new hit; order entries that
// point at or after it follow it.
void open_hit(gvm_srch_poi_state* s, int32_t at) {
    const int32_t n = s->hit_count;
    std::memmove(s->hits + at + 1, s->hits + at, sizeof(gvm_srch_hit) * static_cast<size_t>(n - at));
    for (int32_t i = 0; i < n; ++i)
        if (s->order[i] >= static_cast<uint32_t>(at)) ++s->order[i];
    s->hit_count = n + 1;
}

// Drops the worst-scored hit (the last of the order list).
void drop_worst(gvm_srch_poi_state* s) {
    const int32_t n = s->hit_count;
    const uint32_t worst = s->order[n - 1];
    std::memmove(s->hits + worst, s->hits + worst + 1, sizeof(gvm_srch_hit) * static_cast<size_t>(n - 1 - worst));
    for (int32_t i = 0; i < n - 1; ++i)
        if (s->order[i] > worst) --s->order[i];
    s->hit_count = n - 1;
}

gvm_srch_hit candidate(const uint8_t* posting, int32_t score) {
    gvm_srch_hit h{};
    h.locator = gvm_srch_locator(GVM_SRCH_SOURCE_INDEX, 0, gvm_get_u16(posting), posting[2]);
    h.score = score;
    return h;
}

}  // namespace

int32_t gvm_srch_char_index_query(gvm_srch_poi_state* s, const char16_t* keyword) {
    if (!s->char_table || gvm_get_u16(s->char_descriptor + GVM_SRCH_CIX_USABLE) == 0) return GVM_SRCH_CHARS_UNUSABLE;
    // Clearing first makes an empty keyword return no candidates instead of those of the previous
    // query.
    empty(s);
    const auto separator = static_cast<uint8_t>(s->query->match.separator[0]);
    if (s->query->match.fallback != GVM_SRCH_FALLBACK_KEYWORD_LIST || separator == 0) return chained(s, keyword);
    return terms(s, keyword, separator);
}

int32_t gvm_srch_hit_find_locator(const gvm_srch_poi_state* s, uint32_t block, uint32_t record, int32_t* position) {
    const uint32_t key = (block & 0xFFFFu) << 8 | (record & 0xFFu);
    return gvm_srch_binary_find(
        s->hit_count, key, [&](int32_t i) { return hit_key(s->hits[i]); }, position);
}

int32_t gvm_srch_char_hits_by_locator(gvm_mdb_state*, gvm_srch_poi_state* s) {
    const gvm_srch_posting_list& r = s->lists[k_result];
    s->hit_count = 0;
    s->exact_hit_count = 0;
    for (int32_t k = 0; k < r.posting_count; ++k) {
        const uint8_t* p = r.postings + int64_t{k} * GVM_SRCH_POSTING_SIZE;
        int32_t at = 0;
        // A record can be a candidate at several positions; the first one met makes the hit and
        // the rest are skipped.
        if (gvm_srch_hit_find_locator(s, gvm_get_u16(p), p[2], &at)) continue;
        if (s->hit_count >= s->max_hits) break;
        open_hit(s, at);
        s->hits[at] = candidate(p, r.scores[k]);
    }
    return s->hit_count;
}

int32_t gvm_srch_char_hits_by_score(gvm_mdb_state*, gvm_srch_poi_state* s) {
    const gvm_srch_posting_list& r = s->lists[k_result];
    s->hit_count = 0;
    s->exact_hit_count = 0;
    for (int32_t k = 0; k < r.posting_count; ++k) {
        const uint8_t* p = r.postings + int64_t{k} * GVM_SRCH_POSTING_SIZE;
        const int32_t score = r.scores[k];
        if (gvm_srch_hit_find_locator(s, gvm_get_u16(p), p[2], nullptr)) continue;
        if (s->hit_count >= s->max_hits) {
            // With the list full, a candidate must beat the worst score: against 120, 119 gets in
            // and another 120 does not.
            if (score >= s->hits[s->order[s->hit_count - 1]].score) continue;
            drop_worst(s);
        }
        int32_t at = 0;
        // Dropping the worst hit may have shifted the others, so the place is searched only after
        // it.
        gvm_srch_hit_find_locator(s, gvm_get_u16(p), p[2], &at);
        open_hit(s, at);
        s->hits[at] = candidate(p, score);
        // The new hit is already counted but not yet in the order list, hence one less.
        const int32_t n = s->hit_count - 1;  // ordered entries
        const int32_t place = gvm_srch_order_position(s, score, n);
        std::memmove(s->order + place + 1, s->order + place, sizeof(uint32_t) * static_cast<size_t>(n - place));
        s->order[place] = static_cast<uint32_t>(at);
    }
    return s->hit_count;
}
