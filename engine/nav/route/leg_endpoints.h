#pragma once
// The ends of a leg: start and destination tied to their nearest level-1
// links (lifted to level 2 unless the leg is short), the start and
// destination endpoint sets, the connections a search leaves the start by or
// reaches the destination by, and the transfer candidates where searches
// cross the border of a window around either end.
#include <cstdint>

#include "engine/nav/route/planner_records.h"

struct gvm_app_context;
struct gvm_road_net_view;
struct gvm_rp_state;

constexpr int32_t GVM_RP_NEAREST_ROAD_RADIUS = 175000;
constexpr int32_t GVM_RP_NODE_SNAP = 1000;       // map units
constexpr int32_t GVM_RP_CLASS0_BONUS = 150000;  // subtracted from a class-0 candidate's key
constexpr int32_t GVM_RP_SHAPE_POINTS = 1024;

// Result codes of the leg's ends (shown by the route screens).
enum : int32_t { GVM_RP_NO_DEST_ROAD = 4, GVM_RP_NO_START_ROAD = 5 };

int32_t gvm_rp_point_in_rect(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y, int32_t x, int32_t y);

// The ends of a link and the connections there.  One-way rules: a two-way
// link gives A its start node (a along the link) and B its end node (b
// against it); a one-way or closed link gives A where travel begins, a the
// connection that travels it, no b.  Walking: A the first connection's node,
// B its far node, a that connection, b the one back.  0;
// GVM_RP_MISSING_TABLES when the link has no connection; -1 without a block.
int32_t gvm_rp_link_ends(const gvm_road_net_view& net, int32_t link, int32_t* node_a, int32_t* node_b, int32_t* conn_a,
                         int32_t* conn_b);
int32_t gvm_rp_link_ends_walking(const gvm_road_net_view& net, int32_t link, int32_t* node_a, int32_t* node_b,
                                 int32_t* conn_a, int32_t* conn_b);

// The level-2 link of a level-1 link of kind below 4 (outputs 0 when none):
// 0; -1 for a link outside the block; the block error.
int32_t gvm_rp_level2_counterpart(gvm_app_context* ctx, int16_t link, uint32_t parcel, int16_t* out_link,
                                  uint32_t* out_parcel);

// The foot of a point on a link's shape, its segment, the shape's point count
// and the metres from the foot to the shape's end.  0; 3 without memory;
// GVM_RP_HEAP_FULL for a shape of no point or more than 1024.
int32_t gvm_rp_project_on_link_shape(int16_t link, uint32_t parcel, int32_t x, int32_t y, int32_t* foot_x,
                                     int32_t* foot_y, int32_t* segment, int32_t* point_count, uint32_t* metres);
// The metres along a link's whole shape (which may differ from the length
// its record states); the codes as above.
int32_t gvm_rp_link_shape_metres(int16_t link, uint32_t parcel, uint32_t* metres);

// Set B from the destination link: one entry at a node within 1000 units of
// the projected destination, else both ends.
int32_t gvm_rp_destination_endpoints(gvm_rp_state& st, uint32_t parcel, int16_t link, gvm_rp_leg_request& leg);

// Sets A and B and the leg request's ends.  0; GVM_RP_NO_START_ROAD;
// GVM_RP_NO_DEST_ROAD; another map error.
int32_t gvm_rp_build_endpoints(gvm_app_context* ctx, int16_t level, int32_t short_leg);

struct gvm_rp_start_choice {
    uint16_t at_node;
    int32_t first;   // connection index, 0 none
    int32_t second;  // both directions seeded when set
    int32_t node;
};
// The connections the start approach leaves the start link by.
int32_t gvm_rp_start_connections(gvm_app_context* ctx, const gvm_road_net_view& net, uint32_t parcel,
                                 gvm_rp_leg_request& leg, uint32_t reroute_mode, uint32_t option, int16_t replan,
                                 uint32_t car_heading, uint16_t car_along, gvm_rp_start_choice* out);
// The connections the backward destination approach starts by.
int32_t gvm_rp_destination_connections(const gvm_road_net_view& net, uint32_t parcel, const gvm_rp_leg_request& leg,
                                       gvm_rp_start_choice* out);

// Candidates.
bool gvm_rp_candidate_known(const gvm_rp_endpoint_set& set, int32_t x, int32_t y, uint16_t connection);
// The entry for a key in sorted order (zeroed, key in the cost word), or
// null when the set is full and the key larger than its last.
gvm_rp_endpoint* gvm_rp_insert_candidate(gvm_app_context* ctx, gvm_rp_endpoint_set& set, uint32_t key);
int32_t gvm_rp_collect_window_connections(gvm_app_context* ctx, uint16_t entering, int32_t ref_x, int32_t ref_y,
                                          const uint32_t* parcels, int32_t parcel_count, int32_t min_x, int32_t min_y,
                                          int32_t max_x, int32_t max_y, gvm_rp_endpoint_set& set);
int32_t gvm_rp_collect_candidates(gvm_app_context* ctx, int16_t upper_level, uint32_t stage, gvm_rp_endpoint_set& set);
int32_t gvm_rp_assign_lower_parcels(int16_t lower_level, gvm_rp_endpoint_set& set, const uint32_t* parcels,
                                    int32_t count);
