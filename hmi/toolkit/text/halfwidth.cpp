// Full-width forms folded to their ASCII forms.
#include "hmi/toolkit/text/string_utils.h"

char16_t* gvm_hmi_to_halfwidth(char16_t* s) {
    if (!s) return s;
    // U+FF01..U+FF5E are the full-width forms of '!'..'~'.
    for (char16_t* p = s; *p; ++p)
        if (*p >= 0xFF01 && *p <= 0xFF5E) *p = static_cast<char16_t>(*p - 0xFF01 + 0x21);
    return s;
}
