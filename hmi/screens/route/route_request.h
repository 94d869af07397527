#pragma once
// The route request of the screens: every calculation a screen starts goes
// through gvm_hmi_plan_route (checks, the request from the route point
// slots, the avoid-area list, the driving side, the planner, its message
// or the restarted guidance, the route copy, the destination history and
// the screen that follows).  Also the question after a new start, the
// avoid-area list and the history.
#include <cstdint>

struct gvm_route_request;
struct gvm_link_penalty;
struct gvm_md_road_hit;
struct gvm_rp_link_info;

// Where a planned route is copied (the route header, its items behind it):
// the shell hands its re-planning buffer over; without one nothing is copied.
void gvm_hmi_set_route_copy(uint8_t* buffer, uint32_t size);

// The message for a calculation's result, null for success.
const char16_t* gvm_hmi_route_result_text(int32_t result);

// The engine services the route points and the request use, in one record
// so that tests can answer them: the planner, the roads near a point, a
// link's information, the avoid record of an avoid point (the map is drawn
// there first), the district at a point and a district's parent, the
// engine memory, the nearest road's name and the nearest named place.
struct gvm_route_engine {
    int32_t (*calculate)(gvm_route_request* request);
    int32_t (*list_roads)(int32_t x, int32_t y, int32_t radius, gvm_md_road_hit* out, int32_t capacity);
    int32_t (*link_info)(uint32_t parcel, int32_t link, gvm_rp_link_info* out);
    int32_t (*avoid_point_record)(int32_t x, int32_t y, gvm_link_penalty* out);
    int32_t (*district_at)(int32_t x, int32_t y, int32_t* code);
    int32_t (*district_parent)(uint32_t code, uint32_t* parent);
    void* (*alloc)(int32_t size);
    void (*release)(void* p);
    int32_t (*road_name)(int32_t x, int32_t y, int16_t radius, char16_t* name, int32_t* distance);
    int32_t (*named_place)(int32_t x, int32_t y, int16_t radius, int16_t units, char16_t* text, int32_t* distance);
};
gvm_route_engine& gvm_hmi_route_engine();
// Back to the engine's own services.
void gvm_hmi_reset_route_engine();

// Plans the route of the route point slots (declared in map_screens.h):
// gvm_hmi_plan_route(from, param) -> the next screen.
// The outcome of the last gvm_hmi_plan_route (0 before any): 0 a route,
// the planner's result, or GVM_RP_BAD_ARGUMENT when a check refused the
// request, so a caller can tell a route from a failure the user was told of.
int32_t gvm_hmi_last_route_result();

// The question after a new start point while a destination exists; the
// next screen.
int32_t gvm_hmi_ask_recalculate_route();
void gvm_hmi_on_recalculate_ok(uint16_t);
void gvm_hmi_on_recalculate_cancel(uint16_t);
// OK of a planner error: the via or avoid point just written is undone and
// the previous route comes back.
void gvm_hmi_on_plan_error_ok(uint16_t);

// The avoid-area list (64 records of the context) and the traffic events
// behind it cleared.
void gvm_hmi_clear_avoid_areas();
// The list built from the user's avoid slots (first) and the roads near
// the fixed avoid points (after them, while room is left): 0, or -1 when
// the engine memory for the fixed roads was refused (the user's slots are
// in the list even then).
int32_t gvm_hmi_build_avoid_areas(int32_t avoid_slots);
// Roads near the fixed points left out for want of room in the last build.
int32_t gvm_hmi_avoid_roads_dropped();

// Start, via 1 and destination into the destination history.
void gvm_hmi_add_route_to_history();

// The avoid record of the road at a map point (the nearest road of the
// main view): 1 with its links on levels 1, 2, 4 and 5, closed both ways; 0
// when its links cannot be read; the road pick's own result otherwise.
int32_t gvm_hmi_avoid_record_at_point(int32_t x, int32_t y, gvm_link_penalty* out);

// The recalculation flag (shared with the route result and the route-mode
// choice).
uint16_t& gvm_hmi_recalculation_flag();
