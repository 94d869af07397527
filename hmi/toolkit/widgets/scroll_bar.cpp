// The scroll bars: hit codes of a list's bar and of the free-standing bar
// of screens that lay out their own rows, and their press-and-hold loops.
// A loop reads the input itself until the pen is lifted: a release within
// the press-repeat delay (configuration field 60) plus 400 ms is a tap;
// after that the held position pages every 300 ms, or drags the thumb when
// it lies on it.
#include <algorithm>

#include "engine/base/sys_port.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/widgets/list_control.h"

namespace {

// How long the first stretch of a loop waits for input at a time: short,
// so a release is seen at once, yet the thread (and the virtual clock of
// headless runs) moves on.
constexpr uint32_t k_wait_step_ms = 10;
constexpr uint32_t k_repeat_ms = 300;
constexpr uint32_t k_tap_extra_ms = 400;

uint32_t repeat_delay() {
    const int32_t d = gvm_hmi_config().pan_interval;
    return d < 1 ? 200u : static_cast<uint32_t>(d);
}

struct hold_result {
    bool quit = false;      // the program was asked to quit
    bool tap = false;       // released within the delay
    bool dragging = false;  // the thumb was taken
    int release_y = 0;
};

// The loop both bars share.  `hit` gives the code under a pen position,
// `drag_code` is the thumb's code, `repeat` pages by a code.  Each pass
// takes every event waiting (pen moves come many to a pass), so a release
// is seen at the pass after it, however much the pen moved.
template <typename Hit, typename Repeat>
hold_result hold(const gvm_input_event& press, Hit hit, int drag_code, Repeat repeat) {
    hold_result r;
    int x = press.x, y = press.y;
    const uint32_t start = gvm_sys_get_tick_count();
    const uint32_t tap_limit = repeat_delay() + k_tap_extra_ms;
    for (;;) {
        if (gvm_hmi_quit_requested()) {
            r.quit = true;
            return r;
        }
        const uint32_t held = gvm_sys_get_tick_count() - start;
        for (;;) {
            gvm_polled_event p{GVM_INPUT_NONE, GVM_KEY_NONE, 0, 0};
            const int done = gvm_hmi_poll_input(&p);
            const bool pen = p.type == GVM_INPUT_PEN_DOWN || p.type == GVM_INPUT_PEN_UP;
            if (p.type == GVM_INPUT_PEN_DOWN && p.key == 0) {
                x = static_cast<int16_t>(p.x);
                y = static_cast<int16_t>(p.y);
            }
            if (done) {
                r.tap = held < tap_limit;
                r.release_y = pen ? static_cast<int16_t>(p.y) : y;
                return r;
            }
            if (p.type == GVM_INPUT_NONE) break;
        }
        if (held < tap_limit) {
            gvm_hmi_sleep(std::min(k_wait_step_ms, tap_limit - held));
            continue;
        }
        if (!r.dragging) {
            const int code = hit(x, y);
            if (code == drag_code)
                r.dragging = true;
            else
                repeat(code);
        }
        gvm_hmi_sleep(k_repeat_ms);
    }
}

int page_back(int first, int step) { return std::max(first - step, 0); }

int page_forward(int first, int step, int count) {
    first += step;
    if (first >= count) first -= step;
    return first;
}

// The first item after the thumb was dragged by `dy` pixels over a track
// of `length`: whole pages, clamped to the start of the last page.  No
// track or no page: nothing moves.
int dragged_first(int first, int dy, int count, int length, int step) {
    if (length <= 0 || step < 1) return first;
    const int d = (dy * count) / length;
    if (d == 0) return first;
    if (d > 0 && d <= step)
        first += step;
    else if (d > step)
        first += (d / step + 1) * step;
    else if (d >= -step)
        first -= step;
    else
        first += (d / step - 1) * step;
    if (first >= count) first = count % step == 0 ? (count / step - 1) * step : (count / step) * step;
    return std::max(first, 0);
}

void call(gvm_list_redraw_fn redraw) {
    if (redraw) redraw();
}

int list_hit_at(const gvm_list& l, int x, int y) {
    const gvm_list_geometry& g = *l.geometry;
    const gvm_button* up = gvm_hmi_button(l.first_button);
    const gvm_button* down = gvm_hmi_button(l.first_button + 1);
    if (!up || !down) return -1;
    const gvm_list_bar bar = gvm_hmi_list_bar(&l);
    if (x <= bar.track_x || x >= bar.track_x + bar.track_width || y <= up->top || y >= down->top + g.arrow_height)
        return -1;
    if (up->state == GVM_BUTTON_DISABLED && down->state == GVM_BUTTON_DISABLED) return -2;
    if (bar.track_top < y && y < bar.thumb_top) return 1;
    if (bar.thumb_top + bar.thumb_length < y && y < down->top) return 2;
    if (up->left < x && x < up->left + g.arrow_width && y < up->top + g.arrow_height &&
        up->state != GVM_BUTTON_DISABLED)
        return 3;
    if (x <= down->left) return 0;
    if (x < down->left + g.arrow_width && y > down->top && down->state != GVM_BUTTON_DISABLED) return 4;
    if (x < down->left + g.arrow_width && bar.thumb_top < y && y < bar.thumb_top + bar.thumb_length) return 5;
    return 0;
}

}  // namespace

int gvm_hmi_list_scrollbar_hit(const gvm_input_event* ev, const gvm_list* list) {
    if (!ev || !list || !list->geometry) return -1;
    return list_hit_at(*list, ev->x, ev->y);
}

void gvm_hmi_list_refresh_arrows(gvm_list* list, gvm_list_redraw_fn redraw) {
    if (!list) return;
    gvm_list& l = *list;
    if (gvm_button* up = gvm_hmi_button(l.first_button)) {
        if (l.first_visible > 0) {
            if (up->state != GVM_BUTTON_PRESSED && l.item_count != 0) up->state = GVM_BUTTON_NORMAL;
        } else {
            if (up->state == GVM_BUTTON_PRESSED) call(redraw);
            up->state = GVM_BUTTON_DISABLED;
        }
    }
    if (gvm_button* down = gvm_hmi_button(l.first_button + 1)) {
        if (l.first_visible + l.visible_rows < l.item_count) {
            if (down->state != GVM_BUTTON_PRESSED) down->state = GVM_BUTTON_NORMAL;
        } else {
            if (down->state == GVM_BUTTON_PRESSED) call(redraw);
            down->state = GVM_BUTTON_DISABLED;
        }
    }
}

int gvm_hmi_list_scroll_input(gvm_list* list, int* focus, const gvm_input_event* ev, gvm_button_list* buttons,
                              gvm_list_redraw_fn redraw) {
    if (!list || !focus || !ev) return 0;
    int16_t f = static_cast<int16_t>(*focus);
    if (ev->type == GVM_INPUT_KEY) return gvm_hmi_list_key_scroll(list, &f, ev->key, buttons);
    if (ev->type != GVM_INPUT_PEN_DOWN) return 0;
    const int hit = gvm_hmi_list_scrollbar_hit(ev, list);
    if (hit != 1 && hit != 2 && hit != 5) return 0;
    gvm_hmi_list_track_scrollbar(&f, ev, buttons, list, redraw);
    *focus = f;
    return 1;
}

void gvm_hmi_list_track_scrollbar(int16_t* focus, const gvm_input_event* ev, gvm_button_list* buttons, gvm_list* list,
                                  gvm_list_redraw_fn redraw) {
    if (!ev || !list || !list->geometry) return;
    gvm_list& l = *list;
    const int code = list_hit_at(l, ev->x, ev->y);
    if (code <= 0) return;
    const int b = l.first_button, V = l.visible_rows;
    if ((code == 1 || code == 2 || code == 5) && focus && *focus >= b + 2 && *focus <= b + V + 2) {
        if (gvm_button* row = gvm_hmi_button(*focus)) row->state = GVM_BUTTON_NORMAL;
        *focus = -1;
    }
    int mark = -1;
    auto page = [&](int c) {
        if (c == 1 || c == 3)
            l.first_visible = page_back(l.first_visible, V);
        else if (c == 2 || c == 4)
            l.first_visible = page_forward(l.first_visible, V, l.item_count);
        else
            return;
        gvm_hmi_list_refresh_arrows(list, redraw);
        call(redraw);
    };
    auto repeat = [&](int c) {
        if (c == 3) mark = b;
        if (c == 4) mark = b + 1;
        page(c);
    };
    const hold_result r = hold(
        *ev, [&](int x, int y) { return list_hit_at(l, x, y); }, 5, repeat);
    if (r.quit) return;
    if (r.dragging) {
        const gvm_list_bar bar = gvm_hmi_list_bar(list);
        l.first_visible = dragged_first(l.first_visible, r.release_y - ev->y, l.item_count, bar.track_length, V);
        gvm_hmi_list_refresh_arrows(list, redraw);
        call(redraw);
    } else if (r.tap) {
        if (code == 1 || code == 2) page(code);
        if (code == 3 || code == 4) {
            l.first_visible =
                code == 3 ? page_back(l.first_visible, V) : page_forward(l.first_visible, V, l.item_count);
            mark = code == 3 ? b : b + 1;
            gvm_hmi_press_button(mark, buttons);
            gvm_hmi_list_refresh_arrows(list, redraw);
            call(redraw);
        }
    }
    if (mark >= 0) gvm_hmi_focus_button(mark, buttons);
}

int gvm_hmi_scrollbar_hit_test(const gvm_input_event* ev, int bar_x, int bar_width, int track_top, int track_bottom,
                               int thumb_top, int thumb_bottom, int arrow_height) {
    if (!ev) return -1;
    int length = thumb_bottom - thumb_top + 1;
    gvm_hmi_scroll_thumb_min_size(&thumb_top, &thumb_bottom, &length, track_bottom);
    const int x = ev->x, y = ev->y;
    if (!(bar_x < x && x < bar_x + bar_width)) return -1;
    if (thumb_top < y && y < thumb_bottom) return 0;
    if (track_top < y && y < thumb_top) return 1;
    if (thumb_bottom < y && y < track_bottom) return 2;
    if (track_top - arrow_height < y && y < track_top) return 3;
    if (track_bottom < y && y < track_bottom + arrow_height) return 4;
    return -1;
}

int gvm_hmi_track_scrollbar(int16_t* focus, int group_first, const gvm_input_event* ev, int bar_x, int bar_width,
                            int track_top, int track_bottom, int32_t* thumb_top, int32_t* thumb_bottom,
                            int arrow_height, int step, int count, int16_t* first_visible, gvm_list_redraw_fn redraw) {
    if (!ev || !thumb_top || !thumb_bottom || !first_visible) return 0;
    auto hit = [&](int x, int y) {
        const gvm_input_event at{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>(x), static_cast<int16_t>(y)};
        return gvm_hmi_scrollbar_hit_test(&at, bar_x, bar_width, track_top, track_bottom, *thumb_top, *thumb_bottom,
                                          arrow_height);
    };
    const int code = hit(ev->x, ev->y);
    if (code < 0) return 0;
    if (code <= 2 && focus && *focus >= group_first && *focus <= group_first + step) {
        if (gvm_button* b = gvm_hmi_button(*focus)) b->state = GVM_BUTTON_NORMAL;
        *focus = -1;
    }
    int used = 0;
    auto page = [&](int c) {
        if (c == 1 || c == 3)
            *first_visible = static_cast<int16_t>(page_back(*first_visible, step));
        else if (c == 2 || c == 4)
            *first_visible = static_cast<int16_t>(page_forward(*first_visible, step, count));
        else
            return;
        if (c >= 3) used = 1;
        call(redraw);
    };
    const hold_result r = hold(*ev, hit, 0, page);
    if (r.quit) return used;
    if (r.dragging) {
        *first_visible = static_cast<int16_t>(
            dragged_first(*first_visible, r.release_y - ev->y, count, track_bottom - track_top, step));
        call(redraw);
    } else if (r.tap) {
        page(code);
    }
    return used;
}
