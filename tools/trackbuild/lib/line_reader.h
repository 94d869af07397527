#pragma once
// The line reader both text inputs of the track builder share: one record
// per line, words separated by blanks, "#" starts a comment, blank lines are
// skipped.  A bad line is reported with its number and the reason.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct tb_line {
    int32_t number = 0;  // 1-based line number in the input
    std::vector<std::string_view> words;
};

struct tb_error {
    int32_t line = 0;  // 0: not tied to a line
    std::string reason;
};

// Splits text into its non-empty lines.  A NUL byte or a line over 4096
// bytes is a bad line.  The words view into text.
bool tb_read_lines(std::string_view text, std::vector<tb_line>* lines, tb_error* error);

// Reads word i of a line as a decimal integer within lo..hi, or as a decimal
// number (no exponent) within lo..hi.  On failure *error names the line, the
// word and the range.
bool tb_integer(const tb_line& line, size_t i, int64_t lo, int64_t hi, const char* what, int64_t* out, tb_error* error);
bool tb_number(const tb_line& line, size_t i, double lo, double hi, const char* what, double* out, tb_error* error);
// The line has exactly n words (its keyword included).
bool tb_word_count(const tb_line& line, size_t n, tb_error* error);
// Formats "line N: reason".
std::string tb_describe(const tb_error& error);

// A token of the input as an error quotes it: between single quotes, at
// most 40 characters (then "..."), each control byte, quote, backslash and
// byte that is not part of valid UTF-8 as \xNN.
std::string tb_quote(std::string_view token);
