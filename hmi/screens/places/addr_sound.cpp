// The sound choice 680200: the 16 address-book sounds in a list, each
// played when its row is pressed; OK gives the record being edited the
// chosen sound ("播放当前地址": speak its name).
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_images.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"

#include <cstring>

namespace {

// Lets the user pick one of 16 sounds for the shared edited record and hear each one as its row is
// pressed. Entering builds the list and takes the selection from the record; a press passes
// through action to the list's callbacks and changes only s.selected. The record itself is written
// in ok alone, so Back and Map drop the choice. The state s is one static object that lives on
// between visits, which is how a resume finds the selection and the scroll position again.
constexpr int32_t k_self = GVM_SCREEN_ADDR_SOUND;
// This row stands for GVM_ADDR_SOUND_NAME (999), so ok writes 999 for it and never 15.
constexpr int k_speak_name_row = 15;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});

struct screen_state {
    gvm_button_list list{0, nullptr};
    int focus = -1;
    int pressed = -1;
    int selected = -1;
    int32_t caller = 0;
    int32_t param = 0;
    gvm_list rows{};
};
screen_state s;

gvm_user_point& point() { return gvm_hmi_addr_state().edited; }
const auto& layout() { return gvm_hmi_layout_set().PointCategoryLayout; }

void draw_now() { gvm_hmi_addr_sound_draw(nullptr); }

const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    // 40 bytes are needed because gvm_hmi_addr_sound_name clears and fills a field of 20 two-byte
    // units. The text goes into the buffer; the return is null on success as well as on refusal.
    if (item < 0 || item >= GVM_ADDR_SOUNDS || !buffer || bytes < 2 * GVM_ADDR_NAME_UNITS) return nullptr;
    if (item == k_speak_name_row) {
        gvm_hmi_wcsncpy(buffer, u"播放当前地址", bytes / 2 - 1);
        return nullptr;
    }
    gvm_hmi_addr_sound_name(item, buffer);
    return nullptr;
}

int32_t row_pressed(int32_t item) {
    if (item < 0 || item >= GVM_ADDR_SOUNDS) return k_self;
    s.selected = item;
    const int32_t phrase = gvm_hmi_addr_sound_phrase(item);
    const gvm_settings* set = gvm_hmi_get_settings();
    // The row is already selected here, so with the sound off it can still be chosen, only without
    // a preview. Missing settings count as not muted.
    if (phrase != -1 && (!set || set->mute == 0)) gvm_hmi_play_addr_sound(phrase);
    return k_self;
}

int32_t row_marked(int32_t item) { return item == s.selected ? 1 : 0; }

void create_rows() {
    const auto& L = layout();
    s.rows = {};
    gvm_hmi_list_create_styled(&s.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0, L.list_rows,
                               gvm_hmi_list_user_data_style());
    gvm_hmi_list_set_callbacks(&s.rows, row_text, row_pressed, row_marked);
}

int32_t ok() {
    // Selection -1 passes both branches and leaves the record's sound as it was: a record with 999
    // or 1000 opens with no row marked, and OK alone does not change it.
    if (s.selected == k_speak_name_row) {
        std::memcpy(point().name_copy, point().name, sizeof point().name_copy);
        point().sound = GVM_ADDR_SOUND_NAME;
    } else if (s.selected >= 0 && s.selected < GVM_ADDR_SOUNDS) {
        point().sound = static_cast<uint16_t>(s.selected);
    }
    // Cleared on every OK, with or without a selection.
    std::memset(point().spare_text1, 0, sizeof point().spare_text1);
    return gvm_hmi_goto_screen(k_self, s.caller);
}

int32_t action(int button) {
    // List buttons are numbered from GVM_ADDR_SOUND_ROWS upwards, after the fixed ones, so they
    // are split off before the switch.
    if (button >= GVM_ADDR_SOUND_ROWS) {
        gvm_hmi_list_handle_button(&s.rows, button);
        return k_self;
    }
    switch (button) {
        case GVM_ADDR_SOUND_OK:
            return ok();
        case GVM_ADDR_SOUND_BACK:
            return gvm_hmi_goto_screen(k_self, s.caller);
        case GVM_ADDR_SOUND_MAP:
            return gvm_hmi_return_to_map(k_self);
        default:
            return k_self;
    }
}

}  // namespace

int gvm_hmi_addr_sound_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = layout();
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_SOUND_OK), L.ok_x, L.ok_y, 14960);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_SOUND_BACK), L.back_x, L.back_y, GVM_SKIN_PLACES_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_SOUND_MAP), L.map_x, L.map_y, GVM_SKIN_PLACES_MAP);
    // A new layout keeps an existing list with its callbacks; only a list without geometry is
    // built here.
    if (!s.rows.geometry) create_rows();
    const int count = gvm_hmi_list_layout(&s.rows, GVM_ADDR_SOUND_ROWS);
    s.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    return count;
}

void gvm_hmi_addr_sound_enter() {
    s.focus = GVM_ADDR_SOUND_BACK;
    create_rows();
    gvm_hmi_addr_sound_layout();
    gvm_hmi_list_set_count(&s.rows, GVM_ADDR_SOUNDS);
    // 999 and 1000 are no row of the table.
    s.selected = point().sound < GVM_ADDR_SOUNDS ? point().sound : -1;
}

void gvm_hmi_addr_sound_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    s.caller = caller;
    s.param = param;
    s.pressed = -1;
    gvm_hmi_addr_sound_enter();
}

void gvm_hmi_addr_sound_resume(int32_t) {
    // A list that was never created has no row_text callback, and the screen is then entered
    // afresh. Otherwise s.selected is left alone, so a choice not yet confirmed by OK survives the
    // return.
    if (!s.rows.row_text) {
        gvm_hmi_addr_sound_enter();
        return;
    }
    // Read before the list is placed and counted again, and put back last, so that those calls
    // cannot lose the position.
    const int top = s.rows.first_visible;
    const auto& L = layout();
    gvm_hmi_list_place(&s.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0, gvm_hmi_list_user_data_style());
    gvm_hmi_addr_sound_layout();
    gvm_hmi_list_set_count(&s.rows, GVM_ADDR_SOUNDS);
    if (top > 0) gvm_hmi_list_set_top(&s.rows, top);
}

int32_t gvm_hmi_addr_sound_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    if (ev->type == GVM_INPUT_KEY && ev->key == 1) {
        gvm_hmi_press_button_redraw(GVM_ADDR_SOUND_BACK, &s.list);
        return action(GVM_ADDR_SOUND_BACK);
    }
    if (gvm_hmi_list_scroll_input(&s.rows, &s.focus, ev, &s.list, draw_now)) return k_self;
    gvm_button_screen_choices c;
    c.first_entry = GVM_ADDR_SOUND_MAP;
    c.back_button = GVM_ADDR_SOUND_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_self, &s.list, &s.focus, &s.pressed}, c, action, ev);
}

void gvm_hmi_addr_sound_draw(const gvm_screen*) {
    // A draw may come before any layout, while the button list is still null.
    if (!s.list.first) gvm_hmi_addr_sound_layout();
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    if (s.focus >= 0) gvm_hmi_set_focus(&s.list, s.focus, slot);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_ADDR_SOUND_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_list_draw(&s.rows);
    gvm_hmi_draw_buttons(&s.list);
    // After the buttons, so that the row texts lie on top of them.
    gvm_hmi_list_draw_texts(&s.rows);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_places_view gvm_hmi_addr_sound_view() {
    return {s.caller, s.param, s.focus, s.selected, GVM_ADDR_SOUNDS, s.rows.first_visible};
}
