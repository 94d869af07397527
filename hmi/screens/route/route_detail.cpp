// The route detail list 701000.
#include "hmi/screens/route/route_detail.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/fix/fix_handling.h"
#include "device/traffic/traffic_download.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/drive/itinerary.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/guide_line.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/previews/point_maps.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/route/route_images.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/map_text.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Also the value button actions return to mean "stay on this screen"; any other return value names
// the next screen.
constexpr int32_t k_self = GVM_SCREEN_ROUTE_DETAIL;
constexpr int32_t k_demo_drive_screen = 650500;
constexpr int32_t k_effect_map = 3, k_effect_back = 6;
constexpr uint32_t k_blue_key = 0xFF0000;     // pure blue: transparent
constexpr uint32_t k_magenta_key = 0xFF00FF;  // red 255, blue 255
// Handed to the shared button-screen handler as its common keys; this screen gives them no
// handling of its own.
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});
// Upper bound on the row count whatever the layout asks for; gvm_hmi_route_detail_rows clamps to
// it.
constexpr int k_max_rows = 12;
// The list rows' images: normal, then pressed and focused faces at these offsets.
constexpr int k_row_image = 8960, k_row_pressed = 8, k_row_focused = 32;
// Returned by gvm_hmi_itinerary_step_text when a step cannot be read, and also stored in that
// step's x and y.
constexpr int32_t k_no_step = -10;
// The turn_code of a route point step that is the start; codes 1 and 2 are the via points, and
// other codes are taken as the destination.
constexpr uint16_t k_start_point = 0xFFFF;
// The link_kind whose rows get the suffix 辅道 after the road name.
constexpr uint16_t k_side_road = 6;
constexpr const char* k_temp_name = "RouteTemp.brv";

// The route points a saved route was planned with.
struct point_backup {
    // Copies of the settings slots, not pointers: planning and clearing overwrite the originals
    // while this copy waits for a restore.
    gvm_route_point_slot start{}, dest{}, via1{};
    gvm_route_point_slot avoid[GVM_AVOID_SLOTS]{};
    uint16_t avoid_count = 0, via_count = 0;
};

// Everything the screen keeps between calls. One instance serves all functions here, so the list,
// the cursor and the route backup exist once and outlive a visit to another screen.
struct detail_state {
    gvm_button_list list{0, nullptr};
    gvm_rg_itinerary_cursor* cursor = nullptr;
    // Index of the current step in the itinerary. It decides which page is shown and, after a row
    // was chosen, is also the step that Avoid acts on.
    int16_t step = 0;
    // Row on the visible page, counted from 0, or -1 for no selection; not a step index.
    int32_t selected = -1;
    int focus = 0;
    int pressed = -1;
    // The screen that opened this one; back() returns there, and both exits compare it with the
    // demo drive screen.
    int32_t caller = GVM_SCREEN_MAIN_MAP;
    int32_t param = 0;
    // 1 while RouteTemp.brv and the backup below hold a route that can be put back; a restore that
    // runs through, or a newly planned route, sets it to 0.
    uint8_t temp_saved = 0;
    point_backup backup{};
};
detail_state g;

// The engine's own itinerary functions, kept constant so that a replaced source can be set back to
// them.
const gvm_itinerary_source k_engine_source{gvm_rg_open_itinerary, gvm_rg_close_itinerary, gvm_rg_get_itinerary_step,
                                           gvm_rg_get_itinerary_step_link, gvm_rg_get_route_totals};
// All itinerary reads go through this table. Each entry is tested for null before its call, so a
// source may leave functions out.
gvm_itinerary_source g_source = k_engine_source;

const auto& layout() { return gvm_hmi_layout_set().RouteDetailLayout; }

void draw_now() { gvm_hmi_route_detail_draw(nullptr); }

int rows() { return gvm_hmi_route_detail_rows(); }
int32_t page_last() { return gvm_hmi_detail_page_last(g.step, rows()); }
// Step index shown in row r, counted back from the page's last step. With 5 rows and a last step
// of 9, row 0 shows step 5 and row 4 shows step 9.
int32_t row_step(int r) { return page_last() - rows() + 1 + r; }

// Reads step i (cleared first); the engine's answer, -1 without a cursor.
int32_t read_step(int32_t i, gvm_rg_itinerary_step* out) {
    *out = {};
    // The range test comes before the cast to int16_t; a larger index would otherwise wrap and
    // read some other step.
    if (!g.cursor || !g_source.step || i < 0 || i > INT16_MAX) return -1;
    return g_source.step(g.cursor, static_cast<int16_t>(i), out);
}
// Probes by reading the step; a negative answer means there is none. This is how the end of the
// list is found, as no step count is kept.
bool step_exists(int32_t i) {
    gvm_rg_itinerary_step s{};
    return read_step(i, &s) >= 0;
}

bool route_present() {
    const gvm_rp_state* st = gvm_rp_state_of(gvm_hmi_get_app_context());
    return st && gvm_rp_route_present(*st);
}
// Without a route state the call does nothing, so callers need no check of their own.
void set_route_present(uint32_t value) {
    if (gvm_rp_state* st = gvm_rp_state_of(gvm_hmi_get_app_context())) st->view.present = value;
}
// Used after the route under the car may have changed: the position match is reset first, then
// guidance starts again from it.
void restart_guidance() {
    gvm_loc_reset_match_state();
    gvm_rg_restart(gvm_hmi_get_app_context());
}
void map_changed() {
    if (gvm_settings* s = gvm_hmi_get_settings()) s->map_changed = 1;
}

// Nulls the pointer after closing, so leaving, reopening and the free call can all run it in any
// order without closing a cursor twice.
void free_cursor() {
    if (g.cursor && g_source.close) g_source.close(g.cursor);
    g.cursor = nullptr;
}

void set_state(int i, uint8_t state) { gvm_hmi_button(i)->state = state; }

// Back from the disabled look to the normal one (a focus or press stays).
void enable(int i) {
    if (gvm_hmi_button(i)->state == GVM_BUTTON_DISABLED) set_state(i, GVM_BUTTON_NORMAL);
}

// Opens a fresh cursor in place of the old one. Buttons must be laid out and g.step set
// beforehand, because it writes button states and works out the page from g.step. On failure there
// is no cursor, reads answer -1 and both paging buttons are disabled.
void open_itinerary() {
    free_cursor();
    gvm_rg_itinerary_cursor* c = nullptr;
    if (!g_source.open || g_source.open(gvm_hmi_get_app_context(), 1, &c) != 0 || !c) {
        g.cursor = nullptr;
        set_state(GVM_DETAIL_PREVIOUS, GVM_BUTTON_DISABLED);
        set_state(GVM_DETAIL_NEXT, GVM_BUTTON_DISABLED);
        return;
    }
    g.cursor = c;
    set_state(GVM_DETAIL_PREVIOUS, GVM_BUTTON_DISABLED);
    // Next is only ever disabled here; update_states enables it again during the next draw if a
    // further step exists.
    if (!step_exists(page_last() + 1)) set_state(GVM_DETAIL_NEXT, GVM_BUTTON_DISABLED);
}

// Derives the button states from the page, the selection and the steps that exist. It runs in
// every draw, so actions only change g.step and g.selected and leave the buttons alone.
void update_states() {
    const int R = rows();
    // A step index below the row count means the first page: with 5 rows, steps 0 to 4 have
    // nothing before them.
    if (g.step < R)
        set_state(GVM_DETAIL_PREVIOUS, GVM_BUTTON_DISABLED);
    else
        enable(GVM_DETAIL_PREVIOUS);
    if (!step_exists(page_last() + 1))
        set_state(GVM_DETAIL_NEXT, GVM_BUTTON_DISABLED);
    else
        enable(GVM_DETAIL_NEXT);
    for (int i : {GVM_DETAIL_SHOW, GVM_DETAIL_AVOID}) {
        if (g.selected == -1)
            set_state(i, GVM_BUTTON_DISABLED);
        else
            enable(i);
    }
    // Must follow the loop above, which enables Avoid for any selection; the row pass then
    // disables it again when the selected step is a route point and not a road.
    for (int r = R - 1; r >= 0; --r) {
        const int b = GVM_DETAIL_FIRST_ROW + r;
        gvm_rg_itinerary_step s{};
        if (read_step(row_step(r), &s) < 0) {
            set_state(b, GVM_BUTTON_DISABLED);
            continue;
        }
        const uint8_t now = gvm_hmi_button(b)->state;
        if (r == g.selected) {
            // Taken with the next line, the selected row becomes focused from every state except
            // pressed, which stays until the button is released or changed elsewhere.
            if (now != GVM_BUTTON_PRESSED && now != GVM_BUTTON_DISABLED) set_state(b, GVM_BUTTON_FOCUSED);
            if (now == GVM_BUTTON_DISABLED) set_state(b, GVM_BUTTON_FOCUSED);
            if (s.kind == GVM_RG_STEP_ROUTE_POINT) set_state(GVM_DETAIL_AVOID, GVM_BUTTON_DISABLED);
        } else if (now != GVM_BUTTON_PRESSED && !(b == g.focus && now == GVM_BUTTON_FOCUSED)) {
            set_state(b, GVM_BUTTON_NORMAL);
        }
    }
}

// A running demonstration stops before its route is shown or avoided.
void stop_demonstration() {
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (nav && nav->simulation == GVM_SIM_DRIVE && !gvm_gps_dead_reckoning_active()) gvm_hmi_stop_demo_drive();
}

// Returns to the caller. If that was the demo drive screen but the simulation state is live again,
// the demonstration is over and the map is shown in its place.
int32_t back() {
    if (g.caller != GVM_SCREEN_MAIN_MAP) gvm_3d_request_transition(k_effect_back);
    free_cursor();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (g.caller == k_demo_drive_screen && nav && nav->simulation == GVM_SIM_LIVE)
        return gvm_hmi_return_to_map(k_self);
    return gvm_hmi_goto_screen(k_self, g.caller);
}

// Goes to the map, except while a demonstration opened from its own screen is still driving: then
// that screen is the one to return to.
int32_t to_map() {
    if (g.caller != GVM_SCREEN_MAIN_MAP) gvm_3d_request_transition(k_effect_map);
    free_cursor();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (g.caller == k_demo_drive_screen && nav && nav->simulation == GVM_SIM_DRIVE)
        return gvm_hmi_goto_screen(k_self, k_demo_drive_screen);
    return gvm_hmi_return_to_map(k_self);
}

// Moves to the first step of the page before. With 5 rows and a last step of 14 this gives 14 - 10
// + 1 = 5; from a last step of 9 it gives 0. The selection is dropped since it names a row of the
// old page.
void previous_page() {
    if (!g.cursor) return;
    const int R = rows();
    if (g.step >= R) {
        g.step = static_cast<int16_t>(page_last() - 2 * R + 1);
        // Back on the first page the itinerary is opened anew, which also disables Previous.
        if (g.step < R) open_itinerary();
    }
    g.selected = -1;
}

// Moves to the first step after this page if there is one; on the last page g.step stays, but the
// selection is still cleared.
void next_page() {
    if (!g.cursor) return;
    const int32_t last = page_last();
    if (step_exists(last + 1)) g.step = static_cast<int16_t>(last + 1);
    g.selected = -1;
}

// Selects a row and makes its step the current one. Disabled rows and rows without a step are
// ignored, so g.selected never comes to name an empty row here.
void select_row(int r) {
    if (r < 0 || r >= rows() || gvm_hmi_button(GVM_DETAIL_FIRST_ROW + r)->state == GVM_BUTTON_DISABLED) return;
    if (!step_exists(row_step(r))) return;
    g.selected = r;
    g.step = static_cast<int16_t>(row_step(r));
}

// Leaves the cursor open and g.step on the chosen step, unlike the two exits, because this screen
// is meant to be resumed with the same page.
int32_t show_on_map() {
    if (g.selected == -1) return k_self;
    stop_demonstration();
    gvm_hmi_maneuver_map_enter_from(k_self, 0);
    return GVM_SCREEN_MANEUVER_MAP;
}

// Shows a notice that comes back to this screen. Title and text are limited to 79 units each.
int32_t message(const char16_t* text) {
    gvm_message_request& r = gvm_hmi_message_request();
    r = {};
    r.return_screen = static_cast<uint32_t>(k_self);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_hmi_wcsncpy(r.text, text, 79);
    return gvm_hmi_show_message_box(k_self, 0, 1);
}

// Adds the selected step's road to the avoid list and asks for a new route. The order matters:
// check the selection, look up the link, save the current route and points, then change the
// settings. Every early return before the save leaves the settings untouched.
int32_t avoid_road() {
    if (g.selected == -1 || !g.cursor || !g_source.step_link) return k_self;
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!s || !ctx) return k_self;
    gvm_rg_itinerary_step step{};
    if (read_step(g.step, &step) < 0 || step.kind == GVM_RG_STEP_ROUTE_POINT) return k_self;
    uint32_t parcel = 0, link = 0;
    // The lookup answers 0 for success; without a parcel and link there is nothing to avoid, so
    // the screen stays as it is.
    if (g_source.step_link(g.cursor, g.step, &parcel, &link) != 0) return k_self;
    stop_demonstration();
    gvm_hmi_show_busy();
    // The route and the points it was planned with are kept first: a failed
    // calculation puts both back, without the road just added.
    if (!gvm_hmi_save_route_temp()) {
        gvm_hmi_hide_busy();
        return message(u"无法保存当前路径,未回避该道路!");
    }
    if (s->avoid_count < GVM_AVOID_SLOTS_USED_MAX) {
        // Entry 0 is not used for roads: with a count of 0 the road goes to avoid[1] and the count
        // ends at 2. A following road goes to avoid[2].
        if (s->avoid_count == 0) s->avoid_count = 1;
        gvm_route_point_slot& slot = s->avoid[s->avoid_count];
        slot = {};
        slot.set = GVM_SLOT_SET_ROAD;
        // For a slot marked as a road, x and y carry the parcel and link numbers, not a position.
        slot.x = static_cast<int32_t>(parcel);
        slot.y = static_cast<int32_t>(link);
        ++s->avoid_count;
    }
    // The car's position and heading are held across planning and written back afterwards, so the
    // request cannot leave the car moved.
    int32_t car_x = 0, car_y = 0;
    uint16_t heading = 0;
    if (ctx->car) {
        car_x = ctx->car->x;
        car_y = ctx->car->y;
        heading = ctx->car->heading;
    }
    const int32_t result = gvm_hmi_plan_route(k_self, 0);
    gvm_hmi_hide_busy();
    // Success is judged by whether a route is present, not by the planner's return value, which is
    // only the next screen. Clearing comes before the restore, as the restore writes the saved
    // slots back into the same settings.
    if (!route_present()) {
        gvm_hmi_clear_via_avoid_points();
        gvm_hmi_restore_route_temp();
    }
    if (ctx->car) {
        ctx->car->x = car_x;
        ctx->car->y = car_y;
        ctx->car->heading = heading;
    }
    map_changed();
    restart_guidance();
    return result;
}

// Draws nothing for an image that is missing or has no size. Bitmaps that belong to the layout are
// drawn from memory, the others from the resource pack.
void draw_skin_image(int offset, int x, int y, uint32_t key, int slot) {
    const gvm_skin_image im = gvm_hmi_skin_image(offset);
    if (im.handle == 0 || im.width <= 0 || im.height <= 0) return;
    const int source = gvm_hmi_is_layout_bitmap(im.handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK;
    gvm_hmi_draw_bitmap(x, y, im.width, im.height, im.handle, key, slot, source);
}

// The road label of a step: its route number before its name.
void road_label(int32_t i, char16_t* text) {
    uint32_t parcel = 0, link = 0;
    if (!g.cursor || !g_source.step_link || g_source.step_link(g.cursor, static_cast<int16_t>(i), &parcel, &link) != 0)
        return;
    char16_t number[21] = {};
    gvm_hmi_road_route_number(parcel, static_cast<int32_t>(link), number, 21);
    char16_t label[GVM_STEP_TEXT_UNITS] = {};
    gvm_hmi_compose_road_label(number, text, label, GVM_STEP_TEXT_UNITS);
    std::memcpy(text, label, sizeof label);
    text[GVM_STEP_TEXT_UNITS - 1] = 0;
}

// The congestion class (0, 1, 2) of a step's road, -1 for none.
int congestion_of(const gvm_rg_itinerary_step& step) {
    const int32_t c = gvm_tmc_lookup_link_events(step.x, step.y);
    return c >= 0 && c <= 2 ? c : -1;
}

// Builds a row in stages: the step's name, then the route number before it for roads, then the
// distance in front. A row past the end of the list draws nothing.
void draw_row(int r, int slot) {
    const auto& L = layout();
    const int32_t i = row_step(r);
    char16_t text[GVM_STEP_TEXT_UNITS] = {};
    gvm_rg_itinerary_step step{};
    if (gvm_hmi_itinerary_step_text(i, text, &step) == k_no_step) return;
    if (step.kind != GVM_RG_STEP_ROUTE_POINT) road_label(i, text);
    char16_t row[GVM_ROW_TEXT_UNITS] = {};
    gvm_hmi_format_step_row(step, text, row, GVM_ROW_TEXT_UNITS);
    const gvm_button& b = *gvm_hmi_button(GVM_DETAIL_FIRST_ROW + r);
    const gvm_skin_image icon = gvm_hmi_skin_image(GVM_SKIN_STEP_TURN_DEFAULT);
    const bool traffic = gvm_tmc_get_record_count() != 0;
    // The congestion mark stands at the row's right end.
    const int mark_left = b.right - icon.width - L.icon_dx;
    gvm_rect box{static_cast<int16_t>(b.left + L.text_dx), static_cast<int16_t>(b.top + L.text_dy),
                 static_cast<int16_t>((traffic ? mark_left : b.right) - 2), b.bottom};
    gvm_hmi_ellipsize_text(row, box.right - box.left, L.font_size);
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_Y, &box, row, L.row_colour, -1, L.font_size, slot);
    if (const int image = gvm_hmi_step_icon(step))
        draw_skin_image(image, b.left + L.icon_dx, b.top + L.icon_dy, k_blue_key, slot);
    if (traffic) {
        const int c = congestion_of(step);
        if (c >= 0) draw_skin_image(GVM_SKIN_STEP_CONGESTION[static_cast<size_t>(c)], mark_left, b.top + L.icon_dy, k_magenta_key, slot);
    }
}

// Draws the total length, then the total time, reusing one text buffer. If the source cannot give
// the totals, neither is drawn.
void draw_totals(int slot) {
    const auto& L = layout();
    int32_t length = 0, time = 0;
    if (!g_source.totals || g_source.totals(&length, &time) != 0) return;
    char16_t text[64] = {};
    gvm_hmi_format_route_length(length, text, 64);
    gvm_rect box{L.dist_x, L.dist_y, static_cast<int16_t>(L.dist_x + L.dist_width),
                 static_cast<int16_t>(L.dist_y + L.dist_height)};
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_Y, &box, text, L.summary_colour, -1, L.font_size, slot);
    gvm_hmi_format_route_time(time, text, 64);
    box = {L.time_x, L.time_y, static_cast<int16_t>(L.time_x + L.time_width),
           static_cast<int16_t>(L.time_y + L.time_height)};
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_Y, &box, text, L.summary_colour, -1, L.font_size, slot);
}

// The step's name field (bytes of map text, not always terminated) as
// UTF-16.
void step_name(const gvm_rg_itinerary_step& s, char16_t* out, size_t units) {
    // Two zero bytes follow the copied field, so a name that fills it completely still ends.
    uint8_t name[sizeof s.name + 2] = {};
    std::memcpy(name, s.name, sizeof s.name);
    gvm_hmi_map_text_to_wide(name, out, units);
    out[units - 1] = 0;
}

// Copies a slot's name, or the fallback when the name is empty. The local buffer is zeroed and
// larger than a 20-unit name, which therefore stays terminated. units must be at least 1.
void slot_name(const gvm_route_point_slot& slot, const char16_t* fallback, char16_t* out, size_t units) {
    char16_t name[21] = {};
    std::memcpy(name, slot.name, sizeof slot.name);
    gvm_hmi_wcsncpy(out, name[0] ? name : fallback, static_cast<int>(units) - 1);
    out[units - 1] = 0;
}

// Tries the existing file first and creates one only if that fails. On success the caller owns the
// handle and must close it; on failure nothing is left open.
bool open_temp(FILE** f) {
    char path[512] = {};
    if (!gvm_hmi_route_temp_path(path, sizeof path)) return false;
    *f = gvm_hmi_fopen(path, "r+b");
    if (!*f) *f = gvm_hmi_fopen(path, "w+b");
    if (!*f) return false;
    gvm_hmi_fseek(*f, 0, SEEK_SET);
    return true;
}

}  // namespace

// Returns the live table, so a caller can replace single functions; the reset below puts the
// engine's back. A cursor should be closed by the source that opened it, so swap the table only
// while none is open.
gvm_itinerary_source& gvm_hmi_itinerary_source() { return g_source; }
void gvm_hmi_reset_itinerary_source() { g_source = k_engine_source; }

// Keeps the row count between 1 and the limit. A layout asking for 8 rows with row_limit 6 gets 6,
// and one asking for 0 gets 1; a row_limit of 0 means the limit is 12.
int gvm_hmi_route_detail_rows() {
    const auto& L = layout();
    const int limit = L.row_limit > 0 ? std::min<int>(L.row_limit, k_max_rows) : k_max_rows;
    return std::clamp<int>(L.rows, 1, limit);
}

// Handed out by reference: writing to it turns the page at the next draw.
int16_t& gvm_hmi_route_detail_step_index() { return g.step; }
int32_t& gvm_hmi_route_detail_selected_row() { return g.selected; }
uint8_t gvm_hmi_route_temp_saved() { return g.temp_saved; }
// Marks the saved route as outdated. A later restore then no longer reads the file, but still
// clears the present flag.
void gvm_hmi_route_temp_planned() { g.temp_saved = 0; }

// Reads step i and writes its display name. Both pointers may be null: without text only the step
// is read. A non-null text must hold GVM_STEP_TEXT_UNITS units. Needs an open cursor; otherwise
// the answer is k_no_step and the text is empty.
int32_t gvm_hmi_itinerary_step_text(int32_t i, char16_t* text, gvm_rg_itinerary_step* step) {
    gvm_rg_itinerary_step local{};
    gvm_rg_itinerary_step& s = step ? *step : local;
    if (text) text[0] = 0;
    if (read_step(i, &s) < 0) {
        s.x = s.y = k_no_step;
        return k_no_step;
    }
    if (!text) return 0;
    const gvm_settings* st = gvm_hmi_get_settings();
    if (s.kind == GVM_RG_STEP_ROUTE_POINT && st) {
        if (s.turn_code == 1) {
            // The first via point of the route may sit in the second slot: if via[0] is unset and
            // via[1] is set, code 1 takes its name from via[1].
            if (st->via[0].set == 0 && st->via[1].set != 0)
                slot_name(st->via[1], u"经由地2", text, GVM_STEP_TEXT_UNITS);
            else
                slot_name(st->via[0], u"经由地1", text, GVM_STEP_TEXT_UNITS);
        } else if (s.turn_code == 2) {
            slot_name(st->via[1], u"经由地2", text, GVM_STEP_TEXT_UNITS);
        } else if (s.turn_code == k_start_point) {
            if (st->start.name[0] != 0)
                slot_name(st->start, u"出发地", text, GVM_STEP_TEXT_UNITS);
            else
                gvm_hmi_wcsncpy(text, u"出发地", GVM_STEP_TEXT_UNITS - 1);
        } else {
            slot_name(st->dest, u"目的地", text, GVM_STEP_TEXT_UNITS);
        }
        return 0;
    }
    step_name(s, text, GVM_STEP_TEXT_UNITS);
    // An unnamed road step is labelled as a junction, so the row is not left with a distance
    // alone.
    if (text[0] == 0) gvm_hmi_wcsncpy(text, u"岔路口", GVM_STEP_TEXT_UNITS - 1);
    return 0;
}

// Answers 1 at the destination and also when read_step gives -1, which includes having no cursor.
int gvm_hmi_route_detail_at_last_step() {
    gvm_rg_itinerary_step s{};
    const int32_t r = read_step(g.step, &s);
    return r == -1 || r == GVM_RG_ITINERARY_DESTINATION ? 1 : 0;
}

// Maps a step to a skin image, with 0 for no icon; draw_row skips the icon then. Each table index
// is limited by its case or test before use.
int gvm_hmi_step_icon(const gvm_rg_itinerary_step& s) {
    switch (s.kind) {
        case 0:
        case 3:
            if (s.turn_class <= 4) return GVM_SKIN_STEP_TURN_CLASSES[s.turn_class];
            // The table has no entry for class 5: class 6 takes index 5, while class 5 and
            // anything above 6 fall through to the default turn.
            if (s.turn_class == 6) return GVM_SKIN_STEP_TURN_CLASSES[5];
            return GVM_SKIN_STEP_TURN_DEFAULT;
        case 4:
        case 5:
        case 6:
            return GVM_SKIN_STEP_KINDS[s.kind - 4];
        case GVM_RG_STEP_ROUTE_POINT:
            if (s.turn_code == 1) return GVM_SKIN_STEP_VIA_A;
            if (s.turn_code == 2 || s.turn_code == k_start_point) return GVM_SKIN_STEP_VIA_B;
            return GVM_SKIN_STEP_DESTINATION;
        case 10: {
            // Only the low byte counts. A turn_code of 0x0104 gives 4 and so index 1 of the ramp
            // images.
            const int code = s.turn_code & 0xFF;
            return code >= 3 && code <= 5 ? GVM_SKIN_STEP_RAMPS[static_cast<size_t>(code - 3)] : 0;
        }
        default:
            return 0;
    }
}

// Writes the distance, its unit and the name. The start point gets its name alone, as no distance
// leads up to it. Output is cut to units and always terminated.
void gvm_hmi_format_step_row(const gvm_rg_itinerary_step& s, const char16_t* text, char16_t* out, size_t units) {
    if (!out || units == 0) return;
    out[0] = 0;
    if (s.kind == GVM_RG_STEP_ROUTE_POINT && s.turn_code == k_start_point) {
        gvm_hmi_format_text(out, units, "%s", text);
        return;
    }
    char16_t name[GVM_STEP_TEXT_UNITS + 4] = {};
    gvm_hmi_wcsncpy(name, text, GVM_STEP_TEXT_UNITS - 1);
    if (s.link_kind == k_side_road) gvm_hmi_format_text(name, std::size(name), "%s%s", text, u"辅道");
    char16_t unit[16] = {};
    double d = gvm_hmi_to_display_unit(0, s.distance);
    gvm_hmi_distance_unit_text(0, unit, 16);
    // Values from 1000 up are scaled to the larger unit. A converted distance of 1234 becomes
    // 1.234 and prints as 1.2; 250 prints without decimals and 85 as 85.0. The decimal is cut off,
    // not rounded.
    if (d >= 1000) {
        d *= 0.001;
        gvm_hmi_distance_unit_text(1, unit, 16);
    }
    const int whole = static_cast<int>(d);
    if (d >= 100)
        gvm_hmi_format_text(out, units, "%d%s %s", whole, unit, name);
    else
        gvm_hmi_format_text(out, units, "%d.%d%s %s", whole, static_cast<int>((d - whole) * 10) % 10, unit, name);
    out[units - 1] = 0;
}

// Takes metres directly, with negative values shown as 0. 12345 becomes 12.345 and prints as 12.3;
// 950 and 850000 print as 950 and 850, since decimals appear only below 100. units must be at
// least 1.
void gvm_hmi_format_route_length(int32_t metres, char16_t* out, size_t units) {
    char16_t unit[16] = {};
    double d = std::max<int32_t>(metres, 0);
    gvm_hmi_distance_unit_text(0, unit, 16);
    if (d >= 1000) {
        d *= 0.001;
        gvm_hmi_distance_unit_text(1, unit, 16);
    }
    const int whole = static_cast<int>(d);
    if (whole < 100)
        gvm_hmi_format_text(out, units, "%s:%d.%d%s", u"总距离", whole, static_cast<int>((d - whole) * 10) % 10, unit);
    else
        gvm_hmi_format_text(out, units, "%s:%d%s", u"总距离", whole, unit);
    out[units - 1] = 0;
}

void gvm_hmi_format_route_time(int32_t seconds, char16_t* out, size_t units) {
    // Anything under a minute, negative values included, shows as 00:01. Remaining seconds are
    // dropped: 3725 gives 1 hour and 62 % 60 = 2 minutes, printed as 01:02.
    const int32_t t = std::max<int32_t>(seconds, 60);
    const int32_t hours = t / 3600, minutes = (t / 60) % 60;
    const char* format = hours < 10 ? (minutes < 10 ? "%s:0%d:0%d" : "%s:0%d:%d") : (minutes < 10 ? "%s:%d:0%d" : "%s:%d:%d");
    gvm_hmi_format_text(out, units, format, u"总时间", hours, minutes);
    out[units - 1] = 0;
}

// Returns 0 when the path does not fit; the buffer then holds a cut path that must not be opened.
int gvm_hmi_route_temp_path(char* buffer, size_t size) {
    const int n = std::snprintf(buffer, size, "%s\\NaviParamsDH\\%s", gvm_hmi_get_program_folder(), k_temp_name);
    return n > 0 && static_cast<size_t>(n) < size ? 1 : 0;
}

// Writes the present route to the temporary file and copies the route points beside it. Returns 1
// only if both were kept; without a present route it writes nothing.
int gvm_hmi_save_route_temp() {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s || !route_present()) return 0;
    FILE* f = nullptr;
    if (!open_temp(&f)) return 0;
    const uint32_t written = gvm_rp_save_route_to_file(f);
    // Flushing before the close brings out write errors that buffering would hide, such as a full
    // disk; the backup is marked usable only after this check.
    const bool flushed = std::fflush(f) == 0;
    gvm_hmi_fclose(f);
    if (written == 0 || !flushed) return 0;
    g.temp_saved = 1;
    g.backup.start = s->start;
    g.backup.dest = s->dest;
    g.backup.via1 = s->via[0];
    std::copy(std::begin(s->avoid), std::end(s->avoid), std::begin(g.backup.avoid));
    g.backup.avoid_count = s->avoid_count;
    g.backup.via_count = s->via_count;
    return 1;
}

// Puts back what gvm_hmi_save_route_temp kept and returns 1 only if the route was loaded. The
// present flag is cleared first, so with no saved route the call ends with none present.
int gvm_hmi_restore_route_temp() {
    set_route_present(0);
    int loaded = 0;
    gvm_settings* s = gvm_hmi_get_settings();
    if (g.temp_saved == 1) {
        char path[512] = {};
        FILE* f = gvm_hmi_route_temp_path(path, sizeof path) ? gvm_hmi_fopen(path, "rb") : nullptr;
        if (!f) {
            gvm_hmi_return_to_map(k_self);
            return 0;
        }
        loaded = gvm_rp_load_route_from_file(f) != 0 ? 1 : 0;
        gvm_hmi_fclose(f);
        // Cleared again after a failed load so that a partly read route does not count as present.
        // The route points are put back either way.
        if (!loaded) set_route_present(0);
        restart_guidance();
        if (s) {
            s->start = g.backup.start;
            s->dest = g.backup.dest;
            s->via[0] = g.backup.via1;
            std::copy(std::begin(g.backup.avoid), std::end(g.backup.avoid), std::begin(s->avoid));
            s->avoid_count = g.backup.avoid_count;
            s->via_count = g.backup.via_count;
        }
        // A backup serves for one restore; another needs a new save.
        g.temp_saved = 0;
    }
    map_changed();
    return loaded;
}

void gvm_hmi_route_detail_free() {
    free_cursor();
}

// Places the buttons and returns how many there are. Clearing resets the button states, so it must
// run before open_itinerary. Setting g.list also marks the screen as laid out: input and draw lay
// it out themselves while list.first is null.
int gvm_hmi_route_detail_layout() {
    gvm_hmi_clear_buttons();
    const int R = rows();
    g.list = {static_cast<int16_t>(GVM_DETAIL_FIRST_ROW + R), gvm_hmi_button(0)};
    const auto& L = layout();
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_DETAIL_BACK), L.back_x, L.back_y, GVM_SKIN_ROUTE_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_DETAIL_MAP), L.map_x, L.map_y, GVM_SKIN_ROUTE_MAP);
    // Indexed by button number like the layout's button_x and button_y; the zero entries belong to
    // numbers not placed by this loop.
    constexpr int k_images[8] = {0, 0, 7040, 7072, 0, 0, 15992, 16024};
    for (int i : {GVM_DETAIL_PREVIOUS, GVM_DETAIL_NEXT, GVM_DETAIL_SHOW, GVM_DETAIL_AVOID})
        gvm_hmi_place_skin_button(gvm_hmi_button(i), L.button_x[i], L.button_y[i], k_images[i]);
    const gvm_skin_image row = gvm_hmi_skin_image(k_row_image);
    for (int r = 0; r < R; ++r) {
        gvm_button* b = gvm_hmi_button(GVM_DETAIL_FIRST_ROW + r);
        // Rows follow at the image height plus the gap: from row_y 60 with height 40 and gap 2,
        // row 3 stands at 186.
        gvm_hmi_place_skin_button(b, L.row_x, L.row_y + r * (row.height + L.row_gap), k_row_image);
        // The list rows' images: the selected row takes the focused face, a
        // row without a step the plain one.
        gvm_hmi_set_button_images(b, row.handle, gvm_hmi_skin_image(k_row_image + k_row_focused).handle,
                                  gvm_hmi_skin_image(k_row_image + k_row_pressed).handle, row.handle);
    }
    return GVM_DETAIL_FIRST_ROW + R;
}

void gvm_hmi_route_detail_enter() {
    gvm_hmi_route_detail_layout();
    g.focus = 0;
    // Set before open_itinerary, which works out the page from it; an old index could disable Next
    // for the wrong page.
    g.step = 0;
    open_itinerary();
    g.selected = -1;
}

void gvm_hmi_route_detail_enter_from(int32_t from, int32_t param) {
    gvm_hmi_trace_opened(k_self, from, param);
    g.pressed = -1;
    g.caller = from;
    g.param = param;
    gvm_hmi_route_detail_enter();
}

// Coming back keeps g.step and g.selected, so the same page shows, but the cursor is opened anew
// because the route may have changed meanwhile. If no route is left, the saved one is put back and
// the main map takes over.
void gvm_hmi_route_detail_resume(int32_t) {
    if (route_present()) {
        gvm_hmi_route_detail_layout();
        open_itinerary();
        g.pressed = -1;
        return;
    }
    gvm_hmi_clear_via_avoid_points();
    gvm_hmi_restore_route_temp();
    gvm_hmi_main_map_enter_from(GVM_SCREEN_MAIN_MAP, 0);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
}

int32_t gvm_hmi_route_detail_action(int button) {
    switch (button) {
        case GVM_DETAIL_BACK:
            return back();
        case GVM_DETAIL_MAP:
            return to_map();
        case GVM_DETAIL_PREVIOUS:
            previous_page();
            return k_self;
        case GVM_DETAIL_NEXT:
            next_page();
            return k_self;
        case GVM_DETAIL_SHOW:
            return show_on_map();
        case GVM_DETAIL_AVOID:
            return avoid_road();
        default:
            // Row buttons are numbered upwards from GVM_DETAIL_FIRST_ROW; select_row rejects
            // numbers past the visible rows.
            if (button >= GVM_DETAIL_FIRST_ROW) select_row(button - GVM_DETAIL_FIRST_ROW);
            return k_self;
    }
}

int32_t gvm_hmi_route_detail_input(gvm_input_event* ev) {
    if (!g.list.first) gvm_hmi_route_detail_layout();
    gvm_button_screen_choices c;
    c.first_entry = GVM_DETAIL_MAP;
    c.back_button = GVM_DETAIL_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    // Key 0 on a disabled button is swallowed here, before the shared handler sees it.
    if (ev && ev->type == GVM_INPUT_KEY && ev->key == 0 && g.focus >= 0 &&
        gvm_hmi_button(g.focus)->state == GVM_BUTTON_DISABLED)
        return k_self;
    const int32_t next = gvm_hmi_button_screen_input({k_self, &g.list, &g.focus, &g.pressed}, c,
                                                     gvm_hmi_route_detail_action, ev);
    // The focus moved by key onto a row with a step: the list follows it.
    if (next == k_self && ev && ev->type == GVM_INPUT_KEY && ev->key >= 2 && ev->key <= 9) {
        const int r = g.focus - GVM_DETAIL_FIRST_ROW;
        if (r >= 0 && r < rows() && step_exists(row_step(r))) {
            g.step = static_cast<int16_t>(row_step(r));
            g.selected = r;
        }
    }
    return next;
}

void gvm_hmi_route_detail_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_route_detail_layout();
    const int slot = gvm_hmi_screen_slot();
    // The focus is applied before update_states, which has the last word on the row states; after
    // it, a selected row could lose its highlight.
    if (g.focus >= 0 && g.focus < g.list.count && gvm_hmi_button(g.focus)->state != GVM_BUTTON_DISABLED)
        gvm_hmi_set_focus(&g.list, g.focus, slot);
    update_states();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_DETAIL_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_draw_buttons(&g.list);
    // Row texts and icons come after the buttons, whose images would otherwise cover them; the
    // finished frame is presented last.
    for (int r = 0; r < rows(); ++r) draw_row(r, slot);
    draw_totals(slot);
    gvm_hmi_present_frame(slot, 0);
}

gvm_screen gvm_hmi_route_detail_record() {
    return gvm_hmi_screen_record(k_self, gvm_hmi_route_detail_draw, gvm_hmi_route_detail_input,
                                 gvm_hmi_route_detail_enter, gvm_hmi_route_detail_enter_from,
                                 gvm_hmi_route_detail_resume, [] { gvm_hmi_route_detail_layout(); });
}

// A copy of the state at this moment. The cursor in it still belongs to this screen and is invalid
// once the itinerary is closed or reopened.
gvm_route_detail_view gvm_hmi_route_detail_view() {
    return {g.caller, g.param, g.focus, g.step, g.selected, g.cursor};
}
