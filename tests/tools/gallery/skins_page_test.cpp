// The gallery's skins page over a small kit: what it prints of the style
// packs and skin descriptions, and the frames it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/gallery/lib/skins_page.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/packbuild/lib/pack_writer.h"
#include "tools/packbuild/lib/skin_files.h"
#include "tools/screens/lib/steps.h"

namespace fs = std::filesystem;

TEST(SkinsPage, PacksDescriptionsAndFrames) {
    const fs::path root = fs::temp_directory_path() / ("gvm-gallery-skins-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::vector<std::string> folders = {"RES_800x480_H", "RES_320x240_H"};
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(packbuild::write_demo_packs((root / "kit").string(), false, &written, &error, folders)) << error;
    ASSERT_TRUE(packbuild::write_demo_skin_files((root / "kit").string(), &written, &error, folders)) << error;
    // Three endings times two stems make six files of a single zero byte, all in the 800x480
    // folder. The page is expected to report three style packs from them, one for each render and
    // symbol pair with the same ending, so the names must agree between the two stems.
    for (const char* t : {"_1cambridgeblue", "_2babyblue", "_3peagreen"})
        for (const char* stem : {"brenvoranavirender", "brenvoranavisymbol"})
            ASSERT_TRUE(packbuild::write_file((root / "kit" / folders[0] / (std::string(stem) + t + ".dll")).string(),
                                              {0}, &error));
    gallery::skins_page_options o;
    o.kit = (root / "kit").string();
    o.out = (root / "out").string();
    o.program = false;  // the program's run needs a whole kit (tests/tools/datakit)
    gallery::skins_page_result r;
    ASSERT_TRUE(gallery::run_skins_page(o, &r, &error)) << error;
    // Looks for the text anywhere in any printed line, so neither the order of the lines nor what
    // surrounds the text matters.
    auto has = [&](const std::string& text) {
        return std::any_of(r.lines.begin(), r.lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("style packs: 3"));
    EXPECT_TRUE(has("brenvoranavirender_1cambridgeblue.dll + brenvoranavisymbol_1cambridgeblue.dll"));
    EXPECT_TRUE(has("淡绿"));
    // The leading spaces belong to the text looked for: a line for number 13 would not match.
    EXPECT_TRUE(has("   3 皮肤3"));
    EXPECT_TRUE(has("colour schemes: 10"));
    EXPECT_TRUE(has("icons_800x480_style2: 137 icons"));
    EXPECT_TRUE(has("icons_320x240_style0: 137 icons"));
    for (const char* f :
         {"startup_landscape_skin1", "disclaimer_portrait_skin2", "icons_320x240_style1", "colours_skin10"})
        EXPECT_TRUE(fs::exists(root / "out" / (std::string(f) + ".png"))) << f;
    // The total must be exactly 24, so a frame added to or dropped from the page changes this sum
    // even if the files named above still exist. The last term agrees with the ten colour schemes
    // printed.
    EXPECT_EQ(r.frames.size(), 8u + 6u + 10u);
    fs::remove_all(root);
}

// The program's runs follow the page's steps with the fields of --set after
// the page's own, so that a field given twice takes the user's value.
TEST(SkinsPage, SettingsBecomeConfigurationStepsOfTheRuns) {
    // Only the text of the steps is made and parsed here; no kit or output folder is set, and the
    // program is not started.
    gallery::skins_page_options o;
    o.settings = {"10=2", "72=1"};
    const std::string text = gallery::skins_program_steps(o);
    screens::steps_file steps;
    std::string error;
    ASSERT_TRUE(screens::read_steps(text, "skins", &steps, &error)) << error;
    std::vector<std::string> configs;
    // Keeps the configuration steps in file order as "field=value" and passes over the others. The
    // page's own 72=-1 has to come first, then the user's two in the order given, so that 72=1 is
    // the last word on field 72.
    for (const screens::step& s : steps.steps)
        if (s.word == screens::step_word::config) configs.push_back(std::to_string(s.n[0]) + "=" + s.text);
    EXPECT_EQ(configs, (std::vector<std::string>{"72=-1", "10=2", "72=1"}));
    EXPECT_NE(text.find("rotate 90"), std::string::npos);
}
