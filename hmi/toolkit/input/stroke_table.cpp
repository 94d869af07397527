// The five-stroke table: GB 2312 characters grouped by their first strokes.
// It is checked whole when loaded, so a lookup can hand out a run of
// neighbouring characters without further bounds.
#include "hmi/toolkit/input/stroke_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "hmi/toolkit/input/dictionary_format.h"
#include "hmi/toolkit/input/keypad_dictionary.h"

namespace {

// One group: the characters whose strokes begin with this code, as the run of count entries from
// first in the character array.
struct stroke_record {
    std::array<uint8_t, GVM_DICT_STROKE_CODE_SIZE> code;  // compared as bytes
    uint16_t first;
    uint16_t count;
};

struct stroke_table {
    std::vector<stroke_record> records;
    std::vector<char16_t> characters;
    std::string notice;
};

stroke_table g_strokes;

// Appends to t as it goes, so t must start empty, and after a failure it may hold part of a table.
bool parse(std::span<const uint8_t> s, stroke_table* t) {
    if (s.size() < GVM_DICT_STROKE_HEADER_SIZE) return false;
    char tag[8] = {};
    std::memcpy(tag, GVM_DICT_STROKE_TAG, sizeof GVM_DICT_STROKE_TAG);
    if (std::memcmp(s.data(), tag, sizeof tag) != 0) return false;
    // The sizes are worked out in 64 bits, because two 32-bit counts times their entry sizes could
    // wrap and slip past the length check.
    uint64_t records = gvm_get_u32(s.data() + GVM_DICT_STROKE_RECORDS_AT);
    uint64_t chars = gvm_get_u32(s.data() + GVM_DICT_STROKE_CHARS_AT);
    uint64_t chars_at = GVM_DICT_STROKE_HEADER_SIZE + records * GVM_DICT_STROKE_RECORD_SIZE;
    if (chars_at + chars * 2 > s.size()) return false;
    // The start the next group must have. Counts of 3 and 2 require firsts of 0 and 3, and a
    // character total of 5.
    uint32_t next = 0;
    for (uint64_t i = 0; i < records; ++i) {
        const uint8_t* p = s.data() + GVM_DICT_STROKE_HEADER_SIZE + i * GVM_DICT_STROKE_RECORD_SIZE;
        stroke_record r{};
        std::memcpy(r.code.data(), p, r.code.size());
        r.first = gvm_get_u16(p + 6);
        r.count = gvm_get_u16(p + 8);
        // Sorted codes whose groups follow each other leave no gap and no overlap.
        if (r.first != next || (!t->records.empty() && !(t->records.back().code < r.code))) return false;
        next += r.count;
        t->records.push_back(r);
    }
    if (next != chars) return false;
    for (uint64_t i = 0; i < chars; ++i) t->characters.push_back(gvm_get_u16(s.data() + chars_at + 2 * i));
    // Whatever follows the characters is the notice, cut at its first zero byte.
    const uint8_t* notice = s.data() + chars_at + 2 * chars;
    t->notice.assign(reinterpret_cast<const char*>(notice), s.data() + s.size() - notice);
    t->notice.erase(std::find(t->notice.begin(), t->notice.end(), '\0'), t->notice.end());
    return true;
}

}  // namespace

bool gvm_hmi_stroke_table_load(std::span<const uint8_t> section) {
    // Parsed into a local table, so g_strokes never holds a half-read one. A failed load also
    // drops the table loaded before.
    stroke_table t;
    if (!parse(section, &t)) {
        gvm_hmi_stroke_table_unload();
        return false;
    }
    g_strokes = std::move(t);
    return true;
}

void gvm_hmi_stroke_table_unload() { g_strokes = {}; }

// Finds all characters whose code begins with the given strokes. The result points into the table
// without a terminator, so the caller must keep to count, and it is valid only until the next load
// or unload.
const char16_t* gvm_hmi_stroke_lookup(const char* strokes, int* count) {
    if (count) *count = 0;
    if (!strokes) return nullptr;
    size_t length = strnlen(strokes, GVM_DICT_STROKE_LETTERS_MAX + 1);
    if (length == 0 || length > GVM_DICT_STROKE_LETTERS_MAX) return nullptr;
    // Padded with zeros, the key sorts no later than any code it is a prefix of, so lower_bound
    // lands on the first match and the other matches follow directly.
    std::array<uint8_t, GVM_DICT_STROKE_CODE_SIZE> key{};
    std::memcpy(key.data(), strokes, length);
    const std::vector<stroke_record>& records = g_strokes.records;
    auto it = std::lower_bound(records.begin(), records.end(), key,
                               [](const stroke_record& r, const auto& k) { return r.code < k; });
    uint32_t total = 0;
    uint16_t first = it != records.end() ? it->first : 0;
    // Neighbouring groups join into one run: matches with first 4 and counts 3 and 2 return
    // character 4 and a count of 5.
    for (; it != records.end() && std::memcmp(it->code.data(), strokes, length) == 0; ++it) total += it->count;
    if (total == 0) return nullptr;
    if (count) *count = static_cast<int>(total);
    return g_strokes.characters.data() + first;
}

const char* gvm_hmi_stroke_table_notice() { return g_strokes.notice.c_str(); }
