// The nearby search 770642: ten categories on two pages of buttons, the
// toilets and every kind near the centre, and the range button showing the
// current search range; and the search range 770707, six radii from 500 m
// to 20 km kept in the settings record.
#include <algorithm>
#include <iterator>

#include "engine/base/records/app_records.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/nearby/nearby.h"
#include "hmi/screens/search/nearby/nearby_images.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// ---- 770642 --------------------------------------------------------------------

constexpr int32_t k_menu = GVM_SCREEN_NEARBY_SEARCH;
constexpr int32_t k_range_screen = GVM_SCREEN_SEARCH_RANGE;
// The values index the shared button array and the position, image and kind tables alike, so a
// change of order must be made in all of them. Buttons 0 to 2 belong to both pages, 3 to 8 to page
// one and 9 to 14 to page two, each page ending with its own page button.
enum : int {
    k_main_map,
    k_back,
    k_range,
    k_first_category,
    k_toilets = 6,
    k_next_page = 8,
    k_all_kinds = 13,
    k_previous_page = 14,
};
// The kind each button searches (0: none of its own).
constexpr uint32_t k_button_kind[GVM_NEARBY_SEARCH_BUTTONS] = {0,    0,    0,    1920, 1921, 1101, 0,   1201,
                                                               0,    1401, 2101, 1923, 1703, 0,    0};
constexpr int k_effect_back = 2, k_effect_map = 3, k_effect_sub_screen = 6;
constexpr uint32_t k_save_settings = 1;

// A null list.first means the buttons have not been laid out yet; input and draw both test it and
// run the layout first.
struct menu_state {
    int32_t caller = 0;
    int32_t param = 0;
    int focus = 1;
    int page = 1;
    int pressed = -1;
    gvm_button_list list{0, nullptr};
};
menu_state m{};

void menu_draw_now() { gvm_hmi_nearby_search_draw(nullptr); }

// Both pages are laid out at once, so this flag alone decides which categories take part. The
// layout knows nothing of the page, hence input and draw each call this before they use the
// buttons. Buttons 0 to 2 are left alone.
void enable_page() {
    for (int i = k_first_category; i <= k_next_page; ++i) gvm_hmi_button(i)->enabled = m.page == 1 ? 1 : 0;
    for (int i = k_next_page + 1; i <= k_previous_page; ++i) gvm_hmi_button(i)->enabled = m.page == 2 ? 1 : 0;
}

// The request must be complete before the result list is entered, because that entry reads
// kind_list and category straight away. Button 3, for example, gives category 1920 with both flags
// 0, while button 13 sets kind_list to 1.
int32_t open_list(int button) {
    gvm_3d_request_transition(k_effect_sub_screen);
    gvm_nearby_request& r = gvm_hmi_nearby_request();
    r.kind_list = button == k_all_kinds ? 1 : 0;
    r.toilet = button == k_toilets ? 1 : 0;
    // The toilets and the all-kinds button have 0 in the table, so the category of the previous
    // request stays in place for them and the flags carry the choice.
    if (k_button_kind[button] != 0) r.category = static_cast<int32_t>(k_button_kind[button]);
    gvm_hmi_nearby_results_enter_from(k_menu, 0);
    return GVM_SCREEN_NEARBY_RESULTS;
}

// A press that does not match the current page changes nothing but still asks for the full redraw.
// After a real turn the focus goes to the back button, since the page button just pressed is
// disabled on the new page.
int32_t turn_page(int from, int to) {
    gvm_hmi_set_full_redraw(1);
    if (m.page == from) {
        m.page = to;
        m.focus = k_back;
    }
    return k_menu;
}

void draw_centred(const gvm_rect& box, const char16_t* text, uint32_t colour, int font, int slot) {
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, colour, -1, font, slot);
}

// ---- 770707 --------------------------------------------------------------------

constexpr int k_ranges = 6, k_first_mark = 6, k_ok = 12, k_cancel = 13;
constexpr int k_mark_set = 1;

// The choice is a pending pick: the option buttons change it here, and the settings record
// receives it only on OK.
struct range_state {
    int32_t caller = 0;
    int32_t param = 0;
    int choice = 0;
    // Entering the screen leaves the focus as it is; this start value applies at first use and
    // after the reset.
    int focus = k_cancel;
    int pressed = -1;
    gvm_button_list list{0, nullptr};
};
range_state r{};

void range_draw_now() { gvm_hmi_search_range_draw(nullptr); }

// Both screens build their buttons in the same array, so the menu must be laid out again before
// its id is returned. Its page and focus are untouched, and the user comes back to the page from
// which the range was opened.
int32_t back_to_menu() {
    gvm_hmi_nearby_search_layout();
    return k_menu;
}

}  // namespace

// ---- the nearby search -------------------------------------------------------------

void gvm_hmi_nearby_range_text(int range, char16_t* out, int32_t capacity) {
    // The order is that of the stored setting, 0 to 5, and of the option buttons on the range
    // screen.
    static constexpr const char16_t* k_ranges_shown[] = {u":500m", u":1km", u":2km", u":5km", u":10km", u":20km"};
    if (!out || capacity < 1) return;
    // The draw step passes -1 when there is no settings record, which ends here with the
    // unknown-range text.
    if (range < 0 || range >= static_cast<int>(std::size(k_ranges_shown))) {
        gvm_hmi_swprintf(out, static_cast<size_t>(capacity), u"%s", u"未知范围");
        return;
    }
    // Range 2 gives 搜索范围:2km; the longest results take nine units and a terminator.
    gvm_hmi_swprintf(out, static_cast<size_t>(capacity), u"%s%s", u"搜索范围", k_ranges_shown[range]);
}

int gvm_hmi_nearby_search_layout() {
    gvm_hmi_clear_buttons();
    m.list = {GVM_NEARBY_SEARCH_BUTTONS, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().NearbySearchLayout;
    // The order follows the button indices, not the layout's names: the button leading to page two
    // sits at 8, between categories five and six, and the one leading back at 14.
    const gvm_layout_xy at[GVM_NEARBY_SEARCH_BUTTONS] = {
        {L.map_x, L.map_y},         {L.back_x, L.back_y},         {L.range_x, L.range_y},
        {L.category1_x, L.category1_y}, {L.category2_x, L.category2_y}, {L.category3_x, L.category3_y},
        {L.category4_x, L.category4_y}, {L.category5_x, L.category5_y}, {L.page2_x, L.page2_y},
        {L.category6_x, L.category6_y}, {L.category7_x, L.category7_y}, {L.category8_x, L.category8_y},
        {L.category9_x, L.category9_y}, {L.category10_x, L.category10_y}, {L.page1_x, L.page1_y}};
    // Only the first three images are named here; the remaining entries start at 0 and are filled
    // by the loop and the two assignments after it.
    int image[GVM_NEARBY_SEARCH_BUTTONS] = {GVM_SKIN_NEARBY_MAP, GVM_SKIN_NEARBY_BACK, GVM_SKIN_NEARBY_RANGE};
    for (int i = 0; i < 5; ++i) {
        // Each pass fills one category on either page. With i = 0, button 3 gets 7984 and button 9
        // gets 7984 + 160 = 8144; with i = 4, button 7 gets 8112 and button 13 gets 8272.
        image[k_first_category + i] = GVM_SKIN_NEARBY_CATEGORIES + 32 * i;
        image[k_next_page + 1 + i] = GVM_SKIN_NEARBY_CATEGORIES + 32 * (5 + i);
    }
    image[k_next_page] = GVM_SKIN_NEARBY_NEXT_PAGE;
    image[k_previous_page] = GVM_SKIN_NEARBY_PREVIOUS_PAGE;
    for (int i = 0; i < GVM_NEARBY_SEARCH_BUTTONS; ++i)
        gvm_hmi_place_skin_button(gvm_hmi_button(i), at[i].x, at[i].y, image[i]);
    return GVM_NEARBY_SEARCH_BUTTONS;
}

// Entering starts at page one, whereas resuming only lays the buttons out and so keeps the page.
void gvm_hmi_nearby_search_enter() {
    gvm_hmi_nearby_search_layout();
    m.page = 1;
}

void gvm_hmi_nearby_search_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_menu, caller, param);
    gvm_nearby_request& req = gvm_hmi_nearby_request();
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    // The search is centred on the car while the map follows it, otherwise on the stored map
    // centre. If the navigation state is absent the map centre serves as well, and with neither
    // record the centre of the last request stands.
    if (gvm_hmi_map_follows_car_flag() != 0 && nav)
        req.centre = {nav->car.x, nav->car.y};
    else if (s)
        req.centre = {s->map_centre_x, s->map_centre_y};
    gvm_hmi_nearby_search_enter();
    m.focus = k_back;
    m.pressed = -1;
    m.caller = caller;
    m.param = param;
}

// Another screen may have filled the shared buttons meanwhile, so they are rebuilt; page, focus
// and caller survive.
void gvm_hmi_nearby_search_resume(int32_t) { gvm_hmi_nearby_search_layout(); }

// The result is the id of the screen to show next, and the menu's own id means staying here. A
// screen that is opened from here is entered first, so its state is ready when the id is returned.
int32_t gvm_hmi_nearby_search_action(int index) {
    switch (index) {
        case k_main_map:
            gvm_3d_request_transition(k_effect_map);
            m.focus = 0;
            return gvm_hmi_goto_main_map();
        case k_back:
            gvm_3d_request_transition(k_effect_back);
            return gvm_hmi_goto_screen(k_menu, m.caller);
        case k_range:
            gvm_hmi_search_range_enter_from(k_menu, 0);
            return k_range_screen;
        case k_next_page:
            return turn_page(1, 2);
        case k_previous_page:
            return turn_page(2, 1);
        default:
            // Both page buttons have been handled above, so what passes this test is one of the
            // ten categories. A negative index, or one past the last button, stays on the menu.
            if (index > k_range && index < GVM_NEARBY_SEARCH_BUTTONS) return open_list(index);
            return k_menu;
    }
}

int32_t gvm_hmi_nearby_search_input(gvm_input_event* ev) {
    if (!m.list.first) gvm_hmi_nearby_search_layout();
    // The enabled flags must match the page before the handler looks at the buttons, or a category
    // of the other page could answer.
    enable_page();
    gvm_button_screen_choices c;
    c.first_entry = k_range;
    c.back_button = k_back;
    c.key0_needs_enabled = true;
    c.common_keys = gvm_hmi_key_set({10, 14, 54, 56, 57, 58});
    c.redraw = menu_draw_now;
    // The handler gets pointers to the focus and pressed fields, so it updates this state
    // directly, and it calls the action function for the chosen button.
    return gvm_hmi_button_screen_input({k_menu, &m.list, &m.focus, &m.pressed}, c, gvm_hmi_nearby_search_action,
                                       ev);
}

void gvm_hmi_nearby_search_draw(const gvm_screen*) {
    if (!m.list.first) gvm_hmi_nearby_search_layout();
    const int slot = gvm_hmi_screen_slot();
    if (m.focus >= 0) gvm_hmi_set_focus(&m.list, m.focus, slot);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_NEARBY_SEARCH_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    // This has to precede the drawing of the buttons, because a page turn changes only the page
    // number.
    enable_page();
    gvm_hmi_draw_buttons(&m.list);
    const auto& H = gvm_hmi_layout_set().BottomHintLayout;
    const gvm_button& range = *gvm_hmi_button(k_range);
    char16_t text[24] = {};
    const gvm_settings* s = gvm_hmi_get_settings();
    gvm_hmi_nearby_range_text(s ? s->nearby_search_range : -1, text, static_cast<int32_t>(std::size(text)));
    // The text is drawn after the buttons, so it lies on top of the range button's face. It is
    // read from the settings at every draw and therefore shows a newly confirmed range without
    // further notice.
    draw_centred({range.left, range.top, range.right, range.bottom}, text, H.text_colour, H.font_size, slot);
    const auto& P = gvm_hmi_layout_set().PageNumberLayout;
    char16_t page[8] = {};
    gvm_hmi_format_text(page, std::size(page), "%d/2", m.page);
    // Right and bottom edges are inclusive, hence the - 1: a box at x 100 with width 40 ends at
    // 139.
    draw_centred({P.box_x, P.box_y, static_cast<int16_t>(P.box_x + P.box_width - 1),
                  static_cast<int16_t>(P.box_y + P.box_height - 1)},
                 page, P.text_colour, P.font_size, slot);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_nearby_search_view gvm_hmi_nearby_search_view() { return {m.caller, m.param, m.focus, m.page}; }

// ---- the search range ---------------------------------------------------------------

int gvm_hmi_search_range_layout() {
    gvm_hmi_clear_buttons();
    r.list = {GVM_SEARCH_RANGE_BUTTONS, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().SearchRangeLayout;
    const gvm_layout_xy option[k_ranges] = {{L.option1_x, L.option1_y}, {L.option2_x, L.option2_y},
                                            {L.option3_x, L.option3_y}, {L.option4_x, L.option4_y},
                                            {L.option5_x, L.option5_y}, {L.option6_x, L.option6_y}};
    const gvm_layout_xy tick[k_ranges] = {{L.tick1_x, L.tick1_y}, {L.tick2_x, L.tick2_y}, {L.tick3_x, L.tick3_y},
                                          {L.tick4_x, L.tick4_y}, {L.tick5_x, L.tick5_y}, {L.tick6_x, L.tick6_y}};
    const gvm_mark_images marks = gvm_hmi_switch_mark_images(k_mark_set);
    for (int i = 0; i < k_ranges; ++i) {
        // The first option has an image of its own, so the series starts one later: option 1 uses
        // 14640 and option 5 uses 14640 + 128 = 14768.
        const int image = i == 0 ? GVM_SKIN_RANGE_FIRST : GVM_SKIN_RANGE_NEXT + 32 * (i - 1);
        gvm_hmi_place_skin_button(gvm_hmi_button(i), option[i].x, option[i].y, image);
        gvm_button* mark = gvm_hmi_button(k_first_mark + i);
        gvm_hmi_place_skin_button(mark, tick[i].x, tick[i].y, marks.off, false);
        const uint32_t h = gvm_hmi_skin_image(marks.off).handle;
        // A mark only indicates, so all four faces carry the same image and its look does not
        // depend on the button state. The off image is a start value; the draw step sets the real
        // mark.
        gvm_hmi_set_button_images(mark, h, h, h, h);
        mark->state = GVM_BUTTON_DISABLED;
    }
    gvm_hmi_place_skin_button(gvm_hmi_button(k_ok), L.ok_x, L.ok_y, GVM_SKIN_RANGE_OK);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_cancel), L.cancel_x, L.cancel_y, GVM_SKIN_RANGE_CANCEL);
    return GVM_SEARCH_RANGE_BUTTONS;
}

void gvm_hmi_search_range_enter() {
    gvm_hmi_search_range_layout();
    const gvm_settings* s = gvm_hmi_get_settings();
    // The pick starts from the stored range, or from 500 m when there is no settings record.
    r.choice = s ? s->nearby_search_range : 0;
    r.pressed = -1;
}

void gvm_hmi_search_range_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_range_screen, caller, param);
    r.caller = caller;
    r.param = param;
    gvm_hmi_search_range_enter();
}

// Only the buttons are rebuilt, so a pick not yet confirmed is kept.
void gvm_hmi_search_range_resume(int32_t) { gvm_hmi_search_range_layout(); }

int32_t gvm_hmi_search_range_action(int index) {
    if (index >= 0 && index < k_ranges) {
        // Picking an option stays on the screen; the mark moves at the next draw, which compares
        // each index with this value.
        r.choice = index;
        return k_range_screen;
    }
    if (index == k_ok) {
        // The record has to be changed before the save that follows. The cast loses nothing for
        // picks made here, which lie between 0 and 5.
        if (gvm_settings* s = gvm_hmi_get_settings()) s->nearby_search_range = static_cast<uint8_t>(r.choice);
        gvm_hmi_screens_save(k_save_settings);
        return back_to_menu();
    }
    // Leaving this way drops the pick, since the settings were never touched; the next entry reads
    // the stored range again.
    if (index == k_cancel) return back_to_menu();
    return k_range_screen;
}

int32_t gvm_hmi_search_range_input(gvm_input_event* ev) {
    if (!r.list.first) gvm_hmi_search_range_layout();
    gvm_button_screen_choices c;
    c.first_entry = 2;
    c.back_button = k_cancel;
    c.key0_needs_enabled = true;
    c.common_keys = GVM_COMMON_KEYS_SETTINGS;
    c.redraw = range_draw_now;
    return gvm_hmi_button_screen_input({k_range_screen, &r.list, &r.focus, &r.pressed}, c,
                                       gvm_hmi_search_range_action, ev);
}

void gvm_hmi_search_range_draw(const gvm_screen*) {
    if (!r.list.first) gvm_hmi_search_range_layout();
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_SEARCH_RANGE_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    // Marks are brought in line with the pick before the buttons are drawn, at most one being on.
    // Pick 2 lights button 6 + 2 = 8.
    for (int i = 0; i < k_ranges; ++i) gvm_hmi_set_switch_mark(k_first_mark + i, i == r.choice ? 1 : 0, k_mark_set);
    if (r.focus >= 0) gvm_hmi_set_focus(&r.list, r.focus, slot);
    gvm_hmi_draw_buttons(&r.list);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_search_range_view gvm_hmi_search_range_view() { return {r.caller, r.param, r.focus, r.choice}; }

// Clearing the state also nulls both button lists, so the next input or draw of either screen lays
// it out afresh. The result list is reset along with them.
void gvm_hmi_reset_nearby_screens() {
    m = {};
    r = {};
    gvm_hmi_reset_nearby_results();
}
