/*
 * Keeps a circular buffer of route links with running length and time totals. Going round from
 * history_start, the slots hold history, then live entries from front, then free space from write,
 * so front lies history_count slots after history_start and write lies live_count slots after
 * front. Push and the pops move these borders and adjust the totals by the entry concerned.
 * Lookups turn a pointer into a slot, or an index into an offset from front, and test it against
 * the counts. The last functions give callers read-only access through an opaque state pointer.
 */
#include "engine/nav/guidance/route_ring.h"

#include <cstring>

#include "engine/base/records/app_records.h"

namespace {

// The remainder of a negative number is negative in C++, hence the second step: slot -1 gives -1,
// then 499, with 500 slots.
int16_t wrap(int32_t slot) {
    return static_cast<int16_t>(((slot % GVM_RG_RING_SIZE) + GVM_RG_RING_SIZE) % GVM_RG_RING_SIZE);
}

// The slot of a pointer into the ring's entries, -1 for any other pointer.
int32_t slot_of(const gvm_rg_ring* ring, const gvm_rg_ring_entry* entry) {
    if (!ring || !entry) return -1;
    // Compared as integers because the pointer may come from outside the array; the remainder test
    // refuses an address inside an entry.
    const auto a = reinterpret_cast<uintptr_t>(entry), b = reinterpret_cast<uintptr_t>(ring->entries);
    if (a < b || a >= b + sizeof ring->entries || (a - b) % sizeof(gvm_rg_ring_entry) != 0) return -1;
    return static_cast<int32_t>((a - b) / sizeof(gvm_rg_ring_entry));
}

// Distance of a slot from the history start, and the slots in use.
int32_t from_history_start(const gvm_rg_ring* ring, int32_t slot) { return wrap(slot - ring->history_start); }
int32_t used(const gvm_rg_ring* ring) { return ring->history_count + ring->live_count; }

}  // namespace

int32_t gvm_rg_ring_reset(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return 1;
    std::memset(&g->ring, 0, sizeof g->ring);
    return 0;
}

int32_t gvm_rg_ring_push(gvm_rg_ring* ring, const gvm_rg_ring_entry* entry) {
    if (!ring || !entry || ring->live_count >= GVM_RG_RING_SIZE) return -1;
    if (used(ring) >= GVM_RG_RING_SIZE) {
        // With 33 history and 467 live entries the oldest history slot is given up and the push
        // succeeds; at 32 and 468 it is refused.
        if (ring->history_count <= GVM_RG_RING_KEPT_HISTORY) return -1;
        ring->history_start = wrap(ring->history_start + 1);
        --ring->history_count;
    }
    ring->entries[ring->write] = *entry;
    ring->write = wrap(ring->write + 1);
    ++ring->live_count;
    ring->total_length += static_cast<int32_t>(gvm_rg_ring_length(*entry));
    ring->total_time += gvm_rg_ring_time(*entry);
    return 0;
}

int32_t gvm_rg_ring_pop_front(gvm_rg_ring* ring) {
    if (!ring || ring->live_count <= 0) return -1;
    const gvm_rg_ring_entry& e = ring->entries[ring->front];
    ring->total_length -= static_cast<int32_t>(gvm_rg_ring_length(e));
    ring->total_time -= gvm_rg_ring_time(e);
    ring->front = wrap(ring->front + 1);
    --ring->live_count;
    // The entry stays in its slot as the newest history, so popping the front frees no slot by
    // itself.
    ++ring->history_count;
    return 0;
}

int32_t gvm_rg_ring_pop_back(gvm_rg_ring* ring) {
    if (!ring || ring->live_count <= 0) return -1;
    // The write position is one past the last live entry, so it must step back before the entry is
    // read.
    ring->write = wrap(ring->write - 1);
    const gvm_rg_ring_entry& e = ring->entries[ring->write];
    ring->total_length -= static_cast<int32_t>(gvm_rg_ring_length(e));
    ring->total_time -= gvm_rg_ring_time(e);
    --ring->live_count;
    return 0;
}

gvm_rg_ring_entry* gvm_rg_ring_front(gvm_rg_ring* ring) { return gvm_rg_ring_at(ring, 0); }

gvm_rg_ring_entry* gvm_rg_ring_last(gvm_rg_ring* ring) {
    // An empty ring gives index -1, which the lookup refuses.
    return ring ? gvm_rg_ring_at(ring, static_cast<int16_t>(ring->live_count - 1)) : nullptr;
}

gvm_rg_ring_entry* gvm_rg_ring_next(gvm_rg_ring* ring, const gvm_rg_ring_entry* entry) {
    const int32_t s = slot_of(ring, entry);
    if (s < 0 || ring->live_count <= 0 || from_history_start(ring, s) >= used(ring)) return nullptr;
    const int16_t n = wrap(s + 1);
    // In a full ring the write position equals history_start, so this test also keeps the walk
    // from running round into the oldest history.
    return n == ring->write ? nullptr : &ring->entries[n];
}

gvm_rg_ring_entry* gvm_rg_ring_prev(gvm_rg_ring* ring, const gvm_rg_ring_entry* entry) {
    const int32_t s = slot_of(ring, entry);
    if (s < 0 || ring->live_count <= 0 || s == ring->history_start || from_history_start(ring, s) >= used(ring))
        return nullptr;
    return &ring->entries[wrap(s - 1)];
}

gvm_rg_ring_entry* gvm_rg_ring_at(gvm_rg_ring* ring, int16_t index) {
    if (!ring || index < 0 || index >= ring->live_count) return nullptr;
    return &ring->entries[wrap(ring->front + index)];
}

int16_t gvm_rg_ring_index_of(const gvm_rg_ring* ring, const gvm_rg_ring_entry* entry) {
    const int32_t s = slot_of(ring, entry);
    if (s < 0 || ring->live_count <= 0) return -1;
    // A history slot wraps to a large distance: front 10 and slot 8 give 498. Since history and
    // live entries together never exceed the ring size, that is never below live_count.
    const int16_t d = wrap(s - ring->front);
    return d < ring->live_count ? d : static_cast<int16_t>(-1);
}

int16_t gvm_rg_ring_find_link(const gvm_rg_ring* ring, int16_t start, uint32_t parcel, uint32_t link,
                              int32_t direction) {
    if (!ring) return -1;
    // The index counts from the current front, so it shifts by one with each front pop; passing
    // the result plus one as start finds the next match.
    for (int16_t i = start < 0 ? int16_t{0} : start; i < ring->live_count; ++i) {
        const gvm_rg_ring_entry& e = ring->entries[wrap(ring->front + i)];
        if (e.parcel == parcel && gvm_rg_ring_link(e) == link &&
            (direction == -1 || gvm_rg_ring_direction(e) == static_cast<uint32_t>(direction)))
            return i;
    }
    return -1;
}

int32_t gvm_rg_get_named_road_ahead(gvm_app_context* ctx, int16_t index, uint32_t* parcel, uint16_t* link) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || index < 0 || index >= g->ring.live_count) return -1;
    for (int16_t i = index; i < g->ring.live_count; ++i) {
        const gvm_rg_ring_entry& e = *gvm_rg_ring_at(&g->ring, i);
        const uint32_t kind = gvm_rg_ring_kind(e);
        // When no entry qualifies, the outputs keep their former values.
        if (kind != 1 && kind != 2 && kind != 6) continue;
        if (parcel) *parcel = e.parcel;
        if (link) *link = static_cast<uint16_t>(gvm_rg_ring_link(e));
        return 0;
    }
    return -1;
}

void gvm_rg_ring_recount(const gvm_rg_ring* ring, int32_t* length, uint32_t* time) {
    int32_t l = 0;
    uint32_t t = 0;
    // A null ring yields zero sums. The result matches the running totals only while live entries
    // keep the length and time they were pushed with.
    for (int16_t i = 0; ring && i < ring->live_count; ++i) {
        const gvm_rg_ring_entry& e = ring->entries[wrap(ring->front + i)];
        l += static_cast<int32_t>(gvm_rg_ring_length(e));
        t += gvm_rg_ring_time(e);
    }
    if (length) *length = l;
    if (time) *time = t;
}

int32_t gvm_rg_get_guidance_state(gvm_app_context* ctx, void** out) {
    if (!ctx || !out) return 1;
    *out = ctx->guidance_state;
    return 0;
}

const gvm_rg_ring_entry* gvm_rg_get_ring_entry(const void* guidance_state, int32_t index) {
    // The range is checked before narrowing, as 65536 would otherwise become 0 and return the
    // front entry.
    if (!guidance_state || index < INT16_MIN || index > INT16_MAX) return nullptr;
    auto* g = static_cast<gvm_rg_state*>(const_cast<void*>(guidance_state));
    return gvm_rg_ring_at(&g->ring, static_cast<int16_t>(index));
}

const gvm_rg_ring_entry* gvm_rg_next_ring_entry(const void* guidance_state, const gvm_rg_ring_entry* entry) {
    if (!guidance_state) return nullptr;
    auto* g = static_cast<gvm_rg_state*>(const_cast<void*>(guidance_state));
    return gvm_rg_ring_next(&g->ring, entry);
}
