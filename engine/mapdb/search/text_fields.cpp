// Fields of keyword lists: one scanner serves the narrow and the UTF-16
// texts, which follow identical rules on their code units.
#include <array>

#include "engine/mapdb/search/name_match.h"

namespace {

constexpr int32_t k_list_field_bytes = 160;

template <typename Ch>
int32_t length_of(const Ch* text) {
    int32_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Calls visit(first, last) for each field in order until it returns false;
// the number of fields visited.
template <typename Ch, typename Visit>
int32_t scan_fields(const Ch* text, Ch separator, Visit visit) {
    if (!text) return 0;
    const int32_t length = length_of(text);
    constexpr Ch k_quote = static_cast<Ch>('"');
    int32_t count = 0;
    int32_t i = 0;
    while (i < length) {
        if (text[i] == separator) {
            ++i;
            continue;
        }
        const bool quoted = text[i] == k_quote;
        const int32_t first = quoted ? i + 1 : i;
        bool in_quote = quoted;
        int32_t closed_at = -1;
        // A quote alone at the end opens an empty field.
        int32_t last = first - 1;
        int32_t j = first;
        for (; j < length; ++j) {
            const Ch c = text[j];
            if (c == k_quote) {
                if (in_quote) closed_at = j;
                in_quote = !in_quote;
            }
            // The text ends inside the field: the field runs to its last
            // character, a trailing separator included.
            if (j == length - 1) {
                last = quoted && closed_at == j ? j - 1 : j;
                break;
            }
            if (!in_quote && c == separator) {
                last = quoted && closed_at == j - 1 ? j - 2 : j - 1;
                break;
            }
        }
        ++count;
        if (!visit(first, last)) break;
        i = j + 1;
    }
    return count;
}

template <typename Ch>
int32_t field_get(const Ch* text, Ch separator, int32_t index, Ch* buffer, int32_t capacity) {
    if (buffer && capacity > 0) buffer[0] = 0;
    int32_t result = -1;
    int32_t n = 0;
    scan_fields(text, separator, [&](int32_t first, int32_t last) {
        if (n++ != index) return true;
        int32_t length = last - first + 1;
        if (length < 0) length = 0;
        if (!buffer || capacity < 1) {
            result = length;
            return false;
        }
        if (length > capacity - 1) length = capacity - 1;
        for (int32_t k = 0; k < length; ++k) buffer[k] = text[first + k];
        buffer[length] = 0;
        result = length;
        return false;
    });
    return result;
}

// A list of separators only filters nothing in, as the character index
// answers it: only an empty keyword (handled by the caller) matches all.
template <typename Ch, typename Contains>
int32_t every_field_in(const Ch* list, Ch separator, Contains contains) {
    const int32_t fields = scan_fields(list, separator, [](int32_t, int32_t) { return true; });
    std::array<Ch, k_list_field_bytes / sizeof(Ch)> field;
    int32_t tested = 0;
    for (int32_t f = 0; f < fields; ++f) {
        if (field_get(list, separator, f, field.data(), static_cast<int32_t>(field.size())) < 1) continue;
        if (!contains(field.data())) return 0;
        ++tested;
    }
    return tested > 0 ? 1 : 0;
}

}  // namespace

int32_t gvm_srch_field_count(const char* text, char separator) {
    return scan_fields(text, separator, [](int32_t, int32_t) { return true; });
}

int32_t gvm_srch_wfield_count(const char16_t* text, char16_t separator) {
    return scan_fields(text, separator, [](int32_t, int32_t) { return true; });
}

int32_t gvm_srch_field_get(const char* text, char separator, int32_t index, char* buffer, int32_t capacity) {
    return field_get(text, separator, index, buffer, capacity);
}

int32_t gvm_srch_wfield_get(const char16_t* text, char16_t separator, int32_t index, char16_t* buffer,
                            int32_t capacity) {
    return field_get(text, separator, index, buffer, capacity);
}

int32_t gvm_srch_keyword_list_match(const void* name, const void* list, int32_t wide, char separator) {
    if (!list) return 1;
    if (wide) {
        // The separator byte is widened with its sign.
        const auto sep = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(separator)));
        const auto* n = static_cast<const char16_t*>(name);
        return every_field_in(static_cast<const char16_t*>(list), sep,
                              [n](const char16_t* field) { return n && gvm_srch_wkmp_find(n, field) >= 0; });
    }
    const auto* n = static_cast<const char*>(name);
    return every_field_in(static_cast<const char*>(list), separator,
                          [n](const char* field) { return n && gvm_srch_kmp_find_text(n, field) >= 0; });
}
