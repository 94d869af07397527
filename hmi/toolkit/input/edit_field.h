#pragma once
// The program's own single-line text field: a light grey box with black
// text drawn into a surface slot, one at a time.  Typed text goes to an
// insertion point kept as a pixel position inside the field (nothing draws
// it).  The field accepts the requests of the system's edit window that
// text input sends it: the character limit (GVM_EDIT_LIMITTEXT) and typed
// characters (GVM_EDIT_CHAR).  Every operation before creation does nothing.
#include <cstdint>

// The text holds at most this many characters, and its terminator.
constexpr int GVM_EDIT_TEXT_MAX = 68;
// Request numbers, as the system's edit window takes them.
constexpr uint32_t GVM_EDIT_LIMITTEXT = 197;
constexpr uint32_t GVM_EDIT_CHAR = 258;

struct gvm_edit_point {
    int32_t x, y, width, height;
    uint8_t exists;
};

struct gvm_edit_field {
    int32_t top, left, width, height;  // width = right - left - 1, height = bottom - top
    uint8_t placed;                    // the insertion point follows the edits
    uint8_t visible;
    int32_t size_code;
    int32_t limit;  // below 1: as many characters as fit the width
    int16_t slot;
    char16_t text[GVM_EDIT_TEXT_MAX + 1];
    uint8_t created;
    gvm_edit_point point;
};

gvm_edit_field& gvm_hmi_edit_field();

// Creates the field over the rectangle with room for limit - 1 characters
// (text input passes 20), drawing into the screens' surface slot.  Over an
// existing field it only moves it (the text stays).  Either way the
// insertion point goes to (left + 1, top).  Returns 1 when created anew.
int gvm_hmi_edit_create(int left, int top, int right, int bottom, int limit);
// Removes the insertion point and clears the created flag; the record stays.
void gvm_hmi_edit_destroy();

// Inserts a UTF-16 text at the insertion point: refused whole when the
// field would grow wider than its width, cut at the limit.
void gvm_hmi_edit_insert(const char16_t* text);
void gvm_hmi_edit_insert_space();
// Deletes the character before the insertion point.
void gvm_hmi_edit_backspace();
// Deletes the character at the insertion point.
void gvm_hmi_edit_delete_forward();
void gvm_hmi_edit_clear();
// Replaces the text: cut at the limit, or at what fits the width when
// there is none.
void gvm_hmi_edit_set_text(const char16_t* text);
// Copies the text out (room in units, terminator included); an empty text
// and 0 before creation, else 1.
int gvm_hmi_edit_get_text(char16_t* buffer, int room);
// Moves the insertion point to a pixel position (a tap into the field).
void gvm_hmi_edit_place_point(int x, int y);

// Pixel width of a text in the field's size (half the size's pixel height
// per half-width unit).
int gvm_hmi_edit_text_width(const char16_t* text, int count);
// The character index the insertion point at pixel x stands before: -1 for
// an empty text, 0 at the left edge, else the character whose span holds x
// plus one, the text's length right of the text.
int gvm_hmi_edit_index_at(int x);

// GVM_EDIT_LIMITTEXT with the limit (above 68: none; 1 to 68 also cuts the
// text; below 1: none).  GVM_EDIT_CHAR with a character code: 8 backspace,
// 46 delete forward, any other code is inserted (32 a space).  Returns 1
// when the request was taken.
intptr_t gvm_hmi_edit_request(uint32_t request, uintptr_t value);

// Draws the field into its slot (only while visible): the box, then the
// text, converted to traditional characters in a copy when the display
// switch asks for them.  On the name search the screen says when.
void gvm_hmi_edit_draw();
