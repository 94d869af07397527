#include "engine/mapdb/search/name_match.h"

#include <array>
#include <cstring>

#include "engine/base/text/text_encoding.h"

namespace {

int32_t wide_length(const char16_t* text) { return text ? static_cast<int32_t>(gvm_sys_wcslen(text)) : 0; }
int32_t narrow_length(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) : 0; }

// Kind 0: the first byte of the name, or of one of its forms, is one of the
// keyword's letters.
int32_t initials_match(const char* name, const char* keyword, uint8_t* initial_out) {
    for (const char* form = name; form; form = gvm_srch_next_form(form, GVM_SRCH_FORM_SEPARATOR)) {
        const char first[2] = {form[0], 0};
        if (gvm_srch_kmp_find_text(keyword, first) >= 0) {
            if (initial_out) *initial_out = static_cast<uint8_t>(first[0]);
            return 1;
        }
    }
    return 0;
}

int32_t fallback_match(const void* name, const void* keyword, int32_t wide, const gvm_srch_match_options* options,
                       int32_t* score_out) {
    if (!options) return 0;
    switch (options->fallback) {
        case GVM_SRCH_FALLBACK_KEYWORD_LIST:
            if (options->separator[0] == 0) return 0;
            return gvm_srch_keyword_list_match(name, keyword, wide, options->separator[0]);
        case GVM_SRCH_FALLBACK_ORDERED:
            return gvm_srch_fuzzy_match(name, keyword, wide, 0, score_out);
        case GVM_SRCH_FALLBACK_UNORDERED:
            return gvm_srch_fuzzy_match(name, keyword, wide, 1, score_out);
        default:
            return 0;
    }
}

}  // namespace

int32_t gvm_srch_name_match(int32_t kind, const void* name, const void* keyword, const gvm_srch_match_options* options,
                            const uint32_t* fold, uint8_t* initial_out, int32_t* score_out, uint32_t* exact_out) {
    if (score_out) *score_out = -1;
    if (exact_out) *exact_out = 0;
    const int32_t keyword_length = kind == GVM_SRCH_MATCH_WIDE ? wide_length(static_cast<const char16_t*>(keyword))
                                                               : narrow_length(static_cast<const char*>(keyword));
    if (keyword_length < 1) return 1;
    if (!name) return 0;
    if (kind == GVM_SRCH_MATCH_INITIALS)
        return initials_match(static_cast<const char*>(name), static_cast<const char*>(keyword), initial_out);
    if (kind == GVM_SRCH_MATCH_NARROW) {
        const int32_t at = gvm_srch_kmp_find_text(static_cast<const char*>(name), static_cast<const char*>(keyword));
        if (at >= 0) {
            if (score_out) *score_out = at;
            if (exact_out) *exact_out = 1;
            return 1;
        }
        return fallback_match(name, keyword, 0, options, score_out);
    }
    if (kind != GVM_SRCH_MATCH_WIDE) return 0;
    const auto* searched = static_cast<const char16_t*>(name);
    std::array<char16_t, 32> folded{};
    if (fold && *fold) {
        gvm_srch_wstr_copy(searched, folded.data(), sizeof folded);
        gvm_sys_traditional_to_simplified(folded.data());
        searched = folded.data();
    }
    const int32_t at = gvm_srch_wkmp_find(searched, static_cast<const char16_t*>(keyword));
    if (at >= 0) {
        if (score_out) *score_out = wide_length(searched) + (at << 8);
        if (exact_out) *exact_out = 1;
        return 1;
    }
    return fallback_match(searched, keyword, 1, options, score_out);
}

const char* gvm_srch_next_form(const char* text, char delimiter) {
    if (!text) return nullptr;
    for (const char* p = text; *p; ++p)
        if (*p == delimiter && p[1] != delimiter) return p + 1;
    return nullptr;
}

int32_t gvm_srch_wkmp_find_from(const char16_t* pattern, const char16_t* text, int32_t length, int32_t start) {
    if (!pattern || !text || start < 0 || start >= length) return -1;
    int32_t m = 0;
    while (m < GVM_SRCH_WIDE_PATTERN_MAX && pattern[m]) ++m;
    if (m == 0) return -1;
    std::array<int32_t, GVM_SRCH_WIDE_PATTERN_MAX + 1> fail;
    fail[0] = -1;
    for (int32_t i = 0, j = -1; i < m;) {
        while (j >= 0 && pattern[i] != pattern[j]) j = fail[static_cast<size_t>(j)];
        ++i;
        ++j;
        fail[static_cast<size_t>(i)] = j;
    }
    int32_t i = start;
    int32_t j = 0;
    while (i < length && j < m) {
        if (j == -1 || text[i] == pattern[j]) {
            ++i;
            ++j;
        } else {
            j = fail[static_cast<size_t>(j)];
        }
    }
    return j == m ? i - m : -1;
}

int32_t gvm_srch_wkmp_find(const char16_t* text, const char16_t* pattern) {
    return gvm_srch_wkmp_find_from(pattern, text, wide_length(text), 0);
}

int32_t gvm_srch_kmp_find_text(const char* text, const char* pattern) {
    return gvm_sys_kmp_find(pattern, text, narrow_length(text), 0);
}

int32_t gvm_srch_wstr_copy(const char16_t* source, char16_t* destination, int32_t size) {
    if (!source || !destination || size < 1 || size > 2048) return 0;
    if ((reinterpret_cast<uintptr_t>(source) | reinterpret_cast<uintptr_t>(destination)) & 1) return 0;
    std::memset(destination, 0, static_cast<size_t>(size));
    const int32_t room = size / 2 - 1;
    int32_t n = 0;
    while (n < room && source[n]) {
        destination[n] = source[n];
        ++n;
    }
    return 2 * n;
}

int32_t gvm_srch_wstr_bytes(const char16_t* text) { return 2 * wide_length(text); }
