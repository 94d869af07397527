#pragma once
// The level-1 links behind a route link of an upper level: the chain of a
// level-1 link inside its level-2 link, a level-2 link's chain, the level-4
// and level-5 expansions with their flips and reversals, expansions down to
// the level of a parcel, the chain test of the car state, a route link's
// information and the traffic links of a link.
//
// Lists are gvm_mdb_link_ref arrays the caller owns.  In them end_flag is
// the travel direction (1: the link is travelled against its own direction)
// and the direction byte is the level tag.
#include <cstdint>

#include "engine/mapdb/roads/road_records.h"

// A link's level-1 link and the parcels and links above it (24 bytes).
struct gvm_rp_link_info {
    uint32_t level1_parcel;
    uint32_t level2_parcel, level4_parcel, level5_parcel;
    uint16_t level1_link;
    uint16_t level2_link, level4_link, level5_link;
};
static_assert(sizeof(gvm_rp_link_info) == 24);

struct gvm_rp_traffic_link {
    uint32_t parcel;
    uint32_t road_id;
};
static_assert(sizeof(gvm_rp_traffic_link) == 8);

// Scratch the level-4 and level-5 expansions and the expanded-link cache
// work in: the route drawing lends its own for the length of a frame so
// they take nothing from the pool; null areas are taken from the pool and
// freed before the call returns.
constexpr int32_t GVM_RP_SCRATCH_CACHE_BYTES = 4096;
constexpr int32_t GVM_RP_SCRATCH_LEVEL_BYTES = 1024;
struct gvm_rp_expansion_scratch {
    uint8_t* cache;   // 4096 bytes: the level-4 links of a cached level-5 link
    uint8_t* level4;  // 1024 bytes: the level-2 links of a level-4 link
    uint8_t* level5;  // 1024 bytes: the level-4 links of a level-5 link
};
// Lends (or, with null, takes back) the scratch of the calling thread.
void gvm_rp_lend_expansion_scratch(const gvm_rp_expansion_scratch* scratch);
const gvm_rp_expansion_scratch* gvm_rp_lent_expansion_scratch();

// The start and end node records of a link, from the connection that leaves
// its start node along it; 0, the block reader's error, or -1 when no
// connection names the link (both records zeroed first).
int32_t gvm_rp_link_end_nodes(uint32_t parcel, int32_t link, gvm_node_record* start, gvm_node_record* end);

int32_t gvm_rp_chain_of_link(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity, int32_t* count);
int32_t gvm_rp_expand_link(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity, int32_t* count);
// 1 when the chain of the level-1 link starts where the level-2 link does
// (or either cannot be read), else 0: the car state's flag bit 31.
int32_t gvm_rp_chain_agrees_with_level2(uint32_t parcel, int32_t link, uint32_t level2_parcel, int32_t level2_link);
int32_t gvm_rp_expand_link_one_level(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity,
                                     int32_t* count);
int32_t gvm_rp_expand_level4_link(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity,
                                  int32_t* count);
int32_t gvm_rp_expand_level5_link(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity,
                                  int32_t* count);
int32_t gvm_rp_expand_link_down(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity, int32_t* count);
// The number of references written (0 on failure).
int32_t gvm_rp_expand_link_to_level(uint32_t target_parcel, uint32_t parcel, int32_t link, gvm_mdb_link_ref* out,
                                    int32_t capacity);
int32_t gvm_rp_get_link_info(uint32_t parcel, int32_t link, gvm_rp_link_info* out);
// The link penalty of a link's information: its four levels' parcels and
// links, the factor and the directions it applies to.
struct gvm_link_penalty;
gvm_link_penalty gvm_rp_penalty_of_link(const gvm_rp_link_info& info, int16_t factor, uint16_t direction);
// The number of pairs written.
int32_t gvm_rp_list_traffic_links(uint32_t parcel, int32_t link, gvm_rp_traffic_link* out, int32_t capacity);

// Turns a list around: reversed order, every direction flipped.
void gvm_rp_turn_link_list(gvm_mdb_link_ref* list, int32_t count);
