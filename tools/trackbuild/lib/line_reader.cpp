/*
 * Cuts text into numbered lines of words and reads single words as checked numbers. tb_read_lines
 * comes first, and its lines hold views into the text, so the text must outlive them. The number
 * readers and the word count test then work on one line at a time, and on failure they return
 * false with the line number and reason in the error. Input words that are no numbers pass through
 * tb_quote before they enter a message, so control bytes and broken UTF-8 do not reach the
 * terminal.
 */
#include "tools/trackbuild/lib/line_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The message in tb_read_lines spells this number out, so change both together.
constexpr size_t k_max_line = 4096;

bool fail(tb_error* error, int32_t line, std::string reason) {
    // A null error is allowed for callers that need only the result.
    if (error) *error = {line, std::move(reason)};
    return false;
}

// The carriage return counts as a blank, so text with CRLF line ends gives the same words.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && blank(s[i])) ++i;
        size_t j = i;
        while (j < s.size() && !blank(s[j])) ++j;
        // Blanks at the end of the line leave j equal to i, and no empty word is added.
        if (j > i) words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

bool has_word(const tb_line& line, size_t i, const char* what, tb_error* error) {
    if (i < line.words.size()) return true;
    return fail(error, line.number, std::string("missing ") + what);
}

}  // namespace

bool tb_read_lines(std::string_view text, std::vector<tb_line>* lines, tb_error* error) {
    lines->clear();
    int32_t number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline ends at the end of the text; at then passes the size and
        // the loop stops. A final newline does not produce an extra empty line.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Counted before anything is skipped, so the numbers match what an editor shows.
        ++number;
        // Length and NUL are tested before the comment is cut off, so both rules hold inside
        // comments too.
        if (line.size() > k_max_line) return fail(error, number, "line longer than 4096 bytes");
        if (line.find('\0') != std::string_view::npos) return fail(error, number, "NUL byte in the line");
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        tb_line l{number, split_words(line)};
        if (!l.words.empty()) lines->push_back(std::move(l));
    }
    return true;
}

bool tb_integer(const tb_line& line, size_t i, int64_t lo, int64_t hi, const char* what, int64_t* out,
                tb_error* error) {
    if (!has_word(line, i, what, error)) return false;
    const std::string_view w = line.words[i];
    int64_t v = 0;
    const char* first = w.data();
    // std::from_chars does not take a leading plus, so it is stepped over here.
    if (!w.empty() && w[0] == '+') ++first;
    const auto r = std::from_chars(first, w.data() + w.size(), v);
    // The whole word must be used up, so "12km" is refused. A value too large for 64 bits also
    // ends here, as not a whole number, and not in the range test below.
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || first == w.data() + w.size())
        return fail(error, line.number, std::string(what) + " is not a whole number: " + tb_quote(w));
    if (v < lo || v > hi)
        return fail(
            error, line.number,
            std::string(what) + " " + std::to_string(v) + " outside " + std::to_string(lo) + ".." + std::to_string(hi));
    *out = v;
    return true;
}

bool tb_number(const tb_line& line, size_t i, double lo, double hi, const char* what, double* out, tb_error* error) {
    if (!has_word(line, i, what, error)) return false;
    const std::string_view w = line.words[i];
    // Plain decimals only: digits, one point, a leading sign.
    bool digits = false, point = false, ok = !w.empty();
    // The word is checked by hand because strtod would also take "1e3", "0x10", "inf" and "nan".
    // "-.5" and "5." pass; "1.2.3" fails at the second point, and "-" fails below for want of a
    // digit.
    for (size_t k = 0; k < w.size() && ok; ++k) {
        const char c = w[k];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else if (!((c == '-' || c == '+') && k == 0))
            ok = false;
    }
    if (!ok || !digits || w.size() > 32)
        return fail(error, line.number, std::string(what) + " is not a decimal number: " + tb_quote(w));
    // strtod needs a terminated string, which a view into the text is not, hence the copy.
    const double v = std::strtod(std::string(w).c_str(), nullptr);
    if (!std::isfinite(v) || v < lo || v > hi)
        return fail(error, line.number, std::string(what) + " " + std::string(w) + " out of range");
    *out = v;
    return true;
}

// n includes the keyword but the message does not: a line of 3 words where n is 5 reads "takes 4
// values, not 2".
bool tb_word_count(const tb_line& line, size_t n, tb_error* error) {
    if (line.words.size() == n) return true;
    return fail(error, line.number,
                std::string(line.words.empty() ? "" : line.words[0]) + " takes " + std::to_string(n - 1) +
                    " values, not " + std::to_string(line.words.size() - 1));
}

namespace {

// Length of the valid UTF-8 sequence at s[i] (shortest forms, no
// surrogates, at most U+10FFFF), or 0.
size_t utf8_length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned c = b(0);
    // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so these give
    // 0, as does a continuation byte in first place.
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // This bound must be tested before b(1) and later bytes are read.
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((b(k) & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
    if (c == 0xF0 && b(1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(1) >= 0x90) return 0;  // above U+10FFFF
    return n;
}

}  // namespace

std::string tb_quote(std::string_view token) {
    constexpr size_t k_most = 40;
    std::string out = "'";
    size_t chars = 0, i = 0;
    while (i < token.size() && chars < k_most) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        const size_t n = c >= 0x80 ? utf8_length(token, i) : 1;
        // With n of 0 only this one byte is escaped and the next is judged afresh: C3 followed by
        // "A" comes out as \xC3A. The backslash is escaped as \x5C so that a literal "\x41" in the
        // input cannot be mistaken for an escape.
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '\'' || n == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
            ++i;
        } else {
            out.append(token.substr(i, n));
            i += n;
        }
        // An escape or a multi-byte sequence counts as one character, so the result can be longer
        // than 40 bytes.
        ++chars;
    }
    // The dots appear only when input is left over; a token of exactly 40 characters is closed
    // plainly.
    out += i < token.size() ? "'..." : "'";
    return out;
}

std::string tb_describe(const tb_error& error) {
    if (error.line <= 0) return error.reason;
    return "line " + std::to_string(error.line) + ": " + error.reason;
}
