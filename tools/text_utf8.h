#pragma once
// UTF-16 texts of the program as UTF-8 for what the developer tools and the
// tests print: each unit on its own (a surrogate takes three bytes), up to
// `units` units or the terminator.
#include <cstddef>
#include <cstdint>
#include <string>

inline std::string gvm_tool_utf8(const char16_t* text, size_t units = SIZE_MAX) {
    std::string out;
    for (size_t i = 0; i < units && text[i]; ++i) {
        const uint32_t c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
