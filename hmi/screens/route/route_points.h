#pragma once
// The route point slots as the map screens fill them: a via point or the
// avoid point at the map cursor (the 270 m rules, the overwrite question,
// the refusals), the destination at the cursor with the start at the car,
// the via and avoid points cleared, a map point's name.  The state the
// route request reads back when a calculation fails lives here too.
#include <cstdint>

#include "engine/base/records/app_records.h"

// Screens these operations name.
constexpr int32_t GVM_SCREEN_ROUTE_RESULT = 698068;
constexpr int32_t GVM_SCREEN_ROUTE_MODE = 99999905;
constexpr int32_t GVM_SCREEN_MANEUVER_MAP = 660010;
constexpr int32_t GVM_SCREEN_ROUTE_OPTIONS = 836766;

// Closer than this to another route point, a via or avoid point is refused.
constexpr double GVM_ROUTE_POINT_MIN_M = 270.0;

// Kinds of the pending route point.
constexpr int16_t GVM_PENDING_NONE = 0;
constexpr int16_t GVM_PENDING_VIA = 1;
constexpr int16_t GVM_PENDING_AVOID = 2;

struct gvm_route_point_state {
    // Via 1 and the avoid point as they were when an overwrite question
    // was asked; put back when the following calculation fails.
    gvm_route_point_slot via_backup{};
    gvm_route_point_slot avoid_backup{};
    int16_t pending = GVM_PENDING_NONE;       // accepted, about to be planned
    uint8_t mode_pending = GVM_PENDING_NONE;  // waits for the route-mode choice
    int32_t return_screen = 650100;           // the screen that asked (660010 as 650100)
    gvm_route_point_slot start_copy{};        // the start of the last plan
    // Shared with the route result and the route-mode choice.
    uint16_t recalculation = 0;
};
gvm_route_point_state& gvm_hmi_route_points();

// Proximity of a point to the other route points: 0 far enough, 1 the
// start, 2 the destination, 3 the avoid point (for a via point) or via 1
// (for the avoid point).  Start and destination count whatever their set
// flags.
int gvm_hmi_via_too_close(const gvm_settings& s, int32_t x, int32_t y);
int gvm_hmi_avoid_too_close(const gvm_settings& s, int32_t x, int32_t y);

// The map cursor as via 1 or as the avoid point: the next screen (800002
// while a question or refusal is shown, 99999905 for the route-mode choice,
// else the route request's).
int32_t gvm_hmi_set_via_point(int32_t from, int32_t param);
int32_t gvm_hmi_set_avoid_point(int32_t from, int32_t param);
// Start at the car (or the configured home), destination at the map
// cursor: the destination's naming result.
int32_t gvm_hmi_set_destination_at_cursor();

// Message-box callbacks.
void gvm_hmi_on_via_overwrite_ok(uint16_t);
void gvm_hmi_on_avoid_overwrite_ok(uint16_t);
void gvm_hmi_on_route_point_refused(uint16_t);

// Copies a name into a slot-sized field: at most capacity - 1 units,
// always terminated.
void gvm_hmi_copy_point_name(char16_t* out, int capacity, const char16_t* name);

// Whether the configured home point names a start at (x, y): its name
// then.  Null without one or farther than 10 m.
const char16_t* gvm_hmi_home_name_at(int32_t x, int32_t y);

// The route-mode choice 99999905 (a placeholder until it is built).
void gvm_hmi_route_mode_choice_enter_from(int32_t caller, int32_t param);
