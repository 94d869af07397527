// Text sizes, measuring and label boxes.
#include "engine/render/style/text_measure.h"

#include <cstring>

#include "engine/render/view/view_services.h"
#include "engine/render/view/view_state.h"

namespace {

// Estimates label sizes by arithmetic on UTF-16 code units, without asking a font. A size code
// becomes a pixel size, which is the height of the text and the base of each unit's width.
// gvm_md_measure_text measures its own copy, so the result fits the text as cut, not the text as
// passed.
constexpr int32_t k_default_pixels = 16;
constexpr int16_t k_default_box = 16;
constexpr char16_t k_narrow_below = 256;

}  // namespace

int32_t gvm_md_font_size(int32_t size_code) {
    switch (size_code) {
        case 1:
            return 12;
        case 2:
            return 14;
        case 3:
            return 16;
        case 5:
            return 20;
        case 10:
            return 24;
        case 20:
            return 28;
        case 30:
            return 32;
        default:
            return k_default_pixels;
    }
}

int32_t gvm_md_text_is_empty(const char16_t* text) { return !text || text[0] == 0 ? 1 : 0; }

int32_t gvm_md_text_length(const char16_t* text) {
    int32_t n = 0;
    if (text)
        while (text[n] != 0) ++n;
    return n;
}

int32_t gvm_md_text_width(const char16_t* text, int32_t pixels, int32_t* width, int32_t* height) {
    int32_t w = 0;
    // At 16 pixels one unit below 256 and one above add up to 8 + 16 = 24. A surrogate pair counts
    // as two whole widths.
    for (int32_t i = 0, n = gvm_md_text_length(text); i < n; ++i) w += text[i] < k_narrow_below ? pixels / 2 : pixels;
    if (width) *width = w;
    if (height) *height = pixels;
    return 1;
}

int32_t gvm_md_measure_text(const char16_t* text, int32_t size_code, char16_t* buffer, int32_t buffer_bytes,
                            int32_t* width, int32_t* height) {
    // Clearing comes before the size test, so a one-byte buffer is zeroed although the call then
    // returns 0 and leaves width and height alone.
    if (buffer && buffer_bytes > 0) std::memset(buffer, 0, static_cast<size_t>(buffer_bytes));
    if (!buffer || buffer_bytes < 2) return 0;
    if (!text) {
        if (width) *width = 0;
        if (height) *height = 0;
        return 1;
    }
    // One unit is kept for the terminator: 40 bytes hold 19 units of text, 2 bytes hold none.
    const int32_t room = buffer_bytes / 2 - 1;
    int32_t n = 0;
    while (n < room && text[n] != 0) {
        buffer[n] = text[n];
        ++n;
    }
    buffer[n] = 0;
    return gvm_md_text_width(buffer, gvm_md_font_size(size_code), width, height);
}

gvm_size_pair* gvm_md_label_box_size(gvm_size_pair* out, const gvm_view_record* view, int32_t x, int32_t y) {
    if (!out) return out;
    const gvm_view_state* st = gvm_md_current_view_state();
    *out = {k_default_box, k_default_box};
    if (!st) return out;
    // A null view is treated as flat. An icon size with either side at 0 or below leaves the 16 x
    // 16 default in place.
    if (view && view->mode == GVM_VIEW_PERSPECTIVE) {
        *out = st->label_styles.box_sizes[gvm_md_perspective_band(st, view, x, y)];
    } else if (st->icon_size.width > 0 && st->icon_size.height > 0) {
        *out = st->icon_size;
    }
    return out;
}
