/*
 * Exercises a memory pool that lives wholly inside an area supplied by the caller: a header, a
 * table of block records, then the blocks. Low requests grow upward and high requests downward,
 * towards a single gap between them, and freed blocks either fold into that gap or stay as holes.
 * check_pool walks the records after operations to confirm that they tile the area. A lock in the
 * header guards each operation, and a fake sleep lets the waiting be tested without delay. The
 * final test mixes random operations and also checks the contents of live blocks.
 */
#include "engine/base/mem_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

// An area with guard bytes on both sides, 8-byte aligned.
struct area {
    // Rounds n + 64 up to whole 8-byte words, giving 32 guard bytes in front and at least 32
    // behind. All of it is filled with 0xA5, so untouched bytes can be recognised later.
    explicit area(size_t n) : bytes((n + 64 + 7) / 8), size(n) { std::memset(bytes.data(), 0xA5, bytes.size() * 8); }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(bytes.data()) + 32; }
    bool guards_intact() const {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
        for (size_t i = 0; i < 32; ++i)
            if (b[i] != 0xA5) return false;
        // The tail guard also covers the bytes added by rounding up.
        for (size_t i = 32 + size; i < bytes.size() * 8; ++i)
            if (b[i] != 0xA5) return false;
        return true;
    }
    std::vector<uint64_t> bytes;
    size_t size;
};

// Checks every invariant of the bookkeeping; returns a text naming the first
// one broken, empty when all hold.
std::string check_pool(const void* pool) {
    const auto* h = gvm_sys_pool_header(pool);
    const auto* r = gvm_sys_pool_records(pool);
    // The gap has a record of its own, so an empty pool already counts 1.
    if (h->count < 1 || h->count > h->capacity) return "count out of range";
    if (h->gap_index < 0 || h->gap_index >= h->count) return "gap index out of range";
    // Blocks start after the whole table, sized by capacity and not by the records in use.
    // Addresses are offsets from the start of the area.
    const uint32_t first = GVM_POOL_HEADER_SIZE + static_cast<uint32_t>(h->capacity) * GVM_POOL_RECORD_SIZE;
    // One to three bytes past the last multiple of 4 belong to no block.
    const uint32_t end = static_cast<uint32_t>(h->area_size) & ~3u;
    uint32_t at = first;
    for (int32_t i = 0; i < h->count; ++i) {
        // Each record must begin where the one before it ends, so the table stays in address
        // order. With room for 8 records the first starts at 140, and a 16-byte block there puts
        // the next at 156.
        if (r[i].address != at) return "hole or overlap at record " + std::to_string(i);
        if ((i == h->gap_index) != (r[i].state == GVM_POOL_GAP)) return "gap record misplaced";
        // Only the gap may shrink to size 0; it keeps its record even then.
        if (r[i].state != GVM_POOL_GAP && r[i].size == 0) return "empty block";
        at += r[i].size;
    }
    if (at != end) return "records do not reach the end";
    const auto& g = r[h->gap_index];
    // The header repeats the place and size of the gap, so both copies must change together.
    if (g.address != h->low_end || g.size != static_cast<uint32_t>(h->gap_size)) return "gap record differs";
    if (h->high_end - h->low_end != static_cast<uint32_t>(h->gap_size)) return "gap ends differ";
    if (h->lock_flag != 0) return "lock left held";
    return "";
}

// Stands in for the real sleep and only notes the requested milliseconds. The list is shared by
// all tests, so SetUp empties it.
struct fake_sleep {
    static inline std::vector<uint32_t> calls;
    static void sleep(uint32_t ms) { calls.push_back(ms); }
};

class MemPool : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_sleep::calls.clear();
        gvm_sys_pool_set_sleep(fake_sleep::sleep);
    }
    // The sleep function is set without naming a pool, so the fake is withdrawn after each test.
    void TearDown() override { gvm_sys_pool_set_sleep(nullptr); }
};

constexpr int32_t k_fixed8 = 44 + 8 * 12;  // header and a table of 8 records

TEST_F(MemPool, CreationRefusesTooSmallAreasWithoutWriting) {
    area a(256);
    EXPECT_EQ(gvm_sys_pool_init(a.data(), 200, 0), 101);
    // 140 bytes hold the header and table but no block, so creation fails with 101. Four more
    // bytes are enough and leave a gap of 4.
    EXPECT_EQ(gvm_sys_pool_init(a.data(), k_fixed8, 8), 101);
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(a.data()[i], 0xA5) << i;
    ASSERT_EQ(gvm_sys_pool_init(a.data(), k_fixed8 + 4, 8), 0);
    EXPECT_EQ(gvm_sys_pool_gap_size(a.data()), 4);
    EXPECT_EQ(check_pool(a.data()), "");
    // -1 tells a missing pool from a full one, whose gap is 0.
    EXPECT_EQ(gvm_sys_pool_gap_size(nullptr), -1);
}

TEST_F(MemPool, CreationFillsHeaderAndLeavesUnalignedTailUnmanaged) {
    area a(1024);
    ASSERT_EQ(gvm_sys_pool_init(a.data(), 1003, 8), 0);
    const auto* h = gvm_sys_pool_header(a.data());
    // The header keeps the size as passed, while the managed part ends at 1003 rounded down to
    // 1000, so the gap is 1000 - 140 = 860.
    EXPECT_EQ(h->area_size, 1003);
    EXPECT_EQ(h->count, 1);
    EXPECT_EQ(h->table, 44u);
    EXPECT_EQ(h->lock_owner, UINT32_MAX);
    EXPECT_EQ(h->low_end, static_cast<uint32_t>(k_fixed8));
    EXPECT_EQ(h->high_end, 1000u);
    EXPECT_EQ(h->gap_size, 1000 - k_fixed8);
    const auto& g = gvm_sys_pool_records(a.data())[0];
    EXPECT_EQ(g.tag, -1);
    EXPECT_EQ(g.state, GVM_POOL_GAP);
    EXPECT_TRUE(a.guards_intact());
}

TEST_F(MemPool, AllocationRoundsToFourAndFillsTheGapExactly) {
    area a(1024);
    ASSERT_EQ(gvm_sys_pool_init(a.data(), 1024, 8), 0);
    int32_t err = -7;
    // The arguments after the pool are the size, low (0) or high (1) placement, a tag, and the
    // error output. One byte takes 4, which leaves 1024 - 140 - 4 = 880.
    auto* p = static_cast<uint8_t*>(gvm_sys_pool_alloc(a.data(), 1, 0, 5, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(p, a.data() + k_fixed8);
    EXPECT_EQ(gvm_sys_pool_gap_size(a.data()), 1024 - k_fixed8 - 4);
    // A high block as large as the gap must start right behind the low one. The gap is then empty,
    // and even a single byte fails with 103.
    auto* q = static_cast<uint8_t*>(gvm_sys_pool_alloc(a.data(), gvm_sys_pool_gap_size(a.data()), 1, 6, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(q, p + 4);
    EXPECT_EQ(gvm_sys_pool_gap_size(a.data()), 0);
    EXPECT_EQ(gvm_sys_pool_alloc(a.data(), 1, 0, 5, &err), nullptr);
    EXPECT_EQ(err, 103);
    EXPECT_EQ(check_pool(a.data()), "");
}

TEST_F(MemPool, FreeingLowBlocksFoldsOnlyWhatTouchesTheGap) {
    area a(1024);
    ASSERT_EQ(gvm_sys_pool_init(a.data(), 1024, 8), 0);
    int32_t err = 0;
    void* b[4];
    // The blocks start at 140, 156, 172 and 188, so the gap begins at 204.
    for (auto& x : b) x = gvm_sys_pool_alloc(a.data(), 16, 0, 1, &err);
    const int32_t gap = gvm_sys_pool_gap_size(a.data());
    // A block farther down stays a hole; a later low request does not use it.
    ASSERT_EQ(gvm_sys_pool_free(a.data(), b[1], 1), 0);
    EXPECT_EQ(gvm_sys_pool_gap_size(a.data()), gap);
    EXPECT_EQ(gvm_sys_pool_records(a.data())[1].state, GVM_POOL_FREE);
    // Freeing b[2] leaves it free too (b[3] still used); freeing b[3] then
    // folds b[3], b[2] and b[1] into the gap at once.
    ASSERT_EQ(gvm_sys_pool_free(a.data(), b[2], 1), 0);
    EXPECT_EQ(gvm_sys_pool_gap_size(a.data()), gap);
    ASSERT_EQ(gvm_sys_pool_free(a.data(), b[3], 1), 0);
    // Freeing b[3] returns 3 * 16 = 48 bytes. Folding stops at b[0], which is in use, so the low
    // end falls back to 156 and two records remain.
    EXPECT_EQ(gvm_sys_pool_gap_size(a.data()), gap + 48);
    EXPECT_EQ(gvm_sys_pool_header(a.data())->low_end, static_cast<uint32_t>(k_fixed8 + 16));
    EXPECT_EQ(gvm_sys_pool_header(a.data())->count, 2);
    EXPECT_EQ(check_pool(a.data()), "");
}

TEST_F(MemPool, FreedHighBlockIsReusedWholeByTheFirstFitFromTheTop) {
    area a(1024);
    ASSERT_EQ(gvm_sys_pool_init(a.data(), 1024, 8), 0);
    int32_t err = 0;
    // High blocks are laid from the end downward: top at 984, mid at 964, near at 956. near alone
    // touches the gap, so freeing the other two leaves holes.
    void* top = gvm_sys_pool_alloc(a.data(), 40, 1, 1, &err);
    void* mid = gvm_sys_pool_alloc(a.data(), 20, 1, 1, &err);
    void* near = gvm_sys_pool_alloc(a.data(), 8, 1, 1, &err);
    ASSERT_EQ(gvm_sys_pool_free(a.data(), top, 1), 0);
    ASSERT_EQ(gvm_sys_pool_free(a.data(), mid, 1), 0);
    const int32_t gap = gvm_sys_pool_gap_size(a.data());
    // mid with 20 bytes would fit 12 more tightly, but the search starts at the top. The block is
    // handed out at its full 40 bytes, without a split, and takes the new tag.
    EXPECT_EQ(gvm_sys_pool_alloc(a.data(), 12, 1, 9, &err), top);  // first fit from the top
    EXPECT_EQ(gvm_sys_pool_records(a.data())[gvm_sys_pool_find_block(a.data(), top)].size, 40u);
    EXPECT_EQ(gvm_sys_pool_records(a.data())[gvm_sys_pool_find_block(a.data(), top)].tag, 9);
    EXPECT_EQ(gvm_sys_pool_alloc(a.data(), 20, 1, 9, &err), mid);
    EXPECT_EQ(gvm_sys_pool_gap_size(a.data()), gap);
    // The block touching the gap goes straight back into it.
    ASSERT_EQ(gvm_sys_pool_free(a.data(), near, 1), 0);
    EXPECT_EQ(gvm_sys_pool_gap_size(a.data()), gap + 8);
    EXPECT_EQ(check_pool(a.data()), "");
}

TEST_F(MemPool, FreeOfAnAddressThatStartsNoBlockChangesNothing) {
    area a(1024);
    ASSERT_EQ(gvm_sys_pool_init(a.data(), 1024, 8), 0);
    int32_t err = 0;
    auto* low = static_cast<uint8_t*>(gvm_sys_pool_alloc(a.data(), 16, 0, 1, &err));
    auto* high = static_cast<uint8_t*>(gvm_sys_pool_alloc(a.data(), 16, 1, 1, &err));
    // Taken after both allocations, so the comparison at the end covers header, table and block
    // contents.
    std::vector<uint8_t> before(a.data(), a.data() + 1024);
    const uint8_t* gap_start = a.data() + gvm_sys_pool_header(a.data())->low_end;
    // Tries the inside of a low and a high block, the start of the gap, an address beyond the
    // area, and null. The gap start does match a record, but the gap is not a block that can be
    // freed.
    for (const void* p :
         {static_cast<const void*>(low + 4), static_cast<const void*>(gap_start), static_cast<const void*>(high + 8),
          static_cast<const void*>(a.data() + 5000), static_cast<const void*>(nullptr)}) {
        EXPECT_EQ(gvm_sys_pool_free(a.data(), const_cast<void*>(p), 1), 102);
    }
    EXPECT_EQ(std::memcmp(before.data(), a.data(), 1024), 0);
}

TEST_F(MemPool, SplitAndMergeFollowTheirRules) {
    area a(1024);
    ASSERT_EQ(gvm_sys_pool_init(a.data(), 1024, 8), 0);
    int32_t err = 0;
    auto* b0 = static_cast<uint8_t*>(gvm_sys_pool_alloc(a.data(), 64, 0, 1, &err));
    auto* b1 = static_cast<uint8_t*>(gvm_sys_pool_alloc(a.data(), 32, 0, 1, &err));
    auto* hb = static_cast<uint8_t*>(gvm_sys_pool_alloc(a.data(), 32, 1, 1, &err));
    // The third argument is the size the lower part keeps. Keeping all 64 bytes or more leaves
    // nothing to split off, and the high block is refused as well.
    EXPECT_EQ(gvm_sys_pool_split_block(a.data(), b0, 64, 2), nullptr);
    EXPECT_EQ(gvm_sys_pool_split_block(a.data(), b0, 80, 2), nullptr);
    EXPECT_EQ(gvm_sys_pool_split_block(a.data(), hb, 8, 2), nullptr);
    // Starts non-null, and the size at -1, so that clearing them on failure can be seen.
    void* out = &err;
    int32_t out_size = -1;
    // Merging the first block with a neighbour of another state fails.
    ASSERT_EQ(gvm_sys_pool_free(a.data(), b0, 1), 0);
    EXPECT_EQ(gvm_sys_pool_merge_block(a.data(), b0, 3, &out, &out_size), 101);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(out_size, 0);
    // Below hb lies the gap and above it the end of the area, so there is no neighbour to merge
    // with.
    EXPECT_EQ(gvm_sys_pool_merge_block(a.data(), hb, 3, &out, &out_size), 101);
    // An address that starts no block gives 102, distinct from the 101 for a block without a
    // matching neighbour.
    EXPECT_EQ(gvm_sys_pool_merge_block(a.data(), b0 + 4, 3, &out, &out_size), 102);
    // Split a free block into two free halves, then merge them back by the
    // upper half: the merge prefers the next record, so the lower is used.
    auto* second = static_cast<uint8_t*>(gvm_sys_pool_split_block(a.data(), b0, 24, 4));
    ASSERT_EQ(second, b0 + 24);
    EXPECT_EQ(check_pool(a.data()), "");
    // The halves hold 24 and 40 bytes and are both free. Naming the lower one joins it with the
    // record above and restores 64 bytes.
    EXPECT_EQ(gvm_sys_pool_merge_block(a.data(), b0, 5, &out, &out_size), 0);
    EXPECT_EQ(out, b0);
    EXPECT_EQ(out_size, 64);
    second = static_cast<uint8_t*>(gvm_sys_pool_split_block(a.data(), b0, 24, 4));
    // Its upper neighbour b1 is used, so it merges with the lower half.
    EXPECT_EQ(gvm_sys_pool_merge_block(a.data(), second, 5, &out, nullptr), 0);
    EXPECT_EQ(out, b0);
    ASSERT_EQ(gvm_sys_pool_free(a.data(), b1, 1), 0);  // b1 touches the gap: all three fold in
    // The two records left are the gap and hb.
    EXPECT_EQ(gvm_sys_pool_header(a.data())->count, 2);
    EXPECT_EQ(check_pool(a.data()), "");
}

TEST_F(MemPool, LockGivesUpAfterTwoSecondsOfVaryingSleeps) {
    area a(1024);
    ASSERT_EQ(gvm_sys_pool_init(a.data(), 1024, 8), 0);
    // The lock takes an owner id before the pool. When it is free it is taken at once, without a
    // sleep.
    ASSERT_EQ(gvm_sys_pool_lock(20083, a.data()), 0);
    EXPECT_TRUE(fake_sleep::calls.empty());
    EXPECT_EQ(gvm_sys_pool_lock(-1, a.data()), 104);
    // The 17 sleeps add up to 2022 ms, each below 200. The same owner id must always give the same
    // sequence, and another id a different one.
    ASSERT_EQ(fake_sleep::calls.size(), 17u);
    EXPECT_EQ((std::vector<uint32_t>(fake_sleep::calls.begin(), fake_sleep::calls.begin() + 4)),
              (std::vector<uint32_t>{150, 150, 182, 46}));
    uint32_t total = 0;
    for (uint32_t ms : fake_sleep::calls) {
        EXPECT_LT(ms, 200u);
        total += ms;
    }
    EXPECT_EQ(total, 2022u);
    fake_sleep::calls.clear();
    // The current holder is refused like anyone else: the lock is not recursive, so code that
    // holds it must not call the operations that take it.
    EXPECT_EQ(gvm_sys_pool_lock(20083, a.data()), 104);
    EXPECT_EQ((std::vector<uint32_t>(fake_sleep::calls.begin(), fake_sleep::calls.begin() + 4)),
              (std::vector<uint32_t>{186, 154, 110, 34}));
    // The holder is untouched by the waiters that gave up.
    EXPECT_EQ(gvm_sys_pool_header(a.data())->lock_flag, 1u);
    EXPECT_EQ(gvm_sys_pool_header(a.data())->lock_owner, 20083u);

    int32_t err = 0;
    EXPECT_EQ(gvm_sys_pool_alloc(a.data(), 8, 0, 1, &err), nullptr);
    EXPECT_EQ(err, 104);
    // This address starts no block and would give 102 with the lock free. 104 shows that the lock
    // is taken before the address is looked up.
    EXPECT_EQ(gvm_sys_pool_free(a.data(), a.data() + k_fixed8, 1), 104);
    EXPECT_EQ(gvm_sys_pool_merge_block(a.data(), a.data() + k_fixed8, 1, nullptr, nullptr), 104);
    EXPECT_EQ(gvm_sys_pool_split_block(a.data(), a.data() + k_fixed8, 4, 1), nullptr);
    EXPECT_EQ(gvm_sys_pool_header(a.data())->count, 1);
    // Unlocking does not check the owner: 7 releases what 20083 took, and its id stays in the
    // header.
    ASSERT_EQ(gvm_sys_pool_unlock(7, a.data()), 0);
    EXPECT_EQ(gvm_sys_pool_header(a.data())->lock_owner, 7u);
    EXPECT_NE(gvm_sys_pool_alloc(a.data(), 8, 0, 1, &err), nullptr);
    EXPECT_EQ(check_pool(a.data()), "");
}

TEST_F(MemPool, FullTableRefusesNewBlocksButStillReusesFreedOnes) {
    area a(2048);
    // Four records are the gap plus three blocks, so the table is full while most of the area is
    // still free.
    ASSERT_EQ(gvm_sys_pool_init(a.data(), 2048, 4), 0);
    int32_t err = 0;
    void* low = gvm_sys_pool_alloc(a.data(), 8, 0, 1, &err);
    void* h1 = gvm_sys_pool_alloc(a.data(), 8, 1, 1, &err);
    void* h2 = gvm_sys_pool_alloc(a.data(), 8, 1, 1, &err);
    ASSERT_NE(h2, nullptr);
    ASSERT_EQ(gvm_sys_pool_header(a.data())->count, 4);
    std::vector<uint8_t> table_and_blocks(a.data(), a.data() + 2048);
    EXPECT_EQ(gvm_sys_pool_alloc(a.data(), 8, 0, 1, &err), nullptr);
    EXPECT_EQ(err, 103);
    EXPECT_EQ(gvm_sys_pool_alloc(a.data(), 8, 1, 1, &err), nullptr);
    EXPECT_EQ(err, 103);
    // A split needs a record for its second part, so it fails here too. The byte comparison shows
    // that none of the three refusals left a trace.
    EXPECT_EQ(gvm_sys_pool_split_block(a.data(), low, 4, 1), nullptr);
    EXPECT_EQ(std::memcmp(table_and_blocks.data(), a.data(), 2048), 0);
    // A freed high block needs no new record.
    ASSERT_EQ(gvm_sys_pool_free(a.data(), h1, 1), 0);
    EXPECT_EQ(gvm_sys_pool_alloc(a.data(), 8, 1, 1, &err), h1);
    EXPECT_TRUE(a.guards_intact());
    EXPECT_EQ(check_pool(a.data()), "");
}

// Thousands of random operations; after each one every invariant holds and
// every live block still holds the bytes its owner wrote.
TEST_F(MemPool, RandomOperationsKeepInvariantsAndContents) {
    // Six records fill up quickly and force refusals, while 64 let many holes build up. The size
    // 16381 also leaves one unmanaged byte.
    for (int32_t capacity : {6, 64}) {
        area a(16384);
        ASSERT_EQ(gvm_sys_pool_init(a.data(), 16381, capacity), 0);
        std::mt19937 rng(1234u + static_cast<uint32_t>(capacity));
        // Raw block addresses are the keys, so the test relies on a used block never being moved,
        // not even by compaction.
        std::map<uint8_t*, std::pair<int32_t, uint8_t>> live;  // block -> size, fill byte
        auto fill_ok = [&]() {
            for (auto& [p, v] : live)
                for (int32_t i = 0; i < v.first; ++i)
                    if (p[i] != v.second) return false;
            return true;
        };
        uint8_t next_fill = 1;
        for (int step = 0; step < 4000; ++step) {
            // About half the steps allocate, four in ten free a random live block, and the rest
            // compact, as does a free step when nothing is live.
            const int op = static_cast<int>(rng() % 10);
            if (op < 5) {
                // The size may be 0. Any block given for it must still have a nonzero size in its
                // record, or check_pool reports an empty block.
                const int32_t size = static_cast<int32_t>(rng() % 700);
                const int32_t high = static_cast<int32_t>(rng() % 2);
                int32_t err = -1;
                auto* p = static_cast<uint8_t*>(gvm_sys_pool_alloc(a.data(), size, high, 30, &err));
                if (p) {
                    ASSERT_EQ(err, 0);
                    ASSERT_EQ((p - a.data()) % 4, 0);
                    ASSERT_EQ(live.count(p), 0u);
                    std::memset(p, next_fill, static_cast<size_t>(size));
                    // The fill byte wraps after 255, so two live blocks may share a value; an
                    // overlap between them would still show up in check_pool.
                    live[p] = {size, next_fill++};
                } else {
                    // With the lock free, running out of space or records is the one failure
                    // accepted here.
                    ASSERT_EQ(err, 103);
                }
            } else if (op < 9 && !live.empty()) {
                auto it = live.begin();
                std::advance(it, static_cast<long>(rng() % live.size()));
                ASSERT_EQ(gvm_sys_pool_free(a.data(), it->first, 30), 0);
                live.erase(it);
            } else {
                gvm_sys_pool_compact(31, a.data());
            }
            ASSERT_EQ(check_pool(a.data()), "") << "step " << step;
            // Checked after every step, so the failing step number names the operation that
            // damaged a block.
            ASSERT_TRUE(fill_ok()) << "step " << step;
            ASSERT_TRUE(a.guards_intact()) << "step " << step;
        }
    }
}

}  // namespace
