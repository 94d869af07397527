// The association library stand-in and its data file: the builder over a
// word list, the reader's refusals of damaged files, the library's answer
// within its capacity, and the real word list where it is installed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/customer/input_libraries_abi.h"
#include "stubs/phrase/core/phrase_file.h"
#include "tools/dictbuild/lib/phrase_builder.h"

namespace fs = std::filesystem;

namespace {

// A small word list: 北 leads 北京 (twice over, by two readings), 北方,
// 北大; 京 leads 京剧; one-character words and a supplementary-plane word
// are passed over.
const char k_words[] =
    "# test list\n---\nname: test\n...\n"
    "北京\tbei jing\t500\n"
    "北京市\tbei jing shi\t200\n"
    "北方\tbei fang\t600\n"
    "北大\tbei da\t30\n"
    "京剧\tjing ju\t7\n"
    "北\tbei\t9999\n"
    "𠀀北\tx bei\t50\n";

// EXPECT rather than ASSERT, since ASSERT can only return from a void function. A refused list is
// reported here, yet the image, whatever it holds, still goes back to the caller.
std::vector<uint8_t> build(const std::string& words) {
    std::vector<uint8_t> image;
    std::string error;
    dictbuild_phrase_stats stats;
    EXPECT_TRUE(dictbuild_write_phrases(words, &image, &stats, &error)) << error;
    return image;
}

// Opens the image afresh for each question and gives the answer as a string, or "(refused)" when
// the reader turns the image down. The capacity counts the terminating zero, so the default of 50
// returns at most 49 characters. The buffer has at least one element even for capacity 0.
std::u16string following(const std::vector<uint8_t>& image, char16_t lead, int capacity = 50) {
    gvm_phrase_file file;
    if (!gvm_phrase_file_open(image.data(), image.size(), &file)) return u"(refused)";
    std::vector<char16_t> out(static_cast<size_t>(std::max(capacity, 1)), u'?');
    const int n = gvm_phrase_file_following(file, lead, out.data(), capacity);
    // The buffer was filled with '?', so a zero after the last character must have been written by
    // the reader. With capacity 0 there is no room for one.
    if (capacity >= 1) {
        EXPECT_EQ(out[static_cast<size_t>(n)], 0);
    }
    return std::u16string(out.data(), static_cast<size_t>(n));
}

TEST(PhraseFile, BuilderOrdersFollowingCharactersBySummedWeight) {
    const std::vector<uint8_t> image = build(k_words);
    // 北京 and 北京市 both count for 京 after 北: 500 + 200 = 700. The one-character word 北 adds nothing
    // despite its weight of 9999.
    EXPECT_EQ(following(image, u'北'), u"京方大");  // 京 700 > 方 600 > 大 30
    // Only a word's first two characters make a pair: 北京市 does not put 市 after 京.
    EXPECT_EQ(following(image, u'京'), u"剧");
    EXPECT_EQ(following(image, u'剧'), u"");
    EXPECT_EQ(following(image, u'北', 3), u"京方");
    EXPECT_EQ(following(image, u'北', 1), u"");
    EXPECT_EQ(following(image, u'北', 0), u"");
    // A character with more followers than the program asks for keeps the
    // heaviest ones.
    std::string many = "...\n";
    std::u16string heaviest;
    // Sixty words with weights 1000 down to 941, so the order of the loop is the expected order.
    // The comparison can hold only while GVM_PHRASE_KEPT_FOLLOWING is at most 49, the most that
    // following() returns by default.
    for (int i = 0; i < 60; ++i) {
        const char16_t next = static_cast<char16_t>(0x4E00 + i);
        char word[16];
        // Writes UTF-8 by hand: U+4E00 is E4 B8 80, and i = 59 gives E4 B8 BB, U+4E3B. As i stays
        // below 64, the middle byte remains B8.
        std::snprintf(word, sizeof word, "\xE7\x94\xB2\xE4%c%c", 0xB8 + i / 64, 0x80 + i % 64);  // 甲 + next
        many += std::string(word) + "\tx\t" + std::to_string(1000 - i) + "\n";
        if (i < GVM_PHRASE_KEPT_FOLLOWING) heaviest += next;
    }
    EXPECT_EQ(following(build(many), u'甲'), heaviest);
    std::vector<uint8_t> bad_image;
    std::string error;
    EXPECT_FALSE(dictbuild_write_phrases("...\n北京\tbei jing\tmany\n", &bad_image, nullptr, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

// Every cut of a good file, and each field pointing wrong, is refused.
TEST(PhraseFile, ReaderRefusesDamagedFiles) {
    const std::vector<uint8_t> good = build(k_words);
    for (size_t cut = 0; cut < good.size(); ++cut) {
        gvm_phrase_file file;
        EXPECT_FALSE(gvm_phrase_file_open(good.data(), cut, &file)) << cut;
    }
    gvm_phrase_file file;
    ASSERT_TRUE(gvm_phrase_file_open(good.data(), good.size(), &file));
    // The index of leading characters follows the notice, whose length varies, so its place is
    // worked out from the good file.
    const size_t index = GVM_PHRASE_HEADER_SIZE + file.notice.size();
    struct poke {
        const char* what;
        size_t at;
        uint8_t value;
    };
    // Numbers are stored low byte first. The index begins with 京, 0x4EAC, before 北, 0x5317; 0xFF
    // in the second byte makes the first 0xFFAC, which breaks the rising order. Only two
    // characters lead words here, so an entry count of 9 is too many.
    const poke pokes[] = {
        {"magic", 0, 'X'},
        {"version", 4, 2},
        {"notice length", 6, 0},
        {"entry count", 8, 9},
        {"character count", 12, 200},
        {"leading characters out of order", index + 1, 0xFF},
        {"a count past the characters", index + 2, 60},
        {"a start past the characters", index + 7, 1},
    };
    for (const poke& p : pokes) {
        // A fresh copy for each row, so that one wrong byte alone must cause the refusal.
        std::vector<uint8_t> bad = good;
        bad[p.at] = p.value;
        EXPECT_FALSE(gvm_phrase_file_open(bad.data(), bad.size(), &file)) << p.what;
    }
    // The size must match exactly: one spare byte at the end is refused as well.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(gvm_phrase_file_open(longer.data(), longer.size(), &file));
}

// The library reads "Phrase2.dat" from the program folder it is told of.
TEST(PhraseStub, AnswersFromTheProgramFoldersFile) {
    const fs::path dir = fs::path(std::getenv("GVM_TEST_OUT") ? std::getenv("GVM_TEST_OUT") : "/tmp") / "phrase_stub";
    fs::create_directories(dir);
    const std::vector<uint8_t> image = build(k_words);
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the library is loaded.
    std::ofstream(dir / GVM_PHRASE_DATA, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    ::setenv("GVM_DATA_DIR", dir.c_str(), 1);
    void* lib = dlopen((std::string(GVM_BIN_DIR) + "/libPhrase2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto follow = reinterpret_cast<gvm_phrase_following_fn>(dlsym(lib, GVM_PHRASE_FOLLOWING));
    ASSERT_NE(follow, nullptr);
    char16_t out[50];
    // The return value leaves out the terminator, while the capacity includes it: capacity 2 below
    // gives one character.
    EXPECT_EQ(follow(u'北', 50, out, 1), 3);
    EXPECT_EQ(std::u16string(out), u"京方大");
    EXPECT_EQ(follow(u'北', 2, out, 1), 1);
    EXPECT_EQ(std::u16string(out), u"京");
    // 火 leads no word in the list. The buffer still holds the last answer, so the zero at its
    // start shows that an empty answer is written too.
    EXPECT_EQ(follow(u'火', 50, out, 1), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(follow(u'北', 0, out, 1), 0);
    dlclose(lib);
    ::unsetenv("GVM_DATA_DIR");
}

TEST(PhraseFile, RealWordList) {
    if (!fs::exists(DICTBUILD_PHRASE_SOURCE))
        GTEST_SKIP() << "no word list at " << DICTBUILD_PHRASE_SOURCE << " (rime-data-pinyin-simp)";
    std::ifstream in(DICTBUILD_PHRASE_SOURCE, std::ios::binary);
    // The extra brackets around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string words((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> image;
    std::string error;
    dictbuild_phrase_stats stats;
    ASSERT_TRUE(dictbuild_write_phrases(words, &image, &stats, &error)) << error;
    // These figures belong to one state of the installed word list; a list with other words or
    // weights changes them.
    EXPECT_EQ(stats.words, 48078u);
    EXPECT_EQ(stats.leading, 3327u);
    EXPECT_EQ(following(image, u'北').substr(0, 5), u"京方大部美");
    // 46 is below the 49 that following() can return, so its buffer has not cut the answer short.
    EXPECT_EQ(following(image, u'北').size(), 46u);
}

}  // namespace
