// The order list of ranked hits: hit indexes by ascending score (lower is
// better), kept while a ranked scan offers hits and rebuilt after the
// others.
#include <cstring>

#include "engine/mapdb/search/keyword_search.h"

namespace {

// Moves the entries from at to count - 1 up one place so the caller can write order[at]; the array
// needs room for count + 1 entries.
void open_order_slot(uint32_t* order, int32_t at, int32_t count) {
    if (count > at) std::memmove(order + at + 1, order + at, sizeof(uint32_t) * static_cast<size_t>(count - at));
}

}  // namespace

// Binary search over the first count entries of order, which must already be sorted. Among scores
// 10, 20, 30 a new 25 gives 2; an equal score returns whichever equal entry is probed first.
int32_t gvm_srch_order_position(const gvm_srch_keyword_state* s, int32_t score, int32_t count) {
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t m = s->hits[s->order[mid]].score;
        if (score == m) return mid;
        if (score < m)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return lo;
}

void gvm_srch_ranked_insert(const gvm_srch_hit* hit, gvm_srch_keyword_state* s) {
    if (s->hit_count <= 0) {
        s->hits[0] = *hit;
        s->order[0] = 0;
        s->hit_count = 1;
        return;
    }
    const int32_t n = s->hit_count;
    const bool full = n >= s->max_hits;
    // A tie with the worst kept hit loses. Past this test a full list gives a position of at most
    // n - 1.
    if (full && hit->score >= s->hits[s->order[n - 1]].score) return;
    const int32_t at = gvm_srch_order_position(s, hit->score, n);
    if (!full) {
        s->hits[n] = *hit;
        open_order_slot(s->order, at, n);
        s->order[at] = static_cast<uint32_t>(n);
        s->hit_count = n + 1;
        return;
    }
    // The worst hit makes room: its slot takes the new one.
    const uint32_t slot = s->order[n - 1];
    s->hits[slot] = *hit;
    // Shifts only up to entry n - 2, overwriting the last entry, whose slot was saved above.
    open_order_slot(s->order, at, n - 1);
    s->order[at] = slot;
}

int32_t gvm_srch_ranked_full(const gvm_srch_keyword_state* s, const gvm_srch_query* query) {
    const bool full = s->hit_count >= s->max_hits;
    if (query->ranked == 0 || query->match.fallback == 0) return full ? 1 : 0;
    if (!full) return 0;
    // A nonzero ranked_stop lets a full list go on taking better hits until enough exact matches
    // were counted.
    if (query->ranked_stop > 0) return s->exact_hit_count >= query->ranked_stop ? 1 : 0;
    if (query->ranked_stop < 0) return s->exact_hit_count >= s->max_hits ? 1 : 0;
    return 1;
}

void gvm_srch_rank_order(gvm_srch_keyword_state* s) {
    if (s->hit_count <= 0) return;
    s->order[0] = 0;
    for (int32_t i = 1; i < s->hit_count; ++i) {
        // The first i entries are already sorted, as the search requires; the hits themselves stay
        // in place.
        const int32_t at = gvm_srch_order_position(s, s->hits[i].score, i);
        open_order_slot(s->order, at, i);
        s->order[at] = static_cast<uint32_t>(i);
    }
}
