#pragma once
// Narrow (GBK/ASCII) and UTF-16 string operations of the screens and
// widgets.  Every copy into a fixed buffer takes the buffer's capacity (in
// units, terminator included): a strict copy that does not fit leaves an
// empty string (or the destination unchanged for appends) and returns null,
// so a path that would be cut never reaches a file call.
#include <cstddef>
#include <cstdint>
#include <vector>

enum gvm_copy_mode { GVM_COPY_STRICT, GVM_COPY_CUT };

int gvm_hmi_str_is_empty(const char* s);
int gvm_hmi_wcs_is_empty(const char16_t* s);
int gvm_hmi_strcmp(const char* a, const char* b);
int gvm_hmi_wcscmp(const char16_t* a, const char16_t* b);

char* gvm_hmi_strcpy(char* dst, size_t capacity, const char* src, gvm_copy_mode mode = GVM_COPY_STRICT);
char* gvm_hmi_strcat(char* dst, size_t capacity, const char* src);
char16_t* gvm_hmi_wcscpy(char16_t* dst, size_t capacity, const char16_t* src, gvm_copy_mode mode = GVM_COPY_STRICT);
char16_t* gvm_hmi_wcscat(char16_t* dst, size_t capacity, const char16_t* src);
// Clears n + 1 characters of dst (which must hold them), copies at most n.
int gvm_hmi_wcsncpy(char16_t* dst, const char16_t* src, int n);

template <size_t N>
char* gvm_hmi_strcpy(char (&dst)[N], const char* src) {
    return gvm_hmi_strcpy(dst, N, src);
}
template <size_t N>
char* gvm_hmi_strcat(char (&dst)[N], const char* src) {
    return gvm_hmi_strcat(dst, N, src);
}
template <size_t N>
char16_t* gvm_hmi_wcscpy(char16_t (&dst)[N], const char16_t* src) {
    return gvm_hmi_wcscpy(dst, N, src);
}
template <size_t N>
char16_t* gvm_hmi_wcscat(char16_t (&dst)[N], const char16_t* src) {
    return gvm_hmi_wcscat(dst, N, src);
}

uint16_t gvm_hmi_strlen(const char* s);
uint16_t gvm_hmi_wcslen(const char16_t* s);
char* gvm_hmi_strupr(char* s);
char* gvm_hmi_strlwr(char* s);
char16_t* gvm_hmi_wcsupr(char16_t* s);
char16_t* gvm_hmi_wcslwr(char16_t* s);
void gvm_hmi_narrow_ascii(const char16_t* src, char* dst, int n);
char16_t* gvm_hmi_widen_ascii(const char* src, char16_t* dst, int n);
// A GBK text as UTF-16, in a buffer sized for it (one character per byte at
// most, terminator included).
std::vector<char16_t> gvm_hmi_widen_gbk(const char* gbk);

// Formatting into a buffer of `capacity` units.  A result that does not fit
// leaves an empty string and gives -1, as does a conversion not listed
// here.  The UTF-16 formats take %s as a UTF-16 string, %S as a GBK string,
// %c as a UTF-16 unit, %d %i %u %x %X with the h, l, ll sizes, %f %e %g
// (and their capitals) as double, and %%, all with flags, width and
// precision.
int gvm_hmi_sprintf(char* dst, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
int gvm_hmi_swprintf(char16_t* dst, size_t capacity, const char16_t* format, ...);
// GBK format (at most 256 characters once converted), UTF-16 arguments as
// above; 0 and an empty destination when the format cannot be converted.
int gvm_hmi_format_text(char16_t* dst, size_t capacity, const char* gbk_format, ...);

int gvm_hmi_find_text_nocase(const char16_t* text, const char16_t* part);
int gvm_hmi_text_ends_with(const char16_t* a, const char16_t* b);
void gvm_hmi_strip_brackets(char16_t* s);
char16_t* gvm_hmi_to_traditional(char16_t* s);
char16_t* gvm_hmi_to_simplified(char16_t* s);
// The full-width table: 129 wide characters (sorted) with their ASCII
// replacements: a few punctuation marks, the small forms U+FE30..U+FE6B and
// U+FF01..U+FF5E (without U+FF0A, and U+FF40 as an apostrophe).
struct gvm_fullwidth_entry {
    char16_t wide;
    char16_t narrow;
};
constexpr int GVM_FULLWIDTH_ENTRIES = 129;
const gvm_fullwidth_entry* gvm_hmi_fullwidth_table();
// Index of a character in the table, -1 when absent.
int32_t gvm_hmi_find_fullwidth(char16_t c);
// Every character of the table replaced in place by its ASCII form.
char16_t* gvm_hmi_to_halfwidth(char16_t* s);
char16_t* gvm_hmi_text_for_display(char16_t* s);
// Every UTF-16 text is handed here just before its glyphs are drawn (a
// copy, never the caller's text).  With no conversion set it is drawn as it
// stands; a display conversion plugs in with the setter (null removes it).
char16_t* gvm_hmi_text_as_drawn(char16_t* s);
using gvm_drawn_text_conversion = void (*)(char16_t* text);
void gvm_hmi_set_drawn_text_conversion(gvm_drawn_text_conversion conversion);
