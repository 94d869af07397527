#pragma once
// From search labels to route items: the paths of each stage are extracted
// into compact records of the work buffer, then chained from the
// destination back to the start into one leg of route items, whose ends are
// finally fitted to the exact start and end points on the first and last
// links.
//
// Work buffer (little-endian): stage records of the start side (stages 3,
// 5, 7) at 0, of the destination side (4, 6, 8) at 1040, the middle record
// (0, 1, 2, 9) at 2080, 4 x 260 and 260 bytes; the u16 counts of start- and
// destination-side records at 2340 and 2342; the u32 bytes in use at 2344;
// path data from 2348.  A record: u16 stage code, u16 path count, then up to
// 32 descriptors {u16 stage code; u16 segments; u32 offset of the first
// segment}.  A segment, written from the target back to the source: u32
// parcel id, u16 count word (count << 2), u16 byte length of the index list,
// the u16 connection indices, padded to 4 bytes.
#include <cstdint>

#include "engine/mapdb/roads/road_net_view.h"
#include "engine/nav/route/planner_records.h"

struct gvm_app_context;
struct gvm_rp_state;
struct gvm_rp_leg;

enum : uint32_t {
    GVM_RP_WORK_START_RECORDS = 0,
    GVM_RP_WORK_DEST_RECORDS = 1040,
    GVM_RP_WORK_MIDDLE_RECORD = 2080,
    GVM_RP_WORK_START_COUNT = 2340,
    GVM_RP_WORK_DEST_COUNT = 2342,
    GVM_RP_WORK_USED = 2344,
    GVM_RP_WORK_PATHS = 2348,
    GVM_RP_STAGE_RECORD_SIZE = 260,
    GVM_RP_SIDE_RECORDS = 4,
    GVM_RP_PATH_DESCRIPTOR_SIZE = 8,
};

// Where a path begins: the near node of the path's first connection.
struct gvm_rp_path_start {
    int32_t node = 0;
    int32_t x = 0, y = 0;
    uint32_t parcel = 0;
    bool set = false;
};

int32_t gvm_rp_extract_paths(gvm_app_context* ctx, const gvm_rp_endpoint_set* target, uint32_t stage);
// The offset of the first record of a stage code among `count` records at
// `first`, -1 when none.
int32_t gvm_rp_find_stage_record(const gvm_rp_planner& p, uint32_t first, int32_t count, uint32_t stage);
// Appends the items of path `path` of the record at `record` (direction 1
// forward, 0 backward) below the leg's items made so far.
int32_t gvm_rp_record_to_items(gvm_app_context* ctx, uint32_t record, int32_t path, int32_t direction,
                               gvm_rp_path_start* first);
int32_t gvm_rp_make_route_item(gvm_rp_state& st, const gvm_road_net_view& net, uint32_t level, uint32_t parcel,
                               int32_t connection, uint16_t direction);
// km/h of a link whose speed byte is 0, by road class.
int32_t gvm_rp_default_speed(uint32_t road_class);
// Tenths of a second for a length at a speed, held to the item's 16 bits.
uint32_t gvm_rp_travel_time(uint32_t metres, uint32_t kmh);
uint32_t gvm_rp_neighbour_across_side(uint32_t parcel, uint32_t side);

// Chains the stage paths into a new leg: 0 (no leg added when no item was
// made); -1 with 11 legs, a target no path reached or a missing entry;
// GVM_RP_BUFFER_TOO_SMALL past the item capacity.
int32_t gvm_rp_assemble_leg(gvm_app_context* ctx);
// Fits the ends of every leg from the first open one (from_leg -1) or of one leg.
int32_t gvm_rp_project_leg_ends(gvm_app_context* ctx, int32_t from_leg);
// The last leg when its fitted start and end are one place (a point routed
// to itself, or both ends taken at one node): a planner value of 0 and, for
// a leg of several items (out and back), its last item alone with partials
// that drive none of it.
void gvm_rp_fold_zero_leg(gvm_app_context* ctx);
void gvm_rp_fix_single_link_leg(gvm_app_context* ctx);
