#pragma once
// The announcement schedule (at which distances before a maneuver it is
// announced: one default per road class, adjusted per maneuver type) and
// the distance phrase tables (which phrase speaks a distance), both kept in
// the guidance state.
#include <cstdint>

#include "engine/nav/guidance/guidance_state.h"

struct gvm_app_context;

// Phrases the schedule and the queue name.
constexpr int32_t GVM_VG_PHRASE_FIRST_DISTANCE = 131;  // 131 + k: k hundred units
constexpr int32_t GVM_VG_PHRASE_FAR_AHEAD = 184;

// Stage numbers of a schedule.
enum : uint8_t {
    GVM_VG_STAGE_NEAR = 0,
    GVM_VG_STAGE_MIDDLE = 1,
    GVM_VG_STAGE_FAR = 2,
    GVM_VG_STAGE_FINAL = 3,
    GVM_VG_STAGE_LONG = 4,
    GVM_VG_STAGE_FIRST = 5,  // a queue entry's first announcement
    GVM_VG_STAGE_SHORT = 6,
};

// Builds the default schedules and the three distance phrase tables,
// clears both text indices, empties prompt text buffer 0 and sets the
// display distance unit to metres.  0; -1 without guidance state.
int gvm_vg_init_schedule(gvm_app_context* ctx);
// The schedule of one maneuver on a link of road class 1-3 into out.  0;
// -1 without guidance state or output, for another class, or for type 8
// with a sub-type above 5.
int gvm_vg_adjust_schedule(gvm_app_context* ctx, int16_t road_class, uint32_t type, uint32_t sub_type_word,
                           gvm_rg_schedule* out);
// The phrase that speaks a distance in metres in the display unit, or -1;
// bucket (may be null) gets the bucket's index, count - 1 beyond the
// table, -1 on failure.
int32_t gvm_vg_distance_phrase(gvm_app_context* ctx, int32_t metres, int32_t* bucket);
// The distance phrase table of the display unit, null when none.
const gvm_rg_phrase_table* gvm_vg_phrase_table(gvm_app_context* ctx);
