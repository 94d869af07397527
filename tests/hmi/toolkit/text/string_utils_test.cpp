/*
 * Checks the toolkit's text helpers, from comparing and copying to formatting, script conversion
 * and reading map texts. Most cases call a helper on a small local buffer, then compare the return
 * value and the text left behind, since a refusal shows in both. Buffers are often filled with a
 * marker first, so that a missing terminator or an untouched buffer is noticed. Sizes count the
 * terminator, while returned lengths do not. Only the script conversion needs the application
 * context, which its test allocates and frees itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hmi/toolkit/text/map_text.h"
#include "hmi/toolkit/text/string_utils.h"
#include "shell/start/records.h"

TEST(StringUtils, ComparisonAndNulls) {
    // Two null pointers do not compare equal, so a result of 0 means two real strings with the
    // same text.
    EXPECT_EQ(gvm_hmi_wcscmp(nullptr, nullptr), -1);
    EXPECT_EQ(gvm_hmi_wcscmp(u"x", nullptr), 1);
    EXPECT_EQ(gvm_hmi_wcscmp(u"", u""), 0);
    EXPECT_EQ(gvm_hmi_wcscmp(u"ab", u"abc"), -1);
    EXPECT_EQ(gvm_hmi_wcscmp(u"\xFFFF", u"a"), 1) << "by code unit";
    // As an unsigned byte 0xB0 is 176 and sorts after 'a' (97); as a signed one it would be -80
    // and sort before it.
    EXPECT_EQ(gvm_hmi_strcmp("\xB0", "a"), 1) << "unsigned bytes";
    EXPECT_EQ(gvm_hmi_str_is_empty(nullptr), 1);
    EXPECT_EQ(gvm_hmi_wcs_is_empty(u""), 1);
    EXPECT_EQ(gvm_hmi_wcs_is_empty(u"a"), 0);
    EXPECT_EQ(gvm_hmi_wcslen(nullptr), 0);
    EXPECT_EQ(gvm_hmi_text_ends_with(u"测试文本", u"文本"), 1);
    // A text shorter than the ending cannot match, and a null text does not even match the empty
    // ending.
    EXPECT_EQ(gvm_hmi_text_ends_with(u"本", u"文本"), 0);
    EXPECT_EQ(gvm_hmi_text_ends_with(nullptr, u""), 0);
}

TEST(StringUtils, BoundedCopies) {
    // A 200-byte folder into a 128-byte path buffer: refused, not cut.
    std::string folder(199, 'f');
    char path[128];
    std::memset(path, 'x', sizeof path);
    // The array form takes the size from the buffer: 199 characters and the terminator need 200
    // bytes, the path has 128. The refused copy also empties the destination, so the old path is
    // gone.
    EXPECT_EQ(gvm_hmi_strcpy(path, folder.c_str()), nullptr);
    EXPECT_EQ(path[0], 0);
    EXPECT_EQ(gvm_hmi_strcpy(path, sizeof path, folder.c_str(), GVM_COPY_CUT), path);
    EXPECT_EQ(std::strlen(path), 127u);
    EXPECT_EQ(gvm_hmi_strcpy(path, "\\Storage Card"), path);
    EXPECT_EQ(gvm_hmi_strcat(path, "\\Maps"), path);
    EXPECT_STREQ(path, "\\Storage Card\\Maps");
    // Unlike a refused copy, a refused append keeps the destination: 18 characters are there, and
    // 199 more with the terminator would need 218 bytes.
    EXPECT_EQ(gvm_hmi_strcat(path, folder.c_str()), nullptr);
    EXPECT_STREQ(path, "\\Storage Card\\Maps") << "an append that does not fit leaves the path";

    char16_t text[8];
    // Seven characters and the terminator fill the eight elements exactly; the next line has one
    // character too many.
    EXPECT_EQ(gvm_hmi_wcscpy(text, u"1234567"), text);
    EXPECT_EQ(gvm_hmi_wcscpy(text, u"12345678"), nullptr);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(gvm_hmi_wcscpy(text, 8, nullptr), text) << "nothing copied for null";
    gvm_hmi_wcscpy(text, 8, u"abc");
    // Three and five characters with the terminator need nine elements. The refusal leaves "abc",
    // which the next line builds on.
    EXPECT_EQ(gvm_hmi_wcscat(text, 8, u"defgh"), nullptr);
    EXPECT_EQ(std::u16string(gvm_hmi_wcscat(text, 8, u"def")), u"abcdef");
    EXPECT_EQ(gvm_hmi_wcscat(text, 8, nullptr), text);

    char16_t n[6];
    std::memset(n, 0x55, sizeof n);
    // Returns the number of characters copied and adds a terminator after them, so the buffer
    // needs one element more than the limit: 5 + 1 = 6 here.
    EXPECT_EQ(gvm_hmi_wcsncpy(n, u"abcdefgh", 5), 5);
    EXPECT_EQ(std::u16string(n), u"abcde");
    EXPECT_EQ(gvm_hmi_wcsncpy(n, u"ab", 0), 0);
    EXPECT_EQ(gvm_hmi_wcsncpy(nullptr, u"ab", 3), 0);
}

TEST(StringUtils, CaseAndWidening) {
    char16_t t[] = u"aZ中z";
    // Works in place and returns its argument; the character outside ASCII stays as it is.
    EXPECT_EQ(std::u16string(gvm_hmi_wcsupr(t)), u"AZ中Z");
    EXPECT_EQ(std::u16string(gvm_hmi_wcslwr(t)), u"az中z");
    EXPECT_EQ(gvm_hmi_wcsupr(nullptr), nullptr);
    char s[] = "aBc";
    EXPECT_STREQ(gvm_hmi_strupr(s), "ABC");
    EXPECT_STREQ(gvm_hmi_strlwr(s), "abc");
    char16_t w[4];
    EXPECT_EQ(gvm_hmi_widen_ascii("\xB0xyz", w, 4), w);
    // The byte is widened as a signed value: 0xB0 is -80, which becomes 0xFFB0 and not 0x00B0.
    EXPECT_EQ(w[0], 0xFFB0);
    EXPECT_EQ(std::u16string(w + 1), u"xy") << "at most n - 1 characters";
    // With no elements there is no room even for a terminator, so the result is null.
    EXPECT_EQ(gvm_hmi_widen_ascii("a", w, 0), nullptr);
    char narrow[3];
    // Only the low byte is kept, so 0x0141 becomes 0x41, 'A'. The literal is split because b and c
    // are hex digits and would otherwise extend the escape.
    gvm_hmi_narrow_ascii(
        u"\x0141"
        "bc",
        narrow, 3);
    EXPECT_STREQ(narrow, "Ab");
}

TEST(StringUtils, SearchAndBrackets) {
    EXPECT_EQ(gvm_hmi_find_text_nocase(u"Hello World", u"WORLD"), 6);
    EXPECT_EQ(gvm_hmi_find_text_nocase(u"Hello World", u""), 0);
    EXPECT_EQ(gvm_hmi_find_text_nocase(u"Hello", u"x"), -1);
    // Only the first 256 characters of the text take part.
    std::u16string long_text(256, u'a');
    long_text += u"needle";
    // The needle starts at index 256, just past the part that is searched.
    EXPECT_EQ(gvm_hmi_find_text_nocase(long_text.c_str(), u"needle"), -1);
    // Starting six characters later puts the needle at 250 to 255, the last place where it fits
    // whole. The result counts from the pointer passed in.
    EXPECT_EQ(gvm_hmi_find_text_nocase(long_text.c_str() + 6, u"NEEDLE"), 250);

    char16_t a[] = u"北京(东城);朝阳";
    // The brackets go and their content stays; the text is cut at the semicolon. The second case
    // shows that text after a closing bracket is kept.
    gvm_hmi_strip_brackets(a);
    EXPECT_EQ(std::u16string(a), u"北京东城");
    char16_t b[] = u"a()b";
    gvm_hmi_strip_brackets(b);
    EXPECT_EQ(std::u16string(b), u"ab");
}

// The screens' distance, speed and count texts; an unknown conversion is
// refused whole.
TEST(StringUtils, FormattingNumbersAndNarrowStrings) {
    struct row {
        int result;
        std::u16string text;
    };
    char16_t out[64];
    // The formatting call is an argument of check, so out is already filled when the body reads
    // it.
    auto check = [&](int n, const row& want, const char* what) {
        EXPECT_EQ(n, want.result) << what;
        EXPECT_EQ(std::u16string(out), want.text) << what;
    };
    check(gvm_hmi_swprintf(out, 64, u"%.1f\u516c\u91cc", 12.345), {6, u"12.3\u516c\u91cc"}, "%.1f");
    check(gvm_hmi_swprintf(out, 64, u"%f", 0.5), {8, u"0.500000"}, "%f default precision");
    // The sign counts towards the width: " -3.14" takes six places, and the minus flag puts the
    // padding of "2.000  " on the right. With the brackets and the bar that makes 1 + 6 + 1 + 7 +
    // 1 = 16.
    check(gvm_hmi_swprintf(out, 64, u"[%6.2f|%-7.3f]", -3.14159, 2.0), {16, u"[ -3.14|2.000  ]"}, "width and sign");
    check(gvm_hmi_swprintf(out, 64, u"%.0f km/h", 99.5), {8, u"100 km/h"}, "%.0f rounds");
    check(gvm_hmi_swprintf(out, 64, u"%ld|%lu|%lx", -70000L, 4000000000UL, 255UL), {20, u"-70000|4000000000|ff"},
          "%ld");
    // "深圳" in GBK through %S; width pads in characters.
    check(gvm_hmi_swprintf(out, 64, u"%S|%4S|%s", "\xC9\xEE\xDB\xDA", "ab", u"\u5e02"),
          {9, u"\u6df1\u5733|  ab|\u5e02"}, "%S");
    // The precision counts characters, not bytes: one character here is two GBK bytes, and none is
    // split.
    check(gvm_hmi_swprintf(out, 64, u"%.1S", "\xC9\xEE\xDB\xDA"), {1, u"\u6df1"}, "%S precision");
    check(gvm_hmi_swprintf(out, 64, u"%30d", 1), {30, std::u16string(29, u' ') + u"1"}, "wide field");
    const char16_t* refused[] = {u"%k", u"%n", u"%p", u"%d %q", u"%"};
    for (size_t i = 0; i < std::size(refused); ++i) {
        // The marker proves that a refusal empties the buffer. In "%d %q" the valid first
        // conversion is dropped along with the unknown one.
        out[0] = u'x';
        EXPECT_EQ(gvm_hmi_swprintf(out, 64, refused[i], 1, 2), -1) << i;
        EXPECT_EQ(out[0], 0);
    }
    // The GBK format path takes the same conversions: "距离%.2f米".
    EXPECT_EQ(gvm_hmi_format_text(out, 64, "\xBE\xE0\xC0\xEB%.2f\xC3\xD7", 1.5), 7);
    EXPECT_EQ(std::u16string(out), u"\u8ddd\u79bb1.50\u7c73");
}

TEST(StringUtils, Formatting) {
    char16_t out[32];
    EXPECT_EQ(gvm_hmi_swprintf(out, 32, u"%s=%05d|%-3s|%x|%c%%", u"距离", 42, u"m", 255, u'米'), 18);
    EXPECT_EQ(std::u16string(out), u"距离=00042|m  |ff|米%");
    // Five digits and the terminator need six elements; nothing is cut to fit, the result is -1
    // and an empty text.
    EXPECT_EQ(gvm_hmi_swprintf(out, 4, u"%d", 12345), -1) << "does not fit";
    EXPECT_EQ(out[0], 0);
    // "您已进入%s%s%s" in GBK.
    EXPECT_EQ(gvm_hmi_format_text(out, 32, "\xC4\xFA\xD2\xD1\xBD\xF8\xC8\xEB%s%s%s", u"深圳", u"", u"市"), 7);
    EXPECT_EQ(std::u16string(out), u"您已进入深圳市");
    // One character over the limit of 256. gvm_hmi_format_text reports the refusal as 0, where
    // gvm_hmi_swprintf gives -1.
    std::string too_long(257, 'a');
    out[0] = u'x';
    EXPECT_EQ(gvm_hmi_format_text(out, 32, too_long.c_str()), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(gvm_hmi_format_text(out, 32, nullptr), 0);
    // The 256 limit counts characters, not bytes: n times 您 and "%d".
    struct row {
        int characters;
        int result;
    };
    // The two characters of "%d" count too: 130 + 2 is 132 characters in 262 bytes and passes, 254
    // + 2 is exactly 256 and passes, 255 + 2 is 257 and is refused. The result is one more than
    // the repeats, as "%d" turns into the single digit 7.
    for (const row& r : {row{130, 131}, row{254, 255}, row{255, 0}}) {
        std::string gbk;
        for (int i = 0; i < r.characters; ++i) gbk += "\xC4\xFA";
        gbk += "%d";
        // Large enough that only the limit on the format can cause a refusal.
        std::vector<char16_t> wide_out(400, u'x');
        EXPECT_EQ(gvm_hmi_format_text(wide_out.data(), wide_out.size(), gbk.c_str(), 7), r.result) << r.characters;
        if (r.result > 0) {
            EXPECT_EQ(wide_out[0], u'您');
            EXPECT_EQ(wide_out[static_cast<size_t>(r.result) - 1], u'7');
        }
    }
    char narrow[8];
    EXPECT_EQ(gvm_hmi_sprintf(narrow, sizeof narrow, "%s", "1234567"), 7);
    EXPECT_EQ(gvm_hmi_sprintf(narrow, sizeof narrow, "%s", "12345678"), -1);
    EXPECT_STREQ(narrow, "");
}

TEST(StringUtils, ScriptConversionForDisplay) {
    ASSERT_EQ(gvm_hmi_alloc_app_context(), 0);
    char16_t t[] = u"导航";
    gvm_hmi_text_for_display(t);
    EXPECT_EQ(std::u16string(t), u"导航");
    // With script 2 in the settings the same call rewrites the text in traditional characters;
    // before, it left the text alone.
    gvm_hmi_get_settings()->script = 2;
    gvm_hmi_text_for_display(t);
    EXPECT_EQ(std::u16string(t), u"導航");
    // Converts back although script is still 2, so this function does not follow the setting.
    EXPECT_EQ(std::u16string(gvm_hmi_to_simplified(t)), u"导航");
    // The context and settings are global, so they are released here rather than left to later
    // tests.
    gvm_hmi_free_module_blocks();
    gvm_hmi_free_settings();
}

TEST(StringUtils, MapTextIntoABoundedBuffer) {
    // The data set keeps UTF-16 little-endian at any byte position.
    const unsigned char stored[] = {0xFF, 0xF1, 0x6D, 0x33, 0x57, 'A', 0, 'B', 0, 0, 0};  // 深圳AB
    char16_t out[4];
    std::memset(out, 0x55, sizeof out);
    // Adding 1 skips the filler byte, so the text need not lie on an even address and has to be
    // put together from single bytes: 0xF1, 0x6D gives 0x6DF1. Four elements hold three characters
    // and the terminator, which drops the B.
    gvm_hmi_map_text_to_wide(stored + 1, out, 4);
    EXPECT_EQ(std::u16string(out), u"深圳A") << "cut to the buffer";
    gvm_hmi_map_text_copy(nullptr, out, 4);
    EXPECT_EQ(out[0], 0);
}

// Every map text encoding through both conversions: 0 UTF-16 little-endian,
// 1 GBK, any other UTF-8 for the first and GBK for the second.
TEST(StringUtils, MapTextByEncoding) {
    const unsigned char utf16[] = {0x7F, 0x5E, 0xDE, 0x5D, 'A', 0, 0, 0};  // 广州A
    const char gbk[] =
        "\xB9\xE3\xD6\xDD"
        "A";  // 广州A
    const unsigned char empty16[] = {0, 0};
    const char utf8[] =
        "\xE5\xB9\xBF\xE5\xB7\x9E"
        "A";  // 广州A
    struct row {
        int32_t encoding;
        const void* text;
        bool copy;  // gvm_hmi_map_text_copy_as, else _to_wide_as
        // In elements with the terminator included: a capacity of 3 leaves two characters.
        size_t capacity;
        std::u16string expected;
    };
    const row k_rows[] = {
        {0, utf16, false, 8, u"广州A"}, {0, utf16, true, 8, u"广州A"}, {0, utf16, false, 3, u"广州"},
        {1, gbk, false, 8, u"广州A"},   {1, gbk, true, 8, u"广州A"},   {1, gbk, true, 2, u"广"},
        {2, utf8, false, 8, u"广州A"},  {7, utf8, false, 3, u"广州"},  {2, gbk, true, 8, u"广州A"},
        {0, empty16, false, 8, u""},    {1, "", true, 8, u""},         {2, "", false, 8, u""},
        {1, nullptr, false, 8, u""},    {0, nullptr, true, 8, u""},
    };
    for (const row& r : k_rows) {
        char16_t out[8];
        // Sets each element to 0x5555, so the loop below can tell a cleared element from one never
        // written.
        std::memset(out, 0x55, sizeof out);
        char16_t* got = r.copy ? gvm_hmi_map_text_copy_as(r.encoding, r.text, out, r.capacity)
                               : gvm_hmi_map_text_to_wide_as(r.encoding, r.text, out, r.capacity);
        EXPECT_EQ(got, out);
        EXPECT_EQ(std::u16string(out), r.expected) << r.encoding << (r.copy ? " copy" : " wide");
        // Checks from the end of the text up to the capacity, not just the terminator.
        for (size_t i = std::u16string(out).size(); i < r.capacity; ++i)
            EXPECT_EQ(out[i], 0) << "the buffer is cleared";
    }
    // UTF-8 texts are taken up to 256 characters.
    const std::string long_utf8(300, 'x');
    std::vector<char16_t> wide(400, 0x55);
    // The buffer has 400 elements, so the cut from 300 to 256 comes from the function's own limit.
    gvm_hmi_map_text_to_wide_as(2, long_utf8.c_str(), wide.data(), wide.size());
    EXPECT_EQ(std::u16string(wide.data()).size(), 256u);
    // The data set's own encoding is UTF-16.
    char16_t out[8];
    gvm_hmi_map_text_to_wide(utf16, out, 8);
    EXPECT_EQ(std::u16string(out), u"广州A");
}
