// The fuzzy match: every keyword character somewhere in the name.  The score
// grows with where the characters were found and with the gaps between them,
// so names that hold the keyword early and close together rank first.
#include <cstring>

#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/search/name_match.h"

namespace {

constexpr int64_t k_gap_cost = 100;
constexpr int64_t k_unordered_step = 200;

// Index of c in text[from ..], or -1.
int32_t find_wide(const char16_t* text, int32_t length, int32_t from, char16_t c) {
    for (int32_t i = from; i < length; ++i)
        if (text[i] == c) return i;
    return -1;
}

bool wide_ordered(const char16_t* name, int32_t length, const char16_t* keyword, int64_t* s) {
    int32_t p = 0;
    int32_t e = -1;
    for (int32_t k = 1; keyword[k - 1]; ++k) {
        const int32_t i = find_wide(name, length, p, keyword[k - 1]);
        if (i < 0) return false;
        p = i + 1;
        *s += p;
        if (k >= 2 && e + 1 != p) *s += (p - e) + k_gap_cost;
        if (k == 1) *s += p;
        e = p;
    }
    return true;
}

bool wide_unordered(const char16_t* name, int32_t length, const char16_t* keyword, int64_t* s) {
    int32_t count = 0;
    for (; keyword[count]; ++count)
        if (find_wide(name, length, 0, keyword[count]) < 0) return false;
    *s = count > 0 ? k_unordered_step * (count - 1) : 0;
    return true;
}

// Narrow names hold forms separated by tabs: a tab starts the keyword again
// in the next form; what the failed form scored stays in the score.
bool narrow_ordered(const char* name, const char* keyword, int64_t* s) {
    int32_t p = 0;
    int32_t b = 0;
    int32_t e = -1;
    for (int32_t k = 1; keyword[k - 1];) {
        int32_t i = p;
        while (true) {
            if (!name[i]) return false;
            if (name[i] == GVM_SRCH_FORM_SEPARATOR) {
                p = i + 1;
                b = i;
                k = 1;
                i = p;
                continue;
            }
            if (name[i] == keyword[k - 1]) break;
            ++i;
        }
        p = i + 1;
        *s += p - b;
        if (k >= 2 && e + 1 != p) *s += (p - e) + k_gap_cost;
        if (k == 1) *s += p;
        e = p;
        ++k;
    }
    return true;
}

// Each search starts where the previous character was found, so one name
// character may serve two equal keyword characters in a row.
bool narrow_unordered(const char* name, const char* keyword, int64_t* s) {
    int32_t segment = 0;
    int32_t b = 0;
    int32_t pos = 0;
    for (int32_t k = 0; keyword[k];) {
        int32_t i = pos;
        while (true) {
            if (!name[i]) return false;
            if (name[i] == GVM_SRCH_FORM_SEPARATOR) {
                segment = i + 1;
                b = i;
                k = 0;
                i = segment;
                continue;
            }
            if (name[i] == keyword[k]) break;
            ++i;
        }
        *s += segment - b;
        *s += k == 0 ? segment : k_unordered_step;
        pos = i;
        ++k;
    }
    return true;
}

}  // namespace

int32_t gvm_srch_fuzzy_match(const void* name, const void* keyword, int32_t wide, int32_t mode, int32_t* score_out) {
    int64_t s = 0;
    bool found = false;
    int32_t length = 0;
    if (!name) {
        found = false;
    } else if (wide) {
        const auto* n = static_cast<const char16_t*>(name);
        const auto* k = keyword ? static_cast<const char16_t*>(keyword) : u"";
        length = static_cast<int32_t>(gvm_sys_wcslen(n));
        found = mode == 0 ? wide_ordered(n, length, k, &s) : wide_unordered(n, length, k, &s);
    } else {
        const auto* n = static_cast<const char*>(name);
        const auto* k = keyword ? static_cast<const char*>(keyword) : "";
        found = mode == 0 ? narrow_ordered(n, k, &s) : narrow_unordered(n, k, &s);
    }
    if (!found) {
        if (score_out) *score_out = GVM_SRCH_NO_FUZZY_SCORE;
        return 0;
    }
    if (score_out) *score_out = static_cast<int32_t>(wide ? length + s * 256 : s);
    return 1;
}
