#pragma once
// A whole decimal option value of the developer tools, within [lo, hi].
#include <cstdlib>

inline bool gvm_cli_number(const char* text, long long lo, long long hi, long long& v) {
    char* end = nullptr;
    v = std::strtoll(text, &end, 10);
    return end && end != text && *end == 0 && v >= lo && v <= hi;
}
