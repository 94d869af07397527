// The spoken alerts' pages of the settings menu, on working copies that
// OK writes back and saves with mask 1: the over-speed alert 770708 (three
// road groups, each with its own limit and switch, and one switch for all
// three) and the address-book alert 770709 (on or off, 100 to 500 m).
#include <cstdio>
#include <iterator>
#include <utility>

#include "engine/render/3d/transitions.h"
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
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Runs two settings pages that edit copies of the saved settings. Entering lays out the buttons
// and fills the copies; input goes through the shared button screen handler, whose action callback
// changes the copies. Each draw first derives button states, ticks and greyed faces from the
// copies, then paints. OK writes the copies to the settings and calls the save hook, while back
// leaves the settings as they were. Both pages fill the same toolkit button table, so a page has
// to be laid out again after another screen has used it.
constexpr int32_t k_effect_close = 5;
constexpr uint32_t k_save_settings = 1;

void set_state(int index, uint8_t state) {
    if (gvm_button* b = gvm_hmi_button(index)) b->state = state;
}

// Lifts the disabled state and no other: a focused or pressed button keeps its look when the
// states are derived again before a draw.
void back_from_static(int index) {
    gvm_button* b = gvm_hmi_button(index);
    if (b && b->state == GVM_BUTTON_DISABLED) b->state = GVM_BUTTON_NORMAL;
}

void save_settings() {
    // The hook may be unset, and then nothing is saved. It gets just the mask, so the settings
    // have to be filled in before this call.
    if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_settings);
}

// ---------------------------------------------------------------------------
// The over-speed alert 770708.

constexpr int32_t k_speed_screen = 770708;
// The order carries meaning: labels, values and ticks each run high, mid, low, and the arrows
// alternate up and down per group. The group helpers and the action compute indices from it, so a
// button moved here affects both.
enum : int {
    k_high_label,
    k_mid_label,
    k_low_label,
    k_high_up,
    k_high_down,
    k_mid_up,
    k_mid_down,
    k_low_up,
    k_low_down,
    k_speed_ok,
    k_speed_back,
    k_high_value,
    k_mid_value,
    k_low_value,
    k_all_label,
    k_all_tick,
    k_high_tick,
    k_mid_tick,
    k_low_tick,
    k_speed_buttons
};
constexpr int k_groups = 3;  // high, mid, low
// Each group's limits and step, in km/h: past one end the limit wraps to
// the other.
struct group_limits {
    int16_t lowest, highest;
};
constexpr group_limits k_limits[k_groups] = {{60, 150}, {40, 120}, {40, 90}};
constexpr int16_t k_limit_step = 5;
// The speed texts' size code, and the one of resolution class 9; the box
// the text is centred in is wider by this on each side.
constexpr int k_speed_size = 3, k_speed_size_class_9 = 20;
constexpr int k_speed_text_margin = 5;

struct speed_copies {
    // The switches are stored negatively, as in the settings: 0 means the alert is on, 1 off. The
    // arrays run high, mid, low.
    uint16_t all_off = 0;
    uint16_t off[k_groups] = {};
    int16_t limit[k_groups] = {120, 90, 60};
};

struct speed_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_speed_back;
    int pressed = -1;
    speed_copies c;
};
speed_state gs;

int label_of(int group) { return k_high_label + group; }
// Up and down alternate, hence the factor 2: the low group, 2, gives 3 + 4 = 7, which is k_low_up.
int up_of(int group) { return k_high_up + 2 * group; }
int down_of(int group) { return k_high_down + 2 * group; }
int value_of(int group) { return k_high_value + group; }
int tick_of(int group) { return k_high_tick + group; }

void speed_draw_now() { gvm_hmi_speed_alert_draw(nullptr); }

void box_image(int index, bool greyed) {
    const gvm_skin_image face = gvm_hmi_skin_image(greyed ? GVM_SKIN_SPEED_BOX_GREYED : GVM_SKIN_SPEED_BOX);
    // The value box is a readout, so it is disabled in either look. All four states get the same
    // face, which leaves the greying to the choice of image.
    gvm_hmi_set_button_images(gvm_hmi_button(index), face.handle, face.handle, face.handle, face.handle);
    set_state(index, GVM_BUTTON_DISABLED);
}

// Moves a group's limit by 5 and wraps at the ends: in the high group 145 goes up to 150, and 150
// then to 60; 60 goes down to 150. The test is against the end or beyond it, so a stored 200 also
// wraps to 60 on the way up.
void step_limit(int group, int direction) {
    int16_t& v = gs.c.limit[group];
    const group_limits l = k_limits[group];
    if (direction > 0)
        v = v >= l.highest ? l.lowest : static_cast<int16_t>(v + k_limit_step);
    else
        v = v <= l.lowest ? l.highest : static_cast<int16_t>(v - k_limit_step);
}

// Drops the edits by not writing them; the next enter reads the settings afresh. The menu is laid
// out here because this page's buttons still fill the shared table.
int32_t speed_back_to_menu() {
    gvm_3d_request_transition(k_effect_close);
    gvm_hmi_settings_menu_layout();
    return GVM_SCREEN_SETTINGS_MENU;
}

// A button with one image in all four states (a face that has no focused
// or pressed image of its own).
void place_single(int index, gvm_layout_xy at, int image) {
    gvm_button* b = gvm_hmi_button(index);
    const gvm_skin_image face = gvm_hmi_skin_image(image);
    b->left = at.x;
    b->top = at.y;
    // Right and bottom are the last pixels inside: a face 40 wide at x 100 ends at 139.
    b->right = static_cast<int16_t>(at.x + face.width - 1);
    b->bottom = static_cast<int16_t>(at.y + face.height - 1);
    gvm_hmi_init_button(b, face.handle, face.handle, face.handle, face.handle);
}

}  // namespace

int gvm_hmi_speed_alert_layout() {
    gvm_hmi_clear_buttons();
    gs.list = {k_speed_buttons, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().SpeedAlertLayout;
    const struct {
        int index;
        gvm_layout_xy at;
        int image;
    } k_places[] = {
        {k_high_label, L.high_label, 10360}, {k_low_label, L.low_label, 10424}, {k_high_up, L.high_up, 14608},
        {k_high_down, L.high_down, 14576},   {k_mid_up, L.mid_up, 14608},       {k_mid_down, L.mid_down, 14576},
        {k_low_up, L.low_up, 14608},         {k_low_down, L.low_down, 14576},   {k_speed_ok, L.ok, 9408},
        {k_speed_back, L.back, 9440},        {k_all_label, L.all_label, 10328},
    };
    for (const auto& p : k_places) gvm_hmi_place_skin_button(gvm_hmi_button(p.index), p.at.x, p.at.y, p.image);
    // The mid group's label has one image: the images after it are others'.
    place_single(k_mid_label, L.mid_label, 10392);
    // These seven have a single face. The index tells which one: the value boxes, 11 to 13, come
    // before the ticks, 15 to 18, in the enum.
    for (const auto& [index, at] :
         {std::pair{k_high_value, L.high_value}, std::pair{k_mid_value, L.mid_value},
          std::pair{k_low_value, L.low_value}, std::pair{k_all_tick, L.all_tick}, std::pair{k_high_tick, L.high_tick},
          std::pair{k_mid_tick, L.mid_tick}, std::pair{k_low_tick, L.low_tick}})
        place_single(index, at, index <= k_low_value ? GVM_SKIN_SPEED_BOX : GVM_SKIN_TICK);
    // The limit text is painted over these boxes, so their faces must be painted again each time.
    for (int g = 0; g < k_groups; ++g) gvm_hmi_button(value_of(g))->always_redraw = 1;
    return k_speed_buttons;
}

void gvm_hmi_speed_alert_enter() {
    gvm_hmi_speed_alert_layout();
    const gvm_settings* s = gvm_hmi_get_settings();
    // Without settings the copies keep their last values, at first 120, 90 and 60.
    if (!s) return;
    speed_copies& c = gs.c;
    c.all_off = s->overspeed_all_off;
    c.off[0] = s->overspeed_off_high;
    c.off[1] = s->overspeed_off_mid;
    c.off[2] = s->overspeed_off_low;
    c.limit[0] = s->overspeed_limit_high;
    c.limit[1] = s->overspeed_limit_mid;
    c.limit[2] = s->overspeed_limit_low;
}

void gvm_hmi_speed_alert_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_speed_screen, caller, param);
    gs.caller = caller;
    gs.param = param;
    gvm_hmi_speed_alert_enter();
    gs.focus = k_speed_back;
}

// Lays out without reading the settings, so edits not yet saved survive a visit to another screen.
void gvm_hmi_speed_alert_resume(int32_t) { gvm_hmi_speed_alert_layout(); }

// Turns the copies into marks and button states, and has to run before the buttons are drawn. The
// first loop gives each value box its plain face, the second greys boxes and disables buttons.
// With all on and off = {0, 1, 0}, the mid tick is clear, the mid arrows are disabled and the mid
// box is greyed, while the mid label stays usable to switch the group on again.
void gvm_hmi_speed_alert_state() {
    const speed_copies& c = gs.c;
    const bool all_on = c.all_off == 0;
    gvm_hmi_set_select_mark(k_all_tick, all_on, 0);
    for (int g = 0; g < k_groups; ++g) {
        gvm_hmi_set_select_mark(tick_of(g), all_on && c.off[g] == 0, 0);
        box_image(value_of(g), false);
    }
    for (int g = 0; g < k_groups; ++g) {
        if (all_on) {
            back_from_static(label_of(g));
            back_from_static(tick_of(g));
            if (c.off[g] == 0) {
                back_from_static(up_of(g));
                back_from_static(down_of(g));
            }
        } else {
            set_state(label_of(g), GVM_BUTTON_DISABLED);
            set_state(tick_of(g), GVM_BUTTON_DISABLED);
            box_image(value_of(g), true);
        }
        if (c.off[g] == 1) {
            set_state(up_of(g), GVM_BUTTON_DISABLED);
            set_state(down_of(g), GVM_BUTTON_DISABLED);
            box_image(value_of(g), true);
        }
    }
}

int32_t gvm_hmi_speed_alert_action(int button) {
    speed_copies& c = gs.c;
    switch (button) {
        case k_high_label:
        case k_mid_label:
        case k_low_label:
            c.off[button - k_high_label] ^= 1;
            break;
        case k_high_tick:
        case k_mid_tick:
        case k_low_tick:
            c.off[button - k_high_tick] ^= 1;
            break;
        case k_high_up:
        case k_mid_up:
        case k_low_up:
            step_limit((button - k_high_up) / 2, 1);
            break;
        case k_high_down:
        case k_mid_down:
        case k_low_down:
            step_limit((button - k_high_down) / 2, -1);
            break;
        case k_all_label:
            c.all_off = c.all_off == 1 ? 0 : 1;
            // The common switch overwrites the three group switches. From off = {0, 1, 0},
            // switching all off and on again ends with {0, 0, 0}: the mid group's own setting is
            // gone.
            for (uint16_t& off : c.off) off = c.all_off;
            break;
        case k_speed_ok: {
            gvm_3d_request_transition(k_effect_close);
            if (gvm_settings* s = gvm_hmi_get_settings()) {
                s->overspeed_limit_high = c.limit[0];
                s->overspeed_off_high = c.off[0];
                s->overspeed_limit_mid = c.limit[1];
                s->overspeed_off_mid = c.off[1];
                s->overspeed_limit_low = c.limit[2];
                s->overspeed_off_low = c.off[2];
                s->overspeed_all_off = c.all_off;
            }
            save_settings();
            // OK leads to the settings menu whoever the caller was, so the menu's buttons have to
            // be in place first.
            gvm_hmi_settings_menu_layout();
            return GVM_SCREEN_SETTINGS_MENU;
        }
        case k_speed_back:
            return speed_back_to_menu();
        default:
            break;
    }
    return k_speed_screen;
}

int32_t gvm_hmi_speed_alert_input(gvm_input_event* ev) {
    gvm_button_screen_choices ch;
    ch.first_entry = k_speed_back;
    ch.back_button = k_speed_back;
    ch.key0_needs_enabled = false;
    ch.common_keys = GVM_COMMON_KEYS_SETTINGS;
    ch.redraw = speed_draw_now;
    // The handler gets pointers to this page's list, focus and pressed button, so it can change
    // them in place.
    return gvm_hmi_button_screen_input({k_speed_screen, &gs.list, &gs.focus, &gs.pressed}, ch,
                                       gvm_hmi_speed_alert_action, ev);
}

void gvm_hmi_speed_alert_draw(const gvm_screen*) {
    if (!gs.list.first) gvm_hmi_speed_alert_layout();
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_speed_alert_state();
    gvm_hmi_draw_settings_page(GVM_SKIN_SPEED_ALERT_TITLE, &gs.list, gs.focus);
    const int size = gvm_hmi_config().resolution_id == 9 ? k_speed_size_class_9 : k_speed_size;
    for (int g = 0; g < k_groups; ++g) {
        const gvm_button* b = gvm_hmi_button(value_of(g));
        char narrow[16];
        // The longest int16_t, as in -32768km/h, takes 10 characters, so 16 hold any limit.
        std::snprintf(narrow, sizeof narrow, "%dkm/h", gs.c.limit[g]);
        char16_t text[16] = {};
        for (size_t i = 0; narrow[i] && i + 1 < std::size(text); ++i) text[i] = static_cast<char16_t>(narrow[i]);
        const gvm_rect box{static_cast<int16_t>(b->left - k_speed_text_margin), b->top,
                           static_cast<int16_t>(b->right + k_speed_text_margin), b->bottom};
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text,
                                  gvm_hmi_layout_set().SpeedAlertLayout.value_colour, -1, size, gvm_hmi_screen_slot());
    }
    gvm_hmi_present_settings_page();
}

gvm_speed_alert_view gvm_hmi_speed_alert_view() {
    const speed_copies& c = gs.c;
    return {gs.caller, gs.focus, c.all_off, {c.off[0], c.off[1], c.off[2]}, {c.limit[0], c.limit[1], c.limit[2]}};
}

// Also clears the list, which makes the next draw lay the page out again, and puts the limits back
// to 120, 90 and 60 until settings are read.
void gvm_hmi_reset_speed_alert() { gs = {}; }

// ---------------------------------------------------------------------------
// The address-book alert 770709.

namespace {

constexpr int32_t k_address_screen = 770709;
// Distance labels take 0 to 3 and their radios 5 to 8, with the switch label at 4 between them:
// label i belongs to radio 5 + i.
enum : int {
    k_first_distance = 0,
    k_switch_label = 4,
    k_first_radio = 5,
    k_switch_tick = 9,
    k_address_back = 10,
    k_address_ok = 11,
    k_address_buttons
};
constexpr int k_distance_count = 4;
// The steps are uneven, so the distance is looked up by button index instead of computed: button 3
// gives 500.
constexpr int16_t k_distances_m[k_distance_count] = {100, 200, 300, 500};

struct address_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_address_back;
    int pressed = -1;
    bool on = true;
    int16_t distance = 100;
};
address_state ga;

void address_draw_now() { gvm_hmi_address_alert_draw(nullptr); }

}  // namespace

int gvm_hmi_address_alert_layout() {
    gvm_hmi_clear_buttons();
    ga.list = {k_address_buttons, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().AddressAlertLayout;
    const int labels[k_distance_count] = {9248, 9280, 9312, 9344};
    for (int i = 0; i < k_distance_count; ++i) {
        gvm_hmi_place_skin_button(gvm_hmi_button(k_first_distance + i), L.distance_label[i].x, L.distance_label[i].y,
                                  labels[i]);
        place_single(k_first_radio + i, L.distance_radio[i], GVM_SKIN_RADIO);
    }
    gvm_hmi_place_skin_button(gvm_hmi_button(k_switch_label), L.switch_label.x, L.switch_label.y, 9216);
    place_single(k_switch_tick, L.switch_tick, GVM_SKIN_TICK);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_address_back), L.back.x, L.back.y, 9440);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_address_ok), L.ok.x, L.ok.y, 9408);
    return k_address_buttons;
}

void gvm_hmi_address_alert_enter() {
    gvm_hmi_address_alert_layout();
    if (const gvm_settings* s = gvm_hmi_get_settings()) {
        ga.on = s->user_point_alert != 0;
        // Taken as stored: a distance outside the four, such as 400, leaves all radios clear until
        // one is chosen.
        ga.distance = s->user_point_alert_distance;
    }
}

void gvm_hmi_address_alert_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_address_screen, caller, param);
    ga.caller = caller;
    ga.param = param;
    gvm_hmi_address_alert_enter();
    ga.focus = k_address_back;
}

void gvm_hmi_address_alert_resume(int32_t) { gvm_hmi_address_alert_layout(); }

void gvm_hmi_address_alert_state() {
    gvm_hmi_set_select_mark(k_switch_tick, ga.on, 0);
    for (int i = 0; i < k_distance_count; ++i) {
        if (ga.on)
            back_from_static(k_first_distance + i);
        else
            set_state(k_first_distance + i, GVM_BUTTON_DISABLED);
        gvm_hmi_set_switch_mark(k_first_radio + i, ga.on && ga.distance == k_distances_m[i], 1);
    }
}

int32_t gvm_hmi_address_alert_action(int button) {
    // The choice is stored without a look at ga.on; it is the state pass that disables these
    // labels while the alert is off.
    if (button >= k_first_distance && button < k_first_distance + k_distance_count) {
        ga.distance = k_distances_m[button - k_first_distance];
    } else if (button == k_switch_label) {
        ga.on = !ga.on;
    } else if (button == k_address_ok) {
        gvm_3d_request_transition(k_effect_close);
        if (gvm_settings* s = gvm_hmi_get_settings()) {
            s->user_point_alert = ga.on ? 1 : 0;
            s->user_point_alert_distance = ga.distance;
        }
        save_settings();
        // Unlike the speed page, which returns to the settings menu, this one returns to the
        // screen that opened it, both here and on back.
        return gvm_hmi_goto_screen(k_address_screen, ga.caller);
    } else if (button == k_address_back) {
        gvm_3d_request_transition(k_effect_close);
        return gvm_hmi_goto_screen(k_address_screen, ga.caller);
    }
    return k_address_screen;
}

int32_t gvm_hmi_address_alert_input(gvm_input_event* ev) {
    gvm_button_screen_choices ch;
    ch.first_entry = 2;
    ch.back_button = k_address_back;
    ch.key0_needs_enabled = true;
    ch.common_keys = GVM_COMMON_KEYS_SETTINGS;
    ch.redraw = address_draw_now;
    return gvm_hmi_button_screen_input({k_address_screen, &ga.list, &ga.focus, &ga.pressed}, ch,
                                       gvm_hmi_address_alert_action, ev);
}

void gvm_hmi_address_alert_draw(const gvm_screen*) {
    // A null list means that the page has not been laid out yet or was reset.
    if (!ga.list.first) gvm_hmi_address_alert_layout();
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_address_alert_state();
    gvm_hmi_draw_settings_page(GVM_SKIN_ADDRESS_ALERT_TITLE, &ga.list, ga.focus);
    gvm_hmi_present_settings_page();
}

gvm_address_alert_view gvm_hmi_address_alert_view() { return {ga.caller, ga.focus, ga.on, ga.distance}; }

void gvm_hmi_reset_address_alert() { ga = {}; }
