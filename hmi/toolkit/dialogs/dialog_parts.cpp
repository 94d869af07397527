// The dialogs' shared input pattern, element layout and drawing.
#include "hmi/toolkit/dialogs/dialog_parts.h"

#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Gives the dialogs their common behaviour: input, element placement, going back and text drawing.
// A dialog begins a layout, which points its list at the start of the shared button array, and
// then fills the elements one by one with the box, picture and group helpers. Since the lists use
// the same array, laying out one dialog overwrites another's elements. Answers that close a dialog
// can leave through gvm_hmi_dialog_switch, which falls back to the main map.
gvm_dialog_hooks g_hooks{};

// Right and bottom are the last pixel inside: x 10 and w 100 give left 10 and right 109. Results
// are narrowed to 16 bits, so coordinates must fit.
void place(gvm_button& b, int x, int y, int w, int h) {
    b.left = static_cast<int16_t>(x);
    b.top = static_cast<int16_t>(y);
    b.right = static_cast<int16_t>(x + w - 1);
    b.bottom = static_cast<int16_t>(y + h - 1);
}

}  // namespace

void gvm_hmi_set_dialog_hooks(const gvm_dialog_hooks& hooks) { g_hooks = hooks; }
const gvm_dialog_hooks& gvm_hmi_dialog_hooks() { return g_hooks; }

// The button-screen input pattern: key 0 needs the focused element's
// enabled byte, no common keys.
int32_t gvm_hmi_dialog_input(gvm_dialog_state& d, const gvm_dialog_behaviour& b, const gvm_input_event* ev) {
    gvm_button_screen_choices c;
    c.first_entry = b.fixed_element;
    c.back_button = b.back_choice ? b.back_choice() : -1;
    c.key0_needs_enabled = true;
    return gvm_hmi_button_screen_input({d.id, &d.list, &d.focus, &d.pen_down}, c, b.choose, ev);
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
    // Width and height fall back separately, so a caller may give one and take the other from the
    // image.
    place(b, x, y, w < 0 ? image.width : w, h < 0 ? image.height : h);
    gvm_hmi_set_button_images(&b, image.handle, 0, 0, 0);
    b.enabled = 1;
    b.state = GVM_BUTTON_DISABLED;
}

void gvm_hmi_dialog_group_button(gvm_button& b, int x, int y, int group) {
    const gvm_skin_image normal = gvm_hmi_skin_image(group);
    place(b, x, y, normal.width, normal.height);
    // Group 16416 takes 16432 as focused, 16424 as pressed and 16440 as disabled; the focused
    // image is passed before the pressed one.
    gvm_hmi_init_button(&b, normal.handle, gvm_hmi_skin_image(group + 16).handle, gvm_hmi_skin_image(group + 8).handle,
                        gvm_hmi_skin_image(group + 24).handle);
}

int32_t gvm_hmi_dialog_switch(int32_t from, int32_t to, int32_t self) {
    // Going to itself would leave the dialog open with its answer already given.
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
    // Null for the other two dialogs, which the next lines fill in, and for unknown ids, which end
    // in the empty view with focus -1.
    gvm_dialog_state* d = gvm_hmi_message_dialog_state(id);
    if (id == GVM_SCREEN_CHOICE4_DIALOG) d = gvm_hmi_choice4_state();
    if (id == GVM_SCREEN_COUNTDOWN_POPUP) d = gvm_hmi_countdown_state();
    if (!d) return {GVM_SCREEN_NONE, 0, -1, nullptr};
    return {d->caller, d->kind, d->focus, &d->list};
}
