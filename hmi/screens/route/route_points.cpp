// Route point slots from the map screens: via 1 and the avoid point at the
// map cursor with their 270 m rules, the overwrite question and the
// refusals; the destination at the cursor; the via and avoid points
// cleared.
#include "hmi/screens/route/route_points.h"

#include <iterator>

#include "device/fix/fix_handling.h"
#include "engine/base/geometry/projections.h"
#include "engine/base/geometry/trigonometry.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/buttons.h"

namespace {

// Turns the map centre into a via point, an avoid point or the destination, and keeps in g what
// must outlast a dialog. Setting a via or avoid point first asks before replacing an existing one,
// then checks its distance from the other points, then either plans at once or leaves the point
// waiting for the route-mode choice. The overwrite question splits this path: the first half ends
// by showing the box, and its OK callback runs the rest. Refusals go through the same message box.
// Other screens share g through gvm_hmi_route_points.
gvm_route_point_state g;

constexpr double k_home_reach_m = 10.0;
constexpr int k_slot_name_units = static_cast<int>(std::size(gvm_route_point_slot{}.name));
constexpr size_t k_cleared_avoid_slots = 10;  // the avoid point and nine roads: the eleventh stays
constexpr int k_two_buttons = 2, k_one_button = 1;
constexpr uint16_t k_style_ok_cancel = 1;

enum class point_kind { via, avoid };

// A proximity result of 1, 2 or 3 picks refusal 0, 1 or 2: too near the start, the destination or
// the other kind of point.
struct point_texts {
    const char16_t* overwrite;
    const char16_t* refusal[3];
};
constexpr point_texts k_via_texts{
    u"经由地已存在,是否覆盖?",
    {u"经由地与出发地太近,设置失败!", u"经由地与目的地太近,设置失败!", u"经由地与回避地太近,设置失败!"}};
constexpr point_texts k_avoid_texts{
    u"回避地已存在,是否覆盖?",
    {u"回避地与出发地太近,设置失败!", u"回避地与目的地太近,设置失败!", u"回避地与经由地太近,设置失败!"}};

// A distance of exactly GVM_ROUTE_POINT_MIN_M is accepted.
bool too_close(const gvm_route_point_slot& slot, int32_t x, int32_t y) {
    return gvm_geo_distance_double(slot.x, slot.y, x, y) < GVM_ROUTE_POINT_MIN_M;
}

const point_texts& texts_of(point_kind k) { return k == point_kind::via ? k_via_texts : k_avoid_texts; }

// Returns 0 when the point may be placed, otherwise the number of the refusal.
int proximity(point_kind k, const gvm_settings& s) {
    return k == point_kind::via ? gvm_hmi_via_too_close(s, s.map_centre_x, s.map_centre_y)
                                : gvm_hmi_avoid_too_close(s, s.map_centre_x, s.map_centre_y);
}

int32_t ask_mode_screen(const gvm_settings& s) {
    return s.ask_route_mode == 1 ? GVM_SCREEN_ROUTE_MODE : GVM_SCREEN_ROUTE_RESULT;
}

// The message-box request of a question or a refusal.
void fill_request(const gvm_settings& s, const char16_t* text, gvm_message_callback ok) {
    gvm_message_request& r = gvm_hmi_message_request();
    // The request record is shared, so it is emptied first to keep fields of an earlier box out of
    // this one.
    r = {};
    r.return_screen = static_cast<uint32_t>(ask_mode_screen(s));
    gvm_hmi_copy_point_name(r.title, static_cast<int>(std::size(r.title)), u"提示");
    gvm_hmi_copy_point_name(r.text, static_cast<int>(std::size(r.text)), text);
    r.ok_callback = ok;
    r.button_style = k_style_ok_cancel;
}

// A refusal goes back to the asking screen when OK is pressed: the box
// switches to its return screen before the callback runs, so the return
// screen is the asking screen from the start.
int32_t show_refusal(const gvm_settings& s, point_kind k, int result, int32_t caller) {
    // The result must be 1 to 3; 0 would read before the table.
    fill_request(s, texts_of(k).refusal[result - 1], gvm_hmi_on_route_point_refused);
    // Has to follow fill_request, which resets the record and enters a different return screen.
    gvm_hmi_message_request().return_screen = static_cast<uint32_t>(g.return_screen);
    return gvm_hmi_show_message_box(caller, 0, k_one_button);
}

void write_slot(gvm_route_point_slot& slot, const gvm_settings& s) {
    slot = {};
    slot.x = s.map_centre_x;
    slot.y = s.map_centre_y;
    gvm_hmi_point_to_name(slot.x, slot.y, slot.name);
    slot.set = GVM_SLOT_SET_POINT;
}

// Only the first slot of either kind is written, and the count is set to 1 to match.
void write_point(point_kind k, gvm_settings& s) {
    if (k == point_kind::via) {
        write_slot(s.via[0], s);
        s.via_count = 1;
    } else {
        write_slot(s.avoid[0], s);
        s.avoid_count = 1;
    }
}

int16_t pending_of(point_kind k) { return k == point_kind::via ? GVM_PENDING_VIA : GVM_PENDING_AVOID; }

// Returns the next screen: a box, the mode choice or what planning gives. Without settings the
// asking screen stays.
int32_t set_point(point_kind k, int32_t from, int32_t param) {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return from;
    if (k == point_kind::via) {
        // A via point still waiting from an abandoned mode choice is dropped here before the new
        // one is handled.
        g.mode_pending = GVM_PENDING_NONE;
        g.via_backup = {};
    } else {
        gvm_hmi_clear_avoid_areas();
        g.avoid_backup = {};
    }
    // A point set from the maneuver map returns to the main map.
    g.return_screen = from == GVM_SCREEN_MANEUVER_MAP ? GVM_SCREEN_MAIN_MAP : from;
    const uint16_t count = k == point_kind::via ? s->via_count : s->avoid_count;
    // The old point is copied to its backup before the question is shown. The distance rule is not
    // tested yet; overwrite_ok does that after the user agrees.
    if (count >= 1) {
        (k == point_kind::via ? g.via_backup : g.avoid_backup) = k == point_kind::via ? s->via[0] : s->avoid[0];
        fill_request(*s, texts_of(k).overwrite,
                     k == point_kind::via ? gvm_hmi_on_via_overwrite_ok : gvm_hmi_on_avoid_overwrite_ok);
        return gvm_hmi_show_message_box(gvm_hmi_get_current_screen(), 0, k_two_buttons);
    }
    const int close = proximity(k, *s);
    if (close != 0) return show_refusal(*s, k, close, gvm_hmi_get_current_screen());
    g.pending = pending_of(k);
    if (s->ask_route_mode == 1) {
        // The slot stays untouched for now: OK in the mode choice writes the point, so leaving
        // with back does not change it.
        g.mode_pending = static_cast<uint8_t>(pending_of(k));
        // Must be 0, since OK in the mode choice skips placing the point during a recalculation.
        g.recalculation = 0;
        gvm_hmi_route_mode_choice_enter_from(g.return_screen, param);
        return GVM_SCREEN_ROUTE_MODE;
    }
    write_point(k, *s);
    return gvm_hmi_plan_route(g.return_screen, param);
}

// OK of the overwrite question: the rule again, then as a first setting;
// a refusal now shows in the box again.
void overwrite_ok(point_kind k) {
    // Runs as a message-box callback with no return value, so the next screen is set through
    // gvm_hmi_set_current_screen instead of being returned.
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    const int close = proximity(k, *s);
    if (close != 0) {
        gvm_hmi_set_current_screen(show_refusal(*s, k, close, g.return_screen));
        // Set when this callback itself has put another screen in place of the answered box.
        gvm_hmi_dialog_switched_flag() = 1;
        return;
    }
    g.pending = pending_of(k);
    const int32_t back = ask_mode_screen(*s);
    if (s->ask_route_mode == 1) {
        g.mode_pending = static_cast<uint8_t>(pending_of(k));
        g.recalculation = 0;
        gvm_hmi_route_mode_choice_enter_from(back, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_MODE);
        return;
    }
    write_point(k, *s);
    if (k == point_kind::avoid) gvm_hmi_goto_screen(GVM_SCREEN_MESSAGE_BOX, back);
    gvm_hmi_set_current_screen(gvm_hmi_plan_route(back, 0));
    gvm_hmi_redraw_screen();
    gvm_hmi_dialog_switched_flag() = 1;
}

// The name is looked up last because it comes from the coordinates just copied.
void set_from_car(gvm_route_point_slot& start, const gvm_app_context& ctx) {
    start = {};
    if (ctx.car) {
        start.x = ctx.car->x;
        start.y = ctx.car->y;
    }
    start.set = GVM_SLOT_SET_POINT;
    gvm_hmi_point_to_name(start.x, start.y, start.name);
}

}  // namespace

gvm_route_point_state& gvm_hmi_route_points() { return g; }

// The tests run in a fixed order, so a point near both start and destination reports 1. The avoid
// point counts only while its slot holds a set point.
int gvm_hmi_via_too_close(const gvm_settings& s, int32_t x, int32_t y) {
    if (too_close(s.start, x, y)) return 1;
    if (too_close(s.dest, x, y)) return 2;
    if (s.avoid[0].set == GVM_SLOT_SET_POINT && too_close(s.avoid[0], x, y)) return 3;
    return 0;
}

// Mirrors the via rule with the roles exchanged; 3 here means too near the first via point.
int gvm_hmi_avoid_too_close(const gvm_settings& s, int32_t x, int32_t y) {
    if (too_close(s.start, x, y)) return 1;
    if (too_close(s.dest, x, y)) return 2;
    if (s.via[0].set == GVM_SLOT_SET_POINT && too_close(s.via[0], x, y)) return 3;
    return 0;
}

int32_t gvm_hmi_set_via_point(int32_t from, int32_t param) { return set_point(point_kind::via, from, param); }
int32_t gvm_hmi_set_avoid_point(int32_t from, int32_t param) { return set_point(point_kind::avoid, from, param); }

void gvm_hmi_on_via_overwrite_ok(uint16_t) { overwrite_ok(point_kind::via); }
void gvm_hmi_on_avoid_overwrite_ok(uint16_t) { overwrite_ok(point_kind::avoid); }

// Enters the asking screen again as the return screen when the refusal is answered.
void gvm_hmi_on_route_point_refused(uint16_t) {
    gvm_hmi_message_request().return_screen = static_cast<uint32_t>(g.return_screen);
}

// Gives the configured name for a place less than 10 m from the configured point, otherwise null;
// 10 m exactly is already too far. An empty name or a zero coordinate means no such point. The
// pointer leads into the configuration's own text, not a copy.
const char16_t* gvm_hmi_home_name_at(int32_t x, int32_t y) {
    const gvm_config& cfg = gvm_hmi_config();
    if (cfg.point_name[0] == 0 || cfg.point_x == 0 || cfg.point_y == 0) return nullptr;
    if (gvm_geo_gk_distance_xian80(x, y, cfg.point_x, cfg.point_y) >= k_home_reach_m) return nullptr;
    return cfg.point_name;
}

// Returns 1 without settings or context, otherwise the result of the name lookup for the
// destination.
int32_t gvm_hmi_set_destination_at_cursor() {
    gvm_settings* s = gvm_hmi_get_settings();
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!s || !ctx) return 1;
    // A start that is unset or has no name is filled in first. If it and the car both lie at the
    // configured point, it keeps its coordinates and takes that name; otherwise it moves to the
    // car.
    if (s->start.set == 0 || s->start.name[0] == 0) {
        const char16_t* home = gvm_hmi_home_name_at(s->start.x, s->start.y);
        if (home && ctx->car && gvm_hmi_home_name_at(ctx->car->x, ctx->car->y))
            gvm_hmi_copy_point_name(s->start.name, k_slot_name_units, home);
        else
            set_from_car(s->start, *ctx);
    }
    // A valid fix overrides the step above, so the start is then the car's position even at the
    // configured point.
    if (s->fix_status == GVM_GPS_STATUS_VALID) set_from_car(s->start, *ctx);
    s->dest = {};
    s->dest.x = s->map_centre_x;
    s->dest.y = s->map_centre_y;
    s->dest.set = GVM_SLOT_SET_POINT;
    return gvm_hmi_point_to_name(s->dest.x, s->dest.y, s->dest.name);
}

// Empties the via slots and the first ten avoid slots, indexes 0 to 9. Ending dead reckoning and
// clearing the avoid areas happen even when there are no settings.
void gvm_hmi_clear_via_avoid_points() {
    gvm_settings* s = gvm_hmi_get_settings();
    if (s) {
        s->via_count = 0;
        for (gvm_route_point_slot& v : s->via) v = {};
        s->avoid_count = 0;
        for (size_t i = 0; i < k_cleared_avoid_slots; ++i) s->avoid[i] = {};
    }
    gvm_gps_end_dead_reckoning();
    gvm_hmi_clear_avoid_areas();
}
