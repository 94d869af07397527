// navi-configbuild --3d: a description becomes a file the reader takes; a
// bad line is reported with its number, exit code 2, and nothing is written.
// --3d-variant: the kit's file for the transitions' edge cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/3d/config_3d.h"
#include "tests/tools/command_run.h"

namespace {

class ConfigBuild3d : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        // One folder per test: ctest runs the tests of this file side by side.
        dir = ::testing::TempDir() + "configbuild3d-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is complete on disk
    // before the tool is started.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }
    // The output path is fixed, so a test can look for Navi3DCfg.dll whether the run succeeded or
    // not.
    command_result build(const std::string& description) {
        return run_command(std::string(GVM_BIN_DIR) + "/navi-configbuild --3d " + dir + "/" + description + " " + dir +
                           "/Navi3DCfg.dll");
    }
};

TEST_F(ConfigBuild3d, WritesWhatTheReaderTakes) {
    write("ok.txt",
          "library gvmgles.dll\nparam_a 1\nparam_b 16\nframe_rate 25\nsteps3 8 16 24 32\ndetail 6 6\n"
          "keyframe1 0 0 -240 0 0 0\nkeyframe1 0 0 -300 -45 0 0\nkeyframe1 0 0 -240 -90 0 0\n");
    const command_result r = build("ok.txt");
    ASSERT_EQ(r.code, 0) << r.output;
    gvm_3d_config c{};
    ASSERT_EQ(gvm_3d_config_read_file((dir + "/Navi3DCfg.dll").c_str(), &c), gvm_3d_config_status::ok);
    EXPECT_EQ(c.block[GVM_3D_CFG_PARAM_A], 1);
    EXPECT_EQ(c.block[GVM_3D_CFG_FRAME_RATE], 25);
    // The description counts its tables from 1 and the arrays from 0: steps3 lands in steps[2],
    // keyframe1 in keyframes[0].
    ASSERT_EQ(c.step_count[2], 4);
    EXPECT_EQ(c.steps[2][3], 32);
    ASSERT_EQ(c.keyframe_count[0], 3);
    // A keyframe line gives the translation first, then the rotation: the second one, 0 0 -300 -45
    // 0 0, puts -300 in translate[2] and -45 in rotate[0].
    EXPECT_EQ(c.keyframes[0][1].rotate[0], -45.0f);
    EXPECT_EQ(c.keyframes[0][1].translate[2], -300.0f);
    gvm_3d_config_release(&c);
}

TEST_F(ConfigBuild3d, ABadLineWritesNothing) {
    // The third line has five numbers where six are wanted; the error must carry that line's
    // number.
    write("bad.txt", "library gvmgles.dll\nsteps1 1 2\nkeyframe1 0 0 -240 0 0\n");
    const command_result r = build("bad.txt");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("line 3: keyframe1 wants six numbers"), std::string::npos) << r.output;
    // SetUp emptied the folder, so a file found here could come from this run alone.
    EXPECT_FALSE(std::filesystem::exists(dir + "/Navi3DCfg.dll"));
}

TEST_F(ConfigBuild3d, EdgeCaseVariantsOfTheKit) {
    const struct {
        const char* name;
        int steps1, frame_rate, keyframes;
        uint16_t first_step1;
    } cases[] = {
        {"empty-tables", 0, 20, 20, 0},  {"past-limits", 3, 20, 20, 400},  {"frame-rate-0", 20, 0, 20, 40},
        {"one-keyframe", 20, 20, 1, 40}, {"turn-about-y", 20, 20, 20, 40},
    };
    for (const auto& c : cases) {
        const std::string out = dir + "/" + c.name + ".dll";
        const command_result r =
            run_command(std::string(GVM_BIN_DIR) + "/navi-configbuild --3d-variant " + c.name + " " + out);
        ASSERT_EQ(r.code, 0) << c.name << ": " << r.output;
        gvm_3d_config k{};
        ASSERT_EQ(gvm_3d_config_read_file(out.c_str(), &k), gvm_3d_config_status::ok) << c.name;
        EXPECT_EQ(k.step_count[0], c.steps1) << c.name;
        // An empty table has no first entry to read; empty-tables expects zero steps.
        if (c.steps1 > 0) {
            EXPECT_EQ(k.steps[0][0], c.first_step1) << c.name;
        }
        EXPECT_EQ(k.block[GVM_3D_CFG_FRAME_RATE], c.frame_rate) << c.name;
        for (int s = 0; s < 4; ++s) EXPECT_EQ(k.keyframe_count[s], c.keyframes) << c.name << " set " << s + 1;
        // This variant is also checked key by key: the third set turns about y alone and ends, at
        // index 19 of 20, on -90 degrees.
        if (std::string(c.name) == "turn-about-y") {
            for (int i = 0; i < k.keyframe_count[2]; ++i) {
                EXPECT_EQ(k.keyframes[2][i].rotate[0], 0.0f);
                EXPECT_EQ(k.keyframes[2][i].rotate[2], 0.0f);
            }
            EXPECT_EQ(k.keyframes[2][19].rotate[1], -90.0f);
        }
        gvm_3d_config_release(&k);
    }
    // An unknown name must fail, and the message must offer the names that exist.
    const command_result r =
        run_command(std::string(GVM_BIN_DIR) + "/navi-configbuild --3d-variant nine " + dir + "/x.dll");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("turn-about-y"), std::string::npos) << r.output;
}

}  // namespace
