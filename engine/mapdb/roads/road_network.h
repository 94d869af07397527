#pragma once
// The query layer over the road network: shapes, names, links and nodes near
// a point or at a node, twins across parcel borders, walks along roads and
// the level-1 links of upper-level links.  Every call opens the blocks it
// needs and closes them before it returns.
#include <cstdint>

#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/roads/road_records.h"

// Nearest-road match kinds.
enum : int32_t { GVM_ROAD_MATCH_REGULAR = 0, GVM_ROAD_MATCH_FALLBACK_FAR = 1, GVM_ROAD_MATCH_FALLBACK_NEAR = 2 };

int32_t gvm_loc_read_link(int16_t link, uint32_t parcel, gvm_mdb_road_link* record, uint32_t want_name, int32_t* points,
                          int32_t* point_count);
int32_t gvm_mdb_read_link_attributes(uint32_t parcel, int32_t link, gvm_mdb_link_attr* record);
int32_t gvm_rg_get_node(uint32_t parcel, int32_t node, gvm_mdb_node_pos* out);

int32_t gvm_mdb_nearest_road(int32_t level, int32_t x, int32_t y, int32_t radius, int16_t* out_link,
                             uint32_t* out_parcel, int32_t* out_kind);
int32_t gvm_mdb_nearest_road_stepped(int32_t level, int32_t x, int32_t y, int32_t radius, int16_t* out_link,
                                     uint32_t* out_parcel);

int32_t gvm_mdb_road_shape(uint32_t parcel, int32_t link, int32_t* count, int32_t* points);
int32_t gvm_mdb_road_name(uint32_t parcel, int32_t link, char16_t* buffer, int32_t size);
int32_t gvm_mdb_parcel_at_level(int32_t level, uint32_t parcel, uint32_t* out);

int32_t gvm_mdb_links_near_point(int32_t x, int32_t y, int32_t r, int32_t capacity, int32_t* count,
                                 gvm_mdb_link_ref* list);
int32_t gvm_mdb_links_at_node(uint32_t parcel, int32_t node, int32_t capacity, int32_t* count, gvm_mdb_link_ref* list);
int32_t gvm_mdb_border_node_peer(uint32_t parcel, int32_t side, int32_t node, uint32_t* out_parcel, uint16_t* out_node);
int32_t gvm_mdb_find_node_at_point(uint32_t parcel, int32_t link, int32_t x, int32_t y, uint32_t* out_parcel,
                                   uint16_t* out_node);

// The choice callback: (type-5 block, road record of the incoming link or
// null, road record of the candidate, node record, context) -> 1 to take.
using gvm_mdb_link_choice_fn = int32_t (*)(const gvm_mdb_block* block, const uint8_t* incoming,
                                           const uint8_t* candidate, const uint8_t* node, void* context);
int32_t gvm_mdb_follow_links(uint32_t parcel, int32_t link, int32_t node, gvm_mdb_link_choice_fn choice,
                             int32_t capacity, int32_t* count, gvm_mdb_link_ref* list, void* context);

int32_t gvm_mdb_link_expansion(uint32_t parcel, int32_t link, gvm_mdb_link_ref* list, int32_t capacity, int32_t* count);
int32_t gvm_mdb_links_of_road_id(uint32_t parcel, uint32_t road_id, int32_t* count, gvm_mdb_link_ref* list);
int32_t gvm_mdb_next_link_of_road(uint32_t parcel, int32_t link, int32_t node, uint32_t road_id,
                                  const int32_t window[4], uint32_t* out_parcel, int32_t* out_link, int32_t* out_node,
                                  int32_t* out_end);
int32_t gvm_mdb_link_road_id(uint32_t parcel, int32_t link);
