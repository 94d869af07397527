#pragma once
// The planned route as the map view reads it.  Route planning lies beside
// the map view, so the shell installs its readers at start-up; without them
// the map view sees no route.  The route's records themselves are shared
// (engine/base/records/route_records.h); its items, the expansions of upper-level
// links and the expanded-link cache belong to route planning and are
// reached only through these hooks.
#include <cstdint>

#include "engine/base/records/types.h"

struct gvm_app_context;
struct gvm_rp_route_header;
struct gvm_rp_item;
struct gvm_mdb_link_ref;

struct gvm_md_route_hooks {
    // Legs of the current route; 0 when no route is present.
    int32_t (*leg_count)(gvm_app_context* ctx) = nullptr;
    // A leg's start on its first link, its end on its last link and its
    // number of items: 0, or -1 when there is no such leg.
    int32_t (*leg_ends)(gvm_app_context* ctx, int32_t leg, gvm_point* start, gvm_point* end, int32_t* items) = nullptr;
    // The node point of an item of a leg: 0, or -1 when there is none.
    int32_t (*item_node)(gvm_app_context* ctx, int32_t leg, int32_t item, gvm_point* node) = nullptr;

    // The first item of a leg of a route header (the current route's or a
    // copy whose legs index the same item buffer); null when the leg has
    // no items there.
    const gvm_rp_item* (*leg_items)(gvm_app_context* ctx, const gvm_rp_route_header* header, int32_t leg) = nullptr;
    // A link's chain of level-1 links (levels 1 and 2), its links one level
    // down, and its links down to the level of a parcel inside it; lists in
    // travel order of the link's own direction, end_flag 1 where a link is
    // used against its own direction.  0 or the reader's error (the last:
    // the number written, 0 on failure).
    int32_t (*expand_link)(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity,
                           int32_t* count) = nullptr;
    int32_t (*expand_link_one_level)(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity,
                                     int32_t* count) = nullptr;
    int32_t (*expand_link_to_level)(uint32_t target_parcel, uint32_t parcel, int32_t link, gvm_mdb_link_ref* out,
                                    int32_t capacity) = nullptr;
    // The expanded-link cache kept in the view state's cache area: the
    // links (level 1 or 2) behind an upper-level link, in its travel order,
    // copied out.  Mode 0 asks only for the part the level-1 link needs.
    // 0, or the cache's error (nothing copied).
    int32_t (*cached_expansion)(void* cache_area, uint32_t parcel, int32_t link, int32_t mode,
                                uint32_t level1_parcel, int32_t level1_link, gvm_mdb_link_ref* out, int32_t capacity,
                                int32_t* count) = nullptr;
    // Where a level-1 link lies on the current route, travelled along its
    // own direction (travel 1) or against it: 0 with the leg and item, or
    // -1 with both 65535.
    int32_t (*locate_link)(gvm_app_context* ctx, void* cache_area, uint32_t parcel, int32_t link, int32_t travel,
                           uint16_t* leg, uint16_t* item) = nullptr;
    // Lends the expansions' scratch areas of 4096, 1024 and 1024 bytes for
    // the calling thread (all null: takes them back).
    void (*lend_scratch)(uint8_t* cache, uint8_t* level4, uint8_t* level5) = nullptr;
};
void gvm_md_set_route_hooks(const gvm_md_route_hooks& hooks);
const gvm_md_route_hooks& gvm_md_route();
