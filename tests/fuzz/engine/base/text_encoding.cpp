// Text from files and from outside peers goes through these conversions:
// whatever the bytes, they must stay within their buffers and capacities.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/text/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const size_t capacity = data[0] % 16;
    std::vector<char> text(data + 1, data + size);
    text.push_back(0);
    const size_t n = text.size();

    std::vector<char16_t> wide(n);
    gvm_sys_gbk_to_utf16(text.data(), wide.data());
    std::vector<char> gbk(2 * n + 1);
    gvm_sys_utf16_to_gbk(wide.data(), gbk.data());

    std::vector<char16_t> from_utf8(capacity);
    gvm_sys_utf8_to_utf16(text.data(), capacity, from_utf8.data());
    std::vector<char16_t> all_utf8(n);
    gvm_sys_utf8_to_utf16(text.data(), n, all_utf8.data());
    std::vector<char> utf8(capacity);
    gvm_sys_utf16_to_utf8(all_utf8.data(), capacity, utf8.data());

    gvm_sys_simplified_to_traditional(wide.data());
    gvm_sys_traditional_to_simplified(wide.data());

    // The first bytes as a pattern searched in the rest, without a
    // terminator after the text.
    const size_t split = size > 1 ? data[1] % size : 0;
    std::vector<char> pattern(data + 1, data + 1 + (split > 0 ? split - 1 : 0));
    pattern.push_back(0);
    std::vector<char> hay(data + 1, data + size);
    gvm_sys_kmp_find(pattern.data(), hay.data(), static_cast<int32_t>(hay.size()), data[0] % 8);
    return 0;
}
