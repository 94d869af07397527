/*
 * Checks the toolkit's block allocator and its wrappers around stdio. The allocator reads its mode
 * from the shared configuration at each call, and blocks may come from a mapped arena, from
 * reserved pages or from the heap; the tests follow the arena's use count and view from the first
 * block to the unmapping. The file tests run the splitting of large transfers with a recording
 * callback first, then through a real temporary file, and last with null files and totals too
 * large to handle.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "shell/params/config.h"

namespace {
// The configuration is shared by the whole process, so it is reset before and after each test to
// keep a memory mode from leaking out.
class Arena : public ::testing::Test {
  protected:
    void SetUp() override { gvm_hmi_config() = gvm_config{}; }
    void TearDown() override { gvm_hmi_config() = gvm_config{}; }
};
}  // namespace

TEST_F(Arena, BumpsAndUnmapsWhenEmpty) {
    gvm_hmi_config().memory_mode = 1;
    auto* a = static_cast<uint8_t*>(AllocMemory(100));
    auto* b = static_cast<uint8_t*>(AllocMemory(28));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + 100) << "no headers, no alignment beyond the sizes";
    EXPECT_EQ(gvm_hmi_arena_info().use_count, 2);
    gvm_hmi_free_memory(a);
    // One block is still in use, so the view stays mapped; only the free that brings the count to
    // 0 unmaps it.
    EXPECT_NE(gvm_hmi_arena_info().view, nullptr);
    gvm_hmi_free_memory(b);
    EXPECT_EQ(gvm_hmi_arena_info().view, nullptr);
    EXPECT_EQ(gvm_hmi_arena_info().used, 0u);
}

TEST_F(Arena, FullArenaGivesNullAndTheMessageOnlyWhenAsked) {
    gvm_hmi_config().memory_mode = 101;
    // Leaves exactly 16 bytes: 17 must be refused, and 16 must still fit afterwards and fill the
    // arena.
    void* big = AllocMemory(GVM_ARENA_SIZE - 16);
    ASSERT_NE(big, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(AllocMemory(17), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("AllocMemory error"), std::string::npos);
    EXPECT_EQ(gvm_hmi_arena_info().use_count, 1) << "a refused block changes nothing";
    EXPECT_NE(AllocMemory(16), nullptr);
    gvm_hmi_config().memory_mode = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(AllocMemory(1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("AllocMemory error"), std::string::npos);
    gvm_hmi_free_memory(big);
    // Two blocks were handed out and only one was freed, so the count alone would not unmap the
    // view; the release does it regardless.
    gvm_hmi_arena_release();
    EXPECT_EQ(gvm_hmi_arena_info().view, nullptr);
}

TEST_F(Arena, BlocksKeepTheirSourceWhenTheModeChanges) {
    gvm_hmi_config().memory_mode = 0;
    auto* reserved = static_cast<uint8_t*>(AllocMemory(4096));
    gvm_hmi_config().memory_mode = 2;
    auto* heap = static_cast<uint8_t*>(AllocMemory(64));
    ASSERT_TRUE(reserved && heap);
    // The mode is 2 by now but the block was taken in mode 0, so the free has to go by the block
    // and not by the current mode.
    gvm_hmi_free_memory(reserved);
    reserved[0] = 1;            // reserved pages are never released
    gvm_hmi_free_memory(heap);  // freed from the heap: no report from the sanitizer
    gvm_hmi_free(nullptr);
}

TEST(FileWrappers, LargeTransfersGoInPieces) {
    struct row {
        size_t item, count;
        std::vector<size_t> sizes;
    };
    // 51201 = 12 x 4096 + 2049. Up to 51200 bytes go in one call, and a single byte more brings on
    // the splitting.
    std::vector<size_t> pieces(12, 4096);
    pieces.push_back(2049);
    const row rows[] = {
        {1, 51200, {51200}}, {51200, 1, {51200}}, {1, 51201, pieces}, {3, 17067, pieces},  // 51201 bytes in items of 3
    };
    for (const row& r : rows) {
        std::vector<size_t> sizes;
        int32_t next = 0;
        size_t got = gvm_hmi_piecewise(r.item, r.count, [&](int32_t off, size_t size, size_t n) {
            EXPECT_EQ(off, next);
            next = off + static_cast<int32_t>(size * n);
            sizes.push_back(size * n);
            return n;
        });
        // The result is in the caller's items even when the pieces cut across them: 17067 items of
        // 3 bytes come back as 17067, though 4096 is no multiple of 3.
        EXPECT_EQ(got, r.count);
        EXPECT_EQ(sizes, r.sizes) << r.item << " x " << r.count;
    }
    size_t calls = 0;
    // 60000 bytes would take 15 pieces; the third delivers nothing, so the calls stop there and
    // the two that arrived are not counted.
    EXPECT_EQ(gvm_hmi_piecewise(1, 60000, [&](int32_t, size_t, size_t) { return ++calls == 3 ? 0u : 1u; }), 0u)
        << "a piece that does not arrive fails the whole read";
    EXPECT_EQ(calls, 3u);
}

TEST(FileWrappers, ReadsAndWritesARealFile) {
    std::vector<uint8_t> data(70000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(gvm_hmi_fwrite(data.data(), 1, data.size(), f), data.size());
    EXPECT_EQ(gvm_hmi_fseek(f, 0, SEEK_SET), 0);
    std::vector<uint8_t> back(data.size());
    // 7 x 10000 is the full 70000 bytes, above the 51200 limit, so this read is split as well.
    EXPECT_EQ(gvm_hmi_fread(back.data(), 7, 10000, f), 10000u);
    EXPECT_EQ(back, data);
    EXPECT_EQ(gvm_hmi_fread(back.data(), 1, 1, f), 0u) << "at the end";
    gvm_hmi_fclose(f);
}

TEST(FileWrappers, NullFileAndOversizedTotals) {
    uint8_t b[4];
    EXPECT_EQ(gvm_hmi_fread(b, 1, 4, nullptr), 0u);
    EXPECT_EQ(gvm_hmi_fwrite(b, 1, 4, nullptr), 0u);
    EXPECT_EQ(gvm_hmi_fseek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(gvm_hmi_fclose(nullptr), -1);
    bool called = false;
    auto piece = [&](int32_t, size_t, size_t n) {
        called = true;
        return n;
    };
    // 0x40000000 x 4 is 2^32, which would be 0 in 32 bits; the next product overflows size_t
    // itself. Both must be turned down before the callback runs.
    EXPECT_EQ(gvm_hmi_piecewise(0x40000000, 4, piece), 0u) << "a total past 2 GB is refused, not wrapped";
    EXPECT_EQ(gvm_hmi_piecewise(SIZE_MAX / 2, 3, piece), 0u);
    EXPECT_FALSE(called);
}
