// Full-width forms folded to their ASCII forms through one table, sorted
// by the wide character.
#include <algorithm>
#include <array>

#include "hmi/toolkit/text/string_utils.h"

namespace {

// Folds full-width punctuation, letters and digits to ASCII in place, through a table built at
// compile time. The lookup is a binary search over that table, so its entries must stay in rising
// order of the wide character. The folding walks a string and asks the lookup about each unit; a
// unit without an entry stays as it is.
constexpr std::array<gvm_fullwidth_entry, GVM_FULLWIDTH_ENTRIES> k_table = [] {
    std::array<gvm_fullwidth_entry, GVM_FULLWIDTH_ENTRIES> t{};
    size_t n = 0;
    const gvm_fullwidth_entry fixed[] = {
        {0x00B7, '.'}, {0x00D7, '*'}, {0x00F7, '\\'}, {0x2014, '-'}, {0x2018, '\''}, {0x2019, '\''},
        {0x201C, '"'}, {0x201D, '"'}, {0x3001, '\\'}, {0x3002, '.'}, {0xFE30, ':'},  {0xFE31, '|'},
        {0xFE50, ','}, {0xFE52, '.'}, {0xFE54, ';'},  {0xFE55, ':'}, {0xFE56, '?'},  {0xFE57, '!'},
        {0xFE59, '('}, {0xFE5A, ')'}, {0xFE5B, '{'},  {0xFE5C, '}'}, {0xFE5D, '('},  {0xFE5E, ')'},
        {0xFE5F, '#'}, {0xFE60, '&'}, {0xFE61, '*'},  {0xFE62, '+'}, {0xFE63, '-'},  {0xFE64, '<'},
        {0xFE65, '>'}, {0xFE66, '='}, {0xFE68, '\\'}, {0xFE69, '$'}, {0xFE6A, '%'},  {0xFE6B, '@'},
    };
    for (const auto& e : fixed) t[n++] = e;
    // U+FF01..U+FF5E: the ASCII character at the same distance from '!',
    // but the full-width asterisk stays and the full-width grave accent is
    // an apostrophe.
    for (char16_t w = 0xFF01; w <= 0xFF5E; ++w) {
        if (w == 0xFF0A) continue;
        t[n++] = {w, w == 0xFF40 ? u'\'' : static_cast<char16_t>(w - 0xFF01 + 0x21)};
    }
    return t;
}();
// 36 fixed entries and 94 - 1 from the loop make 129. A short fill would leave a zero entry in the
// last slot, out of order for the search, and fails here.
static_assert(k_table[GVM_FULLWIDTH_ENTRIES - 1].wide == 0xFF5E);

}  // namespace

const gvm_fullwidth_entry* gvm_hmi_fullwidth_table() { return k_table.data(); }

int32_t gvm_hmi_find_fullwidth(char16_t c) {
    if (c < k_table.front().wide || c > k_table.back().wide) return -1;
    const auto it = std::lower_bound(k_table.begin(), k_table.end(), c,
                                     [](const gvm_fullwidth_entry& e, char16_t v) { return e.wide < v; });
    // lower_bound stops at the first entry not below c, which for a gap is a neighbour (U+FE67
    // lands on U+FE68), so equality decides.
    return it != k_table.end() && it->wide == c ? static_cast<int32_t>(it - k_table.begin()) : -1;
}

// One unit replaces one unit, so the length stays the same and no capacity is needed.
char16_t* gvm_hmi_to_halfwidth(char16_t* s) {
    if (!s) return s;
    for (char16_t* p = s; *p; ++p) {
        const int32_t i = gvm_hmi_find_fullwidth(*p);
        if (i >= 0) *p = k_table[static_cast<size_t>(i)].narrow;
    }
    return s;
}
