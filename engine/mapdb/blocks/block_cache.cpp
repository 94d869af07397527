// Entry table, sorted index, ranking, reserving and compaction of the block
// cache.  The entry table lists the cache's pool blocks in address order at
// the pool's low end, so neighbours in the table are neighbours in memory:
// that is what lets compaction merge a released block with the next one and
// slide unreferenced data down.
#include "engine/mapdb/blocks/block_cache.h"

#include <climits>
#include <cstring>

#include "engine/base/mem_pool.h"

namespace {

// Rounds up to a multiple of 4: 10 gives 12, 12 stays 12.
constexpr uint32_t round4(uint32_t n) { return (n + 3u) & ~3u; }

// Bytes of an entry's pool block: a released entry's size is its block's,
// a live entry's block is its data rounded up to the pool's 4-byte step.
uint32_t mem(const gvm_mdb_cache_entry& e) { return e.released ? e.size : round4(e.size); }

int32_t compare_key(const gvm_mdb_cache_entry& e, uint32_t id, int32_t kind) {
    // Plain unsigned order: a difference taken in 32 bits would not order
    // ids more than 2^31 apart consistently.
    if (e.parcel_id != id) return e.parcel_id < id ? -1 : 1;
    if (e.kind != kind) return e.kind < kind ? -1 : 1;
    return 0;
}

// Position of (id, kind) in the sorted index, or where it belongs.
int32_t sorted_search(const gvm_mdb_state* s, uint32_t id, int32_t kind, bool* found) {
    // Half-open range [lo, hi): when the key is absent, lo ends on the first larger key, which is
    // where sorted_insert has to put the new one.
    int32_t lo = 0;
    int32_t hi = s->cache_sorted_count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t c = compare_key(s->cache[s->cache_sorted[static_cast<size_t>(mid)]], id, kind);
        if (c == 0) {
            *found = true;
            return mid;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    *found = false;
    return lo;
}

void renumber_positions(gvm_mdb_state* s, int32_t from) {
    for (int32_t p = from; p < s->cache_sorted_count; ++p)
        s->cache[s->cache_sorted[static_cast<size_t>(p)]].sorted_pos = static_cast<uint32_t>(p);
}

// The array needs one free element. All entries from pos on have moved, so their sorted_pos is
// written anew.
void sorted_insert(gvm_mdb_state* s, int32_t pos, uint32_t entry) {
    auto* a = s->cache_sorted.data();
    std::memmove(a + pos + 1, a + pos, sizeof(uint32_t) * static_cast<size_t>(s->cache_sorted_count - pos));
    a[pos] = entry;
    s->cache_sorted_count += 1;
    renumber_positions(s, pos);
}

// Takes a live entry out of the sorted index; it keeps its memory.
void unindex(gvm_mdb_state* s, uint32_t entry) {
    gvm_mdb_cache_entry& e = s->cache[entry];
    // sorted_pos is only a shortcut: it is checked against the index, and a stale value falls back
    // to a full scan.
    int32_t pos = static_cast<int32_t>(e.sorted_pos);
    if (pos >= s->cache_sorted_count || s->cache_sorted[static_cast<size_t>(pos)] != entry) {
        pos = -1;
        for (int32_t p = 0; p < s->cache_sorted_count; ++p)
            if (s->cache_sorted[static_cast<size_t>(p)] == entry) pos = p;
    }
    if (pos >= 0) {
        auto* a = s->cache_sorted.data();
        std::memmove(a + pos, a + pos + 1, sizeof(uint32_t) * static_cast<size_t>(s->cache_sorted_count - pos - 1));
        s->cache_sorted_count -= 1;
        renumber_positions(s, pos);
    }
    // mem() takes a released entry's size as its block's size, so a caller that keeps the entry
    // rounds e.size up to 4 before coming here. Otherwise the adjacency test in the compaction
    // would miss the next block.
    e.released = 1;
}

// Opens table slot i (entries i.. move up one).
void open_slot(gvm_mdb_state* s, int32_t i) {
    // Needs a free slot in the table. Slot i still holds its old contents afterwards, and the
    // caller has to overwrite it.
    std::memmove(&s->cache[i + 1], &s->cache[i], sizeof(gvm_mdb_cache_entry) * static_cast<size_t>(s->cache_count - i));
    s->cache_count += 1;
    // The index stores slot numbers, so those at or above i follow their entries: after opening
    // slot 3, a stored 3 becomes 4 and a stored 2 stays.
    for (int32_t p = 0; p < s->cache_sorted_count; ++p)
        if (s->cache_sorted[static_cast<size_t>(p)] >= static_cast<uint32_t>(i))
            s->cache_sorted[static_cast<size_t>(p)] += 1;
    s->cache_changes = static_cast<uint16_t>(s->cache_changes + 1);
}

// Drops table slot i, which must be out of the sorted index.
void drop_slot(gvm_mdb_state* s, int32_t i) {
    std::memmove(&s->cache[i], &s->cache[i + 1],
                 sizeof(gvm_mdb_cache_entry) * static_cast<size_t>(s->cache_count - i - 1));
    s->cache_count -= 1;
    // A stored i would not be changed here and would then name the entry that moved into the slot,
    // which is why slot i has to be unindexed first.
    for (int32_t p = 0; p < s->cache_sorted_count; ++p)
        if (s->cache_sorted[static_cast<size_t>(p)] > static_cast<uint32_t>(i))
            s->cache_sorted[static_cast<size_t>(p)] -= 1;
    s->cache_changes = static_cast<uint16_t>(s->cache_changes + 1);
}

void key_entry(gvm_mdb_state* s, int32_t i, uint32_t id, int32_t kind, uint32_t data_size) {
    gvm_mdb_cache_entry& e = s->cache[i];
    e.parcel_id = id;
    e.kind = static_cast<int8_t>(kind);
    e.released = 0;
    e.refs = 0;
    // The exact data size is kept, not the rounded one; mem() does the rounding for live entries.
    e.size = data_size;
    e.flags = 0;
    bool found = false;
    // Entry i is not in the index yet, so the search does not meet the entry just written.
    const int32_t pos = sorted_search(s, id, kind, &found);
    sorted_insert(s, pos, static_cast<uint32_t>(i));
}

int32_t gap(const gvm_mdb_state* s) { return gvm_sys_pool_gap_size(s->pool); }

bool full(const gvm_mdb_state* s) { return s->cache_count >= s->cache_capacity; }

// Takes scratch and data as new pool blocks. The scratch comes first, and if the data block then
// fails it is given back, so a failure leaves both pool and table as they were.
gvm_mdb_cache_entry* fresh_entry(gvm_mdb_state* s, uint32_t id, int32_t kind, uint32_t d, uint32_t scratch_size,
                                 uint8_t** data, uint8_t** scratch, int32_t* own) {
    if (full(s)) return nullptr;
    int32_t err = 0;
    auto* sc = static_cast<uint8_t*>(
        gvm_sys_pool_alloc(s->pool, static_cast<int32_t>(scratch_size), 1, GVM_CACHE_TAG_DATA, &err));
    if (!sc) return nullptr;
    auto* block = static_cast<uint8_t*>(
        gvm_sys_pool_alloc(s->pool, static_cast<int32_t>(round4(d)), 0, GVM_CACHE_TAG_DATA, &err));
    if (!block) {
        gvm_sys_pool_free(s->pool, sc, GVM_CACHE_TAG_DATA);
        return nullptr;
    }
    // Appending keeps the table in address order only as long as the pool places the new data
    // block above those of the earlier entries.
    const int32_t i = s->cache_count;
    s->cache[i] = gvm_mdb_cache_entry{};
    s->cache[i].data = block;
    s->cache_count += 1;
    key_entry(s, i, id, kind, d);
    *data = block;
    *scratch = sc;
    *own = 1;
    return &s->cache[i];
}

// Reuses released entry i for d data bytes; the rest of its memory becomes
// a released entry i + 1, which may carry the scratch.
gvm_mdb_cache_entry* reuse_entry(gvm_mdb_state* s, int32_t i, uint32_t id, int32_t kind, uint32_t d,
                                 uint32_t scratch_size, bool scratch_inside, uint8_t** data, uint8_t** scratch,
                                 int32_t* own) {
    // Example: 10 data bytes and 20 scratch bytes in a released block of 64. d4 is 12, the split
    // leaves a released entry of 52 bytes behind it, and with scratch_inside the scratch starts
    // there with own 0. The entry itself then records size 10.
    const uint32_t d4 = round4(d);
    const uint32_t block = s->cache[i].size;
    // Splitting needs one more table slot; an exact fit does not, so it works even with a full
    // table.
    if (block < d4 || (block > d4 && full(s))) return nullptr;
    uint8_t* sc = nullptr;
    // Taken before the split, so that a failure here leaves the released entry untouched.
    if (!scratch_inside) {
        int32_t err = 0;
        sc = static_cast<uint8_t*>(
            gvm_sys_pool_alloc(s->pool, static_cast<int32_t>(scratch_size), 1, GVM_CACHE_TAG_DATA, &err));
        if (!sc) return nullptr;
    }
    if (block > d4) {
        uint8_t* rest = static_cast<uint8_t*>(
            gvm_sys_pool_split_block(s->pool, s->cache[i].data, static_cast<int32_t>(d4), GVM_CACHE_TAG_DATA));
        if (!rest) {
            if (sc) gvm_sys_pool_free(s->pool, sc, GVM_CACHE_TAG_DATA);
            return nullptr;
        }
        open_slot(s, i + 1);
        gvm_mdb_cache_entry& r = s->cache[i + 1];
        r = gvm_mdb_cache_entry{};
        // UINT32_MAX marks a hole without a key; gvm_mdb_cache_insert refuses that id, so it
        // cannot clash with a real entry.
        r.parcel_id = UINT32_MAX;
        r.released = 1;
        r.data = rest;
        r.size = block - d4;
        s->cache[i].size = d4;
    }
    if (scratch_inside) {
        if (i + 1 >= s->cache_count || !s->cache[i + 1].released || s->cache[i + 1].size < scratch_size)
            return nullptr;  // the entry stays released; its memory was only split
        // This memory still belongs to a released entry without references, so the scratch holds
        // only until the next reserve or compaction, which may reuse or move it.
        sc = s->cache[i + 1].data;
    }
    key_entry(s, i, id, kind, d);
    *data = s->cache[i].data;
    *scratch = sc;
    *own = scratch_inside ? 0 : 1;
    return &s->cache[i];
}

// The walk of one reserve pass over the ranked entries: releases
// unreferenced entries until enough would be free, then compacts.
void release_pass(gvm_mdb_state* s, uint32_t need, uint32_t margin, uint32_t asked) {
    // Two shortages are handled: too few bytes, or no free table slot. With a full table the walk
    // goes on after enough bytes are found, until at least four entries were released in this pass
    // or the ranking ends.
    const bool was_full = full(s);
    uint64_t freed = static_cast<uint32_t>(gap(s));
    uint64_t counted = was_full ? freed : 0;
    int32_t released_now = 0;
    // Each later pass asks for more, since asked has grown by need: for need 40000 and margin
    // 65536 the target is 105536 in the first pass and 110536 in the second.
    const uint64_t enough = uint64_t{margin} + asked / 8 + need;
    for (int32_t k = 0; k < s->cache_count; ++k) {
        if (freed >= enough) {
            if (!was_full) {
                gvm_mdb_cache_compact(s, need);
                return;
            }
            if (released_now > 3) break;
        }
        const uint32_t j = s->cache_order[k];
        if (j >= static_cast<uint32_t>(s->cache_count)) break;
        gvm_mdb_cache_entry& e = s->cache[j];
        // A referenced entry is in use by a caller and must keep its data.
        if (e.refs >= 1) continue;
        if (!e.released) {
            e.size = round4(e.size);
            unindex(s, j);
            released_now += 1;
        }
        // Entries released earlier count too, as the compaction can gather their memory as well.
        freed += mem(e);
        if (was_full) counted += mem(e);
    }
    // For a full table the sum counted is passed instead of need, so that the compaction does not
    // stop at the first hole big enough for the request but goes on merging holes, which is what
    // frees slots.
    const uint64_t wanted = was_full ? counted : need;
    gvm_mdb_cache_compact(s, static_cast<uint32_t>(wanted > UINT32_MAX ? UINT32_MAX : wanted));
}

}  // namespace

// Finds live entries only, since released ones are out of the index. The pointer refers to a table
// slot and holds only until slots shift, which reserving or compacting can cause even for
// referenced entries.
gvm_mdb_cache_entry* gvm_mdb_cache_find(gvm_mdb_state* state, uint32_t parcel_id, int32_t kind) {
    if (!state || !state->cache) return nullptr;
    bool found = false;
    const int32_t pos = sorted_search(state, parcel_id, kind, &found);
    return found ? &state->cache[state->cache_sorted[static_cast<size_t>(pos)]] : nullptr;
}

// Drops one reference; the data stays indexed and can be found again until its room is needed. A
// missing entry or a count already at 0 is also answered with GVM_MDB_OK.
int32_t gvm_mdb_cache_release(gvm_mdb_state* state, uint32_t parcel_id, int32_t kind) {
    gvm_mdb_cache_entry* e = gvm_mdb_cache_find(state, parcel_id, kind);
    if (e && e->refs >= 1) e->refs = static_cast<int16_t>(e->refs - 1);
    return GVM_MDB_OK;
}

// Turns the entry into a released hole at once, whatever its reference count, so its data can no
// longer be found. The memory returns to the pool only with a later compaction.
void gvm_mdb_cache_give_up(gvm_mdb_state* state, gvm_mdb_cache_entry* entry) {
    if (!state || !entry) return;
    const auto i = static_cast<uint32_t>(entry - state->cache);
    if (!entry->released) {
        entry->size = round4(entry->size);
        unindex(state, i);
    }
    entry->refs = 0;
}

void gvm_mdb_cache_rank(gvm_mdb_state* state, uint32_t clock) {
    const int32_t n = state->cache_count;
    for (int32_t i = 0; i < n; ++i) {
        gvm_mdb_cache_entry& e = state->cache[i];
        // Released entries come first, then live ones from the longest unused to the latest. The
        // unsigned difference survives a wrap of the clock: clock 5 with use_clock 0xFFFFFFFE
        // gives 7.
        e.rank = e.released ? INT32_MAX : static_cast<int32_t>(clock - e.use_clock);
        state->cache_order[i] = static_cast<uint32_t>(i);
    }
    // Neighbour exchanges keep ties in table order.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int32_t i = 0; i + 1 < n; ++i) {
            uint32_t& a = state->cache_order[i];
            uint32_t& b = state->cache_order[i + 1];
            if (state->cache[a].rank < state->cache[b].rank) {
                std::swap(a, b);
                swapped = true;
            }
        }
    }
}

// Moves holes up through the table by sliding unreferenced data down over them, merging holes that
// meet, and finally gives those at the end back to the pool. It stops early at a hole of at least
// wanted bytes. Data pointers of unreferenced entries may be invalid afterwards; referenced data
// stays in place, although its table slot may change.
void gvm_mdb_cache_compact(gvm_mdb_state* s, uint32_t wanted) {
    for (int32_t i = 0; i < s->cache_count; ++i) {
        gvm_mdb_cache_entry& e = s->cache[i];
        if (e.refs > GVM_CACHE_MAX_REFS) e.refs = 0;
        if (e.released && e.refs > 0 && e.parcel_id == UINT32_MAX) e.refs = 0;
    }
    int32_t i = 0;
    while (i < s->cache_count - 1) {
        gvm_mdb_cache_entry& e = s->cache[i];
        gvm_mdb_cache_entry& n = s->cache[i + 1];
        // The hole is left where it is for gvm_mdb_cache_reserve to reuse, which saves moving the
        // data above it.
        if (e.released && e.size >= wanted) break;
        if (!e.data) {
            if (!e.released) unindex(s, static_cast<uint32_t>(i));
            drop_slot(s, i);
            continue;
        }
        // Only a released entry can take in its neighbour, and only if that one is unreferenced
        // and starts exactly where the hole ends. Otherwise the hole stays, and the walk goes on
        // with the next entry.
        if (!e.released || n.size < 1 || n.refs > 0 || !n.data || e.data + e.size != n.data) {
            ++i;
            continue;
        }
        void* merged = nullptr;
        int32_t merged_size = 0;
        if (gvm_sys_pool_merge_block(s->pool, e.data, GVM_CACHE_TAG_MOVED, &merged, &merged_size) != GVM_POOL_OK ||
            merged != e.data || static_cast<uint32_t>(merged_size) != e.size + mem(n)) {
            ++i;
            continue;
        }
        s->cache_changes = static_cast<uint16_t>(s->cache_changes + 1);
        // Two holes become one; i stays, so that the larger hole is tried against its new
        // neighbour.
        if (n.released) {
            e.size += n.size;
            drop_slot(s, i + 1);
            continue;
        }
        // Slide n's data down; the hole moves up behind it.
        std::memmove(e.data, n.data, n.size);
        // Both entries are copied first, because e and n refer to the very slots overwritten
        // below. Example: a hole of 16 at offset 100 followed by 10 bytes of data at 116 gives
        // data at 100 in a block of 12 and the hole of 16 at 112.
        gvm_mdb_cache_entry moved = n;
        moved.data = e.data;
        gvm_mdb_cache_entry hole = e;
        hole.data = e.data + mem(n);
        gvm_sys_pool_split_block(s->pool, moved.data, static_cast<int32_t>(mem(moved)), GVM_CACHE_TAG_MOVED);
        s->cache[i] = moved;
        s->cache[i + 1] = hole;
        // The key order has not changed, only the slot number, so one index element is enough; the
        // hole is not indexed.
        s->cache_sorted[moved.sorted_pos] = static_cast<uint32_t>(i);
        ++i;
    }
    // Here the pool's gap grows. The index needs no update, since released entries are not in it
    // and no other slot moves.
    while (s->cache_count > 0 && s->cache[s->cache_count - 1].released) {
        gvm_mdb_cache_entry& e = s->cache[s->cache_count - 1];
        if (e.data) gvm_sys_pool_free(s->pool, e.data, GVM_CACHE_TAG_MOVED);
        s->cache_count -= 1;
        s->cache_changes = static_cast<uint16_t>(s->cache_changes + 1);
    }
}

// Finds room for data plus scratch, trying the cheapest way first: the free gap, then released
// entries, evicting and compacting between attempts. On success the entry is indexed but has no
// reference, so the caller must set refs before the next reserve. Null means that the sizes are
// invalid or too large, or that not enough could be freed, for example because entries are
// referenced.
gvm_mdb_cache_entry* gvm_mdb_cache_reserve(gvm_mdb_state* s, uint32_t parcel_id, int32_t kind, int32_t data_size,
                                           int32_t stored_size, uint8_t** data, uint8_t** scratch, uint32_t age,
                                           int32_t* scratch_own) {
    uint8_t* dummy_data = nullptr;
    uint8_t* dummy_scratch = nullptr;
    int32_t dummy_own = 0;
    if (!data) data = &dummy_data;
    if (!scratch) scratch = &dummy_scratch;
    if (!scratch_own) scratch_own = &dummy_own;
    *data = *scratch = nullptr;
    *scratch_own = 0;
    if (!s || !s->pool || !s->cache || data_size < 1 || stored_size < 1) return nullptr;
    // Summed in 64 bits so that two large sizes cannot wrap round to a small need.
    const uint64_t need64 =
        uint64_t{round4(static_cast<uint32_t>(data_size))} + round4(static_cast<uint32_t>(stored_size));
    if (need64 >= s->pool_size) return nullptr;
    const auto d = static_cast<uint32_t>(data_size);
    const auto sc = static_cast<uint32_t>(stored_size);
    const auto need = static_cast<uint32_t>(need64);
    const auto g0 = static_cast<uint32_t>(gap(s));
    // A gap under 81 percent of need is added to the margin, which cancels its share in
    // release_pass: with need 100000 and gap 80000, enough is 245536, and the released entries
    // alone must bring 165536. With gap 81000 the margin stays 65536.
    const uint32_t margin = 65536u + (uint64_t{g0} * 100 / need < 81 ? g0 : 0u);
    uint32_t asked = 0;
    for (int32_t pass = 0; pass < 9; ++pass) {
        if (static_cast<uint32_t>(gap(s)) >= need && !full(s))
            return fresh_entry(s, parcel_id, kind, d, sc, data, scratch, scratch_own);
        gvm_mdb_cache_rank(s, age);
        release_pass(s, need, margin, asked);
        asked += need;
        if (static_cast<uint32_t>(gap(s)) >= need && !full(s))
            return fresh_entry(s, parcel_id, kind, d, sc, data, scratch, scratch_own);
        // First choice among the holes: one that holds data and scratch together, which leaves the
        // gap untouched but needs a slot for the remainder.
        for (int32_t i = 0; i < s->cache_count; ++i) {
            const gvm_mdb_cache_entry& e = s->cache[i];
            if (e.released && e.refs < 1 && e.data && e.size >= round4(d) + round4(sc) && !full(s))
                return reuse_entry(s, i, parcel_id, kind, d, sc, true, data, scratch, scratch_own);
        }
        // Otherwise the hole holds only the data, and the scratch has to fit into the gap.
        for (int32_t i = 0; i < s->cache_count; ++i) {
            const gvm_mdb_cache_entry& e = s->cache[i];
            if (e.released && e.refs < 1 && e.data && e.size >= round4(d) && (e.size == round4(d) || !full(s)) &&
                static_cast<uint32_t>(gap(s)) >= round4(sc))
                return reuse_entry(s, i, parcel_id, kind, d, sc, false, data, scratch, scratch_own);
        }
    }
    return nullptr;
}

int32_t gvm_mdb_cache_make_room(gvm_mdb_state* s, int32_t n) {
    if (!s || !s->cache || n < 1) return 0;
    if (gap(s) > n) return 1;
    gvm_mdb_cache_rank(s, s->use_clock);
    if (s->cache_count == 0) {
        gvm_mdb_cache_compact(s, s->pool_size);
        return gap(s) >= n ? 1 : 0;
    }
    // Holes that already exist are not added to the estimate, so more may be evicted than strictly
    // needed.
    int64_t estimate = gap(s);
    for (int32_t k = 0; k < s->cache_count && estimate <= n; ++k) {
        const uint32_t j = s->cache_order[k];
        if (j >= static_cast<uint32_t>(s->cache_count)) return 0;
        gvm_mdb_cache_entry& e = s->cache[j];
        if (e.refs >= 1 || e.released) continue;
        e.size = round4(e.size);
        unindex(s, j);
        // The key is cleared as well, which makes the entry a plain hole.
        e.parcel_id = UINT32_MAX;
        estimate += e.size;
    }
    // Asking for the whole pool size keeps the compaction from stopping at a smaller hole. The
    // answer then comes from the real gap, because referenced entries can keep holes from reaching
    // the end.
    gvm_mdb_cache_compact(s, s->pool_size);
    return gap(s) >= n ? 1 : 0;
}

gvm_mdb_cache_entry* gvm_mdb_cache_insert(gvm_mdb_state* state, uint32_t id, int32_t kind, int32_t data_size,
                                          int32_t scratch_size, uint8_t** data, uint8_t** scratch,
                                          int32_t* scratch_own) {
    // Refusing a key that is already present keeps the index free of duplicates, which its search
    // relies on.
    if (!state || id == 0 || id == UINT32_MAX || gvm_mdb_cache_find(state, id, kind)) return nullptr;
    state->use_clock += 1;
    // The scratch size is raised to at least 1, because reserve rejects smaller sizes even when no
    // scratch is wanted.
    gvm_mdb_cache_entry* e = gvm_mdb_cache_reserve(state, id, kind, data_size, scratch_size < 1 ? 1 : scratch_size,
                                                   data, scratch, state->use_clock, scratch_own);
    if (e) {
        // The new entry starts with one reference held by the caller, which protects it from
        // eviction until gvm_mdb_cache_release.
        e->refs = 1;
        e->load_clock = e->use_clock = state->use_clock;
        e->flags = 16;
    }
    return e;
}

int32_t gvm_mdb_cache_get(gvm_mdb_state* state, uint32_t id, int32_t kind, gvm_mdb_cache_entry** out) {
    return gvm_mdb_cache_load(state, id, kind, out);
}
