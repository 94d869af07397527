#pragma once
// The planner's cost model: what driving a link costs under a route option,
// what a turn costs, which steps are not allowed at all, and the estimate of
// the remaining cost that the A* stages add.  Costs are weighted metres,
// computed in 64 bits and held to 32 (a long link with a penalty factor
// leaves 32-bit products).
#include <cstdint>

#include "engine/mapdb/roads/road_records.h"
#include "engine/nav/route/planner_records.h"

struct gvm_app_context;
struct gvm_road_net_view;
struct gvm_rp_state;

// Fields of the network link record the cost model reads.
constexpr uint32_t gvm_link_road_class(const gvm_link_entry& e) { return e.w0 & 7; }
constexpr uint32_t gvm_link_kind(const gvm_link_entry& e) { return (e.w0 >> 3) & 7; }
constexpr uint32_t gvm_link_type(const gvm_link_entry& e) { return (e.w0 >> 6) & 0xF; }
constexpr bool gvm_link_flag14(const gvm_link_entry& e) { return (e.w0 >> 14) & 1; }
constexpr bool gvm_link_walk_barred(const gvm_link_entry& e) { return (e.w1 >> 4) & 1; }
constexpr uint32_t gvm_link_length(const gvm_link_entry& e) { return (e.w1 >> 5) & 0x7FFFF; }
constexpr uint32_t gvm_link_speed(const gvm_link_entry& e) { return e.w1 >> 24; }

// The cost row of a route option (0-5) and the column of a link (8 for kind 5).
int32_t gvm_rp_cost_row(uint32_t option);
int32_t gvm_rp_cost_column(uint32_t road_class, uint32_t link_kind);
// The cost table entry of a row and column.
int32_t gvm_rp_cost_entry(int32_t row, int32_t column);

// A value weighted with the entry of the option's row and the column (column
// 8 when the link kind is 5); held to the i32 range.
int32_t gvm_rp_weigh_by_class(int32_t value, int16_t column, uint16_t link_kind, uint32_t option);
// The cost of driving a link (label: its penalty factor, may be null); 0
// without a link.  The request's x3 word comes from the context.
uint32_t gvm_rp_link_cost(gvm_app_context* ctx, const gvm_link_entry* link, const gvm_rp_label* label, uint32_t option);
// The penalty of turning from c_in (by which the search reached the node)
// into c_out.
uint32_t gvm_rp_turn_penalty(const gvm_connection& c_in, const gvm_link_entry& in_link, const gvm_connection& c_out,
                             const gvm_link_entry& out_link, uint32_t option, uint16_t driving_side);
// The turn penalty from the incoming connection to the node's connection of
// a link: mode 1 by link index, modes 2 and 3 by upper link number.
uint32_t gvm_rp_turn_penalty_to_link(const gvm_road_net_view& net, int32_t prev_node, int32_t node, int32_t incoming,
                                     int32_t link, int16_t mode, uint32_t option, uint16_t driving_side);
// The estimate from a connection's far node to the leg's destination.
uint32_t gvm_rp_estimate_to_destination(gvm_app_context* ctx, const gvm_road_net_view& net, const gvm_connection* c,
                                        uint32_t option);

// Admissibility.  direction: 1 forward, 0 backward.  prev_node: the node the
// search came from (0 none): in a forward search the node the turn comes
// from, in a backward search the node the path goes on to.
bool gvm_rp_is_avoided(uint32_t avoid, const gvm_link_entry* link, const gvm_node_record* current);
bool gvm_rp_one_way_allows(uint16_t direction, const gvm_connection& c, const gvm_link_entry& link);
bool gvm_rp_is_turn_banned(const gvm_road_net_view& net, uint16_t direction, const gvm_connection& c,
                           int32_t current_node, int32_t prev_node);
bool gvm_rp_is_blocked(const gvm_rp_label* label);
int32_t gvm_rp_may_take_connection(const gvm_road_net_view& net, uint16_t direction, uint32_t avoid, uint32_t option,
                                   uint32_t reserved, const gvm_connection& c, const gvm_rp_label* label,
                                   int32_t current_node, int32_t prev_node);

// The first connection of a node whose link has the upper link number and
// is open in the direction; its index, 0 when none.
int32_t gvm_rp_find_connection_by_upper_link(const gvm_road_net_view& net, int32_t node, uint16_t upper,
                                             uint16_t direction);
// Writes the factors of the request's link penalties into the labels of a
// parcel just loaded (level 1, 2, 4 or 5).
void gvm_rp_apply_link_penalties(gvm_app_context* ctx, const gvm_road_net_view& net, gvm_rp_label* labels,
                                 int32_t label_count, uint32_t parcel, int16_t level);
// The parcel of a level holding the centre of a parcel's rectangle; -1 none.
uint32_t gvm_rp_parcel_of_centre(uint32_t parcel, int16_t level);

// The connection at an index of an open network block; false outside it.
bool gvm_rp_connection(const gvm_road_net_view& net, int32_t index, gvm_connection* out);
// The number of connections of a block (listed node by node).
int32_t gvm_rp_connection_count(const gvm_road_net_view& net);
