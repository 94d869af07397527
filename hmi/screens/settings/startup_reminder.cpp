// The start-up reminder 870001: a popup over the main map at its first
// drawing in a run, once the stored reminder date has been reached by the
// date of the last GPS fix.  "Remind again in 30 days" or "never remind
// again"; either way the choice is saved at once and the main map follows.
// Nothing in the program arms the reminder (sets its date from 0).
#include "device/gps/gps_clock.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

constexpr int32_t k_screen = 870001;
// Skin images: the two buttons and the picture.
constexpr int k_later_image = 25320;
constexpr int k_never_image = 25352;
constexpr int k_picture_image = 25384;
constexpr int k_later = 0, k_never = 1;
constexpr int k_days_later = 30;
constexpr uint32_t k_save_settings = 1;

gvm_startup_screen g;
uint8_t g_check = 1;

// The choice is saved at once: a power loss after the answer must not bring
// the reminder back.
int32_t act(int button) {
    gvm_settings* s = gvm_hmi_get_settings();
    if (button != k_later && button != k_never) return k_screen;
    if (s) {
        s->reminder_date = button == k_later ? gvm_hmi_reminder_date_after_30_days(s->last_gps_date) : GVM_DATE_NEVER;
        if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_settings);
    }
    return gvm_hmi_finish_startup_screens(k_screen);
}

}  // namespace

bool gvm_hmi_startup_reminder_due(uint32_t reminder_date, uint32_t last_gps_date) {
    return reminder_date != 0 && reminder_date <= last_gps_date;
}

uint32_t gvm_hmi_reminder_date_after_30_days(uint32_t date) {
    int32_t year = static_cast<int32_t>(date >> 16), month = static_cast<int32_t>(date >> 8 & 0xFF),
            day = static_cast<int32_t>(date & 0xFF);
    if (month < 1 || month > 12 || day < 1 || day > gvm_hmi_days_in_month(year, month)) return GVM_DATE_NEVER;
    gvm_hmi_add_days(&year, &month, &day, k_days_later);
    if (year > 0xFFFF) return GVM_DATE_NEVER;
    return static_cast<uint32_t>(year) << 16 | static_cast<uint32_t>(month) << 8 | static_cast<uint32_t>(day);
}

uint8_t& gvm_hmi_reminder_check_flag() { return g_check; }

int gvm_hmi_check_startup_reminder() {
    if (g_check == 0) return 0;
    g_check = 0;
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s || !gvm_hmi_startup_reminder_due(s->reminder_date, s->last_gps_date)) return 0;
    gvm_hmi_show_startup_reminder();
    return 1;
}

// Over the map just drawn, without leaving the map through its slots.
void gvm_hmi_show_startup_reminder() {
    gvm_hmi_startup_reminder_enter_from(GVM_SCREEN_MAIN_MAP, 0);
    gvm_hmi_set_current_screen(k_screen);
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_startup_reminder_draw(nullptr);
}

void gvm_hmi_startup_reminder_layout() {
    gvm_hmi_clear_buttons();
    g.list = {2, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().ReminderLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_later), L.remind_later.x, L.remind_later.y, k_later_image, false);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_never), L.never_remind.x, L.never_remind.y, k_never_image, false);
}

void gvm_hmi_startup_reminder_enter() { gvm_hmi_startup_reminder_layout(); }

void gvm_hmi_startup_reminder_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_startup_reminder_layout();
}

void gvm_hmi_startup_reminder_resume(int32_t) { gvm_hmi_startup_reminder_layout(); }

// No background of its own: the picture (opaque) lies over what the surface
// holds, drawn whole on a full repaint only, so that it never covers the
// buttons between.
void gvm_hmi_startup_reminder_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_startup_reminder_layout();
    const int slot = gvm_hmi_screen_slot();
    if (gvm_hmi_is_full_redraw()) {
        const auto& L = gvm_hmi_layout_set().ReminderLayout;
        const gvm_skin_image picture = gvm_hmi_skin_image(k_picture_image);
        gvm_hmi_draw_bitmap(L.picture.x, L.picture.y, picture.width, picture.height, picture.handle, 0, slot,
                            GVM_SOURCE_PACK);
    }
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_buttons(&g.list);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

// The back key chooses "never" where the configuration offers declining.
int32_t gvm_hmi_startup_reminder_input(gvm_input_event* ev) {
    return gvm_hmi_startup_screen_input(k_screen, g, act, ev);
}

void gvm_hmi_reset_startup_reminder() {
    g = {};
    g_check = 1;
}
