#pragma once
// The command line of the developer tools: every command answers a bad
// argument alike, with one line on standard error naming the option, the
// value and why, and exit code 2, before it writes anything:
//
//   navi-route: --km 10:2: the first bound must not exceed the second
//   navi-mapbuild: --bogus: unknown option (--help lists them)
//   nmea-replay: --chunk 0: wants a whole number from 1 to 1048576
//   navi-say: --kit: wants a value (FOLDER)
//
// --help prints the command's usage and exits 0; no arguments at all print
// it and exit 2.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The exit code of a bad command line.
constexpr int GVM_CLI_BAD = 2;

// Prints "<tool>: <option> <value>: <why>" ("<tool>: <option>: <why>" for a
// null value, '' for an empty one) and answers GVM_CLI_BAD.
#if defined(__GNUC__)
__attribute__((format(printf, 4, 5)))
#endif
inline int
gvm_cli_bad(const char* tool, const char* option, const char* value, const char* why, ...) {
    char text[512];
    va_list args;
    va_start(args, why);
    std::vsnprintf(text, sizeof text, why, args);
    va_end(args);
    if (!value)
        std::fprintf(stderr, "%s: %s: %s\n", tool, option, text);
    else
        std::fprintf(stderr, "%s: %s %s: %s\n", tool, option, *value ? value : "''", text);
    return GVM_CLI_BAD;
}

// An argument the command does not know: an option, or a word where none
// belongs.
inline int gvm_cli_unknown(const char* tool, const char* arg) {
    if (arg[0] == '-' && arg[1] != 0) return gvm_cli_bad(tool, arg, nullptr, "unknown option (--help lists them)");
    return gvm_cli_bad(tool, arg, nullptr, "unexpected argument (--help lists the forms)");
}

// An option the chosen form needs and the command line lacks; `form` says
// which form wants it ("--country wants --links N and --seed S").
inline int gvm_cli_missing(const char* tool, const char* option, const char* form) {
    return gvm_cli_bad(tool, option, nullptr, "missing (%s)", form);
}

// True for --help and -h.
inline bool gvm_cli_is_help(const char* arg) { return !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"); }

inline bool gvm_cli_number(const char* text, long long lo, long long hi, long long& v) {
    char* end = nullptr;
    v = std::strtoll(text, &end, 10);
    return end && end != text && *end == 0 && v >= lo && v <= hi;
}

// "<tool>: <option> <text>: wants a whole number from lo to hi".
inline int gvm_cli_bad_number(const char* tool, const char* option, const char* text, long long lo, long long hi) {
    return gvm_cli_bad(tool, option, text ? text : "", "wants a whole number from %lld to %lld", lo, hi);
}

// The value of an option at argv[*i + 1] (moving *i past it): a missing
// value, or one that is another option ("--x"), ends the command with the
// one-line error; `what` names the value wanted ("FOLDER").
inline const char* gvm_cli_take_value(const char* tool, int argc, char** argv, int* i, const char* what) {
    const char* option = argv[*i];
    if (*i + 1 >= argc || !std::strncmp(argv[*i + 1], "--", 2))
        std::exit(gvm_cli_bad(tool, option, nullptr, "wants a value (%s)", what));
    return argv[++*i];
}

// The number at argv[*i + 1] (moving *i past it); a missing or bad value
// ends the command with the one-line error.  `option` names it in the
// error (null: the option itself).
inline long long gvm_cli_take_number(const char* tool, int argc, char** argv, int* i, long long lo, long long hi,
                                     const char* option = nullptr) {
    if (!option) option = argv[*i];
    if (*i + 1 >= argc)
        std::exit(gvm_cli_bad(tool, option, nullptr, "wants a value (a whole number from %lld to %lld)", lo, hi));
    const char* text = argv[++*i];
    long long v = 0;
    if (!gvm_cli_number(text, lo, hi, v)) std::exit(gvm_cli_bad_number(tool, option, text, lo, hi));
    return v;
}

// A display size "WIDTHxHEIGHT" (each 1 to 4096).
inline bool gvm_cli_size(const char* text, int* width, int* height) {
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    char first[16] = {};
    if (x - text <= 0 || x - text >= static_cast<long>(sizeof first)) return false;
    std::memcpy(first, text, static_cast<size_t>(x - text));
    long long w = 0, h = 0;
    if (!gvm_cli_number(first, 1, 4096, w) || !gvm_cli_number(x + 1, 1, 4096, h)) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}
