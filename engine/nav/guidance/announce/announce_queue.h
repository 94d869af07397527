#pragma once
// The announcement queue: for the maneuvers in slots 0-2 and the special
// items in slots 4-6, every announcement still to be spoken with the
// window of distances in which it is due, in firing order.  A maneuver's
// entries are planned once when it takes its slot; inserting keeps windows
// apart (shrinking, moving or suppressing them); entries follow their
// maneuvers when slots are dropped or merged.
#include <cstdint>

#include "engine/nav/guidance/guidance_state.h"

struct gvm_app_context;

// Entry kinds.
enum : uint32_t {
    GVM_VG_KIND_STAGE = 0,       // a stage of an ordinary maneuver
    GVM_VG_KIND_FIRST = 1,       // first announcement, right after the previous maneuver
    GVM_VG_KIND_CAMERA = 2,      // a stage of the camera or facility in slot 4
    GVM_VG_KIND_FOLLOW = 3,      // a stage of the follow-road reminder in slot 5
    GVM_VG_KIND_IMMEDIATE = 4,   // a maneuver too close for any stage
    GVM_VG_KIND_NAME_CHANGE = 5  // a stage of the road name change in slot 6
};

// Spacing between announcements, metres.
int32_t gvm_vg_min_spacing(int32_t road_class);
int32_t gvm_vg_camera_spacing(int32_t road_class, int32_t stage);
int32_t gvm_vg_chain_distance(int32_t road_class);
// 1 when a stage at announce distance b fits a gap a: a lies at least two
// distance buckets above b.
int32_t gvm_vg_distance_differs(gvm_app_context* ctx, int32_t a, int32_t b);

// Plans slot s (0-6) once, with the road class of its junction link.  0
// (also when the slot's maneuver is not active); -1 for another slot,
// without guidance state, when the slot already has entries, when the
// queue has no room for every stage or the road cannot be read; a schedule
// failure is passed on.
int32_t gvm_vg_plan_announcements(gvm_app_context* ctx, int16_t slot, int16_t road_class);
// The ordinary planner and the compound planner (slot s, class c, schedule).
int32_t gvm_vg_plan_maneuver(gvm_app_context* ctx, int16_t slot, int16_t road_class, const gvm_rg_schedule* s,
                             const gvm_rg_maneuver* m);
int32_t gvm_vg_plan_compound(gvm_app_context* ctx, int16_t slot, int16_t road_class, const gvm_rg_schedule* s,
                             const gvm_rg_maneuver* m);
// Inserts one entry in firing order; the new count, the unchanged count
// when it is not inserted, -1 without guidance state.
int32_t gvm_vg_insert_entry(gvm_app_context* ctx, const gvm_rg_queue_entry* entry);
// Moves entry n's window into the first gap before entry `from` (down to
// the queue's start) wide enough for it; 1 when moved, 0 when none fits.
int32_t gvm_vg_shift_earlier(gvm_app_context* ctx, gvm_rg_queue_entry* n, int32_t from);
// Suppresses the stages guidance options 200-203 silence, then separates.
int32_t gvm_vg_apply_stage_options(gvm_app_context* ctx);
// Shrinks or suppresses windows that come too close, keeping their order.
int32_t gvm_vg_separate_entries(gvm_app_context* ctx);

// A passed slot leaves (the later maneuvers' entries move down to their new
// slots); a merged-away slot leaves; a slot's entries leave; all leave.
int32_t gvm_vg_drop_slot(gvm_app_context* ctx, int16_t slot);
int32_t gvm_vg_forget_slot(gvm_app_context* ctx, int16_t slot);
int32_t gvm_vg_remove_slot_entries(gvm_app_context* ctx, int16_t slot);
int32_t gvm_vg_clear_queue(gvm_app_context* ctx);
// 0 when the first entry of that slot and stage exists and is not played,
// else 1; -1 without guidance state.
int32_t gvm_vg_stage_done(gvm_app_context* ctx, int16_t slot, int16_t stage);
// 1 right after a restart while no maneuver slot below this one is active.
int32_t gvm_vg_is_first_active(gvm_app_context* ctx, int16_t slot);
int32_t gvm_vg_get_queue(gvm_app_context* ctx, gvm_rg_queue_entry** entries, int32_t* count);
int32_t gvm_vg_set_queue_count(gvm_app_context* ctx, int32_t count);

int32_t gvm_vg_is_special_entry(const gvm_rg_queue_entry* entry);
int32_t gvm_rg_is_camera(const gvm_rg_maneuver* m);
int32_t gvm_vg_wants_first_announcement(const gvm_rg_maneuver* m);
int32_t gvm_vg_is_chainable(const gvm_rg_maneuver* m);
