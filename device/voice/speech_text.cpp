// Preparing a text for the speech kit: punctuation the engine would read
// wrongly, markup of words it mispronounces, and the pronunciation marks of
// the two turn words.  All in place on a zero-terminated UTF-16 text.
#include <algorithm>
#include <cstring>

#include "device/voice/voice_state.h"
#include "engine/base/text/text_encoding.h"

namespace {

// Markup and marks end the text at their limits, so units beyond them are dropped. The Latin
// window of 300 exceeds the 259 units the marks step can leave.
constexpr size_t k_markup_window = 254;
constexpr size_t k_marks_limit = 250;
constexpr size_t k_latin_window = 300;

constexpr char16_t k_turn = u'\u8F6C';  // 转
constexpr char16_t k_left = u'\u5DE6';  // 左
constexpr char16_t k_wet = u'\u6E7F';   // 湿
constexpr char16_t k_land = u'\u5730';  // 地
constexpr char16_t k_wet_land_said[2] = {u'\u5E08', u'\u5F1F'};
constexpr char16_t k_less_than_said = u'\u539F';
constexpr const char16_t* k_turn_mark = u"[=zhuan3]";
constexpr const char16_t* k_left_mark = u"[=zuo2]";

bool is_latin(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

// One pass swaps letters and finds the parentheses, then at most one part is cut: "a(b)c(d)e"
// becomes "a(b)ce". A ')' before the first '(' is ignored, and nothing is cut when the last '('
// follows the last ')'.
void gvm_snd_filter_punctuation(char16_t* text) {
    if (!text || !*text) return;
    bool in_brackets = false;
    size_t open = SIZE_MAX, close = SIZE_MAX, first_open = SIZE_MAX;
    size_t n = 0;
    for (; text[n]; ++n) {
        char16_t& c = text[n];
        if (c == u'[') in_brackets = true;
        if (c == u']') in_brackets = false;
        // A small w becomes a comma anywhere but at the first unit, a capital W only after an open
        // '['.
        if ((c == u'w' && n > 0) || (c == u'W' && in_brackets)) c = u',';
        if (c == u'(') {
            open = n;
            if (first_open == SIZE_MAX) first_open = n;
        }
        if (c == u')' && first_open != SIZE_MAX) close = n;
    }
    // The part from the last '(' to the last ')': gone with both.
    if (close == SIZE_MAX || open == SIZE_MAX || open > close) return;
    // The count n - close covers the units after the ')' and the terminator.
    std::memmove(text + open, text + close + 1, (n - close) * sizeof(char16_t));
}

void gvm_snd_apply_markup(char16_t* text) {
    if (!text) return;
    const size_t n = gvm_sys_wcslen(text);
    const size_t window = std::min(n, k_markup_window);
    size_t out = 0;
    for (size_t i = 0; i < window; ++i) {
        const char16_t c = text[i];
        // The pair is replaced only when another unit follows it and both halves lie in the
        // window. Two units replace two and the other branches write one or none, so out never
        // overtakes i.
        if (c == k_wet && i + 2 < n && text[i + 1] == k_land && i + 1 < window) {
            text[out++] = k_wet_land_said[0];
            text[out++] = k_wet_land_said[1];
            ++i;
        } else if (c == u'<') {
            text[out++] = k_less_than_said;
        } else if (c != u'>') {
            text[out++] = c;
        }
    }
    text[out] = 0;
}

void gvm_snd_add_pronunciation_marks(char16_t* text, size_t capacity) {
    if (!text || capacity == 0) return;
    // The limit is tested before each unit, not before its mark: a turn word stored at index 249
    // still adds nine units and ends at 259, which the 16 spare units hold.
    static char16_t out[k_marks_limit + 16];
    size_t at = 0;
    for (const char16_t* p = text; *p && at < k_marks_limit; ++p) {
        out[at++] = *p;
        const char16_t* mark = *p == k_turn ? k_turn_mark : *p == k_left ? k_left_mark : nullptr;
        for (; mark && *mark; ++mark) out[at++] = *mark;
    }
    at = std::min(at, capacity - 1);
    std::memcpy(text, out, at * sizeof(char16_t));
    text[at] = 0;
}

void gvm_snd_blank_latin_letters(char16_t* text) {
    if (!text) return;
    // The marks of the step before are the engine's own: they keep their
    // letters.
    bool in_mark = false;
    for (size_t i = 0; i < k_latin_window && text[i]; ++i) {
        if (text[i] == u'[' && text[i + 1] == u'=') in_mark = true;
        if (in_mark) {
            if (text[i] == u']') in_mark = false;
            continue;
        }
        if (is_latin(text[i])) text[i] = u' ';
    }
}

void gvm_snd_prepare_text(char16_t* text, size_t capacity) {
    gvm_snd_filter_punctuation(text);
    gvm_snd_apply_markup(text);
    gvm_snd_add_pronunciation_marks(text, capacity);
    // A null pointer counts as choice 0, which keeps the Latin letters.
    const int16_t* choice = gvm_voice().hooks.speaker_choice;
    if (choice && *choice != 0) gvm_snd_blank_latin_letters(text);
}
