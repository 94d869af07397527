// Text helpers of the skin files.
#include "hmi/toolkit/skins/skin_text.h"

#include <cstring>

#include "engine/base/text/text_encoding.h"

namespace {
// Folds only A to Z, whatever the locale; other bytes come back unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

void gvm_hmi_utf16_to_gbk_field(const char16_t* src, size_t units, char* dst, size_t capacity) {
    if (!dst || capacity == 0) return;
    std::memset(dst, 0, capacity);
    size_t used = 0;
    for (size_t i = 0; src && i < units && src[i] != 0; ++i) {
        // One unit is converted at a time so that the byte length of each character is known
        // before it is copied.
        const char16_t one[2] = {src[i], 0};
        char bytes[4] = {};
        gvm_sys_utf16_to_gbk(one, bytes);
        const size_t n = std::strlen(bytes);
        // The 1 keeps room for the terminator: with capacity 5, "ab" and a two-byte character fit
        // (2 + 2 + 1), and one more letter stops the loop.
        if (used + n + 1 > capacity) break;
        std::memcpy(dst + used, bytes, n);
        used += n;
    }
}

bool gvm_hmi_contains_nocase(const char* text, const char* pattern) {
    if (!text || !pattern || pattern[0] == 0) return false;
    const size_t n = std::strlen(pattern);
    for (const char* t = text; *t; ++t) {
        // The test of t[k] ends the comparison at the text's terminator, so a pattern longer than
        // the remaining text is never read past it.
        size_t k = 0;
        while (k < n && t[k] && lower(t[k]) == lower(pattern[k])) ++k;
        if (k == n) return true;
    }
    return false;
}
