// The help viewer 99999906: the pages of the open help pack, each a
// full-screen picture with picture buttons, text buttons and pop-up boxes
// over it.  The page history is the path of pages from page 0: a link to a
// page on the path (a back or home button) cuts the path back to it and
// gives that page its focus again.  Its buttons lead to other pages, close
// the help, return to the main map or drive a sample route on the map
// browse screen.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/base/records/app_records.h"
#include "hmi/screens/help/help_pack_format.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/help/sample_routes.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

constexpr int32_t k_screen = GVM_SCREEN_HELP_VIEWER;
constexpr int k_history_max = 100;
constexpr int k_demonstrations = 5;
// The display preset the demonstration drive runs in.
constexpr uint32_t k_demo_display_preset = 1;
// The demonstration's route request: no fewest-tolls flag, route option 1.
constexpr uint16_t k_demo_route_option = 1;
// The route demonstration's buttons start at 2: demonstration n is its
// route n + 2.
constexpr int k_first_route_button = 2;

struct history_entry {
    uint32_t page;
    int8_t focus;
};

struct viewer_state {
    int32_t caller = GVM_SCREEN_MAIN_MENU;
    int32_t param = 0;
    history_entry history[k_history_max] = {};
    int history_count = 0;
    gvm_button_list list{0, nullptr};
    gvm_help_element elements[GVM_HELP_MAX_ELEMENTS] = {};
    gvm_help_page_info info{0, 0, -1};
    int focus = -1;
    int pen = -1;
};
viewer_state g;

bool is_element(int i) { return i >= 0 && i < g.list.count; }

void draw_now() { gvm_hmi_help_viewer_draw(nullptr); }

// The newest history page, page 0 while the history is empty.
uint32_t newest_page() { return g.history_count > 0 ? g.history[g.history_count - 1].page : 0; }

void keep_focus_in_newest() {
    if (g.history_count > 0) g.history[g.history_count - 1].focus = static_cast<int8_t>(g.focus);
}

// The element under the pen, searched from the last one back, so the
// element drawn last wins.
int element_at(const gvm_input_event* ev) {
    for (int i = g.list.count - 1; i >= 0; --i) {
        const gvm_button& b = g.list.first[i];
        if (b.enabled == 0 || b.state >= GVM_BUTTON_DISABLED) continue;
        if (b.left < ev->x && ev->x < b.right && b.top < ev->y && ev->y < b.bottom) return i;
    }
    return -1;
}

// A text in a box: on one line centred both ways when it fits the width,
// else wrapped into as many lines as the height holds, the block centred
// from top to bottom and each line from the left edge.  A box narrower
// than a wide character or lower than a line draws nothing.
void draw_text_box(const gvm_rect& box, const char16_t* text, uint32_t colour, uint8_t size_byte) {
    if (!text || text[0] == 0) return;
    const int code = gvm_hmi_help_text_size_code(size_byte);
    const int slot = gvm_hmi_screen_slot();
    const int width = box.right - box.left + 1, height = box.bottom - box.top + 1;
    const int per_line = gvm_hmi_units_in_width(width, code);
    const int units = gvm_hmi_text_units(text);
    if (units <= per_line) {
        gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, colour, -1, code, slot);
        return;
    }
    const int line_height = gvm_hmi_font_pixel_size(code);
    if (line_height < 1 || per_line < 2) return;
    const int fit = (height - 2) / line_height;
    if (fit < 1) return;
    const int needed = units / per_line + (units % per_line != 0 ? 1 : 0);
    const int lines = std::min(needed, fit);
    int top = box.top + (height - lines * line_height) / 2;
    char16_t piece[GVM_HELP_TEXT_UNITS + 3];
    const char16_t* rest = text;
    const int n = std::min<int>(per_line, GVM_HELP_TEXT_UNITS);
    for (int i = 0; i < lines && rest && rest[0]; ++i, top += line_height) {
        rest = gvm_hmi_copy_text_piece(rest, piece, n, 0);
        const gvm_rect line{box.left, top, box.right, top + line_height - 1};
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_Y, &line, piece, colour, -1, code, slot);
    }
}

void draw_picture_of_state(const gvm_button& b, const gvm_help_element& e) {
    const int slot = gvm_hmi_screen_slot();
    int k = 0;  // normal
    if (b.state == GVM_BUTTON_PRESSED)
        k = 1;
    else if (b.state == GVM_BUTTON_FOCUSED)
        k = 2;
    else if (b.state == GVM_BUTTON_DISABLED)
        k = 3;
    if (e.images[k] >= 0) gvm_hmi_draw_help_picture(b.left, b.top, e.images[k], slot);
}

void draw_text_button(const gvm_button& b, const gvm_help_element& e) {
    static char16_t text[GVM_HELP_TEXT_UNITS + 1];
    if (e.version_text == 1)
        gvm_hmi_version_line(text, static_cast<int>(std::size(text)));
    else if (!gvm_hmi_help_copy_text(e.text_index, text))
        return;
    draw_text_box({b.left, b.top, b.right, b.bottom}, text, e.text_colour, e.text_size);
}

// The pop-up box of the focused picture button: the first element whose id
// is the button's pop-up id, when it is a box.
void draw_popup() {
    if (!is_element(g.focus)) return;
    const gvm_help_element& f = g.elements[g.focus];
    if (f.type != GVM_HELP_PICTURE_BUTTON || f.popup_id >= GVM_HELP_NO_POPUP) return;
    for (int i = 0; i < g.list.count; ++i) {
        const gvm_help_element& e = g.elements[i];
        if (e.element_id != f.popup_id) continue;
        if (e.type != GVM_HELP_POPUP_BOX) return;
        const gvm_button& b = g.list.first[i];
        if (e.box_image >= 0) gvm_hmi_draw_help_picture(b.left, b.top, e.box_image, gvm_hmi_screen_slot());
        static char16_t text[GVM_HELP_TEXT_UNITS + 1];
        if (!gvm_hmi_help_copy_text(e.text_index, text)) return;
        const int left = b.left + e.text_box[0], top = b.top + e.text_box[1];
        draw_text_box({left, top, left + e.text_box[2] - 1, top + e.text_box[3] - 1}, text, e.text_colour, e.text_size);
        return;
    }
}

void clear_page() {
    gvm_hmi_clear_buttons();
    g.list = {0, gvm_hmi_button(0)};
    std::fill(std::begin(g.elements), std::end(g.elements), gvm_help_element{});
    g.info = {0, 0, -1};
}

uint16_t& route_option() { return gvm_hmi_get_nav_state()->route_option; }
int32_t& route_request_flag() { return gvm_hmi_get_nav_state()->route_request.fewest_tolls; }

void put_point(gvm_route_point_slot* slot, int32_t x, int32_t y, const char16_t* name) {
    *slot = {};
    slot->x = x;
    slot->y = y;
    std::memcpy(slot->name, name, sizeof slot->name);
    slot->set = 1;
}

void apply_display_preset(uint32_t preset) {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s || s->display_preset == preset) return;
    s->display_preset = preset;
    if (const auto apply = gvm_hmi_screen_hooks().apply_display_preset) apply(static_cast<int>(preset));
}

}  // namespace

void gvm_hmi_help_clear_history() { g.history_count = 0; }

int gvm_hmi_help_viewer_layout() {
    clear_page();
    gvm_hmi_help_load_page(newest_page(), &g.list, g.elements, &g.info);
    return g.list.count;
}

void gvm_hmi_help_viewer_enter() {
    if (g.focus < 0) g.focus = 0;
    gvm_hmi_help_viewer_layout();
}

void gvm_hmi_help_go_to_page(uint32_t page_id) {
    const uint32_t id = page_id & 0xFF;
    if (gvm_hmi_help_find_page(id) < 0) return;
    int restore = -1;
    bool found = false, added = false;
    for (int k = g.history_count - 1; k >= 0; --k) {
        if (g.history[k].page != id) continue;
        g.history_count = k + 1;
        restore = g.history[k].focus;
        found = true;
        break;
    }
    if (!found && g.history_count < k_history_max) {
        keep_focus_in_newest();
        g.history[g.history_count++] = {id, 0};
        added = true;
    }
    gvm_hmi_help_viewer_enter();
    if (found) {
        g.focus = restore;
    } else if (added) {
        for (int i = 0; i < g.list.count; ++i)
            if (g.list.first[i].state == GVM_BUTTON_FOCUSED) {
                g.focus = i;
                break;
            }
    }
    gvm_hmi_set_full_redraw(1);
}

void gvm_hmi_help_viewer_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    // The main menu opens the pack before it enters the viewer; a caller
    // that did not gets it opened here rather than an empty page.
    if (gvm_hmi_help_find_page(0) < 0) gvm_hmi_help_pack_open();
    gvm_hmi_help_go_to_page(0);
}

void gvm_hmi_help_viewer_resume(int32_t) {
    clear_page();
    gvm_hmi_help_go_to_page(newest_page());
}

int32_t gvm_hmi_help_demonstration(int number) {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    const gvm_sample_routes routes = gvm_hmi_sample_routes();
    const gvm_sample_route* r = gvm_hmi_find_sample_route(routes, GVM_SCREEN_ROUTE_DEMO, number + k_first_route_button);
    if (!s || !nav || number < 0 || number >= k_demonstrations || !r) return k_screen;
    // The user's via and avoid points and the request's flag and option are
    // put back whatever the plan gives; the start and destination stay the
    // demonstration's.
    gvm_route_point_slot saved_via[GVM_VIA_SLOTS], saved_avoid[GVM_AVOID_SLOTS];
    std::memcpy(saved_via, s->via, sizeof saved_via);
    std::memcpy(saved_avoid, s->avoid, sizeof saved_avoid);
    const uint16_t via_count = s->via_count, avoid_count = s->avoid_count;
    std::fill(std::begin(s->via), std::end(s->via), gvm_route_point_slot{});
    std::fill(std::begin(s->avoid), std::end(s->avoid), gvm_route_point_slot{});
    s->via_count = s->avoid_count = 0;
    const int32_t flag = route_request_flag();
    const uint16_t option = route_option();
    put_point(&s->start, r->start_x, r->start_y, r->start_name);
    put_point(&s->dest, r->dest_x, r->dest_y, r->dest_name);
    route_request_flag() = 0;
    route_option() = k_demo_route_option;
    gvm_hmi_show_busy();
    const int32_t next = gvm_hmi_plan_route(k_screen, 0);
    gvm_hmi_hide_busy();
    std::memcpy(s->via, saved_via, sizeof saved_via);
    std::memcpy(s->avoid, saved_avoid, sizeof saved_avoid);
    s->via_count = via_count;
    s->avoid_count = avoid_count;
    route_request_flag() = flag;
    route_option() = option;
    // A plan that failed leaves its message over the viewer: no drive.
    if (gvm_hmi_last_route_result() != 0) return next;
    apply_display_preset(k_demo_display_preset);
    gvm_hmi_map_browse_enter_from(k_screen, 0);
    return GVM_SCREEN_MAP_BROWSE;
}

int32_t gvm_hmi_help_viewer_action(int index) {
    if (!is_element(index)) return k_screen;
    if (g.history_count > 0) g.history[g.history_count - 1].focus = static_cast<int8_t>(index);
    const gvm_help_element& e = g.elements[index];
    switch (e.action) {
        case GVM_HELP_ACTION_CLOSE:
            gvm_hmi_help_clear_history();
            gvm_hmi_help_pack_close();
            return gvm_hmi_goto_screen(k_screen, g.caller);
        case GVM_HELP_ACTION_PAGE:
            if (static_cast<int32_t>(e.argument) >= 0) gvm_hmi_help_go_to_page(e.argument & 0xFF);
            return k_screen;
        case GVM_HELP_ACTION_MAP:
            gvm_hmi_help_clear_history();
            gvm_hmi_help_pack_close();
            return gvm_hmi_return_to_map(k_screen);
        case GVM_HELP_ACTION_DEMO:
            return gvm_hmi_help_demonstration(static_cast<int>(e.argument & 0xFF));
        default:
            return k_screen;
    }
}

namespace {

// Runs an element; when the viewer stays, the element keeps the focus.
int32_t run(int index) {
    g.focus = index;
    const int32_t next = gvm_hmi_help_viewer_action(index);
    if (next == k_screen && is_element(g.focus)) gvm_hmi_focus_button(g.focus, &g.list);
    return next;
}

int32_t on_key(int key) {
    if (key == GVM_KEY_CONFIRM) {
        if (g.focus < 0) {
            g.focus = 0;
            gvm_hmi_focus_button(g.focus, &g.list);
            return k_screen;
        }
        if (!is_element(g.focus) || g.list.first[g.focus].enabled == 0) return k_screen;
        gvm_hmi_press_button_redraw(g.focus, &g.list);
        return run(g.focus);
    }
    if (key == GVM_KEY_BACK) return gvm_hmi_help_viewer_action(0);
    if (key >= 2 && key <= 9) {
        const int next = gvm_hmi_next_focus(g.focus, gvm_hmi_key_to_direction(key), &g.list);
        if (next >= 0) {
            g.focus = next;
            gvm_hmi_set_button_state(&g.list, g.focus, GVM_BUTTON_FOCUSED);
        }
        return k_screen;
    }
    if (key == 10 || key == 14 || (key >= 54 && key <= 58))
        return gvm_hmi_handle_common_key(k_screen, 0, key, draw_now);
    return k_screen;
}

}  // namespace

int32_t gvm_hmi_help_viewer_input(gvm_input_event* ev) {
    if (!ev) return k_screen;
    switch (ev->type) {
        case GVM_INPUT_KEY:
            return on_key(ev->key);
        case GVM_INPUT_PEN_DOWN:
            g.pen = element_at(ev);
            if (g.pen >= 0) {
                g.focus = g.pen;
                gvm_hmi_press_button(g.pen, &g.list);
                gvm_hmi_set_full_redraw(1);
                draw_now();
            }
            return k_screen;
        case GVM_INPUT_PEN_UP: {
            if (g.pen < 0) return k_screen;
            const int down = g.pen;
            g.pen = -1;
            if (element_at(ev) == down) return run(down);
            g.focus = down;
            gvm_hmi_focus_button(down, &g.list);
            return k_screen;
        }
        default:
            return k_screen;
    }
}

void gvm_hmi_help_viewer_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_help_viewer_layout();
    const int slot = gvm_hmi_screen_slot();
    // Every drawing is the whole page: a page without a picture shows the
    // body background, never the page before.
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_draw_untitled_background();
    if (g.info.background >= 0) gvm_hmi_draw_help_picture(0, 0, g.info.background, slot);
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    for (int i = 0; i < g.list.count; ++i) {
        const gvm_button& b = g.list.first[i];
        const gvm_help_element& e = g.elements[i];
        if (e.type == GVM_HELP_PICTURE_BUTTON || e.type == GVM_HELP_TEXT_BUTTON) draw_picture_of_state(b, e);
        if (e.type == GVM_HELP_TEXT_BUTTON) draw_text_button(b, e);
    }
    draw_popup();
    gvm_hmi_set_full_redraw(0);
    gvm_hmi_present_frame(slot, 0);
}

gvm_help_viewer_view gvm_hmi_help_viewer_view() {
    gvm_help_viewer_view v{};
    v.caller = g.caller;
    v.history_count = g.history_count;
    for (int i = 0; i < g.history_count; ++i) {
        v.history_page[i] = g.history[i].page;
        v.history_focus[i] = g.history[i].focus;
    }
    v.focus = g.focus;
    v.list = &g.list;
    v.elements = g.elements;
    v.info = g.info;
    return v;
}

void gvm_hmi_reset_about_screen();

void gvm_hmi_reset_help_screens() {
    gvm_hmi_help_pack_close();
    g = {};
    gvm_hmi_reset_about_screen();
    gvm_hmi_reset_demo_hub();
    gvm_hmi_reset_button_guide();
    gvm_hmi_reset_illustrated_pages();
    gvm_hmi_reset_demonstrations();
}
