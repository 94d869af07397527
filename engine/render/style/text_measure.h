#pragma once
// Text sizes of the map's labels: the size codes of the point symbols and
// the label style block, measuring a label (half the pixel size for a code
// unit below 256, the whole size for any other), and the size of icon and
// label boxes.
#include <cstdint>

struct gvm_size_pair;
struct gvm_view_record;

// Pixels of a text size code: 1, 2, 3, 5, 10, 20, 30 give 12, 14, 16, 20,
// 24, 28, 32; any other code 16.
int32_t gvm_md_font_size(int32_t size_code);

// 1 for a null or empty text.
int32_t gvm_md_text_is_empty(const char16_t* text);
// UTF-16 code units before the terminator; 0 for null.
int32_t gvm_md_text_length(const char16_t* text);
// Width and height of a text at a pixel size; 1.
int32_t gvm_md_text_width(const char16_t* text, int32_t pixels, int32_t* width, int32_t* height);
// Copies the text into the buffer (cut to fit, always terminated) and
// measures the copy at the size code.  0 when the buffer holds less than
// one code unit; a null text measures 0 x 0.
int32_t gvm_md_measure_text(const char16_t* text, int32_t size_code, char16_t* buffer, int32_t buffer_bytes,
                            int32_t* width, int32_t* height);

// Box of an icon or label at a screen point: in flat views the view
// state's icon size when set (else 16 x 16), in the perspective view the
// label style block's size of the point's band.
gvm_size_pair* gvm_md_label_box_size(gvm_size_pair* out, const gvm_view_record* view, int32_t x, int32_t y);
