#pragma once
// Announcement selection: which queued announcement is due now (the camera
// ahead first, then the road name change, then the next maneuver), and the
// prompt that speaks it: the distance phrase, the maneuver's composition
// and, when the following maneuver comes soon after, phrase 152 and that
// one's composition.  A request in repeat mode speaks the next maneuver at
// its real distance and consumes nothing.  Also the camera info of the
// speed display.
#include <cstdint>

#include "engine/base/records/prompt_item.h"
#include "engine/nav/guidance/guidance_state.h"

struct gvm_app_context;

// Request modes and the selectors of a due entry.
enum : uint16_t { GVM_VG_MODE_NORMAL = 0, GVM_VG_MODE_REPEAT = 1 };
enum : uint16_t { GVM_VG_SELECT_MANEUVER = 0, GVM_VG_SELECT_CAMERA = 1, GVM_VG_SELECT_NAME_CHANGE = 2 };
// Camera alert stages handed to the camera alert builder.
enum : int32_t { GVM_VG_ALERT_EARLY = 0, GVM_VG_ALERT_FINAL = 1, GVM_VG_ALERT_LATE = 2 };

// Metres added to an entry's announce distance: by the speed (km/h) and by
// the road grade (0-7).
int32_t gvm_vg_speed_tolerance(int32_t kmh);
int32_t gvm_vg_grade_tolerance(uint32_t grade);
// Below this distance (metres) after maneuver m the next one is appended
// to m's prompt, by m's type and the road class of the car's road.
int32_t gvm_vg_follow_distance(const gvm_rg_maneuver* m, int32_t road_class);

// The due entry of a slot: 0 none, 1 entry a (set played unless a repeat
// asks for a maneuver), 2 entries a and b (b, the chained next maneuver,
// is not consumed).  a and b may be null.
int32_t gvm_vg_take_due_entry(gvm_app_context* ctx, int16_t slot, uint16_t mode, uint16_t selector,
                              gvm_rg_queue_entry* a, gvm_rg_queue_entry* b);
// The prompt due now into items (at most capacity), for the car's speed
// value, the prompt kind (1 text-to-speech) and the road class of the
// car's road; out_slot (may be null) the slot spoken, -1 none.  The item
// count, 0 when nothing is due.
int32_t gvm_vg_compose_due_prompt(gvm_app_context* ctx, gvm_prompt_item* items, int32_t capacity, uint32_t mode,
                                  int32_t speed, uint32_t kind, int16_t road_class, int16_t* out_slot);
// The same from the car state: on the route the due prompt, off it (with
// no route) only the camera ahead.
int32_t gvm_vg_compose_current_prompt(gvm_app_context* ctx, gvm_prompt_item* items, int32_t capacity, uint32_t mode,
                                      int16_t* out_slot);
// After a repeat: entries that would say what was just heard are suppressed
// (the destination's final stage excepted).  0.
int32_t gvm_vg_recheck_after_repeat(gvm_app_context* ctx);

// The prompt due now for the voice output; 0 without a context, a capacity
// or an item array.
int32_t gvm_vg_get_current_prompt(gvm_app_context* ctx, uint32_t mode, int32_t capacity, gvm_prompt_item* items,
                                  int16_t* out_slot);
// The camera ahead while the car is inside its announcement window: the
// camera record with its distance field holding the metres left before the
// final stage's window (low 16 bits) and the window's top (high 16 bits).
// 0, or -1 (no camera item, no queue, outside the window).
int32_t gvm_rg_get_camera_info(gvm_app_context* ctx, gvm_point_object* out);
