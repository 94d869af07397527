// The handwriting recogniser stand-in as the program meets it: the five
// procedures of libBrenvoraRWRH.so, the stroke step's thinning and bounds,
// the recogniser's answer within its maximum, a missing or damaged model,
// and the handwritten test ink recognised through the real model.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "device/customer/input_libraries_abi.h"
#include "tools/inkdata/lib/test_ink.h"

namespace {

constexpr char k_model[] = "/usr/share/tegaki/models/zinnia/handwriting-zh_CN.model";

struct hwr_library {
    void* lib = nullptr;
    gvm_hwr_initialize_fn initialize = nullptr;
    gvm_hwr_release_fn release = nullptr;
    gvm_hwr_ram_size_fn ram_size = nullptr;
    gvm_hwr_pos_fn pos = nullptr;
    gvm_hwr_sub_fn sub = nullptr;
    std::vector<uint8_t> work;

    hwr_library() {
        lib = dlopen((std::string(GVM_BIN_DIR) + "/libBrenvoraRWRH.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        initialize = reinterpret_cast<gvm_hwr_initialize_fn>(dlsym(lib, GVM_HWR_INITIALIZE));
        release = reinterpret_cast<gvm_hwr_release_fn>(dlsym(lib, GVM_HWR_RELEASE));
        ram_size = reinterpret_cast<gvm_hwr_ram_size_fn>(dlsym(lib, GVM_HWR_RAM_SIZE));
        pos = reinterpret_cast<gvm_hwr_pos_fn>(dlsym(lib, GVM_HWR_POS));
        sub = reinterpret_cast<gvm_hwr_sub_fn>(dlsym(lib, GVM_HWR_SUB));
    }
    // Work memory as the program allocates it, initialised.
    bool start() {
        if (!initialize || !release || !ram_size || !pos || !sub) return false;
        work.assign(static_cast<size_t>(ram_size()) + 1, 0xA5);
        initialize(work.data(), 0, 0, 0);
        return true;
    }
    ~hwr_library() {
        if (!work.empty()) release(work.data());
        if (lib) dlclose(lib);
    }
    std::vector<char16_t> recognise(const std::vector<gvm_hwr_point>& ink, int max) {
        const int16_t* answer = sub(work.data(), GVM_HWR_ALL_SETS, max, ink.data());
        std::vector<char16_t> out;
        if (!answer) return out;
        for (int i = 0; i < answer[0]; ++i) out.push_back(static_cast<char16_t>(answer[1 + i]));
        return out;
    }
};

bool model_present() { return std::filesystem::exists(k_model); }

std::vector<gvm_hwr_point> points_of(const gvm_hwr_point* p) {
    std::vector<gvm_hwr_point> out;
    for (int i = 0; p && i < 200; ++i) {
        out.push_back(p[i]);
        if (p[i].x == -1) break;
    }
    return out;
}

TEST(HandwritingStub, ExportsTheFiveProcedures) {
    hwr_library h;
    ASSERT_NE(h.lib, nullptr) << dlerror();
    ASSERT_TRUE(h.start());
    EXPECT_GT(h.ram_size(), 0);
}

// The stroke step: what it keeps of one stroke, and where it ends.
TEST(HandwritingStub, StrokeStepThinsAndBoundsOneStroke) {
    hwr_library h;
    ASSERT_TRUE(h.start());
    struct row {
        const char* what;
        std::vector<gvm_hwr_point> stroke;
        std::vector<gvm_hwr_point> kept;  // without the terminator
    };
    const std::vector<row> rows = {
        {"one point", {{10, 10}, {-1, -1}}, {{10, 10}}},
        {"points within 3 on both axes dropped",
         {{10, 10}, {13, 13}, {12, 9}, {14, 10}, {16, 12}, {-1, -1}},
         {{10, 10}, {14, 10}}},
        {"3 on one axis and 4 on the other kept", {{0, 0}, {3, 4}, {-1, -1}}, {{0, 0}, {3, 4}}},
        {"the ink's end ends the stroke too", {{0, 0}, {50, 0}, {-2, -2}}, {{0, 0}, {50, 0}}},
        {"the next stroke is not read", {{0, 0}, {-1, -1}, {90, 90}, {-1, -1}, {-2, -2}}, {{0, 0}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::vector<gvm_hwr_point> got = points_of(h.pos(h.work.data(), r.stroke.data()));
        ASSERT_EQ(got.size(), r.kept.size() + 1);
        for (size_t i = 0; i < r.kept.size(); ++i) {
            EXPECT_EQ(got[i].x, r.kept[i].x) << i;
            EXPECT_EQ(got[i].y, r.kept[i].y) << i;
        }
        EXPECT_EQ(got.back().x, -1);
    }
    // A long stroke: at most 64 points and the terminator.
    std::vector<gvm_hwr_point> line;
    for (int16_t i = 0; i < 300; ++i) line.push_back({static_cast<int16_t>(i * 5), 7});
    line.push_back({-1, -1});
    const std::vector<gvm_hwr_point> got = points_of(h.pos(h.work.data(), line.data()));
    ASSERT_EQ(got.size(), static_cast<size_t>(GVM_HWR_STROKE_POINTS) + 1);
    EXPECT_EQ(got[63].x, 63 * 5);
    // Nothing to keep.
    const gvm_hwr_point empty[] = {{-1, -1}, {-2, -2}};
    EXPECT_EQ(h.pos(h.work.data(), empty), nullptr);
    EXPECT_EQ(h.pos(nullptr, line.data()), nullptr);
}

// The recogniser's answer: a count and at most max codes (and never more
// than it keeps), the warm-up ink of the program, an empty ink.
TEST(HandwritingStub, AnswerKeepsWithinItsMaximum) {
    if (!model_present())
        GTEST_SKIP() << "no handwriting model at " << k_model << " (tegaki-zinnia-simplified-chinese)";
    hwr_library h;
    ASSERT_TRUE(h.start());
    const std::vector<gvm_hwr_point> warm = {{0, 0}, {50, 0}, {-1, -1}, {-2, -2}};
    EXPECT_EQ(h.recognise(warm, 1).size(), 1u);
    const std::vector<gvm_hwr_point> ink = test_ink_raw(*test_ink_find(u'王'), 10, 10, 150);
    for (int max : {0, -3, 1, 5, 17, 64, 1000}) {
        const auto got = h.recognise(ink, max);
        EXPECT_LE(static_cast<int>(got.size()), std::clamp(max, 0, GVM_HWR_MAX_ANSWER)) << max;
        if (max > 0) {
            EXPECT_FALSE(got.empty()) << max;
        }
    }
    EXPECT_EQ(h.recognise(ink, 17).size(), 17u);
    const std::vector<gvm_hwr_point> nothing = {{-2, -2}};
    EXPECT_TRUE(h.recognise(nothing, 17).empty());
    // The stroke step's answers chained into an ink read the same.
    std::vector<gvm_hwr_point> processed;
    for (size_t start = 0; start < ink.size() && ink[start].x != -2;) {
        for (const gvm_hwr_point p : points_of(h.pos(h.work.data(), &ink[start]))) processed.push_back(p);
        while (ink[start].x != -1) ++start;
        ++start;
    }
    processed.push_back({-2, -2});
    EXPECT_EQ(h.recognise(processed, 1), h.recognise(ink, 1));
}

TEST(HandwritingStub, WithoutTheModelAnswersNothingButKeepsTheStrokeStep) {
    ::setenv("GVM_HWR_MODEL", "/nonexistent/handwriting.model", 1);
    hwr_library h;
    const bool started = h.start();
    ::unsetenv("GVM_HWR_MODEL");
    ASSERT_TRUE(started);
    const std::vector<gvm_hwr_point> ink = test_ink_raw(*test_ink_find(u'十'), 0, 0, 120);
    const int16_t* answer = h.sub(h.work.data(), GVM_HWR_ALL_SETS, 17, ink.data());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer[0], 0);
    EXPECT_EQ(points_of(h.pos(h.work.data(), ink.data())).size(), 3u);
}

// Damaged copies of the package's model: each is refused before Zinnia
// reads it (a count past the file made it throw std::bad_alloc, a feature
// list without its end made it read past the mapping), with one line
// naming the file; the recogniser then answers nothing and keeps its
// stroke step.
TEST(HandwritingStub, DamagedModelsAreRefusedBeforeZinniaReadsThem) {
    if (!model_present())
        GTEST_SKIP() << "no handwriting model at " << k_model << " (tegaki-zinnia-simplified-chinese)";
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("hwr-damaged-" + std::to_string(getpid()));
    const uint64_t size = fs::file_size(k_model);
    // Damage done in place to a copy of the model (26 MB: nothing is read
    // into the test).
    const auto put = [&](uint64_t at, const std::vector<char>& bytes) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(at));
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    const auto u32 = [](uint32_t v) {
        return std::vector<char>{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                                 static_cast<char>(v >> 24)};
    };
    // Cut or grown with a header that matches: the magic is the file size
    // xor 0x0EF71821.
    const auto resize = [&](uint64_t n) {
        fs::resize_file(path, n);
        put(0, u32(0x0EF71821u ^ static_cast<uint32_t>(n)));
    };
    struct row {
        const char* what;
        std::function<void()> damage;
        const char* reason;
    };
    const row rows[] = {
        {"character count 0xffffffff", [&] { put(8, u32(0xFFFFFFFFu)); }, "character count runs past its end"},
        {"second half zeroed", [&] { put(size / 2, std::vector<char>(size - size / 2, 0)); },
         "features run past its end"},
        {"cut by one node, header matching", [&] { resize(size - 8); }, "features run past its end"},
        {"a node more, header matching", [&] { resize(size + 8); }, "bytes follow its last character"},
        {"one character fewer counted", [&] { put(8, u32(6762)); }, "bytes follow its last character"},
        {"cut, header not matching", [&] { fs::resize_file(path, size - 1); }, "header does not match its size"},
        {"another version", [&] { put(4, u32(2)); }, "of another version"},
        {"no characters",
         [&] {
             resize(12);
             put(8, u32(0));
         },
         "holds no characters"},
        {"empty", [&] { fs::resize_file(path, 0); }, "shorter than its header"},
    };
    ::setenv("GVM_HWR_MODEL", path.c_str(), 1);
    const std::vector<gvm_hwr_point> ink = test_ink_raw(*test_ink_find(u'十'), 0, 0, 120);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fs::copy_file(k_model, path, fs::copy_options::overwrite_existing);
        r.damage();
        hwr_library h;
        ::testing::internal::CaptureStderr();
        const bool started = h.start();
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started);
        EXPECT_NE(said.find(path.string()), std::string::npos) << said;
        EXPECT_NE(said.find(r.reason), std::string::npos) << said;
        const int16_t* answer = h.sub(h.work.data(), GVM_HWR_ALL_SETS, 17, ink.data());
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer[0], 0);
        EXPECT_EQ(points_of(h.pos(h.work.data(), ink.data())).size(), 3u);
    }
    ::unsetenv("GVM_HWR_MODEL");
    fs::remove(path);
}

// Each character of the handwritten table, written into panels of several
// sizes and places, comes back first.
TEST(HandwritingStub, RecognisesTheHandwrittenTestInk) {
    if (!model_present())
        GTEST_SKIP() << "no handwriting model at " << k_model << " (tegaki-zinnia-simplified-chinese)";
    hwr_library h;
    ASSERT_TRUE(h.start());
    for (const test_ink_character& c : test_ink_table()) {
        const std::tuple<int, int, int> places[] = {{0, 0, 70}, {30, 5, 130}, {4, 40, 200}};
        for (const auto& [left, top, size] : places) {
            const auto got = h.recognise(test_ink_raw(c, left, top, size), 10);
            ASSERT_FALSE(got.empty());
            EXPECT_TRUE(got[0] == c.character || (c.alike && got[0] == c.alike))
                << "character U+" << std::hex << int(c.character) << " at size " << std::dec << size
                << " came back as U+" << std::hex << int(got[0]);
        }
    }
}

}  // namespace
