// The traffic settings 503: traffic on and off, the update interval screen
// 504, a download now, the previous and next traffic zone, and, while
// traffic is on, the time of the last update and the current zone's name.
// Every setting belongs to the traffic service (device/traffic); the
// screen saves the traffic parameter group (mask 0x200) after a change.
#include <cstring>
#include <iterator>

#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_settings.h"
#include "engine/base/records/gps_fix.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Shows the state of the traffic service as twelve buttons, two of them boxes for text, and turns
// presses into calls on that service. The switch, the zone and the update time are not kept here:
// the layout, the switch handling and the drawing read them back through the gvm_tmc functions, so
// the page follows the service and not the press. What g keeps is the caller, the focus, the
// pressed button and the list, which points into the button array other screens refill too. The
// layout must therefore run before a button is read.
constexpr int32_t k_screen = GVM_SCREEN_TRAFFIC_SETTINGS;
constexpr int k_button_count = 12;
// The values are places in the button array as well as the cases of the action, and run from 0 to
// 11 to match k_button_count. The input function names place 2 as its first entry.
enum : int {
    k_map = 0,
    k_back = 1,
    k_update_settings = 2,
    k_on_radio = 3,
    k_off_radio = 4,
    k_on_label = 5,
    k_off_label = 6,
    k_refresh = 7,
    k_previous = 8,
    k_next = 9,
    k_zone_box = 10,
    k_time_box = 11,
};
constexpr uint32_t k_save_traffic = 0x200;
constexpr uint32_t k_colour_key = 0xFF0000;
constexpr int k_from_pack = 1;
// The zone name (the service's names are at most 64 bytes) and the
// update time ("YYYY-MM-DD hh:mm").
constexpr size_t k_name_bytes = 65;
// Ten characters of date, a space and five of time make 16; the 17th place holds the closing zero.
constexpr size_t k_time_chars = 17;

// A null list.first means that no layout has run yet, which the draw function checks. A focus of
// -1 means that no button has it.
struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = -1;
    int pressed = -1;
};
screen_state g;

void draw_now() { gvm_hmi_traffic_settings_draw(nullptr); }

void save() {
    // Without the hook nothing is saved; the change stays with the service.
    if (const auto save_params = gvm_hmi_settings_screen_hooks().save_params) save_params(k_save_traffic);
}

bool has_fix() {
    const gvm_settings* s = gvm_hmi_get_settings();
    // Missing settings count as no fix.
    return s && s->fix_status == GVM_GPS_STATUS_VALID;
}

// Pressable, static (drawn, not pressable) or disabled (neither drawn nor
// pressable).
void set_pressable(int index, bool on) {
    gvm_button* b = gvm_hmi_button(index);
    if (!b) return;
    b->enabled = 1;
    // Turning a button on lifts the disabled state and leaves other states alone, so a refresh
    // does not wipe the state of a button that was already pressable.
    if (!on)
        b->state = GVM_BUTTON_DISABLED;
    else if (b->state == GVM_BUTTON_DISABLED)
        b->state = GVM_BUTTON_NORMAL;
}

void set_disabled(int index) {
    // The order matters: set_pressable sets enabled to 1, so it has to be cleared afterwards for
    // the button to vanish.
    set_pressable(index, false);
    if (gvm_button* b = gvm_hmi_button(index)) b->enabled = 0;
}

// A static box of one image.
void place_box(int index, int x, int y, int image) {
    gvm_button* b = gvm_hmi_button(index);
    if (!b) return;
    gvm_hmi_place_skin_button(b, x, y, image, false);
    const uint32_t face = gvm_hmi_skin_image(image).handle;
    // The same face goes in for the four images, so the box looks alike whatever state selects it.
    // The disabled state is set last, so that it holds whatever the two calls before leave there.
    gvm_hmi_init_button(b, face, face, face, face);
    b->state = GVM_BUTTON_DISABLED;
}

// Guards switching on and refreshing: with no zones there is nothing to download for.
bool zone_known() { return gvm_tmc_zone_count() > 0; }

// The radios, the update settings and refresh buttons by the switch.
void switch_state() {
    // Reads the switch from the service, so gvm_tmc_switch has to be called before this.
    const bool on = gvm_tmc_is_on();
    gvm_hmi_set_switch_mark(k_on_radio, on, 1);
    gvm_hmi_set_switch_mark(k_off_radio, !on, 1);
    set_pressable(k_update_settings, on);
    // Refreshing needs more than the switch: either a valid fix or a service that works without
    // one. Switched on with neither, the button is drawn but cannot be pressed.
    set_pressable(k_refresh, on && (has_fix() || gvm_tmc_works_without_fix()));
}

// The zone buttons by the steps the service allows from the current zone.
void zone_buttons() {
    // Steps stay 0 while traffic is off or the position is missing, and both zone buttons then
    // disappear. With one step possible both are drawn and the other one is static; set_pressable
    // also brings back a button hidden earlier.
    uint32_t steps = 0;
    if (gvm_tmc_is_on() && (has_fix() || gvm_tmc_works_without_fix())) steps = gvm_tmc_possible_steps();
    if (steps == 0) {
        set_disabled(k_previous);
        set_disabled(k_next);
        return;
    }
    set_pressable(k_previous, (steps & GVM_TMC_CAN_STEP_PREVIOUS) != 0);
    set_pressable(k_next, (steps & GVM_TMC_CAN_STEP_NEXT) != 0);
}

void redraw_full() {
    // The zone name and the time are drawn on a full repaint only, so a change of zone or switch
    // has to come through here to show.
    gvm_hmi_set_full_redraw(1);
    draw_now();
}

// A zone step: nothing when the service says it is not possible.
void step(int direction) {
    const gvm_tmc_step_answer a = gvm_tmc_step_zone(direction);
    if (a == GVM_TMC_STEP_NOT_POSSIBLE) return;
    const int self = direction < 0 ? k_previous : k_next;
    const int other = direction < 0 ? k_next : k_previous;
    // The end that counts depends on the direction. A step of -1 that reaches the first zone makes
    // "previous" static and moves the focus to "next", so that the focus does not rest on a button
    // that cannot be pressed.
    if (a == (direction < 0 ? GVM_TMC_STEP_FIRST_ZONE : GVM_TMC_STEP_LAST_ZONE)) {
        set_pressable(self, false);
        g.focus = other;
    }
    // After a successful step there is a zone to go back to, so the opposite button becomes
    // pressable even if it was static at the end of the row.
    set_pressable(other, true);
    gvm_tmc_notify_customer_tick();
    // The zone has already changed in the service here; the file list is read before the download
    // is started.
    gvm_tmc_read_file_list();
    gvm_tmc_start_download();
    save();
    redraw_full();
}

void draw_texts() {
    const auto& L = gvm_hmi_layout_set().TrafficSettingsLayout;
    const int slot = gvm_hmi_screen_slot();
    char16_t time[k_time_chars] = {};
    const char* t = gvm_tmc_format_update_time();
    // Widens byte by byte, which suits digits and punctuation. The loop stops after 16 characters,
    // so the last element keeps its zero; a null time gives an empty text.
    for (size_t i = 0; t && t[i] && i + 1 < std::size(time); ++i) time[i] = static_cast<char16_t>(t[i]);
    const gvm_rect time_box{L.time_text.x, L.time_text.y, static_cast<int16_t>(L.time_text.x + L.time_text_size.x),
                            static_cast<int16_t>(L.time_text.y + L.time_text_size.y)};
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_Y, &time_box, time, L.text_colour, -1, L.text_font, slot);
    char name[k_name_bytes];
    // Without a zone name the box stays empty; the time has been drawn by then.
    if (!gvm_tmc_current_zone_name(name, sizeof name)) return;
    const gvm_button* z = gvm_hmi_button(k_zone_box);
    // The text rectangle is taken from the placed button, so the name follows the box image
    // wherever the layout puts it.
    const gvm_rect zone_box{z->left, z->top, z->right, z->bottom};
    gvm_hmi_draw_gbk_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &zone_box, name, L.text_colour, -1,
                                  L.text_font, slot);
}

}  // namespace

int gvm_hmi_traffic_settings_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_button_count, gvm_hmi_button(0)};
    const auto& C = gvm_hmi_layout_set().CommonMenuButtonsLayout;
    const auto& L = gvm_hmi_layout_set().TrafficSettingsLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_map), C.map_x, C.map_y, GVM_SKIN_TITLE_MAP_BUTTON);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_back), C.back_x, C.back_y, GVM_SKIN_TITLE_BACK_BUTTON);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_update_settings), L.update_settings.x, L.update_settings.y,
                              GVM_SKIN_TRAFFIC_UPDATE_SETTINGS);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_on_radio), L.on_radio.x, L.on_radio.y, GVM_SKIN_RADIO);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_off_radio), L.off_radio.x, L.off_radio.y, GVM_SKIN_RADIO);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_on_label), L.on_label.x, L.on_label.y, GVM_SKIN_TRAFFIC_ON);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_off_label), L.off_label.x, L.off_label.y, GVM_SKIN_TRAFFIC_OFF);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_refresh), L.refresh.x, L.refresh.y, GVM_SKIN_TRAFFIC_REFRESH);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_previous), L.previous_zone.x, L.previous_zone.y,
                              GVM_SKIN_TRAFFIC_PREVIOUS);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_next), L.next_zone.x, L.next_zone.y, GVM_SKIN_TRAFFIC_NEXT);
    place_box(k_zone_box, L.zone_box.x, L.zone_box.y, GVM_SKIN_TRAFFIC_ZONE_BOX);
    place_box(k_time_box, L.time_box.x, L.time_box.y, GVM_SKIN_TRAFFIC_TIME_BOX);
    // These two come after the placing, since they change the marks and states of buttons that
    // must already be in place.
    switch_state();
    zone_buttons();
    return k_button_count;
}

void gvm_hmi_traffic_settings_enter() {
    gvm_hmi_traffic_settings_layout();
    g.focus = k_back;
}

// The caller is kept for the back button. Neither enter nor resume touches it, so back still leads
// there after a visit to the interval screen.
void gvm_hmi_traffic_settings_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_traffic_settings_enter();
}

void gvm_hmi_traffic_settings_resume(int32_t) {
    gvm_hmi_traffic_settings_layout();
    g.focus = k_back;
}

// Returns the screen to show next; k_screen means staying here.
int32_t gvm_hmi_traffic_settings_action(int button) {
    switch (button) {
        case k_map:
            g.focus = 0;
            return gvm_hmi_goto_main_map();
        case k_back:
            g.focus = 0;
            return gvm_hmi_goto_screen(k_screen, g.caller);
        case k_update_settings:
            // The interval screen gets this screen as its caller, so its back, cancel and OK lead
            // here again.
            gvm_hmi_traffic_update_enter_from(k_screen, 0);
            return GVM_SCREEN_TRAFFIC_UPDATE;
        case k_on_radio:
        case k_on_label:
            if (!zone_known()) return k_screen;
            // Pressing "on" while traffic is already on starts no second download and saves
            // nothing; the page is just drawn again.
            if (!gvm_tmc_is_on()) {
                gvm_tmc_switch(true);
                gvm_tmc_start_download();
                save();
            }
            switch_state();
            zone_buttons();
            redraw_full();
            return k_screen;
        case k_off_radio:
        case k_off_label:
            // Switching off needs no known zone, unlike switching on. It also marks the map as
            // changed through map_changed.
            gvm_tmc_switch(false);
            gvm_tmc_notify_customer_tick();
            if (gvm_settings* s = gvm_hmi_get_settings()) s->map_changed = 1;
            save();
            switch_state();
            zone_buttons();
            redraw_full();
            return k_screen;
        case k_refresh:
            if (!zone_known()) return k_screen;
            // No save here: a download changes no setting.
            gvm_tmc_notify_customer_tick();
            gvm_tmc_start_download();
            redraw_full();
            return k_screen;
        case k_previous:
            step(-1);
            return k_screen;
        case k_next:
            step(1);
            return k_screen;
        default:
            return k_screen;
    }
}

int32_t gvm_hmi_traffic_settings_input(gvm_input_event* ev) {
    gvm_button_screen_choices c;
    c.first_entry = 2;
    c.back_button = k_back;
    c.key0_needs_enabled = false;
    c.common_keys = GVM_COMMON_KEYS_MAIN_MENU;
    c.redraw = draw_now;
    // The shared handler gets the addresses of the focus and the pressed button, so both live on
    // in g between events.
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_traffic_settings_action,
                                       ev);
}

void gvm_hmi_traffic_settings_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_traffic_settings_layout();
    const auto& L = gvm_hmi_layout_set().TrafficSettingsLayout;
    const int slot = gvm_hmi_screen_slot();
    // Read once, so that the panel and the texts go by the same answer.
    const bool full = gvm_hmi_is_full_redraw() == 1;
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_TRAFFIC_SETTINGS_TITLE).handle, slot);
    if (full) {
        const gvm_skin_image panel = gvm_hmi_skin_image(GVM_SKIN_TRAFFIC_PANEL);
        gvm_hmi_draw_bitmap(L.panel.x, L.panel.y, panel.width, panel.height, panel.handle, k_colour_key, slot,
                            k_from_pack);
        gvm_hmi_draw_bottom_bar();
    }
    // The focus is set before the buttons are drawn, so that this drawing shows it.
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_buttons(&g.list);
    // The radios share their labels' places: drawn again over them.
    gvm_hmi_draw_mark_over(k_on_radio);
    gvm_hmi_draw_mark_over(k_off_radio);
    if (full && gvm_tmc_is_on()) draw_texts();
    gvm_hmi_present_settings_page();
}

// The list is handed out by address and follows later layouts.
gvm_traffic_settings_view gvm_hmi_traffic_settings_view() { return {g.caller, g.focus, &g.list}; }

// Clears list.first too, so the next drawing lays the page out anew.
void gvm_hmi_reset_traffic_settings() { g = {}; }
