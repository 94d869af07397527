// The trip planning 770400: a start, a via point, an avoid point and a
// destination chosen through the name search, with the route mode; the
// route calculated for them, saved as a trip under a name, the saved trips
// and the route settings.  The screen works on its own copy of the route
// points and writes it into the settings record only to calculate.
#include <cmath>
#include <cstring>

#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/screens/trips/trip_screens.h"
#include "hmi/screens/trips/trips_images.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/dialogs/name_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Lets the user put together a route on a working copy, g_copy, kept apart from the settings
// record. An entry loads the copy from the settings; a resume leaves it alone, so points picked in
// the search or taken from a saved trip survive the return. The button handler is given
// gvm_hmi_trip_plan_action, which edits the copy or opens another screen and returns the screen to
// show next. Calculating checks the copy, writes it back to the settings and then starts the
// planner. Saving turns it into a trip record at the head of the store.
constexpr int32_t k_self = GVM_SCREEN_TRIP_PLANNING;
constexpr int32_t k_effect_back = 6, k_effect_map = 3;
constexpr int k_name_units = 20;
constexpr int k_name_bytes = 40;
// Below the button numbers, because a selection here is the number of a mark button and not an
// index of a point.
constexpr int16_t k_no_selection = -1;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});
// The slot being chosen through the search.
enum : int16_t { k_choose_none, k_choose_start, k_choose_via1, k_choose_via2, k_choose_avoid, k_choose_dest };

struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = GVM_TRIP_PLAN_BACK;
    int pressed = -1;
    // Holds the slot last sent to the search and is reset by an entry, not by a resume. It also
    // goes along as the parameter to the planner, the trip list and the route settings.
    int16_t choosing = k_choose_none;
    int16_t selected = k_no_selection;
    // Shown as it stands until a known route mode has been formatted into it.
    char16_t mode_line[40] = u"选路方式";
};
screen_state g;
// Lives outside the screen state because other code reaches it through gvm_hmi_trip_working_copy;
// gvm_hmi_reset_trip_plan has to clear both.
gvm_trip_working_copy g_copy{};

const auto& layout() { return gvm_hmi_layout_set().TripPlanLayout; }
void draw_now() { gvm_hmi_trip_plan_draw(nullptr); }

// Exactly 1 counts as set; any other value, not just 0, is taken as unset.
bool is_set(const gvm_route_point_slot& s) { return s.set == 1; }

void mark_map_changed() {
    if (gvm_settings* s = gvm_hmi_get_settings()) s->map_changed = 1;
}

// Straight-line distance in the units of the coordinates: offsets of 3 and 4 give 5. Both sides
// are double before the subtraction, so a difference cannot overflow or wrap as an integer.
double distance(const gvm_route_point_slot& a, const gvm_route_point_slot& b) {
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// A button that is already on keeps its state, pressed included; to bring a pressed one back to
// normal it must first be disabled, as delete_selected does.
void set_state(int i, bool on) {
    gvm_button* b = gvm_hmi_button(i);
    if (!on) {
        b->state = GVM_BUTTON_DISABLED;
    } else if (b->state == GVM_BUTTON_DISABLED) {
        b->state = GVM_BUTTON_NORMAL;
    }
}

// Works out the keys from the working copy, so it must run after the copy changes and before the
// buttons are drawn. Calculate and save need a destination, and delete needs a selected mark. A
// via or avoid mark needs both its count and its own set flag: a via_count of 1 with via1 unset
// leaves the via mark off.
void button_states() {
    const bool dest = is_set(g_copy.dest);
    set_state(GVM_TRIP_PLAN_START, dest);
    set_state(GVM_TRIP_PLAN_SAVE, dest);
    set_state(GVM_TRIP_PLAN_DELETE, g.selected != k_no_selection);
    set_state(GVM_TRIP_PLAN_VIA_MARK, g_copy.via_count >= 1 && is_set(g_copy.via1));
    set_state(GVM_TRIP_PLAN_AVOID_MARK, g_copy.avoid_count > 0 && is_set(g_copy.avoid));
    // The start and the destination can be replaced through their rows but not deleted, so their
    // marks cannot be pressed.
    gvm_hmi_button(GVM_TRIP_PLAN_START_MARK)->state = GVM_BUTTON_DISABLED;
    gvm_hmi_button(GVM_TRIP_PLAN_DEST_MARK)->state = GVM_BUTTON_DISABLED;
    // The point chosen for deletion shows pressed until it goes.
    if (g.selected != k_no_selection && gvm_hmi_button(g.selected)->state != GVM_BUTTON_DISABLED)
        gvm_hmi_button(g.selected)->state = GVM_BUTTON_PRESSED;
    // A focus on a dead button goes to the back key, which is not among those switched off here.
    if (g.focus >= 0 && g.focus < GVM_TRIP_PLAN_BUTTONS &&
        (gvm_hmi_button(g.focus)->state == GVM_BUTTON_DISABLED || !gvm_hmi_button(g.focus)->enabled))
        g.focus = GVM_TRIP_PLAN_BACK;
}

// A one-button message over this screen.
int32_t message(const char16_t* text) {
    gvm_message_request& r = gvm_hmi_message_request();
    // Clears what an earlier message left in the shared request, its callbacks included.
    r = {};
    r.return_screen = static_cast<uint32_t>(k_self);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_hmi_wcsncpy(r.text, text, 79);
    return gvm_hmi_show_message_box(k_self, 0, 1);
}

// Both refusals come before the first write, so a route that is turned down leaves the settings as
// they were. After that the order matters: the points must be in the settings before these are
// saved and the planner is started.
int32_t calculate() {
    gvm_hmi_button(GVM_TRIP_PLAN_START)->state = GVM_BUTTON_NORMAL;
    if (!is_set(g_copy.dest)) return message(u"请设置目的地");
    // The check returns the text of its refusal, which is shown as it is; null lets the route
    // through.
    if (const char16_t* refused = gvm_hmi_trip_avoid_check(g_copy)) return message(refused);
    gvm_hmi_trip_store_route_points();
    gvm_gps_end_dead_reckoning();
    gvm_hmi_clear_avoid_areas();
    if (gvm_nav_state* nav = gvm_hmi_get_nav_state()) {
        // The car state's third word, which the planner copies into its route.
        nav->car.link = 0;
        nav->car.level2_link = 0;
    }
    gvm_hmi_screens_save(1);
    return gvm_hmi_plan_route(k_self, g.choosing);
}

// Removes the point whose mark was selected. Its flag and name are cleared while the coordinates
// stay, and the count drops by one. The other via point does not move up: with both set, deleting
// via1 leaves via_count at 1 and the remaining point in via2.
int32_t delete_selected() {
    gvm_hmi_button(GVM_TRIP_PLAN_DELETE)->state = GVM_BUTTON_DISABLED;
    if (g.selected == GVM_TRIP_PLAN_AVOID_MARK) {
        if (g_copy.avoid_count >= 1) {
            g_copy.avoid.set = 0;
            g_copy.avoid.name[0] = 0;
            --g_copy.avoid_count;
        }
    } else if (g.selected == GVM_TRIP_PLAN_VIA_MARK || g.selected == GVM_TRIP_PLAN_VIA2_MARK) {
        gvm_route_point_slot& via = g.selected == GVM_TRIP_PLAN_VIA_MARK ? g_copy.via1 : g_copy.via2;
        // The flag is tested along with the count, so a via point that is already gone cannot
        // lower the count a second time.
        if (g_copy.via_count >= 1 && is_set(via)) {
            via.set = 0;
            via.name[0] = 0;
            --g_copy.via_count;
        }
    }
    // Takes the mark out of its pressed look. If its point is still set, button_states turns it
    // back to normal; from the pressed state it would not.
    if (g.selected != k_no_selection) gvm_hmi_button(g.selected)->state = GVM_BUTTON_DISABLED;
    g.selected = k_no_selection;
    return k_self;
}

// Notes the slot, raises the search's flag through the reference it returns, and opens the search
// with the slot as parameter.
int32_t choose(int16_t slot) {
    g.choosing = slot;
    gvm_hmi_pick_search_flag() = 1;
    gvm_hmi_name_search_enter_from(k_self, slot);
    return GVM_SCREEN_NAME_SEARCH;
}

// The buffer of 44 units holds the longest case, 19 + 2 + 19 characters and the terminator, which
// is 41. The result is then cut to 19 characters: a start of 12 leaves room for the dashes and 5
// characters of the destination. The caller's record must be zeroed beforehand, so that the last
// unit ends the name.
void put_name(char16_t* name, const char16_t* start, const char16_t* dest) {
    char16_t joined[2 * k_name_units + 4] = {};
    gvm_hmi_format_text(joined, std::size(joined), "%s--%s", start, dest);
    gvm_hmi_wcsncpy(name, joined, k_name_units - 1);
}

// Puts the trip into the store first and asks for the name afterwards, because the name input
// works directly on the memory of the stored record.
int32_t save_as_trip() {
    // Zeroed, so that fields not filled in below hold no leftovers.
    gvm_trip_record r{};
    r.start = g_copy.start;
    r.dest = g_copy.dest;
    r.via[0] = g_copy.via1;
    r.via[1] = g_copy.via2;
    r.avoid[0] = g_copy.avoid;
    r.via_count = g_copy.via_count;
    r.avoid_count = g_copy.avoid_count;
    r.route_mode = g_copy.route_mode;
    put_name(r.name, g_copy.start.name, g_copy.dest.name);
    gvm_hmi_trip_insert_first(r);
    // Fetched after the insertion, when record 0 is the new trip; its name lies at the start of
    // the record.
    uint8_t* first = gvm_hmi_trip_bytes(0);
    if (gvm_hmi_config().text_input_variant == 0 || !first) {
        // No text entry: the trip keeps its default name at once.
        gvm_hmi_trip_insert_done();
        gvm_hmi_screens_save(GVM_SAVE_TRIPS);
        return k_self;
    }
    // Nothing is saved before the name input's OK; its cancel undoes the
    // insertion.
    gvm_hmi_name_input_enter_from(k_self, 0);
    gvm_hmi_name_input_set_text(reinterpret_cast<char16_t*>(first), k_name_bytes);
    return GVM_SCREEN_KEYBOARD;
}

// An unknown mode gives null, and draw_texts then keeps the line it had before.
const char16_t* mode_name(uint16_t mode) {
    switch (mode) {
        case GVM_TRIP_MODE_RECOMMENDED:
            return u"系统推荐";
        case GVM_TRIP_MODE_HIGHWAYS:
            return u"高速优先";
        case GVM_TRIP_MODE_SHORTEST:
            return u"最短路径";
        case GVM_TRIP_MODE_FEWEST_TOLLS:
            return u"最少收费";
        default:
            return nullptr;
    }
}

// A point row: the rows' one face, focused and pressed in a look apart.
void place_row(int i, int x, int y) {
    gvm_button* b = gvm_hmi_button(i);
    gvm_hmi_place_skin_button(b, x, y, GVM_SKIN_TRIP_ROW, false);
    const uint32_t normal = gvm_hmi_skin_image(GVM_SKIN_TRIP_ROW).handle;
    const uint32_t lit = gvm_hmi_skin_image(GVM_SKIN_TRIP_ROW_FOCUSED).handle;
    // Replaces the images set by the placing: the lit one serves twice, and the normal one stands
    // in the last place too, so a row has no separate disabled look.
    gvm_hmi_init_button(b, normal, lit, lit, normal);
}

// Reads the rectangle from the placed button, so the texts follow the layout; it is of use only
// after gvm_hmi_trip_plan_layout has run.
gvm_rect box_of(int i) {
    const gvm_button* b = gvm_hmi_button(i);
    return {b->left, b->top, b->right, b->bottom};
}

// Writes the mode line and the four point names over their buttons. This is more than drawing:
// missing names are filled in and stored in the working copy.
void draw_texts() {
    const auto& L = layout();
    const int slot = gvm_hmi_screen_slot();
    if (const char16_t* m = mode_name(g_copy.route_mode))
        gvm_hmi_format_text(g.mode_line, std::size(g.mode_line), "%s%s", u"当前选路方式:", m);
    const gvm_rect mode_box = box_of(GVM_TRIP_PLAN_MODE);
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &mode_box, g.mode_line, L.mode_colour, -1,
                             L.text_size, slot);
    struct row {
        int button;
        gvm_route_point_slot* slot;
        bool always;
    };
    // The start row shows its name even when its flag is not set, because the load fills in the
    // car's position without setting that flag. The other rows then show the placeholder.
    const row rows[] = {{GVM_TRIP_PLAN_START_ROW, &g_copy.start, true},
                        {GVM_TRIP_PLAN_VIA_ROW, &g_copy.via1, false},
                        {GVM_TRIP_PLAN_AVOID_ROW, &g_copy.avoid, false},
                        {GVM_TRIP_PLAN_DEST_ROW, &g_copy.dest, false}};
    for (const row& r : rows) {
        const bool shown = r.always || is_set(*r.slot);
        // Looked up from the coordinates while the name is empty. The result stays in the slot, so
        // a later draw does not repeat the search and a saved trip takes the name along.
        if (shown && r.slot->name[0] == 0) gvm_hmi_point_to_name(r.slot->x, r.slot->y, r.slot->name);
        // Ends a name that fills all 20 units, before it is drawn as a string.
        r.slot->name[k_name_units - 1] = 0;
        const gvm_rect box = box_of(r.button);
        gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, shown ? r.slot->name : u"未设定",
                                 L.text_colour, -1, L.text_size, slot);
    }
}

}  // namespace

// A reference, so a caller's change acts on the screen's own points at once; the keys follow at
// the next draw.
gvm_trip_working_copy& gvm_hmi_trip_working_copy() { return g_copy; }
uint16_t& gvm_hmi_trip_route_mode() { return g_copy.route_mode; }

// Replaces the whole set of points in the copy, so edits not yet calculated or saved are lost.
// Without settings the copy stays as it is, and without a navigation state its route mode does.
void gvm_hmi_trip_load_route_points() {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    if (!is_set(s->start)) {
        // Without a car position the coordinates already in the settings are kept, and the name is
        // made from them. Position and name go into the settings record itself, but the set flag
        // is not touched.
        if (const gvm_app_context* ctx = gvm_hmi_get_app_context(); ctx && ctx->car) {
            s->start.x = ctx->car->x;
            s->start.y = ctx->car->y;
        }
        gvm_hmi_point_to_name(s->start.x, s->start.y, s->start.name);
    }
    g_copy.start = s->start;
    g_copy.via1 = s->via[0];
    g_copy.via2 = s->via[1];
    g_copy.avoid = s->avoid[0];
    g_copy.dest = s->dest;
    g_copy.via_count = static_cast<int16_t>(s->via_count);
    g_copy.avoid_count = static_cast<int16_t>(s->avoid_count);
    if (const gvm_nav_state* nav = gvm_hmi_get_nav_state()) g_copy.route_mode = nav->route_option;
}

// The counterpart of the load: a field added to one has to be added to the other, or it is lost on
// the way. Without settings nothing is written, not even the route mode.
void gvm_hmi_trip_store_route_points() {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    s->start = g_copy.start;
    s->via[0] = g_copy.via1;
    s->via[1] = g_copy.via2;
    s->avoid[0] = g_copy.avoid;
    s->dest = g_copy.dest;
    s->via_count = static_cast<uint16_t>(g_copy.via_count);
    s->avoid_count = static_cast<uint16_t>(g_copy.avoid_count);
    if (gvm_nav_state* nav = gvm_hmi_get_nav_state()) nav->route_option = g_copy.route_mode;
}

// Name and coordinates remain in the slot, but with the flag gone the row shows the placeholder
// and the next button_states turns off calculate and save.
void gvm_hmi_trip_clear_destination() { g_copy.dest.set = 0; }

// Fills the copy and leaves the settings alone until a calculation. An entry to the planning
// afterwards would load the settings over it; a resume does not.
void gvm_hmi_trip_use(const gvm_trip_record& r) {
    g_copy.start = r.start;
    g_copy.dest = r.dest;
    g_copy.via1 = r.via[0];
    g_copy.via2 = r.via[1];
    g_copy.avoid = r.avoid[0];
    g_copy.avoid_count = static_cast<int16_t>(r.avoid_count);
    g_copy.via_count = static_cast<int16_t>(r.via_count);
    g_copy.route_mode = gvm_hmi_trip_mode_or_default(r.route_mode);
}

// Returns null if the points may be used, otherwise the text for the first conflict, tried in the
// order start, destination, via1, via2. Without an avoid point there is nothing to check.
const char16_t* gvm_hmi_trip_avoid_check(const gvm_trip_working_copy& t) {
    if (!is_set(t.avoid)) return nullptr;
    const auto near = [&](const gvm_route_point_slot& p) {
        // Unset points are skipped, since a deleted one still has its old coordinates. A distance
        // of exactly the minimum is accepted.
        return is_set(p) && distance(t.avoid, p) < GVM_TRIP_AVOID_MIN_UNITS;
    };
    if (near(t.start)) return u"出发地与回避地太近!";
    if (near(t.dest)) return u"目的地与回避地太近!";
    if (near(t.via1)) return u"经由地与回避地太近!";
    if (near(t.via2)) return u"经由地2与回避地太近!";
    return nullptr;
}

// Clears the button table first, because it is shared with the other screens, and then places
// everything again. States set before it are gone, so the draw derives them anew.
int gvm_hmi_trip_plan_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = layout();
    const auto place = [](int i, int x, int y, int image, bool own_disabled = true) {
        gvm_hmi_place_skin_button(gvm_hmi_button(i), x, y, image, own_disabled);
    };
    place(GVM_TRIP_PLAN_START, L.plan_x, L.plan_y, GVM_SKIN_TRIP_CALCULATE);
    place(GVM_TRIP_PLAN_DELETE, L.delete_x, L.delete_y, GVM_SKIN_TRIP_DELETE_POINT);
    place(GVM_TRIP_PLAN_BACK, L.back_x, L.back_y, GVM_SKIN_TRACKS_BACK);
    place(GVM_TRIP_PLAN_MAP, L.map_x, L.map_y, GVM_SKIN_TRACKS_MAP);
    place_row(GVM_TRIP_PLAN_START_ROW, L.point1_x, L.point1_y);
    place_row(GVM_TRIP_PLAN_VIA_ROW, L.point2_x, L.point2_y);
    place_row(GVM_TRIP_PLAN_AVOID_ROW, L.point3_x, L.point3_y);
    place_row(GVM_TRIP_PLAN_DEST_ROW, L.point4_x, L.point4_y);
    place(GVM_TRIP_PLAN_START_MARK, L.label1_x, L.label1_y, GVM_SKIN_TRIP_START_MARK, false);
    place(GVM_TRIP_PLAN_VIA_MARK, L.label2_x, L.label2_y, GVM_SKIN_TRIP_VIA_MARK);
    place(GVM_TRIP_PLAN_AVOID_MARK, L.label3_x, L.label3_y, GVM_SKIN_TRIP_AVOID_MARK);
    place(GVM_TRIP_PLAN_DEST_MARK, L.label4_x, L.label4_y, GVM_SKIN_TRIP_DEST_MARK, false);
    place(GVM_TRIP_PLAN_SAVE, L.save_x, L.save_y, GVM_SKIN_TRIP_SAVE);
    place(GVM_TRIP_PLAN_TRIPS, L.trips_x, L.trips_y, GVM_SKIN_TRIP_LIST);
    place(GVM_TRIP_PLAN_MODE, L.route_mode_x, L.route_mode_y, GVM_SKIN_TRIP_ROUTE_MODE);
    // The second via point's row and mark stay empty and never enabled.
    gvm_hmi_button(GVM_TRIP_PLAN_VIA2_ROW)->enabled = 0;
    gvm_hmi_button(GVM_TRIP_PLAN_VIA2_MARK)->enabled = 0;
    gvm_hmi_button(GVM_TRIP_PLAN_DELETE)->state = GVM_BUTTON_DISABLED;
    g.list = {GVM_TRIP_PLAN_BUTTONS, gvm_hmi_button(0)};
    return GVM_TRIP_PLAN_BUTTONS;
}

// Starts afresh from the settings with nothing selected. Coming back from the search or the saved
// trips must use gvm_hmi_trip_plan_resume instead, or the choice made there is overwritten by the
// load.
void gvm_hmi_trip_plan_enter() {
    g.choosing = k_choose_none;
    gvm_hmi_trip_plan_layout();
    g.selected = k_no_selection;
    gvm_hmi_trip_load_route_points();
    g.focus = GVM_TRIP_PLAN_BACK;
    gvm_hmi_trip_insert_done();
}

void gvm_hmi_trip_plan_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    g.pressed = -1;
    gvm_hmi_trip_plan_enter();
}

// Lays the buttons out again, as the other screen used the same table. The working copy, the
// caller, the focus and the slot being chosen are kept.
void gvm_hmi_trip_plan_resume(int32_t) {
    mark_map_changed();
    gvm_hmi_trip_plan_layout();
    g.selected = k_no_selection;
    g.pressed = -1;
}

int32_t gvm_hmi_trip_plan_action(int button) {
    switch (button) {
        case GVM_TRIP_PLAN_START:
            return calculate();
        case GVM_TRIP_PLAN_DELETE:
            return delete_selected();
        case GVM_TRIP_PLAN_BACK:
            // Requested before the change of screen, here and for the map key.
            gvm_3d_request_transition(k_effect_back);
            return gvm_hmi_goto_screen(k_self, g.caller);
        case GVM_TRIP_PLAN_MAP:
            gvm_3d_request_transition(k_effect_map);
            return gvm_hmi_return_to_map(k_self);
        case GVM_TRIP_PLAN_START_ROW:
            return choose(k_choose_start);
        case GVM_TRIP_PLAN_VIA_ROW:
            return choose(k_choose_via1);
        case GVM_TRIP_PLAN_VIA2_ROW:
            return choose(k_choose_via2);
        case GVM_TRIP_PLAN_AVOID_ROW:
            return choose(k_choose_avoid);
        case GVM_TRIP_PLAN_DEST_ROW:
            return choose(k_choose_dest);
        case GVM_TRIP_PLAN_VIA_MARK:
        case GVM_TRIP_PLAN_VIA2_MARK:
        case GVM_TRIP_PLAN_AVOID_MARK:
            // A mark only selects its point and turns the delete key on; the point goes with the
            // press on delete.
            g.selected = static_cast<int16_t>(button);
            gvm_hmi_button(GVM_TRIP_PLAN_DELETE)->state = GVM_BUTTON_NORMAL;
            return k_self;
        case GVM_TRIP_PLAN_SAVE:
            // Tests the destination again, although the key is disabled without one, so that an
            // action arriving by another way cannot save a trip without it.
            return is_set(g_copy.dest) ? save_as_trip() : k_self;
        case GVM_TRIP_PLAN_TRIPS:
            // The list lays out its own buttons during this call, so this screen's buttons must
            // not be touched between here and the return.
            gvm_hmi_trip_list_enter_from(k_self, g.choosing);
            return GVM_SCREEN_SAVED_TRIPS;
        case GVM_TRIP_PLAN_MODE:
            gvm_hmi_route_settings_enter_from(k_self, g.choosing);
            return GVM_SCREEN_ROUTE_SETTINGS;
        default:
            return k_self;
    }
}

// Marks the map as changed for any event, whether or not a button takes it, then hands over to the
// shared button handler, which works on the focus and pressed fields in place.
int32_t gvm_hmi_trip_plan_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    mark_map_changed();
    gvm_button_screen_choices c;
    c.first_entry = GVM_TRIP_PLAN_BACK;
    c.back_button = GVM_TRIP_PLAN_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_self, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_trip_plan_action, ev);
}

// The button states are derived here rather than on resume, so points changed by another screen
// show up with the next frame. They must precede the focus and the buttons; the texts come last,
// to lie on the rows.
void gvm_hmi_trip_plan_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_trip_plan_layout();
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_TRIP_PLAN_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    button_states();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_buttons(&g.list);
    draw_texts();
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_trip_plan_view gvm_hmi_trip_plan_view() { return {g.caller, g.focus, g.choosing, g.selected}; }

// Clears the working copy along with the screen state. The null button list makes the next draw
// run the layout again.
void gvm_hmi_reset_trip_plan() {
    g = {};
    g_copy = {};
}
