// The group choice 680600: a paged list of the address groups.  After the
// point edit's save the user picks the new entry's group ("全部" is not
// offered); the destination list picks its group filter ("全部" first).
#include <algorithm>
#include <cstring>

#include "engine/base/raster/gdi.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_images.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Shows the address groups a page at a time and turns a pressed row into the address book's
// current group. build_items fills s.items from the group table, s.first says which item heads the
// page, and rows, arrows and scroll bar are all derived from these. The caller decides the outcome
// of a press: the destination list gets a filter, while other callers have the group written into
// the selected entry and saved. Whenever the items or s.first change, recompute and update_arrows
// must follow, and both need the buttons laid out.
constexpr int32_t k_self = GVM_SCREEN_GROUP_CHOICE;
constexpr int32_t k_after_point_edit = 3, k_after_list_add = 40;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});
// The row images: normal, focused, pressed; then the chosen row's three.
constexpr int k_row_images = 9168, k_chosen_row_images = 9192;
constexpr int k_page_up_images = 8464, k_page_down_images = 8496;

struct screen_state {
    gvm_button_list list{0, nullptr};
    int focus = -1;
    int pressed = -1;
    int32_t caller = 0;
    int32_t param = 0;
    // The groups on offer. Their positions differ from the group table's when the first group is
    // left out, so a table index has to be looked up by id.
    gvm_addr_group items[GVM_ADDR_GROUPS_MAX] = {};
    int item_count = 0;
    // Index of the item in the page's top row, not a page number.
    int16_t first = 0;
    int page_row = 0;
    // Index into items of the row drawn with the chosen images, or -1 for none.
    int chosen = -1;
    int pages = 1;
    int thumb_length = 0;
};
screen_state s;
uint16_t g_all_groups = 0;

gvm_address_book_state& book() { return gvm_hmi_addr_state(); }
const auto& layout() { return gvm_hmi_layout_set().GroupChoiceLayout; }
// At least 1, because the page count and the thumb position divide by it.
int rows() { return std::max<int>(layout().rows, 1); }
int first_row() { return layout().first_row_button; }
bool from_dest_list() { return s.caller == GVM_SCREEN_DEST_LIST; }

void draw_now() { gvm_hmi_group_choice_draw(nullptr); }

// Table entry 0 is offered to the destination list only. For other callers table entry 3 becomes
// items[2]; an entry that cannot be read is passed over and its place reused.
void build_items() {
    const int skip = from_dest_list() ? 0 : 1;
    s.item_count = 0;
    for (int i = skip; i < gvm_hmi_addr_group_count() && s.item_count < GVM_ADDR_GROUPS_MAX; ++i)
        if (gvm_hmi_addr_group(i, &s.items[s.item_count])) ++s.item_count;
    // The list may have become shorter since the last visit, so a selection or page start beyond
    // its end is dropped.
    if (s.chosen >= s.item_count) s.chosen = -1;
    if (s.first >= s.item_count) s.first = 0;
}

// The scroll bar's track: from the page-up key's foot to the page-down
// key's head.
struct bar {
    int x, top, bottom, width;
};
bar track() {
    const gvm_button* up = gvm_hmi_button(GVM_GROUP_CHOICE_UP);
    const gvm_button* down = gvm_hmi_button(GVM_GROUP_CHOICE_DOWN);
    return {layout().track_x, up->bottom, down->top, layout().track_width};
}

void recompute() {
    const int n = std::max(s.item_count, 1);
    // Rounds up: 12 items in 5 rows give (5 + 12 - 1) / 5 = 3 pages.
    s.pages = (rows() + s.item_count - 1) / rows();
    const int length = std::max(track().bottom - track().top, 0);
    // The thumb's share of the track is the share of items on one page: 200 pixels with 5 rows and
    // 12 items give 200 * 5 / 12 = 83. A single page fills the track.
    s.thumb_length = s.pages > 1 ? length * rows() / n : length;
}

void set_arrow(int index, bool off) {
    gvm_button* b = gvm_hmi_button(index);
    // A key being pressed keeps its pressed face; its state is settled by a later call.
    if (b->state == GVM_BUTTON_PRESSED) return;
    b->state = off ? GVM_BUTTON_DISABLED : GVM_BUTTON_NORMAL;
}

void update_arrows() {
    set_arrow(GVM_GROUP_CHOICE_UP, s.first == 0);
    // The down key goes off once the page reaches the last item: with 5 rows and 12 items that is
    // at first = 10, not at 5.
    set_arrow(GVM_GROUP_CHOICE_DOWN, s.first + rows() >= s.item_count);
}

// Row k of the page: its item becomes the current group.
bool pick(int k) {
    // Sets the address book's group but leaves s.chosen alone, since page calls this too. A row
    // beyond the last item changes nothing and returns false.
    const int i = s.first + k;
    if (k < 0 || i >= s.item_count) return false;
    s.page_row = k;
    const int table_index = gvm_hmi_addr_group_index_of(s.items[i].id);
    if (from_dest_list()) {
        // Row 0 of the destination list stands for all groups, so the flag goes to 1 and the index
        // to 0; any other row clears the flag.
        g_all_groups = i == 0 ? 1 : 0;
        book().current_group_index = static_cast<int16_t>(i == 0 ? 0 : table_index);
    } else {
        // The offered list leaves "全部" out: the table's index is kept.
        book().current_group_index = static_cast<int16_t>(table_index);
    }
    book().current_group = s.items[i];
    gvm_hmi_button(first_row() + k)->state = GVM_BUTTON_FOCUSED;
    return true;
}

// For the destination list the pick itself is the result. Otherwise the group goes into both the
// edited point and the stored entry, and s.param then tells where to go; a param other than the
// two known ones stays here.
int32_t chosen_row(int k) {
    if (!pick(k)) return k_self;
    const int i = s.first + k;
    s.chosen = i;
    if (from_dest_list()) return gvm_hmi_goto_screen(k_self, GVM_SCREEN_DEST_LIST);
    gvm_hmi_addr_map_changed();
    const uint16_t id = static_cast<uint16_t>(s.items[i].id);
    book().edited.group = id;
    gvm_user_point e;
    // The entry is read, changed and put back whole, so its other fields survive; if it cannot be
    // read, only the edited point has the new group.
    if (gvm_hmi_addr_entry(book().selected_entry, &e)) {
        e.group = id;
        gvm_hmi_put_addr_entry(book().selected_entry, e);
    }
    gvm_hmi_screens_save(GVM_SAVE_ADDR_ENTRIES);
    gvm_hmi_screens_save(GVM_SAVE_ADDR_GROUPS);
    if (s.param == k_after_point_edit) return gvm_hmi_goto_screen(k_self, gvm_hmi_point_detail_caller());
    if (s.param == k_after_list_add) {
        // Adding from the list ends here, so the current group set by pick is cleared again before
        // the address list opens.
        book().add_in_progress = 0;
        book().current_group = {};
        book().current_group_index = 0;
        gvm_hmi_addr_list_enter_from(k_self, 0);
        return GVM_SCREEN_ADDR_LIST;
    }
    return k_self;
}

// Moves by a full page: 12 items in 5 rows start at 0, 5 and 10, and going up from 3 stops at 0.
// When a pen-down counts as a tap, the start does not move here, but the top row is still picked.
void page(int step) {
    const bool held_keys = gvm_hmi_config().pen_down_is_tap != 0;
    if (!held_keys) {
        if (step < 0 && s.first != 0) s.first = static_cast<int16_t>(std::max(s.first - rows(), 0));
        if (step > 0 && s.first + rows() < s.item_count) s.first = static_cast<int16_t>(s.first + rows());
    }
    pick(0);
    recompute();
    update_arrows();
}

int32_t action(int button) {
    // The rows are tested ahead of the switch because their button numbers come from the layout at
    // run time and cannot be case labels.
    if (button >= first_row() && button < first_row() + rows()) return chosen_row(button - first_row());
    switch (button) {
        case GVM_GROUP_CHOICE_BACK:
            gvm_3d_request_transition(6);
            return gvm_hmi_goto_screen(k_self, s.caller);
        case GVM_GROUP_CHOICE_MAP:
            gvm_3d_request_transition(3);
            return gvm_hmi_return_to_map(k_self);
        case GVM_GROUP_CHOICE_UP:
            page(-1);
            return k_self;
        case GVM_GROUP_CHOICE_DOWN:
            page(1);
            return k_self;
        default:
            return k_self;
    }
}

int thumb_top() {
    const bar t = track();
    // One page moves the thumb by its own length: track top 100, thumb 83, 5 rows and first = 5
    // give 100 + 5 * 83 / 5 = 183.
    return t.top + s.first * s.thumb_length / rows();
}

void draw_bar(int slot) {
    const auto& L = layout();
    const bar t = track();
    if (t.bottom <= t.top) return;
    // Halves each colour channel. The mask drops the bit a channel shifts into its neighbour:
    // 0x018000 becomes 0x00C000 and then 0x004000.
    const uint32_t edge = (L.track_colour >> 1) & 0x007F7F7Fu;
    gvm_gdi_draw_rect(t.x, t.top, t.x + t.width - 1, t.bottom - 1, 1, edge, L.track_colour, slot);
    int top = thumb_top();
    int bottom = top + s.thumb_length;
    // The last page snaps the thumb to the track's end. On a track from 100 to 300 with first = 10
    // and thumb 83, the raw span 266 to 349 becomes 217 to 300.
    if (bottom > t.bottom || s.first + rows() >= s.item_count) {
        bottom = t.bottom;
        top = std::max(t.top, bottom - s.thumb_length);
    }
    gvm_gdi_draw_rect(t.x + 1, top, t.x + t.width - 2, bottom - 1, 0, L.thumb_colour, L.thumb_colour, slot);
}

}  // namespace

// Written by a pick made for the destination list; picks for other callers leave it unchanged.
uint16_t& gvm_hmi_dest_list_all_groups() { return g_all_groups; }

int gvm_hmi_group_choice_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = layout();
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_GROUP_CHOICE_BACK), L.back_x, L.back_y, GVM_SKIN_PLACES_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_GROUP_CHOICE_MAP), L.map_x, L.map_y, GVM_SKIN_PLACES_MAP);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_GROUP_CHOICE_UP), L.page_up_x, L.page_up_y, k_page_up_images);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_GROUP_CHOICE_DOWN), L.page_down_x, L.page_down_y,
                              k_page_down_images);
    const gvm_skin_image row = gvm_hmi_skin_image(k_row_images);
    for (int k = 0; k < rows(); ++k) {
        gvm_button* b = gvm_hmi_button(first_row() + k);
        if (!b) break;
        // Row tops are one image height plus the gap apart: height 40 and gap 2 put row 3 at row_y
        // + 126.
        gvm_hmi_place_skin_button(b, L.row_x, L.row_y + k * (row.height + L.row_gap), k_row_images, false);
    }
    const int count = first_row() + rows();
    s.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    return count;
}

void gvm_hmi_group_choice_enter() {
    gvm_hmi_group_choice_layout();
    gvm_hmi_button(GVM_GROUP_CHOICE_DOWN)->state =
        s.item_count > rows() ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED;
    recompute();
    update_arrows();
}

void gvm_hmi_addr_group_choose_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    s.caller = caller;
    s.param = param;
    s.pressed = -1;
    // Needs s.caller already stored, because the caller decides whether the first group is
    // offered.
    build_items();
    gvm_hmi_group_choice_enter();
    if (!from_dest_list()) {
        s.chosen = -1;
        s.first = 0;
        s.page_row = 0;
    } else if (param == 1) {
        // Param 1 starts with the first row chosen. With another param the destination list keeps
        // its earlier choice and page, as far as they still fit the list.
        s.first = 0;
        s.chosen = 0;
    }
    s.focus = GVM_GROUP_CHOICE_BACK;
    recompute();
    // The arrows set on entry used the old page start, so they are worked out again.
    update_arrows();
}

// The groups may have changed while another screen was up, so the items are rebuilt; caller, param
// and focus stay.
void gvm_hmi_group_choice_resume(int32_t) {
    build_items();
    gvm_hmi_group_choice_layout();
    recompute();
    update_arrows();
}

int32_t gvm_hmi_group_choice_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    if (ev->type == GVM_INPUT_KEY && ev->key >= 2 && ev->key <= 9) {
        int16_t focus = static_cast<int16_t>(s.focus);
        // The scroll helper takes a 16-bit focus, hence the local copy, which is stored back only
        // if the key was used. Unused keys go on to the button handler below.
        if (gvm_hmi_key_scroll_group(first_row(), rows(), s.item_count, &focus, &s.first, ev, &s.list)) {
            s.focus = focus;
            recompute();
            update_arrows();
            return k_self;
        }
    }
    if (ev->type == GVM_INPUT_PEN_DOWN) {
        const bar t = track();
        int32_t top = thumb_top(), bottom = top + s.thumb_length;
        const int arrow = gvm_hmi_skin_image(k_page_up_images).height;
        int16_t focus = static_cast<int16_t>(s.focus);
        const int hit = gvm_hmi_scrollbar_hit_test(ev, t.x, t.width, t.top, t.bottom, top, bottom, 0);
        // Hits 0 to 2 belong to the scroll bar, which then tracks the pen and redraws through
        // draw_now; other hits fall through to the buttons.
        if (hit >= 0 && hit <= 2) {
            gvm_hmi_track_scrollbar(&focus, first_row(), ev, t.x, t.width, t.top, t.bottom, &top, &bottom, arrow,
                                    rows(), s.item_count, &s.first, draw_now);
            s.focus = focus;
            recompute();
            update_arrows();
            return k_self;
        }
    }
    gvm_button_screen_choices c;
    c.first_entry = GVM_GROUP_CHOICE_UP;
    c.back_button = GVM_GROUP_CHOICE_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_self, &s.list, &s.focus, &s.pressed}, c, action, ev);
}

void gvm_hmi_group_choice_draw(const gvm_screen*) {
    if (!s.list.first) gvm_hmi_group_choice_layout();
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    const auto& L = layout();
    const gvm_skin_image normal = gvm_hmi_skin_image(k_row_images);
    for (int k = 0; k < rows(); ++k) {
        const int index = first_row() + k;
        gvm_button* b = gvm_hmi_button(index);
        const int i = s.first + k;
        // A last page can be part empty: with 12 items, 5 rows and first = 10, rows 0 and 1 are
        // live and rows 2 to 4 are switched off. Rows that were off are revived when a fuller page
        // returns.
        if (i >= s.item_count) {
            b->state = GVM_BUTTON_DISABLED;
            b->enabled = 0;
            continue;
        }
        b->enabled = 1;
        if (b->state == GVM_BUTTON_DISABLED) b->state = GVM_BUTTON_NORMAL;
        const auto img = [](int at) { return gvm_hmi_skin_image(at).handle; };
        // Focused and pressed images sit 8 and 16 after the normal one in both sets; the second
        // argument selects the chosen set.
        gvm_hmi_button_set_images(index, i == s.chosen ? 1 : 0, normal.handle, img(k_row_images + 8),
                                  img(k_row_images + 16), img(k_chosen_row_images), img(k_chosen_row_images + 8),
                                  img(k_chosen_row_images + 16));
    }
    if (s.focus >= 0) gvm_hmi_set_focus(&s.list, s.focus, slot);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_GROUP_CHOICE_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    draw_bar(slot);
    gvm_hmi_draw_buttons(&s.list);
    // Names go on after the buttons, which would otherwise cover them, and stop at the last item.
    for (int k = 0; k < rows() && s.first + k < s.item_count; ++k) {
        const gvm_button* b = gvm_hmi_button(first_row() + k);
        const gvm_rect box{b->left + L.row_text_x, b->top + L.row_text_y, b->right, b->bottom};
        gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, s.items[s.first + k].name,
                                 L.row_text_colour, -1, L.row_text_size, slot);
    }
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_places_view gvm_hmi_group_choice_view() {
    return {s.caller, s.param, s.focus, s.chosen, s.item_count, s.first};
}

// The length from the latest recompute, not worked out afresh here.
int gvm_hmi_group_choice_thumb_length() { return s.thumb_length; }
