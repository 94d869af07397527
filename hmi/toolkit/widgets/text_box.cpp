// Text in boxes: measuring by units, cutting into pieces (UTF-16 and GBK),
// one-line and wrapped drawing, outlined, shadowed, halo and call-out texts,
// the keyword highlight, the marquee.
#include "hmi/toolkit/widgets/text_box.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/draw_log.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/raster.h"
#include "engine/base/raster/surface.h"
#include "engine/base/text/text_encoding.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"

namespace {

// Measures text in units of half the font's pixel size, cuts it to the width of a box and draws it
// through the raster layer's UTF-16 and GBK glyph drawers. The functions that cut a line hand back
// the part of the caller's string that is left, which is how wrapping goes from line to line.
// Outlined, shadowed and halo texts are shifted copies with the real text drawn last. Two states
// are shared: g_place, which gives the draw log the current box, and g_marquee, the single
// scrolling label. The marquee timer only sets a flag and asks for a redraw; the draw moves the
// label.
bool large_class(int cls) { return cls == 4 || cls == 5 || cls == 10; }

// The size handed to the glyph drawer.
int drawing_size(int size_code) {
    // In the large classes size code 1 becomes 10, while 2 and 3 both become 20 because of the
    // cap. Measuring keeps using the size code itself, so the value returned here must not be
    // passed to gvm_hmi_font_pixel_size.
    if (large_class(gvm_hmi_resolution_class())) return std::min(size_code * 10, 20);
    return size_code;
}

// The units a character takes as measured (not as cut).
int char_units(char16_t c) { return c < 256 ? 1 : 2; }

// Units of at most `count` characters as measured.
int measured_units(const char16_t* text, size_t count) {
    int units = 0;
    // Stops at the terminator or at count, whichever comes first, so SIZE_MAX measures the whole
    // string.
    for (size_t i = 0; i < count && text[i]; ++i) units += char_units(text[i]);
    return units;
}

// Pieces are cut into a buffer of their own; a line never needs more.
constexpr int k_piece_chars = 256;

struct aligned_place {
    int x, y;
};

// Without a centring flag the text sits 2 pixels right of and 1 pixel below the box's corner. With
// one, the spare room is halved: 48 pixels of text in a box from 0 to 100 start at 26. Text wider
// than the box gives a negative remainder and starts left of it.
aligned_place align(int flags, const gvm_rect* box, int width, int height) {
    aligned_place p;
    p.x = (flags & GVM_TEXT_CENTRE_X) ? box->left + (box->right - box->left - width) / 2 : box->left + 2;
    p.y = (flags & GVM_TEXT_CENTRE_Y) ? box->top + (box->bottom - box->top - height) / 2 : box->top + 1;
    return p;
}

// The box and size code of the text being drawn, for the draw log: set by
// the entries that lay a text into a box, the innermost one holding.
struct record_place {
    const gvm_rect* box = nullptr;
    // A negative code means that no entry has set a place; record_text then measures with size
    // code 1.
    int size_code = -1;
    bool quiet = false;  // a halo's or shadow's copies: not texts of their own
};
record_place g_place;

// Sets g_place for the length of a block and puts the former value back on leaving, so nested
// drawing entries each see their own box. It keeps only the pointer to the box, which must
// therefore outlive the scope.
struct place_scope {
    place_scope(const gvm_rect* box, int size_code, bool quiet = false) : saved_(g_place) {
        // Quiet is inherited: gvm_hmi_draw_text_aligned opens a loud scope of its own inside an
        // outline or shadow scope, and without the inheritance each shifted copy would be logged
        // as a text.
        g_place = {box, size_code, quiet || saved_.quiet};
    }
    ~place_scope() { g_place = saved_; }
    // A copy would restore g_place a second time, at the wrong moment.
    place_scope(const place_scope&) = delete;
    place_scope& operator=(const place_scope&) = delete;
    record_place saved_;
};

// Tells the draw log the text drawn at (x, y): its glyphs cover the text's
// units times half the pixel size, one pixel size high.
void record_text(int slot, int x, int y, const char16_t* text, size_t count) {
    gvm_draw_recorder* log = gvm_draw_log;
    if (!log || !log->text || !text || g_place.quiet) return;
    const int px = gvm_hmi_font_pixel_size(g_place.size_code < 0 ? 1 : g_place.size_code);
    std::u16string piece;
    for (size_t i = 0; i < count && text[i]; ++i) piece += text[i];
    if (piece.empty()) return;
    int units = 0;
    for (char16_t c : piece) units += c < 256 ? 1 : 2;
    // The rectangle includes its last pixel, hence the minus one: 4 units at 12 pixels drawn at x
    // = 10 cover columns 10 to 33.
    const gvm_rect drawn{x, y, x + units * px / 2 - 1, y + px - 1};
    log->text(log->user, slot, piece.c_str(), drawn, g_place.box);
}

// Every UTF-16 text reaches the glyphs as a copy passed through
// gvm_hmi_text_as_drawn; the glyph drawer shows at most 256 characters, so
// the copy needs no more.  `count` limits the characters taken.
void draw_sized(int x, int y, const char16_t* text, size_t count, uint32_t colour, int32_t background, int size,
                int slot) {
    // The array starts zeroed and n stops one short of its size, so the copy ends in a terminator
    // even when count takes a run out of the middle of a longer string.
    std::array<char16_t, k_piece_chars + 1> drawn{};
    const size_t n = std::min({gvm_sys_wcslen(text), count, drawn.size() - 1});
    std::copy_n(text, n, drawn.begin());
    // Logged before gvm_hmi_text_as_drawn gets the buffer, so the log receives the characters as
    // the caller gave them.
    record_text(slot, x, y, drawn.data(), n);
    gvm_gdi_draw_text(x, y, gvm_hmi_text_as_drawn(drawn.data()), colour, static_cast<uint32_t>(background), size, slot);
}

void draw_at(int x, int y, const char16_t* text, uint32_t colour, int32_t background, int size_code, int slot) {
    draw_sized(x, y, text, SIZE_MAX, colour, background, drawing_size(size_code), slot);
}

int script_word() {
    const gvm_settings* st = gvm_hmi_get_settings();
    // Without settings the script reads as 0.
    return st ? st->script : 0;
}

// The units of the box width, at most what a piece buffer holds.
int piece_units(const gvm_rect* box, int size_code) {
    // The two spare places are for the GBK cut: it may take one byte more than n to finish a
    // double-byte character and then writes the terminator at n + 1. With n at 254 that is index
    // 255, the last one of the piece buffer.
    return std::min(gvm_hmi_units_in_width(box->right - box->left, size_code), k_piece_chars - 2);
}

}  // namespace

// Pixel height of a size code; a unit is half of it wide. The tests for codes of 10 and more must
// come first, as class 4 is also a large class and would otherwise get 24 instead of 48. In
// classes other than 4 and 9 such codes fall through to the ordinary sizes, 24 or 12. Every result
// is even, so half of it is exact.
int gvm_hmi_font_pixel_size(int size_code) {
    const int cls = gvm_hmi_resolution_class();
    if (size_code >= 10 && cls == 4) return 48;
    if (size_code >= 10 && cls == 9) return 24;
    if (large_class(cls)) return (size_code == 2 || size_code == 3) ? 28 : 24;
    return size_code == 2 ? 14 : size_code == 3 ? 16 : 12;
}

uint16_t gvm_hmi_text_units(const char16_t* text) {
    return static_cast<uint16_t>(text ? measured_units(text, SIZE_MAX) : 0);
}

// One byte is one unit, so a double-byte character counts as two without being decoded, the same
// as a wide character in the UTF-16 measure.
uint16_t gvm_hmi_gbk_text_units(const char* text) { return static_cast<uint16_t>(text ? std::strlen(text) : 0); }

namespace {
// Either output pointer may be null when the caller wants only the other measure.
int extent_of_units(int size_code, int units, int* width, int* height) {
    const int px = gvm_hmi_font_pixel_size(size_code);
    if (width) *width = units * px / 2;
    if (height) *height = px;
    return 1;
}
}  // namespace

int gvm_hmi_text_extent(int size_code, const char16_t* text, int* width, int* height) {
    return extent_of_units(size_code, gvm_hmi_text_units(text), width, height);
}
int gvm_hmi_gbk_text_extent(int size_code, const char* text, int* width, int* height) {
    return extent_of_units(size_code, gvm_hmi_gbk_text_units(text), width, height);
}

// Takes 4 pixels off for the margins and, except in class 10, one unit more. A width of 100 at 12
// pixels gives 96 / 6 - 1 = 15 units. A cut at 15 may still end on a wide character and take 16,
// which are 96 pixels and stay within the width. Very narrow boxes give 0 or -1, so callers test
// for less than 1.
int gvm_hmi_units_in_width(int width, int size_code) {
    if (width < 1) return 0;
    const int units = (width - 4) / (gvm_hmi_font_pixel_size(size_code) / 2);
    return gvm_hmi_resolution_class() == 10 ? units : units - 1;
}

// Each line takes the font height plus 2 pixels, the same step gvm_hmi_draw_text_lines uses: a
// height of 60 at 12 pixels holds 60 / 14 = 4 lines.
int gvm_hmi_lines_in_height(int height, int size_code) {
    if (height < 1) return 0;
    return height / (gvm_hmi_font_pixel_size(size_code) + 2);
}

// The buffer needs n + 1 characters. The result is a number of units when the whole text fits, but
// a number of characters when it is cut.
int gvm_hmi_copy_text_fit(const char16_t* text, char16_t* buf, int n) {
    if (n < 0 || !buf) return 0;
    if (!text) text = u"";
    std::fill(buf, buf + n + 1, u'\0');
    const int units = gvm_hmi_text_units(text);
    if (units <= n) {
        std::memcpy(buf, text, gvm_sys_wcslen(text) * sizeof(char16_t));
        return units;
    }
    // Half of n is short enough even if all the characters are wide, and longer than n units means
    // the text has at least that many characters to copy. Twelve Latin letters with n = 10 are
    // therefore cut to five. The terminator comes from the fill above.
    const int count = n / 2;
    std::memcpy(buf, text, static_cast<size_t>(count) * sizeof(char16_t));
    return count;
}

// Copies about n units of text from character index start and returns where the next piece begins,
// or null when nothing is left. The buffer needs n + 1 characters. A start outside the text leaves
// an empty buffer and returns null; a null text or an n below 1 returns before the buffer is
// touched.
const char16_t* gvm_hmi_copy_text_piece(const char16_t* text, char16_t* buf, int n, int start) {
    if (n < 1 || !text) return nullptr;
    std::fill(buf, buf + n + 1, u'\0');
    const int width = gvm_hmi_text_units(text);
    if (start < 0 || start >= width) return nullptr;
    const size_t length = gvm_sys_wcslen(text);
    if (static_cast<size_t>(start) >= length) return nullptr;
    const char16_t* from = text + start;
    if (n >= width - start) {
        // The rest fits in n units measured from the start index; it is at
        // most n characters, as every character is at least one unit.
        const size_t rest = std::min(length - static_cast<size_t>(start), static_cast<size_t>(n));
        std::memcpy(buf, from, rest * sizeof(char16_t));
        buf[rest] = u'\0';
        return nullptr;
    }
    int sum = 0;
    int i = 0;
    while (from[i]) {
        buf[i] = from[i];
        // The cut counts characters from 129 to 255 as two units, although measuring counts them
        // as one, so a piece with such letters may end earlier than its measured width allows.
        sum += from[i] <= 128 ? 1 : 2;
        ++i;
        // The character that reaches n is kept, so a piece may be one unit over: with n = 5 and
        // three wide characters the sum runs 2, 4, 6 and all three are taken. In that case nothing
        // follows, and the result is null rather than a pointer to an empty string.
        if (sum >= n) {
            buf[i] = u'\0';
            return from[i] ? from + i : nullptr;
        }
    }
    buf[i] = u'\0';
    return nullptr;
}

// Cuts by bytes but does not split a double-byte character, so the buffer needs n + 2 bytes. The
// start must lie on a character boundary, because lead and trail bytes are told apart by counting
// from there.
const char* gvm_hmi_copy_gbk_piece(const char* text, char* buf, int n, int start) {
    if (n < 1 || !text) return nullptr;
    std::fill(buf, buf + n + 1, '\0');
    const size_t length = std::strlen(text);
    if (start < 0 || static_cast<size_t>(start) >= length) return nullptr;
    const char* from = text + start;
    if (static_cast<size_t>(n) >= length - static_cast<size_t>(start)) {
        std::memcpy(buf, from, length - static_cast<size_t>(start));
        return nullptr;
    }
    bool inside = false;  // after the lead byte of a double-byte character
    int i = 0;
    for (; from[i]; ++i) {
        const auto byte = static_cast<unsigned char>(from[i]);
        buf[i] = from[i];
        // A high byte opens a character or closes the one already open; a low byte closes it in
        // either case, since a GBK trail byte may lie below 0x80.
        inside = byte >= 0x80 ? !inside : false;
        // With n = 3 and two double-byte characters the third byte is a lead byte, so the loop
        // goes on and the piece gets four bytes.
        if (i + 1 >= n && !inside) {
            buf[i + 1] = '\0';
            return from[i + 1] ? from + i + 1 : nullptr;
        }
    }
    buf[i] = '\0';
    return nullptr;
}

namespace {
// Cuts the text to at most n units, its last characters giving way to
// "..." when it is longer.
void ellipsize_to_units(char16_t* text, int n) {
    // Fewer than three units cannot hold the dots, so the text is left as it is.
    if (n < 3 || !text) return;
    int sum = 0;
    size_t i = 0;
    for (; text[i]; ++i) {
        sum += char_units(text[i]);
        if (sum > n) break;
    }
    // The loop reached the terminator without passing n: the text fits and stays unchanged.
    if (!text[i]) return;
    // Step back until the units before the cut leave room for "...".
    sum -= char_units(text[i]);
    // For "abcdefgh" and n = 6 the first loop stops at index 6 with 6 units before it; stepping
    // back to 3 units leaves "abc...". Four wide characters with the same n keep only the first,
    // as 2 units and the dots make 5 and a second one would make 7.
    while (i > 0 && sum > n - 3) {
        --i;
        sum -= char_units(text[i]);
    }
    // The dots replace characters of the text itself: when the last two
    // wide characters make way for three dots, one more character goes, and
    // a text shorter than three characters takes only as many dots as it
    // has characters; nothing is written past its terminator.
    const size_t length = i + gvm_sys_wcslen(text + i);
    while (i > 0 && i + 3 > length) --i;
    const size_t dots = std::min<size_t>(3, length - i);
    std::fill_n(text + i, dots, u'.');
    text[i + dots] = u'\0';
}
}  // namespace

void gvm_hmi_ellipsize_text(char16_t* text, int width, int size_code) {
    // Turns pixels into units without the margins gvm_hmi_units_in_width takes off: 100 pixels at
    // size 12 are 16 units here and at most 15 there, outside class 10.
    ellipsize_to_units(text, 2 * width / gvm_hmi_font_pixel_size(size_code));
}

// Places the text but does not cut it to the box; callers that need it to stay inside pass a piece
// already cut.
void gvm_hmi_draw_text_aligned(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                               int32_t background, int size_code, int slot) {
    if (!box || !text) return;
    const place_scope place(box, size_code);
    int w = 0, h = 0;
    gvm_hmi_text_extent(size_code, text, &w, &h);
    const aligned_place p = align(flags, box, w, h);
    draw_at(p.x, p.y, text, colour, background, size_code, slot);
}

// The place is worked out from the GBK bytes before any conversion. Traditional script is widened,
// converted for display and drawn as UTF-16; every other script goes to the GBK glyph drawer
// directly.
void gvm_hmi_draw_gbk_text_aligned(int flags, const gvm_rect* box, const char* text, uint32_t colour,
                                   int32_t background, int size_code, int slot) {
    if (!box || !text) return;
    const place_scope place(box, size_code);
    int w = 0, h = 0;
    gvm_hmi_gbk_text_extent(size_code, text, &w, &h);
    const aligned_place p = align(flags, box, w, h);
    if (script_word() == GVM_SCRIPT_TRADITIONAL) {
        std::vector<char16_t> wide = gvm_hmi_widen_gbk(text);
        draw_at(p.x, p.y, gvm_hmi_text_for_display(wide.data()), colour, background, size_code, slot);
        return;
    }
    // The GBK drawer does not pass through draw_sized, which logs the UTF-16 texts, so this path
    // has to log for itself. The widening is done only when a recorder is set.
    if (gvm_draw_log) {
        const std::vector<char16_t> wide = gvm_hmi_widen_gbk(text);
        record_text(slot, p.x, p.y, wide.data(), wide.size());
    }
    gvm_gdi_draw_text_gbk(p.x, p.y, text, colour, static_cast<uint32_t>(background), drawing_size(size_code), slot);
}

// Draws one line and returns the start of what did not fit, or null when the text is finished. A
// box too narrow for one unit draws nothing and returns text itself, so a loop that waits for null
// would not advance with such a box.
const char16_t* gvm_hmi_draw_text_in_box(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                                         int32_t background, int size_code, int slot) {
    if (!box || !text) return nullptr;
    const int units = piece_units(box, size_code);
    if (units < 1) return text;
    std::array<char16_t, k_piece_chars> piece{};
    const char16_t* rest = gvm_hmi_copy_text_piece(text, piece.data(), units, 0);
    gvm_hmi_draw_text_aligned(flags, box, piece.data(), colour, background, size_code, slot);
    return rest;
}

const char* gvm_hmi_draw_gbk_line_in_box(int flags, const gvm_rect* box, const char* text, uint32_t colour,
                                         int32_t background, int size_code, int slot) {
    if (!box || !text) return nullptr;
    const int units = piece_units(box, size_code);
    if (units < 1) return text;
    std::array<char, k_piece_chars> piece{};
    const char* rest = gvm_hmi_copy_gbk_piece(text, piece.data(), units, 0);
    const place_scope place(box, size_code);
    const int script = script_word();
    // Scripts that cannot be drawn from GBK get the widened piece, still placed by its byte count.
    // The returned rest points into the caller's GBK text in both cases.
    if (gvm_script_draws_gbk(static_cast<uint16_t>(script))) {
        gvm_hmi_draw_gbk_text_aligned(flags, box, piece.data(), colour, background, size_code, slot);
    } else {
        std::vector<char16_t> wide = gvm_hmi_widen_gbk(piece.data());
        int w = 0, h = 0;
        gvm_hmi_gbk_text_extent(size_code, piece.data(), &w, &h);
        const aligned_place p = align(flags, box, w, h);
        draw_at(p.x, p.y, wide.data(), colour, background, size_code, slot);
    }
    return rest;
}

const char16_t* gvm_hmi_draw_text_highlighted(int flags, const gvm_rect* box, const char16_t* text,
                                              const char16_t* keyword, uint32_t colour, int32_t background,
                                              uint32_t keyword_colour, int size_code, int slot) {
    if (!keyword || !*keyword) return gvm_hmi_draw_text_in_box(flags, box, text, colour, background, size_code, slot);
    if (!box || !text) return nullptr;
    const int units = piece_units(box, size_code);
    if (units < 1) return text;
    std::array<char16_t, k_piece_chars> piece{};
    const char16_t* rest = gvm_hmi_copy_text_piece(text, piece.data(), units, 0);
    const place_scope place(box, size_code);
    int w = 0, h = 0;
    gvm_hmi_text_extent(size_code, piece.data(), &w, &h);
    const aligned_place p = align(flags, box, w, h);
    // The search runs on a simplified copy: the caller's keyword may be a
    // constant or still shown elsewhere.
    std::array<char16_t, k_piece_chars + 1> simplified{};
    std::copy_n(keyword, std::min(gvm_sys_wcslen(keyword), simplified.size() - 1), simplified.begin());
    gvm_hmi_to_simplified(simplified.data());
    // The search covers the whole text, not just the piece. As the piece starts at index 0 the
    // position found is valid in both; a match that begins beyond the cut leaves the line in one
    // colour.
    const int found = gvm_hmi_find_text_nocase(text, simplified.data());
    const size_t piece_length = gvm_sys_wcslen(piece.data());
    if (found < 0 || static_cast<size_t>(found) >= piece_length) {
        draw_at(p.x, p.y, piece.data(), colour, background, size_code, slot);
        return rest;
    }
    const size_t start = static_cast<size_t>(found);
    // A match running over the cut is coloured only as far as the piece goes: found at 12 with 5
    // characters in a piece of 15, it gives 3.
    const size_t matched = std::min(gvm_sys_wcslen(simplified.data()), piece_length - start);
    const int px = gvm_hmi_font_pixel_size(size_code);
    const int size = drawing_size(size_code);
    // Uses the same unit count as gvm_hmi_text_extent, so the widths of the three runs add up to
    // the width the line was aligned by, and each run starts where the previous one ends.
    auto units_of = [&](size_t from, size_t count) { return measured_units(piece.data() + from, count) * px / 2; };
    int x = p.x;
    draw_sized(x, p.y, piece.data(), start, colour, background, size, slot);
    x += units_of(0, start);
    draw_sized(x, p.y, piece.data() + start, matched, keyword_colour, background, size, slot);
    x += units_of(start, matched);
    draw_sized(x, p.y, piece.data() + start + matched, SIZE_MAX, colour, background, size, slot);
    return rest;
}

// Four copies in colour 0, one pixel to each side, then the real text over them; drawn earlier it
// would be partly covered. A moved box keeps its width, so all copies are cut at the same
// character as the text.
const char16_t* gvm_hmi_draw_text_outlined(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                                           int32_t background, int size_code, int slot) {
    if (!box) return nullptr;
    constexpr int k_moves[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    {
        const place_scope outline(box, size_code, true);
        for (const auto& m : k_moves) {
            gvm_rect moved{box->left + m[0], box->top + m[1], box->right + m[0], box->bottom + m[1]};
            gvm_hmi_draw_text_in_box(flags, &moved, text, 0, background, size_code, slot);
        }
    }
    return gvm_hmi_draw_text_in_box(flags, box, text, colour, background, size_code, slot);
}

const char16_t* gvm_hmi_draw_text_shadowed(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                                           int32_t background, int size_code, int slot, int depth,
                                           uint32_t shadow_colour) {
    if (!box) return nullptr;
    struct move {
        int min_depth, dx, dy;
    };
    // Depth adds copies one at a time: 1 draws only the one below, 2 adds the one above, 3 the one
    // to the right and 4 the one to the left. A depth of 0 or less draws no shadow.
    constexpr move k_moves[4] = {{4, -1, 0}, {3, 1, 0}, {2, 0, -1}, {1, 0, 1}};
    {
        const place_scope shadow(box, size_code, true);
        for (const move& m : k_moves) {
            if (depth < m.min_depth) continue;
            gvm_rect moved{box->left + m.dx, box->top + m.dy, box->right + m.dx, box->bottom + m.dy};
            gvm_hmi_draw_text_in_box(flags, &moved, text, shadow_colour, -1, size_code, slot);
        }
    }
    return gvm_hmi_draw_text_in_box(flags, box, text, colour, background, size_code, slot);
}

void gvm_hmi_draw_text_halo(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour, uint32_t halo_colour,
                            int32_t fill_colour, int size_code, int slot) {
    if (!box || !text) return;
    const place_scope place(box, size_code);
    // A negative fill colour means no fill. The fill has to come before the copies and the text,
    // which it would cover.
    if (fill_colour >= 0)
        gvm_gdi_draw_rect(box->left, box->top, box->right, box->bottom, 0, GVM_GDI_NO_COLOUR,
                          static_cast<uint32_t>(fill_colour), slot);
    int w = 0, h = 0;
    gvm_hmi_text_extent(size_code, text, &w, &h);
    const aligned_place p = align(flags, box, w, h);
    // This size goes straight to draw_sized, without drawing_size: the large classes use 10
    // whatever the size code, the others the code itself. The eight copies and the text share it,
    // so their glyphs match.
    const int size = large_class(gvm_hmi_resolution_class()) ? 10 : size_code;
    constexpr int k_neighbours[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};
    {
        const place_scope halo(box, size_code, true);
        for (const auto& n : k_neighbours)
            draw_sized(p.x + n[0], p.y + n[1], text, SIZE_MAX, halo_colour, -1, size, slot);
    }
    draw_sized(p.x, p.y, text, SIZE_MAX, colour, -1, size, slot);
}

namespace {
// Wraps text into the box, starting with its line number first, which is drawn at the top. When
// the text ends, the result counts the lines from first to the last one. When the box's line count
// is reached with text left over, it is one higher: a box of 4 lines and first = 0 gives 5.
int wrap_text(int slot, const char16_t* text, int size_code, uint32_t colour, int32_t background, int first,
              const gvm_rect* box, int step, bool spaced) {
    if (!box || !text) return 0;
    const int lines = gvm_hmi_lines_in_height(box->bottom - box->top, size_code);
    first = std::max(first, 0);
    if (first > lines) return 0;
    const int units = piece_units(box, size_code);
    if (units < 1) return 0;
    std::array<char16_t, k_piece_chars> piece{};
    const char16_t* rest = text;
    for (int i = 0;; ++i) {
        // Lines before first are cut as well, though not drawn, because only cutting them tells
        // where the next one begins.
        rest = gvm_hmi_copy_text_piece(rest, piece.data(), units, 0);
        if (i >= first) {
            const int top = box->top + (i - first) * step;
            gvm_rect line{box->left, top, box->right, top + step};
            gvm_hmi_draw_text_aligned(0, &line, piece.data(), colour, background, size_code, slot);
        }
        if (!rest || (spaced && *rest == u'\0')) return i - first + 1;
        // Here i counts lines of the text, not lines drawn, so a box of 4 lines with first = 1
        // shows three.
        if (i + 1 >= lines) return lines - first + 1;
    }
}
}  // namespace

int gvm_hmi_draw_text_lines(int slot, const char16_t* text, int size_code, uint32_t colour, int32_t background,
                            int first, const gvm_rect* box) {
    return wrap_text(slot, text, size_code, colour, background, first, box, gvm_hmi_font_pixel_size(size_code) + 2,
                     false);
}

int gvm_hmi_draw_text_lines_spaced(int slot, const char16_t* text, int size_code, uint32_t colour, int32_t background,
                                   int first, const gvm_rect* box, int spacing) {
    // The spacing stands in for the font height in the step from line to line and is not an extra
    // gap; the number of lines still follows from the size code.
    return wrap_text(slot, text, size_code, colour, background, first, box, spacing + 2, true);
}

void gvm_hmi_draw_callout(int x, int y, const char16_t* text, int size_code, uint32_t colour, uint32_t pen_colour,
                          uint32_t fill_colour, int border, int flags, int slot) {
    if (!text) return;
    int tw = 0, th = 0;
    gvm_hmi_text_extent(size_code, text, &tw, &th);
    const int w = tw + gvm_hmi_font_pixel_size(size_code);
    const int h = th + 5;
    // The body is centred 12 pixels left of the tip. With 48 by 12 pixels of text at size 12, the
    // tip at 100, 100 and a border of 1, w is 60 and h is 17, so the body spans 58 to 119 and 63
    // to 81 by default, and the text starts at 66, 67.
    int left = x - w / 2 - 12;
    int right = left + w + border;
    const int m = left + (border + w) / 2;
    int top = 0, bottom = 0;
    std::array<int32_t, 16> pts{};
    // Bit 2 is tested first and wins over bit 1. It puts the body below the point, bit 1 puts it
    // above and to the right with the tail on its left edge, and otherwise it lies above with the
    // tail near its middle.
    if (flags & 2) {
        top = y + 20;
        bottom = y + 20 + h + border;
        pts = {x, y, m + 5, y + 20, right, y + 20, right, bottom, left, bottom, left, y + 20, m - 5, y + 20, x, y};
    } else if (flags & 1) {
        left = x;
        top = y - h - 17;
        bottom = top + h + border;
        right = x + w + border;
        // Each outline has eight points and returns to its first one; the repeated corner here
        // fills up the count that is passed to the polygon call.
        pts = {x, top, right, top, right, bottom, x + 15, bottom, x, y, x, bottom, x, bottom, x, top};
    } else {
        top = y - h - 20;
        bottom = y - 20 + border;
        pts = {left, top, right, top, right, bottom, m + 5, bottom, x, y, m - 5, bottom, left, bottom, left, top};
    }
    gvm_gdi_set_draw_style(pen_colour, fill_colour, static_cast<uint16_t>(border), slot);
    gvm_gdi_draw_polygon(pts.data(), 8, slot);
    draw_at(left + (right - left - tw) / 2 + 2, top + (bottom - top - th) / 2 + 1, text, colour, -1, size_code, slot);
}

// ---- marquee ---------------------------------------------------------------

namespace {
struct marquee_state {
    // 1 moves the label left to show its end, 0 moves it back.
    int16_t direction = 1;
    // Counted in steps of a quarter of the font's pixel size, not in pixels.
    int16_t offset = 0;
    // Draws spent waiting at the current end of the way.
    int16_t pause = 0;
    // While this is set, each marquee draw moves the label one step.
    int8_t tick = 0;
    int16_t started = 0;
    uint32_t start_time = 0;
    int32_t screen = 0;
    int32_t x = 0;
    std::array<char16_t, 256> label{};
};
marquee_state g_marquee;

void marquee_timer(gvm_hwnd, uint32_t, uintptr_t, uint32_t) { gvm_hmi_marquee_tick(); }

// Compares contents, not pointers, so a label rebuilt in another buffer goes on scrolling. The
// loop ends at the first difference or at the common terminator and does not read past the end of
// the text.
bool same_label(const char16_t* text) {
    for (size_t i = 0; i < g_marquee.label.size(); ++i) {
        if (g_marquee.label[i] != text[i]) return false;
        if (!text[i]) return true;
    }
    return true;  // both run past the remembered 255 characters
}

void remember_label(const char16_t* text) {
    const size_t n = std::min(gvm_sys_wcslen(text), g_marquee.label.size() - 1);
    std::fill(g_marquee.label.begin(), g_marquee.label.end(), u'\0');
    std::memcpy(g_marquee.label.data(), text, n * sizeof(char16_t));
}

// The pixels left and right of the marquee box, shared with other image
// work in the original design; a buffer of its own here.
std::array<uint16_t, GVM_MARQUEE_CLIP_BYTES / sizeof(uint16_t)> g_clip_buffer;
}  // namespace

// Puts the label back to its beginning but leaves the timer, the started flag, the pause count and
// the remembered label alone.
void gvm_hmi_marquee_reset() {
    g_marquee.direction = 1;
    g_marquee.offset = 0;
    g_marquee.tick = 0;
    g_marquee.x = 0;
}

void gvm_hmi_marquee_stop() {
    gvm_hmi_kill_timer(GVM_MARQUEE_TIMER);
    gvm_hmi_marquee_reset();
    g_marquee.started = 0;
}

// Stopping first removes a timer that may still run and clears the old position. The current
// screen is noted so that gvm_hmi_marquee_tick can end the scrolling once another screen is shown.
void gvm_hmi_marquee_start() {
    gvm_hmi_marquee_stop();
    gvm_hmi_set_timer(GVM_MARQUEE_TIMER, GVM_MARQUEE_PERIOD_MS, marquee_timer);
    g_marquee.start_time = plat_tick_ms();
    g_marquee.screen = gvm_hmi_get_current_screen();
    g_marquee.tick = 1;
}

void gvm_hmi_marquee_tick() {
    if (gvm_hmi_get_current_screen() != g_marquee.screen) {
        gvm_hmi_marquee_stop();
        return;
    }
    // The flag must be set before the redraw, as it is the draw that takes the step.
    g_marquee.tick = 1;
    gvm_hmi_redraw_screen();
}

gvm_marquee_view gvm_hmi_marquee_state() {
    // The values follow the field order of gvm_marquee_view, where started comes before tick,
    // unlike in marquee_state.
    return {g_marquee.direction, g_marquee.offset, g_marquee.pause, g_marquee.started, g_marquee.tick, g_marquee.x};
}

// Draws the line from x without regard to the box, after saving the pixels left and right of the
// box, and then puts those back. Only the rows of the box are saved, so the glyphs must not reach
// above or below it.
void gvm_hmi_draw_text_clipped_at(int x, int flags, const gvm_rect* box, const char16_t* text, const char16_t* keyword,
                                  uint32_t colour, int32_t background, uint32_t keyword_colour, int size_code,
                                  int slot) {
    if (!box || !text) return;
    gvm_rect16 s{};
    gvm_gdi_get_surface_rect(&s, slot);
    uint16_t* px = gvm_gdi_get_surface_pixels(slot);
    if (!px) return;
    const int sw = s.right - s.left + 1, sh = s.bottom - s.top + 1;
    const int top = std::clamp(box->top, 0, sh), bottom = std::clamp(box->bottom + 1, 0, sh);
    const int left = std::clamp(box->left, 0, sw), right = std::clamp(box->right, 0, std::max(sw, left));
    const size_t kept = static_cast<size_t>(std::max(bottom - top, 0)) * static_cast<size_t>(sw - (right - left));
    // When the sides do not fit in the buffer, the line is drawn standing still and cut to the
    // box, ignoring x. Nothing has been saved or drawn at this point. A box 100 pixels wide and 16
    // rows high on a surface 240 wide needs 16 * 140 = 2240 pixels.
    if (kept > g_clip_buffer.size()) {
        gvm_hmi_draw_text_highlighted(flags, box, text, keyword, colour, background, keyword_colour, size_code, slot);
        return;
    }
    size_t k = 0;
    for (int row = top; row < bottom; ++row) {
        const uint16_t* line = px + static_cast<ptrdiff_t>(row) * sw;
        k = static_cast<size_t>(std::copy(line, line + left, g_clip_buffer.begin() + static_cast<ptrdiff_t>(k)) -
                                g_clip_buffer.begin());
        k = static_cast<size_t>(std::copy(line + right, line + sw, g_clip_buffer.begin() + static_cast<ptrdiff_t>(k)) -
                                g_clip_buffer.begin());
    }
    int width = 0;
    gvm_hmi_text_extent(size_code, text, &width, nullptr);
    // The rectangle is made at least twice as wide as the text so that the draw below does not cut
    // it at the box: 240 pixels of text at size 12 are 40 units, and 480 pixels have room for 78.
    const int wide = x > 0 ? x + 2 * width : 2 * width - x;
    gvm_rect at{x, box->top, wide, box->bottom};
    // Only the part inside the box stays: a recorder of the drawing is told
    // that part, not the whole line drawn and taken back.
    gvm_draw_recorder* log = gvm_draw_log;
    gvm_draw_log = nullptr;
    // Horizontal centring is taken out because x alone must decide where the line starts.
    gvm_hmi_draw_text_highlighted((flags & ~GVM_TEXT_CENTRE_X) | GVM_TEXT_CENTRE_Y, &at, text, keyword, colour,
                                  background, keyword_colour, size_code, slot);
    gvm_draw_log = log;
    if (log && log->text) {
        const gvm_rect seen{std::max(x, box->left), box->top, std::min(x + width - 1, box->right), box->bottom};
        if (seen.right >= seen.left) log->text(log->user, slot, text, seen, box);
    }
    // Reads the buffer in the order it was filled, left part and then right part of each row; the
    // two loops must stay alike.
    k = 0;
    for (int row = top; row < bottom; ++row) {
        uint16_t* line = px + static_cast<ptrdiff_t>(row) * sw;
        std::copy_n(g_clip_buffer.begin() + static_cast<ptrdiff_t>(k), left, line);
        k += static_cast<size_t>(left);
        std::copy_n(g_clip_buffer.begin() + static_cast<ptrdiff_t>(k), sw - right, line + right);
        k += static_cast<size_t>(sw - right);
    }
}

// Shows a fitting label plainly and scrolls a wider one back and forth. There is one marquee state
// for all callers, so drawing a second label through here stops the first one or sends it back to
// its start.
void gvm_hmi_draw_marquee_text(int flags, const gvm_rect* box, const char16_t* text, const char16_t* keyword,
                               uint32_t colour, int32_t background, uint32_t keyword_colour, int size_code, int slot) {
    if (!box || !text || !*text || gvm_hmi_units_in_width(box->right - box->left, size_code) < 1) return;
    const int px = gvm_hmi_font_pixel_size(size_code);
    int width = 0;
    gvm_hmi_text_extent(size_code, text, &width, nullptr);
    if (gvm_hmi_resolution_class() == 10) width -= 30;
    auto draw_plainly = [&] {
        gvm_hmi_draw_text_highlighted(flags, box, text, keyword, colour, background, keyword_colour, size_code, slot);
    };
    // Until it scrolls, a label too wide shows its start and "...": a
    // label cut at the box's edge would read as a whole, shorter name.
    auto draw_shortened = [&] {
        // The shortening writes into the text, so it works on a copy.
        std::array<char16_t, k_piece_chars> piece{};
        std::copy_n(text, std::min(gvm_sys_wcslen(text), piece.size() - 1), piece.begin());
        ellipsize_to_units(piece.data(), piece_units(box, size_code));
        gvm_hmi_draw_text_highlighted(flags, box, piece.data(), keyword, colour, background, keyword_colour, size_code,
                                      slot);
    };
    // A label fits when the one-line draw shows it whole; one it would cut
    // scrolls, or its end would never be seen.
    if (gvm_hmi_text_units(text) <= piece_units(box, size_code)) {
        gvm_hmi_marquee_stop();
        g_marquee.pause = 0;
        draw_plainly();
        return;
    }
    if (!same_label(text)) {
        gvm_hmi_marquee_reset();
        g_marquee.pause = 0;
        remember_label(text);
    }
    if (!g_marquee.started) {
        // The time is counted from the last start of the marquee, not from the moment this label
        // first appeared.
        if (plat_tick_ms() - g_marquee.start_time > 3000) {
            gvm_hmi_marquee_start();
            // Must follow the start, which goes through gvm_hmi_marquee_stop and would clear the
            // flag again.
            g_marquee.started = 1;
        }
        draw_shortened();
        return;
    }
    if (g_marquee.tick) {
        g_marquee.offset = static_cast<int16_t>(g_marquee.offset + (g_marquee.direction == 1 ? 1 : -1));
        // At 12 pixels a step is 3 pixels: offset 4 puts the label 12 pixels left of the box's
        // edge.
        int x = box->left - g_marquee.offset * px / 4;
        // The way back has passed the beginning. The first three draws here undo their step, so
        // the label waits; the fourth sets offset 0 and turns it to the left again.
        if (x > box->left) {
            if (++g_marquee.pause * 500 >= 2000) {
                g_marquee.offset = 0;
                g_marquee.direction = 1;
                g_marquee.pause = 0;
            } else {
                g_marquee.offset = static_cast<int16_t>(g_marquee.offset + 1);
            }
        } else if (box->right - x > px + width) {
            if (++g_marquee.pause * 500 >= 2000) {
                g_marquee.direction = 0;
                g_marquee.pause = 0;
            } else {
                g_marquee.offset = static_cast<int16_t>(g_marquee.offset - 1);
            }
        }
        g_marquee.x = x;
    }
    gvm_hmi_draw_text_clipped_at(g_marquee.x, flags, box, text, keyword, colour, background, keyword_colour, size_code,
                                 slot);
}
