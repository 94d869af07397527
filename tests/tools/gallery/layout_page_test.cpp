// The gallery's layouts page over demo packs: one frame per group with
// given positions (and one per configuration variant that moves it), and
// coverage that counts every field of the set once per table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "tools/gallery/lib/layout_page.h"
#include "tools/packbuild/lib/pack_builder.h"

namespace fs = std::filesystem;

TEST(LayoutPage, FramesAndCoverageOf480x240) {
    const fs::path root = fs::temp_directory_path() / ("gvm-gallery-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(packbuild::write_demo_packs((root / "kit").string(), false, &written, &error, {"RES_480x240_H"}))
        << error;
    gallery::layout_page_options o;
    o.kit = (root / "kit").string();
    o.table = "480x240";
    o.coverage = true;
    gallery::layout_page_result r;
    ASSERT_TRUE(gallery::run_layout_page(o, &r, &error)) << error;
    EXPECT_TRUE(r.frames.empty()) << "no --out, no frames";
    int fields = 0, given = 0;
    for (const gallery::coverage_line& c : r.coverage) {
        EXPECT_EQ(c.table, "480x240");
        fields += c.given + c.rule + c.gap + c.kept + c.missing;
        given += c.given;
    }
    EXPECT_EQ(static_cast<size_t>(fields), GVM_LAYOUT_FIELD_COUNT);
    EXPECT_GT(given, 400);

    // The frames of one family: its groups with given positions.
    o.coverage = false;
    o.families = {"settings"};
    o.out = (root / "frames").string();
    r = {};
    ASSERT_TRUE(gallery::run_layout_page(o, &r, &error)) << error;
    std::map<std::string, bool> frames;
    for (const std::string& f : r.frames) {
        EXPECT_TRUE(fs::exists(f)) << f;
        frames[fs::path(f).stem().string()] = true;
    }
    EXPECT_TRUE(frames.count("MainMenuLayout"));
    EXPECT_TRUE(frames.count("GpsStatusLayout"));
    EXPECT_FALSE(frames.count("DialogLayout")) << "a dialogs group";

    // One family, two skins: a folder per skin, and the keyboard once more
    // with the text-entry panel on the left.
    o.families = {"text-entry"};
    o.skins = {1, 2};
    r = {};
    ASSERT_TRUE(gallery::run_layout_page(o, &r, &error)) << error;
    std::map<std::string, bool> both;
    for (const std::string& f : r.frames)
        both[fs::path(f).parent_path().filename().string() + "/" + fs::path(f).stem().string()] = true;
    for (const char* want : {"skin1/TextEntryLayout", "skin1/TextEntryLayout_left", "skin2/TextEntryLayout"})
        EXPECT_TRUE(both.count(want)) << want;
    EXPECT_FALSE(both.count("skin1/DialogLayout"));

    // Strict coverage of the families named: the shared, map and route
    // groups have no missing field and nothing off the screen but what the
    // table was given; the map view margin is kept, not missing.
    o.families = {"shared", "map", "route"};
    o.skins = {};
    o.out.clear();
    o.coverage = true;
    r = {};
    ASSERT_TRUE(gallery::run_layout_page(o, &r, &error)) << error;
    EXPECT_TRUE(r.missing.empty()) << r.missing.front();
    EXPECT_TRUE(r.off_screen.empty()) << r.off_screen.front();
    int kept = 0;
    for (const gallery::coverage_line& c : r.coverage) {
        EXPECT_TRUE(c.family == "shared" || c.family == "map" || c.family == "route") << c.family;
        kept += c.kept;
    }
    EXPECT_GT(kept, 0);
    o.coverage = false;

    // The 320x240 folder serves the 240x320 table with its portrait skin
    // (whose images fit the portrait places: no element off the screen)
    // and the 320x240 table with its landscape one, where the map browse
    // screen's button 14 moves with the orientation: a frame for field
    // 72 = 0 beside the landscape one.
    ASSERT_TRUE(packbuild::write_demo_packs((root / "kit").string(), false, &written, &error, {"RES_320x240_H"}))
        << error;
    o.families = {"map"};
    o.coverage = true;
    for (const char* table : {"240x320", "320x240"}) {
        o.table = table;
        o.out = (root / "frames" / table).string();
        r = {};
        ASSERT_TRUE(gallery::run_layout_page(o, &r, &error)) << error;
        EXPECT_TRUE(r.missing.empty()) << table << " " << r.missing.front();
        EXPECT_TRUE(r.off_screen.empty()) << table << " " << r.off_screen.front();
        std::map<std::string, bool> seen;
        for (const std::string& f : r.frames) seen[fs::path(f).stem().string()] = true;
        const bool landscape = std::string(table) == "320x240";
        EXPECT_EQ(seen.count("MapBrowseLayout_orientation0"), landscape ? 1u : 0u) << table;
        EXPECT_EQ(seen.count("MainMapLayout_orientation0"), landscape ? 1u : 0u) << table;
        EXPECT_TRUE(seen.count("MapBrowseLayout")) << table;
    }
    o.coverage = false;
    o.out.clear();
    // A table that does not exist, and a kit without the pack.
    o.table = "1x1";
    EXPECT_FALSE(gallery::run_layout_page(o, &r, &error));
    o.table = "800x480";
    EXPECT_FALSE(gallery::run_layout_page(o, &r, &error));
    EXPECT_NE(error.find("no resource pack"), std::string::npos) << error;
    fs::remove_all(root);
}
