#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/shell/headless_run.h"

namespace {

std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

constexpr size_t k_scale_level = 128 + 148;

}  // namespace

// The program saves its settings when it ends and takes them back at the
// next start; a damaged file is set aside and replaced by the defaults.
TEST_F(HeadlessRun, SettingsSurviveARestart) {
    data_present();
    const std::string main = dir_ + "/data/NaviParamsDH/NaviParams.brv";
    ASSERT_EQ(run("+500 quit\n").rc, 0);
    std::vector<uint8_t> f = read_all(main);
    ASSERT_EQ(f.size(), 24104u);
    EXPECT_EQ(f[k_scale_level], 2) << "the defaults";

    f[k_scale_level] = 5;
    write_all(main, f);
    headless_result r = run("+500 quit\n");
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(read_all(main)[k_scale_level], 5) << "loaded at start and saved again at the end";
    EXPECT_FALSE(std::filesystem::exists(main + ".bad"));

    f[72] ^= 1;  // check value
    write_all(main, f);
    ASSERT_EQ(run("+500 quit\n").rc, 0);
    EXPECT_EQ(read_all(main + ".bad"), f);
    EXPECT_EQ(read_all(main)[k_scale_level], 2);
}
