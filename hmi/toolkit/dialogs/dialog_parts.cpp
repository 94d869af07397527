// The dialogs' shared input pattern, element layout and drawing.
#include "hmi/toolkit/dialogs/dialog_parts.h"

#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

gvm_dialog_hooks g_hooks{};

void place(gvm_button& b, int x, int y, int w, int h) {
    b.left = static_cast<int16_t>(x);
    b.top = static_cast<int16_t>(y);
    b.right = static_cast<int16_t>(x + w - 1);
    b.bottom = static_cast<int16_t>(y + h - 1);
}

// Key 0: without a focus the fixed element takes it (a static one only
// nominally); otherwise the focused element is pressed and chosen, and
// keeps the focus when the dialog stays.
int32_t confirm_key(gvm_dialog_state& d, const gvm_dialog_behaviour& b) {
    if (d.focus < 0) {
        d.focus = b.fixed_element;
        gvm_hmi_focus_button(d.focus, &d.list);
        return d.id;
    }
    if (d.focus >= d.list.count || d.list.first[d.focus].enabled == 0) return d.id;
    const int chosen = d.focus;
    gvm_hmi_press_button_redraw(chosen, &d.list);
    const int32_t next = b.choose(chosen);
    if (next == d.id) gvm_hmi_focus_button(chosen, &d.list);
    return next;
}

int32_t on_key(gvm_dialog_state& d, const gvm_dialog_behaviour& b, int key) {
    if (key == GVM_KEY_CONFIRM) return confirm_key(d, b);
    if (key == GVM_KEY_BACK) {
        const int i = b.back_choice ? b.back_choice() : -1;
        return i >= 0 ? b.choose(i) : d.id;
    }
    if (key >= 2 && key <= 9) {
        const int next = gvm_hmi_next_focus(d.focus, gvm_hmi_key_to_direction(key), &d.list);
        if (next >= 0) d.focus = next;
        gvm_hmi_set_button_state(&d.list, d.focus, GVM_BUTTON_FOCUSED);
    }
    return d.id;
}

}  // namespace

void gvm_hmi_set_dialog_hooks(const gvm_dialog_hooks& hooks) { g_hooks = hooks; }
const gvm_dialog_hooks& gvm_hmi_dialog_hooks() { return g_hooks; }

int32_t gvm_hmi_dialog_input(gvm_dialog_state& d, const gvm_dialog_behaviour& b, const gvm_input_event* ev) {
    if (!ev || !d.list.first) return d.id;
    switch (ev->type) {
        case GVM_INPUT_KEY:
            return on_key(d, b, ev->key);
        case GVM_INPUT_PEN_DOWN:
            d.pen_down = gvm_hmi_hit_test_buttons(&d.list, ev);
            if (d.pen_down >= 0) {
                d.focus = d.pen_down;
                gvm_hmi_press_button(d.pen_down, &d.list);
            }
            return d.id;
        case GVM_INPUT_PEN_UP: {
            if (d.pen_down < 0) return d.id;
            const int hit = gvm_hmi_hit_test_buttons(&d.list, ev);
            d.pen_down = hit;
            if (hit != d.focus) {
                gvm_hmi_focus_button(d.focus, &d.list);
                return d.id;
            }
            const int32_t next = b.choose(hit);
            if (next == d.id) gvm_hmi_focus_button(hit, &d.list);
            return next;
        }
        default:
            return d.id;
    }
}

void gvm_hmi_dialog_begin_layout(gvm_dialog_state& d) {
    gvm_hmi_clear_buttons();
    d.list = {d.count, gvm_hmi_button(0)};
}

void gvm_hmi_dialog_box(gvm_button& b, int x, int y, int w, int h, bool enabled) {
    place(b, x, y, w, h);
    b.enabled = enabled ? 1 : 0;
    b.state = GVM_BUTTON_DISABLED;
}

void gvm_hmi_dialog_picture(gvm_button& b, int x, int y, int offset, int w, int h) {
    const gvm_skin_image image = gvm_hmi_skin_image(offset);
    place(b, x, y, w < 0 ? image.width : w, h < 0 ? image.height : h);
    gvm_hmi_set_button_images(&b, image.handle, 0, 0, 0);
    b.enabled = 1;
    b.state = GVM_BUTTON_DISABLED;
}

void gvm_hmi_dialog_group_button(gvm_button& b, int x, int y, int group) {
    const gvm_skin_image normal = gvm_hmi_skin_image(group);
    place(b, x, y, normal.width, normal.height);
    gvm_hmi_init_button(&b, normal.handle, gvm_hmi_skin_image(group + 16).handle, gvm_hmi_skin_image(group + 8).handle,
                        gvm_hmi_skin_image(group + 24).handle);
}

int32_t gvm_hmi_dialog_switch(int32_t from, int32_t to, int32_t self) {
    if (to == self || !gvm_hmi_get_screen_record(to)) {
        const int32_t map = gvm_hmi_goto_main_map();
        gvm_hmi_set_current_screen(map);
        return map;
    }
    return gvm_hmi_goto_screen(from, to);
}

gvm_rect gvm_hmi_dialog_rect(const gvm_button& b) { return {b.left, b.top, b.right, b.bottom}; }

void gvm_hmi_dialog_draw_title(const gvm_rect& box, const char16_t* text) {
    const auto& L = gvm_hmi_layout_set().DialogLayout;
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, L.title_colour, -1, L.title_size,
                             gvm_hmi_screen_slot());
}

void gvm_hmi_dialog_draw_text(const gvm_rect& box, const char16_t* text) {
    const auto& L = gvm_hmi_layout_set().DialogLayout;
    gvm_hmi_draw_text_lines(gvm_hmi_screen_slot(), text, L.message_size, L.message_colour, -1, 0, &box);
}

gvm_dialog_view gvm_hmi_dialog_view(int32_t id) {
    gvm_dialog_state* d = gvm_hmi_message_dialog_state(id);
    if (id == GVM_SCREEN_CHOICE4_DIALOG) d = gvm_hmi_choice4_state();
    if (id == GVM_SCREEN_COUNTDOWN_POPUP) d = gvm_hmi_countdown_state();
    if (!d) return {GVM_SCREEN_NONE, 0, -1, nullptr};
    return {d->caller, d->kind, d->focus, &d->list};
}
