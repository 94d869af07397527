#pragma once
// Number options of the developer tools: a whole decimal value within
// [lo, hi], and the one-line error (exit code 2) every command gives for
// anything else.
#include <cstdio>
#include <cstdlib>

inline bool gvm_cli_number(const char* text, long long lo, long long hi, long long& v) {
    char* end = nullptr;
    v = std::strtoll(text, &end, 10);
    return end && end != text && *end == 0 && v >= lo && v <= hi;
}

// Prints "<tool>: <option> wants a whole number from lo to hi, not '<text>'"
// and answers the exit code of a bad command line.
inline int gvm_cli_bad_number(const char* tool, const char* option, const char* text, long long lo, long long hi) {
    std::fprintf(stderr, "%s: %s wants a whole number from %lld to %lld, not '%s'\n", tool, option, lo, hi,
                 text ? text : "");
    return 2;
}

// The value of an option at argv[*i + 1] (moving *i past it); a missing or
// bad value ends the command with the one-line error.
inline long long gvm_cli_take_number(const char* tool, int argc, char** argv, int* i, long long lo, long long hi) {
    const char* option = argv[*i];
    const char* text = *i + 1 < argc ? argv[++*i] : "";
    long long v = 0;
    if (!gvm_cli_number(text, lo, hi, v)) std::exit(gvm_cli_bad_number(tool, option, text, lo, hi));
    return v;
}
