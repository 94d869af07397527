#pragma once
// Map texts for guidance: copies, comparisons and conversions that follow
// the map's text encoding (GBK bytes when gvm_mdb_text_encoding answers
// non-zero, else UTF-16), so the rest of guidance handles names without
// knowing it.  Every copy is bounded by the capacity its caller passes and
// always terminated inside it.
#include <cstddef>
#include <cstdint>

// The encoding the text functions follow (0 UTF-16, 1 or 2 GBK), taken
// from the map database when guidance starts; -1 asks it at every call.
void gvm_rg_set_map_text_encoding(int32_t encoding);
// 1 when map texts are narrow (GBK) bytes, 0 when UTF-16.
int32_t gvm_rg_map_text_is_narrow();

// At most n - 1 bytes and a terminator within n; the terminator's position
// (null for n 0, which writes nothing).
char* gvm_rg_copy_narrow_text(char* dst, const char* src, int32_t n);
// The same in UTF-16 units.
char16_t* gvm_rg_copy_wide_text(char16_t* dst, const char16_t* src, int32_t n);
// A map text of n bytes: the narrow copy (GBK) or the wide copy of n / 2
// units (UTF-16); the terminator's position.
void* gvm_rg_copy_map_text(void* dst, const void* src, int32_t n);
// 1 when the text's first character is the terminator.
int32_t gvm_rg_is_map_text_empty(const void* text);
// GBK: byte-wise, negative, 0 or positive (16 bits); UTF-16: -1, 0 or 1.
int32_t gvm_rg_compare_map_text(const void* a, const void* b);
// Position of the first c (for UTF-16: the unit equal to c sign-extended),
// or of the terminator.
const void* gvm_rg_find_char_in_map_text(const void* text, char c);
int32_t gvm_rg_wcslen(const char16_t* text);
// Append and copy, cut at capacity units (terminator included); nothing
// happens when either text is missing or the capacity is below 1.
char16_t* gvm_rg_wcscat(char16_t* dst, const char16_t* src, int32_t capacity);
char16_t* gvm_rg_wcscpy(char16_t* dst, const char16_t* src, int32_t capacity);
// The map text in UTF-16 in dst (capacity units, cleared first): copied, or
// converted from GBK; null when the text or dst is missing.
char16_t* gvm_rg_map_text_to_wide(const void* text, char16_t* dst, int32_t capacity);
