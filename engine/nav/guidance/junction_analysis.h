#pragma once
// Junction analysis: the roads that meet at the far node of a ring entry,
// as road-arm records (short connectors followed through, links inside the
// junction dropped, the two carriageways of a divided road merged into one
// arm), the arrival arm first and the exit arm second, each with its turn
// angle and turn class, and the exit's class refined against its
// neighbours (keeping left or right at a fork told apart from a plain
// turn).  Also the small tests the maneuver detectors share.
#include <cstdint>

#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/road_classes.h"

struct gvm_app_context;

constexpr int32_t GVM_RG_JUNCTION_ARMS = 16;   // arms of one junction
constexpr int32_t GVM_RG_JUNCTION_NODES = 24;  // nodes joined into one junction
constexpr int32_t GVM_RG_NODE_LINKS = 16;      // links listed at one node

// Results of the analysis besides 0 and -1.
enum : int32_t { GVM_RG_JUNCTION_NO_EXIT = 9, GVM_RG_JUNCTION_ROUTE_ENDS = 12 };

// The fold of two angles into 0..180: they lie within n degrees of each
// other when it is below n.
int32_t gvm_rg_fold_angles(int32_t a, int32_t b);
// The signed angle: the turn angle for 0..180, the turn angle - 360 above.
int32_t gvm_rg_signed_angle(int32_t angle);
// An arm's heading at the junction (pointing away from it).
int16_t gvm_rg_arm_heading(const gvm_rg_road_arm& arm);
// 1 when the arm holds the link among its link entries.
int32_t gvm_rg_arm_holds(const gvm_rg_road_arm& arm, uint32_t parcel, uint32_t link);
int32_t gvm_rg_arm_holds_entry(const gvm_rg_road_arm& arm, const gvm_rg_ring_entry* entry);
// The name of the arm's longest link into name (20 UTF-16 units, empty
// when it has none).
void gvm_rg_arm_name(const gvm_rg_road_arm& arm, char16_t name[GVM_RG_NAME_BYTES / 2]);

// Analyses the junction at the far end of the ring entry.  0 analysed, 9
// no exit arm, 12 the destination lies on a short connector of the
// junction, -1 failure.  The arm count, the exit's index among the arms,
// the exit's ring entry and the close-branch flag go out (each may be
// null).
int32_t gvm_rg_analyse_junction(gvm_app_context* ctx, const gvm_rg_ring_entry* entry, int32_t capacity,
                                gvm_rg_road_arm* arms, uint16_t* count, uint16_t* exit_index,
                                const gvm_rg_ring_entry** exit_entry, uint16_t* close_branch);

// The heading halfway between two headings, 0..359.
int32_t gvm_rg_mean_heading(int32_t a, int32_t b);
// 1 when the arm can be driven away from the junction.
int32_t gvm_rg_is_arm_passable(const gvm_rg_road_arm* arm);
// With the links travelled in the directions given (1: from the end node),
// side 1 when b turns off to the right of a where a ends, else 0.  0, or -1
// when a shape cannot be read.
int32_t gvm_rg_side_of_link(const gvm_mdb_link_attr* a, uint16_t a_direction, const gvm_mdb_link_attr* b,
                            uint16_t b_direction, uint16_t* side);
// 1 when the two arms are the carriageways of one road, their headings at
// most limit degrees apart.
int32_t gvm_rg_is_twin_carriageway(const gvm_rg_road_arm* a, const gvm_rg_road_arm* b, int32_t limit);
// 1 the exit is the rightmost of the arms after it, -1 the leftmost (also
// when none follows), 0 otherwise.
int32_t gvm_rg_exit_side_among_arms(const gvm_rg_road_arm* arms, int32_t count, int32_t exit_index);
// Sets the exit's refined turn class; 0.
int32_t gvm_rg_refine_exit_turn(gvm_app_context* ctx, gvm_rg_road_arm* arms, int32_t count, int32_t exit_index,
                                uint16_t* close_branch);
// For a slight exit: 0 when it set the refined class, -1 when it does not apply.
int32_t gvm_rg_refine_slight_turn(gvm_rg_road_arm* arms, int32_t count, int32_t exit_index, uint16_t* close_branch);
// True when another road that can be entered lies within 40 degrees of the
// exit, or straighter than an exit that turns less than 45 degrees (a
// fork), and is no ramp or lesser road beside a route that stays on its own
// named road of one class.
bool gvm_rg_fork_rival(const gvm_rg_road_arm* arms, int32_t count, int32_t exit_index);
// 0 when a turn is to be announced, -1 when the route simply goes on.
int32_t gvm_rg_check_turn_significance(uint16_t close_branch, const gvm_rg_road_arm* arms, int32_t count,
                                       int32_t exit_index);
// The fork picture of a three-arm junction into the maneuver: 0, or -1
// unless the junction has exactly three arms (and an arm after the exit).
int32_t gvm_rg_set_fork_picture(const gvm_rg_road_arm* arms, int32_t count, int32_t exit_index, gvm_rg_maneuver* m);
// The name of the first named road (kind 1, 2 or 6) from the entry on into
// buffer (size bytes, at most 40): 0, or -1 when none follows.
int32_t gvm_rg_read_next_road_name(gvm_rg_state* state, const gvm_rg_ring_entry* entry, void* buffer, int32_t size);
