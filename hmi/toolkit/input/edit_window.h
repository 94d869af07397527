#pragma once
// The edit window: a child-window class of the toolkit that does what the
// text screens ask of the system's edit control (one line of text with a
// limit, caret and selection set by EM_SETSEL and by the pen, typed
// characters and backspace, a font, a background brush asked of the parent
// with WM_CTLCOLOREDIT), and text input's one edit window over the text
// field: created hidden, subclassed so that hardware keys still reach the
// screens, shown where the input variant wants it.
#include <cstdint>

#include "platform/platform.h"

// Requests of the edit class, with the system's numbers.
constexpr uint32_t GVM_EM_GETSEL = 176;     // wParam, lParam: uint32_t* start and end (may be null)
constexpr uint32_t GVM_EM_SETSEL = 177;     // wParam start (-1: no selection), lParam end (-1: the end)
constexpr uint32_t GVM_EM_LIMITTEXT = 197;  // wParam the limit in units (0: the largest)
constexpr const char* GVM_EDIT_CLASS = "EDIT";
constexpr int GVM_EDIT_WINDOW_LIMIT = 19;

// A font handed with WM_SETFONT: the wanted height in pixels.
struct gvm_edit_font {
    int height;
};
// What WM_CTLCOLOREDIT hands the parent (wParam) to set up the paint: the
// text is drawn without a background when `transparent` is set.
struct gvm_edit_paint {
    int transparent;
    uint32_t text_colour;  // 0x00BBGGRR
};
// What the parent answers to WM_CTLCOLOREDIT: the background's colour
// (0: the edit's own white).
struct gvm_edit_brush {
    uint32_t colour;  // 0x00BBGGRR
};

// The class: a child window of the edit class with the given styles
// (PLAT_WS_BORDER draws a 1-pixel frame).
plat_window* gvm_hmi_create_edit_control(plat_window* parent, uint32_t style, int x, int y, int width, int height);
intptr_t gvm_hmi_edit_class_proc(plat_window* win, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// The drawing size of the program's fonts that a font height is drawn in.
int gvm_hmi_edit_font_size(int height);

// Text input's edit window.
plat_window* gvm_hmi_edit_window();  // null when there is none
// Creates the window over the rectangle (hidden, with the font for its
// height, the grey brush, the subclass, the limit 19 and the focus), or
// moves the existing one there and hides it.
void gvm_hmi_create_edit_window(int left, int top, int right, int bottom);
// Ends the window, its font and its brush.
void gvm_hmi_destroy_edit_window();
// Shows the window and gives it the focus when the input variant is 1.
void gvm_hmi_show_edit_window();
// The font height for a field height on a resolution class.
int gvm_hmi_edit_font_height(int field_height, int resolution_class);
// Deletes the selection, or the character before the caret: 1 when the
// caret is at the end of the text (the caller then sends WM_CHAR 8), else 0.
int gvm_hmi_edit_window_backspace();
// The main window's answer to WM_CTLCOLOREDIT: for the edit window the text
// goes transparent and the grey brush comes back; 0 for any other control.
intptr_t gvm_hmi_edit_ctlcolor(uintptr_t paint, intptr_t control);
