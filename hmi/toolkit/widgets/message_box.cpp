// The message box 800002 in its plainest form: the asking screen dimmed, a
// panel with the title, the wrapped text and one or two stand-in buttons.
#include "hmi/toolkit/widgets/message_box.h"

#include <algorithm>
#include <vector>

#include "engine/base/raster/raster.h"
#include "engine/base/raster/surface.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "hmi/toolkit/widgets/text_buttons.h"

namespace {

constexpr int32_t k_self = GVM_SCREEN_MESSAGE_BOX;
// Both answers switch as if from the confirm dialog, so that the screen
// they return to never takes the closing box for its caller.
constexpr int32_t k_switch_from = GVM_SCREEN_CONFIRM_BOX;
constexpr int k_size_code = 2;
constexpr uint32_t k_title_colour = 0x30E0FF;
constexpr uint32_t k_text_colour = 0xFFFFFF;
constexpr uint32_t k_dim_weight = 14;  // of 32: how far the asking screen goes toward black

// Stand-in labels until the resource packs carry the dialog's button
// pictures.
constexpr const char16_t* k_ok_label = u"确定";
constexpr const char16_t* k_cancel_label = u"取消";

gvm_button_list g_list{GVM_BOX_ELEMENTS, nullptr};
int32_t g_caller = GVM_SCREEN_NONE;
int g_kind = 1;
int g_focus = -1;
int g_pen_down = -1;
uint8_t g_switched = 0;
// The asking screen as it was when the box opened, already dimmed.
std::vector<uint16_t> g_under;
int g_under_w = 0, g_under_h = 0;

bool two_buttons() { return (g_kind & 2) != 0; }
gvm_button& element(int i) { return g_list.first[i]; }

void keep_dimmed_screen() {
    const int slot = gvm_hmi_screen_slot();
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    g_under.clear();
    if (!s) return;
    g_under_w = s->width;
    g_under_h = s->height;
    const uint16_t* px = gvm_gdi_get_surface_pixels(slot);
    g_under.assign(px, px + static_cast<size_t>(s->width) * s->height);
    for (uint16_t& p : g_under) p = gvm_gdi_blend_565(p, 0, k_dim_weight);
}

void put_back_dimmed_screen(int slot) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!s) return;
    uint16_t* px = gvm_gdi_get_surface_pixels(slot);
    if (g_under_w == s->width && g_under_h == s->height && !g_under.empty())
        std::copy(g_under.begin(), g_under.end(), px);
    else
        std::fill(px, px + static_cast<size_t>(s->width) * s->height, 0);
}

gvm_rect rect_of(const gvm_button& b) { return {b.left, b.top, b.right, b.bottom}; }

// The screen the answer goes to: one that is in the table, else the map.
int32_t go_back_to(int32_t target) {
    if (target == GVM_SCREEN_CONFIRM_BOX) target = GVM_SCREEN_MAIN_MAP;
    if (target == k_self || !gvm_hmi_get_screen_record(target)) {
        const int32_t map = gvm_hmi_goto_main_map();
        gvm_hmi_set_current_screen(map);
        return map;
    }
    return gvm_hmi_goto_screen(k_switch_from, target);
}

int32_t choose(int i) {
    if (i != -1) {
        g_focus = i;
        gvm_hmi_press_button_redraw(i, &g_list);
    }
    const gvm_message_request& r = gvm_hmi_message_request();
    if (i == GVM_BOX_OK) {
        // The asking screen is current again before the callback runs: what
        // it reads of the current screen, and a box it opens in turn, belong
        // to that screen and not to the closing box.
        const int32_t next = go_back_to(static_cast<int32_t>(r.return_screen));
        if (r.ok_callback) {
            gvm_hmi_show_busy();
            r.ok_callback(r.ok_argument);
        }
        gvm_hmi_hide_busy();
        if (g_switched == 1) {
            g_switched = 0;
            return gvm_hmi_get_current_screen();
        }
        return next;
    }
    if (i == GVM_BOX_CANCEL && two_buttons()) {
        if (r.second_callback) r.second_callback(r.ok_argument);
        return go_back_to(g_caller);
    }
    return k_self;
}

// A chosen element that leaves the box stays focused when the box stays.
int32_t choose_keeping_focus(int i) {
    const int32_t next = choose(i);
    if (next == k_self) gvm_hmi_focus_button(i, &g_list);
    return next;
}

int32_t on_key(const gvm_input_event* ev) {
    if (ev->key == 0) {
        if (g_focus < 0) {
            g_focus = GVM_BOX_PANEL;
            gvm_hmi_focus_button(g_focus, &g_list);
            return k_self;
        }
        if (element(g_focus).enabled != 1) return k_self;
        return choose_keeping_focus(g_focus);
    }
    if (ev->key == 1) return two_buttons() ? choose(GVM_BOX_CANCEL) : k_self;
    if (ev->key >= 2 && ev->key <= 9) {
        // Left, right, up and down all move between the two answers.
        if (two_buttons()) g_focus = g_focus == GVM_BOX_OK ? GVM_BOX_CANCEL : GVM_BOX_OK;
        gvm_hmi_set_button_state(&g_list, g_focus, GVM_BUTTON_FOCUSED);
    }
    return k_self;
}

int32_t on_pen_up(const gvm_input_event* ev) {
    if (g_pen_down < 0) return k_self;
    const int hit = gvm_hmi_hit_test_buttons(&g_list, ev);
    g_pen_down = -1;
    if (hit != g_focus) {
        gvm_hmi_focus_button(g_focus, &g_list);
        return k_self;
    }
    return choose_keeping_focus(hit);
}

}  // namespace

uint8_t& gvm_hmi_dialog_switched_flag() { return g_switched; }
int32_t gvm_hmi_message_box_caller() { return g_caller; }
int gvm_hmi_message_box_kind() { return g_kind; }
int gvm_hmi_message_box_focus() { return g_focus; }
gvm_button_list* gvm_hmi_message_box_buttons() { return &g_list; }

int32_t gvm_hmi_show_message_box(int32_t from, int, int kind) {
    gvm_hmi_message_box_enter_from(from, kind == 1 ? 1 : 3);
    return k_self;
}

void gvm_hmi_message_box_enter_from(int32_t caller, int32_t kind) {
    gvm_hmi_trace_opened(GVM_SCREEN_MESSAGE_BOX, caller, kind);
    g_caller = caller;
    g_kind = kind;
    keep_dimmed_screen();
    gvm_hmi_message_box_enter();
}

void gvm_hmi_message_box_enter() {
    gvm_hmi_message_box_layout();
    g_focus = two_buttons() ? GVM_BOX_CANCEL : GVM_BOX_OK;
    g_pen_down = -1;
}

void gvm_hmi_message_box_resume(int32_t) { gvm_hmi_message_box_layout(); }

// The panel takes three fifths of the screen's width and a little over half
// its height, centred; the answers sit in its lower part.
void gvm_hmi_message_box_layout() {
    gvm_hmi_clear_buttons();
    g_list = {GVM_BOX_ELEMENTS, gvm_hmi_button(0)};
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    const int w = D.width * 3 / 5, h = D.height * 11 / 20;
    const int x = (D.width - w) / 2, y = (D.height - h) / 2;
    const int line = gvm_hmi_font_pixel_size(k_size_code);
    const int bw = std::max(w / 4, line * 3), bh = line + line / 2 + 8;
    const int gap = 12;
    const int by = y + h - bh - gap;
    const gvm_rect title{x + gap, y + gap, x + w - 1 - gap, y + gap + line + 8};
    const gvm_rect text{x + gap, title.bottom + gap, x + w - 1 - gap, by - gap};
    gvm_hmi_set_button_rect(&element(GVM_BOX_TITLE), title);
    gvm_hmi_set_button_rect(&element(GVM_BOX_TEXT), text);
    const gvm_text_button_pictures panel = gvm_hmi_text_button_pictures(u"", w, h);
    gvm_button& p = element(GVM_BOX_PANEL);
    gvm_hmi_set_button_rect(&p, {x, y, x + w - 1, y + h - 1});
    p.memory_picture = 1;
    gvm_hmi_set_button_images(&p, panel.normal, panel.normal, panel.normal, panel.normal);
    p.enabled = 1;
    p.state = GVM_BUTTON_DISABLED;
    if (two_buttons()) {
        gvm_hmi_init_text_button(&element(GVM_BOX_OK), {x + w / 2 - gap - bw, by, x + w / 2 - gap - 1, by + bh - 1},
                                 k_ok_label);
        gvm_hmi_init_text_button(&element(GVM_BOX_CANCEL), {x + w / 2 + gap, by, x + w / 2 + gap + bw - 1, by + bh - 1},
                                 k_cancel_label);
    } else {
        gvm_hmi_init_text_button(&element(GVM_BOX_OK), {x + (w - bw) / 2, by, x + (w + bw) / 2 - 1, by + bh - 1},
                                 k_ok_label);
    }
}

void gvm_hmi_message_box_draw(const gvm_screen*) {
    if (!g_list.first) gvm_hmi_message_box_layout();
    const int slot = gvm_hmi_screen_slot();
    put_back_dimmed_screen(slot);
    gvm_hmi_set_full_redraw(1);
    if (g_focus >= 0 && element(g_focus).state == GVM_BUTTON_NORMAL)
        gvm_hmi_set_button_state(&g_list, g_focus, GVM_BUTTON_FOCUSED);
    gvm_hmi_draw_buttons(&g_list);
    const gvm_message_request& r = gvm_hmi_message_request();
    const gvm_rect title = rect_of(element(GVM_BOX_TITLE)), text = rect_of(element(GVM_BOX_TEXT));
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &title, r.title, k_title_colour, -1, k_size_code,
                             slot);
    gvm_hmi_draw_text_lines(slot, r.text, k_size_code, k_text_colour, -1, 0, &text);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

int32_t gvm_hmi_message_box_input(gvm_input_event* ev) {
    if (!ev || !g_list.first) return k_self;
    switch (ev->type) {
        case GVM_INPUT_KEY:
            return on_key(ev);
        case GVM_INPUT_PEN_DOWN:
            g_pen_down = gvm_hmi_hit_test_buttons(&g_list, ev);
            if (g_pen_down >= 0) {
                g_focus = g_pen_down;
                gvm_hmi_press_button(g_pen_down, &g_list);
            }
            return k_self;
        case GVM_INPUT_PEN_UP:
            return on_pen_up(ev);
        default:
            return k_self;
    }
}
