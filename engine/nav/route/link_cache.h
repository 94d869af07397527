#pragma once
// The expanded-link cache: the level-1 links behind upper-level route links,
// kept across frames in one fixed area of the view state, and the lookup of
// a level-1 link on the route.  Entries, sub-list records and link
// references are each packed oldest first; an entry or a sub-list record
// names its data by byte offset from the cache's start (0: none), so the
// cache can be moved or copied as it stands.
#include <cstdint>

#include "engine/mapdb/roads/road_records.h"

struct gvm_app_context;
struct gvm_rp_route_header;
struct gvm_rp_state;

constexpr int32_t GVM_RP_CACHE_ENTRIES = 128;
constexpr int32_t GVM_RP_CACHE_SUBLISTS = 256;
constexpr int32_t GVM_RP_CACHE_REFS = 1024;

struct gvm_rp_link_cache_entry {
    uint32_t word;  // bits 0-15 references (levels 1, 2, 4) or filled sub-lists (5), 16-30 level, 31 complete
    uint16_t link;
    uint16_t zero;
    uint32_t parcel;
    uint32_t sublists;  // offset of its first sub-list record (level 5), 0 none
    uint32_t refs;      // offset of its first link reference, 0 none
};
static_assert(sizeof(gvm_rp_link_cache_entry) == 20);

// One level-4 link under a level-5 entry.
struct gvm_rp_link_cache_sublist {
    uint16_t count;  // references, 0 when not expanded
    uint16_t zero;
    uint16_t link;  // the level-4 link
    uint8_t against;
    uint8_t tag;
    uint32_t parcel;
    uint32_t refs;  // offset of its first link reference, 0 none
};
static_assert(sizeof(gvm_rp_link_cache_sublist) == 16);

struct gvm_rp_link_cache {
    uint32_t header;  // bits 0-8 entries, 9-18 sub-list records, 19-31 references in use
    gvm_rp_link_cache_entry entries[GVM_RP_CACHE_ENTRIES];
    gvm_rp_link_cache_sublist sublists[GVM_RP_CACHE_SUBLISTS];
    gvm_mdb_link_ref refs[GVM_RP_CACHE_REFS];
};
static_assert(sizeof(gvm_rp_link_cache) == 14852);

constexpr uint32_t GVM_RP_CACHE_COMPLETE = 1u << 31;
inline uint32_t gvm_rp_cache_count(const gvm_rp_link_cache_entry& e) { return e.word & 0xFFFF; }
inline uint32_t gvm_rp_cache_level(const gvm_rp_link_cache_entry& e) { return (e.word >> 16) & 0x7FFF; }
int32_t gvm_rp_cache_entries_in_use(const gvm_rp_link_cache* cache);
int32_t gvm_rp_cache_sublists_in_use(const gvm_rp_link_cache* cache);
int32_t gvm_rp_cache_refs_in_use(const gvm_rp_link_cache* cache);
void gvm_rp_clear_link_cache(gvm_rp_link_cache* cache);

// The data an entry or sub-list record names; null for offset 0 or an
// offset outside the cache.
const gvm_mdb_link_ref* gvm_rp_cache_refs(const gvm_rp_link_cache* cache, uint32_t offset);
const gvm_rp_link_cache_sublist* gvm_rp_cache_sublists(const gvm_rp_link_cache* cache, uint32_t offset);
// The number of sub-list records of an entry (level 5; 0 otherwise).
int32_t gvm_rp_cache_sublist_count(const gvm_rp_link_cache* cache, const gvm_rp_link_cache_entry* entry);

// Mode 0 expands only what the level-1 link needs; any other mode all of it.
// 0 with the entry; the link reader's error; -1 when the cache cannot take
// it (an expansion of more references than the whole cache is refused, never
// kept cut short) or the level is not 1, 2, 4 or 5; 3 out of memory.  *entry
// null on failure.
int32_t gvm_rp_get_expanded_link(gvm_rp_link_cache* cache, uint32_t parcel, int32_t link, int32_t mode,
                                 uint32_t level1_parcel, int32_t level1_link, const gvm_rp_link_cache_entry** entry);
const gvm_rp_link_cache_entry* gvm_rp_find_cached_link(const gvm_rp_link_cache* cache, uint32_t parcel, int32_t link);
int32_t gvm_rp_cached_entry_covers(const gvm_rp_link_cache* cache, const gvm_rp_link_cache_entry* entry,
                                   uint32_t level1_parcel, const gvm_mdb_road_link& level1);

// The leg and item of the route where the level-1 link is travelled in the
// given direction (1: along its own direction); 0, or -1 with both 65535.
int32_t gvm_rp_locate_link_on_route(gvm_app_context* ctx, gvm_rp_link_cache* cache, uint32_t parcel, int32_t link,
                                    int32_t travel, uint16_t* leg, uint16_t* item);
// The first item of any leg (passed ones too) with that parcel, link and
// direction bit; 0, or -1 with both 65535.
int32_t gvm_rp_find_route_item(gvm_rp_state& st, const gvm_rp_route_header* header, uint32_t parcel, int32_t link,
                               int32_t direction, uint16_t* leg, uint16_t* item);
