// The planner arena, the node cache of loaded parcels and the parcel load
// of a stage.
#include <algorithm>

#include "engine/mapdb/roads/road_net_view.h"
#include "engine/nav/route/link_cost.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_state.h"
#include "engine/nav/route/search_storage.h"

// Hands out label memory for the parcels a search opens and finds it again by parcel id or by a
// packed label reference. gvm_rp_load_parcel ties the steps together: it opens the block, takes
// the id the block reports, gets a cache slot with a label array from the arena and applies link
// penalties on the first load. Arena memory is never given back piece by piece, so the offsets in
// the cache entries hold until the arena is reset or released.
int32_t gvm_rp_arena_alloc(gvm_rp_planner& p, uint32_t bytes, uint32_t* offset) {
    // Rounds up to a multiple of 4 in 64 bits: 5 becomes 8, and a size near UINT32_MAX cannot wrap
    // to a small one.
    const uint64_t need = (uint64_t{bytes} + 3) & ~uint64_t{3};
    if (!p.arena || p.arena_used + need > p.arena_size) {
        // Offset 0 is also the first valid offset, so callers must go by the result.
        if (offset) *offset = 0;
        return GVM_RP_BUFFER_TOO_SMALL;
    }
    if (offset) *offset = p.arena_used;
    p.arena_used += static_cast<uint32_t>(need);
    p.stats.arena_high = std::max(p.stats.arena_high, p.arena_used);
    return GVM_RP_OK;
}

int32_t gvm_rp_alloc_labels(gvm_rp_planner& p, int32_t n, uint32_t* offset) {
    if (n < 1) return GVM_RP_FAILED;
    return gvm_rp_arena_alloc(p, static_cast<uint32_t>(n) * sizeof(gvm_rp_label), offset);
}

int32_t gvm_rp_cached_parcel_count(const gvm_rp_planner& p) { return p.cache.cached; }

// Parcels 5 and 69 share home slot 5, so whichever came second is found in the overflow run. Id 0
// is refused because it marks a free slot and would match an empty one.
int32_t gvm_rp_find_cached_slot(const gvm_rp_planner& p, uint32_t parcel) {
    if (parcel == 0 || parcel == UINT32_MAX) return -1;
    const int32_t home = gvm_rp_cache_slot(parcel);
    if (p.cache.entries[home].parcel == parcel) return home;
    for (int32_t i = 0; i < p.cache.overflow; ++i)
        if (p.cache.entries[GVM_RP_CACHE_HOME + i].parcel == parcel) return GVM_RP_CACHE_HOME + i;
    return -1;
}

gvm_rp_cache_entry* gvm_rp_find_cached_parcel(gvm_rp_planner& p, uint32_t parcel) {
    const int32_t slot = gvm_rp_find_cached_slot(p, parcel);
    return slot < 0 ? nullptr : &p.cache.entries[slot];
}

int32_t gvm_rp_cache_parcel(gvm_rp_planner& p, uint32_t parcel, int32_t label_count) {
    if (parcel == 0 || parcel == UINT32_MAX) return -1;
    const int32_t found = gvm_rp_find_cached_slot(p, parcel);
    if (found >= 0) {
        p.cache.entries[found].reused = 1;
        return found;
    }
    if (p.cache.cached >= GVM_RP_CACHE_PARCELS || label_count < 1 || label_count > INT16_MAX) return -1;
    uint32_t offset = 0;
    // Memory is taken before a slot is chosen, so a full arena leaves the cache unchanged.
    if (gvm_rp_alloc_labels(p, label_count, &offset) != GVM_RP_OK) return -1;
    int32_t slot = gvm_rp_cache_slot(parcel);
    // The overflow index stays in range because each overflow entry also counts in cached, which
    // is below GVM_RP_CACHE_PARCELS here.
    if (p.cache.entries[slot].parcel != 0) slot = GVM_RP_CACHE_HOME + p.cache.overflow++;
    p.cache.entries[slot] = {parcel, static_cast<int16_t>(label_count), 0, 0, offset};
    ++p.cache.cached;
    return slot;
}

// Gives no arena memory back; old label references stop resolving because their slots read as
// free.
void gvm_rp_clear_node_cache(gvm_rp_planner& p) { p.cache = {}; }

gvm_rp_label* gvm_rp_labels(gvm_rp_planner& p, int32_t slot) {
    if (slot < 0 || slot >= GVM_RP_CACHE_SLOTS || p.cache.entries[slot].parcel == 0 || !p.arena) return nullptr;
    return reinterpret_cast<gvm_rp_label*>(p.arena + p.cache.entries[slot].label_offset);
}

// Reference 0x00050003 means slot 5, index 3. Index 0 gives null, as connections count from 1.
gvm_rp_label* gvm_rp_label_at(gvm_rp_planner& p, uint32_t ref) {
    const int32_t slot = gvm_rp_ref_slot(ref), index = gvm_rp_ref_index(ref);
    gvm_rp_label* labels = gvm_rp_labels(p, slot);
    if (!labels || index < 1 || index >= p.cache.entries[slot].label_count) return nullptr;
    return labels + index;
}

int32_t gvm_rp_open_core_block(uint32_t parcel, gvm_road_net_view& view) {
    return view.open(parcel, GVM_BLOCK_NETWORK);
}

int32_t gvm_rp_load_parcel(gvm_app_context* ctx, int16_t level, uint32_t parcel, uint32_t stage,
                           gvm_road_net_view& view, int32_t* slot) {
    view.close();
    if (slot) *slot = -1;
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return GVM_RP_FAILED;
    gvm_rp_planner& p = st->planner;
    // A stage code outside the table has limit 0 and so also takes this branch.
    if (p.cache.cached >= gvm_rp_stage_parcel_limit(ctx, stage)) {
        // At the stage's limit only parcels already held can be entered; a
        // level-1 id is held under its combined parcel, which only the
        // block can tell.
        int32_t held = gvm_rp_find_cached_slot(p, parcel);
        ++p.stats.block_opens;
        const int32_t r = gvm_rp_open_core_block(parcel, view);
        if (held < 0 && r == 0) held = gvm_rp_find_cached_slot(p, view.b.parcel_id);
        if (held < 0) {
            view.close();
            ++p.stats.refused_limit;
            return GVM_RP_BUFFER_TOO_SMALL;
        }
        p.cache.entries[held].reused = 1;
        if (slot) *slot = held;
        // The open result is passed on as it is, so a filled slot does not by itself mean that the
        // block opened.
        return r;
    }
    ++p.stats.block_opens;
    const int32_t r = gvm_rp_open_core_block(parcel, view);
    if (r != 0) {
        ++p.stats.refused_error;
        return r;
    }
    const uint32_t key = view.b.parcel_id;
    const bool known = gvm_rp_find_cached_slot(p, key) >= 0;
    // The 1 for a known parcel is never stored, since a hit returns before the count is used; a
    // new parcel needs one label more than its connections.
    const int32_t s = gvm_rp_cache_parcel(p, key, known ? 1 : gvm_rp_connection_count(view) + 1);
    if (s < 0) {
        view.close();
        ++p.stats.refused_memory;
        return GVM_RP_BUFFER_TOO_SMALL;
    }
    if (slot) *slot = s;
    // A known parcel's labels may already carry search state, so level and penalties are set on
    // the first load only.
    if (known) return GVM_RP_OK;
    p.cache.entries[s].level = static_cast<uint8_t>(level);
    ++p.stats.parcels_loaded;
    gvm_rp_apply_link_penalties(ctx, view, gvm_rp_labels(p, s), p.cache.entries[s].label_count, key, level);
    return GVM_RP_OK;
}
