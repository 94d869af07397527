// The route readers handed to the map view.  The expanded-link cache lives
// in the view state's cache area, which the view state keeps aligned for
// the cache record; an entry's links are copied out in its travel order
// (a level-5 entry's sub-lists one after the other, each already turned to
// its own direction of travel).
#include "shell/start/route_readers.h"

#include <cstring>

#include "engine/nav/route/link_cache.h"
#include "engine/nav/route/link_expansion.h"
#include "engine/nav/route/route_points.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/route_hooks.h"
#include "engine/render/view/view_state.h"

// Gives the map view its access to the planned route through one record of function pointers.
// Several hooks are route-planning functions passed on unchanged; the local ones check arguments,
// or turn the untyped cache area into the link cache that route planning works on. The area
// belongs to the caller and is lent for each call, so it must be large enough and suitably aligned
// for that record, which the assertions check at build time.
static_assert(sizeof(gvm_rp_link_cache) <= GVM_MD_LINK_CACHE_AREA);
static_assert(alignof(gvm_rp_link_cache) <= 8);

namespace {

gvm_rp_link_cache* cache_of(void* area) { return static_cast<gvm_rp_link_cache*>(area); }

// Returns null for a missing state or header, a leg number out of range, or a leg without items.
const gvm_rp_item* leg_items(gvm_app_context* ctx, const gvm_rp_route_header* header, int32_t leg) {
    const gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !header || leg < 0 || leg >= static_cast<int32_t>(GVM_RP_MAX_LEGS)) return nullptr;
    if (gvm_rp_leg_item_count(header->legs[leg]) == 0) return nullptr;
    return gvm_rp_items_of_leg(*st, header->legs[leg]);
}

int32_t cached_expansion(void* area, uint32_t parcel, int32_t link, int32_t mode, uint32_t level1_parcel,
                         int32_t level1_link, gvm_mdb_link_ref* out, int32_t capacity, int32_t* count) {
    // Cleared before any check, so a failed call leaves an empty list rather than an old count.
    if (count) *count = 0;
    gvm_rp_link_cache* cache = cache_of(area);
    if (!cache || !out || !count || capacity < 0) return -1;
    const gvm_rp_link_cache_entry* e = nullptr;
    const int32_t r = gvm_rp_get_expanded_link(cache, parcel, link, mode, level1_parcel, level1_link, &e);
    // A result of 0 without an entry becomes -1, so the caller can take 0 to mean that the output
    // was filled.
    if (r != 0 || !e) return r != 0 ? r : -1;
    int32_t n = 0;
    // n runs on across calls, so sub-lists are appended to one another and the total stays within
    // capacity. With room for 5, sub-lists of 3 and 4 links contribute 3 and then 2.
    const auto copy = [&](const gvm_mdb_link_ref* refs, int32_t k) {
        for (int32_t i = 0; refs && i < k && n < capacity; ++i) out[n++] = refs[i];
    };
    if (gvm_rp_cache_level(*e) == 5) {
        const gvm_rp_link_cache_sublist* s = gvm_rp_cache_sublists(cache, e->sublists);
        const int32_t subs = gvm_rp_cache_sublist_count(cache, e);
        for (int32_t k = 0; s && k < subs; ++k)
            if (s[k].count > 0) copy(gvm_rp_cache_refs(cache, s[k].refs), s[k].count);
    } else {
        copy(gvm_rp_cache_refs(cache, e->refs), static_cast<int32_t>(gvm_rp_cache_count(*e)));
    }
    *count = n;
    return 0;
}

int32_t locate_link(gvm_app_context* ctx, void* area, uint32_t parcel, int32_t link, int32_t travel, uint16_t* leg,
                    uint16_t* item) {
    return gvm_rp_locate_link_on_route(ctx, cache_of(area), parcel, link, travel, leg, item);
}

void lend_scratch(uint8_t* cache, uint8_t* level4, uint8_t* level5) {
    // The three buffers are lent together or not at all: if one is missing, any earlier loan is
    // withdrawn.
    if (!cache || !level4 || !level5) {
        gvm_rp_lend_expansion_scratch(nullptr);
        return;
    }
    const gvm_rp_expansion_scratch s{cache, level4, level5};
    gvm_rp_lend_expansion_scratch(&s);
}

}  // namespace

void gvm_hmi_install_route_hooks() {
    gvm_md_route_hooks h;
    h.leg_count = gvm_rp_route_leg_count;
    h.leg_ends = gvm_rp_route_leg_ends;
    h.item_node = gvm_rp_route_item_node;
    h.leg_items = leg_items;
    h.expand_link = gvm_rp_expand_link;
    h.expand_link_one_level = gvm_rp_expand_link_one_level;
    h.expand_link_to_level = gvm_rp_expand_link_to_level;
    h.cached_expansion = cached_expansion;
    h.locate_link = locate_link;
    h.lend_scratch = lend_scratch;
    gvm_md_set_route_hooks(h);
}

void gvm_hmi_remove_route_hooks() { gvm_md_set_route_hooks({}); }
