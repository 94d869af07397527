// Map texts for guidance in either encoding, every copy bounded.
#include "engine/nav/guidance/map_text.h"

#include <cstring>

#include "engine/base/text/text_encoding.h"
#include "engine/base/text/wide_text.h"
#include "engine/mapdb/dataset/map_dataset.h"

namespace {
// Shared by the functions here that branch on the encoding. Zero or more overrides the map
// database; a negative value asks it at each call. Texts already held in memory are not converted
// when this changes, so a change in between makes their bytes read at the other character width.
int32_t g_encoding = -1;  // -1: as the map database answers
bool map_text_is_gbk() { return (g_encoding >= 0 ? g_encoding : gvm_mdb_text_encoding()) != 0; }
constexpr int32_t k_convert_bytes = 512;  // longest GBK text converted; longer ones are cut
}  // namespace

void gvm_rg_set_map_text_encoding(int32_t encoding) { g_encoding = encoding; }
int32_t gvm_rg_map_text_is_narrow() { return map_text_is_gbk() ? 1 : 0; }

char* gvm_rg_copy_narrow_text(char* dst, const char* src, int32_t n) {
    if (!dst || n <= 0) return nullptr;
    int32_t i = 0;
    // A null src counts as an empty text, so dst still gets its terminator. With n 4, "abcdef"
    // becomes "abc" and the result is dst + 3.
    for (; src && i < n - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst + i;
}

char16_t* gvm_rg_copy_wide_text(char16_t* dst, const char16_t* src, int32_t n) {
    if (!dst || n <= 0) return nullptr;
    int32_t i = 0;
    for (; src && i < n - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst + i;
}

void* gvm_rg_copy_map_text(void* dst, const void* src, int32_t n) {
    if (map_text_is_gbk()) return gvm_rg_copy_narrow_text(static_cast<char*>(dst), static_cast<const char*>(src), n);
    // n counts bytes while the wide copy counts units, hence the halving. An n of 1 gives 0 units,
    // so nothing is written and the result is null.
    return gvm_rg_copy_wide_text(static_cast<char16_t*>(dst), static_cast<const char16_t*>(src), n / 2);
}

int32_t gvm_rg_is_map_text_empty(const void* text) {
    if (!text) return 1;
    if (map_text_is_gbk()) return *static_cast<const char*>(text) == 0 ? 1 : 0;
    return *static_cast<const char16_t*>(text) == 0 ? 1 : 0;
}

int32_t gvm_rg_compare_map_text(const void* a, const void* b) {
    if (!map_text_is_gbk())
        return gvm_md_compare_wide_text(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b));
    // a is tested first, so two missing texts give -1, not 0.
    if (!a) return -1;
    if (!b) return 1;
    return static_cast<int16_t>(std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)));
}

const void* gvm_rg_find_char_in_map_text(const void* text, char c) {
    if (!text) return nullptr;
    // The scan goes byte by byte. A separator below 0x40, such as '*', cannot be the second byte
    // of a GBK character, so it is found only where it really stands.
    if (map_text_is_gbk()) {
        const char* p = static_cast<const char*>(text);
        while (*p && *p != c) ++p;
        return p;
    }
    const auto unit = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(c)));
    const char16_t* p = static_cast<const char16_t*>(text);
    while (*p && *p != unit) ++p;
    return p;
}

int32_t gvm_rg_wcslen(const char16_t* text) { return text ? static_cast<int32_t>(gvm_sys_wcslen(text)) : 0; }

char16_t* gvm_rg_wcscat(char16_t* dst, const char16_t* src, int32_t capacity) {
    if (!dst || !src || capacity < 1) return dst;
    int32_t at = 0;
    while (at < capacity && dst[at]) ++at;
    // No terminator within capacity: the last unit is given up for one and nothing is appended.
    if (at >= capacity) {
        dst[capacity - 1] = 0;
        return dst;
    }
    // The room left includes the terminator: with capacity 8 and 5 units present, 3 remain, so two
    // units of src fit.
    gvm_rg_copy_wide_text(dst + at, src, capacity - at);
    return dst;
}

char16_t* gvm_rg_wcscpy(char16_t* dst, const char16_t* src, int32_t capacity) {
    if (!dst || !src || capacity < 1) return dst;
    gvm_rg_copy_wide_text(dst, src, capacity);
    return dst;
}

char16_t* gvm_rg_map_text_to_wide(const void* text, char16_t* dst, int32_t capacity) {
    if (!text || !dst || capacity < 1) return nullptr;
    std::memset(dst, 0, static_cast<size_t>(capacity) * sizeof(char16_t));
    if (!map_text_is_gbk()) return gvm_rg_copy_wide_text(dst, static_cast<const char16_t*>(text), capacity), dst;
    char narrow[k_convert_bytes];
    gvm_rg_copy_narrow_text(narrow, static_cast<const char*>(text), k_convert_bytes);
    // A GBK character takes one or two bytes and becomes one UTF-16 unit, so as many units as
    // bytes are enough. The cut to the caller's capacity comes afterwards.
    char16_t wide[k_convert_bytes];
    gvm_sys_gbk_to_utf16(narrow, wide);
    gvm_rg_copy_wide_text(dst, wide, capacity);
    return dst;
}
