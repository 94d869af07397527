// The traffic update interval 504: 5, 10 or 15 minutes and whether route
// planning uses the traffic data, kept in the images of the radios and the
// tick until OK writes them to the traffic service, downloads at once
// (which re-arms the periodic download with the new interval) and saves.
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_settings.h"
#include "engine/base/records/gps_fix.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Lets the user edit an interval and a route option without touching the service before OK. The
// layout loads the stored values into the marks, presses on radios and tick just swap images, and
// apply reads the choice back by comparing image handles. Since the button array is the one place
// that holds the choice, a new layout before OK drops it and shows the stored values again.
constexpr int32_t k_screen = GVM_SCREEN_TRAFFIC_UPDATE;
constexpr int k_button_count = 12;
// The radios take places 2, 4 and 6 and their labels 3, 5 and 7; the tick and its label follow at
// 8 and 9. The arithmetic on k_first_radio below relies on this alternation.
enum : int { k_map = 0, k_back = 1, k_first_radio = 2, k_route_tick = 8, k_route_label = 9, k_ok = 10, k_cancel = 11 };
constexpr int k_intervals = 3;
// The order is shared with the radios, labels and label images in the layout and with the choice
// numbers 0, 1 and 2 there; a change has to be made in all of them.
constexpr uint32_t k_minutes[k_intervals] = {5, 10, 15};
constexpr uint32_t k_save_traffic = 0x200;

struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = -1;
    int pressed = -1;
};
screen_state g;

void draw_now() { gvm_hmi_traffic_update_draw(nullptr); }

// The working choice is what the marks show: the selected radio, the tick.
void select_interval(int choice) {
    // Goes through the three radios, so choosing one takes the mark off the others.
    for (int i = 0; i < k_intervals; ++i) gvm_hmi_set_switch_mark(k_first_radio + 2 * i, i == choice, 1);
}

int selected_interval() {
    // The 1 selects the same set of mark images as in select_interval. If the two differed, no
    // handle would match and the answer would be 0, which is 5 minutes.
    const uint32_t on = gvm_hmi_skin_image(gvm_hmi_switch_mark_images(1).on).handle;
    for (int i = 0; i < k_intervals; ++i)
        if (gvm_hmi_button(k_first_radio + 2 * i)->images[0] == on) return i;
    return 0;
}

void set_route_tick(bool on) { gvm_hmi_set_select_mark(k_route_tick, on, 0); }

bool route_ticked() {
    // The 0 has to match the one in set_route_tick, for the same reason as with the radios.
    return gvm_hmi_button(k_route_tick)->images[0] == gvm_hmi_skin_image(gvm_hmi_select_mark_images(0).on).handle;
}

void apply() {
    // Both values go to the service before the download starts, so that it already works with
    // them. With no zones they are still stored and saved, but nothing is downloaded.
    gvm_tmc_set_update_interval(k_minutes[selected_interval()]);
    gvm_tmc_set_route_option(route_ticked());
    if (gvm_tmc_zone_count() > 0) {
        gvm_tmc_notify_customer_tick();
        gvm_tmc_start_download();
        const gvm_settings* s = gvm_hmi_get_settings();
        const bool fix = s && s->fix_status == GVM_GPS_STATUS_VALID;
        // Reached with known zones, no valid fix and a service that needs one.
        if (!fix && !gvm_tmc_works_without_fix()) gvm_tmc_age_tick(-1);
    }
    if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_traffic);
}

}  // namespace

int gvm_hmi_traffic_update_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_button_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().TrafficUpdateLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_map), L.map.x, L.map.y, GVM_SKIN_TITLE_MAP_BUTTON);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_back), L.back.x, L.back.y, GVM_SKIN_TITLE_BACK_BUTTON);
    const gvm_layout_xy radios[k_intervals] = {L.five_radio, L.ten_radio, L.fifteen_radio};
    const gvm_layout_xy labels[k_intervals] = {L.five_label, L.ten_label, L.fifteen_label};
    const int label_images[k_intervals] = {GVM_SKIN_TRAFFIC_5_MINUTES, GVM_SKIN_TRAFFIC_10_MINUTES,
                                           GVM_SKIN_TRAFFIC_15_MINUTES};
    for (int i = 0; i < k_intervals; ++i) {
        // For i = 1 the radio is button 4 and its label button 5, the 10 minutes.
        gvm_hmi_place_skin_button(gvm_hmi_button(k_first_radio + 2 * i), radios[i].x, radios[i].y, GVM_SKIN_RADIO);
        gvm_hmi_place_skin_button(gvm_hmi_button(k_first_radio + 2 * i + 1), labels[i].x, labels[i].y, label_images[i]);
    }
    gvm_hmi_place_skin_button(gvm_hmi_button(k_route_tick), L.route_tick.x, L.route_tick.y, GVM_SKIN_TICK);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_route_label), L.route_label.x, L.route_label.y,
                              GVM_SKIN_TRAFFIC_IN_ROUTES);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_ok), L.ok.x, L.ok.y, 9408);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_cancel), L.cancel.x, L.cancel.y, 9440);
    // The stored interval's radio; any value but 10 and 15 shows 5.
    const uint32_t minutes = gvm_tmc_update_interval();
    // The marks are set after the placing, which gives the radios and the tick their plain skin
    // images.
    select_interval(minutes == 10 ? 1 : minutes == 15 ? 2 : 0);
    set_route_tick(gvm_tmc_route_option());
    return k_button_count;
}

void gvm_hmi_traffic_update_enter() {
    gvm_hmi_traffic_update_layout();
    g.focus = k_back;
}

void gvm_hmi_traffic_update_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_traffic_update_enter();
}

// Entering again reloads the stored values, so a choice not confirmed by OK is lost; the caller
// stays.
void gvm_hmi_traffic_update_resume(int32_t) { gvm_hmi_traffic_update_enter(); }

int32_t gvm_hmi_traffic_update_action(int button) {
    // Map, back and cancel leave without apply, so the service keeps its old values.
    if (button == k_map) return gvm_hmi_goto_main_map();
    if (button == k_back || button == k_cancel) return gvm_hmi_goto_screen(k_screen, g.caller);
    if (button >= k_first_radio && button < k_route_tick) {
        // A radio and its label give the same choice: 6 and 7 both become 2, the 15 minutes.
        select_interval((button - k_first_radio) / 2);
        return k_screen;
    }
    if (button == k_route_tick || button == k_route_label) {
        // Toggles from the image shown, as no separate flag exists.
        set_route_tick(!route_ticked());
        return k_screen;
    }
    if (button == k_ok) {
        // The choice has to be read before leaving, because the layout of the next screen may
        // clear the buttons that hold it.
        apply();
        return gvm_hmi_goto_screen(k_screen, g.caller);
    }
    return k_screen;
}

int32_t gvm_hmi_traffic_update_input(gvm_input_event* ev) {
    gvm_button_screen_choices c;
    c.first_entry = 2;
    c.back_button = k_back;
    c.key0_needs_enabled = false;
    c.common_keys = GVM_COMMON_KEYS_MAIN_MENU;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_traffic_update_action, ev);
}

void gvm_hmi_traffic_update_draw(const gvm_screen*) {
    // A layout made here also loads the stored interval and route option into the marks.
    if (!g.list.first) gvm_hmi_traffic_update_layout();
    // The marks follow the taps on their labels: the page is drawn whole.
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_bottom_bar();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_TRAFFIC_UPDATE_TITLE).handle, slot);
    gvm_hmi_draw_buttons(&g.list);
    // The marks share their labels' places: drawn again over them.
    for (int i = k_first_radio; i <= k_route_tick; i += 2) gvm_hmi_draw_mark_over(i);
    gvm_hmi_present_settings_page();
}

// Reports the working choice from the marks, not the stored one. It reads the buttons directly, so
// the layout must have run.
gvm_traffic_update_view gvm_hmi_traffic_update_view() {
    return {g.caller, g.focus, k_minutes[selected_interval()], route_ticked()};
}

void gvm_hmi_reset_traffic_update() { g = {}; }
