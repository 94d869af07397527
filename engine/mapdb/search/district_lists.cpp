/*
 * Fills a caller's array with district records chosen by parent code, level or mode, and by an
 * optional name match. A search builds a district_list over the array, opens a district store and
 * walks positions in its table. Only records that pass the soundness check and the search's own
 * tests reach district_list::offer, which matches the name and adds the entry. With a non-empty
 * initials keyword entries are inserted in score order; otherwise they keep table order. A full
 * list stops the walk with GVM_MDB_NO_MEMORY, and what was gathered stays in the array.
 */
#include <cstring>

#include "engine/mapdb/places/district_store.h"
#include "engine/mapdb/search/district_search.h"
#include "engine/mapdb/search/name_match.h"
#include "engine/mapdb/sorted_insert.h"

namespace {

// Tests one whole unit of the keyword's kind: the character U+4E00 has a zero low byte in UTF-16,
// so a test of single bytes could take it for an empty keyword.
bool keyword_empty(int32_t kind, const void* keyword) {
    if (!keyword) return true;
    return kind == GVM_SRCH_MATCH_WIDE ? static_cast<const char16_t*>(keyword)[0] == 0
                                       : static_cast<const char*>(keyword)[0] == 0;
}

// The list being filled: its capacity, the match it applies and, ranked,
// the order by initial letter.
struct district_list {
    gvm_district_info* infos;
    int32_t capacity;
    int32_t* count;
    int32_t kind;
    const void* keyword;
    bool ranked;

    // *count is the capacity on entry and the number listed on return. It is reset here, before
    // the store is opened, so an early error leaves an empty list.
    district_list(int32_t* count_io, gvm_district_info* out, int32_t match_kind, const void* key)
        : infos(out), capacity(count_io ? *count_io : 0), count(count_io), kind(match_kind), keyword(key) {
        if (capacity < 0 || !infos) capacity = 0;
        if (infos && capacity > 0) std::memset(infos, 0, sizeof(gvm_district_info) * static_cast<size_t>(capacity));
        if (count) *count = 0;
        ranked = kind == GVM_SRCH_MATCH_INITIALS && !keyword_empty(kind, keyword);
    }

    // True from the start with a null count or null infos. The callers test it before offer, so
    // add does not write through a null pointer or past the capacity.
    bool full() const { return !count || *count >= capacity; }

    bool matches(gvm_district_store* store, const gvm_district_entry& e, uint8_t* initial) const {
        if (keyword_empty(kind, keyword)) return true;
        if (kind == GVM_SRCH_MATCH_WIDE)
            return gvm_srch_name_match(kind, e.rec.name, keyword, nullptr, nullptr, initial, nullptr, nullptr) == 1;
        char gbk[GVM_DISTRICT_GBK_NAME_MAX];
        if (!gvm_district_store_gbk_name(store, e, gbk, sizeof gbk)) return false;
        return gvm_srch_name_match(kind, gbk, keyword, nullptr, nullptr, initial, nullptr, nullptr) == 1;
    }

    void add(const gvm_district_entry& e, uint8_t initial) {
        gvm_district_info info;
        gvm_mdb_district_to_info(e.raw, &info);
        int32_t at = *count;
        if (ranked) {
            info.score = initial;
            at = gvm_srch_district_insert_pos(info.score, infos, *count);
            // Opens a gap: with 5 entries and at = 2, entries 2 to 4 move to 3 to 5. This needs a
            // free slot, which full() has confirmed.
            std::memmove(infos + at + 1, infos + at, sizeof(gvm_district_info) * static_cast<size_t>(*count - at));
        }
        infos[at] = info;
        ++*count;
    }

    // Matches and adds one entry; true when it was added.
    bool offer(gvm_district_store* store, const gvm_district_entry& e) {
        uint8_t initial = 0;
        if (!matches(store, e, &initial)) return false;
        add(e, initial);
        return true;
    }
};

bool filter_passes(int32_t filter, const gvm_mdb_district_fields& rec) {
    if (filter == 0) return true;
    // Must come before the next test, which would take 100 as a level limit: filter 2 passes
    // levels up to 2, but 100 passes levels up to 3. Filter 1 or a negative value falls through to
    // the centre test.
    if (filter >= 100) return rec.level <= 3;
    if (filter >= 2) return rec.level <= filter;
    return gvm_district_has_centre(rec);
}

// Lists the records at positions first .. first + n - 1.  take decides
// which sound records are candidates.
template <typename Take>
int32_t list_range(gvm_district_store* store, district_list& list, int32_t first, int32_t n, Take take) {
    for (int32_t p = first; p < first + n; ++p) {
        // Tested before the record is read, so the code means that positions were left unexamined,
        // not that another match exists. A list that fills at the last position still ends with
        // GVM_MDB_OK.
        if (list.full()) return GVM_MDB_NO_MEMORY;
        gvm_district_entry e;
        const int32_t r = gvm_district_store_read(store, p, &e);
        if (r == GVM_MDB_READ_FAILED) return r;
        if (r != GVM_MDB_OK || !gvm_district_entry_sound(*store, e) || !take(e.rec, p)) continue;
        list.offer(store, e);
    }
    return GVM_MDB_OK;
}

bool province_has_data(const gvm_mdb_state* s, int32_t position) {
    if (s->patch_count > 0) return true;
    if (position < 1 || position > 64) return false;
    // Position 40 is bit 39, which is bit 7 of mask word 1.
    const int32_t bit = position - 1;
    return (s->province_mask[bit / 32] >> (bit % 32)) & 1u;
}

int32_t districts_in_mode(gvm_district_store* store, district_list& list, int32_t mode, int32_t filter) {
    if (mode < GVM_SRCH_CHILDLESS_DISTRICTS) return GVM_MDB_OK;
    for (int32_t p = 1; p <= store->count; ++p) {
        if (list.full()) return GVM_MDB_NO_MEMORY;
        gvm_district_entry e;
        const int32_t r = gvm_district_store_read(store, p, &e);
        // Here an error of any kind ends the listing, while list_range skips a record unless the
        // error is GVM_MDB_READ_FAILED.
        if (r != GVM_MDB_OK) return r;
        // The provinces come first: the first record of another level ends them.
        if (mode == GVM_SRCH_PROVINCES_WITH_DATA && e.rec.level != 1) break;
        if (!gvm_district_entry_sound(*store, e)) continue;
        if (mode == GVM_SRCH_PROVINCES_WITH_DATA && !province_has_data(store->state, p)) continue;
        if (mode == GVM_SRCH_CHILDLESS_DISTRICTS && e.rec.child_count != 0) continue;
        if (!filter_passes(filter, e.rec)) continue;
        list.offer(store, e);
    }
    return GVM_MDB_OK;
}

}  // namespace

int32_t gvm_srch_district_insert_pos(uint32_t score, const gvm_district_info* infos, int32_t n) {
    if (!infos) return 0;
    return gvm_mdb_sorted_insert_pos(score, n, [infos](int32_t i) { return infos[i].score; });
}

int32_t gvm_srch_districts_by_name(int32_t code, const void* keyword, int32_t kind, int32_t filter, int32_t* count,
                                   gvm_district_info* infos) {
    district_list list(count, infos, kind, keyword);
    gvm_mdb_state* s = gvm_mdb_current_state();
    gvm_district_store store;
    int32_t r = gvm_district_store_file(s, &store);
    if (r != GVM_MDB_OK) return r;
    if (code >= 0) {
        // The parent by code, its children read one by one.
        gvm_district_entry parent;
        r = gvm_district_store_lookup(&store, static_cast<uint32_t>(code), &parent);
        if (r != GVM_MDB_OK) return r;
        // A parent's children lie side by side: first_child 35 and child_count 3 give positions
        // 35, 36 and 37, and a count of 0 lists nothing.
        return list_range(&store, list, parent.rec.first_child, parent.rec.child_count,
                          [filter](const gvm_mdb_district_fields& rec, int32_t) { return filter_passes(filter, rec); });
    }
    gvm_mdb_reader reader;
    // The store only points to this local reader, so it must not be used after the function
    // returns.
    gvm_mdb_reader_init(store.file, s->district_buffer.data(), GVM_MDB_DISTRICT_BUFFER_SIZE, &reader);
    store.reader = &reader;
    return districts_in_mode(&store, list, code, filter);
}

int32_t gvm_srch_districts_by_level(int32_t level, const void* keyword, int32_t kind, int32_t* count,
                                    gvm_district_info* infos) {
    district_list list(count, infos, kind, keyword);
    gvm_district_store store;
    const int32_t r = gvm_district_store_table(gvm_mdb_current_state(), &store);
    if (r != GVM_MDB_OK) return r;
    bool added = false;
    for (int32_t p = 1; p <= store.count; ++p) {
        if (list.full()) return GVM_MDB_NO_MEMORY;
        gvm_district_entry e;
        if (gvm_district_store_read(&store, p, &e) != GVM_MDB_OK || !gvm_district_entry_sound(store, e)) continue;
        if (e.rec.level != level) {
            // Grouped by level: once this level has given a match, another ends it.
            if (added) break;
            continue;
        }
        // Set by a match, not by reaching the level, so without a match the scan runs on to the
        // end of the table.
        if (list.offer(&store, e)) added = true;
    }
    return GVM_MDB_OK;
}

int32_t gvm_srch_district_children(int32_t code, const void* keyword, int32_t kind, int32_t exclusion, int32_t* count,
                                   gvm_district_info* infos) {
    // Must precede the list below: its constructor sets *count to 0, and
    // gvm_srch_districts_by_level would then read a capacity of 0.
    if (code == -1) return gvm_srch_districts_by_level(1, keyword, kind, count, infos);
    district_list list(count, infos, kind, keyword);
    gvm_district_store store;
    int32_t r = gvm_district_store_table(gvm_mdb_current_state(), &store);
    if (r != GVM_MDB_OK) return r;
    const auto kept = [exclusion](const gvm_mdb_district_fields& rec) {
        if (exclusion == 1) return rec.exclude1 == 0;
        if (exclusion == 2) return rec.exclude2 == 0;
        return true;
    };
    if (code == 0) return GVM_MDB_OK;
    if (code < 0) {
        // Negative codes select from the table instead of naming a parent: -3 keeps only records
        // without children, the others reaching this point take both.
        const bool childless = code == -3;
        return list_range(&store, list, 0, store.count, [&](const gvm_mdb_district_fields& rec, int32_t) {
            return kept(rec) && (!childless || rec.child_count == 0);
        });
    }
    gvm_district_entry parent;
    r = gvm_district_store_lookup(&store, static_cast<uint32_t>(code), &parent);
    if (r != GVM_MDB_OK) return r;
    return list_range(&store, list, parent.rec.first_child, parent.rec.child_count,
                      [&](const gvm_mdb_district_fields& rec, int32_t) { return kept(rec); });
}
