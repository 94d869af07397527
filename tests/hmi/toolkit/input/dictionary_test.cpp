// The keypad dictionary: files written by the builder read back as the
// brute-force model says, and damaged files answer nothing instead of
// reading outside what they hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "dictionary_model.h"
#include "hmi/toolkit/input/dictionary_format.h"
#include "platform/platform.h"

using namespace dict_test;

namespace {

// Builds dictionary images with the builder, opens them and holds the lookups against the
// brute-force model, then repeats this with cut or altered images. The open dictionary and its
// selected entry are state shared by the whole process, so the order is open, select a district by
// its code, then ask for a prefix. A new open replaces the state of the one before, which lets the
// loops reopen without closing. The fixture closes the dictionary after each test, so that no test
// sees another's entry. The stroke table comes from the same file but needs no selection, and the
// last test exercises the builder alone.
class Dictionary : public ::testing::Test {
  protected:
    void TearDown() override { gvm_hmi_close_input_dictionary(); }
    // An empty image means the builder failed, since image_of clears its result then. Several
    // callers pass a temporary vector that is gone before their lookups, so these tests rely on
    // the dictionary not pointing into the caller's bytes after the open.
    void open(const std::vector<uint8_t>& image, int expected = GVM_DICT_OPENED) {
        ASSERT_FALSE(image.empty());
        ASSERT_EQ(gvm_hmi_open_input_dictionary_image(image.data(), image.size()), expected);
    }
};

// The nine letters give 9 + 81 + 729 = 819 prefixes, asked in each of four districts for three
// seeds. Many of them match no name, so empty answers are compared as well as full ones.
TEST_F(Dictionary, EveryPrefixAnswersAsTheModel) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::vector<dictbuild_district> districts = random_districts(seed);
        open(image_of(districts));
        for (const dictbuild_district& d : districts) {
            const uint8_t* name = gvm_hmi_select_dictionary_entry(d.code);
            ASSERT_NE(name, nullptr) << d.code;
            // Each random district's name starts with 区, so this checks that the returned pointer
            // stands at the name's first character; the answers below tell the districts apart.
            EXPECT_EQ(gvm_get_u16(name), d.name[0]);
            for (const std::u16string& prefix : all_prefixes()) {
                std::u16string expected = model_following(d, prefix);
                int count = -1;
                ASSERT_EQ(following(prefix, &count), expected) << "seed " << seed << " district " << d.code;
                EXPECT_EQ(count, static_cast<int>(expected.size()));
            }
        }
    }
}

// An item's count is the number of distinct three-character starts behind its second character,
// which equals the length of the two-character prefix's answer. With the starts 北环大, 北环路 and 北站东,
// the prefix 北 gives 环 with 2 and then 站 with 1. Higher counts come first and equal counts stay in
// character order.
TEST_F(Dictionary, OneCharacterItemsCarryTheirCounts) {
    std::vector<dictbuild_district> districts = random_districts(7, 1);
    open(image_of(districts));
    ASSERT_NE(gvm_hmi_select_dictionary_entry(districts[0].code), nullptr);
    const char16_t first = alphabet()[0];
    gvm_dict_item items[64];
    int count = 0;
    int n = gvm_hmi_dictionary_following_items(first, items, 64, &count);
    ASSERT_EQ(n, count);
    // The model sorts by count, so comparing position by position checks the order as well as the
    // set.
    std::u16string order = model_following(districts[0], {first});
    ASSERT_EQ(static_cast<size_t>(n), order.size());
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(items[i].character, order[static_cast<size_t>(i)]);
        EXPECT_EQ(items[i].count, model_following(districts[0], {first, items[i].character}).size());
    }
}

TEST_F(Dictionary, OutputStopsAtCapacityAndCountsAll) {
    dictbuild_district d{4403, u"测试", {u"测试"}};
    // The 60 second characters all differ, so 北 has 60 answers. The district's own name has only
    // two characters and adds no start.
    for (int i = 0; i < 60; ++i) d.places.push_back(std::u16string{u'北', static_cast<char16_t>(0x5000 + i), u'路'});
    open(image_of({d}));
    ASSERT_NE(gvm_hmi_select_dictionary_entry(4403), nullptr);
    char16_t out[50];
    // The filler shows that the zero at out[49] was written by the call: 50 places hold 49
    // characters and the terminator, while the count still reports all 60.
    std::fill(std::begin(out), std::end(out), u'?');
    int count = 0;
    EXPECT_EQ(gvm_hmi_dictionary_following(u"北", 50, out, &count), 49);
    EXPECT_EQ(count, 60);
    EXPECT_EQ(out[49], 0);
    // One place has room for the terminator only; the count is then 0, not the 60 that exist.
    EXPECT_EQ(gvm_hmi_dictionary_following(u"北", 1, out, &count), 0) << "capacity below 2";
    EXPECT_EQ(count, 0);
}

TEST_F(Dictionary, UnansweredLookups) {
    std::vector<dictbuild_district> districts = random_districts(4, 2);
    open(image_of(districts));
    const std::u16string a = alphabet();
    int count = -1;
    // Opening a file selects no district, so a lookup before the first selection has nothing to
    // search.
    EXPECT_EQ(following(a.substr(0, 1), &count), u"") << "no entry selected";
    EXPECT_EQ(gvm_hmi_select_dictionary_entry(123456), nullptr) << "unknown key";
    EXPECT_EQ(following(a.substr(0, 1)), u"");
    ASSERT_NE(gvm_hmi_select_dictionary_entry(districts[0].code), nullptr);
    EXPECT_EQ(following(a.substr(0, 4), &count), u"") << "four characters";
    EXPECT_EQ(count, 0);
    EXPECT_EQ(following(u""), u"");
    EXPECT_EQ(following(u"京"), u"") << "a first character not in the index";
    // The misses above leave the selected district in place; it answers again without a new
    // selection.
    EXPECT_NE(following(a.substr(0, 1)), u"") << "the cache survives a miss";
}

TEST_F(Dictionary, OpenResults) {
    std::vector<uint8_t> good = image_of(random_districts(5, 2));
    open(dictbuild_damaged(good, dictbuild_damage::file_tag), GVM_DICT_BAD_TAG);
    // 440300 is the code of the first district the generator makes, so it is in the undamaged
    // image and the null comes from the refused open.
    EXPECT_EQ(gvm_hmi_select_dictionary_entry(440300), nullptr);
    open(dictbuild_damaged(good, dictbuild_damage::entry_count), GVM_DICT_DAMAGED);
    EXPECT_EQ(gvm_hmi_select_dictionary_entry(440300), nullptr);
    std::vector<uint8_t> header_only(good.begin(), good.begin() + 20);
    // Twenty bytes of a good image count as a bad tag, not as damage, although they begin with the
    // right bytes.
    EXPECT_EQ(gvm_hmi_open_input_dictionary_image(header_only.data(), header_only.size()), GVM_DICT_BAD_TAG);
    EXPECT_EQ(gvm_hmi_open_input_dictionary("\\no such folder\\tatotblx.pak"), GVM_DICT_MISSING);
}

// A file cut short, or one whose header or entries promise what it does not
// hold, is refused at open: nothing is listed, no entry selects.
TEST_F(Dictionary, CutOrDamagedFilesAreRefusedAtOpen) {
    std::vector<dictbuild_district> districts = random_districts(5, 5);
    dictbuild_strokes strokes;
    strokes.groups = {{"h", {u'一'}}, {"hh", {u'二'}}};
    strokes.notice = "test";
    const std::vector<uint8_t> good = image_of(districts, &strokes);
    // Makes sure the image has a stroke section, so that the row that alters its size changes a
    // section that exists.
    ASSERT_NE(gvm_get_u32(good.data() + GVM_DICT_STROKE_SIZE_AT), 0u);
    // The highest block offset is searched for over all entries, so the test does not depend on
    // the blocks lying in the entries' order.
    uint32_t last_block = 0;
    for (size_t i = 0; i < districts.size(); ++i)
        last_block = std::max(last_block, gvm_get_u32(good.data() + GVM_DICT_HEADER_SIZE + i * GVM_DICT_ENTRY_SIZE +
                                                      GVM_DICT_ENTRY_BLOCK_AT));
    // cut() limits its length to the file's size. If the last block were too close to the end, a
    // cut after its start could return the whole good image and the row would wrongly expect
    // damage.
    ASSERT_LT(last_block + 64, good.size());
    struct row {
        const char* what;
        std::vector<uint8_t> image;
    };
    auto cut = [&](size_t n) {
        return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(std::min(n, good.size())));
    };
    const row rows[] = {
        {"cut at 512 bytes", cut(512)},
        {"cut at half", cut(good.size() / 2)},
        {"cut inside the last block's header", cut(last_block + 16)},
        {"cut inside the last block's index", cut(last_block + GVM_DICT_BLOCK_HEADER_SIZE + 6)},
        {"a stroke section past the file",
         [&] {
             std::vector<uint8_t> f = good;
             // A section as long as the whole file cannot fit, because the header already takes
             // part of it.
             gvm_put_u32(f.data() + GVM_DICT_STROKE_SIZE_AT, static_cast<uint32_t>(f.size()));
             return f;
         }()},
        {"an entry count past the file", dictbuild_damaged(good, dictbuild_damage::entry_count)},
        {"a block offset past the file", dictbuild_damaged(good, dictbuild_damage::block_offset)},
    };
    for (const row& r : rows) {
        open(r.image, GVM_DICT_DAMAGED);
        EXPECT_EQ(gvm_hmi_select_dictionary_entry(districts[0].code), nullptr) << r.what;
        EXPECT_EQ(gvm_hmi_select_dictionary_entry(districts[4].code), nullptr) << r.what;
    }
    EXPECT_NE(std::string(gvm_hmi_dictionary_problem(GVM_DICT_DAMAGED)).find("cut short"), std::string::npos);
    // After seven refused opens the good image must still open: a refusal is not remembered.
    open(good);
    EXPECT_NE(gvm_hmi_select_dictionary_entry(districts[4].code), nullptr);
}

TEST_F(Dictionary, OpensFromTheProgramFolder) {
    auto root = std::filesystem::temp_directory_path() / ("gvm-dict-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "run");
    // Replaces the mode with 0700, whatever the umask left when the folder was made.
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    plat_config c;
    c.backend = "headless";
    c.data_dir = root.string();
    c.runtime_dir = (root / "run").string();
    // The platform must be started before the open, as the path under \Storage Card is found in
    // data_dir, where the file is written below.
    ASSERT_EQ(plat_init(&c), 0);
    std::vector<dictbuild_district> districts = random_districts(6, 1);
    std::string error;
    ASSERT_TRUE(dictbuild_write_file(image_of(districts), (root / "tatotblx.pak").string(), &error)) << error;
    EXPECT_EQ(gvm_hmi_open_input_dictionary("\\Storage Card\\tatotblx.pak"), GVM_DICT_OPENED);
    ASSERT_NE(gvm_hmi_select_dictionary_entry(districts[0].code), nullptr);
    const std::u16string first = alphabet().substr(0, 1);
    EXPECT_EQ(following(first), model_following(districts[0], first));
    gvm_hmi_close_input_dictionary();
    EXPECT_EQ(following(first), u"") << "closed";
    plat_shutdown();
    std::filesystem::remove_all(root);
}

TEST_F(Dictionary, CorruptBlockTagClosesTheDictionaryForTheRun) {
    std::vector<dictbuild_district> districts = random_districts(8, 3);
    for (dictbuild_damage closing : {dictbuild_damage::block_tag}) {
        // The open still succeeds: a block's tag is looked at only when its district is selected.
        // The damage is in the first district's block, so the second can be selected before it and
        // no longer after it.
        open(dictbuild_damaged(image_of(districts), closing));
        ASSERT_NE(gvm_hmi_select_dictionary_entry(districts[1].code), nullptr) << "a sound block first";
        EXPECT_EQ(gvm_hmi_select_dictionary_entry(districts[0].code), nullptr);
        EXPECT_EQ(gvm_hmi_select_dictionary_entry(districts[1].code), nullptr) << "the file is closed";
        EXPECT_EQ(following(alphabet().substr(0, 1)), u"");
    }
}

// Damage inside one block: that lookup answers nothing (or part of the
// model), the other districts answer in full.
TEST_F(Dictionary, DamagedBlocksNeverReadOutside) {
    struct row {
        dictbuild_damage damage;
        bool entry_refused;  // the first district cannot be selected
        int silent_length;   // prefixes of this length on the first run answer nothing (0: none)
    };
    const row rows[] = {
        {dictbuild_damage::record_size_zero, true, 0}, {dictbuild_damage::record_size_8, true, 0},
        {dictbuild_damage::list_offsets, false, 3},    {dictbuild_damage::data_offset, false, 1},
        {dictbuild_damage::pair_count, false, 1},      {dictbuild_damage::table_position, false, 3},
        {dictbuild_damage::short_run, false, 0},
    };
    std::vector<dictbuild_district> districts = random_districts(9, 3);
    std::vector<uint8_t> good = image_of(districts);
    const dictbuild_district& first = districts[0];
    // alphabet()[0] is the smallest letter, so its run is taken as the first one. The district
    // must have a start with it, or the rows that expect silence would check nothing.
    const char16_t first_char = model_following(first, {alphabet()[0]}).empty() ? 0 : alphabet()[0];
    ASSERT_NE(first_char, 0);
    for (const row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.damage));
        open(dictbuild_damaged(good, r.damage));
        // A refused entry here leaves the file open, unlike a wrong block tag, so the other
        // districts are still compared.
        EXPECT_EQ(gvm_hmi_select_dictionary_entry(first.code) == nullptr, r.entry_refused);
        for (const dictbuild_district& d : districts) {
            if (!gvm_hmi_select_dictionary_entry(d.code)) continue;
            for (const std::u16string& prefix : all_prefixes()) {
                std::u16string got = following(prefix), want = model_following(d, prefix);
                bool first_run = &d == &first && prefix[0] == first_char;
                // The shortened run is expected in the last district. Its answer may lack
                // characters but may hold none the model lacks: for 东西路, 东西 passes and 东北 does
                // not.
                bool cut = r.damage == dictbuild_damage::short_run && &d == &districts.back();
                // A silent length of 1 silences the longer prefixes too, since they are reached
                // through the first character. A length of 3 silences only three-character
                // prefixes; those of one and two still match the model.
                if (first_run && (r.silent_length == 1 || static_cast<int>(prefix.size()) == r.silent_length)) {
                    EXPECT_EQ(got, u"");
                } else if (cut)
                    for (char16_t c : got) EXPECT_NE(want.find(c), std::u16string::npos);
                else {
                    ASSERT_EQ(got, want);
                }
            }
        }
    }
}

TEST_F(Dictionary, StrokeSectionTravelsWithTheFile) {
    dictbuild_strokes strokes;
    strokes.groups = {{"h", {u'一'}}, {"hh", {u'二'}}, {"hijk", {u'木'}}, {"jk", {u'八', u'人'}}};
    strokes.notice = "notice of the test table";
    std::vector<uint8_t> image = image_of(random_districts(10, 1), &strokes);
    open(image);
    int count = 0;
    const char16_t* chars = gvm_hmi_stroke_lookup("h", &count);
    ASSERT_NE(chars, nullptr);
    // The lookup joins all groups whose strokes begin with the typed ones: h takes in h, hh and
    // hijk, but not jk.
    EXPECT_EQ(std::u16string(chars, static_cast<size_t>(count)), u"一二木");
    chars = gvm_hmi_stroke_lookup("jk", &count);
    ASSERT_NE(chars, nullptr);
    EXPECT_EQ(std::u16string(chars, static_cast<size_t>(count)), u"八人");
    EXPECT_EQ(gvm_hmi_stroke_lookup("l", &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(gvm_hmi_stroke_lookup("hhhhhh", &count), nullptr) << "six strokes";
    EXPECT_EQ(gvm_hmi_stroke_lookup("", &count), nullptr);
    EXPECT_STREQ(gvm_hmi_stroke_table_notice(), "notice of the test table");

    // Disorder in the stroke table does not fail the open; only the strokes go silent and the
    // districts still answer.
    open(dictbuild_damaged(image, dictbuild_damage::stroke_order));
    EXPECT_EQ(gvm_hmi_stroke_lookup("h", &count), nullptr) << "an unsorted table is refused whole";
    EXPECT_NE(gvm_hmi_select_dictionary_entry(random_districts(10, 1)[0].code), nullptr);
    gvm_hmi_close_input_dictionary();
    EXPECT_EQ(gvm_hmi_stroke_lookup("h", &count), nullptr) << "closed with the dictionary";
}

TEST(DictionaryBuilder, RefusesWhatTheFormatCannotHold) {
    std::vector<dictbuild_district> parsed;
    std::string error;
    EXPECT_FALSE(dictbuild_parse_names("4403 no tab\n", &parsed, &error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
    EXPECT_FALSE(dictbuild_parse_names("x4403\t北京\n", &parsed, &error));
    EXPECT_FALSE(dictbuild_parse_names("4403\t一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二\n",
                                       &parsed, &error))
        << "a district name of 32 characters";
    // Comment and blank lines are skipped, the carriage return is dropped and districts come out
    // sorted by code. The first line of a code names the district and is also its first place, so
    // code 1 has the two places 甲区 and 甲乙丙.
    ASSERT_TRUE(dictbuild_parse_names("# comment\n\n2\t乙区\n1\t甲区\r\n1\t甲乙丙\n", &parsed, &error)) << error;
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].code, 1);
    EXPECT_EQ(parsed[0].name, u"甲区");
    EXPECT_EQ(parsed[0].places.size(), 2u);

    // 65536 distinct starts after one first character overflow the u16 pair count.
    dictbuild_district wide{1, u"区", {}};
    // 256 times 256 gives 65536 different pairs, one more than a u16 can hold; stored unchecked,
    // the count would wrap to 0.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            wide.places.push_back({u'北', static_cast<char16_t>(0x4E00 + a), static_cast<char16_t>(0x4E00 + b)});
    std::vector<uint8_t> image;
    EXPECT_FALSE(dictbuild_write({wide}, nullptr, &image, &error));
    EXPECT_NE(error.find("65535"), std::string::npos) << error;
    EXPECT_FALSE(
        dictbuild_write({dictbuild_district{1, u"a", {}}, dictbuild_district{1, u"b", {}}}, nullptr, &image, &error))
        << "a district twice";
}

}  // namespace
