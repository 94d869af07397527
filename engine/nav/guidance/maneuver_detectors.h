#pragma once
// The maneuver detectors: for an analysed junction, what the route does
// there.  Each detector looks for one family of situations and, when it
// matches, fills the maneuver record; the first that matches wins.
//
// Inputs: j, the ring entry that enters the junction; x, the ring entry by
// which the route leaves it (from the junction analysis); the arms with
// their count and the exit's index; the maneuver record m (its distance,
// time, pending sums and close-branch flag as the caller set them).
#include <cstdint>

#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/road_classes.h"

struct gvm_app_context;

// Results besides 0 (made) and -1 (none): the complex junction has no
// exit on the route, the ring ended while walking, no usable junction picture.
enum : int32_t { GVM_RG_DETECT_NO_EXIT = 9, GVM_RG_DETECT_RING_ENDS = 12, GVM_RG_DETECT_NO_PICTURE = 15 };

constexpr int32_t GVM_RG_COMPLEX_ARMS = 32;   // arms of one kind-10 junction complex
constexpr int32_t GVM_RG_COMPLEX_NODES = 64;  // nodes walked around one
constexpr int32_t GVM_RG_WALK_LIMIT_M = 1000;

// Predicates on links and maneuver records.
int32_t gvm_rg_is_skippable_link(uint32_t kind, uint32_t length);
int32_t gvm_rg_is_main_road_kind(uint32_t kind);
int32_t gvm_rg_is_destination_maneuver(const gvm_rg_maneuver* m);
int32_t gvm_rg_has_no_junction_view(const gvm_rg_maneuver* m);
int32_t gvm_rg_is_minor_item(const gvm_rg_maneuver* m);
int32_t gvm_rg_is_compound_maneuver(const gvm_rg_maneuver* m);
int32_t gvm_rg_is_via_arrival(const gvm_rg_maneuver* m);
int32_t gvm_rg_is_road_name_item(const gvm_rg_maneuver* m);
int32_t gvm_rg_is_camera_item(const gvm_rg_maneuver* m);

// Links at the entry's far node, besides the entry's own, that can be
// driven away from it; -1 when the node cannot be read.
int32_t gvm_rg_count_node_branches(const gvm_rg_ring_entry* entry);
// 1 when arms i and j of a junction complex are the two carriageways of
// one road (headings within limit degrees).
int32_t gvm_rg_is_twin_arm(const gvm_rg_road_arm* arms, int32_t count, int32_t i, int32_t j, int32_t limit);
// The link at which a plain turn's maneuver point lies, walking from j to
// the entry before the exit: the first sharp enough turn at a real
// junction, else the largest deviation, else j.
const gvm_rg_ring_entry* gvm_rg_find_maneuver_link(gvm_app_context* ctx, const gvm_rg_ring_entry* j,
                                                   const gvm_rg_ring_entry* exit);

int32_t gvm_rg_detect_compound(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                               gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m);
int32_t gvm_rg_detect_class_change(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                   gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m);
int32_t gvm_rg_detect_side_road_pass(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                     gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m);
int32_t gvm_rg_detect_nibble3_junction(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                       gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m);
int32_t gvm_rg_detect_complex_junction(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                       gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m);
int32_t gvm_rg_detect_kind1_entry(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                  gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m);
int32_t gvm_rg_detect_special_link(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                   int32_t special, gvm_rg_maneuver* m);
int32_t gvm_rg_detect_turn(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                           gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m);
int32_t gvm_rg_detect_turn_item(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m);
int32_t gvm_rg_detect_arrival(gvm_app_context* ctx, const gvm_rg_ring_entry* r, gvm_rg_maneuver* m);

// The detectors in the engine's order (compound, class change, side-road
// pass, nibble-3, complex junction, kind-1 entry, turn, turn item; the
// arrival on x when none matched), or inside a compound maneuver (class
// change, side-road pass, nibble-3, complex junction, kind-1 entry,
// special link with the picture's special flag, turn).  0 a maneuver was
// made, 9, 12 or 15 as the detector that stopped answered, -1 none; the
// detector that made it to *which (an index into the order's names).
enum gvm_rg_chain_order { GVM_RG_CHAIN_ENGINE = 0, GVM_RG_CHAIN_COMPOUND = 1 };
int32_t gvm_rg_run_detector_chain(gvm_app_context* ctx, gvm_rg_chain_order order, const gvm_rg_ring_entry* j,
                                  const gvm_rg_ring_entry* x, gvm_rg_road_arm* arms, int32_t n, int32_t e,
                                  int32_t special, gvm_rg_maneuver* m, const char** which = nullptr);
