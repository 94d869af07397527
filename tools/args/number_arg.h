#pragma once
// Number options of the command-line tools: a whole decimal number within a
// range, or a one-line error naming the option and exit code 2.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tool_args {

// True with *value when `text` is exactly a decimal number in lo .. hi.
inline bool number(const char* text, long long lo, long long hi, long long* value) {
    if (!text || !*text) return false;
    long long v = 0;
    const char* end = text + std::strlen(text);
    const auto r = std::from_chars(text, end, v);
    if (r.ec != std::errc() || r.ptr != end || v < lo || v > hi) return false;
    *value = v;
    return true;
}

// Prints "<tool>: <what> wants a whole number from lo to hi, not '<text>'"
// and answers the exit code of a bad command line.
inline int bad_number(const char* tool, const char* what, const char* text, long long lo, long long hi) {
    std::fprintf(stderr, "%s: %s wants a whole number from %lld to %lld, not '%s'\n", tool, what, lo, hi,
                 text ? text : "");
    return 2;
}

}  // namespace tool_args
