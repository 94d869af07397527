#pragma once
// The itinerary: the route told as steps for the route-detail screens (the
// start, every change of road, the via points and the destination), built
// lazily through one cursor inside the guidance state that keeps a window
// of up to 24 built steps and slides it as the screens page forward and
// back.  The simulated drive's jumping band moves from step to step.
#include <cstdint>

#include "engine/nav/guidance/guidance_state.h"

struct gvm_app_context;

// Results of the step operations: the destination step, the start step
// reached going back.
constexpr int32_t GVM_RG_ITINERARY_DESTINATION = 4;
constexpr int32_t GVM_RG_ITINERARY_AT_START = 5;
constexpr int32_t GVM_RG_ITINERARY_NO_ROUTE = 2;
// Step kinds and turn codes.
constexpr uint32_t GVM_RG_STEP_ROUTE_POINT = 7;
constexpr uint16_t GVM_RG_STEP_START_CODE = 0xFFFF;
constexpr uint16_t GVM_RG_STEP_SEVERAL_CHANGES = 0x8000;
// A road of a named kind decides a step only when longer than this (m).
constexpr int32_t GVM_RG_NAMED_MIN_M = 10;
// A run of route items between two decisions holds at most this many.
constexpr int32_t GVM_RG_ITINERARY_RUN = 64;

// One route item of a run while a step is built: its length as the walk
// counts it (metres), and where it lies.
struct gvm_rg_itinerary_run_entry {
    int32_t length;
    int16_t leg;
    int16_t item;
};

// Opens the cursor of the context's guidance state (mode 1 from the route
// start; 0 from the car when it is on the route) and hands it out.  0; 2 no
// route; -1 without an out, with no leg left to drive, or the car not found
// on the route.
int32_t gvm_rg_open_itinerary(gvm_app_context* ctx, uint16_t mode, gvm_rg_itinerary_cursor** out);
// Clears the start, the open flag, the first index and the count.
int32_t gvm_rg_close_itinerary(gvm_rg_itinerary_cursor* cursor);
// Step `index` into out (cleared first): 0; 4 the destination step; 5 the
// start step reached going back; -1 without cursor or out, a closed cursor,
// a negative index or one beyond the destination.
int32_t gvm_rg_get_itinerary_step(gvm_rg_itinerary_cursor* cursor, int16_t index, gvm_rg_itinerary_step* out);
// Where on the map the road of step `index` (inside the window) can be
// shown: its parcel id and link index.  0, or -1 (outs cleared first).
int32_t gvm_rg_get_itinerary_step_link(gvm_rg_itinerary_cursor* cursor, int16_t index, uint32_t* parcel,
                                       uint32_t* link);
// The whole route's length (m) and time (s), recomputed.  -1 without a
// route or guidance state.
int32_t gvm_rg_get_route_totals(int32_t* length, int32_t* time);
// What remains of the last leg from the car: length (m) and time (s).
int32_t gvm_rg_get_remaining_to_destination(int32_t* length, int32_t* time);
// 1 for link kinds 1, 2, 6 and 7 (the low 16 bits), else 0.
int32_t gvm_rg_is_named_kind(uint32_t kind);

// The builders.  Forward from the newest cached step (4 when it is the
// destination, -1 past the route); backward before the oldest (5 when the
// start step is reached).  The cursor must be open.
int32_t gvm_rg_itinerary_build_next(gvm_rg_itinerary_cursor* cursor);
int32_t gvm_rg_itinerary_build_previous(gvm_rg_itinerary_cursor* cursor);
// A change of road from the run's entries 0..count-1 whose first item lies
// `distance` metres from the route start: 0 with the step, -1 none.
int32_t gvm_rg_itinerary_make_step(const gvm_rg_itinerary_run_entry* run, int32_t count, int32_t distance,
                                   gvm_rg_itinerary_step* out);
void gvm_rg_itinerary_make_start(const gvm_rg_itinerary_cursor* cursor, gvm_rg_itinerary_step* out);
// The via point or destination at the end of the run entry's leg.
void gvm_rg_itinerary_make_route_point(const gvm_rg_itinerary_run_entry& entry, int32_t distance,
                                       gvm_rg_itinerary_step* out);
int32_t gvm_rg_itinerary_start_from_car(gvm_app_context* ctx, gvm_rg_itinerary_cursor* cursor);
void gvm_rg_itinerary_start_name(const gvm_rg_itinerary_cursor* cursor, gvm_rg_itinerary_step* out);
void gvm_rg_itinerary_route_point_name(int32_t leg, gvm_rg_itinerary_step* out);
