/*
 * Checks conversions between GBK, UTF-16 and UTF-8, the tables behind them, substring search, and
 * mapping between simplified and traditional Chinese characters. Two helpers wrap the GBK
 * conversions in buffers large enough for the worst case, and the remaining tests call the
 * functions directly to watch capacities and terminators. Table tests walk whole tables for order
 * and consistency, so editing a single entry can fail them. Bad input is expected to give a
 * defined result, not an error code.
 */
#include "engine/base/text/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::u16string gbk_to_u16(const std::string& gbk) {
    // A byte yields at most one UTF-16 unit, so the byte count plus a terminator is enough.
    std::vector<char16_t> out(gbk.size() + 1, 0xFFFF);
    gvm_sys_gbk_to_utf16(gbk.c_str(), out.data());
    return std::u16string(out.data());
}

std::string u16_to_gbk(const std::u16string& text) {
    // A character takes at most two GBK bytes, plus the terminator.
    std::vector<char> out(text.size() * 2 + 1, 'x');
    gvm_sys_utf16_to_gbk(text.c_str(), out.data());
    return std::string(out.data());
}

struct GbkCase {
    const char* bytes;
    std::u16string text;
};

TEST(GbkToUtf16, DecodesPairsAndReplacesBadBytes) {
    // Some literals are split because a hex escape swallows every hex digit that follows: \x80B
    // would be one escape. A bad lead byte becomes one question mark and the next byte is read
    // afresh, so 81 3F 41 gives a replacement, the real question mark 3F, and A.
    const GbkCase cases[] = {
        {"", u""},
        {"\xB0\xA1", u"\u554A"},
        {"\x81\x40", u"\u4E02"},
        {"\xAA\xA1", u"\uE000"},
        {"A\x80"
         "B",
         u"A?B"},
        {"\x81\x35", u"?5"},  // a four-byte form: its digits stay
        {"\x81\x3F"
         "A",
         u"??A"},                // not a second byte: left to be read alone
        {"\x81\x7F", u"?\x7F"},  // column 0x7F is no second byte
        {"\x81\x40", u"\u4E02"},
        {"\x81\xFF"
         "A",
         u"??A"},  // 0xFF is no second byte and cannot lead
        {"\xFF\xA1\xA1", u"?\u3000"},
        {"\xB0,\xB0\xA1", u"?,\u554A"},  // a stray lead byte never eats the comma after it
        {"\xB0\r\n", u"?\r\n"},
        {"\xB0"
         "1,2",
         u"?1,2"},
        {"\xFE\xFE", u"\uE4C5"},  // last user-defined pair
        {"\xA1\xAA", u"\u2014"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gbk_to_u16(c.bytes), c.text) << c.bytes;
    }
}

TEST(GbkToUtf16, LoneLeadByteEndsTheText) {
    // The terminator after the lead byte must not be consumed: nothing
    // after it is read.
    const char text[] = {'A', '\xB0', 0, 'Z', 'Z', 0};
    char16_t out[8];
    for (auto& c : out) c = 0xFFFF;
    gvm_sys_gbk_to_utf16(text, out);
    EXPECT_EQ(std::u16string(out), u"A?");
    // The text fills out[0] to out[2] with A, the question mark and the terminator; a further
    // write would replace this fill value.
    EXPECT_EQ(out[3], 0xFFFF);
}

TEST(GbkToUtf16, PairsGb18030MovedOutOfPrivateUseKeepTheCodePageValue) {
    // These pairs are unassigned in code page 936; the 2005 GB18030
    // mapping gives them real characters, the program keeps private use.
    EXPECT_EQ(gbk_to_u16("\xA2\xE3"), u"\uE76C");
    EXPECT_EQ(gbk_to_u16("\xA3\xA0"), u"\uE5E5");
    EXPECT_EQ(gbk_to_u16("\xA8\xBC"), u"\uE7C7");
    EXPECT_EQ(gbk_to_u16("\xFE\x50"), u"\uE815");
    EXPECT_EQ(gbk_to_u16("\xFE\xA0"), u"\uE864");
}

TEST(GbkTables, PrivateUseIsOneToOneAndEncodeInvertsDecode) {
    // One counter for each code from E000 to E864: 0x865 = 2149, the same number as the total
    // expected below. The total and the counters together prove that each private-use code occurs
    // exactly once.
    std::vector<int> seen(0xE865 - 0xE000, 0);
    int pua = 0;
    for (int i = 0; i < GVM_GBK_DECODE_COUNT; ++i) {
        const char16_t c = gvm_gbk_decode_table[i];
        if (c >= 0xE000 && c <= 0xE864) {
            ++pua;
            ++seen[c - 0xE000];
        }
        // A row covers second bytes from 0x40 without a gap, so 0x7F keeps a column although it is
        // never valid; it has to hold the replacement character.
        if (i % GVM_GBK_COLUMNS == 0x7F - 0x40) {
            EXPECT_EQ(c, u'?');
        }
    }
    EXPECT_EQ(pua, 2149);
    for (int n : seen) {
        EXPECT_EQ(n, 1);
    }
    for (int c = GVM_GBK_ENCODE_FIRST; c <= GVM_GBK_ENCODE_LAST; ++c) {
        const uint16_t code = gvm_gbk_encode_table[c - GVM_GBK_ENCODE_FIRST];
        const int lead = code >> 8;
        const int trail = code & 0xFF;
        // These stop the test before a smaller byte could make the index below negative.
        ASSERT_GE(lead, 0x81);
        ASSERT_GE(trail, 0x40);
        // The row is the lead byte minus 0x81 and the column the second byte minus 0x40. Code B0
        // A1 is row 47, column 97.
        EXPECT_EQ(gvm_gbk_decode_table[(lead - 0x81) * GVM_GBK_COLUMNS + trail - 0x40], c);
    }
}

// Every assigned pair of the reference index outside the private-use
// range must decode to the index's character.
TEST(GbkTables, AgreeWithTheReferenceIndex) {
    std::ifstream in(std::string(GVM_SHARED_DIR) + "/data/encoding/index-gb18030-2005.txt");
    // Without the shared file the test is skipped, not failed, so a passing run alone does not
    // show that the comparison took place.
    if (!in) {
        GTEST_SKIP() << "shared reference data not found under " << GVM_SHARED_DIR;
    }
    std::string line;
    int checked = 0;
    int differ = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        int pointer = 0;
        std::string code;
        ls >> pointer >> code;
        // The index numbers 190 pairs for each lead byte and leaves out 0x7F, unlike the table
        // here. Pointer 62 gives second byte 0x7E, and pointer 63 gives 0x80, because from 0x3F on
        // one more is added.
        const int lead = 0x81 + pointer / 190;
        int trail = pointer % 190;
        trail += trail < 0x3F ? 0x40 : 0x41;
        // Skips the two-character prefix of the hexadecimal code.
        const long u = std::stol(code.substr(2), nullptr, 16);
        const char16_t got = gvm_gbk_decode_table[(lead - 0x81) * GVM_GBK_COLUMNS + trail - 0x40];
        if (got != u) {
            ++differ;
            // A difference is accepted only where this table keeps a private-use code.
            EXPECT_TRUE(got >= 0xE000 && got <= 0xE864) << std::hex << lead << " " << trail;
        }
        ++checked;
    }
    // 126 lead bytes, 0x81 to 0xFE, times 190 pairs make 23940, so the index must be complete. The
    // pinned number of differences exposes a changed entry even when its new value is private use.
    EXPECT_EQ(checked, 23940);
    EXPECT_EQ(differ, 83);
}

TEST(Utf16ToGbk, EncodesHanziAndLatin1DropsTheRest) {
    EXPECT_EQ(u16_to_gbk(u"\u554AA"),
              "\xB0\xA1"
              "A");
    // A character that cannot be encoded vanishes without a replacement, unlike in decoding, where
    // a question mark marks the place.
    EXPECT_EQ(u16_to_gbk(u"A\uFF0C"
                         "B"),
              "AB");
    // Latin-1 characters go out as one byte of the same value. That byte is a GBK lead byte, so
    // decoding the result does not bring the character back.
    EXPECT_EQ(u16_to_gbk(u"\u00E9"), "\xE9");
    EXPECT_EQ(u16_to_gbk(u""), "");
    EXPECT_EQ(u16_to_gbk(u"\u4E00\u9FA5"), "\xD2\xBB\xFD\x9B");
}

TEST(Utf16Utf8, RoundTripOfHanziThroughBothEncodings) {
    const std::string gbk =
        "\xD6\xD0\xB9\xFA"
        "ABC";  // 中国ABC
    const std::u16string u16 = gbk_to_u16(gbk);
    EXPECT_EQ(u16, u"\u4E2D\u56FDABC");
    EXPECT_EQ(u16_to_gbk(u16), gbk);
    char utf8[32];
    // This capacity counts bytes, while the one for the way back counts UTF-16 units.
    gvm_sys_utf16_to_utf8(u16.c_str(), sizeof utf8, utf8);
    EXPECT_STREQ(utf8,
                 "\xE4\xB8\xAD\xE5\x9B\xBD"
                 "ABC");
    char16_t back[32];
    gvm_sys_utf8_to_utf16(utf8, 32, back);
    EXPECT_EQ(std::u16string(back), u16);
}

TEST(Utf8ToUtf16, DecodesByLeadByte) {
    struct Case {
        const char* utf8;
        std::u16string text;
    } cases[] = {
        {"\xE4\xB8\xAD", u"\u4E2D"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE0\xA4\xA4", u"\u0924"},
        {"A\xC3", u"A"},  // cut-off sequence ends the text
        {"A\xE4\xB8", u"A"},
        {"\xF0\x9F\x98\x80"
         "AB",
         u"\u07D8\u0042"},  // four-byte form: last byte starts a new one
    };
    for (const auto& c : cases) {
        char16_t out[8];
        gvm_sys_utf8_to_utf16(c.utf8, 8, out);
        EXPECT_EQ(std::u16string(out), std::u16string(c.text.c_str())) << c.utf8;
    }
}

TEST(Utf8ToUtf16, CapacityCountsTheTerminator) {
    char16_t out[4] = {0x1111, 0x1111, 0x1111, 0x1111};
    // Capacity 3 leaves room for two characters and the terminator, so out[3] keeps its fill.
    gvm_sys_utf8_to_utf16("ABCD", 3, out);
    EXPECT_EQ(std::u16string(out), u"AB");
    EXPECT_EQ(out[3], 0x1111);
    gvm_sys_utf8_to_utf16("ABCD", 1, out);
    EXPECT_EQ(out[0], 0);
    // The B is left over from the call before.
    EXPECT_EQ(out[1], u'B');  // capacity 1 writes only the terminator
}

TEST(Utf16ToUtf8, WritesOnlyWholeCharactersThatFit) {
    char out[8];
    std::fill(std::begin(out), std::end(out), 'x');
    // The first character needs three bytes and the terminator one, which uses up all 4. The
    // second is left out whole instead of being cut.
    gvm_sys_utf16_to_utf8(u"\u4E2D\u4E2D", 4, out);
    EXPECT_STREQ(out, "\xE4\xB8\xAD");
    EXPECT_EQ(out[4], 'x');
    const char16_t lone[] = {0x00E9, 0xD83D, 0};
    gvm_sys_utf16_to_utf8(lone, 8, out);
    EXPECT_STREQ(out, "\xC3\xA9\xED\xA0\xBD");  // a lone surrogate is encoded as it stands
    std::fill(std::begin(out), std::end(out), 'x');
    // With capacity 0 not even a terminator is written, so the caller must not read the buffer as
    // a string.
    gvm_sys_utf16_to_utf8(u"A", 0, out);
    EXPECT_EQ(out[0], 'x');
}

TEST(WideStrings, CopyAppendLength) {
    char16_t buf[16];
    gvm_sys_wcscpy(buf, u"ab");
    gvm_sys_wcscat(buf, u"\u4E2D");
    gvm_sys_wcscat(buf, u"");
    EXPECT_EQ(std::u16string(buf), u"ab\u4E2D");
    // The length counts UTF-16 units, not bytes.
    EXPECT_EQ(gvm_sys_wcslen(buf), 3u);
    EXPECT_EQ(gvm_sys_wcslen(u""), 0u);
}

TEST(KmpFind, FindsFirstOccurrenceFromStart) {
    struct Case {
        const char* pattern;
        const char* text;
        int32_t length;
        int32_t start;
        int32_t want;
    } cases[] = {
        {"ab", "xabab", 5, 0, 1},       {"ab", "xabab", 5, 2, 3},
        {"ab", "xabab", 5, 5, -1},      {"ab", "xabab", 4, 2, -1},  // match would end past length
        {"", "xabab", 5, 0, -1},        {"aab", "aaab", 4, 0, 1},   // needs the failure table
        {"abab", "abacababd", 9, 0, 4}, {"$GPRMC", "xx$GPGGA,$GPRMC,", 16, 0, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gvm_sys_kmp_find(c.pattern, c.text, c.length, c.start), c.want)
            << c.pattern << " in " << c.text << " from " << c.start;
    }
}

TEST(KmpFind, OnlyTheFirst32PatternBytesCount) {
    const std::string head(32, 'a');
    const std::string pattern = head + "ZZZ";
    const std::string text = "b" + head + "c";
    // The full pattern does not occur in the text; its first 32 bytes alone match at index 1, so a
    // longer pattern can report a place where its tail differs.
    EXPECT_EQ(gvm_sys_kmp_find(pattern.c_str(), text.data(), static_cast<int32_t>(text.size()), 0), 1);
}

TEST(ChineseVariants, TablesAreSortedUniqueAndNeverMapToSelf) {
    const std::pair<const gvm_char_pair*, int> tables[] = {{gvm_simplified_to_traditional_table, GVM_S2T_COUNT},
                                                           {gvm_traditional_to_simplified_table, GVM_T2S_COUNT}};
    for (auto [table, count] : tables) {
        for (int i = 0; i < count; ++i) {
            EXPECT_NE(table[i].key, table[i].value);
            // The lookup returns 0 for a missing key, so a stored 0 could not be told from no
            // match.
            EXPECT_NE(table[i].value, 0);
            if (i > 0) {
                // Strictly rising keys rule out duplicates and are what a halving search relies
                // on.
                EXPECT_LT(table[i - 1].key, table[i].key);
            }
            // The halving search must reach every key.
            EXPECT_EQ(gvm_sys_lookup_char_pair(table[i].key, table, count), table[i].value);
        }
    }
    EXPECT_EQ(gvm_simplified_to_traditional_table[0].key, 0x4E07);
    EXPECT_EQ(gvm_traditional_to_simplified_table[0].key, 0x4E1F);
}

TEST(ChineseVariants, FirstRowsAndInPlaceConversion) {
    const std::u16string s = u"\u4E07\u4E0E\u4E11\u4E13\u4E1A\u4E1B";  // 万与丑专业丛
    const std::u16string t = u"\u842C\u8207\u919C\u5C08\u696D\u53E2";  // 萬與醜專業叢
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(gvm_sys_traditional_of(s[i]), t[i]);
    }
    const std::u16string t2 = u"\u4E1F\u4E26\u4E7E\u4E82\u4E99\u4E9E";  // 丟並乾亂亙亞
    const std::u16string s2 = u"\u4E22\u5E76\u5E72\u4E71\u4E98\u4E9A";  // 丢并干乱亘亚
    for (size_t i = 0; i < t2.size(); ++i) {
        EXPECT_EQ(gvm_sys_simplified_of(t2[i]), s2[i]);
    }
    char16_t text[] = u"\u4E07\u4E0E";
    // The return value counts replaced characters, not the length: the mixed text below has two
    // characters but gives 1, and its A stays as it is.
    EXPECT_EQ(gvm_sys_simplified_to_traditional(text), 2);
    EXPECT_EQ(std::u16string(text), u"\u842C\u8207");
    char16_t mixed[] = u"A\u4E07";
    EXPECT_EQ(gvm_sys_simplified_to_traditional(mixed), 1);
    EXPECT_EQ(std::u16string(mixed), u"A\u842C");
    EXPECT_EQ(gvm_sys_traditional_to_simplified(mixed), 1);
    EXPECT_EQ(std::u16string(mixed), u"A\u4E07");
    char16_t empty[] = u"";
    EXPECT_EQ(gvm_sys_traditional_to_simplified(empty), 0);
    // The single-character lookup answers 0 for a character without a variant, so its result must
    // be checked before it is used as text.
    EXPECT_EQ(gvm_sys_simplified_of(u'A'), 0);
}

// Tables of none, one and two rows are where a halving search most easily misses an end or runs
// past it. With count 0 the key 10 must not be found, although the row behind the pointer holds
// it.
TEST(ChineseVariants, LookupInTinyTables) {
    const gvm_char_pair one[] = {{10, 20}};
    const gvm_char_pair two[] = {{10, 20}, {30, 40}};
    EXPECT_EQ(gvm_sys_lookup_char_pair(10, one, 1), 20);
    EXPECT_EQ(gvm_sys_lookup_char_pair(11, one, 1), 0);
    EXPECT_EQ(gvm_sys_lookup_char_pair(30, two, 2), 40);
    EXPECT_EQ(gvm_sys_lookup_char_pair(10, two, 2), 20);
    EXPECT_EQ(gvm_sys_lookup_char_pair(10, one, 0), 0);
}

}  // namespace
