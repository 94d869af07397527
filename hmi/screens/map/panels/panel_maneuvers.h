#pragma once
// The panel maneuver table: the maneuver summaries of guidance as the
// guidance panels, the junction panel and the automatic zoom read them,
// refilled by each of their drawings; the junction panel's kind and the
// facility kind of the first presented maneuver.
#include <cstdint>

#include "engine/base/records/guidance_records.h"

constexpr int32_t GVM_PANEL_MANEUVERS = 5;

struct gvm_panel_maneuvers {
    gvm_rg_maneuver_summary items[GVM_PANEL_MANEUVERS];
    int32_t count;
};
gvm_panel_maneuvers& gvm_hmi_panel_maneuvers();

// Empties the table and copies guidance's summaries into it: their count.
int32_t gvm_hmi_refill_panel_maneuvers();
// The index of the first summary of the table whose presented flag is set,
// -1 when none.
int32_t gvm_hmi_first_presented_maneuver();
// 1 while a route is planned.
bool gvm_hmi_route_planned();
// A summary's distance in the display's small unit (metres, feet or
// yards), truncated.
int32_t gvm_hmi_summary_distance(const gvm_rg_maneuver_summary& m);
// The sub-type of a summary (the low 9 bits of its third word).
inline uint32_t gvm_hmi_summary_sub_type(const gvm_rg_maneuver_summary& m) { return m.sub_type & 0x1FF; }
// A compound maneuver (type 8, sub-type 1) takes part through its first
// sub-maneuver: slot's summary into out, that part for a compound; -1 when
// it cannot be read.
int32_t gvm_hmi_maneuver_or_first_part(int32_t slot, gvm_rg_maneuver_summary* out);

// Facility kinds of a maneuver: 1 exit (type 5, sub-type 3), 2 entrance
// (type 4, sub-type 3), 3 toll station (type 10, sub-type 4), 4 and 5
// service areas (type 6, sub-types 1 and 0), 6 tunnel (type 3), 0 any other.
int32_t gvm_hmi_facility_kind_of(const gvm_rg_maneuver_summary& m);
// The facility kind of the first presented maneuver (the table refilled).
int32_t gvm_hmi_facility_kind(int32_t unused = 0);
// The kind of junction panel due, for the automatic zoom: 0 none, 1 a drawn
// junction view or facility picture, 2 a maneuver picture, 3 a junction
// photograph; approach: 1 while the car approaches a junction of a fast
// road with no panel shown (its match class 1 or 2).
int32_t gvm_hmi_junction_panel_kind(int* approach);

// The junction panel's approach trail: up to 101 car positions (map
// points) and the junction they lead to; index 65535 when empty.
constexpr int32_t GVM_JUNCTION_TRAIL_POINTS = 101;
struct gvm_junction_trail {
    int32_t x[GVM_JUNCTION_TRAIL_POINTS];
    int32_t y[GVM_JUNCTION_TRAIL_POINTS];
    uint16_t last;  // index of the last position, 65535 empty
    int32_t node;   // the junction node index they belong to
};
gvm_junction_trail& gvm_hmi_junction_trail();
void gvm_hmi_clear_junction_trail();
