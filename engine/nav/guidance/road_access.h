#pragma once
// Guidance's own layer over the road network: names and sign texts of
// links and nodes, headings of route items, and following the planned route
// from link to link across junctions and parcel borders.  Every table index
// is read through the road network view (bounded by its data sets), and
// every block opened here is closed on every way out.
#include <cstdint>

#include "engine/base/records/route_records.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_records.h"

// The road's name (the road as gvm_mdb_road_name names it) into a UTF-16
// buffer of size bytes, cleared first.  -1 without a buffer or for a size
// below 1; else 0 (empty when the road has no name).
int32_t gvm_rg_get_road_name(uint32_t parcel, int32_t road, char16_t* buffer, int16_t size);
// Part 0 or 1 of the link's sign text ("part*part") into buffer (size
// bytes, at least 2; the first two bytes cleared first).  A link with
// direction bits other than 0 gives its whole text for either part; part 1
// of a text without "*" is empty.  0 with the text; -1 for a small size, a
// link the network does not hold, or no sign text; the block reader's
// error otherwise.
int32_t gvm_rg_get_link_sign_text(uint32_t parcel, int32_t link, uint16_t part, void* buffer, int16_t size);
// The node's text into buffer (n bytes, a map text); the terminator's
// position, null when the node has none (or its number lies outside
// 1..node count).
void* gvm_rg_get_node_name(const gvm_mdb_node_pos* node, void* buffer, int32_t n);
// Heading in degrees of the link in the parcel's route-level links (block
// type 4): the entry's end heading for direction 0, its start heading
// otherwise; 0 when the block or the entry cannot be read.
int32_t gvm_rg_get_item_link_heading(uint32_t parcel, int32_t link, uint16_t direction);
// 1 for the junction-picture image ids that stand for special pictures.
int32_t gvm_rg_is_special_picture_id(uint32_t id);

// Index of the shape-table entry that holds the link number: the number
// itself when its entry holds it, else the first match; -1 when none.
int32_t gvm_rg_find_link_index(const gvm_road_net_view* view, int32_t link);
// 0 when one of the references realises the route item (its record to
// out), -1 otherwise.
int32_t gvm_rg_match_route_item_link(int32_t count, const gvm_mdb_link_ref* refs, const gvm_rp_item* item,
                                     gvm_mdb_link_attr* out);
// The next link of the route at the junction node after the current link:
// 1 the same route item goes on, 2 the route position stepped to another
// item (leg and item hold it), 0 none.  direction non-zero: forward.
int32_t gvm_rg_next_route_link(const gvm_rp_route_header* route, uint16_t direction, const gvm_mdb_node_pos* node,
                               const gvm_mdb_link_attr* current, int32_t* leg, int32_t* item, gvm_mdb_link_attr* out);
// The same on the current route, stepping over route items of the same link.
int32_t gvm_rg_find_route_exit_link(uint16_t direction, const gvm_mdb_node_pos* node, const gvm_mdb_link_attr* current,
                                    int32_t* leg, int32_t* item, gvm_mdb_link_attr* out);
// The twin of a border node in the neighbouring parcel into out (which may
// be node): 0 read, or when node is no border node (out left alone); -1
// when the peer cannot be found or read.
int32_t gvm_rg_get_twin_node(const gvm_mdb_node_pos* node, gvm_mdb_node_pos* out);
// The peer of a border node of an open block: 0 with the neighbour's
// parcel id and node; -1 when the block's tables do not hold it.
int32_t gvm_rg_border_node_peer_in_block(const gvm_road_net_view* view, int32_t node, uint32_t* parcel, uint16_t* peer);
// The link's shape points (x, y pairs; as many as its point count) in a
// buffer from gvm_mdb_alloc, which the caller frees with gvm_mdb_free; null
// when none could be read.  count receives the points read.
int32_t* gvm_rg_read_link_shape(const gvm_mdb_link_attr* link, int32_t* count = nullptr);
// Metres along the shape from point `from` to point `to` (negative: the
// last point), to the nearest metre; 0 when from is not below to.
int32_t gvm_rg_polyline_length(int32_t count, const int32_t* points, int32_t from, int32_t to);
// The level-1 node at the item's position that belongs to its link: 0 with
// the node, -1 when none is found.
int32_t gvm_rg_node_of_route_item(const gvm_rp_item* item, gvm_mdb_node_pos* out);
// 1 when the item's parcel has no road network at its own level.
int32_t gvm_rg_item_lacks_level_network(const gvm_rp_item* item);
