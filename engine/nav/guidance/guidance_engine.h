#pragma once
// The guidance engine: keeps the list of coming maneuvers in step with the
// car.  Restarted after every route change, updated after every accepted
// position fix: walks the route-link ring ahead of the car with the
// junction analysis and the maneuver detectors, keeps at most three
// maneuvers in slots 0-2 (found ones first, far items of a class-3 road
// after them), the follow-road reminder in slot 5 and the road name change
// in slot 6, and hands every maneuver it enters to the announcement queue.
//
// The restart and the recompute are declared in engine/nav/guidance.h
// (the shell calls them there).
#include <cstdint>

#include "engine/nav/guidance/guidance_state.h"

struct gvm_app_context;

// Never searched beyond this once a fix on the route came (metres).
constexpr uint16_t GVM_RG_MIN_LOOK_AHEAD = 3000;
// A fix closer than this to the last handled one (map units, in x and in y,
// with the same side flag) does no work.
constexpr int32_t GVM_RG_FIX_MIN_MOVE = 50;
// The recompute rebuilds the list from this far behind the car (metres).
constexpr int32_t GVM_RG_RECOMPUTE_REWIND_M = 310;

// 0 after an update; -1 when skipped (no matched position on or near the
// route, no movement) or on failure (the slots are then reset).
int32_t gvm_rg_update_on_position(gvm_app_context* ctx);
int32_t gvm_rg_build_maneuver_list(gvm_app_context* ctx);
// Moves the list after the ring's front dropped `dropped` entries and the
// car travelled distance metres in time tenths of a second.  0 or -1.
int32_t gvm_rg_update_maneuvers(gvm_app_context* ctx, int16_t dropped, int32_t distance, int32_t time);
// The next maneuver after the list's last one into m: 0, or -1 when none
// lies within reach (slot 3 then records where the search stopped).
int32_t gvm_rg_find_next_maneuver(gvm_app_context* ctx, gvm_rg_maneuver* m);
int32_t gvm_rg_set_gap_to_previous(gvm_app_context* ctx, gvm_rg_maneuver* m);
// 0 both stay, 1 merge m into the last found maneuver, -1 drop that one.
int32_t gvm_rg_check_merge(gvm_app_context* ctx, const gvm_rg_maneuver* m);
// -1 when 3 maneuvers are found or the last found one is the destination.
int32_t gvm_rg_list_is_closed(gvm_app_context* ctx);
int32_t gvm_rg_make_follow_road_item(gvm_app_context* ctx, const gvm_rg_ring_entry* entry, gvm_rg_maneuver* out);
// The next change of road name on the ring into r (only with a
// text-to-speech voice): 0 found, -1 none.
int32_t gvm_rg_find_road_name_change(gvm_app_context* ctx, gvm_rg_maneuver* r);

// The update trace (off by default): one line per event of each update
// (maneuvers entered, merged, passed and dropped, entries planned).  A
// line that names a slot is written while the slot still holds its
// maneuver; a maneuver merged into the one before it never takes a slot,
// so its line ends with its point and active flag.
using gvm_rg_trace_fn = void (*)(const char* line);
void gvm_rg_set_trace(gvm_rg_trace_fn fn);
