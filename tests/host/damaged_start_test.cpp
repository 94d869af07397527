// Start-up on damaged files, as a user meets them: navi headless on a copy
// of the demo kit with one file damaged from the good one.  Each run starts,
// ends with 0 and writes its frames; the user files come out as the
// damaged file asks (kept, set aside and replaced, or left alone).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/host/headless_run.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

constexpr char k_model[] = "/usr/share/tegaki/models/zinnia/handwriting-zh_CN.model";
// The settings record lies at 128 in "NaviParams.brv"; its transition switch at 21940.
constexpr size_t k_transition = 128 + 21940;

class DamagedStart : public headless_run::HeadlessRun {
  protected:
    DamagedStart() : HeadlessRun("damaged-start") {}
    fs::path params() const { return dir_ / "kit" / "NaviParamsDH"; }
    // The script: the disclaimer accepted, the map shown, the end.
    static std::string script() {
        return "+1500 tap " + std::to_string(headless_run::k_accept_x) + " " +
               std::to_string(headless_run::k_accept_y) + "\n+1500 frame map\n+100 quit\n";
    }
    void expect_frames() { EXPECT_TRUE(fs::exists(dir_ / "frames" / "map.png")) << log(); }
    // The user files of the kit's parameter folder, by name.
    std::map<std::string, std::vector<uint8_t>> user_files() const {
        std::map<std::string, std::vector<uint8_t>> out;
        for (const auto& e : fs::directory_iterator(params())) out[e.path().filename().string()] = bytes_of(e.path());
        return out;
    }
};

// A model that Zinnia would not survive (a count past the file threw
// std::bad_alloc, exit 134; a zeroed half read past the mapping, exit 139)
// leaves handwriting without candidates, and start-up goes on.
TEST_F(DamagedStart, ADamagedHandwritingModelLeavesHandwritingOff) {
    if (!fs::exists(k_model))
        GTEST_SKIP() << "no handwriting model at " << k_model << " (tegaki-zinnia-simplified-chinese)";
    std::vector<uint8_t> model = bytes_of(k_model);
    ASSERT_GT(model.size(), 12u);
    for (size_t i = 8; i < 12; ++i) model[i] = 0xFF;
    const fs::path damaged = dir_ / "handwriting-zh_CN.model";
    write_bytes(damaged, model);
    const auto before = user_files();
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(run(script(), "", "GVM_HWR_MODEL=" + damaged.string()), 0) << log();
    expect_frames();
    const auto after = user_files();
    for (const auto& [name, bytes] : before) {
        ASSERT_TRUE(after.count(name)) << name << " is gone";
        EXPECT_EQ(after.at(name), bytes) << name << " changed";
    }
    EXPECT_NE(log().find("the handwriting model " + damaged.string() + " is not usable"), std::string::npos) << log();
    EXPECT_EQ(bytes_of(damaged), model) << "the model is only read";
}

// A 3D configuration that cannot start turns transitions off for the run,
// but the parameter file keeps the user's switch: a repaired configuration
// brings them back (the switch was saved 0 before).
TEST_F(DamagedStart, AnUnusable3DConfigurationKeepsTheTransitionSwitch) {
    write_bytes(dir_ / "kit" / "Navi3DCfg.dll", {});
    ASSERT_EQ(run(script()), 0) << log();
    expect_frames();
    const std::vector<uint8_t> saved = bytes_of(params() / "NaviParams.brv");
    ASSERT_GT(saved.size(), k_transition);
    EXPECT_EQ(saved[k_transition], 1) << "the default switch, on";
}

// A traffic state file cut short turned traffic off for good, unsaid, and
// was never rewritten: it is set aside with its reason and replaced by a
// whole one with the defaults.
TEST_F(DamagedStart, ACutTrafficStateFileIsSetAsideAndReplaced) {
    const fs::path tmc = params() / "TMC.brv";
    std::vector<uint8_t> cut = bytes_of(tmc);
    ASSERT_EQ(cut.size(), 18472u);
    const std::vector<uint8_t> header(cut.begin(), cut.begin() + 48);
    cut.resize(18000);
    write_bytes(tmc, cut);
    // A port nothing listens on: traffic is on, its requests fail.
    ASSERT_EQ(run(script(), "--traffic 127.0.0.1:9"), 0) << log();
    expect_frames();
    EXPECT_NE(log().find("TMC.brv is damaged (it is not of its size)"), std::string::npos) << log();
    EXPECT_EQ(bytes_of(tmc.string() + ".bad"), cut) << "set aside as it was";
    const std::vector<uint8_t> now = bytes_of(tmc);
    ASSERT_EQ(now.size(), 18472u) << "a whole file in its place";
    EXPECT_EQ(std::vector<uint8_t>(now.begin(), now.begin() + 48), header);
}

}  // namespace
