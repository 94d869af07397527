// The venue page 770407: four venue categories (2501 to 2504) as buttons,
// each opening the category search at the POIs of its kind in district
// 30000.
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_overlays.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/screens/search/search_images.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Shows a page of six buttons, map, back and four venue rows, and turns a press into the id of the
// next screen. Entering records the caller, resets focus and pen, and lays the buttons out in the
// toolkit's shared table. Key and pen input both end in action(), which starts a category search,
// goes back or stays. An input handler that returns the page's own id keeps it open. Focus, the
// pressed button and the button list live in one file-wide state that the draw also reads.
constexpr int32_t k_self = GVM_SCREEN_VENUE_PAGE;
constexpr int k_map = 0, k_back = 1, k_first_venue = 2, k_venues = 4, k_count = k_first_venue + k_venues;
constexpr int k_effect_map = 3, k_effect_sub = 6;
constexpr const char16_t* k_labels[k_venues] = {u"展览场馆", u"交通设施", u"休闲观光", u"其它场所"};

struct venue_state {
    int32_t caller = 0;
    int32_t param = 0;
    int16_t focus = 1;
    // The button the pen went down on, -1 while none is held; a pen-up without it does nothing.
    int16_t pen_down = -1;
    gvm_button_list buttons{0, nullptr};
};
venue_state g{};

gvm_button* buttons() { return gvm_hmi_button(0); }
void draw_now() { gvm_hmi_venue_page_draw(nullptr); }

int32_t action(int index) {
    switch (index) {
        case k_map:
            gvm_3d_request_transition(k_effect_map);
            return gvm_hmi_return_to_map(k_self);
        case k_back:
            gvm_3d_request_transition(k_effect_sub);
            // A page opened with caller 0 has no screen to return to, so back leads to the main
            // map; the replacement stays in g until the next enter_from.
            if (g.caller == 0) g.caller = GVM_SCREEN_MAIN_MAP;
            return gvm_hmi_goto_screen(k_self, g.caller);
        default:
            break;
    }
    if (index >= k_first_venue && index < k_count) {
        // Buttons and kinds run in the same order: button 4 is the third venue and gives the first
        // kind plus 2, here 2503. The search screen is entered first, then its id is returned.
        gvm_hmi_category_search_enter_from(k_self, static_cast<int32_t>(GVM_VENUE_FIRST_KIND) + index - k_first_venue);
        return GVM_SCREEN_CATEGORY_SEARCH;
    }
    return k_self;
}

bool pressable(int index) {
    if (index < 0 || index >= g.buttons.count) return false;
    const gvm_button& b = buttons()[index];
    return b.enabled != 0 && b.state != GVM_BUTTON_DISABLED;
}

int32_t key_input(int key) {
    if (key == 0) {
        // Key 0 with nothing focused just puts the focus on the first venue; it takes a second key
        // 0 to run it.
        if (g.focus < 0) {
            g.focus = k_first_venue;
            gvm_hmi_focus_button(g.focus, &g.buttons);
            return k_self;
        }
        if (!pressable(g.focus)) return k_self;
        gvm_hmi_press_button_redraw(g.focus, &g.buttons);
        return action(g.focus);
    }
    if (key == 1) return action(k_back);
    if (key >= 2 && key <= 9) {
        if (g.focus >= 0) {
            const int found = gvm_hmi_next_focus(g.focus, gvm_hmi_key_to_direction(key), &g.buttons);
            // A negative result leaves the focus where it was.
            if (found >= 0) g.focus = static_cast<int16_t>(found);
        } else {
            g.focus = k_first_venue;
        }
        gvm_hmi_set_button_state(&g.buttons, g.focus, GVM_BUTTON_FOCUSED);
        return k_self;
    }
    if (key == 14 || (key >= 54 && key <= 58)) return gvm_hmi_handle_common_key(k_self, 0, key, draw_now);
    return k_self;
}

int32_t pen_input(gvm_input_event* ev) {
    if (ev->type == GVM_INPUT_PEN_DOWN) {
        g.pen_down = static_cast<int16_t>(gvm_hmi_hit_test_buttons(&g.buttons, ev));
        if (g.pen_down >= 0) {
            g.focus = g.pen_down;
            gvm_hmi_press_button(g.pen_down, &g.buttons);
        }
        return k_self;
    }
    if (ev->type == GVM_INPUT_PEN_UP && g.pen_down >= 0) {
        const int under = gvm_hmi_hit_test_buttons(&g.buttons, ev);
        // Cleared before the action, so that a second pen-up cannot run it again. If the pen is
        // released over another button or none, the press is dropped and the button goes back to
        // its focused look.
        g.pen_down = -1;
        if (under != g.focus) {
            if (g.focus >= 0) gvm_hmi_focus_button(g.focus, &g.buttons);
            return k_self;
        }
        const int32_t next = action(g.focus);
        // Still on this page: take the button out of its pressed look.
        if (next == k_self) gvm_hmi_focus_button(g.focus, &g.buttons);
        return next;
    }
    return k_self;
}

}  // namespace

int gvm_hmi_venue_page_layout() {
    gvm_hmi_clear_buttons();
    const auto& C = gvm_hmi_layout_set().CommonMenuButtonsLayout;
    const auto& P = gvm_hmi_layout_set().PoiCategoryPageLayout;
    gvm_hmi_place_skin_button(&buttons()[k_map], C.map_x, C.map_y, GVM_SKIN_NAME_SEARCH_MAP);
    gvm_hmi_place_skin_button(&buttons()[k_back], C.back_x, C.back_y, GVM_SKIN_NAME_SEARCH_BACK);
    const int xs[k_venues] = {P.entry1_x, P.entry2_x, P.entry3_x, P.entry4_x};
    const int ys[k_venues] = {P.entry1_y, P.entry2_y, P.entry3_y, P.entry4_y};
    for (int i = 0; i < k_venues; ++i) {
        gvm_button& b = buttons()[k_first_venue + i];
        gvm_hmi_place_skin_button(&b, xs[i], ys[i], GVM_SKIN_VENUE_ROW);
        // The draw paints the label over this face, so the face has to be painted again each time.
        b.always_redraw = 1;
    }
    // The draw takes a null first as the sign that the page has not been laid out yet.
    g.buttons = {static_cast<int16_t>(k_count), buttons()};
    return k_count;
}

void gvm_hmi_venue_page_enter() { gvm_hmi_venue_page_layout(); }

void gvm_hmi_venue_page_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    g.focus = 1;
    g.pen_down = -1;
    gvm_hmi_venue_page_layout();
}

// Another screen's layout clears and refills the shared table, so coming back needs a new layout;
// caller and focus stay.
void gvm_hmi_venue_page_resume(int32_t) { gvm_hmi_venue_page_layout(); }

void gvm_hmi_venue_page_draw(const gvm_screen*) {
    if (!g.buttons.first) gvm_hmi_venue_page_layout();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.buttons, g.focus, slot);
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_NAME_SEARCH_TITLE_BAR).handle, slot);
    gvm_hmi_draw_buttons(&g.buttons);
    const auto& S = gvm_hmi_layout_set().ListStyleLayout;
    // The labels come after the buttons, since the faces would cover them.
    for (int i = 0; i < k_venues; ++i) {
        const gvm_button& b = buttons()[k_first_venue + i];
        const gvm_rect box{b.left, b.top, b.right, b.bottom};
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, k_labels[i], S.text_colour, -1,
                                  S.text_size, slot);
    }
    gvm_hmi_present_frame(slot, 0);
}

int32_t gvm_hmi_venue_page_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    return ev->type == GVM_INPUT_KEY ? key_input(ev->key) : pen_input(ev);
}

int32_t gvm_hmi_venue_page_action(int index) { return action(index); }
