/*
 * Builds demo data sets on disk, opens them through the engine and checks what the open leaves
 * behind in the state that gvm_mdb_current_state returns. The open comes first and sets up the
 * main file, class files, district file and memory pool; the second stage,
 * gvm_mdb_open_extra_data, then puts the category table into that pool. Tests that need damaged
 * input change the files or the context before the open. The codes they expect separate failures
 * that stop the open from missing parts that it tolerates.
 */
#include "engine/mapdb/dataset/map_dataset.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/mem_pool.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/mapdb_fixture.h"

namespace {

using mapdb_test::le16;
using mapdb_test::le32;
using mapdb_test::map_set;

TEST(MapDataset, OpensTheBuiltSetAndAnswersHeaderQuestions) {
    map_set set("open");
    ASSERT_EQ(set.open(), 0);
    const char* name = nullptr;
    ASSERT_EQ(gvm_mdb_dataset_name(&name), 0);
    EXPECT_STREQ(name, "DEMO");
    char16_t title[32];
    ASSERT_EQ(gvm_mdb_dataset_title(title, 32), 0);
    EXPECT_EQ(std::u16string(title), set.model.title);
    int32_t x = 0, y = 0;
    EXPECT_EQ(gvm_mdb_default_position(&x, &y), 0);
    EXPECT_EQ(x, set.model.default_x);
    EXPECT_EQ(y, set.model.default_y);
    EXPECT_EQ(gvm_mdb_text_encoding(), GVM_MDB_TEXT_UTF16);
    EXPECT_EQ(gvm_mdb_data_variant(), 1);
    EXPECT_EQ(gvm_mdb_point_object_file_value(), 300u);
    EXPECT_EQ(gvm_mdb_patch_count(), 0);
    // Filled with 'x' so that the empty string checked below must have been written by the call.
    // With no patches listed, asking for patch 0 still returns 0.
    char text[4] = {'x', 'x', 'x', 0};
    EXPECT_EQ(gvm_mdb_patch_name(0, text), 0);
    EXPECT_STREQ(text, "");

    gvm_mdb_state* s = gvm_mdb_current_state();
    EXPECT_STREQ(s->separator, "/");
    for (int c = 0; c < 5; ++c) EXPECT_NE(s->class_files[static_cast<size_t>(c)], nullptr) << c;
    EXPECT_EQ(gvm_get_u32(s->district_header.data() + 4), 52u);
    // Sub-files by id: negative is the main file, 0 none, unknown none.
    EXPECT_EQ(gvm_mdb_subfile(s, -5, nullptr), s->map_file);
    EXPECT_EQ(gvm_mdb_subfile(s, 0, nullptr), nullptr);
    EXPECT_EQ(gvm_mdb_subfile(s, 99, nullptr), nullptr);
    uint32_t size = 0;
    EXPECT_NE(gvm_mdb_subfile(s, 4, &size), nullptr);
    EXPECT_EQ(size, set.report.files["NAVICODE.BRV"].size());

    // Second stage: the category table lands in the pool.
    const auto extra_ctx = set.context();
    EXPECT_EQ(gvm_mdb_open_extra_data(&extra_ctx), 0);
    ASSERT_NE(s->category_table, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(s->category_table, s->category_table + s->category_size),
              set.report.files["NAVICODE.BRV"]);
    EXPECT_EQ(gvm_get_i16(s->category_table + 8), 3);

    // The state pointer stays usable after the close, with its table pointer cleared. Queries then
    // return 205 and overwrite their outputs, null for the name and -1 for both coordinates, so
    // values from the earlier calls do not linger.
    EXPECT_EQ(gvm_mdb_close(), 0);
    EXPECT_EQ(s->category_table, nullptr);
    EXPECT_EQ(gvm_mdb_dataset_name(&name), 205);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(gvm_mdb_default_position(&x, &y), 205);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
}

// The second stage without a context takes the current one.
TEST(MapDataset, ExtraDataWithoutAContextUsesTheCurrentOne) {
    map_set set("extra_current");
    ASSERT_EQ(set.open(), 0);
    gvm_mdb_state* s = gvm_mdb_current_state();
    ASSERT_EQ(gvm_mdb_open_extra_data(nullptr), 0);
    EXPECT_EQ(std::string(s->second_root), set.folder);
    EXPECT_NE(s->category_table, nullptr);
}

// A category table that cannot be read leaves no table and gives its
// memory back.
TEST(MapDataset, AFailedCategoryReadKeepsNoTable) {
    map_set set("category_cut");
    // One byte short is enough to make the read fail, while the main file is untouched and the
    // open itself still works.
    std::filesystem::resize_file(set.file("NAVICODE.BRV"), set.report.files["NAVICODE.BRV"].size() - 1);
    ASSERT_EQ(set.open(), 0);
    gvm_mdb_state* s = gvm_mdb_current_state();
    // Taken after the open and before the second stage, so an equal gap at the end shows that the
    // block meant for the table was given back.
    const int32_t gap = gvm_sys_pool_gap_size(s->pool);
    const auto ctx = set.context();
    // The second stage still returns 0; the null table pointer and zero size are the only signs
    // that the categories are missing.
    ASSERT_EQ(gvm_mdb_open_extra_data(&ctx), 0);
    EXPECT_EQ(s->category_table, nullptr);
    EXPECT_EQ(s->category_size, 0u);
    EXPECT_EQ(gvm_sys_pool_gap_size(s->pool), gap);
}

TEST(MapDataset, EngineMemoryComesFromThePoolsHighEnd) {
    map_set set("alloc");
    ASSERT_EQ(set.open(), 0);
    gvm_mdb_state* s = gvm_mdb_current_state();
    const int32_t gap = gvm_sys_pool_gap_size(s->pool);
    auto* p = static_cast<uint8_t*>(gvm_mdb_alloc(100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    // 100 bytes are rounded up to the next multiple of 8, which is 104. The gap shrinks by exactly
    // that much, so the block's record takes nothing from it.
    EXPECT_EQ(gvm_sys_pool_gap_size(s->pool), gap - 104);
    EXPECT_EQ(s->lock_flag, 0);
    // gvm_sys_pool_find_block gives the index of the block's record, which is added to the start
    // of the record array.
    const auto* rec = gvm_sys_pool_records(s->pool) + gvm_sys_pool_find_block(s->pool, p);
    EXPECT_EQ(rec->tag, -1);
    gvm_mdb_free(p);
    EXPECT_EQ(gvm_sys_pool_gap_size(s->pool), gap);
    EXPECT_EQ(gvm_mdb_alloc(0), nullptr);
    EXPECT_EQ(gvm_mdb_alloc(static_cast<int32_t>(s->pool_size)), nullptr);
}

TEST(MapDataset, BufferBelowHalfAMegabyteAfterTheTablesIsRefused) {
    map_set set("buffer");
    const size_t fixed = gvm_mdb_fixed_size();
    gvm_mdb_context ctx = set.context();
    // One byte too few. The fixed tables are taken off the buffer first and the pool gets the
    // rest, so 524288 more than the fixed size leaves a pool of exactly 524288 bytes.
    ctx.map_buffer_size = fixed + 524287;
    EXPECT_EQ(gvm_mdb_open(&ctx), 210);
    ctx.map_buffer_size = fixed + 524288;
    EXPECT_EQ(gvm_mdb_open(&ctx), 0);
    EXPECT_EQ(gvm_mdb_current_state()->pool_size, 524288u);
}

TEST(MapDataset, DataFolderPathRules) {
    map_set set("roots");
    ASSERT_EQ(set.open(), 0);
    // Copied into a string because the state is reused by the second open below, and the
    // comparison needs the value from before it.
    const std::string root = gvm_mdb_current_state()->data_root;
    EXPECT_EQ(root, set.folder);
    // A folder of 256 characters is not taken: the root stays as it was,
    // with the separator "\\", under which this host finds no main file.
    const std::string long_folder(256, 'a');
    gvm_mdb_context ctx = set.context();
    ctx.data_folder = long_folder.c_str();
    EXPECT_EQ(gvm_mdb_open(&ctx), 201);
    EXPECT_EQ(std::string(gvm_mdb_current_state()->data_root), root);
    EXPECT_STREQ(gvm_mdb_current_state()->separator, "\\");
}

TEST(MapDataset, FailureCodesOfTheOpen) {
    struct c {
        const char* what;
        void (*damage)(map_set&);
        int32_t code;
    };
    // Each function damages one thing in a finished set. The count 0x8000 reads as -32768 when
    // taken as a signed 16-bit number, so a check against the upper limit alone would let it
    // through; it must give the same 211 as 49 does.
    const c cases[] = {
        {"no main file", [](map_set& s) { std::filesystem::remove(s.file("NAVIMAP.BRV")); }, 201},
        {"short header", [](map_set& s) { std::filesystem::resize_file(s.file("NAVIMAP.BRV"), 2047); }, 202},
        {"version 2", [](map_set& s) { s.patch("NAVIMAP.BRV", 328, {2}); }, 207},
        {"49 sub-files", [](map_set& s) { s.patch("NAVIMAP.BRV", 366, le16(49)); }, 211},
        {"negative sub-file count", [](map_set& s) { s.patch("NAVIMAP.BRV", 366, le16(0x8000)); }, 211},
    };
    for (const auto& t : cases) {
        // A fresh set for each case, since the damage stays in the files. After a failed open the
        // main file pointer is null and queries answer 205, just as they do after a close.
        map_set set("fail");
        t.damage(set);
        EXPECT_EQ(set.open(), t.code) << t.what;
        EXPECT_EQ(gvm_mdb_current_state()->map_file, nullptr) << t.what;
        const char* name = nullptr;
        EXPECT_EQ(gvm_mdb_dataset_name(&name), 205) << t.what;
    }
}

TEST(MapDataset, MissingClassFilesLeaveTheOpenWorking) {
    map_set set("classes");
    std::filesystem::remove(set.file("NAVIROAD.BRV"));
    // Descriptor 13 stands in for class 1: point it at the background file.
    set.patch("NAVIMAP.BRV", 1920 + 8 * 13, le32(1));
    // A descriptor is 8 bytes: the sub-file id, then the directory offset at +4. Offset 0 is a
    // multiple of 4, so the directory of class 1 counts as valid below.
    set.patch("NAVIMAP.BRV", 1920 + 8 * 13 + 4, le32(0));
    // A class 2 directory offset not on a multiple of 4 is not read.
    set.patch("NAVIMAP.BRV", 1920 + 8 * 2 + 4, le32(2));
    std::filesystem::remove(set.file("NAVIDIST.BRV"));
    ASSERT_EQ(set.open(), 0);
    gvm_mdb_state* s = gvm_mdb_current_state();
    // Class 1 shares the handle already open for sub-file 1 and does not get one of its own.
    EXPECT_EQ(s->class_files[1], gvm_mdb_subfile(s, 1, nullptr));
    EXPECT_EQ(s->classes[1].dir_valid, 1);
    EXPECT_EQ(s->classes[2].dir_valid, 0);
    EXPECT_EQ(s->district_file, nullptr);
}

TEST(MapDataset, DistrictFileFallsBackToItsNames) {
    map_set set("district");
    // Only the file name changes, so the open has to find the district file under another name
    // than the one the set was built with.
    std::filesystem::rename(set.file("NAVIDIST.BRV"), set.file("navidistrict.brv"));
    ASSERT_EQ(set.open(), 0);
    gvm_mdb_state* s = gvm_mdb_current_state();
    ASSERT_NE(s->district_file, nullptr);
    // Its header was read: every district file states its record size.
    EXPECT_EQ(gvm_get_u16(s->district_header.data() + 10), 124u);
}

}  // namespace
