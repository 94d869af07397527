#pragma once
// The route detail list 701000: the planned route as a paged list of
// itinerary steps (icon, distance from the start, road or point name), the
// route's total length and time under it; a selected step is shown on the
// maneuver map or its road avoided, with the previous route kept in a
// temporary route file ("RouteTemp.brv" in the parameter folder) in case
// the new calculation fails.
#include <cstddef>
#include <cstdint>

#include "engine/nav/guidance/guidance_state.h"
#include "hmi/toolkit/screens/screens.h"

struct gvm_app_context;
struct gvm_button_list;

enum gvm_route_detail_button : int {
    GVM_DETAIL_BACK,
    GVM_DETAIL_MAP,
    GVM_DETAIL_PREVIOUS,
    GVM_DETAIL_NEXT,
    GVM_DETAIL_SPARE1,  // placed, never enabled
    GVM_DETAIL_SPARE2,
    GVM_DETAIL_SHOW,
    GVM_DETAIL_AVOID,
    GVM_DETAIL_FIRST_ROW,  // then one button per row of a page
};

// Room of a step text (UTF-16 units with the terminator) and of a row text.
constexpr size_t GVM_STEP_TEXT_UNITS = 64;
constexpr size_t GVM_ROW_TEXT_UNITS = 128;
// The avoided-road slots hold at most this many entries with the avoid point.
constexpr uint16_t GVM_AVOID_SLOTS_USED_MAX = 11;

// The turn list of guidance as the list reads it, in one record so that
// tests can script it.
struct gvm_itinerary_source {
    int32_t (*open)(gvm_app_context* ctx, uint16_t mode, gvm_rg_itinerary_cursor** out);
    int32_t (*close)(gvm_rg_itinerary_cursor* cursor);
    int32_t (*step)(gvm_rg_itinerary_cursor* cursor, int16_t index, gvm_rg_itinerary_step* out);
    int32_t (*step_link)(gvm_rg_itinerary_cursor* cursor, int16_t index, uint32_t* parcel, uint32_t* link);
    int32_t (*totals)(int32_t* length, int32_t* time);
};
gvm_itinerary_source& gvm_hmi_itinerary_source();
void gvm_hmi_reset_itinerary_source();

// Paging: the last step index of the page that holds step `index`, with
// `rows` rows a page.
constexpr int32_t gvm_hmi_detail_page_last(int32_t index, int32_t rows) {
    return index - index % rows + rows - 1;
}
// The rows of a page (the layout's, at least 1, at most the row limit).
int gvm_hmi_route_detail_rows();

// Declared in map_screens.h: gvm_hmi_route_detail_enter_from (from, param),
// gvm_hmi_route_detail_free ().
void gvm_hmi_route_detail_enter();
void gvm_hmi_route_detail_resume(int32_t caller);
void gvm_hmi_route_detail_draw(const gvm_screen* record);
int32_t gvm_hmi_route_detail_input(gvm_input_event* ev);
int gvm_hmi_route_detail_layout();
int32_t gvm_hmi_route_detail_action(int button);
gvm_screen gvm_hmi_route_detail_record();

// The text of step i (text: GVM_STEP_TEXT_UNITS units) and the step
// itself: 0, or -10 when there is none (x and y are then -10).
int32_t gvm_hmi_itinerary_step_text(int32_t i, char16_t* text, gvm_rg_itinerary_step* step);
// 1 when the current step is the last one (the destination) or missing.
int gvm_hmi_route_detail_at_last_step();
// The current step index and the selected row, which the maneuver map
// reads and writes.
int16_t& gvm_hmi_route_detail_step_index();
int32_t& gvm_hmi_route_detail_selected_row();

// The skin image of a step's icon (0 none).
int gvm_hmi_step_icon(const gvm_rg_itinerary_step& step);
// The row text of a step from its text; the total lines.
void gvm_hmi_format_step_row(const gvm_rg_itinerary_step& step, const char16_t* text, char16_t* out, size_t units);
void gvm_hmi_format_route_length(int32_t metres, char16_t* out, size_t units);
void gvm_hmi_format_route_time(int32_t seconds, char16_t* out, size_t units);

// The temporary route file: its program path; the route saved (1, else 0:
// no route, the file could not be opened or written); the route and the
// route points put back from it (1 when the file gave a route).
int gvm_hmi_route_temp_path(char* buffer, size_t size);
int gvm_hmi_save_route_temp();
int gvm_hmi_restore_route_temp();
// 1 once a route was written and not yet put back or replaced by a plan.
uint8_t gvm_hmi_route_temp_saved();
// Planning forgets the saved route once a new one is planned.
void gvm_hmi_route_temp_planned();

struct gvm_route_detail_view {
    int32_t caller;
    int32_t param;
    int focus;
    int16_t step;
    int32_t selected;
    gvm_rg_itinerary_cursor* cursor;
};
gvm_route_detail_view gvm_hmi_route_detail_view();
