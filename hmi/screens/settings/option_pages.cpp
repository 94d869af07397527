// The option pages of the settings menu, each on working copies taken when
// it opens: the search options 881102 (the search city following the car,
// the name-search hint), the navigation options 881101 on two pages (the
// junction photograph pair, the maneuver symbols, the automatic zoom; the
// demonstration repeat, the full map redraw) and the guidance prompt
// options 881100 (the route mode question, the route overview, the resume
// question).  OK writes the copies back and saves with mask 1; back drops
// them.  Both return to the settings menu laid out again, so its page and
// focus stay.
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

constexpr int32_t k_effect_close = 5;
constexpr uint32_t k_save_settings = 1;

// A switch of the pages: 0 becomes 1, any other value 0.
template <typename T>
T toggled(T v) {
    // The conditional yields an int, so the cast brings it back to the 16- or 32-bit type of the
    // copy passed in. A stored 0 gives 1; 1 or any larger value gives 0.
    return static_cast<T>(v == 0 ? 1 : 0);
}

// The hook gets only the mask and no values, so the caller must have written its working copies
// into the settings record first. With no hook set nothing is saved, but the record in memory
// keeps the new values.
void save_settings() {
    if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_settings);
}

// The way out for the back buttons. It leaves the settings record alone; the edited copies stay in
// the page's state until the next enter takes fresh ones. The menu must be laid out before its id
// is returned, because the shared buttons still hold this page.
int32_t back_to_menu() {
    gvm_3d_request_transition(k_effect_close);
    gvm_hmi_settings_menu_layout();
    return GVM_SCREEN_SETTINGS_MENU;
}

// One row of a page's layout table: the button's index in the shared button array, its position
// from the layout set, and the offset of its skin image.
struct place {
    int index;
    gvm_layout_xy at;
    int image;
};

// Taking the array by reference lets a layout function pass a braced table directly, with N
// deduced from the number of rows. Rows are placed by their index, so their order in the table
// need not follow the enum.
template <size_t N>
void place_all(const place (&places)[N]) {
    for (const place& p : places) gvm_hmi_place_skin_button(gvm_hmi_button(p.index), p.at.x, p.at.y, p.image);
}

// The lookup result is tested, so an index without a button is ignored.
void set_state(int index, uint8_t state) {
    if (gvm_button* b = gvm_hmi_button(index)) b->state = state;
}

// The choices the three pages share; they differ in the button that key 0 focuses when nothing has
// the focus, in the back button and in the redraw function.
gvm_button_screen_choices page_choices(int first_entry, int back, void (*redraw)()) {
    gvm_button_screen_choices ch;
    ch.first_entry = first_entry;
    ch.back_button = back;
    ch.key0_needs_enabled = true;
    ch.common_keys = GVM_COMMON_KEYS_SETTINGS;
    ch.redraw = redraw;
    return ch;
}

// ---------------------------------------------------------------- 881102
namespace search {

// Each page has its own namespace because all three reuse the names k_screen, g, draw_now, k_ok
// and k_back. A function must pull in just one of them, or these names become ambiguous.
constexpr int32_t k_screen = 881102;
// The values index both the shared button array and the page's list, which starts at button 0.
// k_count has to stay last, since it is the length of the list.
enum : int { k_city, k_hint, k_city_tick, k_hint_tick, k_ok, k_back, k_count };

// The list's pointer is null until the first layout, and the draw function tests it. city and hint
// are the working copies; their initial 1 shows only if no settings record was available when the
// page opened. The caller is reported by the view and does not choose the screen that OK or back
// returns to.
struct state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_back;
    int pressed = -1;
    uint16_t city = 1;
    uint32_t hint = 1;
};
state g;

// Fits the draw function to the argument-free redraw callback. Passing null is fine because the
// draw function ignores its screen parameter.
void draw_now() { gvm_hmi_search_options_draw(nullptr); }

}  // namespace search

// ---------------------------------------------------------------- 881101
namespace navigation {

constexpr int32_t k_screen = 881101;
// The entries of page 2 (k_repeat, k_repeat_tick, k_redraw, k_redraw_tick) are scattered among the
// others, so gvm_hmi_nav_options_apply_page names them one by one. A new entry shows on page 1
// only, unless it is added to the tests there.
enum : int {
    k_photo,
    k_partner,
    k_symbols,
    k_zoom,
    k_repeat,
    k_photo_radio,
    k_partner_radio,
    k_symbols_tick,
    k_zoom_tick,
    k_tab_1,
    k_tab_2,
    k_ok,
    k_back,
    k_repeat_tick,
    k_redraw,
    k_redraw_tick,
    k_count
};

// page is set to 1 or 2, and whatever is not 2 counts as the first page. c holds the working
// copies of both the settings record and the display word.
struct state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_back;
    int pressed = -1;
    int16_t page = 1;
    gvm_nav_options_copies c;
};
state g;

void draw_now() { gvm_hmi_nav_options_draw(nullptr); }

}  // namespace navigation

// ---------------------------------------------------------------- 881100
namespace prompts {

constexpr int32_t k_screen = 881100;
// The resume entry and its tick come after OK and back, so the option entries are not one
// continuous range of indexes.
enum : int { k_route_mode, k_overview, k_route_mode_tick, k_overview_tick, k_ok, k_back, k_resume, k_resume_tick, k_count };

struct state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_back;
    int pressed = -1;
    uint16_t route_mode = 1;
    uint16_t overview = 1;
    uint32_t resume = 1;
};
state g;

void draw_now() { gvm_hmi_prompt_options_draw(nullptr); }

}  // namespace prompts

}  // namespace

// ---------------------------------------------------------------- 881102

int gvm_hmi_search_options_layout() {
    using namespace search;
    // The buttons are shared by all screens, so what the previous screen left is cleared before
    // this page places its own.
    gvm_hmi_clear_buttons();
    g.list = {k_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().SearchOptionsLayout;
    place_all({{k_city, L.city_label, 10752},
               {k_hint, L.hint_label, 10816},
               {k_city_tick, L.city_tick, GVM_SKIN_TICK},
               {k_hint_tick, L.hint_tick, GVM_SKIN_TICK},
               {k_ok, L.ok, GVM_SKIN_APPLY},
               {k_back, L.back, GVM_SKIN_CANCEL}});
    return k_count;
}

void gvm_hmi_search_options_enter() {
    using namespace search;
    gvm_hmi_search_options_layout();
    // Without a settings record the copies keep their earlier values. The copies are taken here
    // and not in the layout, because resume also runs the layout and would otherwise lose unsaved
    // changes.
    if (const gvm_settings* s = gvm_hmi_get_settings()) {
        g.hint = s->name_search_hint;
        g.city = s->search_city_follows_car;
    }
}

void gvm_hmi_search_options_enter_from(int32_t caller, int32_t param) {
    using namespace search;
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_search_options_enter();
    g.focus = k_back;
}

// Only the buttons are rebuilt; the focus and the edited copies stay as they were.
void gvm_hmi_search_options_resume(int32_t) { gvm_hmi_search_options_layout(); }

int32_t gvm_hmi_search_options_action(int button) {
    using namespace search;
    switch (button) {
        case k_city:
            // Any value but 1 becomes 1, which agrees with the draw function ticking on exactly 1:
            // a stored 2 shows no tick, and the first press sets it to 1 and ticks it.
            g.city = g.city == 1 ? 0 : 1;
            break;
        case k_hint:
            g.hint = g.hint == 1 ? 0 : 1;
            break;
        case k_ok:
            // The record must hold the copies before save_settings runs. The hint popup changes
            // the same name_search_hint field directly, while here it changes only on OK.
            if (gvm_settings* s = gvm_hmi_get_settings()) {
                s->name_search_hint = g.hint;
                s->search_city_follows_car = g.city;
            }
            gvm_3d_request_transition(k_effect_close);
            save_settings();
            gvm_hmi_settings_menu_layout();
            return GVM_SCREEN_SETTINGS_MENU;
        case k_back:
            return back_to_menu();
        // The tick buttons land here too: they only show the mark, and the label buttons do the
        // switching.
        default:
            break;
    }
    return k_screen;
}

int32_t gvm_hmi_search_options_input(gvm_input_event* ev) {
    using namespace search;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, page_choices(k_city_tick, k_back, draw_now),
                                       gvm_hmi_search_options_action, ev);
}

void gvm_hmi_search_options_draw(const gvm_screen*) {
    using namespace search;
    if (!g.list.first) gvm_hmi_search_options_layout();
    gvm_hmi_set_full_redraw(1);
    // The marks are set from the copies on each draw, and before the page is drawn, since that
    // call draws the buttons in the list.
    gvm_hmi_set_select_mark(k_city_tick, g.city == 1, 0);
    gvm_hmi_set_select_mark(k_hint_tick, g.hint == 1, 0);
    gvm_hmi_draw_settings_page(GVM_SKIN_SEARCH_OPTIONS_TITLE, &g.list, g.focus);
    gvm_hmi_present_settings_page();
}

gvm_search_options_view gvm_hmi_search_options_view() {
    return {search::g.caller, search::g.focus, search::g.city, search::g.hint};
}

// Also clears the list pointer, so the next draw lays the page out again.
void gvm_hmi_reset_search_options() { search::g = {}; }

// ---------------------------------------------------------------- 881101

int gvm_hmi_nav_options_layout() {
    using namespace navigation;
    gvm_hmi_clear_buttons();
    g.list = {k_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().NavigationOptionsLayout;
    place_all({{k_photo, L.photo_label, 10848},
               {k_partner, L.partner_label, 10880},
               {k_symbols, L.symbols_label, 9840},
               {k_zoom, L.zoom_label, 11232},
               {k_repeat, L.repeat_label, 10784},
               {k_photo_radio, L.photo_radio, GVM_SKIN_RADIO},
               {k_partner_radio, L.partner_radio, GVM_SKIN_RADIO},
               {k_symbols_tick, L.symbols_tick, GVM_SKIN_TICK},
               {k_zoom_tick, L.zoom_tick, GVM_SKIN_TICK},
               {k_tab_1, L.page_1_tab, GVM_SKIN_PAGE_1_TAB},
               {k_tab_2, L.page_2_tab, GVM_SKIN_PAGE_2_TAB},
               {k_ok, L.ok, GVM_SKIN_APPLY},
               {k_back, L.back, GVM_SKIN_CANCEL},
               {k_repeat_tick, L.repeat_tick, GVM_SKIN_TICK},
               {k_redraw, L.redraw_label, 16544},
               {k_redraw_tick, L.redraw_tick, GVM_SKIN_TICK}});
    // Placing the buttons does not know about pages, so the visibility and the tab states are
    // applied afterwards, from g.page.
    gvm_hmi_nav_options_apply_page();
    return k_count;
}

// Which buttons the page shows: the current page's tab static, the other
// one pressable, a focus on the static tab moved to the other.
void gvm_hmi_nav_options_apply_page() {
    using namespace navigation;
    const bool first = g.page != 2;
    for (int i = 0; i < k_count; ++i) {
        const bool page_2_only = i == k_repeat || i == k_repeat_tick || i == k_redraw || i == k_redraw_tick;
        const bool both = i == k_tab_1 || i == k_tab_2 || i == k_ok || i == k_back;
        // Example: on page 1 first is true, so k_zoom (page_2_only false) gives 1 and k_repeat
        // (true) gives 0; on page 2 first is false and the two results swap. The tabs, OK and back
        // are enabled on both.
        gvm_hmi_button(i)->enabled = (both || page_2_only != first) ? 1 : 0;
    }
    const int current = first ? k_tab_1 : k_tab_2, other = first ? k_tab_2 : k_tab_1;
    set_state(current, GVM_BUTTON_DISABLED);
    // Only a disabled tab is set to normal. This function runs on each draw, and setting the state
    // without the test would wipe out any other state the tab has at that moment.
    if (gvm_hmi_button(other)->state == GVM_BUTTON_DISABLED) set_state(other, GVM_BUTTON_NORMAL);
    if (g.focus == current) g.focus = other;
}

// The working copies of the settings record and the display settings word;
// the junction photograph pair with exactly one of its two choices set, in
// the sense the map screens read the stored pair (the partner choice, or
// neither, offers no photograph).
gvm_nav_options_copies gvm_hmi_take_nav_options(const gvm_settings& s, const gvm_nav_state& nav) {
    gvm_nav_options_copies c;
    // Of the four stored pairs only photo 1 with partner 0 selects the photograph; 0/0, 0/1 and
    // 1/1 all become photo 0, partner 1. OK therefore writes back a clean pair even if the user
    // changed nothing: a stored 1/1 turns into 0/1.
    const bool photo = s.junction_photo_option != 0 && s.junction_partner_option == 0;
    c.photo = photo ? 1 : 0;
    c.partner = photo ? 0 : 1;
    c.symbols = s.show_next_maneuvers;
    c.zoom = s.auto_zoom_at_maneuvers;
    c.repeat = s.demo_drive_repeat;
    c.redraw = static_cast<uint8_t>(gvm_display_field(nav.display, GVM_DISPLAY_FULL_MAP_REDRAW));
    return c;
}

// The reverse of gvm_hmi_take_nav_options. The redraw option is a field inside the display word of
// the navigation state, so it goes through the field setter and not into the settings record.
void gvm_hmi_store_nav_options(const gvm_nav_options_copies& c, gvm_settings& s, gvm_nav_state& nav) {
    s.junction_photo_option = c.photo;
    s.junction_partner_option = c.partner;
    s.show_next_maneuvers = c.symbols;
    s.auto_zoom_at_maneuvers = c.zoom;
    s.demo_drive_repeat = c.repeat;
    gvm_display_set_field(nav.display, GVM_DISPLAY_FULL_MAP_REDRAW, c.redraw);
}

void gvm_hmi_nav_options_enter() {
    using namespace navigation;
    // Has to come before the layout, which ends by applying g.page; otherwise the page last shown
    // would decide which buttons are enabled.
    g.page = 1;
    gvm_hmi_nav_options_layout();
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    // The copies span both records, so they are taken only if both exist; otherwise the earlier
    // ones stay.
    if (s && nav) g.c = gvm_hmi_take_nav_options(*s, *nav);
}

void gvm_hmi_nav_options_enter_from(int32_t caller, int32_t param) {
    using namespace navigation;
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    g.focus = k_back;
    gvm_hmi_nav_options_enter();
}

// g.page is kept, so the layout brings back the tab that was open, along with the unsaved copies.
void gvm_hmi_nav_options_resume(int32_t) { gvm_hmi_nav_options_layout(); }

int32_t gvm_hmi_nav_options_action(int button) {
    using namespace navigation;
    gvm_nav_options_copies& c = g.c;
    switch (button) {
        case k_photo:
            // The pair works as radio buttons: pressing the choice already set does nothing, and
            // pressing the other one changes both, so exactly one of them is 1 at any time.
            if (c.photo == 0) {
                c.photo = 1;
                c.partner = 0;
            }
            break;
        case k_partner:
            if (c.partner == 0) {
                c.partner = 1;
                c.photo = 0;
            }
            break;
        case k_symbols:
            c.symbols = toggled(c.symbols);
            break;
        case k_zoom:
            c.zoom = toggled(c.zoom);
            break;
        case k_repeat:
            c.repeat = toggled(c.repeat);
            break;
        case k_redraw:
            c.redraw = toggled(c.redraw);
            break;
        case k_tab_1:
        case k_tab_2:
            // Switching tabs touches only the page number and the buttons. The copies of both
            // pages live together in g.c, so changes made on one tab survive a visit to the other,
            // and OK stores them all.
            g.page = button == k_tab_1 ? 1 : 2;
            gvm_hmi_set_full_redraw(1);
            gvm_hmi_nav_options_apply_page();
            break;
        case k_ok: {
            gvm_3d_request_transition(k_effect_close);
            gvm_settings* s = gvm_hmi_get_settings();
            gvm_nav_state* nav = gvm_hmi_get_nav_state();
            // Both records are needed, or neither is written. The save and the return to the menu
            // follow in either case.
            if (s && nav) gvm_hmi_store_nav_options(c, *s, *nav);
            save_settings();
            gvm_hmi_settings_menu_layout();
            return GVM_SCREEN_SETTINGS_MENU;
        }
        case k_back:
            return back_to_menu();
        default:
            break;
    }
    return k_screen;
}

int32_t gvm_hmi_nav_options_input(gvm_input_event* ev) {
    using namespace navigation;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, page_choices(k_symbols, k_back, draw_now),
                                       gvm_hmi_nav_options_action, ev);
}

void gvm_hmi_nav_options_draw(const gvm_screen*) {
    using namespace navigation;
    if (!g.list.first) gvm_hmi_nav_options_layout();
    gvm_hmi_set_full_redraw(1);
    // The focus may have moved since the layout, so the page is applied again before drawing; a
    // focus on the current tab then goes to the other one.
    gvm_hmi_nav_options_apply_page();
    const gvm_nav_options_copies& c = g.c;
    // The two radios use the switch mark and the options below them the select mark. Since the
    // copies hold exactly one of the pair, one radio is marked and the other is not.
    gvm_hmi_set_switch_mark(k_photo_radio, c.photo == 1, 1);
    gvm_hmi_set_switch_mark(k_partner_radio, c.partner == 1, 1);
    gvm_hmi_set_select_mark(k_symbols_tick, c.symbols == 1, 0);
    gvm_hmi_set_select_mark(k_zoom_tick, c.zoom == 1, 0);
    gvm_hmi_set_select_mark(k_repeat_tick, c.repeat == 1, 0);
    gvm_hmi_set_select_mark(k_redraw_tick, c.redraw == 1, 0);
    gvm_hmi_draw_settings_page(GVM_SKIN_NAV_OPTIONS_TITLE, &g.list, g.focus);
    gvm_hmi_present_settings_page();
}

gvm_nav_options_view gvm_hmi_nav_options_view() {
    return {navigation::g.caller, navigation::g.focus, navigation::g.page, navigation::g.c};
}

void gvm_hmi_reset_nav_options() { navigation::g = {}; }

// ---------------------------------------------------------------- 881100

int gvm_hmi_prompt_options_layout() {
    using namespace prompts;
    gvm_hmi_clear_buttons();
    g.list = {k_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().PromptOptionsLayout;
    place_all({{k_route_mode, L.route_mode_label, 14800},
               {k_overview, L.overview_label, 16312},
               {k_route_mode_tick, L.route_mode_tick, GVM_SKIN_TICK},
               {k_overview_tick, L.overview_tick, GVM_SKIN_TICK},
               {k_ok, L.ok, GVM_SKIN_APPLY},
               {k_back, L.back, GVM_SKIN_CANCEL},
               {k_resume, L.resume_label, 20640},
               {k_resume_tick, L.resume_tick, GVM_SKIN_TICK}});
    return k_count;
}

void gvm_hmi_prompt_options_enter() {
    using namespace prompts;
    gvm_hmi_prompt_options_layout();
    // As on the search page, a missing settings record leaves the earlier copies, which are 1
    // after a reset.
    if (const gvm_settings* s = gvm_hmi_get_settings()) {
        g.route_mode = s->ask_route_mode;
        g.overview = s->show_route_overview;
        g.resume = s->ask_resume_navigation;
    }
}

void gvm_hmi_prompt_options_enter_from(int32_t caller, int32_t param) {
    using namespace prompts;
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_prompt_options_enter();
    g.focus = k_back;
}

// Like the other two pages, it does not read the settings again, so changes not yet confirmed
// survive.
void gvm_hmi_prompt_options_resume(int32_t) { gvm_hmi_prompt_options_layout(); }

int32_t gvm_hmi_prompt_options_action(int button) {
    using namespace prompts;
    switch (button) {
        case k_route_mode:
            g.route_mode = toggled(g.route_mode);
            break;
        case k_overview:
            g.overview = toggled(g.overview);
            break;
        case k_resume:
            g.resume = toggled(g.resume);
            break;
        case k_ok:
            gvm_3d_request_transition(k_effect_close);
            // The three copies go into the record together and only here, so leaving by back keeps
            // the stored answers as they were.
            if (gvm_settings* s = gvm_hmi_get_settings()) {
                s->ask_route_mode = g.route_mode;
                s->show_route_overview = g.overview;
                s->ask_resume_navigation = g.resume;
            }
            save_settings();
            gvm_hmi_settings_menu_layout();
            return GVM_SCREEN_SETTINGS_MENU;
        case k_back:
            return back_to_menu();
        default:
            break;
    }
    return k_screen;
}

int32_t gvm_hmi_prompt_options_input(gvm_input_event* ev) {
    using namespace prompts;
    // Back serves both as the first entry and as the back button, unlike on the other two pages.
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, page_choices(k_back, k_back, draw_now),
                                       gvm_hmi_prompt_options_action, ev);
}

void gvm_hmi_prompt_options_draw(const gvm_screen*) {
    using namespace prompts;
    if (!g.list.first) gvm_hmi_prompt_options_layout();
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_set_select_mark(k_route_mode_tick, g.route_mode == 1, 0);
    gvm_hmi_set_select_mark(k_overview_tick, g.overview == 1, 0);
    gvm_hmi_set_select_mark(k_resume_tick, g.resume == 1, 0);
    gvm_hmi_draw_settings_page(GVM_SKIN_PROMPT_OPTIONS_TITLE, &g.list, g.focus);
    gvm_hmi_present_settings_page();
}

// Returns the working copies, not the stored settings, so the values can differ from the record
// until OK is pressed.
gvm_prompt_options_view gvm_hmi_prompt_options_view() {
    return {prompts::g.caller, prompts::g.focus, prompts::g.route_mode, prompts::g.overview, prompts::g.resume};
}

void gvm_hmi_reset_prompt_options() { prompts::g = {}; }
