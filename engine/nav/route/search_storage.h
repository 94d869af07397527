#pragma once
// The search storage of one stage: the planner arena (bump allocation, all
// reset at once), the node cache of loaded parcels with their label arrays,
// and the node heap of open labels.
#include <cstdint>

#include "engine/nav/route/planner_records.h"

struct gvm_app_context;
struct gvm_road_net_view;

// Arena: n bytes (rounded up to 4) at *offset; 0, or GVM_RP_BUFFER_TOO_SMALL.
int32_t gvm_rp_arena_alloc(gvm_rp_planner& p, uint32_t bytes, uint32_t* offset);
// n labels: 0; -1 when n < 1; GVM_RP_BUFFER_TOO_SMALL (offset 0) when the arena is full.
int32_t gvm_rp_alloc_labels(gvm_rp_planner& p, int32_t n, uint32_t* offset);

// Node cache.
constexpr int32_t gvm_rp_cache_slot(uint32_t parcel) { return static_cast<int32_t>(parcel & 63); }
int32_t gvm_rp_cached_parcel_count(const gvm_rp_planner& p);
// The slot holding a parcel, -1 for none (ids 0 and -1 are never cached).
int32_t gvm_rp_find_cached_slot(const gvm_rp_planner& p, uint32_t parcel);
gvm_rp_cache_entry* gvm_rp_find_cached_parcel(gvm_rp_planner& p, uint32_t parcel);
// The parcel's slot: an existing one, its reused flag set, or a new one with
// unseen labels; -1 for ids 0 and -1, a full cache or a full arena.
int32_t gvm_rp_cache_parcel(gvm_rp_planner& p, uint32_t parcel, int32_t label_count);
void gvm_rp_clear_node_cache(gvm_rp_planner& p);
// The label array of a slot (null when free) and one label by reference.
gvm_rp_label* gvm_rp_labels(gvm_rp_planner& p, int32_t slot);
gvm_rp_label* gvm_rp_label_at(gvm_rp_planner& p, uint32_t ref);

// Opens the road-network core block of a parcel into the view.
int32_t gvm_rp_open_core_block(uint32_t parcel, gvm_road_net_view& view);
// Loads a parcel for a stage: its block open in the view and its slot.  A
// parcel seen for the first time gets the request's link penalties.  0; the
// block's error; GVM_RP_BUFFER_TOO_SMALL past the stage's parcel limit, with
// the cache or the arena full.  The parcel is cached under the id the block
// answers with (a level-1 cell of an unsplit level-2 cell is its combined
// parcel).
int32_t gvm_rp_load_parcel(gvm_app_context* ctx, int16_t level, uint32_t parcel, uint32_t stage,
                           gvm_road_net_view& view, int32_t* slot);

// Node heap.  Keys are unsigned (cost plus estimate, held to 32 bits); an
// equal key never passes its parent, and of two equal children the left
// one rises.
void gvm_rp_heap_init(gvm_rp_heap& heap, gvm_rp_heap_entry* entries, uint32_t capacity);
// Pushes a label with its cost now: 0, or GVM_RP_HEAP_FULL when the arena
// has no room for a larger heap.
int32_t gvm_rp_heap_push(gvm_rp_planner& p, uint32_t ref, uint32_t estimate);
// The open label of smallest key: 0, or -1 when none is left.  Entries of
// labels that were closed or re-keyed since their push are dropped.
int32_t gvm_rp_heap_pop(gvm_rp_planner& p, gvm_rp_heap_entry* out);
// The label's cost fell: it is pushed again under its new key.
int32_t gvm_rp_heap_decrease(gvm_rp_planner& p, uint32_t ref, uint32_t estimate);
void gvm_rp_heap_sift_up(gvm_rp_heap& heap, uint32_t index);
void gvm_rp_heap_sift_down(gvm_rp_heap& heap, uint32_t index, uint32_t last);
// Plain removal of the top entry: 0, or -1 when empty (no label is read).
int32_t gvm_rp_heap_take(gvm_rp_heap& heap, gvm_rp_heap_entry* out);
