// Posting lists of the character index: a character's groups (one per
// position in the names) and their postings (block number, record index,
// position), loaded from the index and combined by merges and binary
// searches.  Groups are in ascending position, a group's postings in
// ascending (block, record); every posting has a score.
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/mapdb/search/char_index.h"

namespace {

// Loads the posting lists of single characters and joins them into candidate lists. A list is a
// table of groups, each a run in one shared posting array, with a score array running parallel to
// the postings. The joins walk one list group by group, look each posting's record up in the other
// by binary search, and append the matches, so the sorted order that later searches depend on
// carries over to the output. Loading comes first, then optional score setup, then the joins.
struct group_view {
    uint32_t position;
    int32_t count;
    int32_t first;
};

// The first word packs the position in its low byte and the count in the upper 24 bits: 0x302 is
// three postings at position 2. The second word is the index of the group's first posting.
group_view group_at(const gvm_srch_posting_list& l, int32_t g) {
    const uint8_t* p = l.groups + int64_t{g} * GVM_SRCH_GROUP_SIZE;
    const uint32_t word = gvm_get_u32(p);
    return {word & 0xFFu, static_cast<int32_t>(word >> 8), static_cast<int32_t>(gvm_get_u32(p + 4))};
}

void put_group(gvm_srch_posting_list& l, int32_t g, uint32_t position, int32_t count, int32_t first) {
    uint8_t* p = l.groups + int64_t{g} * GVM_SRCH_GROUP_SIZE;
    gvm_put_u32(p, (position & 0xFFu) | static_cast<uint32_t>(count) << 8);
    gvm_put_u32(p + 4, static_cast<uint32_t>(first));
}

// The position byte is left out, so postings of one record at different positions compare equal.
// Block 18 with record 5 gives 0x1205.
uint32_t key_of(const uint8_t* posting) { return uint32_t{gvm_get_u16(posting)} << 8 | posting[2]; }
int32_t position_of(const uint8_t* posting) { return static_cast<int8_t>(posting[3]); }
const uint8_t* posting_at(const gvm_srch_posting_list& l, int32_t k) {
    return l.postings + int64_t{k} * GVM_SRCH_POSTING_SIZE;
}

// Appends a posting (with a new position when given) and its score.
void append(gvm_srch_posting_list& to, const uint8_t* posting, int32_t position, int32_t score) {
    uint8_t* p = to.postings + int64_t{to.posting_count} * GVM_SRCH_POSTING_SIZE;
    std::memmove(p, posting, GVM_SRCH_POSTING_SIZE);
    p[3] = static_cast<uint8_t>(position);
    to.scores[to.posting_count] = score;
    ++to.posting_count;
}

// Closes the group that the postings from `first` on make, if any.
void close_group(gvm_srch_posting_list& to, uint32_t position, int32_t first) {
    // A group without matches is not written, so a joined list can have fewer groups than the one
    // it was made from.
    if (to.posting_count > first) put_group(to, to.group_count++, position, to.posting_count - first, first);
}

void clear(gvm_srch_posting_list& l) {
    l.group_count = 0;
    l.posting_count = 0;
}

// The group of a list at a position, or -1.
int32_t group_with_position(const gvm_srch_posting_list& l, uint32_t position) {
    int32_t at = 0;
    return gvm_srch_binary_find(
               l.group_count, position, [&](int32_t g) { return group_at(l, g).position; }, &at)
               ? at
               : -1;
}

}  // namespace

int32_t gvm_srch_posting_list_size(int32_t group_capacity, int32_t posting_capacity) {
    if (group_capacity < 1 || posting_capacity < 1) return 0;
    // Eight bytes pay for a group, or for a posting with its score: 10 groups and 100 postings
    // need (10 + 100 + 4) * 8 = 912. The sum is 64-bit, so a size beyond int32 is seen and
    // answered with 0.
    const int64_t n = (int64_t{group_capacity} + posting_capacity + 4) * 8;
    return n > INT32_MAX ? 0 : static_cast<int32_t>(n);
}

// The list only points into the caller's memory, which must outlive it and be as large as the size
// function says for the same capacities.
void gvm_srch_posting_list_init(gvm_srch_posting_list* l, uint8_t* memory, int32_t group_capacity,
                                int32_t posting_capacity) {
    // The four spare words of the size keep the arrays 8-aligned.
    l->group_capacity = group_capacity;
    l->posting_capacity = posting_capacity;
    l->groups = memory;
    l->postings = memory + int64_t{group_capacity} * GVM_SRCH_GROUP_SIZE;
    // Rounds the start of the scores up to a multiple of 8, so an offset of 12 becomes 16.
    const int64_t scores_at =
        (int64_t{group_capacity} * GVM_SRCH_GROUP_SIZE + int64_t{posting_capacity} * GVM_SRCH_POSTING_SIZE + 7) &
        ~int64_t{7};
    l->scores = reinterpret_cast<int32_t*>(memory + scores_at);
    clear(*l);
}

int32_t gvm_srch_char_load(gvm_srch_poi_state* s, char16_t c, int32_t* too_many) {
    gvm_srch_posting_list& l = s->lists[0];
    clear(l);
    if (too_many) *too_many = 0;
    if (!s->char_table) return 0;
    // The table has a four-byte entry for each UTF-16 unit: the number of groups, then the index
    // of the first one.
    const uint8_t* entry = s->char_table + 4 * int64_t{c};
    const int32_t groups = gvm_get_u16(entry);
    const int64_t first_group = gvm_get_u16(entry + 2);
    if (groups == 0) return 0;
    // Must come before the read, which puts the groups straight into the list's own array.
    if (groups > l.group_capacity) {
        if (too_many) *too_many = 1;
        return 0;
    }
    const int64_t base = gvm_get_u32(s->header + GVM_SRCH_HDR_CHAR_INDEX_AT);
    const int64_t groups_at =
        base + gvm_get_u32(s->char_descriptor + GVM_SRCH_CIX_GROUPS_AT) + first_group * GVM_SRCH_GROUP_SIZE;
    const int64_t postings_at = base + gvm_get_u32(s->char_descriptor + GVM_SRCH_CIX_POSTINGS_AT);
    // The reader takes 32-bit offsets, so the end of the range is checked in 64 bits before the
    // cast.
    if (groups_at + int64_t{groups} * GVM_SRCH_GROUP_SIZE > INT32_MAX ||
        !gvm_mdb_reader_copy(l.groups, &s->reader1, static_cast<int32_t>(groups_at), groups * GVM_SRCH_GROUP_SIZE))
        return 0;
    // All counts are added up before any posting is copied, so an oversized character is refused
    // before it can overrun the array.
    int64_t total = 0;
    for (int32_t g = 0; g < groups; ++g) total += group_at(l, g).count;
    if (total > l.posting_capacity) {
        if (too_many) *too_many = 1;
        return 0;
    }
    int32_t next = 0;
    for (int32_t g = 0; g < groups; ++g) {
        const group_view v = group_at(l, g);
        const int64_t at = postings_at + int64_t{v.first} * GVM_SRCH_POSTING_SIZE;
        if (v.first < 0 || at + int64_t{v.count} * GVM_SRCH_POSTING_SIZE > INT32_MAX ||
            !gvm_mdb_reader_copy(l.postings + int64_t{next} * GVM_SRCH_POSTING_SIZE, &s->reader1,
                                 static_cast<int32_t>(at), v.count * GVM_SRCH_POSTING_SIZE))
            return 0;
        // The stored start counts from the index's whole posting area and is rewritten to count
        // from this list. Groups starting at 500 with 3 postings and at 520 with 2 end up at 0 and
        // 3.
        put_group(l, g, v.position, v.count, next);
        next += v.count;
    }
    for (int32_t k = 0; k < next; ++k) l.scores[k] = 0;
    // The counts are set last, so a read that fails midway leaves the list empty.
    l.group_count = groups;
    l.posting_count = next;
    return next;
}

int32_t gvm_srch_char_postings_load(gvm_srch_poi_state* s, char16_t c) { return gvm_srch_char_load(s, c, nullptr); }

// The target's capacity is not checked, so it must be able to hold the source's groups and
// postings. Copying a list onto itself is skipped because memcpy must not overlap.
void gvm_srch_postings_copy(const gvm_srch_posting_list* from, gvm_srch_posting_list* to) {
    if (from == to) return;
    std::memcpy(to->groups, from->groups, static_cast<size_t>(from->group_count) * GVM_SRCH_GROUP_SIZE);
    std::memcpy(to->postings, from->postings, static_cast<size_t>(from->posting_count) * GVM_SRCH_POSTING_SIZE);
    std::memcpy(to->scores, from->scores, static_cast<size_t>(from->posting_count) * sizeof(int32_t));
    to->group_count = from->group_count;
    to->posting_count = from->posting_count;
}

void gvm_srch_postings_score_init(gvm_srch_posting_list* l) {
    for (int32_t g = 0; g < l->group_count; ++g) {
        const group_view v = group_at(*l, g);
        for (int32_t k = 0; k < v.count; ++k) l->scores[v.first + k] = static_cast<int32_t>(v.position);
    }
}

// Block and record are cut to 16 and 8 bits, as in the stored key; the postings must be ascending
// by that key, which holds inside one group but not across a whole list.
int32_t gvm_srch_posting_find(const uint8_t* postings, int32_t count, uint32_t block, uint32_t record,
                              int32_t* position) {
    const uint32_t key = (block & 0xFFFFu) << 8 | (record & 0xFFu);
    return gvm_srch_binary_find(
        count, key, [&](int32_t i) { return key_of(postings + int64_t{i} * GVM_SRCH_POSTING_SIZE); }, position);
}

// Groups ascend by position, so the match returned is the record's earliest one. The `groups`
// limit lets the ordered join look only at positions before the added character.
int32_t gvm_srch_posting_find_any(const gvm_srch_posting_list* l, int32_t groups, uint32_t block, uint32_t record,
                                  int32_t* group_out, int32_t* posting_out) {
    for (int32_t g = 0; g < groups; ++g) {
        const group_view v = group_at(*l, g);
        int32_t at = 0;
        if (gvm_srch_posting_find(posting_at(*l, v.first), v.count, block, record, &at)) {
            if (group_out) *group_out = g;
            if (posting_out) *posting_out = v.first + at;
            return 1;
        }
    }
    return 0;
}

void gvm_srch_postings_next_char(gvm_srch_posting_list* result, const gvm_srch_posting_list* added) {
    gvm_srch_posting_list& r = *result;
    // The old group count is kept because the list is rewritten in place. That works since each
    // group yields at most one group and no more postings than it had, so writing never overtakes
    // reading.
    const int32_t groups = r.group_count;
    r.group_count = 0;
    r.posting_count = 0;
    for (int32_t g = 0; g < groups; ++g) {
        const group_view v = group_at(r, g);
        const int32_t next = group_with_position(*added, v.position + 1);
        if (next < 0) continue;
        const group_view n = group_at(*added, next);
        const int32_t first = r.posting_count;
        for (int32_t k = 0; k < v.count; ++k) {
            const uint8_t* p = posting_at(r, v.first + k);
            // The kept posting takes the added character's position, so the next call looks one
            // further: after matches at 0 and 1 it looks at 2. The score stays that of the first
            // character.
            if (gvm_srch_posting_find(posting_at(*added, n.first), n.count, gvm_get_u16(p), p[2], nullptr))
                append(r, p, static_cast<int32_t>(n.position), r.scores[v.first + k]);
        }
        close_group(r, n.position, first);
    }
}

void gvm_srch_postings_ordered(const gvm_srch_posting_list* result, const gvm_srch_posting_list* added,
                               gvm_srch_posting_list* out) {
    clear(*out);
    int32_t below = 0;  // result groups at positions below the current one
    for (int32_t g = 0; g < added->group_count; ++g) {
        const group_view v = group_at(*added, g);
        while (below < result->group_count && group_at(*result, below).position < v.position) ++below;
        // By now `below` counts the result groups at smaller positions. It never moves back,
        // because the added groups ascend too.
        const int32_t first = out->posting_count;
        for (int32_t k = 0; k < v.count; ++k) {
            const uint8_t* p = posting_at(*added, v.first + k);
            int32_t found = 0;
            if (!gvm_srch_posting_find_any(result, below, gvm_get_u16(p), p[2], nullptr, &found)) continue;
            const int32_t q = static_cast<int32_t>(v.position);
            const int32_t gap = position_of(posting_at(*result, found)) + 1 != q ? 100 : 0;
            // A score of 2 found at position 2 becomes 2 + 3 = 5 when the added character is at 3,
            // but 2 + 5 + 100 = 107 when it is at 5.
            append(*out, p, position_of(p), result->scores[found] + q + gap);
        }
        close_group(*out, v.position, first);
    }
}

// The output keeps the walked list's groups and positions, while scores build on the searched
// list; the walked list's own scores are not used. A record at several walked positions comes out
// once for each.
void gvm_srch_postings_and(const gvm_srch_posting_list* searched, const gvm_srch_posting_list* walked,
                           gvm_srch_posting_list* out) {
    clear(*out);
    for (int32_t g = 0; g < walked->group_count; ++g) {
        const group_view v = group_at(*walked, g);
        const int32_t first = out->posting_count;
        for (int32_t k = 0; k < v.count; ++k) {
            const uint8_t* p = posting_at(*walked, v.first + k);
            int32_t found = 0;
            if (!gvm_srch_posting_find_any(searched, searched->group_count, gvm_get_u16(p), p[2], nullptr, &found))
                continue;
            const int32_t at = position_of(posting_at(*searched, found));
            const int32_t here = position_of(p);
            // Compares with the record's earliest searched position. If that is 4, a walked
            // position of 5 adds no penalty, 7 adds 100 and 2 adds 300; an equal position also
            // adds 100.
            const int32_t penalty = at + 1 == here ? 0 : at > here ? 300 : 100;
            append(*out, p, here, searched->scores[found] + here + penalty);
        }
        close_group(*out, v.position, first);
    }
}
