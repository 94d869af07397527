#pragma once
// Comparison of zero-terminated UTF-16 texts, shared by the renderer's label
// lists and guidance's map texts.
#include <cstdint>

// Code unit by code unit, unsigned; a prefix sorts first; null first is -1,
// null second 1.
int32_t gvm_md_compare_wide_text(const char16_t* a, const char16_t* b);
