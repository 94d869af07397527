#pragma once
// Text helpers of the skin files: GBK fields filled from UTF-16 and the
// case-blind search of style keys in file names.
#include <cstddef>

// Converts at most `units` units of `src` (stopping at its terminator) into
// the GBK field dst of `capacity` bytes, cut at a character boundary so the
// terminator always fits; the rest of the field is zero.
void gvm_hmi_utf16_to_gbk_field(const char16_t* src, size_t units, char* dst, size_t capacity);
// Whether `text` holds `pattern`, ASCII letters compared without case; an
// empty pattern is not found.
bool gvm_hmi_contains_nocase(const char* text, const char* pattern);
