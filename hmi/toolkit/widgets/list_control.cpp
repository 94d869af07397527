// The list control: its seven styles, creation and layout into the shared
// button array, contents and paging, button and key input, drawing of the
// track, thumb and row texts.  The bar's hit codes and press-and-hold loops
// are in scroll_bar.cpp.
#include "hmi/toolkit/widgets/list_control.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/base/raster/gdi.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/kept_images.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// The styles: default, 1..5, user data.
constexpr int k_user_data = 6;
// Lists hold pointers into this array, so rebuilding the styles in place also reaches lists
// created earlier.
std::array<gvm_list_geometry, 7> g_styles{};
bool g_styles_built = false;

// How a style is made from the skin: the image giving the arrow size, the
// arrow group (eight images: up normal, pressed, focused, disabled, then
// down), the row group (six: normal, pressed, marked normal, unused,
// focused, marked pressed) and the track and thumb width.
enum class bar_width { arrow, arrow_less_1, arrow_group };
// The offsets are skin record offsets. Arrow size and arrow images are separate because styles 4
// and 5 take them from different records.
struct style_source {
    int arrow_size, arrow_group, row_group;
    bar_width width;
};
// The position is the style number, so the order must match the indexes used with g_styles.
constexpr style_source k_sources[7] = {
    {12624, 12624, 12688, bar_width::arrow},      // default
    {12624, 12624, 13448, bar_width::arrow},      // 1
    {8464, 8464, 8528, bar_width::arrow},         // 2
    {8464, 8464, 9168, bar_width::arrow_less_1},  // 3
    {12624, 8464, 6192, bar_width::arrow_group},  // 4
    {12624, 8464, 5448, bar_width::arrow_group},  // 5
    {8464, 8464, 8960, bar_width::arrow},         // user data
};

uint32_t handle(int offset) { return gvm_hmi_skin_image(offset).handle; }

gvm_list_geometry make_style(const style_source& s) {
    const auto& L = gvm_hmi_layout_set().ListStyleLayout;
    gvm_list_geometry g{};
    const gvm_skin_image size = gvm_hmi_skin_image(s.arrow_size);
    g.arrow_width = size.width;
    g.arrow_height = size.height;
    const int a = s.arrow_group;
    // Records lie 8 apart. The pressed and focused images change places on the way, giving normal,
    // focused, pressed, disabled. For the default style, up becomes 12624, 12640, 12632, 12648 and
    // down starts at 12656.
    const uint32_t up[4] = {handle(a), handle(a + 16), handle(a + 8), handle(a + 24)};
    const uint32_t down[4] = {handle(a + 32), handle(a + 48), handle(a + 40), handle(a + 56)};
    std::copy(std::begin(up), std::end(up), g.up_images);
    std::copy(std::begin(down), std::end(down), g.down_images);
    const int r = s.row_group;
    const uint32_t rows[3] = {handle(r), handle(r + 32), handle(r + 8)};
    // The focused image at r + 32 is shared with the unmarked set, so a focused row looks the same
    // whether it is marked or not.
    const uint32_t marked[3] = {handle(r + 16), handle(r + 32), handle(r + 40)};
    std::copy(std::begin(rows), std::end(rows), g.row_images);
    std::copy(std::begin(marked), std::end(marked), g.marked_images);
    const gvm_skin_image row = gvm_hmi_skin_image(r);
    g.row_width = row.width;
    g.row_height = row.height;
    // The width starts from the size image; the arrow_group kind replaces it with the width of the
    // arrow actually drawn.
    int width = g.arrow_width;
    if (s.width == bar_width::arrow_less_1) width = g.arrow_width - 1;
    if (s.width == bar_width::arrow_group) width = gvm_hmi_skin_image(a).width;
    g.track_width = width;
    g.thumb_width = width;
    g.track_colour = L.track_colour;
    g.thumb_colour = L.thumb_colour;
    g.text_colour = L.text_colour;
    g.text_size = L.text_size;
    return g;
}

gvm_button* button(int index) { return gvm_hmi_button(index); }

void set_state(int index, uint8_t state) {
    if (gvm_button* b = button(index)) b->state = state;
}

// With 8 items and the fifth index on top, rows 0 to 2 have items (5, 6, 7) and row 3 has none.
bool has_item(const gvm_list& l, int r) { return l.item_count >= 1 && l.first_visible + r < l.item_count; }

// Every visible row: normal with an item, disabled without; a press or a
// focus is dropped.
void reset_rows(const gvm_list& l) {
    // Row buttons follow the two arrows, hence first_button + 2. Unlike gvm_hmi_list_update_states
    // this overwrites pressed and focused states, and it depends on first_visible being up to
    // date.
    for (int r = 0; r < l.visible_rows && r < l.rows_per_page; ++r)
        set_state(l.first_button + 2 + r, has_item(l, r) ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED);
}

// The top row of row r.  A list with one row per page and no row span, or
// with one visible row, has its row at the top (nothing to spread).
int row_top(const gvm_list& l, int r) {
    const int h = l.geometry ? l.geometry->row_height : 0;
    if (l.visible_rows == 1) return l.y;
    // Without a row span the full page is spread over the list height; with one, the visible rows
    // are spread over the span.
    if (l.row_span == 0) {
        if (l.rows_per_page <= 1) return l.y;
        // The height left over is shared out between the rows. Four rows of 44 in 200 leave 24, so
        // they start at 0, 52, 104 and 156, and the last ends flush. Multiplying before dividing
        // keeps rounding from adding up. The test above avoids a zero divisor.
        return l.y + r * h + ((l.height - l.rows_per_page * h) * r) / (l.rows_per_page - 1);
    }
    if (l.visible_rows <= 1) return l.y + r * h;
    return l.y + r * h + ((l.row_span - l.visible_rows * h) * r) / (l.visible_rows - 1);
}

void place(gvm_button* b, int x, int y, int w, int h) {
    b->left = static_cast<int16_t>(x);
    b->top = static_cast<int16_t>(y);
    // Right and bottom are the last pixels inside, hence the - 1.
    b->right = static_cast<int16_t>(x + w - 1);
    b->bottom = static_cast<int16_t>(y + h - 1);
}

// The arrow and row images a list redraws on every frame stay unpacked
// from their first draw to the next skin load.
void keep_images(const gvm_list_geometry& g) {
    for (const uint32_t h : g.up_images) gvm_hmi_keep_image_unpacked(h, g.arrow_width, g.arrow_height);
    for (const uint32_t h : g.down_images) gvm_hmi_keep_image_unpacked(h, g.arrow_width, g.arrow_height);
    for (const uint32_t h : g.row_images) gvm_hmi_keep_image_unpacked(h, g.row_width, g.row_height);
    for (const uint32_t h : g.marked_images) gvm_hmi_keep_image_unpacked(h, g.row_width, g.row_height);
}

// Decides whether a focused row's text is drawn cut instead of as a marquee.
bool is_track_list(int32_t screen) {
    return std::find(std::begin(GVM_TRACK_LIST_SCREENS), std::end(GVM_TRACK_LIST_SCREENS), screen) !=
           std::end(GVM_TRACK_LIST_SCREENS);
}

// Resolution classes whose row text box ends 12 pixels short.
bool short_text_box() {
    const int c = gvm_hmi_resolution_class();
    return c == 4 || c == 5;
}

}  // namespace

// ---- styles ----------------------------------------------------------------

void gvm_hmi_list_build_styles() {
    // Image handles, sizes and layout colours are copied from the skin and layout at this moment
    // and stay as they are until the next call.
    g_styles_built = true;
    for (size_t i = 0; i < g_styles.size(); ++i) g_styles[i] = make_style(k_sources[i]);
}

int gvm_hmi_list_styles_built() { return g_styles_built ? 1 : 0; }

// Numbers outside 1 to 5 give the default style; the user data style has its own accessor.
gvm_list_geometry* gvm_hmi_list_get_style(int n) {
    return n >= 1 && n <= 5 ? &g_styles[static_cast<size_t>(n)] : &g_styles[0];
}
gvm_list_geometry* gvm_hmi_list_default_style() { return &g_styles[0]; }
gvm_list_geometry* gvm_hmi_list_user_data_style() { return &g_styles[k_user_data]; }
gvm_list_geometry* gvm_hmi_list_entry_style() { return gvm_hmi_is_portrait() ? &g_styles[0] : &g_styles[1]; }

// ---- creation and placement -------------------------------------------------

int gvm_hmi_list_create(gvm_list* list, int x, int y, int width, int height, int arrow_side, int rows_per_page) {
    if (!g_styles_built) gvm_hmi_list_build_styles();
    return gvm_hmi_list_create_styled(list, x, y, width, height, arrow_side, rows_per_page, &g_styles[0]);
}

int gvm_hmi_list_create_styled(gvm_list* list, int x, int y, int width, int height, int arrow_side, int rows_per_page,
                               gvm_list_geometry* geometry) {
    if (!list) return -1;
    if (g_styles_built && rows_per_page < 1) {
        list->rows_per_page = -1;
        return -1;
    }
    // Building on first use means a style pointer obtained earlier points to filled data by the
    // time the list is laid out.
    if (!g_styles_built) gvm_hmi_list_build_styles();
    *list = gvm_list{};
    // The record has just been reset, so offsets, callbacks and item count must be set after
    // creation. The style is kept as a pointer and has to outlive the list.
    list->geometry = geometry;
    list->x = x;
    list->y = y;
    list->width = width;
    list->height = height;
    list->arrow_side = arrow_side;
    list->rows_per_page = rows_per_page;
    // A new list shows its full page; gvm_hmi_list_set_rows can narrow it later.
    list->visible_rows = rows_per_page;
    list->text_align = GVM_LIST_TEXT_CENTRE_X | GVM_LIST_TEXT_CENTRE_Y;
    return 0;
}

// The arrow offsets take effect at the next layout, the text offset at the next drawing of the row
// texts.
void gvm_hmi_list_set_offsets(gvm_list* list, int text_x_offset, int up_arrow_y_offset, int down_arrow_y_offset) {
    if (!list) return;
    list->text_x_offset = text_x_offset;
    list->up_arrow_y_offset = up_arrow_y_offset;
    list->down_arrow_y_offset = down_arrow_y_offset;
}

void gvm_hmi_list_set_text_align(gvm_list* list, int flags) {
    if (list) list->text_align = flags;
}

// Each callback may be null: without row_text no texts are drawn, without row_pressed a row press
// is just reported as used, and without row_marked no row is shown marked.
void gvm_hmi_list_set_callbacks(gvm_list* list, gvm_list_row_text_fn row_text, gvm_list_row_pressed_fn row_pressed,
                                gvm_list_row_marked_fn row_marked) {
    if (!list) return;
    list->row_text = row_text;
    list->row_pressed = row_pressed;
    list->row_marked = row_marked;
}

// Takes the up arrow at first_button, the down arrow after it, then one button per row of the
// page. Returns the next free index: from 10 with 5 rows, 17.
int gvm_hmi_list_layout(gvm_list* list, int first_button) {
    if (!list || !list->geometry) return first_button;
    gvm_list& l = *list;
    const gvm_list_geometry& g = *l.geometry;
    l.first_button = first_button;
    keep_images(g);
    const int b = first_button;
    // A non-zero arrow_side puts the arrows at the left edge and the rows against the right one;
    // zero does the reverse.
    const int arrow_x = l.arrow_side != 0 ? l.x : l.x + l.width - g.arrow_width;
    const uint8_t arrows_enabled = l.visible_rows != 0 ? 1 : 0;
    if (gvm_button* up = button(b)) {
        place(up, arrow_x, l.y + l.up_arrow_y_offset, g.arrow_width, g.arrow_height);
        up->enabled = arrows_enabled;
        up->state = GVM_BUTTON_NORMAL;
        gvm_hmi_set_button_images(up, g.up_images[0], g.up_images[1], g.up_images[2], g.up_images[3]);
        up->always_redraw = 1;
    }
    const int row_x = l.arrow_side != 0 ? l.x + l.width - g.row_width : l.x;
    // Runs over the whole page, not just the visible rows, so the number of buttons taken stays
    // the same when fewer rows are shown.
    for (int r = 0; r < l.rows_per_page; ++r) {
        gvm_button* row = button(b + 2 + r);
        if (!row) break;
        place(row, row_x, row_top(l, r), g.row_width, g.row_height);
        row->enabled = r < l.visible_rows ? 1 : 0;
        row->state = GVM_BUTTON_NORMAL;
        // These row images hold until gvm_hmi_list_draw, which chooses between the plain and
        // marked sets.
        gvm_hmi_set_button_images(row, g.row_images[0], g.row_images[2], g.row_images[2], 0);
        row->always_redraw = 1;
    }
    if (gvm_button* down = button(b + 1)) {
        // Its bottom lines up with the last visible row's (the first row's
        // when none is visible).
        const int last = std::max(l.visible_rows - 1, 0);
        // With the last row's top at 166, row height 44 and arrow height 30, y is 180 and both end
        // at 209.
        const int y = row_top(l, last) + g.row_height - g.arrow_height + l.down_arrow_y_offset;
        place(down, arrow_x, y, g.arrow_width, g.arrow_height);
        down->enabled = arrows_enabled;
        down->state = GVM_BUTTON_NORMAL;
        gvm_hmi_set_button_images(down, g.down_images[0], g.down_images[1], g.down_images[2], g.down_images[3]);
        down->always_redraw = 1;
    }
    // Comes last because the states set above ignore the contents; this disables rows without an
    // item and arrows with nowhere to go.
    gvm_hmi_list_update_states(list);
    return b + l.rows_per_page + 2;
}

int gvm_hmi_list_move(gvm_list* list, int x, int y, int width, int height, int arrow_side) {
    if (!list) return -1;
    list->x = x;
    list->y = y;
    list->width = width;
    list->height = height;
    list->arrow_side = arrow_side;
    // Uses the same first button again, so the list keeps its place in the shared array.
    return gvm_hmi_list_layout(list, list->first_button);
}

int gvm_hmi_list_place(gvm_list* list, int x, int y, int width, int height, int arrow_side,
                       gvm_list_geometry* geometry) {
    if (!list) return -1;
    list->geometry = geometry;
    return gvm_hmi_list_move(list, x, y, width, height, arrow_side);
}

// The layout runs again because row positions, enabled flags and the down arrow depend on both
// values.
int gvm_hmi_list_set_rows(gvm_list* list, int visible_rows, int row_span) {
    if (!list) return 0;
    list->visible_rows = visible_rows;
    list->row_span = row_span;
    gvm_hmi_list_layout(list, list->first_button);
    // Tells whether the page is shown in part: with 6 rows per page, 4 visible rows give 1 and 6
    // give 0.
    return visible_rows >= 0 && visible_rows < list->rows_per_page ? 1 : 0;
}

// ---- contents and position ------------------------------------------------------

void gvm_hmi_list_set_count(gvm_list* list, int n) {
    if (!list) return;
    list->item_count = n;
    // New contents start at the top, so a wanted position has to be set after the count.
    list->first_visible = 0;
    gvm_hmi_list_update_states(list);
}

// A negative item is stored as -1, a position at which drawing and paging up do nothing. Button
// states are not refreshed here.
int gvm_hmi_list_set_top(gvm_list* list, int item) {
    if (!list) return 0;
    if (item > list->item_count)
        item = list->item_count - 1;
    else if (item < 0)
        item = -1;
    list->first_visible = item;
    return 0;
}

int gvm_hmi_list_scroll_to_item(gvm_list* list, int item) {
    if (!list || item <= 0 || item >= list->item_count || list->visible_rows < 1) return 0;
    // Goes to the start of the page holding the item: item 13 with 5 visible rows gives 13 / 5 * 5
    // = 10.
    list->first_visible = (item / list->visible_rows) * list->visible_rows;
    return 1;
}

int gvm_hmi_list_scroll_to_item_entry(gvm_list* list, int item) { return gvm_hmi_list_scroll_to_item(list, item); }

// Derives arrow and row states from count, position and visible rows. Layout, a new count and each
// draw call it, so it must be harmless to repeat.
int gvm_hmi_list_update_states(gvm_list* list) {
    if (!list) return 0;
    const gvm_list& l = *list;
    const int b = l.first_button;
    const int C = l.item_count, F = l.first_visible, V = l.visible_rows;
    // Pressed and focused buttons are spared, otherwise a redraw during a press or after a key
    // move would wipe that state.
    auto busy = [](const gvm_button* x) { return x->state == GVM_BUTTON_PRESSED || x->state == GVM_BUTTON_FOCUSED; };
    if (gvm_button* up = button(b); up && (V <= 0 || (up->enabled != 0 && !busy(up))))
        up->state = C > 0 && F >= 1 ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED;
    if (gvm_button* down = button(b + 1)) {
        // Down is usable while items remain below the page: with 12 items and 5 rows, position 5
        // gives 10 < 12, normal, and position 10 gives 15, disabled.
        if (V >= 1 && down->enabled != 0 && !busy(down))
            down->state = C > 0 && F + V < C ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED;
        if (V < 1) down->enabled = 0;
    }
    for (int r = 0; r < l.rows_per_page; ++r) {
        gvm_button* row = button(b + 2 + r);
        if (!row) break;
        // Rows past the visible ones are switched off altogether, while a visible row without an
        // item stays enabled in the disabled state.
        if (r >= V) {
            row->enabled = 0;
            continue;
        }
        row->enabled = 1;
        if (busy(row)) continue;
        row->state = has_item(l, r) ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED;
    }
    return l.rows_per_page;
}

// In the single-event touch mode the page operations rework the states
// only: the item shown stays.
int gvm_hmi_list_page_up(gvm_list* list) {
    if (!list || list->item_count < 1 || list->first_visible < 0) return 0;
    int f = list->first_visible;
    // The last step up may be shorter than a page: from position 3 with 5 rows it stops at 0.
    if (gvm_hmi_config().pen_down_is_tap == 0) f = std::max(f - list->visible_rows, 0);
    list->first_visible = f;
    // Needs the new first_visible, as it decides which rows have an item.
    reset_rows(*list);
    gvm_hmi_list_set_top(list, f);
    return 1;
}

int gvm_hmi_list_page_down(gvm_list* list) {
    // Refused once the last item is in view. Steps are whole pages, so the last page may be partly
    // empty: 12 items with 5 rows go 0, 5, 10.
    if (!list || list->item_count < 1 || list->first_visible >= list->item_count - list->visible_rows) return 0;
    int f = list->first_visible;
    if (gvm_hmi_config().pen_down_is_tap == 0) f += list->visible_rows;
    list->first_visible = f;
    reset_rows(*list);
    gvm_hmi_list_set_top(list, f);
    return 1;
}

// ---- input -------------------------------------------------------------------------

int gvm_hmi_list_handle_button(gvm_list* list, int i) {
    if (!list) return 0;
    gvm_list& l = *list;
    // Cleared first, so that an arrow press does not leave the result of an earlier row press
    // behind.
    l.last_pressed = 0;
    const int b = l.first_button;
    if (i < b || i > b + l.visible_rows + 2) return 0;
    if (i == b) {
        if (!gvm_hmi_list_page_up(list)) {
            if (l.first_visible <= 0) set_state(b, GVM_BUTTON_DISABLED);
            return 0;
        }
        // Set directly because gvm_hmi_list_update_states leaves a pressed arrow alone and would
        // not disable it at the end of the list.
        if (l.first_visible == 0)
            set_state(b, GVM_BUTTON_DISABLED);
        else
            set_state(b + 1, GVM_BUTTON_NORMAL);
        return 1;
    }
    if (i == b + 1) {
        if (!gvm_hmi_list_page_down(list)) {
            set_state(b + 1, GVM_BUTTON_DISABLED);
            return 0;
        }
        if (l.first_visible + l.visible_rows < l.item_count)
            set_state(b, GVM_BUTTON_NORMAL);
        else
            set_state(b + 1, GVM_BUTTON_DISABLED);
        return 1;
    }
    // Undoes the button layout: with first_button 10, button 13 is row 1, and with the list at
    // position 5 that is item 6.
    const int r = i - b - 2;
    if (r < 0 || r >= l.visible_rows) return 0;
    const int item = l.first_visible + r;
    if (item < 0 || item >= l.item_count) return 0;
    if (!l.row_pressed) return 1;
    const int32_t next = l.row_pressed(item);
    l.last_pressed = static_cast<uint32_t>(next);
    // When another screen is to follow, the rows keep their pressed look; on 0 or the current
    // screen they are reset so the row can be pressed again.
    if (next != 0 && next != gvm_hmi_get_current_screen()) return 1;
    reset_rows(l);
    return 1;
}

// Scrolls by one item when the focus is on the edge row; the focus index itself does not change. A
// 0 leaves the key to the caller.
int gvm_hmi_list_key_scroll(gvm_list* list, int16_t* focus, int key, gvm_button_list*) {
    if (!list || !focus || *focus < 0 || (key != 2 && key != 3)) return 0;
    gvm_list& l = *list;
    if (key == 2 && l.first_visible > 0 && *focus == l.first_button + 2) {
        l.first_visible -= 1;
        return 1;
    }
    // The last visible row is button first_button + visible_rows + 1. Scrolling stops at the last
    // full page: 12 items with 5 rows end at position 7, whereas paging can reach 10.
    if (key == 3 && l.item_count >= 0 && l.first_visible + l.visible_rows < l.item_count &&
        *focus == l.first_button + l.visible_rows + 1) {
        l.first_visible += 1;
        return 1;
    }
    return 0;
}

// ---- drawing ------------------------------------------------------------------------

void gvm_hmi_list_thumb_geometry(int track_x, int track_top, int track_width, int track_length, int thumb_width,
                                 int count, int shown_rows, int first_visible, int* thumb_x, int* thumb_top,
                                 int* thumb_length) {
    const int shown = std::min(shown_rows, count);
    // Keeps the thumb on the track for positions out of range. The inner max keeps the upper bound
    // from going below 0, which std::clamp does not allow.
    const int p = std::clamp(first_visible, 0, std::max(count - shown, 0));
    // Centres the thumb across the track.
    if (thumb_x) *thumb_x = (2 * track_x - thumb_width + track_width) / 2;
    // Avoids the division by zero below; an empty list gets a thumb of length 1 at the top.
    if (count <= 0) {
        if (thumb_top) *thumb_top = track_top;
        if (thumb_length) *thumb_length = 1;
        return;
    }
    // Position and length are shares of the whole list: on a track of 200 with 40 items, 10 shown
    // from item 20, the thumb starts 100 down and is 50 long.
    if (thumb_top) *thumb_top = track_top + (track_length * p) / count;
    if (thumb_length) *thumb_length = std::max((track_length * shown) / count, 1);
}

// A thumb that is too short grows downwards from its top, and is moved up when that would take it
// past the limit.
void gvm_hmi_scroll_thumb_min_size(int* thumb_top, int* thumb_bottom, int* thumb_length, int limit) {
    if (!thumb_top || !thumb_bottom || !thumb_length) return;
    if (*thumb_length >= GVM_SCROLL_THUMB_MIN) {
        *thumb_bottom = *thumb_top + *thumb_length - 1;
        return;
    }
    *thumb_length = GVM_SCROLL_THUMB_MIN;
    *thumb_bottom = *thumb_top + GVM_SCROLL_THUMB_MIN;
    if (*thumb_bottom > limit) {
        *thumb_bottom = limit;
        *thumb_top = limit - GVM_SCROLL_THUMB_MIN;
    }
}

// Derived from the placed arrow buttons, so the list must have been laid out first. Without a
// style or the buttons the record comes back zeroed.
gvm_list_bar gvm_hmi_list_bar(const gvm_list* list) {
    gvm_list_bar bar{};
    if (!list || !list->geometry) return bar;
    const gvm_list& l = *list;
    const gvm_list_geometry& g = *l.geometry;
    const gvm_button* up = button(l.first_button);
    const gvm_button* down = button(l.first_button + 1);
    if (!up || !down) return bar;
    bar.track_width = g.track_width;
    // Centres the track under the arrow: an arrow 30 wide at 100 and a track of 20 give (200 - 20
    // + 30) / 2 = 105.
    bar.track_x = (2 * up->left - g.track_width + g.arrow_width) / 2;
    bar.track_top = up->top + g.arrow_height;
    bar.track_bottom = down->top - 1;
    // The pixels between the arrows: with the up arrow at 10, arrows 30 high and the down arrow at
    // 180, the track runs from 40 to 179, length 140.
    bar.track_length = down->top - up->top - g.arrow_height;
    bar.thumb_width = g.thumb_width;
    // The thumb fields are filled in either case, so this flag has to be checked before they are
    // used.
    bar.has_thumb = l.item_count >= 1 && l.visible_rows >= 1 ? 1 : 0;
    int x = 0, top = 0, length = 0, bottom = 0;
    gvm_hmi_list_thumb_geometry(bar.track_x, bar.track_top, bar.track_width, bar.track_length, g.thumb_width,
                                l.item_count, l.visible_rows, l.first_visible, &x, &top, &length);
    gvm_hmi_scroll_thumb_min_size(&top, &bottom, &length, down->top);
    bar.thumb_x = x;
    bar.thumb_top = top;
    bar.thumb_bottom = bottom;
    bar.thumb_length = length;
    return bar;
}

void gvm_hmi_list_draw(gvm_list* list) {
    if (!list || !list->geometry || list->first_visible < 0) return;
    gvm_list& l = *list;
    const gvm_list_geometry& g = *l.geometry;
    // Brings the states in line with the contents first, since set_top and scrolling change the
    // position without doing so.
    gvm_hmi_list_update_states(list);
    for (int r = 0; r < l.visible_rows && r < l.rows_per_page; ++r) {
        gvm_button* row = button(l.first_button + 2 + r);
        if (!row) break;
        // The callback is asked about existing items only, never about an empty row at the end of
        // the list.
        const bool marked = l.row_marked && has_item(l, r) && l.row_marked(l.first_visible + r) != 0;
        const uint32_t* im = marked ? g.marked_images : g.row_images;
        // The last image repeats the normal one, so a row without an item keeps the plain row
        // background.
        gvm_hmi_set_button_images(row, im[0], im[1], im[2], im[0]);
    }
    const gvm_list_bar bar = gvm_hmi_list_bar(list);
    const int slot = gvm_hmi_screen_slot();
    // Halves each colour channel at once; the mask removes the bit that slips in from the channel
    // above. 0xFF8040 becomes 0x7F4020.
    auto halved = [](uint32_t c) { return (c >> 1) & 0x7F7F7Fu; };
    gvm_gdi_draw_rect(bar.track_x, bar.track_top, bar.track_x + bar.track_width - 1, bar.track_bottom, 1,
                      halved(g.track_colour), g.track_colour, slot);
    if (!bar.has_thumb) return;
    // Drawn after the track so that the thumb lies on top of it.
    gvm_gdi_draw_rect(bar.thumb_x, bar.thumb_top, bar.thumb_x + bar.thumb_width - 1, bar.thumb_bottom, 1,
                      halved(g.thumb_colour), g.thumb_colour, slot);
}

void gvm_hmi_list_draw_texts(gvm_list* list) {
    if (list) gvm_hmi_list_draw_row_texts(list, list->text_align);
}

// Takes the alignment from the caller instead of the list; gvm_hmi_list_draw_texts passes the
// stored one.
void gvm_hmi_list_draw_row_texts(gvm_list* list, int flags) {
    if (!list || !list->geometry || !list->row_text || list->first_visible < 0) return;
    const gvm_list& l = *list;
    const gvm_list_geometry& g = *l.geometry;
    const int slot = gvm_hmi_screen_slot();
    const bool cut_focused = is_track_list(gvm_hmi_get_current_screen());
    constexpr int k_units = GVM_LIST_TEXT_BYTES / 2;
    for (int r = 0; r < l.visible_rows && r < l.rows_per_page; ++r) {
        const int item = l.first_visible + r;
        // Items are consecutive, so the rows after the first empty one have no text either.
        if (item >= l.item_count) break;
        const gvm_button* row = button(l.first_button + 2 + r);
        if (!row) break;
        char16_t buffer[k_units];
        // A callback that writes nothing then yields an empty text instead of stack contents.
        std::memset(buffer, 0, sizeof buffer);
        // The callback may fill the buffer or return a text of its own; a null result means the
        // buffer is to be used.
        const char16_t* text = l.row_text(item, buffer, GVM_LIST_TEXT_BYTES);
        // Whatever the callback wrote, the buffer ends within its bytes.
        buffer[k_units - 1] = 0;
        if (!text) text = buffer;
        // Right and bottom lie one past the row's last pixel, unlike the button edges. The offset
        // moves just the left edge and so narrows the box: a row 240 wide at 10 with offset 8
        // gives 18 to 250.
        gvm_rect box{row->left + l.text_x_offset, row->top, row->left + g.row_width, row->top + g.row_height};
        if (short_text_box()) box.right -= 12;
        // The focused row alone gets the marquee, except on the track list screens, where it is
        // drawn like the others.
        if (row->state == GVM_BUTTON_FOCUSED && !cut_focused)
            gvm_hmi_draw_marquee_text(flags, &box, text, nullptr, g.text_colour, -1, 0, g.text_size, slot);
        else
            gvm_hmi_draw_text_in_box(flags, &box, text, g.text_colour, -1, g.text_size, slot);
    }
}
