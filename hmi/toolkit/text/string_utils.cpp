// The string family of the screens and widgets.  Null handling follows what
// callers rely on; every copy is bounded by its destination.
#include "hmi/toolkit/text/string_utils.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/text/text_encoding.h"
#include "hmi/toolkit/app_context.h"

namespace {
// Copies, compares, formats, searches and converts narrow and UTF-16 strings for the screens. The
// copies measure the source first and then either refuse or cut. Both UTF-16 formatters run
// through one engine, which parses a conversion, renders its argument into a growing string and
// copies the result out only when it fits. This limit is shared by the GBK formatter and the
// case-blind search. The one piece of lasting state is the conversion hook applied to drawn text.
constexpr int k_search_limit = 256;
}  // namespace

int gvm_hmi_str_is_empty(const char* s) { return !s || !s[0] ? 1 : 0; }
int gvm_hmi_wcs_is_empty(const char16_t* s) { return !s || !s[0] ? 1 : 0; }

// Reduces the result to -1, 0 or 1. Neither string may be null, unlike in the UTF-16 version.
int gvm_hmi_strcmp(const char* a, const char* b) {
    int r = std::strcmp(a, b);  // compares as unsigned char
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Orders by unit value. A null a gives -1 even when b is null too, so two nulls do not compare
// equal.
int gvm_hmi_wcscmp(const char16_t* a, const char16_t* b) {
    if (!a) return -1;
    if (!b) return 1;
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
}

// With capacity 4, "abcdef" becomes "abc" in cut mode; in strict mode dst is emptied and null
// returned. Null arguments give null and leave dst untouched. memmove lets the two overlap.
char* gvm_hmi_strcpy(char* dst, size_t capacity, const char* src, gvm_copy_mode mode) {
    if (!dst || !src || capacity == 0) return nullptr;
    size_t n = std::strlen(src);
    if (n >= capacity) {
        if (mode == GVM_COPY_STRICT) {
            dst[0] = 0;
            return nullptr;
        }
        n = capacity - 1;
    }
    std::memmove(dst, src, n);
    dst[n] = 0;
    return dst;
}

char* gvm_hmi_strcat(char* dst, size_t capacity, const char* src) {
    if (!dst || !src || capacity == 0) return nullptr;
    // A dst without a terminator inside its capacity gives have == capacity, so the append is
    // refused instead of reading on.
    size_t have = strnlen(dst, capacity);
    size_t add = std::strlen(src);
    if (have + add >= capacity) return nullptr;
    std::memmove(dst + have, src, add + 1);
    return dst;
}

// Null arguments or a zero capacity return dst, not null as in the narrow version, so only a
// strict copy that does not fit is reported by null.
char16_t* gvm_hmi_wcscpy(char16_t* dst, size_t capacity, const char16_t* src, gvm_copy_mode mode) {
    if (!dst || !src || capacity == 0) return dst;
    size_t n = gvm_sys_wcslen(src);
    if (n >= capacity) {
        if (mode == GVM_COPY_STRICT) {
            dst[0] = 0;
            return nullptr;
        }
        n = capacity - 1;
    }
    std::memmove(dst, src, n * sizeof(char16_t));
    dst[n] = 0;
    return dst;
}

// Null arguments return dst unchanged; null means the joined text and its terminator do not fit.
// With 3 units present and 4 to add, capacity must be at least 8.
char16_t* gvm_hmi_wcscat(char16_t* dst, size_t capacity, const char16_t* src) {
    if (!dst || !src) return dst;
    size_t have = 0;
    while (have < capacity && dst[have]) ++have;
    size_t add = gvm_sys_wcslen(src);
    if (have + add >= capacity) return nullptr;
    std::memmove(dst + have, src, (add + 1) * sizeof(char16_t));
    return dst;
}

int gvm_hmi_wcsncpy(char16_t* dst, const char16_t* src, int n) {
    if (!dst || !src || n < 1) return 0;
    // The clearing comes before the copy, so src must not overlap dst. It also supplies the
    // terminator, at dst[n] when the copy is full.
    std::memset(dst, 0, (static_cast<size_t>(n) + 1) * sizeof(char16_t));
    int i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    return i;
}

// The length is kept modulo 65536, and s must not be null; the UTF-16 version gives 0 for null.
uint16_t gvm_hmi_strlen(const char* s) { return static_cast<uint16_t>(std::strlen(s)); }
uint16_t gvm_hmi_wcslen(const char16_t* s) { return s ? static_cast<uint16_t>(gvm_sys_wcslen(s)) : 0; }

char* gvm_hmi_strupr(char* s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which bytes from 0x80 up would be where char is signed.
    for (char* p = s; p && *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return s;
}
char* gvm_hmi_strlwr(char* s) {
    for (char* p = s; p && *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return s;
}
char16_t* gvm_hmi_wcsupr(char16_t* s) {
    for (char16_t* p = s; p && *p; ++p)
        if (*p >= u'a' && *p <= u'z') *p = static_cast<char16_t>(*p - 32);
    return s;
}
char16_t* gvm_hmi_wcslwr(char16_t* s) {
    for (char16_t* p = s; p && *p; ++p)
        if (*p >= u'A' && *p <= u'Z') *p = static_cast<char16_t>(*p + 32);
    return s;
}

// n is the capacity of dst with the terminator. Only the low byte of each unit is kept, so U+4E2D
// becomes 0x2D.
void gvm_hmi_narrow_ascii(const char16_t* src, char* dst, int n) {
    if (!src || !dst || n < 1) return;
    int i = 0;
    for (; i < n - 1 && src[i]; ++i) dst[i] = static_cast<char>(src[i] & 0xFF);
    dst[i] = 0;
}

// n counts the terminator. Bytes from 0x80 up are sign-extended: 0xB0 becomes U+FFB0.
char16_t* gvm_hmi_widen_ascii(const char* src, char16_t* dst, int n) {
    if (!src || !dst || n < 1) return nullptr;
    int i = 0;
    for (; i < n - 1 && src[i]; ++i)
        dst[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(src[i])));
    dst[i] = 0;
    return dst;
}

// gbk must not be null; callers test it first.
std::vector<char16_t> gvm_hmi_widen_gbk(const char* gbk) {
    std::vector<char16_t> wide(std::strlen(gbk) + 1);
    gvm_sys_gbk_to_utf16(gbk, wide.data());
    return wide;
}

int gvm_hmi_sprintf(char* dst, size_t capacity, const char* format, ...) {
    if (!dst || capacity == 0) return -1;
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(dst, capacity, format, ap);
    va_end(ap);
    // vsnprintf returns the length the full text needs, so n >= capacity means it was cut; the cut
    // text is dropped.
    if (n < 0 || static_cast<size_t>(n) >= capacity) {
        dst[0] = 0;
        return -1;
    }
    return n;
}

namespace {

// One conversion of a UTF-16 format: flags, width, precision, size, kind.
struct conversion {
    std::string flags;
    // -1 in width or precision means not given, which differs from a precision of 0.
    int width = -1;
    int precision = -1;
    int size = 0;  // -1 h, 0 int, 1 l, 2 ll
    char kind = 0;
};

// Starts just after the '%' and returns the place after the kind letter. The argument list comes
// by pointer because a '*' takes an int from it, and the value must be read after that. "%-8.3s"
// gives flag '-', width 8, precision 3 and kind 's'.
const char16_t* parse_conversion(const char16_t* p, conversion* c, va_list* ap) {
    while (*p == u'-' || *p == u'0' || *p == u'+' || *p == u' ' || *p == u'#') c->flags += static_cast<char>(*p++);
    if (*p == u'*') {
        c->width = va_arg(*ap, int);
        ++p;
    } else {
        for (; *p >= u'0' && *p <= u'9'; ++p) c->width = (c->width < 0 ? 0 : c->width) * 10 + (*p - u'0');
    }
    if (*p == u'.') {
        ++p;
        // A bare '.' means precision 0, as in printf.
        c->precision = 0;
        if (*p == u'*') {
            c->precision = va_arg(*ap, int);
            ++p;
        }
        for (; *p >= u'0' && *p <= u'9'; ++p) c->precision = c->precision * 10 + (*p - u'0');
    }
    if (*p == u'h') {
        c->size = -1;
        ++p;
    } else if (*p == u'l') {
        c->size = 1;
        if (*++p == u'l') {
            c->size = 2;
            ++p;
        }
    }
    c->kind = *p < 0x80 ? static_cast<char>(*p) : 0;
    // At the end of the format p stays on the terminator, so the caller's loop can stop; kind is
    // then 0, which convert refuses.
    return *p ? p + 1 : p;
}

// The C library's text of one number, sized for any width or precision.
template <typename T>
void append_printf(const std::string& printf_format, T value, std::u16string* out) {
    // The first call only measures. A result can be empty, as for 0 with precision 0, and then
    // nothing is added.
    int n = std::snprintf(nullptr, 0, printf_format.c_str(), value);
    if (n <= 0) return;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), printf_format.c_str(), value);
    for (int i = 0; i < n; ++i) out->push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
}

// Precision cuts before width pads: "%-5.3s" with "abcdef" gives "abc" and two spaces. Padding is
// with spaces whatever the other flags say.
void append_padded(const conversion& c, std::u16string text, std::u16string* out) {
    if (c.precision >= 0 && text.size() > static_cast<size_t>(c.precision))
        text.resize(static_cast<size_t>(c.precision));
    size_t pad = c.width > 0 && static_cast<size_t>(c.width) > text.size() ? c.width - text.size() : 0;
    bool left = c.flags.find('-') != std::string::npos;
    if (!left) out->append(pad, u' ');
    *out += text;
    if (left) out->append(pad, u' ');
}

// Appends the converted argument; false on a conversion we do not know.
// As in the wide formats of the screens' origin, %s and %c take UTF-16 and
// %S a narrow (GBK) string.
bool convert(const conversion& c, va_list* ap, std::u16string* out) {
    // Rebuilds the format from the parsed parts, with any '*' already replaced by its value: "%*d"
    // with 5 ends as "%5lld".
    std::string printf_format = "%" + c.flags;
    if (c.width >= 0) printf_format += std::to_string(c.width);
    if (c.precision >= 0) printf_format += "." + std::to_string(c.precision);
    switch (c.kind) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            bool is_signed = c.kind == 'd' || c.kind == 'i';
            // The type read must match what the caller passed. A short arrives as int, so h is
            // read as int and narrowed below: -1 prints as 65535 with %hu and as 4294967295 with
            // %u.
            long long v = c.size == 2 ? va_arg(*ap, long long) : c.size == 1 ? va_arg(*ap, long) : va_arg(*ap, int);
            if (c.size == -1)
                v = is_signed ? static_cast<short>(v) : static_cast<unsigned short>(v);
            else if (c.size == 0 && !is_signed)
                v = static_cast<unsigned int>(v);
            append_printf(printf_format + "ll" + c.kind, v, out);
            return true;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            append_printf(printf_format + c.kind, va_arg(*ap, double), out);
            return true;
        case 'c': {
            // A zero unit makes an empty text, so it adds padding at most and cannot end the
            // result early.
            const char16_t one[2] = {static_cast<char16_t>(va_arg(*ap, int)), 0};
            append_padded(c, one, out);
            return true;
        }
        case 's': {
            const char16_t* s = va_arg(*ap, const char16_t*);
            append_padded(c, s ? s : u"(null)", out);
            return true;
        }
        case 'S': {
            const char* s = va_arg(*ap, const char*);
            // The temporary vector lives to the end of this statement, and the text parameter is
            // copied from it before that.
            append_padded(c, s ? gvm_hmi_widen_gbk(s).data() : u"(null)", out);
            return true;
        }
        case '%':
            out->push_back(u'%');
            return true;
        default:
            return false;
    }
}

// Returns the units written without the terminator, or -1 with dst left empty.
int format_wide(char16_t* dst, size_t capacity, const char16_t* format, va_list ap) {
    if (!dst || capacity == 0) return -1;
    // dst is emptied before the format and arguments are read, so it must not be one of them.
    dst[0] = 0;
    if (!format) return -1;
    std::u16string out;
    va_list args;
    // The copy gives a real va_list whose address can be passed on; a va_list parameter may have
    // decayed to a pointer.
    va_copy(args, ap);
    for (const char16_t* p = format; *p;) {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        conversion c;
        p = parse_conversion(p + 1, &c, &args);
        if (!convert(c, &args, &out)) {
            va_end(args);
            return -1;
        }
    }
    va_end(args);
    if (out.size() >= capacity) return -1;
    std::memcpy(dst, out.c_str(), (out.size() + 1) * sizeof(char16_t));
    return static_cast<int>(out.size());
}

}  // namespace

int gvm_hmi_swprintf(char16_t* dst, size_t capacity, const char16_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = format_wide(dst, capacity, format, ap);
    va_end(ap);
    return n;
}

// Failure gives 0 rather than -1, so an empty result and a failure look the same to the caller.
int gvm_hmi_format_text(char16_t* dst, size_t capacity, const char* gbk_format, ...) {
    if (!dst || capacity == 0) return 0;
    dst[0] = 0;
    if (!gbk_format) return 0;
    // The limit is in characters: a format of 256 double-byte characters
    // has 512 bytes.
    const std::vector<char16_t> wide = gvm_hmi_widen_gbk(gbk_format);
    if (gvm_sys_wcslen(wide.data()) > static_cast<size_t>(k_search_limit)) return 0;
    va_list ap;
    va_start(ap, gbk_format);
    int n = format_wide(dst, capacity, wide.data(), ap);
    va_end(ap);
    return n < 0 ? 0 : n;
}

// Returns the index in units of the first match, or -1. Only the first 256 units of each string
// count, and only ASCII letters are folded. "Main Road" and "road" give 5; an empty part gives 0.
int gvm_hmi_find_text_nocase(const char16_t* text, const char16_t* part) {
    if (!text || !part) return -1;
    char16_t t[k_search_limit + 1], p[k_search_limit + 1];
    gvm_hmi_wcsncpy(t, text, k_search_limit);
    gvm_hmi_wcsncpy(p, part, k_search_limit);
    if (!part[0]) return 0;
    gvm_hmi_wcslwr(t);
    gvm_hmi_wcslwr(p);
    size_t n = gvm_sys_wcslen(t), m = gvm_sys_wcslen(p);
    // Written as i + m <= n because n - m would wrap when the part is longer than the text.
    for (size_t i = 0; i + m <= n; ++i)
        if (std::memcmp(t + i, p, m * sizeof(char16_t)) == 0) return static_cast<int>(i);
    return -1;
}

// Case counts, and an empty b matches every a that is not null.
int gvm_hmi_text_ends_with(const char16_t* a, const char16_t* b) {
    if (!a || !b) return 0;
    size_t n = gvm_sys_wcslen(a), m = gvm_sys_wcslen(b);
    if (m > n) return 0;
    return std::memcmp(a + n - m, b, m * sizeof(char16_t)) == 0 ? 1 : 0;
}

// Cuts the text at the first ';' and drops the bracket characters but keeps what they enclose:
// "A(B);C" becomes "AB".
void gvm_hmi_strip_brackets(char16_t* s) {
    if (!s) return;
    size_t i = 0;
    while (s[i]) {
        if (s[i] == u';') {
            s[i] = 0;
            return;
        }
        if (s[i] == u'(' || s[i] == u')') {
            // Shifts the rest down with its terminator. i stays put because the next character now
            // stands there and may be a bracket too.
            for (size_t j = i; s[j]; ++j) s[j] = s[j + 1];
            continue;
        }
        ++i;
    }
}

char16_t* gvm_hmi_to_traditional(char16_t* s) {
    if (s) gvm_sys_simplified_to_traditional(s);
    return s;
}
char16_t* gvm_hmi_to_simplified(char16_t* s) {
    if (s) gvm_sys_traditional_to_simplified(s);
    return s;
}

// Converts the caller's own buffer when the settings ask for traditional script; without settings
// the text stays unchanged.
char16_t* gvm_hmi_text_for_display(char16_t* s) {
    const gvm_settings* st = gvm_hmi_get_settings();
    return st && st->script == GVM_SCRIPT_TRADITIONAL ? gvm_hmi_to_traditional(s) : s;
}
namespace {
// Null means no conversion is set, the state at start-up.
gvm_drawn_text_conversion g_drawn_text_conversion = nullptr;
}
char16_t* gvm_hmi_text_as_drawn(char16_t* s) {
    // The conversion receives no capacity, so its result must fit in the buffer that holds the
    // text.
    if (s && g_drawn_text_conversion) g_drawn_text_conversion(s);
    return s;
}
void gvm_hmi_set_drawn_text_conversion(gvm_drawn_text_conversion conversion) { g_drawn_text_conversion = conversion; }
