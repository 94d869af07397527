// The expanded-link cache: entries appended newest last, room made by
// removing the oldest, the gaps closed and every offset behind them lowered.
#include "engine/nav/route/link_cache.h"

#include <cstddef>
#include <cstring>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/link_expansion.h"

namespace {

// This shares the int32_t return channel with the link reader's own errors and the cache's -1, and
// is returned only when an engine allocation came back null.
constexpr int32_t k_out_of_memory = 3;
// Bounds the level-4 links taken under one level-5 link. With 256 sub-list records in the cache,
// one entry can claim at most half of them.
constexpr int32_t k_level_list = 128;
// Expansions are taken one reference longer than the cache holds: a list
// that fills it is then known to be whole, a longer one is refused rather
// than kept cut short and marked complete.
constexpr int32_t k_over_cache = GVM_RP_CACHE_REFS + 1;
// The areas follow one another: header 4 bytes, entries 128 * 20 = 2560, so the sub-list records
// start at 2564 and the references at 2564 + 256 * 16 = 6660. Offset 0 falls on the header, which
// is why it can stand for "no data".
constexpr uint32_t k_sublists_at = offsetof(gvm_rp_link_cache, sublists);
constexpr uint32_t k_refs_at = offsetof(gvm_rp_link_cache, refs);
constexpr uint32_t k_ref_size = sizeof(gvm_mdb_link_ref);
constexpr uint32_t k_sublist_size = sizeof(gvm_rp_link_cache_sublist);

struct usage {
    int32_t entries, sublists, refs;
};
// Unpacks the three fill counts from the one header word. The fields of 9, 10 and 13 bits can hold
// 511, 1023 and 8191, well above the capacities of 128, 256 and 1024, so a full cache still fits.
usage used(const gvm_rp_link_cache* c) {
    return {static_cast<int32_t>(c->header & 0x1FF), static_cast<int32_t>((c->header >> 9) & 0x3FF),
            static_cast<int32_t>(c->header >> 19)};
}
// Writes all three counts at once without masking, so each must be within its capacity or it would
// spill into the next field. Example: 2 entries, 5 sub-list records and 40 references give
// 0x1400A02.
void set_used(gvm_rp_link_cache* c, usage u) {
    c->header = static_cast<uint32_t>(u.entries) | (static_cast<uint32_t>(u.sublists) << 9) |
                (static_cast<uint32_t>(u.refs) << 19);
}

// Reference 10 lies at 6660 + 10 * 8 = 6740. Offsets count from the start of the cache and not
// from the area, which keeps them valid when the whole block is copied.
uint32_t ref_offset(int32_t index) { return k_refs_at + k_ref_size * static_cast<uint32_t>(index); }
uint32_t sublist_offset(int32_t index) { return k_sublists_at + k_sublist_size * static_cast<uint32_t>(index); }
// The inverse of ref_offset. An offset of 0 must be ruled out first, since the unsigned
// subtraction would wrap round.
int32_t ref_index(uint32_t offset) { return static_cast<int32_t>((offset - k_refs_at) / k_ref_size); }
int32_t sublist_index(uint32_t offset) { return static_cast<int32_t>((offset - k_sublists_at) / k_sublist_size); }

// Where an entry's data starts and how much of it there is: data lies in
// entry order, so it runs up to the next entry's (or the end of what is used).
struct extent {
    int32_t first_sublist, sublists, first_ref, refs;
};
// Entries store no length for their data, so it is derived from the next entry that has data of
// the same kind. If entry 0 starts at reference 0, entry 1 has none and entry 2 starts at
// reference 3, then entry 0 owns 3 references. This holds only while data stays packed in entry
// order.
extent extent_of(const gvm_rp_link_cache* c, int32_t i) {
    const usage u = used(c);
    extent e{};
    const gvm_rp_link_cache_entry& en = c->entries[i];
    int32_t next_s = u.sublists, next_r = u.refs;
    // The two searches are separate because the next entry with sub-list records need not be the
    // next one with references: entries of levels 1, 2 and 4 have references only.
    for (int32_t k = i + 1; k < u.entries; ++k)
        if (c->entries[k].sublists) {
            next_s = sublist_index(c->entries[k].sublists);
            break;
        }
    for (int32_t k = i + 1; k < u.entries; ++k)
        if (c->entries[k].refs) {
            next_r = ref_index(c->entries[k].refs);
            break;
        }
    if (en.sublists) {
        e.first_sublist = sublist_index(en.sublists);
        e.sublists = next_s - e.first_sublist;
    }
    if (en.refs) {
        e.first_ref = ref_index(en.refs);
        e.refs = next_r - e.first_ref;
    }
    return e;
}

// Removes entries [first, first + n): their data goes, what follows moves
// down and its offsets are lowered by the bytes removed before it.
void remove_entries(gvm_rp_link_cache* c, int32_t first, int32_t n) {
    usage u = used(c);
    // A range outside the entries in use leaves the cache untouched.
    if (n <= 0 || first < 0 || first + n > u.entries) return;
    // Sub-list records from here on belong to the removed entries or to later ones.
    int32_t behind = u.sublists;
    for (int32_t i = first; i < u.entries; ++i)
        if (c->entries[i].sublists) {
            behind = sublist_index(c->entries[i].sublists);
            break;
        }
    // The removed entries are neighbours, so their data forms one unbroken run per area, described
    // by its first index and its length. Both are gathered before anything moves, because
    // extent_of reads the offsets of later entries.
    int32_t s0 = -1, s_count = 0, r0 = -1, r_count = 0;
    for (int32_t i = first; i < first + n; ++i) {
        const extent e = extent_of(c, i);
        if (e.sublists > 0) {
            if (s0 < 0) s0 = e.first_sublist;
            s_count += e.sublists;
        }
        if (e.refs > 0) {
            if (r0 < 0) r0 = e.first_ref;
            r_count += e.refs;
        }
    }
    // The index counts become byte amounts, the unit of the stored offsets: 3 references removed
    // lower every later reference offset by 24.
    const uint32_t s_bytes = k_sublist_size * static_cast<uint32_t>(s_count);
    const uint32_t r_bytes = k_ref_size * static_cast<uint32_t>(r_count);
    // Source and target overlap whenever more is kept than removed, hence memmove. Without removed
    // records s0 is still -1 and must not be used as an index.
    if (s_count > 0)
        std::memmove(&c->sublists[s0], &c->sublists[s0 + s_count],
                     k_sublist_size * static_cast<size_t>(u.sublists - s0 - s_count));
    if (r_count > 0)
        std::memmove(&c->refs[r0], &c->refs[r0 + r_count], k_ref_size * static_cast<size_t>(u.refs - r0 - r_count));
    std::memmove(&c->entries[first], &c->entries[first + n],
                 sizeof(gvm_rp_link_cache_entry) * static_cast<size_t>(u.entries - first - n));
    u.entries -= n;
    u.sublists -= s_count;
    u.refs -= r_count;
    // The later entries now start at index first. An offset of 0 means no data and has to stay 0,
    // so it is not lowered.
    for (int32_t i = first; i < u.entries; ++i) {
        gvm_rp_link_cache_entry& e = c->entries[i];
        if (e.sublists) e.sublists -= s_bytes;
        if (e.refs) e.refs -= r_bytes;
    }
    for (int32_t k = behind; k < u.sublists; ++k)
        if (c->sublists[k].refs) c->sublists[k].refs -= r_bytes;
    // Records left behind at the end are cleared so that stale offsets never read back.
    std::memset(&c->entries[u.entries], 0, sizeof(gvm_rp_link_cache_entry) * static_cast<size_t>(n));
    set_used(c, u);
}

// Room for r references and s sub-list records in one new entry; 0 or -1.
int32_t make_room(gvm_rp_link_cache* c, int32_t r, int32_t s) {
    // A request larger than a whole area could not be met even by an empty cache, so it is refused
    // before any entry is given up for it.
    if (r > GVM_RP_CACHE_REFS || s > GVM_RP_CACHE_SUBLISTS) return -1;
    // The entry slot is secured first, and the data shortage is measured afterwards, because
    // dropping the oldest entry may already free enough references and records.
    if (used(c).entries >= GVM_RP_CACHE_ENTRIES) remove_entries(c, 0, 1);
    // Gives the shortage of references and of sub-list records; zero or less means enough is free.
    // With 1000 references in use and 40 wanted, 40 - (1024 - 1000) = 16 are missing.
    const auto missing = [&](usage u) {
        return std::pair<int32_t, int32_t>{r - (GVM_RP_CACHE_REFS - u.refs), s - (GVM_RP_CACHE_SUBLISTS - u.sublists)};
    };
    auto [mr, ms] = missing(used(c));
    if (mr <= 0 && ms <= 0) return 0;
    const usage u = used(c);
    // Looks for the oldest single entry that covers both shortages alone, so that only one has to
    // go. With 16 references missing, an entry holding 10 is passed over and a later one holding
    // 20 is removed.
    for (int32_t i = 0; i < u.entries; ++i) {
        const extent e = extent_of(c, i);
        if (e.refs >= mr && e.sublists >= ms && (e.refs > 0 || e.sublists > 0)) {
            remove_entries(c, i, 1);
            return 0;
        }
    }
    // No single entry is large enough, so the oldest ones are counted up until both shortages are
    // covered, and then removed in one pass.
    int32_t fr = 0, fs = 0, n = 0;
    for (; n < u.entries && (fr < mr || fs < ms); ++n) {
        const extent e = extent_of(c, n);
        fr += e.refs;
        fs += e.sublists;
    }
    // The cache is left unchanged when the entries together do not account for enough data.
    if (fr < mr || fs < ms) return -1;
    remove_entries(c, 0, n);
    return 0;
}

// A list from the engine allocator, freed when it goes.
struct pool_list {
    gvm_mdb_link_ref* p;
    // Eight bytes is the size of one link reference. The allocation may fail, so users test p
    // before writing to it.
    explicit pool_list(int32_t n) : p(static_cast<gvm_mdb_link_ref*>(gvm_mdb_alloc(n * 8))) {}
    ~pool_list() { gvm_mdb_free(p); }
    pool_list(const pool_list&) = delete;
    pool_list& operator=(const pool_list&) = delete;
};

// Appends an entry with its references (and sub-list records) after making room.
const gvm_rp_link_cache_entry* append(gvm_rp_link_cache* c, uint32_t parcel, int32_t link, uint32_t word,
                                      const gvm_mdb_link_ref* refs, int32_t r, const gvm_rp_link_cache_sublist* subs,
                                      int32_t s) {
    // Nothing has been written at this point, so a refusal leaves no partial entry behind.
    if (make_room(c, r, s) != 0) return nullptr;
    // The counts have to be read after make_room, which may have removed entries and moved the end
    // of each area.
    usage u = used(c);
    gvm_rp_link_cache_entry& e = c->entries[u.entries];
    e = gvm_rp_link_cache_entry{word,
                                static_cast<uint16_t>(link),
                                0,
                                parcel,
                                s > 0 ? sublist_offset(u.sublists) : 0,
                                r > 0 ? ref_offset(u.refs) : 0};
    if (r > 0) std::memcpy(&c->refs[u.refs], refs, k_ref_size * static_cast<size_t>(r));
    for (int32_t k = 0; k < s; ++k) {
        gvm_rp_link_cache_sublist sub = subs[k];
        // The records came with reference indexes relative to this entry's first.
        if (sub.count > 0) sub.refs = ref_offset(u.refs + static_cast<int32_t>(sub.refs));
        c->sublists[u.sublists + k] = sub;
    }
    u.entries += 1;
    u.refs += r;
    u.sublists += s;
    set_used(c, u);
    // Points into the cache itself. It stays right only until entries are removed again, since
    // removal shifts the later ones down.
    return &e;
}

// Packs the first word of an entry: 3 references at level 4, complete, give 0x80040003. The count
// is cut to 16 bits so that it cannot reach the level field.
uint32_t entry_word(uint32_t count, int32_t level, bool complete) {
    return (count & 0xFFFF) | (static_cast<uint32_t>(level) << 16) | (complete ? GVM_RP_CACHE_COMPLETE : 0);
}

// Lists the level-4 links under the level-5 link, then expands them to level-1 references one
// after another into a single list. Mode 0 expands only the wanted level-4 link but still records
// the others, so the entry shows which parts are filled. The cache is touched only by the final
// append, so an error on the way leaves it as it was.
int32_t expand_level5(gvm_rp_link_cache* c, uint32_t parcel, int32_t link, int32_t mode, uint32_t level4_parcel,
                      int32_t level4_link, const gvm_rp_link_cache_entry** out) {
    const gvm_rp_expansion_scratch* lent = gvm_rp_lent_expansion_scratch();
    pool_list own(lent ? 0 : GVM_RP_SCRATCH_CACHE_BYTES / 8);
    // The level-4 list goes into the lent scratch area when there is one. Otherwise it uses an
    // allocation of the same byte size, which own frees on return.
    gvm_mdb_link_ref* level4 = lent ? reinterpret_cast<gvm_mdb_link_ref*>(lent->cache) : own.p;
    pool_list refs(k_over_cache);
    gvm_rp_link_cache_sublist* subs = static_cast<gvm_rp_link_cache_sublist*>(gvm_mdb_alloc(k_level_list * 16));
    struct free_subs {
        void* p;
        ~free_subs() { gvm_mdb_free(p); }
    } free_later{subs};
    // One test serves all three buffers, as the destructors release whichever were obtained.
    if (!level4 || !refs.p || !subs) return k_out_of_memory;
    int32_t n = 0;
    int32_t r = gvm_rp_expand_link_one_level(parcel, link, level4, k_level_list, &n);
    if (r != 0) return r;
    int32_t total = 0, filled = 0;
    for (int32_t i = 0; i < n; ++i) {
        const gvm_mdb_link_ref& l4 = level4[i];
        subs[i] = gvm_rp_link_cache_sublist{0, 0, l4.link, l4.end_flag, l4.direction, l4.parcel, 0};
        // Both parcel and link must match, because link numbers are only used together with their
        // parcel.
        if (mode == 0 && !(l4.parcel == level4_parcel && l4.link == level4_link)) continue;
        int32_t k = 0;
        // Each list is written behind the previous one and may use only the space that is left.
        r = gvm_rp_expand_link_down(l4.parcel, l4.link, refs.p + total, k_over_cache - total, &k);
        if (r != 0) return r;
        // Only the k references just written are turned; the lists of earlier level-4 links keep
        // their order.
        if (l4.end_flag == 1) gvm_rp_turn_link_list(refs.p + total, k);
        subs[i].count = static_cast<uint16_t>(k);
        // An index within this entry's own list, because the final position is not known until
        // append has made room.
        subs[i].refs = static_cast<uint32_t>(total);
        total += k;
        if (k > 0) ++filled;
    }
    // The working list holds one reference more than the cache, so a total of 1025 can occur and
    // is refused here.
    if (total > GVM_RP_CACHE_REFS) return -1;
    *out = append(c, parcel, link, entry_word(static_cast<uint32_t>(filled), 5, filled == n), refs.p, total, subs, n);
    return *out ? 0 : -1;
}

}  // namespace

int32_t gvm_rp_cache_entries_in_use(const gvm_rp_link_cache* c) { return c ? used(c).entries : 0; }
int32_t gvm_rp_cache_sublists_in_use(const gvm_rp_link_cache* c) { return c ? used(c).sublists : 0; }
int32_t gvm_rp_cache_refs_in_use(const gvm_rp_link_cache* c) { return c ? used(c).refs : 0; }
// All zero bytes is the valid empty state: the header then counts nothing in use and every offset
// reads as none.
void gvm_rp_clear_link_cache(gvm_rp_link_cache* c) {
    if (c) std::memset(c, 0, sizeof *c);
}

// Accepts only offsets that fall exactly on a reference: 6660 and 6668 are valid, 6664 is not. It
// checks against the area and not against the part in use, so the caller must also respect the
// count.
const gvm_mdb_link_ref* gvm_rp_cache_refs(const gvm_rp_link_cache* c, uint32_t offset) {
    if (!c || offset < k_refs_at || offset >= sizeof(gvm_rp_link_cache) || (offset - k_refs_at) % k_ref_size)
        return nullptr;
    return &c->refs[ref_index(offset)];
}

const gvm_rp_link_cache_sublist* gvm_rp_cache_sublists(const gvm_rp_link_cache* c, uint32_t offset) {
    // The reference area begins directly behind the sub-list records, so its start is the upper
    // bound here.
    if (!c || offset < k_sublists_at || offset >= k_refs_at || (offset - k_sublists_at) % k_sublist_size)
        return nullptr;
    return &c->sublists[sublist_index(offset)];
}

// The entry must be a pointer into this cache's own table, not a copy, because its index is
// derived from its address.
int32_t gvm_rp_cache_sublist_count(const gvm_rp_link_cache* c, const gvm_rp_link_cache_entry* entry) {
    if (!c || !entry || !entry->sublists) return 0;
    const int32_t i = static_cast<int32_t>(entry - c->entries);
    if (i < 0 || i >= used(c).entries) return 0;
    return extent_of(c, i).sublists;
}

// Returns the oldest match even if it is only partly expanded, so a caller that needs a certain
// level-1 link has to test the entry with gvm_rp_cached_entry_covers.
const gvm_rp_link_cache_entry* gvm_rp_find_cached_link(const gvm_rp_link_cache* c, uint32_t parcel, int32_t link) {
    if (!c) return nullptr;
    const usage u = used(c);
    for (int32_t i = 0; i < u.entries; ++i)
        if (c->entries[i].parcel == parcel && c->entries[i].link == link) return &c->entries[i];
    return nullptr;
}

// Decides whether a possibly incomplete entry is good enough for one level-1 link. Levels 1 and 2
// hold a single reference to the link itself and always pass, while level 4 passes as soon as it
// holds references; neither case compares the level-1 link.
int32_t gvm_rp_cached_entry_covers(const gvm_rp_link_cache* c, const gvm_rp_link_cache_entry* entry,
                                   uint32_t level1_parcel, const gvm_mdb_road_link& level1) {
    if (!entry) return 0;
    switch (gvm_rp_cache_level(*entry)) {
        case 1:
        case 2:
            return 1;
        case 4:
            return gvm_rp_cache_count(*entry) > 0 ? 1 : 0;
        case 5: {
            // A level-5 entry is checked by way of the level-4 link above the level-1 link, found
            // from the grid parcel and the link's own level4 number. Its sub-list must have been
            // filled, since an unexpanded one is recorded with count 0.
            const uint32_t p4 = gvm_mdb_grid_parcel_at_level(level1_parcel, 4);
            const gvm_rp_link_cache_sublist* s = gvm_rp_cache_sublists(c, entry->sublists);
            const int32_t n = gvm_rp_cache_sublist_count(c, entry);
            for (int32_t k = 0; s && k < n; ++k)
                if (s[k].parcel == p4 && s[k].link == level1.level4 && s[k].count > 0) return 1;
            return 0;
        }
        default:
            return 0;
    }
}

// Serves the link from the cache if an entry suffices, otherwise expands it by its level and
// appends the result. Adding an entry may remove or shift others, so entry pointers from earlier
// calls must not be kept across this one.
int32_t gvm_rp_get_expanded_link(gvm_rp_link_cache* c, uint32_t parcel, int32_t link, int32_t mode,
                                 uint32_t level1_parcel, int32_t level1_link, const gvm_rp_link_cache_entry** entry) {
    if (entry) *entry = nullptr;
    if (!c || !entry) return -1;
    gvm_mdb_road_link l1{};
    // The level-1 record is needed only in mode 0, to learn its level-4 link. In other modes it
    // stays zeroed and no link is read.
    if (mode == 0) {
        const int32_t r = gvm_loc_read_link(static_cast<int16_t>(level1_link), level1_parcel, &l1, 0, nullptr, nullptr);
        if (r != 0) return r;
    }
    const usage u = used(c);
    // The search goes on past an entry that does not suffice, because a link expanded in mode 0
    // for different level-1 links can have several partial entries.
    for (int32_t i = 0; i < u.entries; ++i) {
        const gvm_rp_link_cache_entry& e = c->entries[i];
        if (e.parcel != parcel || e.link != link) continue;
        // A complete entry serves either mode; a partial one serves only mode 0, and only if it
        // covers the wanted link.
        if ((e.word & GVM_RP_CACHE_COMPLETE) || (mode == 0 && gvm_rp_cached_entry_covers(c, &e, level1_parcel, l1))) {
            *entry = &e;
            return 0;
        }
    }
    const int32_t level = gvm_mdb_grid_level_of_id(parcel);
    if (level == 1 || level == 2) {
        // Links of these levels are not expanded further: the entry's only reference names the
        // link itself.
        const gvm_mdb_link_ref self{static_cast<uint16_t>(link), 0, static_cast<uint8_t>(level), parcel};
        *entry = append(c, parcel, link, entry_word(1, level, true), &self, 1, nullptr, 0);
        return *entry ? 0 : -1;
    }
    if (level == 4) {
        pool_list refs(k_over_cache);
        if (!refs.p) return k_out_of_memory;
        int32_t n = 0;
        const int32_t r = gvm_rp_expand_level4_link(parcel, link, refs.p, k_over_cache, &n);
        if (r != 0) return r;
        // A count of 1025 shows that the list is longer than the cache can hold.
        if (n > GVM_RP_CACHE_REFS) return -1;
        *entry = append(c, parcel, link, entry_word(static_cast<uint32_t>(n), 4, true), refs.p, n, nullptr, 0);
        return *entry ? 0 : -1;
    }
    if (level == 5)
        return expand_level5(c, parcel, link, mode, gvm_mdb_grid_parcel_at_level(level1_parcel, 4), l1.level4, entry);
    return -1;
}
