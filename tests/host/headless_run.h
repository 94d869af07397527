#pragma once
// The demo data kit copied for one test, navi run on it headless at
// 800 x 480 with an input script, and the frames it wrote read back as
// RGB565.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tools/datakit/kit_copy.h"
#include "tools/configbuild/lib/config_builder.h"

namespace headless_run {

namespace fs = std::filesystem;

// The middle of the disclaimer's accept button at 800 x 480 on the demo
// kit (its layout: 100 x 50 at (541, 430); decline beside it at 671).
constexpr int k_accept_x = 590, k_accept_y = 454;

struct frame {
    int w = 0, h = 0;
    std::vector<uint16_t> px;  // back to RGB565
    uint16_t at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
    bool operator==(const frame& o) const { return w == o.w && h == o.h && px == o.px; }
};

inline frame read_frame(const fs::path& path) {
    frame f;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return f;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return f;
    f.w = static_cast<int>(img.width);
    f.h = static_cast<int>(img.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        f.px.push_back(static_cast<uint16_t>(((rgb[i] >> 3) << 11) | ((rgb[i + 1] >> 2) << 5) | (rgb[i + 2] >> 3)));
    return f;
}

// A test's own kit copy, run folder and frames folder under GVM_TEST_OUT.
class HeadlessRun : public ::testing::Test {
  protected:
    explicit HeadlessRun(const char* group) : group_(group) {}
    void SetUp() override {
        const char* o = std::getenv("GVM_TEST_OUT");
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(o && *o ? o : fs::temp_directory_path().string()) / group_ / info->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "frames");
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        std::string error;
        ASSERT_TRUE(kit_copy::make(dir_ / "kit", &error)) << error;
    }
    // The kit is large (fonts): only the frames stay for a person to see.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_ / "kit", ec);
    }
    // Sets configuration fields (number and value) of the 800 x 480 set.
    void configure(const std::vector<std::pair<int, std::string>>& fields) {
        configbuild_description d = configbuild_default(100);
        for (const auto& [field, value] : fields) ASSERT_TRUE(configbuild_set(&d, field, value)) << field;
        std::vector<std::string> written;
        std::string error;
        ASSERT_TRUE(configbuild_write_resolution_set(d, (dir_ / "kit").string(), &written, &error)) << error;
    }
    void configure(int field, const std::string& value) { configure({{field, value}}); }
    // extra: more launcher options; env: more of navi's environment
    // ("NAME=value ..."); an empty script: navi's own.
    int run(const std::string& script, const std::string& extra = "", const std::string& env = "") {
        std::ofstream(dir_ / "script.txt") << script;
        const std::string script_option = script.empty() ? "" : " --script " + (dir_ / "script.txt").string();
        const std::string cmd = env + " GVM_RUNTIME_DIR=" + (dir_ / "run").string() + " " + GVM_BIN_DIR + "/navi " +
                                extra + " --backend headless --size 800x480 --data " + (dir_ / "kit").string() +
                                " --frames " + (dir_ / "frames").string() + script_option + " > " +
                                (dir_ / "navi.log").string() + " 2>&1";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // navi's output of the last run.
    std::string log() const {
        std::ifstream in(dir_ / "navi.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    frame shot(const char* name) {
        frame f = read_frame(dir_ / "frames" / (std::string(name) + ".png"));
        EXPECT_EQ(f.w, 800) << name;
        EXPECT_EQ(f.h, 480) << name;
        return f;
    }
    const char* group_;
    fs::path dir_;
};

}  // namespace headless_run
