// The self-drawn text field: its record, the edits at the insertion point,
// the limit, the emulated requests and the drawing.
#include "hmi/toolkit/input/edit_field.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/base/raster/gdi.h"
#include "engine/base/raster/raster.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Keeps one text field that the toolkit draws itself, with its text, limit and insertion point in
// the single record g_field. The point is stored as a pixel position, not as an index: edits turn
// its x into a character index, change the text and then move x by character widths. The field
// must be created before edits, requests or drawing have any effect. While `placed` is 0 the point
// is not yet tied to the text, and the next edit settles it first.
gvm_edit_field g_field{};

constexpr int k_size_code = 3;
constexpr int k_point_height = 15;
constexpr uint32_t k_black = 0x00000000;
constexpr uint32_t k_light_grey = 0x00C8C8C8;  // 200, 200, 200

// The text must not be null; callers check or replace it beforehand.
int length(const char16_t* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

// Characters below 256 take half the font's pixel size, the others twice that half: a size of 16
// gives 8 and 16, a size of 15 gives 7 and 14.
int char_width(char16_t c) { return gvm_hmi_font_pixel_size(g_field.size_code) / 2 * (c < 256 ? 1 : 2); }

// The most characters a joined text may have.
int effective_limit() { return g_field.limit < 1 ? GVM_EDIT_TEXT_MAX : std::min(g_field.limit, GVM_EDIT_TEXT_MAX); }

// A text being joined from pieces (no allocation: an insert runs per key).
struct joined_text {
    // Has no place for a terminator; store() adds it in the field's own text.
    char16_t units[GVM_EDIT_TEXT_MAX];
    int n = 0;
};

// Appends `count` units of the field's own text, whatever the limit.
void join_whole(joined_text* out, const char16_t* text, int count) {
    std::copy_n(text, count, out->units + out->n);
    out->n += count;
}

// Appends at most what the limit leaves of `add` (count units) to out.
void join_limited(joined_text* out, const char16_t* add, int count) {
    // With a limit of 10 and 8 units joined, only 2 of 5 new ones are taken. The room can be
    // negative when the field's own text already exceeds the limit.
    const int room = effective_limit() - out->n;
    if (room < 1) return;
    const int take = std::min(room, count);
    std::copy_n(add, take, out->units + out->n);
    out->n += take;
}

void store(const joined_text& t) {
    std::copy_n(t.units, t.n, g_field.text);
    g_field.text[t.n] = 0;
}

void place_at_end() {
    // The offset of 2 matches the one gvm_hmi_edit_index_at uses, so this x reads back as the
    // index after the last character.
    g_field.point.x = g_field.left + 2 + gvm_hmi_edit_text_width(g_field.text, length(g_field.text));
    // The point is 15 high, so starting 17 above the bottom edge leaves 2 below it.
    g_field.point.y = g_field.top + g_field.height - 17;
    if (!g_field.point.exists) {
        g_field.point.width = 1;
        g_field.point.height = k_point_height;
        g_field.point.exists = 1;
    }
    g_field.placed = 1;
}

void set_limit(int value) {
    // A limit beyond the buffer is stored as 0, which effective_limit() reads as the buffer's own
    // maximum.
    if (value > GVM_EDIT_TEXT_MAX) {
        g_field.limit = 0;
        return;
    }
    g_field.limit = value;
    // Text already present is cut at once, so it never stays longer than a limit of 1 or more.
    if (value >= 1 && length(g_field.text) > value) g_field.text[value] = 0;
}

}  // namespace

gvm_edit_field& gvm_hmi_edit_field() { return g_field; }

int gvm_hmi_edit_text_width(const char16_t* text, int count) {
    int w = 0;
    for (int i = 0; i < count && text[i]; ++i) w += char_width(text[i]);
    return w;
}

// Gives the number of characters before x, or -1 for an empty text. Character i owns the range
// from just past its left edge + 2 up to its right edge + 2. With left 100 and characters 8 wide,
// x = 118 lies in the second range, 111 to 118, and gives 2.
int gvm_hmi_edit_index_at(int x) {
    const int n = length(g_field.text);
    if (n == 0) return -1;
    if (x >= g_field.left && x <= g_field.left + 5) return 0;
    int edge = g_field.left;
    for (int i = 0; i < n; ++i) {
        const int right = edge + char_width(g_field.text[i]);
        if (x > edge + 2 && x <= right + 2) return i + 1;
        edge = right;
    }
    return x >= g_field.left ? n : 0;
}

int gvm_hmi_edit_create(int left, int top, int right, int bottom, int limit) {
    g_field.top = top;
    g_field.left = left;
    g_field.width = right - left - 1;
    g_field.height = bottom - top;
    g_field.visible = 1;
    g_field.slot = static_cast<int16_t>(gvm_hmi_screen_slot());
    g_field.size_code = k_size_code;
    int fresh = 0;
    // Only a new field gets its limit and an empty text; a repeated call moves and resizes the
    // field but keeps both. The result is 1 only for a new field.
    if (!g_field.created) {
        g_field.placed = 1;
        // One less than the caller's number: 20 allows 19 characters, while 1 or 0 falls below 1
        // and means no limit of its own.
        set_limit(limit - 1);
        gvm_hmi_edit_set_text(u"");
        g_field.created = 1;
        fresh = 1;
    }
    if (g_field.point.exists) {
        g_field.point.x = left + 1;
        g_field.point.y = top;
    }
    return fresh;
}

void gvm_hmi_edit_destroy() {
    // The text remains in the record, but it is no longer handed out and the next create empties
    // it.
    g_field.point.exists = 0;
    g_field.created = 0;
}

void gvm_hmi_edit_insert(const char16_t* text) {
    if (!g_field.created || !text || !text[0]) return;
    const int add = length(text);
    const int old = length(g_field.text);
    // An insert too wide for the field is refused as a whole, while one over the limit is only
    // shortened. In a width of 99 holding 88, another 16 does not go in.
    if (gvm_hmi_edit_text_width(g_field.text, old) + gvm_hmi_edit_text_width(text, add) > g_field.width) return;
    joined_text joined;
    if (!g_field.placed) {
        join_whole(&joined, g_field.text, old);
        join_limited(&joined, text, add);
        store(joined);
        place_at_end();
        return;
    }
    const int k = gvm_hmi_edit_index_at(g_field.point.x);
    // An empty text gives -1 and a point behind the last character gives the length; both append.
    if (k < 0 || k >= old) {
        join_whole(&joined, g_field.text, old);
        join_limited(&joined, text, add);
    } else {
        // What fits of the inserted text goes in; the text after the point
        // stays whole.
        join_whole(&joined, g_field.text, k);
        join_limited(&joined, text, std::min(add, std::max(effective_limit() - old, 0)));
        join_whole(&joined, g_field.text + k, old - k);
    }
    store(joined);
    const int grew = length(g_field.text) - old;
    // What went in is the start of the inserted text, so the width of its first `grew` units is
    // the distance to move. At the limit nothing grew and the point stays.
    if (grew > 0) g_field.point.x += gvm_hmi_edit_text_width(text, grew);
}

void gvm_hmi_edit_insert_space() { gvm_hmi_edit_insert(u" "); }

void gvm_hmi_edit_backspace() {
    if (!g_field.created) return;
    if (!g_field.placed) {
        const int end = g_field.left + 2 + gvm_hmi_edit_text_width(g_field.text, length(g_field.text));
        // A point beyond the end of the text is drawn back to it; one inside the text keeps its
        // place.
        if (g_field.point.exists)
            g_field.point.x = std::min(g_field.point.x, end);
        else
            place_at_end();
        g_field.placed = 1;
    }
    const int n = length(g_field.text);
    if (n == 0) return;
    const int k = gvm_hmi_edit_index_at(g_field.point.x);
    if (k <= 0) return;
    // The count includes the terminator: with 5 characters and k = 2, the units 2 to 5 move down
    // by one.
    std::memmove(g_field.text + k - 1, g_field.text + k, static_cast<size_t>(n - k + 1) * sizeof(char16_t));
    // Worked out anew from the remaining characters, so the point lands exactly on a character
    // edge even if it was placed between two.
    g_field.point.x = g_field.left + 2 + gvm_hmi_edit_text_width(g_field.text, k - 1);
}

void gvm_hmi_edit_delete_forward() {
    if (!g_field.created) return;
    // An unplaced point goes to the end, where there is nothing to delete, so the text stays
    // unchanged in that case.
    if (!g_field.placed) place_at_end();
    const int n = length(g_field.text);
    if (n == 0) return;
    const int k = gvm_hmi_edit_index_at(g_field.point.x);
    if (k < 0 || k >= n) return;
    std::memmove(g_field.text + k, g_field.text + k + 1, static_cast<size_t>(n - k) * sizeof(char16_t));
}

void gvm_hmi_edit_clear() { gvm_hmi_edit_set_text(u""); }

void gvm_hmi_edit_set_text(const char16_t* text) {
    if (!text) text = u"";
    // How many characters fit the width: the one that crosses it counts.
    int fit = 0;
    // In a width of 20 with characters 8 wide, the sum runs 8, 16, 24 and the fit is 3.
    for (int run = 0; text[fit] && run < g_field.width; ++fit) run += char_width(text[fit]);
    if (fit == 0 || g_field.width <= 0) fit = GVM_EDIT_TEXT_MAX;
    // The width counts only when no limit is set; a limit of 1 or more takes its place.
    const int take = std::min({length(text), g_field.limit >= 1 ? g_field.limit : fit, GVM_EDIT_TEXT_MAX});
    std::copy_n(text, take, g_field.text);
    g_field.text[take] = 0;
    if (g_field.placed) place_at_end();
}

int gvm_hmi_edit_get_text(char16_t* buffer, int room) {
    if (!buffer || room < 1) return 0;
    buffer[0] = 0;
    if (!g_field.created) return 0;
    // One unit of the room is for the terminator, so a longer text is cut to room - 1; the result
    // is still 1.
    const int n = std::min(length(g_field.text), room - 1);
    std::copy_n(g_field.text, n, buffer);
    buffer[n] = 0;
    return 1;
}

void gvm_hmi_edit_place_point(int x, int y) {
    if (!g_field.created) return;
    // Taken as given, without moving to a character edge; the next edit finds the character from
    // x.
    g_field.point.x = x;
    g_field.point.y = y;
    if (!g_field.point.exists) {
        g_field.point.width = 1;
        g_field.point.height = k_point_height;
        g_field.point.exists = 1;
    }
    g_field.placed = 1;
}

intptr_t gvm_hmi_edit_request(uint32_t request, uintptr_t value) {
    if (!g_field.created) return 0;
    if (request == GVM_EDIT_LIMITTEXT) {
        // The value is used as it is here, without the one that gvm_hmi_edit_create takes off.
        set_limit(static_cast<int>(static_cast<intptr_t>(value)));
        return 1;
    }
    if (request != GVM_EDIT_CHAR) return 0;
    switch (value) {
        case 8:
            gvm_hmi_edit_backspace();
            break;
        case 46:
            gvm_hmi_edit_delete_forward();
            break;
        default: {
            // Zero would end the text, and a larger value does not fit one UTF-16 unit, so both
            // are reported as not handled. A character that the field has no room for still
            // returns 1.
            if (value == 0 || value > 0xFFFF) return 0;
            const char16_t one[2] = {static_cast<char16_t>(value), 0};
            gvm_hmi_edit_insert(one);
            break;
        }
    }
    return 1;
}

void gvm_hmi_edit_draw() {
    if (!g_field.created || !g_field.visible) return;
    if (gvm_hmi_get_current_screen() == GVM_SCREEN_NAME_SEARCH) {
        const auto wanted = gvm_hmi_text_input_hooks().edit_reset_wanted;
        // On the name search the field is drawn only while the hook is installed and answers 1.
        if (!wanted || wanted() != 1) return;
    }
    const int slot = g_field.slot;
    const int left = g_field.left, top = g_field.top;
    // Adds back the pixel that gvm_hmi_edit_create took off the width.
    const int right = left + g_field.width + 1, bottom = top + g_field.height;
    gvm_gdi_draw_rect(left, top, left + g_field.width, bottom, 1, k_black, k_light_grey, slot);

    const gvm_config& cfg = gvm_hmi_config();
    const int cls = gvm_hmi_resolution_class();
    const int flags = cfg.text_input_variant == 5 ? (GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y) : GVM_TEXT_CENTRE_Y;
    const int margin = (cls == 4 || cls == 5) ? 32 : 16;
    const int size = (cls == 4 || cls == 9) ? k_size_code : g_field.size_code;
    // Keeps the text box at least `margin` high in a low field: with top 100, bottom 116 and a
    // margin of 16 it runs from 98 to 114.
    const int text_top = std::min(top + 2, bottom - margin - 2);
    const int text_bottom = bottom - 2;
    if (cfg.traditional_input == 1) {
        char16_t shown[GVM_EDIT_TEXT_MAX + 1];
        // The conversion works on a copy, so the field's own text keeps the characters as they
        // were entered.
        std::copy(std::begin(g_field.text), std::end(g_field.text), shown);
        gvm_hmi_to_traditional(shown);
        const gvm_rect box{left + 2, text_top, right - 1, text_bottom};
        gvm_hmi_draw_text_aligned(flags, &box, shown, k_black, -1, size, slot);
    } else {
        const gvm_rect box{left, text_top, right, text_bottom};
        gvm_hmi_draw_text_aligned(flags, &box, g_field.text, k_black, -1, size, slot);
    }
}
