/*
 * Orders two UTF-16 texts by their first differing unit, null before any other text.
 */
#include "engine/base/text/wide_text.h"

int32_t gvm_md_compare_wide_text(const char16_t* a, const char16_t* b) {
    if (!a) return -1;
    if (!b) return 1;
    for (;; ++a, ++b) {
        if (*a != *b) return static_cast<uint16_t>(*a) < static_cast<uint16_t>(*b) ? -1 : 1;
        if (*a == 0) return 0;
    }
}
