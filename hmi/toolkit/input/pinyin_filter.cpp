// Pinyin-initial filtering of name lists: a filter of ASCII letters matches
// the initials of the Mandarin readings of neighbouring characters (北京
// passes "BJ"), any other filter is a plain substring.  Initials are looked
// up per character while matching, so a name of any length matches whole,
// and every name is read only within its field.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/input/pinyin_tables.h"

namespace {

// True when one of the character's readings begins with the letter.
bool has_initial(char16_t c, char letter) {
    // The table is indexed by the UTF-16 unit itself. A value of zero or more is the index of the
    // only syllable; a negative one, once negated, is the offset of a list whose first unit holds
    // the number of syllables after it. So -12 means the count is at unit 12 and the syllables
    // start at unit 13.
    int16_t v = gvm_pinyin_readings[c];
    if (v == GVM_PINYIN_NO_READING) return false;
    if (v >= 0) return v < gvm_pinyin_syllable_count && gvm_pinyin_syllables[v][0] == letter;
    int32_t at = -static_cast<int32_t>(v);
    if (at >= gvm_pinyin_list_units) return false;
    // The stored count is cut to the units left after it: in a table of 100 units, a list at 97
    // can give at most the two entries 98 and 99.
    int32_t n = std::min<int32_t>(gvm_pinyin_reading_lists[at], gvm_pinyin_list_units - at - 1);
    for (int32_t i = 1; i <= n; ++i) {
        uint16_t s = gvm_pinyin_reading_lists[at + i];
        if (s < gvm_pinyin_syllable_count && gvm_pinyin_syllables[s][0] == letter) return true;
    }
    return false;
}

bool is_ascii(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 127; });
}

// Tries the filter at each start that leaves room for all of it, so a four-character name and a
// two-letter filter give starts 0, 1 and 2. Letters are compared exactly, so their case must be
// that of the syllable table.
bool matches_initials(std::u16string_view name, std::u16string_view filter) {
    if (name.size() < filter.size()) return false;
    for (size_t start = 0; start + filter.size() <= name.size(); ++start) {
        size_t i = 0;
        while (i < filter.size() && has_initial(name[start + i], static_cast<char>(filter[i]))) ++i;
        if (i == filter.size()) return true;
    }
    return false;
}

// Ends at the first zero or at max_units, so a name that fills its field needs no terminator. With
// SIZE_MAX the terminator is the only end. The view points into the caller's memory and lives no
// longer than that.
std::u16string_view field(const char16_t* text, size_t max_units) {
    if (!text) return {};
    size_t n = 0;
    while (n < max_units && text[n] != 0) ++n;
    return {text, n};
}

// A null or empty filter passes every name. One character above 127 makes the whole filter a
// literal substring, so a mixed filter does not look up initials for its letters.
bool passes(std::u16string_view name, const char16_t* filter_text) {
    std::u16string_view filter = field(filter_text, SIZE_MAX);
    if (filter.empty()) return true;
    if (!is_ascii(filter)) return name.find(filter) != std::u16string_view::npos;
    return matches_initials(name, filter);
}

// Names are stored unaligned inside their records.
std::u16string_view record_name(const uint8_t* record, size_t at, size_t units, char16_t* buffer) {
    // The buffer must have room for all the units and must outlive the returned view, which points
    // into it and not into the record.
    std::memcpy(buffer, record + at, units * 2);
    return field(buffer, units);
}

// The results of the last address and district filters. Entries are indexes into the unfiltered
// source, packed from the front in source order; 0xFFFF marks an unused entry.
struct filter_lists {
    gvm_address_book_source address_book = nullptr;
    int group = -1;
    std::array<uint16_t, GVM_ADDR_FILTER_MAX> addresses;
    const char16_t* district_names = nullptr;
    uint32_t district_count = 0;
    std::array<uint16_t, GVM_DISTRICT_FILTER_MAX> districts;
    filter_lists() {
        addresses.fill(0xFFFF);
        districts.fill(0xFFFF);
    }
};

filter_lists g_lists;

template <size_t N>
int list_entry(const std::array<uint16_t, N>& list, int i) {
    if (i < 0 || i >= static_cast<int>(N) || list[static_cast<size_t>(i)] == 0xFFFF) return -1;
    return list[static_cast<size_t>(i)];
}

}  // namespace

// Both texts must be zero-terminated. A null name counts as empty and passes only an empty filter.
int gvm_hmi_match_name_filter(const char16_t* name, const char16_t* filter) {
    return passes(field(name, SIZE_MAX), filter) ? 1 : 0;
}

int gvm_hmi_match_name_field(const char16_t* name, size_t max_units, const char16_t* filter) {
    return passes(field(name, max_units), filter) ? 1 : 0;
}

void gvm_hmi_set_address_book_source(gvm_address_book_source source) { g_lists.address_book = source; }

int gvm_hmi_filter_address_book(int group, const char16_t* filter) {
    g_lists.group = group;
    g_lists.addresses.fill(0xFFFF);
    gvm_address_book_view book = g_lists.address_book ? g_lists.address_book() : gvm_address_book_view{};
    // The cap keeps found within the addresses array even when every record passes. Without a
    // source or records the count is 0 and the list stays empty.
    int count = book.records ? std::clamp(book.count, 0, GVM_ADDR_FILTER_MAX) : 0;
    int found = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* record = book.records + static_cast<size_t>(i) * GVM_ADDR_RECORD_SIZE;
        int16_t g = 0;
        std::memcpy(&g, record + GVM_ADDR_GROUP_AT, sizeof g);
        if (group != -1 && g != group) continue;
        char16_t name[GVM_ADDR_NAME_UNITS];
        if (!passes(record_name(record, GVM_ADDR_NAME_AT, GVM_ADDR_NAME_UNITS, name), filter)) continue;
        g_lists.addresses[static_cast<size_t>(found++)] = static_cast<uint16_t>(i);
    }
    return found;
}

int gvm_hmi_address_filter_entry(int i) { return list_entry(g_lists.addresses, i); }
int gvm_hmi_address_filter_group() { return g_lists.group; }

// Keeps the pointer, not a copy, so the names must stay valid while districts are filtered. The
// filtered list changes only at the next gvm_hmi_filter_districts.
void gvm_hmi_set_district_names(const char16_t* names, uint32_t count) {
    g_lists.district_names = names;
    g_lists.district_count = names ? std::min<uint32_t>(count, GVM_DISTRICT_FILTER_MAX) : 0;
}

int gvm_hmi_filter_districts(const char16_t* filter) {
    g_lists.districts.fill(0xFFFF);
    int found = 0;
    for (uint32_t i = 0; i < g_lists.district_count; ++i) {
        const char16_t* name = g_lists.district_names + static_cast<size_t>(i) * GVM_DISTRICT_NAME_UNITS;
        if (!passes(field(name, GVM_DISTRICT_NAME_UNITS), filter)) continue;
        g_lists.districts[static_cast<size_t>(found++)] = static_cast<uint16_t>(i);
    }
    return found;
}

int gvm_hmi_district_filter_entry(int i) { return list_entry(g_lists.districts, i); }

// Packs the passing records to the front of the caller's own array, in order. If records 0 and 2
// of three pass, record 2 is copied to place 1 and the result is 2; what lies beyond that count is
// left over and must not be used. An empty filter leaves the array as it is.
int gvm_hmi_filter_result_records(const char16_t* filter, uint8_t* records, int count) {
    if (!records || count <= 0) return 0;
    if (!filter || filter[0] == 0) return count;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t* record = records + static_cast<size_t>(i) * GVM_RESULT_RECORD_SIZE;
        char16_t name[GVM_RESULT_NAME_UNITS];
        if (!passes(record_name(record, GVM_RESULT_NAME_AT, GVM_RESULT_NAME_UNITS, name), filter)) continue;
        if (kept != i)
            std::memmove(records + static_cast<size_t>(kept) * GVM_RESULT_RECORD_SIZE, record, GVM_RESULT_RECORD_SIZE);
        ++kept;
    }
    return kept;
}
