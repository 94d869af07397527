#pragma once
// The route-link ring: the route ahead of the car as level-1 links in
// travel order, kept in 500 slots used circularly inside the guidance
// state.  Live entries run from the front (the car's link) to the entry
// before the write position; the entries behind the front are history a
// walk backward can still reach.  At least 32 of them are kept: a push into
// a full ring takes the oldest history slot only while more than 32 remain.
//
// Entries are handed out as pointers into the slots ("none" is null); the
// walks accept only pointers to the ring's own slots.
#include <cstdint>

#include "engine/nav/guidance/guidance_state.h"

struct gvm_app_context;

constexpr int16_t GVM_RG_RING_KEPT_HISTORY = 32;

// Clears the ring header and the leg progress records of the context's
// guidance state, every position at slot 0.  1 without a guidance state, else 0.
int32_t gvm_rg_ring_reset(gvm_app_context* ctx);
// Appends a copy of the entry and adds its length and travel time to the
// totals; 0, or -1 when refused (500 live entries, or a full ring whose
// history holds 32 entries or fewer) or without ring or entry.
int32_t gvm_rg_ring_push(gvm_rg_ring* ring, const gvm_rg_ring_entry* entry);
// Drops the front entry into history, taking its length and time off the
// totals; 0, or -1 when the ring is empty.
int32_t gvm_rg_ring_pop_front(gvm_rg_ring* ring);
// Drops the last live entry (it becomes a free slot again), taking its
// length and time off the totals; 0, or -1 when the ring is empty.
int32_t gvm_rg_ring_pop_back(gvm_rg_ring* ring);

gvm_rg_ring_entry* gvm_rg_ring_front(gvm_rg_ring* ring);
gvm_rg_ring_entry* gvm_rg_ring_last(gvm_rg_ring* ring);
// The following entry; none after the last live entry, for a slot that
// holds neither history nor a live entry, or when the ring is empty.
gvm_rg_ring_entry* gvm_rg_ring_next(gvm_rg_ring* ring, const gvm_rg_ring_entry* entry);
// The preceding entry, stepping back into history; none at the history
// start, for a free slot, or when the ring is empty.
gvm_rg_ring_entry* gvm_rg_ring_prev(gvm_rg_ring* ring, const gvm_rg_ring_entry* entry);
// Live entry number index from the front (0 the front); none outside
// 0..live count - 1.
gvm_rg_ring_entry* gvm_rg_ring_at(gvm_rg_ring* ring, int16_t index);
// The entry's index from the front; -1 for history, a free slot, a pointer
// outside the slots, or an empty ring.
int16_t gvm_rg_ring_index_of(const gvm_rg_ring* ring, const gvm_rg_ring_entry* entry);
// The first live entry at or after start (a negative start counts as 0)
// of that parcel and link and, unless direction is -1, that direction; -1
// when none.
int16_t gvm_rg_ring_find_link(const gvm_rg_ring* ring, int16_t start, uint32_t parcel, uint32_t link,
                              int32_t direction);
// From the entry at index forward, the first of link kind 1, 2 or 6 (a
// named road): its parcel and link (either out may be null).  -1 without a
// guidance state, for an index outside the live entries, or when none follows.
int32_t gvm_rg_get_named_road_ahead(gvm_app_context* ctx, int16_t index, uint32_t* parcel, uint16_t* link);

// The live entries' lengths and travel times summed afresh.
void gvm_rg_ring_recount(const gvm_rg_ring* ring, int32_t* length, uint32_t* time);

// What other modules read of guidance: the state (1 without a context or
// out pointer, else 0), a live entry by index and the entry after one
// (none without a state).
int32_t gvm_rg_get_guidance_state(gvm_app_context* ctx, void** out);
const gvm_rg_ring_entry* gvm_rg_get_ring_entry(const void* guidance_state, int32_t index);
const gvm_rg_ring_entry* gvm_rg_next_ring_entry(const void* guidance_state, const gvm_rg_ring_entry* entry);
