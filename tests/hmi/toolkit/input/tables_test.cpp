// The tables behind text input: the generated pinyin tables and the
// five-stroke table the builder takes from the installed rime source.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/text/encoding_tables.h"
#include "engine/base/text/text_encoding.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/input/pinyin_tables.h"
#include "tools/dictbuild/lib/dict_builder.h"

namespace {

// Checks the pinyin and stroke tables against fixed samples, totals and a second reading of the
// stroke source. One helper turns a character's table entry into its syllables, another lists the
// GB2312 characters that both tables have to cover. The stroke fixture reads the source through
// the builder for each test; the last test writes the result to a dictionary image, opens it and
// compares lookups with codes parsed here without the builder, so that a builder mistake is not
// repeated in the expected values.
std::vector<std::string> readings(char16_t c) {
    int16_t v = gvm_pinyin_readings[c];
    // Tested first, as the marker would otherwise be taken for a syllable index or a list offset.
    if (v == GVM_PINYIN_NO_READING) return {};
    if (v >= 0) return {gvm_pinyin_syllables[v]};
    std::vector<std::string> out;
    // A negative entry is a negated offset, so subtracting it moves forward: -5 gives the list at
    // offset 5. Its first element is the number of syllable indices that follow.
    const uint16_t* list = gvm_pinyin_reading_lists - v;
    for (uint16_t i = 1; i <= list[0]; ++i) out.push_back(gvm_pinyin_syllables[list[i]]);
    return out;
}

std::vector<char16_t> gb2312_characters() {
    std::vector<char16_t> out;
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            // Row D7 ends at F9. 72 rows of 94 less these 5 cells make the 6763 characters
            // expected below.
            if (lead == 0xD7 && trail > 0xF9) continue;
            out.push_back(
                gvm_gbk_decode_table[(lead - GVM_GBK_LEAD_FIRST) * GVM_GBK_COLUMNS + (trail - GVM_GBK_TRAIL_FIRST)]);
        }
    return out;
}

TEST(PinyinTables, SyllablesAndReadings) {
    EXPECT_EQ(gvm_pinyin_syllable_count, 256 + 1463);
    EXPECT_STREQ(gvm_pinyin_syllables[256], "A1");
    EXPECT_STREQ(gvm_pinyin_syllables[gvm_pinyin_syllable_count - 1], "ZUO5");
    EXPECT_STREQ(gvm_pinyin_syllables[65], "A");
    EXPECT_STREQ(gvm_pinyin_syllables[31], "");
    EXPECT_STREQ(gvm_pinyin_syllables[127], "");
    // Starts at 257 because the order holds from entry 256 on; strictly ascending also rules out
    // duplicates.
    for (int i = 257; i < gvm_pinyin_syllable_count; ++i)
        ASSERT_LT(std::string(gvm_pinyin_syllables[i - 1]), gvm_pinyin_syllables[i]) << i;
    // Comparing vectors checks the order of the readings too, not just which ones there are.
    EXPECT_EQ(readings(u'丁'), (std::vector<std::string>{"DING1", "ZHENG1"}));
    EXPECT_EQ(readings(u'重'), (std::vector<std::string>{"ZHONG4", "CHONG2"}));
    EXPECT_EQ(readings(u'阿'), (std::vector<std::string>{"A1", "E1", "A5"}));
    EXPECT_EQ(readings(u'绿'), (std::vector<std::string>{"LV4", "LU4"}));
    EXPECT_EQ(readings(u'B'), std::vector<std::string>{"B"});
    EXPECT_EQ(readings(u'7'), std::vector<std::string>{"7"});
    EXPECT_TRUE(readings(0x3000).empty());
    int with_reading = 0;
    // Counting from 128 leaves out ASCII, where letters and digits read as themselves.
    for (int c = 128; c < GVM_PINYIN_CODES; ++c) with_reading += gvm_pinyin_readings[c] != GVM_PINYIN_NO_READING;
    EXPECT_EQ(with_reading, 26677);
    std::vector<char16_t> gb = gb2312_characters();
    ASSERT_EQ(gb.size(), 6763u);
    for (char16_t c : gb) ASSERT_FALSE(readings(c).empty()) << static_cast<int>(c);
}

// The stroke codes of the source, read here on their own: the last code of
// each character, in our letters.
std::map<char16_t, std::string> source_codes(const std::string& path) {
    std::ifstream in(path);
    std::map<char16_t, std::string> codes;
    std::string line;
    bool body = false;
    while (std::getline(in, line)) {
        // Entries count only after the "..." line that ends the header; that line has no tab and
        // is skipped itself.
        if (line == "...") body = true;
        size_t tab = line.find('\t');
        if (!body || tab == std::string::npos || line[0] == '#') continue;
        char16_t text[8] = {};
        gvm_sys_utf8_to_utf16(line.substr(0, tab).c_str(), 8, text);
        // The second column, up to the next tab. Without one, find() gives npos and substr() stops
        // at the end of the line.
        std::string code = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
        bool ours = true;
        for (char& ch : code) {
            size_t i = std::string("hspnz").find(ch);
            ours = ours && i != std::string::npos;
            // Letters are swapped by position: "nznpn" becomes "klkjk". One letter outside the
            // five rejects the whole code.
            if (ours) ch = "hijkl"[i];
        }
        // A second UTF-16 unit means a phrase or a surrogate pair, which is left out. Assignment
        // lets a later line replace an earlier code.
        if (ours && text[1] == 0) codes[text[0]] = code;
    }
    return codes;
}

class StrokeTable : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, but TearDown is still called.
        if (!std::filesystem::exists(DICTBUILD_STROKE_SOURCE))
            GTEST_SKIP() << DICTBUILD_STROKE_SOURCE
                         << " is missing (Debian package rime-data-stroke; setup.sh installs it)";
        std::string error;
        ASSERT_TRUE(dictbuild_read_strokes(DICTBUILD_STROKE_SOURCE, &strokes_, &error)) << error;
    }
    void TearDown() override { gvm_hmi_close_input_dictionary(); }
    // Matches the whole code, not a prefix. An unknown code gives an empty string, in which find()
    // returns npos, so the checks below fail.
    std::u16string group(const std::string& code) const {
        for (const dictbuild_stroke_group& g : strokes_.groups)
            if (g.code == code) return std::u16string(g.characters.begin(), g.characters.end());
        return {};
    }
    dictbuild_strokes strokes_;
};

TEST_F(StrokeTable, TellingRows) {
    EXPECT_EQ(group("h"), u"一");
    EXPECT_EQ(group("hh"), u"二");
    EXPECT_EQ(group("hhh"), u"三");
    EXPECT_NE(group("jk").find(u'人'), std::u16string::npos);
    EXPECT_NE(group("jk").find(u'八'), std::u16string::npos);
    EXPECT_EQ(group("l"), u"乙");
    EXPECT_NE(group("ilh").find(u'口'), std::u16string::npos);
    EXPECT_EQ(group("hijk"), u"木");
    EXPECT_NE(group("klkjk").find(u'必'), std::u16string::npos) << "the last code listed: nznpn";
    // The source code becomes "ilhhihh"; the character is looked for under its first five strokes.
    EXPECT_NE(group("ilhhi").find(u'里'), std::u16string::npos) << "the last code listed: szhhshh";
    EXPECT_EQ(strokes_.groups.back().code, "llllh");
    std::set<char16_t> all;
    for (const dictbuild_stroke_group& g : strokes_.groups) all.insert(g.characters.begin(), g.characters.end());
    // The size together with the loop below shows that the groups hold exactly the GB2312
    // characters, with nothing extra.
    EXPECT_EQ(all.size(), 6763u);
    for (char16_t c : gb2312_characters()) ASSERT_TRUE(all.count(c)) << static_cast<int>(c);
    EXPECT_NE(strokes_.notice.find("LGPL-3"), std::string::npos);
}

TEST_F(StrokeTable, LookupsMatchTheSourceFile) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(dictbuild_write({}, &strokes_, &image, &error)) << error;
    ASSERT_EQ(gvm_hmi_open_input_dictionary_image(image.data(), image.size()), GVM_DICT_OPENED);
    std::map<char16_t, std::string> codes = source_codes(DICTBUILD_STROKE_SOURCE);
    std::vector<char16_t> gb = gb2312_characters();
    for (const char* sequence : {"h", "jk", "hijk", "hij", "llllh"}) {
        std::set<char16_t> want;
        for (char16_t c : gb)
            if (codes[c].rfind(sequence, 0) == 0) want.insert(c);
        int count = 0;
        const char16_t* chars = gvm_hmi_stroke_lookup(sequence, &count);
        ASSERT_NE(chars, nullptr) << sequence;
        std::set<char16_t> got(chars, chars + count);
        // The set drops repeats, so equal sizes show that the lookup returned no character twice.
        EXPECT_EQ(got.size(), static_cast<size_t>(count)) << sequence;
        EXPECT_EQ(got, want) << sequence;
    }
    EXPECT_NE(std::string(gvm_hmi_stroke_table_notice()).find("rime-data-stroke"), std::string::npos);
}

}  // namespace
