// The road-choice prompt 760082: before an automatic re-route from the main
// map, when positioning sees two roads at the car that the driver can tell
// apart (a side road, a main road beside it, an expressway, an elevated
// road), one question with two answers and a ten-second countdown; the
// answer puts the car on its road and re-plans, the end of the countdown
// re-plans as positioning has it.
#include <cstring>
#include <iterator>

#include "device/fix/fix_handling.h"
#include "device/voice/voice_output.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/positioning/road_choice.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/extras/map_extras.h"
#include "hmi/screens/map/extras/road_choice.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialog_parts.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

constexpr int32_t k_self = GVM_SCREEN_ROAD_CHOICE;
constexpr int k_buttons = 6;
constexpr int k_title = 0, k_question = 1, k_countdown = 2, k_first = 3, k_second = 4, k_decoration = 5;
constexpr int16_t k_seconds = 10;
constexpr uint32_t k_tick_ms = 1000;
constexpr int k_spoken_units = 64;
// Skin images: the dialog background, the yes and no answer groups, the
// second of the dialog icons.
constexpr int k_background = 18696;
constexpr int k_yes_group = 18488, k_no_group = 18704;
constexpr int k_icon_size = 7112, k_icon = 7120;
// Attribute values of a candidate road.
constexpr uint8_t k_expressway = 0, k_side_road = 6, k_elevated = 3;

constexpr const char16_t* k_side_question = u"您是否在辅道上?";
constexpr const char16_t* k_main_question = u"您是否在主道上?";
constexpr const char16_t* k_expressway_question = u"您是否在高速路上?";
constexpr const char16_t* k_elevated_question = u"您是否在高架路上?";

struct road_choice_state {
    gvm_loc_road_choice_list list{};
    const char16_t* question = nullptr;
    uint8_t shown = 0;
    int16_t countdown = k_seconds;
};
road_choice_state g_choice;
gvm_dialog_state g_dialog{k_self, k_buttons};

gvm_button& element(int i) { return g_dialog.list.first[i]; }

// The attribute bytes as the road-choice question reads them: the link
// kind (6 a side road) is the kind positioning lists, bits 12-15 of the
// link's packed attribute word; the road class (0 an expressway) its bits
// 0-3; the link form (3 an elevated road) positioning leaves 0, our road
// data has no field for it.
uint8_t road_class(const gvm_loc_road_choice& e) { return e.road_class; }
uint8_t link_kind(const gvm_loc_road_choice& e) { return e.kind; }
uint8_t link_form(const gvm_loc_road_choice& e) { return e.attribute_b; }

bool empty_name(const gvm_loc_road_choice& e) { return e.name[0] == 0; }

// The names compared within their 20-unit fields.
bool same_name(const gvm_loc_road_choice& a, const gvm_loc_road_choice& b) {
    for (size_t i = 0; i < std::size(a.name); ++i) {
        if (a.name[i] != b.name[i]) return false;
        if (a.name[i] == 0) return true;
    }
    return true;
}

// The question about `subject` beside `other`; null for none.
const char16_t* question_about(const gvm_loc_road_choice& subject, const gvm_loc_road_choice& other) {
    if (link_kind(subject) == k_side_road) return k_side_question;
    if (link_kind(other) == k_side_road && same_name(other, subject)) return k_main_question;
    if (road_class(subject) == k_expressway) return k_expressway_question;
    if (link_form(subject) == k_elevated) return k_elevated_question;
    return nullptr;
}

void stop_timer() { gvm_hmi_kill_timer(static_cast<uint32_t>(k_self)); }

int32_t answer(int i) {
    g_choice.countdown = k_seconds;
    g_choice.shown = 0;
    const uint32_t now = gvm_sys_get_tick_count();
    gvm_loc_set_candidate_mode(gvm_hmi_get_app_context(), 1, &g_choice.list.entries[i == k_first ? 0 : 1]);
    gvm_gps_reroute();
    gvm_gps_note_reroute_time(now);
    stop_timer();
    return gvm_hmi_goto_screen(k_self, g_dialog.caller);
}

int32_t choose(int i) {
    if (i == k_first || i == k_second) return answer(i);
    if (i >= 0 && i < k_buttons) {
        g_dialog.focus = i;
        gvm_hmi_press_button_redraw(i, &g_dialog.list);
        gvm_hmi_road_choice_draw(nullptr);
    }
    return k_self;
}

constexpr gvm_dialog_behaviour k_behaviour{choose, k_countdown, nullptr};

// The box of the countdown text above the first answer, by resolution
// class: (left, top, right, bottom) from x, the first answer's top T and the
// countdown area's left B, width W and right.
gvm_rect countdown_box() {
    const gvm_button& first = element(k_first);
    const gvm_button& area = element(k_countdown);
    const int t = first.top, b = area.left, w = area.right - area.left + 1;
    switch (gvm_hmi_resolution_class()) {
        case 5: {
            const int x = b + (w - 80) / 2;
            return {x, t - 40, x + 100, t - 20};
        }
        case 4: {
            const int x = b + (w - 80) / 2;
            return {x - 15, t - 40, x + 100, t - 20};
        }
        case 6:
        case 3: {
            const int x = b + (w - 40) / 2;
            return {x, t - 20, x + 44, t};
        }
        case 10: {
            const int x = b + (w - 40) / 2;
            return {x - 15, t - 40, x + 50, t};
        }
        default:
            return {b, t - 40, area.right, t};
    }
}

}  // namespace

const char16_t* gvm_hmi_road_choice_question(const gvm_loc_road_choice_list& list, int* swapped) {
    if (swapped) *swapped = 0;
    if (list.count < 2) return nullptr;
    const gvm_loc_road_choice& a = list.entries[0];
    const gvm_loc_road_choice& b = list.entries[1];
    if (same_name(a, b) && link_kind(a) == link_kind(b)) return nullptr;
    if (!empty_name(a)) return question_about(a, b);
    if (!empty_name(b)) {
        const char16_t* q = question_about(b, a);
        if (q && swapped) *swapped = 1;
        return q;
    }
    if (link_form(a) == k_elevated) return k_elevated_question;
    if (link_form(b) == k_elevated) {
        if (swapped) *swapped = 1;
        return k_elevated_question;
    }
    return nullptr;
}

int gvm_hmi_check_road_choice() {
    const int32_t current = gvm_hmi_get_current_screen();
    if (g_choice.shown == 1 && current == k_self) return 1;
    if (current != GVM_SCREEN_MAIN_MAP) return 0;
    gvm_loc_road_choice_list list{};
    if (gvm_loc_list_candidate_roads(gvm_hmi_get_app_context(), &list) < 2) return 0;
    int swapped = 0;
    const char16_t* question = gvm_hmi_road_choice_question(list, &swapped);
    if (!question) return 0;
    if (swapped) std::swap(list.entries[0], list.entries[1]);
    g_choice.list = list;
    g_choice.question = question;
    char16_t spoken[k_spoken_units + 1] = {};
    gvm_hmi_wcscpy(spoken, std::size(spoken), question, GVM_COPY_CUT);
    gvm_snd_speak_text(spoken);
    gvm_hmi_road_choice_enter_from(GVM_SCREEN_MAIN_MAP, swapped);
    gvm_hmi_set_current_screen(k_self);
    gvm_hmi_redraw_screen();
    g_choice.shown = 1;
    return 1;
}

void gvm_hmi_road_choice_enter_from(int32_t from, int32_t swapped) {
    gvm_hmi_trace_opened(k_self, from, swapped);
    g_dialog.caller = from;
    g_dialog.kind = swapped;
    g_choice.countdown = k_seconds;
    stop_timer();
    gvm_hmi_set_timer(static_cast<uint32_t>(k_self), k_tick_ms, gvm_hmi_road_choice_tick);
    gvm_hmi_road_choice_enter();
}

void gvm_hmi_road_choice_enter() {
    gvm_hmi_road_choice_layout();
    g_dialog.focus = k_first;
    g_dialog.pen_down = -1;
}

void gvm_hmi_road_choice_resume(int32_t) {
    gvm_hmi_redraw_underlying_screen(k_self, g_dialog.caller);
    gvm_hmi_road_choice_layout();
}

void gvm_hmi_road_choice_layout() {
    gvm_hmi_dialog_begin_layout(g_dialog);
    const auto& L = gvm_hmi_layout_set().DialogLayout;
    gvm_hmi_dialog_box(element(k_title), L.title_x, L.title_y, L.title_width, L.title_height, false);
    gvm_hmi_dialog_box(element(k_question), L.message_x, L.message_y, L.message_width, L.message_height, true);
    gvm_hmi_dialog_picture(element(k_countdown), L.panel_x, L.panel_y, k_background, L.panel_width, L.panel_height);
    gvm_hmi_dialog_group_button(element(k_first), L.answer_x[0], L.answer_y[0], k_yes_group);
    gvm_hmi_dialog_group_button(element(k_second), L.answer_x[1], L.answer_y[1], k_no_group);
    const gvm_skin_image icon = gvm_hmi_skin_image(k_icon_size);
    gvm_hmi_dialog_picture(element(k_decoration), L.icon_x, L.icon_y, k_icon, icon.width, icon.height);
}

int32_t gvm_hmi_road_choice_input(gvm_input_event* ev) { return gvm_hmi_dialog_input(g_dialog, k_behaviour, ev); }

void gvm_hmi_road_choice_tick(gvm_hwnd, uint32_t, uintptr_t id, uint32_t) {
    if (id != static_cast<uintptr_t>(k_self)) return;
    if (gvm_hmi_get_current_screen() != k_self) {
        stop_timer();
        return;
    }
    if (g_choice.countdown > 0) {
        --g_choice.countdown;
        gvm_hmi_redraw_screen();
        return;
    }
    g_choice.shown = 0;
    gvm_hmi_set_current_screen(gvm_hmi_goto_screen(k_self, g_dialog.caller));
    const uint32_t now = gvm_sys_get_tick_count();
    gvm_gps_reroute();
    gvm_gps_note_reroute_time(now);
    gvm_hmi_redraw_screen();
    stop_timer();
}

void gvm_hmi_road_choice_draw(const gvm_screen*) {
    if (!g_dialog.list.first) gvm_hmi_road_choice_layout();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_set_full_redraw(1);
    if (g_dialog.focus >= 0) gvm_hmi_set_focus(&g_dialog.list, g_dialog.focus, slot);
    gvm_hmi_draw_buttons(&g_dialog.list);
    gvm_hmi_dialog_draw_title(gvm_hmi_dialog_rect(element(k_title)), u"提示");
    if (g_choice.question) gvm_hmi_dialog_draw_text(gvm_hmi_dialog_rect(element(k_question)), g_choice.question);
    char16_t seconds[16] = {};
    gvm_hmi_format_text(seconds, std::size(seconds), "(%d)", static_cast<int>(g_choice.countdown));
    gvm_rect box = countdown_box();
    const auto& L = gvm_hmi_layout_set().DialogLayout;
    // The box grows down to hold the text where the dialog's text size is
    // taller than the box.
    int tw = 0, th = 0;
    gvm_hmi_text_extent(L.message_size, seconds, &tw, &th);
    if (box.bottom - box.top + 1 < th + 2) box.bottom = box.top + th + 1;
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, seconds, L.message_colour, -1,
                              L.message_size, slot);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_road_choice_view gvm_hmi_road_choice_view() {
    return {g_dialog.caller, g_dialog.kind, g_choice.countdown, g_choice.shown, g_choice.question, &g_choice.list};
}

void gvm_hmi_reset_road_choice() {
    stop_timer();
    g_choice = {};
    g_dialog.focus = -1;
    g_dialog.caller = GVM_SCREEN_MAIN_MAP;
}
