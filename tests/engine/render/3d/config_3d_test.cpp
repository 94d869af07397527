// The 3D configuration: the kit's file read back whole, and the damaged
// files the reader must refuse (with the message each one shows, or none).
#include "engine/render/3d/config_3d.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/byte_order.h"
#include "tools/configbuild/lib/config3d_builder.h"

namespace {

using status = gvm_3d_config_status;

// Owns one parsed config for the length of a scope. The config starts zeroed, so the destructor's
// release also runs on one that was never filled or whose parse was refused, and a test that
// leaves early through an ASSERT still frees its storage.
struct loaded {
    gvm_3d_config c{};
    ~loaded() { gvm_3d_config_release(&c); }
    status parse(const std::vector<uint8_t>& bytes) { return gvm_3d_config_parse(bytes.data(), bytes.size(), &c); }
};

std::vector<uint8_t> kit_bytes() { return configbuild_3d_bytes(configbuild_3d_kit()); }

TEST(Config3d, TheKitReadsBackWhole) {
    const configbuild_3d kit = configbuild_3d_kit();
    loaded l;
    ASSERT_EQ(l.parse(configbuild_3d_bytes(kit)), status::ok);
    // These literals pin the kit's own values. The loops below compare the reader with the kit, so
    // they would still pass if a kit value changed by mistake.
    EXPECT_EQ(l.c.block[GVM_3D_CFG_PARAM_A], 2);
    EXPECT_EQ(l.c.block[GVM_3D_CFG_PARAM_B], 32);
    EXPECT_EQ(l.c.block[GVM_3D_CFG_READBACK_RGBA], 1);
    EXPECT_EQ(l.c.block[GVM_3D_CFG_OFF_SURFACE], 1);
    EXPECT_EQ(l.c.block[GVM_3D_CFG_FRAME_RATE], 20);
    EXPECT_EQ(l.c.block[GVM_3D_CFG_TILT], 67);
    EXPECT_EQ(l.c.block[GVM_3D_CFG_SKY_REPEAT], 4);
    for (int kind = 0; kind < 5; ++kind) {
        // An ASSERT rather than an EXPECT, because the inner loop indexes the table by this count
        // and must not run past a shorter one.
        ASSERT_EQ(l.c.step_count[kind], 20);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(l.c.steps[kind][i], kit.steps[kind][i]) << kind << " " << i;
    }
    EXPECT_EQ(l.c.steps[2][19], 32);
    EXPECT_EQ(l.c.steps[0][19], 800);
    EXPECT_EQ(l.c.steps[4][19], 480);
    ASSERT_EQ(l.c.detail_count, 4);
    EXPECT_EQ(l.c.detail[0], 6);
    for (int set = 0; set < 4; ++set) {
        ASSERT_EQ(l.c.keyframe_count[set], 20);
        for (int i = 0; i < 20; ++i) {
            const gvm_3d_keyframe& k = l.c.keyframes[set][i];
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(k.translate[j], kit.keyframes[set][i][j]);  // the text round-trips exactly
                // A keyframe line holds six numbers: 0..2 go to translate and 3..5 to rotate.
                // Scale has no place in the text, and the reader gives it as 1.
                EXPECT_EQ(k.rotate[j], kit.keyframes[set][i][3 + j]);
                EXPECT_EQ(k.scale[j], 1.0f);
            }
        }
    }
    char name[32];
    ASSERT_TRUE(gvm_3d_config_library_name(l.c, name, sizeof name));
    EXPECT_STREQ(name, "gvmgles.dll");
}

// The counts come in the block's own order: kind 2's before kind 1's.
TEST(Config3d, TablesFollowTheirCountsInFileOrder) {
    configbuild_3d c = configbuild_3d_defaults();
    c.steps[0] = {1};
    c.steps[1] = {2, 2};
    c.steps[2] = {3, 3, 3};
    // steps[3] gets no entries, so its table takes no room and steps[4] must follow steps[2]
    // directly.
    c.steps[4] = {5};
    c.detail = {9, 8};
    const std::vector<uint8_t> bytes = configbuild_3d_bytes(c);
    // The block starts at byte 20. The array index is one less than the kind, so byte 0x13 holds
    // the size of steps[1], which is 2, and byte 0x14 the size of steps[0], which is 1.
    EXPECT_EQ(bytes[20 + 0x13], 2);
    EXPECT_EQ(bytes[20 + 0x14], 1);
    loaded l;
    ASSERT_EQ(l.parse(bytes), status::ok);
    EXPECT_EQ(l.c.steps[0][0], 1);
    EXPECT_EQ(l.c.steps[1][1], 2);
    EXPECT_EQ(l.c.steps[2][2], 3);
    EXPECT_EQ(l.c.step_count[3], 0);
    EXPECT_EQ(l.c.steps[4][0], 5);
    EXPECT_EQ(l.c.detail[1], 8);
    // Without keyframes the counts are zero and the file may end right after its tables.
    for (int set = 0; set < 4; ++set) EXPECT_EQ(l.c.keyframe_count[set], 0);
}

TEST(Config3d, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = kit_bytes();
    // Where the keyframe text starts: 20 bytes of header and 104 of block make 124, then five
    // tables of 20 steps and 4 details at two bytes each add 208, giving 332.
    const size_t text = 124 + 2 * (5 * 20 + 4);
    // Overwrites bytes in place and keeps the length, so the patch must fit inside the good file.
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> b = good;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    auto cut = [&](size_t n) {
        return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    };
    // Keeps the header, block and tables of the good file, so the counts still ask for 4 x 20 = 80
    // keyframes whatever text follows.
    auto with_text = [&](const std::string& lines) {
        std::vector<uint8_t> b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(text));
        b.insert(b.end(), lines.begin(), lines.end());
        return b;
    };
    std::string frames;
    // One line short of the 80 wanted. Each case adds the line under test, so that line alone
    // decides the result.
    for (int i = 0; i < 79; ++i) frames += "0 0 -240 0 0 0\n";
    // The order of the checks shows in the results: a file under 124 bytes or with a wrong magic
    // is refused, then the version is checked before the block size, then the tables and text.
    // Coordinates stop at 32767 either way: -32768 fails while -32767 passes.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        status want;
    } cases[] = {
        {"empty", {}, status::refused},
        {"123 bytes", cut(123), status::refused},
        {"magic", patched(0, {0xC3, 0x37, 0x90, 0xEE}), status::refused},
        {"version 2 and a wrong size: only the version", patched(20, {99, 0, 0, 0, 2}), status::bad_version},
        {"version 0", patched(24, {0}), status::bad_version},
        {"size 103", patched(20, {103}), status::bad_size},
        {"tables cut", cut(124 + 2 * 104 - 1), status::bad_data},
        {"no keyframe text", cut(text), status::bad_data},
        {"keyframes cut", cut(good.size() - 20), status::bad_data},
        {"a line of five numbers", with_text("0 0 -240 0 0\n" + frames), status::bad_data},
        {"a line of seven numbers", with_text("0 0 -240 0 0 0 7\n" + frames), status::bad_data},
        {"a word", with_text("0 0 -240 0 zero 0\n" + frames), status::bad_data},
        {"nan", with_text("0 0 nan 0 0 0\n" + frames), status::bad_data},
        {"inf", with_text("0 0 -inf 0 0 0\n" + frames), status::bad_data},
        {"past 16.16", with_text("0 0 -32768 0 0 0\n" + frames), status::bad_data},
        {"two numbers run together", with_text("0 0 -240 0 0 0-1\n" + frames), status::bad_data},
        {"blanks and CR are fine", with_text(" 0\t0 -240 +0 0.0 1e1 \r\n" + frames), status::ok},
        {"the last line without its line feed", with_text(frames + "0 0 -32767 0 0 32767"), status::ok},
    };
    for (const auto& c : cases) {
        loaded l;
        EXPECT_EQ(l.parse(c.bytes), c.want) << c.what;
        if (c.want != status::ok) {
            // A failed parse must leave no storage behind, even when it fails as late as the
            // keyframe text.
            EXPECT_EQ(l.c.storage, nullptr) << c.what;
        }
    }
    EXPECT_STREQ(gvm_3d_config_message(status::bad_version), "3D配置数据版本号不兼容!");
    EXPECT_STREQ(gvm_3d_config_message(status::bad_size), "3D配置文件的头部结构定义大小校验错误!");
    EXPECT_STREQ(gvm_3d_config_message(status::no_memory), "3D配置数据内存分配失败!");
    // A null message means the failure is not shown to the user.
    EXPECT_EQ(gvm_3d_config_message(status::refused), nullptr);
    EXPECT_EQ(gvm_3d_config_message(status::bad_data), nullptr);
}

TEST(Config3d, LibraryNameMustEndInsideItsField) {
    std::vector<uint8_t> bytes = kit_bytes();
    const size_t field = 20 + GVM_3D_LIBRARY_NAME_OFFSET;
    const struct {
        std::u16string name;
        bool ok;
    } cases[] = {{u"a", true},
                 {u"abcdefghijklmnopqrs", true},    // 19 and the terminator
                 {u"abcdefghijklmnopqrst", false},  // 20: no room for the end
                 {u"", false},
                 {u"导航.dll", false}};
    for (const auto& c : cases) {
        // Clears all 20 UTF-16 units, since the buffer is reused and the tail of a longer earlier
        // name would otherwise stay behind a shorter one.
        std::fill(bytes.begin() + field, bytes.begin() + field + 40, 0);
        for (size_t i = 0; i < c.name.size(); ++i) gvm_put_u16(bytes.data() + field + 2 * i, c.name[i]);
        loaded l;
        // Parsing accepts even a bad name; only the call that fetches the name judges it.
        ASSERT_EQ(l.parse(bytes), status::ok);
        char out[64];
        EXPECT_EQ(gvm_3d_config_library_name(l.c, out, sizeof out), c.ok) << c.name.size();
        if (!c.ok) {
            // The buffer starts uninitialised, so the call has to write an empty string when it
            // fails.
            EXPECT_STREQ(out, "");
        }
    }
}

TEST(Config3d, ReadsTheFileReadOnlyAndReleasesTwice) {
    const std::string dir = ::testing::TempDir() + "config3d";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/Navi3DCfg.dll";
    ASSERT_TRUE(configbuild_3d_write(configbuild_3d_kit(), path, nullptr));
    // With only read permission left, a reader that asked for write access would fail to open the
    // file.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    loaded l;
    EXPECT_EQ(gvm_3d_config_read_file(path.c_str(), &l.c), status::ok);
    // The config still holds the first file here, and a failed read must leave its storage null.
    EXPECT_EQ(gvm_3d_config_read_file((dir + "/missing.dll").c_str(), &l.c), status::refused);
    EXPECT_EQ(l.c.storage, nullptr);
    // The destructor releases the same config again, so a second release has to be harmless.
    gvm_3d_config_release(&l.c);
    std::filesystem::remove_all(dir);
}

TEST(Config3dBuilder, BadLinesGiveTheirNumberAndReason) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"library gvmgles.dll\nparam_a 256\n", "line 2: param_a wants one value 0..255"},
        {"# c\n\nbogus 1\n", "line 3: unknown field 'bogus'"},
        {"library abcdefghijklmnopqrst\n", "line 1: library name longer than 19 characters"},
        {"steps1 1 2 x\n", "line 1: steps1: 'x' is not a value 0..65535"},
        {"detail 70000\n", "line 1: detail: '70000' is not a value 0..65535"},
        {"keyframe1 0 0 0 0 0\n", "line 1: keyframe1 wants six numbers: tx ty tz rx ry rz"},
        {"keyframe4 0 0 0 0 0 40000\n", "line 1: keyframe4: '40000' is not a number within +-32767"},
        {"keyframe5 0 0 0 0 0 0\n", "line 1: unknown field 'keyframe5'"},
        {"magic 0x1FFFFFFFF\n", "line 1: magic wants one u32 value"},
    };
    for (const auto& c : cases) {
        configbuild_3d out;
        std::string error;
        EXPECT_FALSE(configbuild_3d_parse(c.text, &out, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    configbuild_3d out;
    std::string error;
    ASSERT_TRUE(
        configbuild_3d_parse("library x.dll  # the entry\nversion 2\nblock_size 0x10\nsteps3 1 2\nsteps3 3\n"
                             "keyframe2 1.5 -2 3 4 5 6\n",
                             &out, &error))
        << error;
    const std::vector<uint8_t> bytes = configbuild_3d_bytes(out);
    // The builder writes the version and block size as given, though the reader refuses both
    // values.
    EXPECT_EQ(bytes[24], 2);
    EXPECT_EQ(gvm_get_u32(bytes.data() + 20), 16u);
    // Repeated lines for one table append: "1 2" and then "3" make three steps.
    EXPECT_EQ(bytes[20 + GVM_3D_CFG_STEPS3], 3);
    EXPECT_EQ(bytes[20 + GVM_3D_CFG_KEYFRAMES1 + 1], 1);
    // The text closes the file, and this line is 15 bytes with its line feed. Numbers are written
    // in short form, without trailing zeros.
    EXPECT_EQ(std::string(bytes.end() - 15, bytes.end()), "1.5 -2 3 4 5 6\n");
}

}  // namespace
