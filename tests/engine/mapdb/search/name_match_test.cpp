/*
 * Checks name matching against a keyword, and the text search, bounded copy and field splitting
 * functions tested beside it. The two matching tests are tables: each row goes through run(),
 * which gathers the return value and the outputs of gvm_srch_name_match into one match_out to
 * compare with the row's expectation. Wide rows hold UTF-16 text, and narrow rows hold byte
 * strings that may carry several tab-separated forms of one name. The remaining tests call the
 * helper functions directly and pin their limits, return units and refusals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/search/name_match.h"

namespace {

// The result is copied into a std::string before the local buffer goes. The 512 bytes must hold
// the converted text and its terminator, so keep the inputs short.
std::string gbk_of(const char16_t* text) {
    char out[512];
    gvm_sys_utf16_to_gbk(text, out);
    return out;
}

// Case tables fill this by position, so the field order is part of every row: result, score,
// exact, initial.
struct match_out {
    int32_t result;
    int32_t score;
    uint32_t exact;
    uint8_t initial;
};

// fold is taken by value and its own copy's address is handed on, so nothing the matcher might do
// to it reaches the next case.
match_out run(int32_t kind, const void* name, const void* keyword, const gvm_srch_match_options* options = nullptr,
              uint32_t fold = 0) {
    // No row expects -9 or an exact of 9, so an output the matcher leaves unwritten fails the
    // comparison instead of passing by luck.
    match_out m{-9, -9, 9, 0};
    m.result = gvm_srch_name_match(kind, name, keyword, options, &fold, &m.initial, &m.score, &m.exact);
    return m;
}

constexpr gvm_srch_match_options k_list{GVM_SRCH_FALLBACK_KEYWORD_LIST, " "};
constexpr gvm_srch_match_options k_ordered{GVM_SRCH_FALLBACK_ORDERED, ""};
constexpr gvm_srch_match_options k_unordered{GVM_SRCH_FALLBACK_UNORDERED, ""};
// Mode 7 is none of the named fallbacks; the row using it expects a plain miss with score -1, not
// the fuzzy failure score.
constexpr gvm_srch_match_options k_none{7, " "};

TEST(NameMatch, WideCases) {
    struct wide_case {
        const char* what;
        const char16_t* name;
        const char16_t* keyword;
        const gvm_srch_match_options* options;
        uint32_t fold;
        match_out want;
    };
    // A substring hit scores the name's length plus its position shifted left by 8: 京 is at index
    // 1 of a 3-character name, so 3 + 256 = 259. Only substring hits set exact; list, fuzzy and
    // empty-keyword matches leave it 0. A failed fuzzy match gives GVM_SRCH_NO_FUZZY_SCORE, other
    // misses give -1.
    const wide_case cases[] = {
        {"substring scores length + position << 8", u"北京市", u"京", nullptr, 0, {1, 3 + (1 << 8), 1, 0}},
        {"substring at 0", u"北京市", u"北京", nullptr, 0, {1, 3, 1, 0}},
        {"no substring, no options", u"北京市", u"市京", nullptr, 0, {0, -1, 0, 0}},
        {"ordered fuzzy", u"ABCDE", u"ACE", &k_ordered, 0, {1, 5 + (214 << 8), 0, 0}},
        {"ordered fuzzy out of order fails", u"ABCDE", u"EA", &k_ordered, 0, {0, GVM_SRCH_NO_FUZZY_SCORE, 0, 0}},
        {"unordered fuzzy", u"ABCDE", u"EA", &k_unordered, 0, {1, 5 + (200 << 8), 0, 0}},
        {"fuzzy with an absent character", u"ABCDE", u"AXE", &k_ordered, 0, {0, GVM_SRCH_NO_FUZZY_SCORE, 0, 0}},
        {"keyword list, both fields in any order", u"yz路x号", u"x yz", &k_list, 0, {1, -1, 0, 0}},
        {"keyword list, a field missing", u"x号", u"x yz", &k_list, 0, {0, -1, 0, 0}},
        {"keyword list, one-character last field counted", u"x号", u"x y", &k_list, 0, {0, -1, 0, 0}},
        {"keyword list, one-character last field present", u"y路x号", u"x y", &k_list, 0, {1, -1, 0, 0}},
        {"one-character keyword absent", u"北京站", u"翡", &k_list, 0, {0, -1, 0, 0}},
        {"one-character keyword, other characters", u"上海路", u"翡", &k_list, 0, {0, -1, 0, 0}},
        {"keyword list, one-character field absent", u"翡翠大厦", u"大厦 北", &k_list, 0, {0, -1, 0, 0}},
        {"keyword list, one-character field present", u"北方大厦", u"大厦 北", &k_list, 0, {1, -1, 0, 0}},
        {"keyword list of separators only", u"北京站", u"  ", &k_list, 0, {0, -1, 0, 0}},
        {"unknown fallback mode", u"ABCDE", u"AE", &k_none, 0, {0, -1, 0, 0}},
        {"empty keyword", u"ABC", u"", nullptr, 0, {1, -1, 0, 0}},
        {"folded traditional name", u"火車站", u"车站", nullptr, 1, {1, 3 + (1 << 8), 1, 0}},
        {"not folded", u"火車站", u"车站", nullptr, 0, {0, -1, 0, 0}},
    };
    for (const auto& c : cases) {
        const match_out m = run(GVM_SRCH_MATCH_WIDE, c.name, c.keyword, c.options, c.fold);
        EXPECT_EQ(m.result, c.want.result) << c.what;
        EXPECT_EQ(m.score, c.want.score) << c.what;
        EXPECT_EQ(m.exact, c.want.exact) << c.what;
    }
}

TEST(NameMatch, NarrowCases) {
    // Three forms of one name: the GBK text, its capitals and its spelling. "B" is found in the
    // second form and "b" in the third, so later forms are searched too.
    const std::string forms = gbk_of(u"北京") + "\tBJ\tbeijing";
    struct narrow_case {
        const char* what;
        int32_t kind;
        std::string name;
        const char* keyword;
        const gvm_srch_match_options* options;
        match_out want;
    };
    // A narrow substring hit scores its position alone: "jing" starts at index 3 of "beijing",
    // giving 3 with no length added, unlike the wide rows.
    const narrow_case cases[] = {
        {"substring scores its position", 1, "beijing", "jing", nullptr, {1, 3, 1, 0}},
        {"absent", 1, "beijing", "shang", nullptr, {0, -1, 0, 0}},
        {"initials: a later form", 0, forms, "B", nullptr, {1, -1, 0, 'B'}},
        {"initials: any keyword letter", 0, forms, "XYb", nullptr, {1, -1, 0, 'b'}},
        {"initials: none", 0, forms, "XY", nullptr, {0, -1, 0, 0}},
        // d is only in the second form: the first form's partial score (b:
        // 2 + 2) stays; then b (5 - 2, + 5) and d after a gap (7 - 2, + 2 + 100).
        {"ordered fuzzy across forms", 1, "ab\tcbxd", "bd", &k_ordered, {1, 4 + 8 + 5 + 102, 0, 0}},
        {"ordered fuzzy fails", 1, "ab\tcd", "da", &k_ordered, {0, GVM_SRCH_NO_FUZZY_SCORE, 0, 0}},
        // One character serves two equal keyword characters; the second form
        // scores 1 per character, its start once more, 200 per further one.
        {"unordered fuzzy", 1, "xy\tbaca", "aa", &k_unordered, {1, 1 + 3 + 1 + 200, 0, 0}},
        {"keyword list", 1, "zhongshan road", "road zhong", &k_list, {1, -1, 0, 0}},
    };
    for (const auto& c : cases) {
        const match_out m = run(c.kind, c.name.c_str(), c.keyword, c.options);
        EXPECT_EQ(m.result, c.want.result) << c.what;
        EXPECT_EQ(m.score, c.want.score) << c.what;
        EXPECT_EQ(m.exact, c.want.exact) << c.what;
        // Zero here means the row makes no claim about the initial, so only rows naming a letter
        // compare it.
        if (c.want.initial) {
            EXPECT_EQ(m.initial, c.want.initial) << c.what;
        }
    }
    // An unknown kind is a miss even though name and keyword are equal. The line after it shows
    // that a missing keyword matches, and both calls pass null for every optional pointer.
    EXPECT_EQ(gvm_srch_name_match(5, "a", "a", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(gvm_srch_name_match(1, "a", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST(NameMatch, NextFormTreatsARunOfTabsAsOne) {
    const char* text = "a\t\tbc\td";
    // The returned pointer runs on to the end of the whole text, not just to the next tab, which
    // is why the expected string still contains "\td".
    const char* second = gvm_srch_next_form(text, '\t');
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second, "bc\td");
    EXPECT_STREQ(gvm_srch_next_form(second, '\t'), "d");
    EXPECT_EQ(gvm_srch_next_form("d", '\t'), nullptr);
}

TEST(NameMatch, WideSearchCutsPatternsAtSixtyFour) {
    std::u16string pattern(70, u'a');
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char16_t>(u'A' + i % 26);
    // Only the first 64 of the pattern's 70 characters are in the text, followed by other letters.
    // Finding it at 2 therefore proves that the last six are ignored.
    std::u16string text = u"xx" + pattern.substr(0, 64) + u"yy";
    EXPECT_EQ(gvm_srch_wkmp_find(text.c_str(), pattern.c_str()), 2);
    // The mismatch comes at index 5, after "abcab" has matched. The search must keep the "ab"
    // already seen to find the match at 3; starting afresh at the mismatch would miss it.
    EXPECT_EQ(gvm_srch_wkmp_find(u"abcabcabd", u"abcabd"), 3);
    // Here the pattern comes first and the text second, the reverse of gvm_srch_wkmp_find. The
    // result counts from the start of the text, not from the start offset: 2, not 1.
    EXPECT_EQ(gvm_srch_wkmp_find_from(u"ab", u"abab", 4, 1), 2);
    EXPECT_EQ(gvm_srch_wkmp_find_from(u"ab", u"abab", 4, 4), -1);
    EXPECT_EQ(gvm_srch_wkmp_find_from(u"ab", u"abab", 4, -1), -1);
    // An empty pattern is not found, whereas the matcher above accepts an empty keyword.
    EXPECT_EQ(gvm_srch_wkmp_find(u"abc", u""), -1);
    EXPECT_LT(gvm_srch_kmp_find_text("abc", "x"), 0);
    EXPECT_EQ(gvm_srch_kmp_find_text("abcabd", "abd"), 3);
}

TEST(SearchStrings, WideCopyBoundsAndRefusals) {
    alignas(4) char16_t dest[1100];
    std::u16string long_text(100, u'字');
    std::fill(std::begin(dest), std::end(dest), u'#');
    // Size and return value are in bytes: 64 bytes hold 32 units, of which 31 are text and one the
    // terminator, so 62 is returned.
    EXPECT_EQ(gvm_srch_wstr_copy(long_text.c_str(), dest, 64), 62);
    EXPECT_EQ(std::u16string(dest), long_text.substr(0, 31));
    std::fill(std::begin(dest), std::end(dest), u'#');
    // A refused size returns 0 and must leave the destination alone, which the '#' fill makes
    // visible.
    EXPECT_EQ(gvm_srch_wstr_copy(long_text.c_str(), dest, 2049), 0);
    EXPECT_EQ(dest[0], u'#');
    EXPECT_EQ(gvm_srch_wstr_copy(nullptr, dest, 64), 0);
    EXPECT_EQ(gvm_srch_wstr_copy(long_text.c_str(), dest, 0), 0);
    // dest is aligned to 4, so one byte further is certain to be an odd address, and the copy
    // refuses it.
    auto* odd = reinterpret_cast<char16_t*>(reinterpret_cast<char*>(dest) + 1);
    EXPECT_EQ(gvm_srch_wstr_copy(long_text.c_str(), odd, 64), 0);
    EXPECT_EQ(dest[0], u'#');
    // An empty source also returns 0 but is no refusal: all 8 bytes, four units, are cleared. The
    // return value alone cannot tell the two apart.
    EXPECT_EQ(gvm_srch_wstr_copy(u"", dest, 8), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dest[i], 0);
    EXPECT_EQ(gvm_srch_wstr_bytes(u"北京"), 4);
    EXPECT_EQ(gvm_srch_wstr_bytes(nullptr), 0);
}

TEST(SearchFields, CountsAndCopies) {
    struct field_case {
        const char* text;
        int32_t count;
        const char* field0;  // null: no field 0
        // Null means field 1 is not read for this row, unlike a null field0, which expects -1 and
        // an emptied buffer.
        const char* field1;
    };
    // Leading and repeated separators are skipped, but one trailing separator stays in the last
    // field, as in "ab ". Quotes shield separators, and a closing quote followed by more text is
    // kept: "a b"x gives a b"x. A lone quote at the end counts as an empty field.
    const field_case cases[] = {
        {"ab c", 2, "ab", "c"},       {"a", 1, "a", nullptr},
        {"ab ", 1, "ab ", nullptr},   {"  ab   cd", 2, "ab", "cd"},
        {"x yz", 2, "x", "yz"},       {"x y", 2, "x", "y"},
        {"\"a b\" c", 2, "a b", "c"}, {"\"a b\"x yz", 2, "a b\"x", "yz"},
        {"\"ab\"", 1, "ab", nullptr}, {"", 0, nullptr, nullptr},
        {"ab \"", 2, "ab", ""},       {"  ", 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gvm_srch_field_count(c.text, ' '), c.count) << c.text;
        // The old content shows that a missing field empties the buffer rather than leaving it as
        // it was.
        char buf[32] = "junk";
        const int32_t n = gvm_srch_field_get(c.text, ' ', 0, buf, sizeof buf);
        if (c.field0) {
            EXPECT_STREQ(buf, c.field0) << c.text;
            EXPECT_EQ(n, static_cast<int32_t>(std::strlen(c.field0))) << c.text;
        } else {
            EXPECT_EQ(n, -1) << c.text;
            EXPECT_STREQ(buf, "") << c.text;
        }
        if (c.field1) {
            EXPECT_EQ(gvm_srch_field_get(c.text, ' ', 1, buf, sizeof buf), static_cast<int32_t>(std::strlen(c.field1)));
            EXPECT_STREQ(buf, c.field1) << c.text;
        }
        // The UTF-16 twin follows the same rules.
        std::u16string wide(c.text, c.text + std::strlen(c.text));
        EXPECT_EQ(gvm_srch_wfield_count(wide.c_str(), u' '), c.count) << c.text;
        char16_t wbuf[32];
        // The return value equals the narrow one, so it counts characters, not bytes as
        // gvm_srch_wstr_copy does.
        const int32_t wn = gvm_srch_wfield_get(wide.c_str(), u' ', 0, wbuf, 32);
        EXPECT_EQ(wn, n) << c.text;
    }
    char small[4];
    // A field too long for the buffer is cut, and the length returned is that of the cut text: 3
    // of 7 characters, with the fourth byte for the terminator.
    EXPECT_EQ(gvm_srch_field_get("abcdefg hi", ' ', 0, small, sizeof small), 3);
    EXPECT_STREQ(small, "abc");
}

}  // namespace
