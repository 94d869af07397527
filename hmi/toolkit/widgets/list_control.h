#pragma once
// The paged list control and its scroll bar.  A list owns no buttons: it
// lays an up arrow, a down arrow and one button per row into the shared
// button array from its first button index b (b the up arrow, b + 1 the
// down arrow, b + 2 + r row r), keeps the item count and the first visible
// item, asks its screen for row texts, marks rows, scrolls the focused
// row's text, and draws a track with a thumb between the arrows.  The seven
// list styles (geometry records) give the arrow and row images, sizes and
// colours of the current skin and layout.
//
// Calling order on a list screen: create (or place) the list, set offsets,
// alignment and callbacks, lay it out at the next free button index, set
// the count; each draw: gvm_hmi_list_draw, the button drawing,
// gvm_hmi_list_draw_texts; pen down on the bar: gvm_hmi_list_track_scrollbar;
// a released button: gvm_hmi_list_handle_button; keys:
// gvm_hmi_list_key_scroll before the key navigation.
#include <cstdint>

#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/buttons.h"

// A list style.  Image handles as the skin record gives them.
struct gvm_list_geometry {
    int32_t arrow_width, arrow_height;
    uint32_t up_images[4];    // normal, focused, pressed, disabled
    uint32_t down_images[4];  // normal, focused, pressed, disabled
    uint32_t row_images[3];   // normal, focused, pressed
    uint32_t marked_images[3];
    int32_t row_width, row_height;
    uint32_t track_colour;
    int32_t track_width;
    uint32_t thumb_colour;
    int32_t thumb_width;
    uint32_t text_colour;
    int32_t text_size;
};

// (item, buffer, 256): the row's UTF-16 text, or null when the callback
// wrote it into the zeroed 256-byte buffer.
using gvm_list_row_text_fn = const char16_t* (*)(int32_t item, char16_t* buffer, int32_t bytes);
// (item): the next screen id; 0 or the current screen's id stays.
using gvm_list_row_pressed_fn = int32_t (*)(int32_t item);
// (item): non-zero when the row is shown marked.
using gvm_list_row_marked_fn = int32_t (*)(int32_t item);
using gvm_list_redraw_fn = void (*)();

// Row text flags (text_align).
constexpr int32_t GVM_LIST_TEXT_CENTRE_X = 1;
constexpr int32_t GVM_LIST_TEXT_CENTRE_Y = 2;
// The row-text buffer handed to the callback.
constexpr int32_t GVM_LIST_TEXT_BYTES = 256;

struct gvm_list {
    gvm_list_geometry* geometry;
    int32_t x, y, width, height;
    int32_t row_span;       // 0: the rows per page spread over the height
    int32_t rows_per_page;  // -1 after a refused creation
    int32_t visible_rows;   // row buttons from here on are disabled
    int32_t text_x_offset;
    int32_t arrow_side;  // 0 arrows right, rows left; else the other way
    int32_t up_arrow_y_offset, down_arrow_y_offset;
    int32_t text_align;  // GVM_LIST_TEXT_*; 3 after creation
    int32_t first_button;
    int32_t item_count;
    int32_t first_visible;  // -1 none
    gvm_list_row_text_fn row_text;
    gvm_list_row_pressed_fn row_pressed;
    gvm_list_row_marked_fn row_marked;
    uint32_t last_pressed;  // the row callback's answer to the last press
};

// Styles.  The records hold the skin and layout values current at the last
// build; a skin, resolution or orientation change rebuilds them.
void gvm_hmi_list_build_styles();
int gvm_hmi_list_styles_built();
gvm_list_geometry* gvm_hmi_list_get_style(int n);  // 1..5, else the default
gvm_list_geometry* gvm_hmi_list_default_style();
gvm_list_geometry* gvm_hmi_list_user_data_style();
// The lists of the text-entry screens: the default style in portrait,
// style 1 in landscape.
gvm_list_geometry* gvm_hmi_list_entry_style();

// Creation and placement.  Creation returns 0, or -1 for fewer than one
// row per page once the styles exist (the record then only gets rows per
// page -1).
int gvm_hmi_list_create(gvm_list* list, int x, int y, int width, int height, int arrow_side, int rows_per_page);
int gvm_hmi_list_create_styled(gvm_list* list, int x, int y, int width, int height, int arrow_side, int rows_per_page,
                               gvm_list_geometry* geometry);
void gvm_hmi_list_set_offsets(gvm_list* list, int text_x_offset, int up_arrow_y_offset, int down_arrow_y_offset);
void gvm_hmi_list_set_text_align(gvm_list* list, int flags);
void gvm_hmi_list_set_callbacks(gvm_list* list, gvm_list_row_text_fn row_text, gvm_list_row_pressed_fn row_pressed,
                                gvm_list_row_marked_fn row_marked);
// Lays the arrows and rows out from `first_button`; returns the next free
// button index (first_button + rows per page + 2).
int gvm_hmi_list_layout(gvm_list* list, int first_button);
int gvm_hmi_list_move(gvm_list* list, int x, int y, int width, int height, int arrow_side);
int gvm_hmi_list_place(gvm_list* list, int x, int y, int width, int height, int arrow_side,
                       gvm_list_geometry* geometry);
// 1 when 0 <= visible rows < rows per page.
int gvm_hmi_list_set_rows(gvm_list* list, int visible_rows, int row_span);

// Contents and position.
void gvm_hmi_list_set_count(gvm_list* list, int n);
int gvm_hmi_list_set_top(gvm_list* list, int item);
int gvm_hmi_list_scroll_to_item(gvm_list* list, int item);
int gvm_hmi_list_scroll_to_item_entry(gvm_list* list, int item);
int gvm_hmi_list_update_states(gvm_list* list);
int gvm_hmi_list_page_up(gvm_list* list);
int gvm_hmi_list_page_down(gvm_list* list);

// Input.
int gvm_hmi_list_handle_button(gvm_list* list, int button);
int gvm_hmi_list_key_scroll(gvm_list* list, int16_t* focus, int key, gvm_button_list* buttons);
int gvm_hmi_list_scrollbar_hit(const gvm_input_event* ev, const gvm_list* list);
// The press-and-hold loop on the list's bar; returns when the pen is
// released (or the program is asked to quit).
void gvm_hmi_list_track_scrollbar(int16_t* focus, const gvm_input_event* ev, gvm_button_list* buttons, gvm_list* list,
                                  gvm_list_redraw_fn redraw);
void gvm_hmi_list_refresh_arrows(gvm_list* list, gvm_list_redraw_fn redraw);
// The list's own share of a screen's input, taken before its buttons: a key
// that scrolls the list by a row, a pen down on the bar (held until released).
// Returns 1 when the event was the list's.
int gvm_hmi_list_scroll_input(gvm_list* list, int* focus, const gvm_input_event* ev, gvm_button_list* buttons,
                              gvm_list_redraw_fn redraw);

// Drawing on the screen's surface.
void gvm_hmi_list_draw(gvm_list* list);
void gvm_hmi_list_draw_texts(gvm_list* list);
void gvm_hmi_list_draw_row_texts(gvm_list* list, int flags);

// The list's bar: track and thumb rows (the thumb after the minimum size);
// has_thumb 0 when no thumb is drawn.
struct gvm_list_bar {
    int32_t track_x, track_top, track_bottom, track_width, track_length;
    int32_t has_thumb, thumb_x, thumb_top, thumb_bottom, thumb_length, thumb_width;
};
gvm_list_bar gvm_hmi_list_bar(const gvm_list* list);

// The thumb arithmetic the list and the screens' own bars share: before
// the minimum size, and the minimum size (6 rows) against the limit row.
constexpr int32_t GVM_SCROLL_THUMB_MIN = 6;
void gvm_hmi_list_thumb_geometry(int track_x, int track_top, int track_width, int track_length, int thumb_width,
                                 int count, int shown_rows, int first_visible, int* thumb_x, int* thumb_top,
                                 int* thumb_length);
void gvm_hmi_scroll_thumb_min_size(int* thumb_top, int* thumb_bottom, int* thumb_length, int limit);

// The free-standing scroll bar of screens that lay out their own rows.
int gvm_hmi_scrollbar_hit_test(const gvm_input_event* ev, int bar_x, int bar_width, int track_top, int track_bottom,
                               int thumb_top, int thumb_bottom, int arrow_height);
// Its press-and-hold loop; 1 when an arrow paged, else 0.
int gvm_hmi_track_scrollbar(int16_t* focus, int group_first, const gvm_input_event* ev, int bar_x, int bar_width,
                            int track_top, int track_bottom, int32_t* thumb_top, int32_t* thumb_bottom,
                            int arrow_height, int step, int count, int16_t* first_visible, gvm_list_redraw_fn redraw);

// The track lists, whose focused row's text is cut rather than scrolled.
constexpr int32_t GVM_TRACK_LIST_SCREENS[3] = {770602, 770603, 770621};
