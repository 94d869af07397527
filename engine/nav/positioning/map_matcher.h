#pragma once
// The map matcher: the steps of the matching states (search 4 and 12,
// tracking 8, node 1, lost 0), the road segments and match candidates they
// build in the positioning state block, the candidate choices with the track
// shape score, and the route's part in matching (route item of a link, the
// look-ahead at a node).  The per-fix entry runs one step per accepted fix.
//
// Shapes are read whole (up to GVM_LOC_SHAPE_POINTS) into a work area
// outside the state block; within one step every link's record and shape is
// read from the map once and kept for the rest of the step.
//
// Boxes are (left, bottom, right, top) in map units; directions are degrees
// counter-clockwise from east.
#include <cstdint>

#include "engine/base/records/app_records.h"
#include "engine/base/records/types.h"
#include "engine/mapdb/roads/road_records.h"
#include "engine/nav/positioning/positioning_state.h"

// Limits reached and map reads, counted since the last reset (ours: the
// replay tool and the benchmark print them).
struct gvm_loc_match_stats {
    uint32_t near_links_full;  // a near-link query that filled the list
    uint32_t segments_full;    // a road segment dropped at 100
    uint32_t candidates_full;  // a candidate dropped at 50
    uint32_t link_reads;       // link records and shapes read from the map
    uint32_t link_queries;     // near-link and node-link queries
};
gvm_loc_match_stats gvm_loc_match_statistics();
void gvm_loc_reset_match_statistics();

// One link's record and shape as the matcher reads it.
struct gvm_loc_link_shape {
    gvm_mdb_road_link record;  // its points pointer is not used
    const gvm_point* points;
    int32_t count;
};
// The link read whole; null when it cannot be read or has no points.  The
// answer stays valid until the next read outside a step (within a step,
// until the step ends).
const gvm_loc_link_shape* gvm_loc_link_shape_of(uint16_t link, uint32_t parcel);

// Steps of the matching states.
void gvm_loc_match_search(gvm_app_context* ctx);
void gvm_loc_match_on_road(gvm_app_context* ctx);
void gvm_loc_match_at_node(gvm_app_context* ctx);
void gvm_loc_match_lost(gvm_app_context* ctx);
int32_t gvm_loc_commit_candidate(gvm_app_context* ctx, int32_t candidate);
void gvm_loc_remember_commit(gvm_app_context* ctx, int32_t candidate);
void gvm_loc_set_current_road(gvm_app_context* ctx, const gvm_mdb_link_ref& link);

// Road segments and candidates.
int32_t gvm_loc_read_link_points(int16_t link, uint32_t parcel, gvm_point* points, int32_t capacity);
void gvm_loc_build_segments(gvm_app_context* ctx, int32_t left, int32_t bottom, int32_t right, int32_t top);
int32_t gvm_loc_points_in_box_range(int32_t count, const gvm_point* points, int32_t left, int32_t bottom, int32_t right,
                                    int32_t top, int32_t* first, int32_t* last);
int32_t gvm_loc_split_into_segments(gvm_app_context* ctx, int16_t link, int32_t count, const gvm_point* points,
                                    int32_t whole, int32_t first, int32_t last, int32_t left, int32_t bottom,
                                    int32_t right, int32_t top);
void gvm_loc_add_segment(gvm_app_context* ctx, const gvm_loc_road_segment& segment);
// 1 along, 0 against, -1 no fit; the heading difference of the answer.
int32_t gvm_loc_candidate_direction(gvm_app_context* ctx, int16_t heading, int16_t segment_direction,
                                    uint8_t direction_bits, int16_t* difference);
int32_t gvm_loc_candidate_direction_at_node(gvm_app_context* ctx, int16_t heading, int16_t segment_direction,
                                            uint8_t direction_bits, int32_t leaves_along, int16_t* difference);
void gvm_loc_add_candidate(gvm_app_context* ctx, uint16_t segment, int16_t difference, int32_t x, int32_t y,
                           uint16_t point_index, uint16_t kind, double distance, uint16_t travel, int16_t route_item);
void gvm_loc_collect_candidates(gvm_app_context* ctx, int16_t heading, int32_t x, int32_t y);
void gvm_loc_collect_candidates_on_road(gvm_app_context* ctx, int16_t heading, int32_t x, int32_t y, int32_t left,
                                        int32_t bottom, int32_t right, int32_t top, uint16_t* on_current_road);
void gvm_loc_collect_candidates_at_node(gvm_app_context* ctx, int32_t x, int32_t y, int16_t heading, int32_t node_x,
                                        int32_t node_y);
struct gvm_loc_nearest {
    int32_t x, y;
    int16_t link;
    uint16_t level2_link;
    uint16_t point_index;
    uint16_t direction;
    int16_t route_item;
    uint32_t parcel;
    uint16_t link_kind;
};
int32_t gvm_loc_nearest_road(gvm_app_context* ctx, int32_t x, int32_t y, gvm_loc_nearest* out);

// Candidate choice.
int32_t gvm_loc_choose_candidate(gvm_app_context* ctx);
int32_t gvm_loc_choose_on_one_road(gvm_app_context* ctx);
int32_t gvm_loc_choose_on_current_road(gvm_app_context* ctx);
int32_t gvm_loc_choose_at_node(gvm_app_context* ctx);
void gvm_loc_score_track_shapes(gvm_app_context* ctx);
struct gvm_loc_shape_piece {
    double length;  // map units
    int16_t direction;
};
constexpr int32_t GVM_LOC_SHAPE_PIECES = 5;
int32_t gvm_loc_compare_shapes(gvm_app_context* ctx, int32_t track_count, const gvm_loc_shape_piece* track,
                               int32_t road_count, const gvm_loc_shape_piece* road);
// Segment indexes of the links that continue near-link `link` beyond its
// last shape point (travel 1) or its first (travel 0), walked outwards
// through unique continuations; flag 1 when a link is entered at its first
// shape point.  The number written.
int32_t gvm_loc_follow_connected_links(gvm_app_context* ctx, int32_t link, int32_t travel, int32_t near_count,
                                       int32_t wanted, int32_t* segments, int32_t* flags);
int32_t gvm_loc_segments_of_link(gvm_app_context* ctx, int32_t link, int32_t* first, int32_t* last);

// The route in matching.
void gvm_loc_route_item_of_link(gvm_app_context* ctx, const gvm_mdb_road_link* record, uint16_t travel,
                                uint16_t point_index, int32_t x, int32_t y, int16_t* route_item);
void gvm_loc_add_route_links_ahead(gvm_app_context* ctx, const gvm_mdb_link_ref& current, int32_t left, int32_t bottom,
                                   int32_t right, int32_t top);
constexpr int32_t GVM_LOC_ROUTE_LINKS_AHEAD = 5;
int32_t gvm_loc_next_route_links(gvm_app_context* ctx, const gvm_mdb_link_ref& current, int16_t* count, int16_t* links,
                                 uint32_t* parcels);
int32_t gvm_loc_find_route_link(int32_t count, const gvm_mdb_link_ref* list, int32_t route_count, const int16_t* links,
                                const uint32_t* parcels);
int32_t gvm_loc_is_route_link(const gvm_mdb_link_ref& link, int32_t route_count, const int16_t* links,
                              const uint32_t* parcels);
