// The display settings 770701, on two pages of working copies: page 1 when
// the map switches between day and night colours (by the clock between two
// start times, or by hand), page 2 four map display options.  OK writes the
// copies back and saves with mask 1; Cancel drops them.  Both return to the
// settings menu laid out again, so its page and focus stay.
#include <cstdio>
#include <iterator>

#include "engine/render/3d/renderer_3d.h"
#include "engine/render/3d/transitions.h"
#include "engine/render/style/label_styles.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Runs a two-page form on copies of the settings. Opening lays the buttons out in the toolkit's
// shared table and then reads the settings into the copies; presses change the copies, and the
// draw turns them into marks, time boxes and disabled arrows before painting. One file-level
// object holds the copies, page and focus for all these functions. The layout has to run before
// anything that touches the buttons, and OK is the one path from the copies back to the settings.
constexpr int32_t k_screen = 770701;
constexpr int k_button_count = 26;
// The order matters: enable_page switches runs of indices, k_clock_text to k_night_mark (4 to 15)
// for page 1 and k_render_text to k_distance_mark (18 to 23) for page 2. A new entry belongs in
// its page's run, and k_button_count has to follow.
enum : int {
    k_prev,
    k_next,
    k_ok,
    k_cancel,
    k_clock_text,
    k_clock_mark,
    k_day_earlier,
    k_day_time,
    k_day_later,
    k_night_earlier,
    k_night_time,
    k_night_later,
    k_day_text,
    k_day_mark,
    k_night_text,
    k_night_mark,
    k_hidden_text,
    k_hidden_mark,
    k_render_text,
    k_render_mark,
    k_district_text,
    k_district_mark,
    k_distance_text,
    k_distance_mark,
    k_transitions_text,
    k_transitions_mark
};
constexpr int32_t k_effect_close = 5;
constexpr uint32_t k_save_settings = 1;
// The start times' limits in minutes of the day: the day starts between
// 0:00 and 12:00, the night between 12:30 and 23:30, in half hours.
constexpr int k_day_first = 0, k_day_last = 12 * 60, k_night_first = 12 * 60 + 30, k_night_last = 23 * 60 + 30;
constexpr int k_step = 30;
// The time texts' size code, and the one of resolution class 9.
constexpr int k_time_size = 3, k_time_size_class_9 = 20;

struct copies {
    uint8_t automatic = 1, night = 0;
    uint16_t day_hour = 7, day_minute = 0, night_hour = 19, night_minute = 0;
    uint8_t render = 1;
    uint16_t district = 0;
    uint8_t distance_line = 0, transitions = 1;
    uint8_t byte0 = 0;    // written back unchanged
    uint16_t word62 = 0;  // written back unchanged
};

// A null list.first means no layout since the last reset, which the draw checks. Caller and param
// are kept for resume, which opens the screen with them again.
struct page_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_cancel;
    int pressed = -1;
    int page = 1;
    copies c;
};
page_state g;

void draw_now() { gvm_hmi_display_settings_draw(nullptr); }

int minutes(uint16_t hour, uint16_t minute) { return hour * 60 + minute; }

// Half an hour earlier or later, the hour wrapping within the day.
void step_time(uint16_t* hour, uint16_t* minute, int direction) {
    // The added 1440 keeps the sum from going negative before the remainder: 0:00 one step back is
    // 0 - 30 + 1440 = 1410, that is 23:30. Limits are not checked here; the marks function
    // disables the arrow at a limit instead.
    int m = (minutes(*hour, *minute) + direction * k_step + 24 * 60) % (24 * 60);
    *hour = static_cast<uint16_t>(m / 60);
    *minute = static_cast<uint16_t>(m % 60);
}

void take_copies() {
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    // Without settings or navigation state the copies keep what they held, at first their
    // defaults.
    if (!s || !nav) return;
    copies& c = g.c;
    c.automatic = s->auto_day_night;
    c.night = s->night_mode;
    c.day_hour = s->day_start_hour;
    c.day_minute = s->day_start_minute;
    c.night_hour = s->night_start_hour;
    c.night_minute = s->night_start_minute;
    c.render = static_cast<uint8_t>(gvm_display_field(nav->display, GVM_DISPLAY_RENDER_OPTION));
    c.district = s->road_name_district;
    c.distance_line = s->cursor_distance_line;
    c.transitions = s->transition_effects;
    c.byte0 = s->show_next_maneuvers;
    c.word62 = s->search_city_follows_car;
}

void write_copies() {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!s || !nav) return;
    const copies& c = g.c;
    s->day_start_hour = c.day_hour;
    s->day_start_minute = c.day_minute;
    s->night_start_hour = c.night_hour;
    s->night_start_minute = c.night_minute;
    s->auto_day_night = c.automatic;
    // The choice made by hand is stored only while the clock is off; with automatic at 1 the
    // stored night_mode stays as it was. The label styles are set after night_mode, and only in
    // this case.
    if (c.automatic != 1) {
        s->night_mode = c.night;
        gvm_md_set_label_styles();
    }
    gvm_display_set_field(nav->display, GVM_DISPLAY_RENDER_OPTION, c.render);
    s->show_next_maneuvers = c.byte0;
    s->map_changed = 1;
    s->road_name_district = c.district;
    s->search_city_follows_car = c.word62;
    s->cursor_distance_line = c.distance_line;
    s->transition_effects = c.transitions;
}

void set_state(int index, uint8_t state) {
    if (gvm_button* b = gvm_hmi_button(index)) b->state = state;
}

// A button back from static to normal (a time step within its limits).
void allow(int index, bool on) {
    gvm_button* b = gvm_hmi_button(index);
    if (!b) return;
    // Switching on touches a disabled button only, so calling this at each draw does not undo
    // another state, such as a press in progress.
    if (!on)
        b->state = GVM_BUTTON_DISABLED;
    else if (b->state == GVM_BUTTON_DISABLED)
        b->state = GVM_BUTTON_NORMAL;
}

void time_box_image(int index, bool active) {
    const gvm_skin_image face = gvm_hmi_skin_image(active ? GVM_SKIN_TIME_BOX_ACTIVE : GVM_SKIN_TIME_BOX_INACTIVE);
    gvm_hmi_set_button_images(gvm_hmi_button(index), face.handle, face.handle, face.handle, face.handle);
    set_state(index, GVM_BUTTON_DISABLED);
}

void draw_time(int index, uint16_t hour, uint16_t minute) {
    const gvm_button* b = gvm_hmi_button(index);
    char narrow[8];
    gvm_hmi_format_clock_time(hour, minute, narrow, sizeof narrow);
    char16_t text[8] = {};
    // The text is digits and a colon, so widening it character by character is enough. The loop
    // stops one short of the array, and the zero fill supplies the terminator.
    for (size_t i = 0; narrow[i] && i + 1 < std::size(text); ++i) text[i] = static_cast<char16_t>(narrow[i]);
    const gvm_rect box{b->left, b->top, b->right, b->bottom};
    const int size = gvm_hmi_config().resolution_id == 9 ? k_time_size_class_9 : k_time_size;
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text,
                              gvm_hmi_layout_set().DisplaySettingsLayout.time_colour, -1, size, gvm_hmi_screen_slot());
}

int32_t back_to_menu() {
    gvm_3d_request_transition(k_effect_close);
    gvm_hmi_settings_menu_layout();
    return GVM_SCREEN_SETTINGS_MENU;
}

}  // namespace

void gvm_hmi_format_clock_time(int hour, int minute, char* out, size_t capacity) {
    if (!out || capacity == 0) return;
    std::snprintf(out, capacity, "%02d:%02d", hour, minute);
}

// Takes over the shared button table, so another screen has to run its own layout before it shows
// again. Focus, page and copies are kept.
int gvm_hmi_display_settings_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_button_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().DisplaySettingsLayout;
    // The transitions option uses the layout places of the night option, which works because the
    // two are enabled on different pages.
    const struct {
        int index;
        gvm_layout_xy at;
        int image;
    } k_places[] = {
        {k_prev, L.page_prev, 9600},
        {k_next, L.page_next, 9632},
        {k_ok, L.ok, 9408},
        {k_cancel, L.cancel, 9440},
        {k_clock_text, L.clock_text, 9664},
        {k_clock_mark, L.clock_mark, 14864},
        {k_day_earlier, L.day_earlier, 9760},
        {k_day_time, L.day_time, GVM_SKIN_TIME_BOX_ACTIVE},
        {k_day_later, L.day_later, 9792},
        {k_night_earlier, L.night_earlier, 9760},
        {k_night_time, L.night_time, GVM_SKIN_TIME_BOX_ACTIVE},
        {k_night_later, L.night_later, 9792},
        {k_day_text, L.day_text, 9696},
        {k_day_mark, L.day_mark, 14864},
        {k_night_text, L.night_text, 9728},
        {k_night_mark, L.night_mark, 14864},
        {k_hidden_text, L.hidden_text, 9840},
        {k_hidden_mark, L.hidden_mark, 14864},
        {k_render_text, L.render_text, 9872},
        {k_render_mark, L.render_mark, 14888},
        {k_district_text, L.district_text, 9904},
        {k_district_mark, L.district_mark, 14888},
        {k_distance_text, L.distance_text, GVM_SKIN_DISTANCE_LINE_TEXT},
        {k_distance_mark, L.distance_mark, 14888},
        {k_transitions_text, L.night_text, GVM_SKIN_TRANSITIONS_TEXT},
        {k_transitions_mark, L.night_mark, 14888},
    };
    for (const auto& p : k_places) gvm_hmi_place_skin_button(gvm_hmi_button(p.index), p.at.x, p.at.y, p.image);
    // Marks and time boxes only show a value: disabled, they leave the pressing to the texts and
    // arrows beside them.
    for (int i : {k_clock_mark, k_day_time, k_night_time, k_day_mark, k_night_mark, k_render_mark, k_district_mark,
                  k_distance_mark, k_transitions_mark, k_hidden_mark})
        set_state(i, GVM_BUTTON_DISABLED);
    gvm_hmi_display_settings_enable_page(g.page);
    return k_button_count;
}

void gvm_hmi_display_settings_enable_page(int page) {
    g.page = page == 2 ? 2 : 1;
    // The page arrows, OK and Cancel come before k_clock_text and serve both pages, so the loop
    // skips them. The hidden pair lies in neither page's run and stays off.
    for (int i = k_clock_text; i < k_button_count; ++i) gvm_hmi_button(i)->enabled = 0;
    if (g.page == 1) {
        set_state(k_prev, GVM_BUTTON_DISABLED);
        allow(k_next, true);
        // The arrow just disabled may hold the focus, so the focus moves to the one that still
        // works on this page.
        if (g.focus == k_prev) g.focus = k_next;
        for (int i = k_clock_text; i <= k_night_mark; ++i) gvm_hmi_button(i)->enabled = 1;
    } else {
        allow(k_prev, true);
        set_state(k_next, GVM_BUTTON_DISABLED);
        if (g.focus == k_next) g.focus = k_prev;
        for (int i = k_render_text; i <= k_distance_mark; ++i) gvm_hmi_button(i)->enabled = 1;
        // The transitions option is offered only while the 3D renderer is ready; its copy is
        // written back on OK either way.
        const bool three_d = gvm_3d_is_ready() != 0;
        gvm_hmi_button(k_transitions_text)->enabled = three_d ? 1 : 0;
        gvm_hmi_button(k_transitions_mark)->enabled = three_d ? 1 : 0;
    }
}

// Keeps caller, focus, page and copies, where enter_from starts them anew.
void gvm_hmi_display_settings_enter() { gvm_hmi_display_settings_layout(); }

namespace {
void open(int32_t caller, int32_t param) {
    g.caller = caller;
    g.param = param;
    g.focus = k_cancel;
    // Set before the layout, which enables the buttons of g.page. The copies are taken after it,
    // so unsaved edits are dropped on a resume as well.
    g.page = 1;
    gvm_hmi_display_settings_layout();
    take_copies();
    gvm_hmi_display_settings_enable_page(1);
}
}  // namespace

void gvm_hmi_display_settings_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    open(caller, param);
}

// Back from a common key's screen: the copies are taken again.
void gvm_hmi_display_settings_resume(int32_t) { open(g.caller, g.param); }

int32_t gvm_hmi_display_settings_action(int button) {
    copies& c = g.c;
    switch (button) {
        case k_prev:
        case k_next:
            // True for the arrow that leads off the current page: k_prev on page 2, k_next on page
            // 1. For k_prev on page 1 it compares true with false, and nothing changes.
            if ((button == k_prev) == (g.page == 2)) {
                gvm_hmi_set_full_redraw(1);
                gvm_hmi_display_settings_enable_page(g.page == 1 ? 2 : 1);
            }
            return k_screen;
        case k_ok: {
            gvm_3d_request_transition(k_effect_close);
            write_copies();
            // The hook gets the mask and not the copies, so write_copies has to run first. With no
            // hook set, the new values are in the settings but are not saved from here.
            if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_settings);
            gvm_hmi_settings_menu_layout();
            return GVM_SCREEN_SETTINGS_MENU;
        }
        case k_cancel:
            return back_to_menu();
        case k_clock_text:
        case k_clock_mark:
            // Clock, day and night are one choice of three held in two fields: day and night also
            // turn the clock off, while the clock leaves c.night alone.
            c.automatic = 1;
            break;
        case k_day_earlier:
            step_time(&c.day_hour, &c.day_minute, -1);
            break;
        case k_day_later:
            step_time(&c.day_hour, &c.day_minute, 1);
            break;
        case k_night_earlier:
            step_time(&c.night_hour, &c.night_minute, -1);
            break;
        case k_night_later:
            step_time(&c.night_hour, &c.night_minute, 1);
            break;
        case k_day_text:
        case k_day_mark:
            c.night = 0;
            c.automatic = 0;
            break;
        case k_night_text:
        case k_night_mark:
            c.night = 1;
            c.automatic = 0;
            break;
        case k_render_text:
        case k_render_mark:
            // Any value but 1 turns to 1, so after one press the field holds 0 or 1 whatever was
            // stored. The three options below toggle the same way.
            c.render = c.render == 1 ? 0 : 1;
            break;
        case k_district_text:
        case k_district_mark:
            c.district = c.district == 1 ? 0 : 1;
            break;
        case k_distance_text:
        case k_distance_mark:
            c.distance_line = c.distance_line == 1 ? 0 : 1;
            break;
        case k_transitions_text:
        case k_transitions_mark:
            c.transitions = c.transitions == 1 ? 0 : 1;
            break;
        default:
            break;
    }
    return k_screen;
}

// Brings images and states into line with the copies at each draw, so an action needs to change
// only the copies.
void gvm_hmi_display_settings_marks() {
    const copies& c = g.c;
    if (g.page == 1) {
        gvm_hmi_set_switch_mark(k_clock_mark, c.automatic == 1, 1);
        gvm_hmi_set_switch_mark(k_day_mark, c.automatic == 0 && c.night == 0, 1);
        gvm_hmi_set_switch_mark(k_night_mark, c.automatic == 0 && c.night == 1, 1);
        const bool clock = c.automatic == 1;
        // Has to come before the limit checks at the end, since it turns a disabled arrow back to
        // normal while the clock is on.
        for (int i : {k_day_earlier, k_day_later, k_night_earlier, k_night_later}) allow(i, clock);
        time_box_image(k_day_time, clock);
        time_box_image(k_night_time, clock);
    } else {
        gvm_hmi_set_select_mark(k_render_mark, c.render == 1, 0);
        gvm_hmi_set_select_mark(k_district_mark, c.district == 1, 0);
        // The distance line's mark shows while the line is off.
        gvm_hmi_set_select_mark(k_distance_mark, c.distance_line == 0, 0);
        gvm_hmi_set_select_mark(k_transitions_mark, c.transitions == 1, 0);
    }
    // The limits keep the start times within their ranges.
    if (minutes(c.day_hour, c.day_minute) <= k_day_first) set_state(k_day_earlier, GVM_BUTTON_DISABLED);
    // At 12:00 this is 720 >= 720 and the later arrow stops, half an hour before the earliest
    // night start of 750. A stored time beyond a limit also has its outward arrow disabled.
    if (minutes(c.day_hour, c.day_minute) >= k_day_last) set_state(k_day_later, GVM_BUTTON_DISABLED);
    if (minutes(c.night_hour, c.night_minute) <= k_night_first) set_state(k_night_earlier, GVM_BUTTON_DISABLED);
    if (minutes(c.night_hour, c.night_minute) >= k_night_last) set_state(k_night_later, GVM_BUTTON_DISABLED);
}

int32_t gvm_hmi_display_settings_input(gvm_input_event* ev) {
    gvm_button_screen_choices ch;
    ch.first_entry = k_ok;
    ch.back_button = k_cancel;
    ch.key0_needs_enabled = true;
    ch.common_keys = GVM_COMMON_KEYS_SETTINGS;
    ch.redraw = draw_now;
    // The shared handler gets pointers into g, so it can move the focus and track the pressed
    // button in place.
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, ch, gvm_hmi_display_settings_action,
                                       ev);
}

void gvm_hmi_display_settings_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_display_settings_layout();
    gvm_hmi_set_full_redraw(1);
    // Marks come before the page draw, which shows the images and states they set; the times come
    // after it, to lie on top of their boxes.
    gvm_hmi_display_settings_marks();
    gvm_hmi_draw_settings_page(GVM_SKIN_DISPLAY_SETTINGS_TITLE, &g.list, g.focus);
    if (g.page == 1) {
        draw_time(k_day_time, g.c.day_hour, g.c.day_minute);
        draw_time(k_night_time, g.c.night_hour, g.c.night_minute);
    }
    gvm_hmi_present_settings_page();
}

// Also clears list.first, so the next draw lays the screen out again.
void gvm_hmi_reset_display_settings() { g = {}; }
