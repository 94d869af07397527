#pragma once
// The positioning state block (GVM_LOC_STATE_SIZE bytes, allocated and
// zero-filled by the shell): the fix and dead-reckoning histories with their
// fits, the current position record, the thresholds, the map matcher's
// working records and the per-fix fields.  Only positioning and the map
// matcher read or write it.  It lives in memory only.
#include <cstddef>
#include <cstdint>

#include "engine/base/records/types.h"
#include "engine/mapdb/roads/road_records.h"

constexpr uint32_t GVM_LOC_STATE_SIZE = 12584;

constexpr int32_t GVM_LOC_HISTORY_SIZE = 100;
constexpr int32_t GVM_LOC_SEGMENT_RING_SIZE = 10;
constexpr int32_t GVM_LOC_SPEED_RING_SIZE = 5;
constexpr int32_t GVM_LOC_NEAR_LINKS = 100;
// Shapes are read whole up to the planner's limit, into the matcher's work
// area outside the block (a longer link keeps its first points and its end).
constexpr int32_t GVM_LOC_SHAPE_POINTS = 1024;
constexpr int32_t GVM_LOC_ROAD_SEGMENTS = 100;
constexpr int32_t GVM_LOC_CANDIDATES = 50;
constexpr int32_t GVM_LOC_CANDIDATE_ROADS = 5;
constexpr int32_t GVM_LOC_ODOMETER_SAMPLES = 100;

// Matching states.
enum : uint32_t {
    GVM_LOC_LOST = 0,      // road lost, within one fix
    GVM_LOC_AT_NODE = 1,   // choosing the road that leaves a node
    GVM_LOC_STARTING = 4,  // after start-up, no road yet
    GVM_LOC_TRACKING = 8,  // on the current road
    GVM_LOC_SEARCHING = 12,
};

// Match qualities.
enum : uint32_t {
    GVM_LOC_UNMATCHED = 0,
    GVM_LOC_ON_ROUTE = 16,
    GVM_LOC_QUALITY_32 = 32,
    GVM_LOC_OFF_ROUTE = 48,
};

// Fix kinds and position sources.
enum : uint32_t {
    GVM_LOC_KIND_NONE = 0,
    GVM_LOC_KIND_GPS = 1,
    GVM_LOC_KIND_SENSOR = 3,
};

// Packed to 4 bytes: the block must hold every record in its fixed size,
// and no 8-byte value needs more than 4-byte alignment on the targets.
#pragma pack(push, 4)

struct gvm_loc_fix_entry {
    int32_t x;
    int32_t y;
    uint32_t time;   // ms since midnight UTC
    uint32_t speed;  // metres per hour
};

// The fit terms of a point (X, Y relative to the history origin, times
// 0.001): X, Y, X^2, Y^2, X*Y.
struct gvm_loc_terms {
    double x, y, xx, yy, xy;
};

// The open fitted segment of a history.
struct gvm_loc_segment_fit {
    gvm_loc_terms sums;
    gvm_loc_terms last;  // terms of the last point
    uint32_t count;
    int16_t first;  // -1: no segment
    int16_t last_index;
    int32_t start_x, start_y, end_x, end_y;
    int32_t direction;
};

// The run of fixes since the matcher entered the node state.
struct gvm_loc_run_fit {
    gvm_loc_terms sums;
    uint32_t count;
    int16_t first;
    int16_t last_index;
    int32_t start_x, start_y, end_x, end_y;
    int32_t direction;
};

// A closed segment, copied into its history's segment ring.
struct gvm_loc_segment {
    int16_t first;
    int16_t last_index;
    int32_t start_x, start_y, end_x, end_y;
    int32_t direction;
};

struct gvm_loc_segment_ring {
    gvm_loc_segment entries[GVM_LOC_SEGMENT_RING_SIZE];
};

// The current position record, changed only by the position update.
struct gvm_loc_position {
    int32_t x;
    int32_t y;
    uint32_t heading;  // degrees counter-clockwise from east
    uint32_t parcel;
    int16_t link;  // -1 none
    uint16_t level2_link;
    int16_t shape_index;
    uint16_t direction;   // travel direction on the link given by the matcher
    uint16_t route_item;  // 65535 when the link is not on the route
};

struct gvm_loc_offroad {
    int32_t x;
    int32_t y;
    uint32_t link;  // 0xFFFFFFFF none
    int16_t shape_index;
    int16_t link_kind;  // bits 12-15 of the current road's packed attribute word
    double distance;    // map units
    uint32_t parcel;
};

struct gvm_loc_thresholds {
    int16_t segment_tolerance;  // degrees a fitted segment may turn and continue
    int16_t split_tolerance;  // degrees a road segment may turn before it is cut
    int16_t hold_distance;
    int16_t hold_match_distance;
    int16_t link_search_radius;
    int16_t tracking_search_radius;
    int16_t heading_tolerance;
    int16_t shape_tolerance;  // degrees between track and road pieces that still agree
    int16_t node_distance;
    int16_t end_distance;
    int16_t road_distance_limit;
    int16_t heading_change_limit;  // degrees between successive history steps
    int16_t route_lookahead_radius;
    int16_t route_heading_allowance[2];  // degrees an on-route candidate may turn worse (GPS, other)
    int16_t distance_tie_band;           // map units within which distances count as equal
    uint16_t dr_step_limit;  // metres per 1000 ms
    uint16_t pulse_rate_limit;
    double gyro_zero;
    double gyro_scale;
    uint32_t working_radii[2];  // map units an on-route candidate may lie farther (first, second allowance)
    uint32_t working_radii_defaults[2];
    int16_t heading_tolerance_defaults[2];  // normal and wide
    int16_t link_search_radius_default;
    int16_t road_distance_default;
    int16_t wide_road_distance;
};

struct gvm_loc_dr_sample {
    int32_t x;
    int32_t y;
    uint32_t time;
    int32_t pulses;
    int32_t gyro;
};

struct gvm_loc_speed_ring {
    gvm_loc_fix_entry entries[GVM_LOC_SPEED_RING_SIZE];
    int16_t count;
    int16_t newest;
};

// The map matcher's records (road segments and match candidates).
struct gvm_loc_road_segment {
    int16_t direction;
    int16_t link;  // index in the near-link list, -1 the current road
    int16_t first;
    int16_t last_index;
    int32_t start_x, start_y, end_x, end_y;
};

struct gvm_loc_match_candidate {
    uint16_t segment;
    int16_t heading_difference;
    int32_t x;
    int32_t y;
    uint16_t point_index;
    uint16_t projection_kind;
    double distance;
    uint16_t travel_direction;
    int16_t route_item;
    int16_t removed;
    int16_t shape_score;
};

struct gvm_loc_commit_record {
    int32_t fix_sequence;
    int32_t dr_sequence;
    int32_t x;
    int32_t y;
    gvm_loc_match_candidate candidate;
    int16_t segment_first;
    int16_t segment_last;
};

struct gvm_loc_matcher {
    gvm_loc_commit_record last_commit;
    int16_t node_number;
    int16_t prepared_node_links;
    int32_t node_x;
    int32_t node_y;
    uint32_t node_parcel;
};

struct gvm_loc_candidate_road {
    gvm_mdb_road_link link;
    double distance;
    int32_t candidate;  // -1 for the current road
    int32_t x;          // the position projected onto the road
    int32_t y;
};

struct gvm_loc_gyro_calibration {
    uint8_t stationary;
    uint8_t first_zero;
    uint8_t scale_active;
    int32_t scale_start_direction;
    double turn_integral;
    int32_t standstill_count;
    double standstill_sum;
};

struct gvm_loc_odometer_sample {
    int32_t x, y;
    uint32_t time;
    int32_t pulses;
    int32_t gyro;
    uint32_t speed;
};

struct gvm_loc_state {
    // 1. Sequence numbers, -1 while empty.
    int16_t fix_seq;
    int16_t dr_seq;
    int16_t segment_seq;
    int16_t dr_segment_seq;
    // 2. The matcher's working fields.
    gvm_loc_matcher matcher;
    // 3. The fix-history origin.
    int32_t origin_x;
    int32_t origin_y;
    // 4.
    gvm_loc_position pos;
    // 5.
    uint32_t started;
    uint32_t matching_state;
    uint32_t quality;
    // 6.
    uint32_t car_word24;
    uint32_t newest_speed;
    uint32_t newest_time;
    // 7.
    gvm_loc_offroad offroad;
    // 8.
    uint32_t odometer_calibration;
    uint32_t calibrated;
    // 9.
    gvm_loc_thresholds limits;
    // 10.
    gvm_point dr_history[GVM_LOC_HISTORY_SIZE];
    gvm_loc_fix_entry fix_history[GVM_LOC_HISTORY_SIZE];
    int32_t commit_count;  // consecutive commits in the tracking state
    uint32_t offroad_confirm;
    gvm_loc_segment_fit fix_fit;
    gvm_loc_segment_fit dr_fit;
    gvm_loc_run_fit fix_run;
    gvm_loc_run_fit dr_run;
    gvm_loc_segment_ring fix_segments;
    gvm_loc_segment_ring dr_segments;
    gvm_mdb_link_ref near_links[GVM_LOC_NEAR_LINKS];
    int32_t near_link_count;
    gvm_mdb_link_ref current_road;
    gvm_loc_road_segment segments[GVM_LOC_ROAD_SEGMENTS];
    int32_t segment_last;  // -1 empty
    gvm_loc_match_candidate candidates[GVM_LOC_CANDIDATES];
    int32_t candidate_last;  // -1 empty
    gvm_loc_gyro_calibration gyro;
    int32_t units_per_meter_x;
    int32_t units_per_meter_y;
    gvm_loc_odometer_sample odometer[GVM_LOC_ODOMETER_SAMPLES];
    uint32_t odometer_count;
    int32_t odometer_direction;
    // 11. Per fix.
    double dr_heading;
    uint32_t time_stamp;
    int32_t good_x;  // the last good position
    int32_t good_y;
    int16_t fitted_heading;
    uint16_t has_position;
    double dr_step;
    uint32_t source;
    gvm_loc_dr_sample sample;
    uint32_t fix_kind;
    uint32_t accepted_run;  // consecutive accepted fixes
    uint32_t trusted_run;   // the run a trusted fix needs (3)
    uint32_t verdict;       // gvm_loc_verdict of the last fix
    // 12. Candidate roads.
    uint16_t candidate_mode;
    uint16_t candidate_chosen;
    int16_t candidate_road_count;
    gvm_loc_candidate_road candidate_roads[GVM_LOC_CANDIDATE_ROADS];
    // 13.
    gvm_loc_speed_ring speed_ring;
    // 14.
    uint32_t min_history_speed;
    uint32_t min_history_step;
};
#pragma pack(pop)
static_assert(sizeof(gvm_loc_state) <= GVM_LOC_STATE_SIZE);
