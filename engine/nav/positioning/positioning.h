#pragma once
// Positioning: each GPS fix becomes the car state.  The shell's fix handler
// converts a copy of the fix (gvm_loc_gps_to_map) and hands it to
// gvm_loc_treat_signal on the user-interface thread; drawing, guidance and
// the screens read the published car state.  Calls without a context
// argument use the installed application context (engine/base/app_context.h).
//
// Result codes: 0 done, -1 a missing context, block or record, or a failed
// coordinate transform.
#include <cstddef>
#include <cstdint>

#include "engine/base/records/app_records.h"

struct gvm_loc_state;

uint32_t gvm_loc_state_size();
gvm_loc_state* gvm_loc_state_of(gvm_app_context* ctx);

int32_t gvm_loc_init(gvm_app_context* ctx);
// The per-fix entry; works on the caller's copy (its course becomes degrees
// counter-clockwise from east).  Always 1.
int32_t gvm_loc_treat_signal(gvm_gps_fix* fix);
// mode 0: raw fields only; 3: the fixed offsets; else the host transform.
int32_t gvm_loc_gps_to_map(int32_t mode, gvm_gps_fix* fix);

// Metres per hour of the newest speed-ring entry, 0 when there is none.
uint32_t gvm_loc_get_speed(gvm_app_context* ctx);
int32_t gvm_loc_match_class_is_one(gvm_app_context* ctx);
// Restarts map matching after the route or the position changed by hand.
int32_t gvm_loc_reset_match_state();
// Bits 12-15 and 8-11 of the link's packed attribute word (65535 both when
// it cannot be read); 0 or the road-network reader's error.
int32_t gvm_loc_get_link_kind(int16_t link, uint32_t parcel, uint16_t* kind, uint16_t* sub_kind);

// Whole weeks from 6 January 1980 plus one; 0 for an invalid or earlier date.
int32_t gvm_loc_gps_week(int32_t year, int32_t month, int32_t day);
int32_t gvm_loc_days_in_month(int32_t year, int32_t month);

// The entry of the road-choice screen's list (404 bytes with five of them).
struct gvm_loc_road_choice {
    uint32_t parcel;
    char16_t name[20];
    uint8_t unused[24];
    uint32_t link;
    uint8_t kind;
    uint8_t road_class;
    uint8_t attribute_a;
    uint8_t attribute_b;
    uint16_t index;  // in the internal candidate list, 0 the current road
    uint16_t padding;
};
struct gvm_loc_road_choice_list {
    gvm_loc_road_choice entries[5];
    uint32_t count;
};
static_assert(sizeof(gvm_loc_road_choice) == 80);
static_assert(sizeof(gvm_loc_road_choice_list) == 404);

// Candidate mode: on with the user's chosen road (the matcher's search
// widened), or 0 to end it.  1; 0 when a mode is given without an entry.
int32_t gvm_loc_set_candidate_mode(gvm_app_context* ctx, uint16_t mode, const gvm_loc_road_choice* entry);

// The date of the newest fix, installed by the device layer above (its
// gvm_gps_get_date): 1 with the date, or 0 with 1900-01-01.  Without one the
// conversion takes 1900-01-01, GPS week 0.
using gvm_loc_date_fn = int32_t (*)(int32_t* year, int32_t* month, int32_t* day);
void gvm_loc_set_date_source(gvm_loc_date_fn fn);
