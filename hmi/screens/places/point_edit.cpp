// The point edit 680003: the record being edited (its name, sound, voice
// text, icon and position code) before it goes into the address book; the
// save step adds a new entry (then its group is chosen) or stores an edited
// one in place.
#include <algorithm>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/search/position_code.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_images.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/name_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "engine/base/raster/gdi.h"

namespace {

// Lets the user change one address-book record that other screens share and then saves it.
// Entering stores the caller and param and lays out the buttons; input passes the shared button
// handler an action that returns the next screen's number; drawing reads the button table and the
// record. The record must be filled before the screen is entered, as entering does not touch it.
// The caller and param decide later whether saving overwrites an entry or adds one.
constexpr int32_t k_self = GVM_SCREEN_POINT_EDIT;
// A size in bytes: 20 char16_t units of two bytes each.
constexpr int k_name_bytes = 40;
// Means an edit only together with the list as caller; the same param from another screen counts
// as a new point.
constexpr int k_edit_param = 8;
// Params for the next screen: 3 asks for a new point's group, 40 asks when an add in progress has
// no usable group, 20 goes to the list once the group is set.
constexpr int32_t k_code_new_point = 3, k_code_all_group = 40, k_list_param = 20;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});
// Red sits in the low byte, so yellow is the two low bytes (red and green) full.
constexpr uint32_t k_yellow = 0x0000FFFF, k_red = 0x000000FF, k_no_fill = GVM_GDI_NO_COLOUR;
constexpr int k_mark_pen = 2, k_mark_inset = 2;

// A null list.first means no layout has run yet, which the draw checks; -1 in focus or pressed
// means no button.
struct screen_state {
    gvm_button_list list{0, nullptr};
    int focus = -1;
    int pressed = -1;
    int32_t caller = 0;
    int32_t param = 0;
};
screen_state s;

gvm_address_book_state& book() { return gvm_hmi_addr_state(); }
// A reference to the live shared record: each change made through it shows at once, before Save is
// pressed.
gvm_user_point& point() { return book().edited; }
const auto& layout() { return gvm_hmi_layout_set().PointEditLayout; }
bool text_entry() { return gvm_hmi_config().text_input_variant != 0; }
int first_icon() { return layout().icon_first_button; }
int icon_count() { return layout().icon_rows * layout().icon_columns; }

void draw_now() { gvm_hmi_point_edit_draw(nullptr); }

gvm_rect box_of(int index) {
    const gvm_button* b = gvm_hmi_button(index);
    return {b->left, b->top, b->right, b->bottom};
}

// Opens the keyboard on one of the record's text fields, or stays here when the configuration has
// no text input. The field must hold GVM_ADDR_NAME_UNITS units.
int32_t open_name_input(int param, char16_t* field) {
    if (!text_entry()) return k_self;
    // Ends the text within its field, so the name input cannot read past it.
    field[GVM_ADDR_NAME_UNITS - 1] = 0;
    gvm_hmi_name_input_enter_from(k_self, param);
    gvm_hmi_name_input_set_text(field, k_name_bytes);
    return GVM_SCREEN_KEYBOARD;
}

// An edited entry is stored and the list reopened. A new one is added, then either put straight
// into the group remembered by an add in progress or sent to the group choice.
int32_t save() {
    gvm_hmi_addr_map_changed();
    if (s.caller == GVM_SCREEN_ADDR_LIST && s.param == k_edit_param) {
        gvm_hmi_store_addr_entry();
        gvm_hmi_screens_save(GVM_SAVE_ADDR_ENTRIES);
        return gvm_hmi_goto_screen(k_self, GVM_SCREEN_ADDR_LIST);
    }
    const int32_t opened = gvm_hmi_add_addr_entry();
    // Anything but -1 is a screen to show instead, so the group steps are skipped.
    if (opened != -1) return opened;
    int32_t code = k_code_new_point;
    if (book().add_in_progress) {
        gvm_hmi_select_addr_group(book().remembered_group_index);
        // Without a selected group the record is zeroed, so its id reads 0 and the user is asked,
        // rather than a stale group being used.
        if (book().current_group_index < 0) book().current_group = {};
        const uint32_t id = book().current_group.id;
        if (id != 0) {
            // The entry is copied out, changed and put back; the edited record then gets the same
            // group so the two agree, and the save comes after both.
            gvm_user_point e;
            if (gvm_hmi_addr_entry(book().selected_entry, &e)) {
                e.group = static_cast<uint16_t>(id);
                gvm_hmi_put_addr_entry(book().selected_entry, e);
            }
            // Not cleared on the way to the group choice, where the add is still in progress.
            book().add_in_progress = 0;
            point().group = static_cast<uint16_t>(id);
            gvm_hmi_screens_save(GVM_SAVE_ADDR_ENTRIES);
            gvm_hmi_addr_list_enter_from(k_self, k_list_param);
            return GVM_SCREEN_ADDR_LIST;
        }
        code = k_code_all_group;
    }
    gvm_hmi_addr_group_choose_enter_from(k_self, code);
    return GVM_SCREEN_GROUP_CHOICE;
}

int32_t show_on_map() {
    // The centre is set before the map opens so that it starts at the point; without settings the
    // map opens all the same.
    if (gvm_settings* set = gvm_hmi_get_settings()) {
        set->map_centre_x = point().x;
        set->map_centre_y = point().y;
    }
    gvm_hmi_point_edit_map_enter_from(k_self, 0);
    return GVM_SCREEN_POINT_EDIT_MAP;
}

int32_t action(int button) {
    // The grid's start comes from the layout, so it cannot be a case label and is tested first.
    // With the first icon at button 11, button 14 stores icon 3 and the screen stays open.
    if (button >= first_icon() && button < first_icon() + icon_count()) {
        point().icon = button - first_icon();
        return k_self;
    }
    switch (button) {
        case GVM_POINT_EDIT_SAVE:
            return save();
        case GVM_POINT_EDIT_BACK:
            return gvm_hmi_goto_screen(k_self, s.caller);
        case GVM_POINT_EDIT_MAP:
            return gvm_hmi_return_to_map(k_self);
        case GVM_POINT_EDIT_NAME:
            return open_name_input(0, point().name);
        case GVM_POINT_EDIT_SOUND:
            gvm_hmi_addr_sound_enter_from(k_self, 0);
            return GVM_SCREEN_ADDR_SOUND;
        case GVM_POINT_EDIT_TEXT:
            return open_name_input(9, point().voice_text);
        case GVM_POINT_EDIT_SHOW:
            return show_on_map();
        default:
            return k_self;
    }
}

// A rectangle 2 pixels inside icon button i.
void mark_icon(int index, uint32_t colour, int slot) {
    const gvm_button* b = gvm_hmi_button(index);
    // A button spanning 100 to 140 gets a frame from 102 to 138; with no fill the icon stays
    // visible inside it.
    gvm_gdi_draw_rect(b->left + k_mark_inset, b->top + k_mark_inset, b->right - k_mark_inset,
                      b->bottom - k_mark_inset, k_mark_pen, colour, k_no_fill, slot);
}

// Writes the record's texts over the empty field buttons, so it has to run after the buttons are
// drawn.
void draw_fields(int slot) {
    const auto& L = layout();
    gvm_rect box = box_of(GVM_POINT_EDIT_NAME);
    const int flags = GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y;
    gvm_hmi_draw_text_in_box(flags, &box, point().name, L.field_colour, -1, L.field_size, slot);
    char16_t sound[GVM_ADDR_NAME_UNITS] = {};
    // Two sound values are not table indices: one shows the point's own name, the other shows the
    // name of sound 0 here because its text has a field of its own.
    if (point().sound == GVM_ADDR_SOUND_NAME)
        gvm_hmi_addr_copy_name(sound, point().name);
    else
        gvm_hmi_addr_sound_name(point().sound == GVM_ADDR_SOUND_TEXT ? 0 : point().sound, sound);
    box = box_of(GVM_POINT_EDIT_SOUND);
    gvm_hmi_draw_text_in_box(flags, &box, sound, L.field_colour, -1, L.field_size, slot);
    if (text_entry()) {
        char16_t text[GVM_ADDR_NAME_UNITS] = {};
        // Typed text is shown just while the sound is set to it; otherwise the field shows the
        // name of sound 0, even if the record still holds a text.
        if (point().sound == GVM_ADDR_SOUND_TEXT)
            gvm_hmi_addr_copy_name(text, point().voice_text);
        else
            gvm_hmi_addr_sound_name(0, text);
        box = box_of(GVM_POINT_EDIT_TEXT);
        gvm_hmi_draw_text_in_box(flags, &box, text, L.field_colour, -1, L.field_size, slot);
    }
}

// The position code in three pieces of three characters.
void draw_position_code(int slot) {
    const auto& L = layout();
    char code[16] = {};
    gvm_srch_map_to_position_code(point().x, point().y, code);
    // Cuts the code to its fixed length before it is converted.
    code[GVM_SRCH_POSITION_CODE_LENGTH] = 0;
    char16_t text[16] = {};
    gvm_sys_gbk_to_utf16(code, text);
    const int16_t xs[3] = {L.code1_x, L.code2_x, L.code3_x};
    const int16_t ys[3] = {L.code1_y, L.code2_y, L.code3_y};
    for (int i = 0; i < 3; ++i) {
        char16_t piece[4] = {};
        // The offsets are 0, 3 and 6; a piece has four units, three characters and the terminator.
        gvm_hmi_copy_text_piece(text, piece, 3, 3 * i);
        const gvm_rect box{xs[i], ys[i], xs[i] + L.code_width, ys[i] + L.code_height};
        gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, piece, L.field_colour, -1, L.code_size,
                                 slot);
    }
}

}  // namespace

// Without `clear`, fields not set here, such as the voice text and group, keep their old values.
// With it, `name` must not point into this record, which is wiped before the name is read.
void gvm_hmi_fill_edited_point(int32_t x, int32_t y, const char16_t* name, bool clear) {
    gvm_user_point& p = point();
    if (clear) p = {};
    p.x = x;
    p.y = y;
    if (name && name[0]) {
        gvm_hmi_addr_copy_name(p.name, name);
    } else {
        char16_t found[64] = {};
        gvm_hmi_point_to_name(x, y, found);
        gvm_hmi_addr_copy_name(p.name, found);
    }
    // -1 fails the draw's range test, so no icon is marked until one is chosen.
    p.icon = -1;
    p.sound = 0;
}

int32_t gvm_hmi_point_detail_caller() { return s.caller; }
// The bytes of the live record, not a copy: writing to them changes what is shown and saved.
uint8_t* gvm_hmi_edited_user_point() { return reinterpret_cast<uint8_t*>(&point()); }
int gvm_hmi_user_point_opened_for_edit() {
    return s.caller == GVM_SCREEN_ADDR_LIST && s.param == k_edit_param ? 1 : 0;
}
int gvm_hmi_edited_user_point_index() {
    // The book may still hold a selection while a new point is edited, so it is reported for an
    // edit only.
    return gvm_hmi_user_point_opened_for_edit() ? book().selected_entry : -1;
}

// Fills the button table from index 0 and returns how many buttons the screen uses, icon grid
// included. Input and drawing both work from the list set at the end.
int gvm_hmi_point_edit_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = layout();
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_POINT_EDIT_SAVE), L.save_x, L.save_y, 15456);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_POINT_EDIT_BACK), L.back_x, L.back_y, GVM_SKIN_PLACES_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_POINT_EDIT_MAP), L.map_x, L.map_y, GVM_SKIN_PLACES_MAP);
    // A disabled button that just holds the panel's rectangle; the draw paints the panel image
    // there itself.
    gvm_button* panel = gvm_hmi_button(GVM_POINT_EDIT_PANEL);
    panel->left = L.code_panel_x;
    panel->top = L.code_panel_y;
    panel->right = static_cast<int16_t>(L.code_panel_x + L.code_panel_width);
    panel->bottom = static_cast<int16_t>(L.code_panel_y + L.code_panel_height);
    panel->enabled = 0;
    panel->state = GVM_BUTTON_DISABLED;
    // The layout's category coordinates place the sound label and, below, the sound field.
    const struct {
        int index, x, y, image;
    } labels[3] = {{GVM_POINT_EDIT_NAME_LABEL, L.name_label_x, L.name_label_y, 9376},
                   {GVM_POINT_EDIT_SOUND_LABEL, L.category_label_x, L.category_label_y, 9384},
                   {GVM_POINT_EDIT_TEXT_LABEL, L.text_label_x, L.text_label_y, 9392}};
    for (const auto& l : labels) {
        gvm_button* b = gvm_hmi_button(l.index);
        gvm_hmi_place_skin_button(b, l.x, l.y, l.image, false);
        b->state = GVM_BUTTON_DISABLED;
    }
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_POINT_EDIT_NAME), L.name_field_x, L.name_field_y, 16136, false);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_POINT_EDIT_SOUND), L.category_field_x, L.category_field_y, 16136,
                              false);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_POINT_EDIT_TEXT), L.text_field_x, L.text_field_y, 16136, false);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_POINT_EDIT_SHOW), L.map_view_x, L.map_view_y, 10456);
    // Matches the field drawing, which leaves the voice text out, and the name input, which
    // refuses to open.
    if (!text_entry()) {
        gvm_hmi_button(GVM_POINT_EDIT_TEXT_LABEL)->enabled = 0;
        gvm_hmi_button(GVM_POINT_EDIT_TEXT)->enabled = 0;
    }
    // The first icon's size sets the cell size for the whole grid.
    const gvm_skin_image icon0 = gvm_hmi_skin_image(GVM_USER_POINT_ICON_FIRST);
    const auto& icons = gvm_hmi_skin_tables().user_point_icon;
    for (int k = 0; k < icon_count(); ++k) {
        // Cells fill row by row: with 5 columns, k = 7 is row 1, column 2. For icons 40 wide and a
        // gap of 10 its left edge is icon_x + 100.
        const int row = k / L.icon_columns, column = k % L.icon_columns;
        gvm_button* b = gvm_hmi_button(first_icon() + k);
        if (!b) break;
        b->left = static_cast<int16_t>(L.icon_x + column * (icon0.width + L.icon_gap_x));
        b->top = static_cast<int16_t>(L.icon_y + row * (icon0.height + L.icon_gap_y));
        b->right = static_cast<int16_t>(b->left + icon0.width);
        b->bottom = static_cast<int16_t>(b->top + icon0.height);
        // The layout may have more cells than there are icons; the extra ones take the first
        // image, which keeps the index inside the table.
        const uint32_t image = k < GVM_USER_POINT_ICONS ? icons[static_cast<size_t>(k)] : icons[0];
        // One image serves all four states, so focus and choice are shown by coloured frames
        // instead.
        gvm_hmi_set_button_images(b, image, image, image, image);
        b->enabled = 1;
        b->state = GVM_BUTTON_NORMAL;
    }
    const int count = first_icon() + icon_count();
    s.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    return count;
}

void gvm_hmi_point_edit_enter() {
    gvm_hmi_point_edit_layout();
    s.focus = GVM_POINT_EDIT_BACK;
}

void gvm_hmi_point_edit_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    s.caller = caller;
    s.param = param;
    s.pressed = -1;
    gvm_hmi_point_edit_enter();
}

// Redoes the buttons but leaves the focus and the record alone, so a name or sound set on another
// screen is kept.
void gvm_hmi_point_edit_resume(int32_t) { gvm_hmi_point_edit_layout(); }

int32_t gvm_hmi_point_edit_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    gvm_button_screen_choices c;
    c.first_entry = GVM_POINT_EDIT_MAP;
    c.back_button = GVM_POINT_EDIT_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    // The handler gets pointers to this screen's list, focus and pressed button, so their state
    // lasts from one event to the next.
    return gvm_hmi_button_screen_input({k_self, &s.list, &s.focus, &s.pressed}, c, action, ev);
}

// The record argument is unused, which is why the redraw callback can pass null.
void gvm_hmi_point_edit_draw(const gvm_screen*) {
    if (!s.list.first) gvm_hmi_point_edit_layout();
    // Set for this one pass and reset at the end; an early return in between would leave it on.
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    const auto& L = layout();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_POINT_EDIT_TITLE).handle, slot);
    // The buttons before the icon grid, with the focus when one is set.
    gvm_button_list fixed{static_cast<int16_t>(first_icon()), gvm_hmi_button(0)};
    if (s.focus >= 0 && s.focus < first_icon()) gvm_hmi_set_focus(&fixed, s.focus, slot);
    gvm_hmi_draw_buttons(&fixed);
    gvm_skin_image panel = gvm_hmi_skin_image(9400);
    // The layout's size replaces the image's own, so the picture fits the panel's rectangle.
    panel.width = L.code_panel_width;
    panel.height = L.code_panel_height;
    gvm_hmi_draw_overlay_image(panel, L.code_panel_x, L.code_panel_y, slot);
    const gvm_skin_image icon0 = gvm_hmi_skin_image(GVM_USER_POINT_ICON_FIRST);
    for (int k = 0; k < icon_count(); ++k) {
        const gvm_button* b = gvm_hmi_button(first_icon() + k);
        gvm_skin_image icon = icon0;
        // Takes the cell's own picture but keeps the first icon's size, the same one the layout
        // used.
        icon.handle = b->images[0];
        gvm_hmi_draw_overlay_image(icon, b->left, b->top, slot);
    }
    if (s.focus >= first_icon() && s.focus < first_icon() + icon_count()) mark_icon(s.focus, k_yellow, slot);
    draw_fields(slot);
    // Drawn after the yellow focus frame with the same rectangle and pen, so red wins when the
    // focused icon is also the chosen one.
    if (point().icon >= 0 && point().icon < icon_count()) mark_icon(first_icon() + point().icon, k_red, slot);
    draw_position_code(slot);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

// The screen has no list, so the selected row is -1 and the row counts are 0.
gvm_places_view gvm_hmi_point_edit_view() { return {s.caller, s.param, s.focus, -1, 0, 0}; }
