// The settings menu 770700: the settings pages on three pages of six cells,
// a help line for the focused entry, the factory reset behind a question and
// the touch calibration.  Entries move into other entries' cells by the
// configuration: the orientation entry (field 72 = -1), the GPS entry
// (hidden by field 5) and the calibration entry (field 92).
#include <array>
#include <iterator>

#include "device/customer/customer.h"
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_overlay.h"
#include "device/voice/voice_output.h"
#include "engine/base/byte_order.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/gps_screens.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Runs the settings menu as one button list whose indices serve layout, paging, actions and help
// alike. Layout places the buttons of all three pages at once, moving cells by configuration;
// paging then only switches their enabled flags. Input goes through the toolkit's button-screen
// handler to the action function, which returns the number of the screen to show next. State lives
// in the file-wide g, so page and focus outlast a visit to a sub-screen. The factory reset runs as
// the callback of a message box, in an order that carries two counts across the defaults.
constexpr int32_t k_screen = GVM_SCREEN_SETTINGS_MENU;
constexpr int k_entries = 20;
// The calibration button lies beyond the regular entries. With it the list spans indices 0 to 30,
// so 20 to 29 are in the list but are given no cell or image here.
constexpr int k_calibration = 30;
constexpr int k_entries_with_calibration = 31;
// The values are button indices and also subscripts of k_help_text and of the cell and image
// tables in the layout, so a new or moved entry must be changed in all of them together. Loops
// over the page entries start at k_display, which relies on map and back coming first.
enum : int {
    k_map,
    k_back,
    k_display,
    k_sound,
    k_route,
    k_dialect,
    k_style,
    k_next_1,
    k_speed_alert,
    k_poi_display,
    k_navigation,
    k_search,
    k_voice_alert,
    k_next_2,
    k_gps,
    k_guide,
    k_next_3,
    k_factory_reset,
    k_orientation,
    k_blank
};

// The screens the entries open.
constexpr int32_t k_sound_screen = 770703, k_dialect_screen = 770076, k_style_screen = 99999901;
constexpr int32_t k_speed_alert_screen = 770708, k_poi_screen = 777100, k_navigation_screen = 881101;
constexpr int32_t k_search_screen = 881102, k_voice_alert_screen = 770709, k_guide_screen = 881100;
constexpr int32_t k_gps_port_screen = 800004, k_gps_source_screen = 800005, k_orientation_screen = 830077;
constexpr int32_t k_display_screen = 770701, k_route_screen = 770702;

// Skin images: the map and back buttons of the title bar (the main menu's).
constexpr int k_map_image = 11816;
constexpr int k_back_image = 11848;

// UI texts: the help lines by entry (0 none), the question's title and text.
constexpr int k_help_text[k_entries] = {0,   0,   324, 325, 326, 330, 328, 0,   329, 331,
                                        334, 332, 335, 0,   327, 333, 0,   336, 337, 0};
// Held apart from k_help_text because index 30 is outside that table.
constexpr const char16_t* k_calibration_help = u"屏幕校准设置";
constexpr int k_ui_hint_title = 34;
constexpr int k_ui_reset_question = 52;

// Transition effects: to the main map, into a sub-screen.
constexpr int32_t k_effect_map = 3, k_effect_sub_screen = 6;
// The question: OK and Cancel, the second icon, the Yes/No answer images.
constexpr int k_two_answers = 2;
constexpr uint16_t k_icon_question = 1, k_style_yes_no = 0;
constexpr uint32_t k_save_everything = 0xFFFF;
// The remembered category the reset puts back.
constexpr uint32_t k_no_category = 10000;
// The traffic update period the reset puts back, in minutes.
constexpr uint32_t k_traffic_period = 5;

// The state lasts between visits. A null list.first means that no layout has run yet, a caller of
// 0 sends the back button to the main menu, and pressed is -1 while no button is held.
struct menu_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_back;
    int pressed = -1;
    int page = 1;
    bool orientation_offered = false;
    bool calibration_shown = false;  // laid out in a cell no other entry shows
};
menu_state g;

const gvm_config& config() { return gvm_hmi_config(); }

// A missing navigation state counts as no demonstration.
bool demo_running() {
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    return nav && nav->simulation == GVM_SIM_DRIVE;
}

void draw_now() { gvm_hmi_settings_menu_draw(nullptr); }

// A button at a cell with its four images from `image`.
void place(int index, gvm_layout_xy cell, int image) {
    gvm_hmi_place_skin_button(gvm_hmi_button(index), cell.x, cell.y, image);
}

// A blank cell: the blank image in all four, static.
void place_blank(int index, gvm_layout_xy cell) {
    gvm_button* b = gvm_hmi_button(index);
    const gvm_skin_image blank = gvm_hmi_skin_image(19872);
    b->left = cell.x;
    b->top = cell.y;
    // Right and bottom are inclusive, hence the minus 1: a blank 100 pixels wide at x 10 ends at
    // 109.
    b->right = static_cast<int16_t>(cell.x + blank.width - 1);
    b->bottom = static_cast<int16_t>(cell.y + blank.height - 1);
    gvm_hmi_init_button(b, blank.handle, blank.handle, blank.handle, blank.handle);
    // A blank is enabled with its page like an entry; the disabled state is what marks it as not
    // pressable.
    b->state = GVM_BUTTON_DISABLED;
}

// The entries of a page, by whether the orientation entry is offered.
struct page_entries {
    // Slots that are not filled hold 0, which is k_map, so readers must stop at count.
    std::array<int, 7> index;
    int count;
};
page_entries entries_of(int page) {
    if (page == 1) return {{k_display, k_sound, k_route, k_dialect, k_style, k_next_1}, 6};
    // Offering the orientation puts it on page 2 and pushes the voice alert to page 3. These lists
    // must agree with the cells the layout assigns, or two enabled buttons would share a cell.
    if (g.orientation_offered) {
        if (page == 2) return {{k_speed_alert, k_poi_display, k_navigation, k_search, k_next_2, k_orientation}, 6};
        return {{k_voice_alert, k_gps, k_guide, k_next_3, k_factory_reset, k_blank}, 6};
    }
    if (page == 2) return {{k_speed_alert, k_poi_display, k_navigation, k_search, k_voice_alert, k_next_2}, 6};
    // The orientation index stays listed although it is not offered: the layout has made it a
    // blank, which fills the cell.
    return {{k_gps, k_guide, k_next_3, k_factory_reset, k_orientation, k_blank}, 6};
}

// The sub-screen is entered with this menu as its caller, and the caller of open_page gets the
// target number back as the next screen. The function and the number must belong to the same
// screen.
int32_t open_page(void (*enter_from)(int32_t, int32_t), int32_t target) {
    gvm_3d_request_transition(k_effect_sub_screen);
    enter_from(k_screen, 0);
    return target;
}

int32_t ask_factory_reset() {
    gvm_message_request& r = gvm_hmi_message_request();
    // The request is a shared object, so it is cleared first to keep nothing of an earlier
    // question. Copying one character less than each field holds leaves room for the terminator.
    r = {};
    r.return_screen = static_cast<uint32_t>(k_screen);
    gvm_hmi_wcsncpy(r.title, gvm_hmi_ui_text(k_ui_hint_title), static_cast<int>(std::size(r.title)) - 1);
    gvm_hmi_wcsncpy(r.text, gvm_hmi_ui_text(k_ui_reset_question), static_cast<int>(std::size(r.text)) - 1);
    // Nothing is reset here; the box gets the function to call when the question is answered with
    // OK.
    r.ok_callback = gvm_hmi_factory_reset;
    r.ok_argument = 0;
    r.icon_kind = k_icon_question;
    r.button_style = k_style_yes_no;
    return gvm_hmi_show_message_box(k_screen, 0, k_two_answers);
}

void calibrate() {
    // Static, so the address given to the customer function stays valid after the return. It is
    // loaded from the configuration at each call, so a value written through the pointer does not
    // carry over to the next one.
    static int16_t value = 0;
    value = config().calibration;
    if (value == 0) return;
    if (const auto fn = gvm_hmi_customer().touch_calibrate) fn(&value);
}

// No new layout is needed, as the buttons of all pages are already placed. The focus goes to the
// back button, which is on every page, because the arrow just pressed is not on the new one.
int32_t set_page(int page) {
    gvm_hmi_set_full_redraw(1);
    g.page = page;
    g.focus = k_back;
    gvm_hmi_settings_menu_enable_page(page);
    return k_screen;
}

}  // namespace

// Rebuilds the whole list from the configuration: home cells first, then the moves for the
// orientation and GPS entries, then the placing, and last the enabling of the current page.
// Returns the number of buttons in the list.
int gvm_hmi_settings_menu_layout() {
    gvm_hmi_clear_buttons();
    const gvm_config& cfg = config();
    const int count = cfg.calibration != 0 ? k_entries_with_calibration : k_entries;
    g.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    g.orientation_offered = cfg.orientation == -1;
    const bool gps_hidden = cfg.gps_port_entry_off != 0;
    const auto& L = gvm_hmi_layout_set().SettingsMenuLayout;
    place(k_map, L.title_right, k_map_image);
    place(k_back, L.title_left, k_back_image);
    // Every entry's home cell and images; button 13 shares button 7's.
    std::array<gvm_layout_xy, k_entries> cell{};
    // Indexed by button. The zeros are not used as images: map and back are placed above with
    // their own, and the last entry is always a blank.
    const std::array<int, k_entries> image{0,
                                           0,
                                           7328,
                                           7360,
                                           7392,
                                           7616,
                                           7456,
                                           7488,
                                           7552,
                                           7584,
                                           16352,
                                           7648,
                                           16512,
                                           7488,
                                           7424,
                                           16384,
                                           7520,
                                           7680,
                                           GVM_SKIN_MENU_ORIENTATION,
                                           0};
    cell[k_display] = L.home_display;
    cell[k_sound] = L.home_sound;
    cell[k_route] = L.home_route;
    cell[k_dialect] = L.home_dialect;
    cell[k_style] = L.home_style;
    cell[k_next_1] = L.home_page_1_next;
    cell[k_speed_alert] = L.home_speed_alert;
    cell[k_poi_display] = L.home_poi_display;
    cell[k_navigation] = L.home_navigation;
    cell[k_search] = L.home_search;
    cell[k_voice_alert] = L.home_voice_alert;
    cell[k_next_2] = L.home_page_1_next;
    cell[k_gps] = L.home_gps;
    cell[k_guide] = L.home_guide;
    cell[k_next_3] = L.home_page_3_next;
    cell[k_factory_reset] = L.home_factory_reset;
    cell[k_blank] = L.blank[1];
    bool gps_blank = false, orientation_blank = false;
    gvm_layout_xy blank_cell{};  // where a blank entry of page 3 stands
    // The orientation takes the navigation cell, and the others move along: navigation to search,
    // search to speed alert, speed alert to voice alert, and voice alert to the GPS cell on page
    // 3. The GPS entry then goes to the factory reset's cell and the reset to the first blank; a
    // hidden GPS entry takes that blank itself and the reset stays at home.
    if (g.orientation_offered) {
        cell[k_orientation] = L.home_navigation;
        cell[k_navigation] = L.home_search;
        cell[k_search] = L.home_speed_alert;
        cell[k_speed_alert] = L.home_voice_alert;
        cell[k_voice_alert] = L.home_gps;
        if (gps_hidden) {
            gps_blank = true;
            cell[k_gps] = L.blank[0];
        } else {
            cell[k_gps] = L.home_factory_reset;
            cell[k_factory_reset] = L.blank[0];
        }
    } else {
        orientation_blank = true;
        cell[k_orientation] = L.blank[0];
        // With the GPS entry hidden, guide and factory reset each move up one cell, so the gap
        // falls in the reset's old cell and not between entries.
        if (gps_hidden) {
            gps_blank = true;
            cell[k_gps] = L.home_factory_reset;
            cell[k_guide] = L.home_gps;
            cell[k_factory_reset] = L.home_guide;
        }
    }
    for (int i = k_display; i < k_entries; ++i) {
        const bool blank = i == k_blank || (i == k_gps && gps_blank) || (i == k_orientation && orientation_blank);
        if (blank)
            place_blank(i, cell[i]);
        else
            place(i, cell[i], image[i]);
    }
    // Read only at layout time. Coming back from a sub-screen lays the menu out again, which picks
    // up a demonstration started or ended meanwhile.
    if (demo_running())
        for (int i : {k_route, k_gps, k_factory_reset}) gvm_hmi_button(i)->state = GVM_BUTTON_DISABLED;
    // The calibration entry covers the blank of page 3: the GPS entry's
    // when it is hidden, else the orientation entry's.  With both entries
    // offered page 3 has no blank cell, and the calibration is not shown.
    g.calibration_shown = false;
    if (cfg.calibration != 0) {
        // With GPS hidden and no orientation this is the factory reset's home cell; with GPS
        // hidden and orientation offered it is the first blank. With GPS shown it is also the
        // first blank, which is free only if the orientation is not offered.
        blank_cell = gps_blank ? cell[k_gps] : L.blank[0];
        place(k_calibration, blank_cell, GVM_SKIN_MENU_CALIBRATION);
        g.calibration_shown = gps_blank || orientation_blank;
    }
    // Must follow the assignment of calibration_shown, which decides whether page 3 enables the
    // calibration button.
    gvm_hmi_settings_menu_enable_page(g.page);
    return count;
}

// Switches off everything from the display entry on and then enables the page's own entries; map
// and back are not touched. A page outside 1 to 3 is treated as page 1 without changing g.page.
void gvm_hmi_settings_menu_enable_page(int page) {
    if (page < 1 || page > 3) page = 1;
    for (int i = k_display; i < g.list.count; ++i) gvm_hmi_button(i)->enabled = 0;
    const page_entries e = entries_of(page);
    for (int i = 0; i < e.count; ++i) gvm_hmi_button(e.index[static_cast<size_t>(i)])->enabled = 1;
    // The count check keeps button 30 alone when the list ends at 20.
    if (page == 3 && g.calibration_shown && g.list.count > k_calibration) gvm_hmi_button(k_calibration)->enabled = 1;
    if (page == 1) {
        gvm_button* dialect = gvm_hmi_button(k_dialect);
        if (gvm_snd_is_tts_voice() == 0)
            dialect->state = GVM_BUTTON_DISABLED;
        else if (dialect->state == GVM_BUTTON_DISABLED)
            dialect->state = GVM_BUTTON_NORMAL;
    }
}

void gvm_hmi_settings_menu_enter() {
    g.focus = k_back;
    gvm_hmi_settings_menu_layout();
}

// The page is set before the enter call because the layout run there enables the buttons of
// g.page.
void gvm_hmi_settings_menu_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    g.page = 1;
    gvm_hmi_settings_menu_enter();
}

// The buttons are fetched by index alone and are not this screen's own, so they are built again on
// return; page and focus are left as they were.
void gvm_hmi_settings_menu_resume(int32_t) { gvm_hmi_settings_menu_layout(); }

int32_t gvm_hmi_settings_menu_action(int button) {
    switch (button) {
        case k_map:
            gvm_3d_request_transition(k_effect_map);
            if (gvm_hmi_map_browse_word() != 0) return gvm_hmi_goto_screen(k_screen, GVM_SCREEN_MAP_BROWSE);
            return gvm_hmi_return_to_map(k_screen);
        case k_back:
            gvm_3d_request_transition(k_effect_sub_screen);
            // A nonzero browse word takes precedence over the stored caller, so back then leads to
            // the browsed map.
            if (gvm_hmi_map_browse_word() != 0) return gvm_hmi_goto_screen(k_screen, GVM_SCREEN_MAP_BROWSE);
            return gvm_hmi_goto_screen(k_screen, g.caller != 0 ? g.caller : GVM_SCREEN_MAIN_MENU);
        case k_display:
            return open_page(gvm_hmi_display_settings_enter_from, k_display_screen);
        case k_sound:
            return open_page(gvm_hmi_sound_settings_enter_from, k_sound_screen);
        case k_route:
            return open_page(gvm_hmi_route_settings_enter_from, k_route_screen);
        case k_dialect:
            return open_page(gvm_hmi_dialect_enter_from, k_dialect_screen);
        case k_style:
            return open_page(gvm_hmi_skin_style_enter_from, k_style_screen);
        case k_speed_alert:
            return open_page(gvm_hmi_speed_alert_enter_from, k_speed_alert_screen);
        case k_poi_display:
            return open_page(gvm_hmi_poi_display_enter_from, k_poi_screen);
        case k_navigation:
            return open_page(gvm_hmi_nav_options_enter_from, k_navigation_screen);
        case k_search:
            return open_page(gvm_hmi_search_options_enter_from, k_search_screen);
        case k_voice_alert:
            return open_page(gvm_hmi_address_alert_enter_from, k_voice_alert_screen);
        case k_guide:
            return open_page(gvm_hmi_prompt_options_enter_from, k_guide_screen);
        case k_gps:
            // A source of 0 or below opens the port screen 800004, 1 and above the source screen
            // 800005.
            if (config().gps_source < 1) {
                gvm_hmi_gps_port_enter_from(k_screen, 0);
                return k_gps_port_screen;
            }
            gvm_hmi_gps_source_enter_from(k_screen, 0);
            return k_gps_source_screen;
        case k_orientation:
            gvm_hmi_orientation_enter_from(k_screen, 0);
            return k_orientation_screen;
        // The three arrows form a ring: page 1 to 2, 2 to 3, and 3 back to 1.
        case k_next_1:
            return set_page(2);
        case k_next_2:
            return set_page(3);
        case k_next_3:
            return set_page(1);
        case k_factory_reset:
            return ask_factory_reset();
        case k_calibration:
            calibrate();
            return k_screen;
        // Blanks and indices without an entry leave the menu showing.
        default:
            return k_screen;
    }
}

// Key 0 with no focus focuses the display settings and acts only on an
// enabled entry; back is button 1; the settings pages' common keys.
int32_t gvm_hmi_settings_menu_key(gvm_input_event* ev) {
    gvm_button_screen_choices c;
    c.first_entry = k_display;
    c.back_button = k_back;
    c.key0_needs_enabled = true;
    c.common_keys = GVM_COMMON_KEYS_SETTINGS;
    c.redraw = draw_now;
    // The handler receives the addresses of focus and pressed, so it works directly on the menu's
    // state, and calls the action function for the chosen button.
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_settings_menu_action, ev);
}

int32_t gvm_hmi_settings_menu_input(gvm_input_event* ev) { return gvm_hmi_settings_menu_key(ev); }

void gvm_hmi_settings_menu_draw_help() {
    // Tested first, since the range check below would drop index 30.
    if (g.focus == k_calibration) {
        gvm_hmi_draw_bottom_hint(k_calibration_help);
        return;
    }
    if (g.focus < 0 || g.focus >= k_entries || k_help_text[g.focus] == 0) return;
    gvm_hmi_draw_bottom_hint(gvm_hmi_ui_text(k_help_text[g.focus]));
}

void gvm_hmi_settings_menu_draw(const gvm_screen*) {
    // Covers a draw before any enter, and the first draw after the state was reset.
    if (!g.list.first) gvm_hmi_settings_menu_layout();
    gvm_hmi_settings_menu_enable_page(g.page);
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_settings_page(GVM_SKIN_SETTINGS_MENU_TITLE, &g.list, g.focus);
    const auto& P = gvm_hmi_layout_set().PageNumberLayout;
    char16_t page[8] = {};
    gvm_hmi_format_text(page, std::size(page), "%d/3", g.page);
    // The rectangle's edges are inclusive: a box at x 100 with width 60 runs to 159.
    const gvm_rect box{P.box_x, P.box_y, P.box_x + P.box_width - 1, P.box_y + P.box_height - 1};
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, page, P.text_colour, -1, P.font_size, slot);
    gvm_hmi_settings_menu_draw_help();
    gvm_hmi_present_settings_page();
}

// Does nothing at all unless both the context and the settings exist. The hooks are optional, and
// a missing one skips just its own step.
void gvm_hmi_factory_reset(uint16_t) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* s = gvm_hmi_get_settings();
    if (!ctx || !s) return;
    const gvm_settings_screen_hooks& hooks = gvm_hmi_settings_screen_hooks();
    // 1. The address book's and the destination history's counts are kept.
    const int16_t book = hooks.address_book_count ? *hooks.address_book_count : 0;
    const int16_t history = s->history_count;
    // 2. The remembered categories of the category and station lists.
    gvm_hmi_category_browse_memory() = k_no_category;
    gvm_hmi_station_search_memory() = k_no_category;
    // 3 to 5. The defaults, the configuration again, the product title.
    if (hooks.reset_settings) hooks.reset_settings();
    // Comes after the defaults, so that the configured values are laid over them and not the other
    // way round.
    if (hooks.reload_config) hooks.reload_config();
    gvm_hmi_refresh_system_name();
    // 6. The speech engine.
    if (gvm_snd_is_tts_voice()) gvm_snd_restart_tts();
    // 7, 8. No route; matching and guidance start again.
    if (gvm_rp_state* st = gvm_rp_state_of(ctx)) st->view.present = 0;
    gvm_loc_reset_match_state();
    gvm_rg_restart(ctx);
    s->map_changed = 1;
    // 9, 10. No via, avoid, start or destination point.
    gvm_hmi_clear_via_avoid_points();
    s->start.set = 0;
    s->dest.set = 0;
    gvm_hmi_map_preview_point_set() = 0;
    // 11, 12. The kept counts back; the via and avoid counts and flags.
    if (hooks.address_book_count) *hooks.address_book_count = book;
    s->history_count = history;
    s->via_count = 0;
    s->avoid[0].set = 0;
    s->avoid_count = 0;
    s->via[0].set = 0;
    s->via[1].set = 0;
    // 13. The map scales of the current view kind; no POI at the cursor.
    s->map_changed = 1;
    // The view mode is read after the defaults and the configuration are in, so the scales fit the
    // view now in force and not the one before the reset.
    const uint32_t* scales = s->view_mode == GVM_VIEW_MODE_3D ? GVM_MAP_SCALES_PERSPECTIVE : GVM_MAP_SCALES_FLAT;
    for (int i = 0; i < GVM_MAP_SCALE_COUNT; ++i) ctx->scale_table[i] = scales[i];
    gvm_hmi_cursor_poi_count() = 0;
    s->map_changed = 1;
    // 14, 15. Traffic: updates every 5 minutes, not only near the route;
    // the overlay emptied.
    if (uint8_t* zones = gvm_tmc_zone_table()) {
        gvm_put_u32(zones + GVM_TMC_ZT_AT_PERIOD, k_traffic_period);
        gvm_put_u32(zones + GVM_TMC_ZT_AT_ROUTE_SWITCH, 0);
    }
    gvm_tmc_set_overlay_events(ctx, nullptr, 0);
    // 16, 17. The skin and colours again; everything saved.
    gvm_hmi_reload_skin_and_colours();
    // Saving comes last so that it stores the result of all the steps above, the restored counts
    // included.
    if (hooks.save_params) hooks.save_params(k_save_everything);
}

// Caller, page and focus are copies, while the list is a pointer into g and shows later changes.
gvm_settings_menu_view gvm_hmi_settings_menu_view() { return {g.caller, g.page, g.focus, &g.list}; }

// Clearing list.first as well makes the next draw lay the menu out again, on page 1 with the focus
// on back.
void gvm_hmi_reset_settings_menu() { g = {}; }
