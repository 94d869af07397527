// navi-configbuild --3d: a description becomes a file the reader takes; a
// bad line is reported with its number, exit code 2, and nothing is written.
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
    void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }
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
    ASSERT_EQ(c.step_count[2], 4);
    EXPECT_EQ(c.steps[2][3], 32);
    ASSERT_EQ(c.keyframe_count[0], 3);
    EXPECT_EQ(c.keyframes[0][1].rotate[0], -45.0f);
    EXPECT_EQ(c.keyframes[0][1].translate[2], -300.0f);
    gvm_3d_config_release(&c);
}

TEST_F(ConfigBuild3d, ABadLineWritesNothing) {
    write("bad.txt", "library gvmgles.dll\nsteps1 1 2\nkeyframe1 0 0 -240 0 0\n");
    const command_result r = build("bad.txt");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("line 3: keyframe1 wants six numbers"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/Navi3DCfg.dll"));
}

}  // namespace
