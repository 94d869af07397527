// The help pack's text description: pictures from PNG files beside it,
// texts, pages and the four kinds of element with their keys, and the line
// of the first fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tools/packbuild/lib/help_pack_builder.h"
#include "tools/packbuild/lib/png_io.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder holding one picture, bg.png, and takes the folder away afterwards. The
// tests pass dir_ to parse_help_description, and the picture lines of a description name their
// files relative to it.
class HelpDescription : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart. Within one process the
        // tests use the same path in turn, which works because TearDown removes it each time.
        dir_ = fs::temp_directory_path() / ("help_description_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        packbuild::rgba_image img;
        img.width = 3;
        img.height = 2;
        // Four bytes a pixel, so 3 by 2 pixels take 24 bytes here; the parsed picture is expected
        // to keep three a pixel, 18 bytes.
        img.pixels.assign(3 * 2 * 4, 255);
        std::string error;
        ASSERT_TRUE(packbuild::write_png((dir_ / "bg.png").string(), img, &error)) << error;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(HelpDescription, CommandsMakeTheirRecords) {
    // Names are declared before the lines that use them. The value of a text runs to the end of
    // its line, so the space between the two words belongs to it.
    const std::string text =
        "# a page\n"
        "picture bg bg.png\n"
        "text title 帮助 目录\n"
        "page 3 background=bg\n"
        "  element picture rect=1,2,30,40 action=page:7 images=bg,bg,bg,bg state=focused popup=9\n"
        "  element text rect=0,0,99,19 text=title colour=0x102030 size=8 action=demo:2 version=1\n"
        "  element popup rect=5,5,50,50 id=9 box=bg text=title text-box=2,3,40,20 size=7\n"
        "  element area rect=0,0,10,10 action=close\n";
    packbuild::help_pack p;
    std::string error;
    ASSERT_TRUE(packbuild::parse_help_description(text, dir_.string(), &p, &error)) << error;
    ASSERT_EQ(p.pictures.size(), 1u);
    EXPECT_EQ(p.pictures[0].width, 3);
    EXPECT_EQ(p.pictures[0].pixels.size(), 3u * 2 * 3);
    ASSERT_EQ(p.texts.size(), 1u);
    EXPECT_EQ(p.texts[0], u"帮助 目录");
    ASSERT_EQ(p.pages.size(), 1u);
    EXPECT_EQ(p.pages[0].id, 3);
    // A reference by name becomes an index into the pack's pictures: bg is the first one, so 0.
    // The popup's box_image below works alike.
    EXPECT_EQ(p.pages[0].background, 0u);
    const auto& e = p.pages[0].elements;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].type, 1);
    EXPECT_EQ(e[0].rect[3], 40);
    // The word of an action becomes a code and the part after the colon its argument: page:7 gives
    // 2 and 7, demo:2 gives 4 and 2, and close gives 1.
    EXPECT_EQ(e[0].action, 2);
    EXPECT_EQ(e[0].argument, 7u);
    EXPECT_EQ(e[0].state, 1);
    EXPECT_EQ(e[0].popup, 9);
    EXPECT_EQ(e[1].colour, 0x102030u);
    EXPECT_EQ(e[1].action, 4);
    EXPECT_EQ(e[1].argument, 2u);
    EXPECT_EQ(e[1].version_text, 1);
    EXPECT_EQ(e[2].id, 9);
    EXPECT_EQ(e[2].box_image, 0u);
    EXPECT_EQ(e[2].text_box[3], 20);
    EXPECT_EQ(e[3].type, 4);
    EXPECT_EQ(e[3].action, 1);
    std::vector<uint8_t> bytes;
    // What the parser accepts must also be acceptable to the step that turns the pack into bytes.
    EXPECT_TRUE(packbuild::help_pack_bytes(p, &bytes, &error)) << error;
}

TEST_F(HelpDescription, TheFirstFaultNamesItsLine) {
    struct row {
        const char* text;
        const char* error;
    };
    const row rows[] = {
        {"", "the description has no page"},
        {"element text rect=0,0,1,1\n", "line 1: an element before the first page"},
        {"page 0\nelement text rect=0,0,1\n", "line 2: rect wants L,T,R,B"},
        {"page 0\nelement text images=nope\n", "line 2: no picture named nope"},
        {"page 0\nelement text text=nope\n", "line 2: no text named nope"},
        {"page 0\nelement text action=fly\n", "line 2: unknown action fly"},
        {"page 0\nelement blob\n", "line 2: unknown element kind blob"},
        {"picture a missing.png\n", "line 1: picture a: "},
        {"page x\n", "line 1: page wants an id"},
        {"frobnicate\n", "line 1: unknown command frobnicate"},
    };
    for (const row& r : rows) {
        packbuild::help_pack p;
        std::string error;
        EXPECT_FALSE(packbuild::parse_help_description(r.text, dir_.string(), &p, &error)) << r.text;
        // A match at position 0 means the message starts with the row's words. The missing.png row
        // stops after the colon, which leaves the wording of the reason open.
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << r.text << ": " << error;
    }
}

}  // namespace
