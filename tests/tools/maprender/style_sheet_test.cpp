// navi-maprender's styles: the sheets paint the kit's style files (the map
// background, each road's stroke over its outline) by day and at night, and
// a class's style prints its record, symbols and pen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/maprender/png_picture.h"
#include "tools/maprender/lib/style_sheet.h"
#include "tools/stylebuild/lib/stylebuild.h"

namespace {

namespace fs = std::filesystem;

// Writes the built-in styles to a folder as symbol.dll and render.dll before each test. The same
// styles stay in memory in styles_, so a test can compare output with their palettes or derive
// altered files from them.
class StyleSheet : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* out = std::getenv("GVM_TEST_OUT");
        kit_ = fs::path(out && *out ? out : fs::temp_directory_path().string()) /
               ("maprender_styles_" + std::to_string(::getpid()));
        // Every test of the process uses the same folder name, and a process id can recur, so
        // anything left there is cleared first.
        fs::remove_all(kit_);
        fs::create_directories(kit_);
        styles_ = stylebuild_builtin();
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without both
        // files.
        ASSERT_TRUE(stylebuild_write(styles_, (kit_ / "symbol.dll").string(), (kit_ / "render.dll").string(), &error))
            << error;
    }
    void TearDown() override { fs::remove_all(kit_); }

    fs::path kit_;
    stylebuild_styles styles_;
};

TEST_F(StyleSheet, DayAndNightSheetsPaintTheKitsStyles) {
    std::string log, error;
    // The kit folder also serves as the output folder, which is why the sheets are read back from
    // kit_.
    ASSERT_EQ(maprender_style_sheet(kit_.string(), kit_.string(), &log, &error), 0) << error;
    // The kit folder holds nothing but the two style files, and the log has to mention the absent
    // font while the call still succeeds.
    EXPECT_NE(log.find("no bitmap font"), std::string::npos) << log;
    struct sheet {
        const char* file;
        // Refers to the palette inside styles_, which outlives the loop, so nothing is copied.
        const std::array<uint32_t, 256>& palette;
    };
    for (const sheet& s : {sheet{"style_day.png", styles_.day}, sheet{"style_night.png", styles_.night}}) {
        const picture p = read_png(kit_ / s.file);
        // Asserted because the samples below reach x = 1010, close to the right edge.
        ASSERT_EQ(p.width, 1024) << s.file;
        EXPECT_TRUE(near(p.at(1010, 10), s.palette[185])) << s.file << ": the map background";
        // Group 2500, kind 15 (x66): line colour 17 over outline colour 78.
        const int x = 150, y = 62 + 15 * 26;
        // Here y is 62 + 15 * 26 = 452, a point on the stroke itself, where the line colour covers
        // the outline.
        EXPECT_TRUE(near(p.at(x, y), s.palette[17])) << s.file << std::hex << " " << p.at(x, y);
        bool outline = false;
        // The outline shows only beside the stroke, so rows 448 to 456 are scanned and one
        // matching pixel is enough.
        for (int dy = -4; dy <= 4; ++dy) outline = outline || near(p.at(x, y + dy), s.palette[78]);
        EXPECT_TRUE(outline) << s.file;
        // The swatch of the first area class: area symbol 0's fill.
        EXPECT_TRUE(near(p.at(30, 505), s.palette[46])) << s.file;
    }
}

TEST_F(StyleSheet, AClassPrintsItsResolvedStyle) {
    struct row {
        int32_t cls, level;
        bool night;
        // Fragments that must each occur somewhere in the printed text; their order is not
        // checked.
        std::vector<std::string> says;
    };
    // Class 260 resolves to the record of class 160, and its colour 19 reads #904818 at night
    // against #C06020 by day. A fragment ending in a newline also pins the end of its line, so the
    // fallback note seen for class 999 cannot follow it.
    const row rows[] = {
        {160,
         1,
         false,
         {"class 160 at level 1 (scale 5000, group 5000), day", "record 46: class 160, group 5000\n",
          "line symbol 57: colour 141 (#FFC040), width 2, style 0", "outline symbol 441: colour 19 (#C06020), width 4",
          "pen: colour 0x", ", width 3, style 0, outline colour 0x", "outline width 1"}},
        {260, 1, true, {"record 46: class 160", "colour 19 (#904818)"}},
        {999, 0, false, {"record 21: class 151, group 2500 (no record of its own: the fallback style)"}},
        {10001,
         5,
         true,
         {"record 5: class 10001, group 0\n", "line symbol 10: colour 152 (#4090FF), width 6", "outline symbol: none"}},
    };
    for (const row& r : rows) {
        std::string text, error;
        ASSERT_EQ(maprender_describe_style(kit_.string(), r.cls, r.level, r.night, &text, &error), 0) << error;
        for (const std::string& s : r.says) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    }
    std::string text, error;
    // The folder "none" is never created, so the call must fail and give a reason.
    EXPECT_EQ(maprender_describe_style((kit_ / "none").string(), 160, 1, false, &text, &error), -1);
    EXPECT_FALSE(error.empty());
}

TEST_F(StyleSheet, ADamagedStyleFileIsNamedWithItsReason) {
    struct row {
        bool render;
        stylebuild_damage damage;
        int entry;
        std::string says;
    };
    const row rows[] = {
        {false, stylebuild_damage::negative_count, 0,
         "symbol.dll is damaged: a table has a negative count or runs past the end of the file (-5)"},
        {true, stylebuild_damage::absent_table, 1, "render.dll is damaged: a table it must carry"},
    };
    for (const row& r : rows) {
        // Both files are rebuilt from the intact styles in each pass and both are written again,
        // so the damage of one row does not carry over into the next.
        std::vector<uint8_t> files[2] = {stylebuild_symbol_bytes(styles_), stylebuild_render_bytes(styles_)};
        stylebuild_damage_bytes(&files[r.render ? 1 : 0], r.damage, r.entry);
        std::string text, error;
        ASSERT_TRUE(stylebuild_write_file(files[0], (kit_ / "symbol.dll").string(), &error)) << error;
        ASSERT_TRUE(stylebuild_write_file(files[1], (kit_ / "render.dll").string(), &error)) << error;
        // Class 160 at level 1 by day is described successfully from intact files in the test
        // above, so the failure here comes from the damaged bytes.
        EXPECT_EQ(maprender_describe_style(kit_.string(), 160, 1, false, &text, &error), -1);
        EXPECT_NE(error.find("the style file " + kit_.string()), std::string::npos) << error;
        EXPECT_NE(error.find(r.says), std::string::npos) << error;
    }
}

}  // namespace
