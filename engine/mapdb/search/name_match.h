#pragma once
// Text matching for every search of the map database: the name match (is the
// keyword in the name, with a fuzzy or keyword-list fallback, and how well),
// the initial-letter match of the district lists, Knuth-Morris-Pratt on
// UTF-16 and on GBK bytes, the fuzzy match, keyword lists and their fields,
// and the search engine's small UTF-16 string routines.  Nothing here
// allocates: the folded name copy and the field buffers live on the stack.
#include <cstdint>

// How the name match compares (its first argument).
enum : int32_t {
    GVM_SRCH_MATCH_INITIALS = 0,  // first byte of the GBK name or of one of its tab-separated forms
    GVM_SRCH_MATCH_NARROW = 1,    // GBK (or ASCII) keyword in a GBK name
    GVM_SRCH_MATCH_WIDE = 2,      // UTF-16 keyword in a UTF-16 name
};

// Fallback modes when the keyword is no substring of the name.
enum : uint8_t {
    GVM_SRCH_FALLBACK_KEYWORD_LIST = 0,
    GVM_SRCH_FALLBACK_ORDERED = 1,
    GVM_SRCH_FALLBACK_UNORDERED = 2,
};

// Score of a failed fuzzy match.
constexpr int32_t GVM_SRCH_NO_FUZZY_SCORE = 2009040817;
// Longest patterns searched: longer ones are searched by their start.
constexpr int32_t GVM_SRCH_WIDE_PATTERN_MAX = 64;
constexpr int32_t GVM_SRCH_NARROW_PATTERN_MAX = 32;
// Tab: the separator of the forms of a name (Chinese, initials, pinyin).
constexpr char GVM_SRCH_FORM_SEPARATOR = '\t';

// The part of a search query that the name match reads, laid out as in the
// query (the keyword searches embed it there): the fallback mode and the
// keyword list separator, a zero-ended text whose first character is the
// separator (0: no keyword list).
struct gvm_srch_match_options {
    uint8_t fallback;
    char separator[4];
};
static_assert(sizeof(gvm_srch_match_options) == 5);

// 1 when the keyword matches the name, else 0.  name and keyword are
// char16_t texts for kind 2, GBK texts otherwise.  fold (when it points at
// a non-zero value) folds a UTF-16 name from traditional to simplified
// characters first.  score_out starts at -1 (lower is better), exact_out at
// 0 (1: the keyword is a substring); initial_out gets the matched letter of
// an initial-letter match.  A null or empty keyword matches at once.
int32_t gvm_srch_name_match(int32_t kind, const void* name, const void* keyword, const gvm_srch_match_options* options,
                            const uint32_t* fold, uint8_t* initial_out, int32_t* score_out, uint32_t* exact_out);

// The character after the next delimiter that is not followed by another
// delimiter (a run of delimiters counts as one), or null at the end.
const char* gvm_srch_next_form(const char* text, char delimiter);

// First position of a UTF-16 pattern (its first 64 characters) in a UTF-16
// text, or -1; the _from form searches text[start .. length - 1].
int32_t gvm_srch_wkmp_find(const char16_t* text, const char16_t* pattern);
int32_t gvm_srch_wkmp_find_from(const char16_t* pattern, const char16_t* text, int32_t length, int32_t start);
// The same on narrow text (pattern cut to 32 bytes); a negative value when
// absent.
int32_t gvm_srch_kmp_find_text(const char* text, const char* pattern);

// Every keyword character found in the name, in order (mode 0) or in any
// order (mode 1); wide: UTF-16 texts, else narrow texts whose tab-separated
// forms are alternatives.  1 and the score, or 0 and 2009040817.
int32_t gvm_srch_fuzzy_match(const void* name, const void* keyword, int32_t wide, int32_t mode, int32_t* score_out);

// 1 when every non-empty field of the keyword list occurs in the name.
int32_t gvm_srch_keyword_list_match(const void* name, const void* list, int32_t wide, char separator);

// Fields of a text split at a separator: double quotes keep separators in a
// field (the quotes are not part of it); characters after a closing quote
// continue the field, which then keeps the closing quote; a field that
// begins at the text's last character is not a field; when the text ends in
// a separator the last field keeps it.
int32_t gvm_srch_field_count(const char* text, char separator);
int32_t gvm_srch_wfield_count(const char16_t* text, char16_t separator);
// Copies field index (from 0), zero-ended, into buffer (capacity in
// characters, terminator included; a longer field is cut) and returns its
// length; -1 and an empty buffer when there is no such field.
int32_t gvm_srch_field_get(const char* text, char separator, int32_t index, char* buffer, int32_t capacity);
int32_t gvm_srch_wfield_get(const char16_t* text, char16_t separator, int32_t index, char16_t* buffer,
                            int32_t capacity);

// Copies a zero-ended UTF-16 text into destination, cleared first over size
// bytes, at most size / 2 - 1 characters; the bytes copied.  0 and the
// destination untouched for a null text or destination, a size outside
// 1 .. 2048 or an odd address.
int32_t gvm_srch_wstr_copy(const char16_t* source, char16_t* destination, int32_t size);
// Length of a UTF-16 text in bytes (terminator not counted; 0 for null).
int32_t gvm_srch_wstr_bytes(const char16_t* text);
