// navi-jpeg2png on fixtures written here: the PNG of a decoded picture, the
// comparison line, and the decoder's text for a refused file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/tools/command_run.h"
#include "tools/jpeg2png/lib/jpeg_oracle.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own directory, writes a JPEG into it, runs the tool as a separate process and
// judges it by exit code, printed text and the PNG left behind.
class Jpeg2Png : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* out = std::getenv("GVM_TEST_OUT");
        // An empty GVM_TEST_OUT counts as unset. The process id in the name keeps two test
        // processes running at once from deleting each other's files.
        dir_ = fs::path(out && *out ? out : fs::temp_directory_path().string()) /
               ("jpeg2png_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
        fs::path p = dir_ / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test starts the tool on it.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    static command_result run(const std::string& args) {
        return run_command(std::string(GVM_BIN_DIR) + "/navi-jpeg2png " + args);
    }
    static std::vector<uint8_t> fixture(gvm_jpeg_encode_options o = {}) {
        return gvm_jpeg_encode(gvm_make_test_picture(gvm_picture_kind::scene, 800, 480, 5), o);
    }

    fs::path dir_;
};

// Big-endian read of b[at..at+3]; the caller must have checked the size. Each char goes through
// uint8_t first, because a signed char of 0x80 or more would fill the upper bits with ones. Bytes
// 00 00 03 20 give 800.
uint32_t be32(const std::vector<char>& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) << 24 | static_cast<uint8_t>(b[at + 1]) << 16 |
                                 static_cast<uint8_t>(b[at + 2]) << 8 | static_cast<uint8_t>(b[at + 3]));
}

}  // namespace

TEST_F(Jpeg2Png, WritesThePictureAndComparesWithLibjpeg) {
    fs::path in = write("in.jpg", fixture());
    fs::path png = dir_ / "out.png";
    command_result r = run(in.string() + " " + png.string() + " --compare");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(std::regex_match(
        r.output, std::regex("800x480 4:2:0 ours [0-9.]+ ms, libjpeg-turbo [0-9.]+ ms, [0-9.]+x, max diff [01]\n")))
        << r.output;
    std::ifstream f(png, std::ios::binary);
    std::vector<char> b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    // A PNG has an 8-byte signature, then the IHDR chunk's length and type, so the width is at
    // byte 16 and the height at 20. The reads below reach byte 23.
    ASSERT_GT(b.size(), 24u);
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 4), "PNG");
    EXPECT_EQ(be32(b, 16), 800u) << "width of the visible picture";
    EXPECT_EQ(be32(b, 20), 480u);
}

TEST_F(Jpeg2Png, RefusedFilePrintsTheDecodersText) {
    gvm_jpeg_encode_options o;
    o.progressive = true;
    fs::path in = write("progressive.jpg", fixture(o));
    command_result r = run(in.string() + " " + (dir_ / "p.png").string());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output, "Progressive JPEGs not supported\n");
    // A refused picture must not leave an empty or partial PNG behind.
    EXPECT_FALSE(fs::exists(dir_ / "p.png"));
    fs::path junk = write("junk.jpg", {'n', 'o', 't'});
    r = run(junk.string() + " " + (dir_ / "j.png").string());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output, "Not a JPG file ?\n");
}
