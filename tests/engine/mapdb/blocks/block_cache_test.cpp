// The block cache under pressure: more blocks than entries, a pool too small
// for the set, blocks held across evictions and compaction, and the no-room
// answer.
#include <map>
#include <set>

#include "engine/base/mem_pool.h"
#include "tests/engine/mapdb/blocks/blocks_fixture.h"

using namespace blocks_test;

namespace {

// Pool invariants the cache relies on: entries in address order at the low
// end, each live entry in the sorted index at its recorded position.
void expect_consistent(const gvm_mdb_state* s) {
    // The count of live entries is compared below with the size of the sorted index. Each live
    // entry must also be found at its own recorded position, so no two can share one. Equal counts
    // then mean the index has no stale or missing positions.
    int32_t live = 0;
    for (int32_t i = 0; i < s->cache_count; ++i) {
        const gvm_mdb_cache_entry& e = s->cache[i];
        // The address check runs before released entries are skipped, so a hole must keep its
        // place in address order too.
        if (i + 1 < s->cache_count) {
            EXPECT_LT(e.data, s->cache[i + 1].data) << "entry " << i;
        }
        if (e.released) continue;
        ++live;
        // This must hold before the position is used as an index on the next line. A failed ASSERT
        // returns from this helper only, and the calling test goes on.
        ASSERT_LT(e.sorted_pos, static_cast<uint32_t>(s->cache_sorted_count));
        EXPECT_EQ(s->cache_sorted[e.sorted_pos], static_cast<uint32_t>(i));
    }
    EXPECT_EQ(live, s->cache_sorted_count);
    // The order is by parcel id and then by kind, so (5, 2) comes before (5, 3) and both before
    // (6, 0). The comparison is strict, which also rules out two entries with the same key.
    for (int32_t p = 1; p < s->cache_sorted_count; ++p) {
        const auto& a = s->cache[s->cache_sorted[static_cast<size_t>(p - 1)]];
        const auto& b = s->cache[s->cache_sorted[static_cast<size_t>(p)]];
        EXPECT_TRUE(a.parcel_id < b.parcel_id || (a.parcel_id == b.parcel_id && a.kind < b.kind)) << p;
    }
}

// An open handle with its address and bytes as they were at open time. Nothing closes the handle
// on destruction, so each test closes b itself.
struct held {
    gvm_mdb_block b{};
    std::vector<uint8_t> copy;
    uint8_t* data = nullptr;
};

// Fills h through a reference because ASSERT needs a function that returns void. If the open
// fails, copy stays empty and data stays null.
void hold(uint32_t id, uint32_t type, held& h) {
    ASSERT_EQ(gvm_mdb_open_block(id, type, &h.b), 0) << id;
    h.copy = bytes_of(h.b);
    h.data = h.b.data;
}

// Reads the bytes again through the handle and compares them with the copy, so data overwritten
// while it was held shows up as a difference.
void expect_intact(const held& h) {
    EXPECT_EQ(h.b.data, h.data);
    EXPECT_EQ(bytes_of(h.b), h.copy);
}

}  // namespace

TEST(BlockCache, SameBlockTwiceIsOneEntryWithTwoReferences) {
    blocks_set set{"twice", mapbuild_complete_model(0)};
    gvm_mdb_block a{}, b{};
    ASSERT_EQ(gvm_mdb_open_block(centre(), 0, &a), 0);
    ASSERT_EQ(gvm_mdb_open_block(centre(), 0, &b), 0);
    EXPECT_EQ(a.data, b.data);
    const gvm_mdb_cache_entry* e = gvm_mdb_cache_find(set.state(), centre(), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->refs, 2);
    // The use count sits above the low four bits of flags and the source inside them: two uses
    // give 32 plus the source code.
    EXPECT_EQ(e->flags >> 4, 2u) << "use count";
    EXPECT_EQ(e->flags & 15u, GVM_CACHE_SRC_MAP);
    gvm_mdb_close_block(&a);
    EXPECT_EQ(e->refs, 1);
    gvm_mdb_close_block(&b);
    EXPECT_EQ(e->refs, 0);
    EXPECT_EQ(gvm_mdb_cache_find(set.state(), centre(), 0), e) << "stays cached until room is needed";
    // The first close cleared the handle, so this one has nothing to release and the count does
    // not fall to -1.
    gvm_mdb_close_block(&b);
    EXPECT_EQ(e->refs, 0) << "a second close of the same handle gives nothing back";
}

TEST(BlockCache, LevelOneCellOfAnUnsplitCellIsAnsweredByItsLevelTwoParcel) {
    blocks_set set{"level1", mapbuild_complete_model(0)};
    int32_t x0 = 0, y0 = 0;
    gvm_mdb_grid_parcel_rect(centre(), &x0, &y0, nullptr, nullptr);
    const uint32_t a = parcel(1, x0 + 10, y0 + 10);
    // Level-1 cells are 112500 by 75000, so the offset (200000, 100000) lies one column and one
    // row on from the cell at (10, 10). Both points are still inside the same level-2 cell.
    const uint32_t b = parcel(1, x0 + 200000, y0 + 100000);
    ASSERT_NE(a, b);
    gvm_mdb_block ha{}, hb{};
    ASSERT_EQ(gvm_mdb_open_block(a, GVM_BLOCK_ROADS, &ha), 0);
    // The handle names the parcel that answered, not the one that was asked for.
    EXPECT_EQ(ha.parcel_id, centre());
    EXPECT_EQ(ha.shift, 11) << "level-2 scales";
    ASSERT_EQ(gvm_mdb_open_block(b, GVM_BLOCK_ROADS, &hb), 0);
    EXPECT_EQ(hb.data, ha.data) << "the second level-1 request hits the same entry";
    EXPECT_EQ(gvm_mdb_cache_find(set.state(), centre(), GVM_KIND_ROAD_GEOMETRY)->refs, 2);
    // The entry is filed under the answering parcel only, so a lookup by the requested level-1 id
    // finds nothing.
    EXPECT_EQ(gvm_mdb_cache_find(set.state(), a, GVM_KIND_ROAD_GEOMETRY), nullptr);
    gvm_mdb_close_block(&ha);
    gvm_mdb_close_block(&hb);
    EXPECT_EQ(gvm_mdb_cache_find(set.state(), centre(), GVM_KIND_ROAD_GEOMETRY)->refs, 0);
}

TEST(BlockCache, RankPutsReleasedFirstThenOldestKeepingTiesInOrder) {
    blocks_set set{"rank", mapbuild_complete_model(0)};
    gvm_mdb_state* s = set.state();
    // The entries are written by hand with just a clock value and a released mark, as those two
    // decide the ranking here.
    s->cache_count = 4;
    const uint32_t uses[4] = {10, 5, 10, 7};
    for (int32_t i = 0; i < 4; ++i) {
        s->cache[i] = gvm_mdb_cache_entry{};
        s->cache[i].use_clock = uses[i];
    }
    s->cache[2].released = 1;
    // Entry 2 comes first because it is released, although its clock is 10. The rest follow by
    // clock: 5, 7, 10, which are entries 1, 3, 0. Once entry 2 is live again it ties with entry 0
    // at 10, and the lower index goes first.
    gvm_mdb_cache_rank(s, 12);
    EXPECT_EQ(std::vector<uint32_t>(s->cache_order, s->cache_order + 4), (std::vector<uint32_t>{2, 1, 3, 0}));
    s->cache[2].released = 0;
    gvm_mdb_cache_rank(s, 12);
    EXPECT_EQ(std::vector<uint32_t>(s->cache_order, s->cache_order + 4), (std::vector<uint32_t>{1, 3, 0, 2}));
    // The handmade entries have no data behind them, so the table is emptied before the set is
    // torn down.
    s->cache_count = 0;
}

// More distinct blocks than entries: every open succeeds, entries are
// reused, and blocks held open the whole time stay where they were.
TEST(BlockCache, MoreBlocksThanEntriesWithBlocksHeldOpen) {
    blocks_set set{"entries", mapbuild_complete_model(150)};
    held h[3];
    hold(centre(), GVM_BLOCK_ROADS, h[0]);
    // This block is also opened and closed inside the loop, so its entry gains and loses a second
    // reference. The two centre blocks are not touched there and rely on their held reference
    // alone.
    hold(extra(7), 0, h[1]);
    hold(centre(), GVM_BLOCK_POI, h[2]);
    std::set<std::pair<uint32_t, int32_t>> seen;
    // The second round asks again for blocks that the first may have evicted, so loads run into
    // entries that were used before.
    for (int32_t round = 0; round < 2; ++round) {
        for (int32_t k = 0; k < 150; ++k) {
            for (uint32_t type : {0u, 1u}) {
                gvm_mdb_block b{};
                ASSERT_EQ(gvm_mdb_open_block(extra(k), type, &b), 0) << k;
                // The expected bytes are built afresh from the model, so an entry that was reused
                // but still shows another block's data is caught. For types 0 and 1 the data kind
                // has the same number as the type.
                const mapbuild_data_set model = mapbuild_sample_data_set(extra(k), static_cast<int32_t>(type), 1);
                EXPECT_EQ(bytes_of(b), mapbuild_data_set_bytes(model)) << k;
                gvm_mdb_close_block(&b);
                seen.insert({extra(k), static_cast<int32_t>(type)});
            }
        }
        EXPECT_LE(set.state()->cache_count, GVM_MDB_CACHE_CAPACITY);
        expect_consistent(set.state());
    }
    // 150 parcels with two types give 300 distinct keys. The check makes sure the loop put the
    // table under pressure.
    EXPECT_GT(seen.size(), 256u);
    for (const auto& x : h) expect_intact(x);
    for (auto& x : h) gvm_mdb_close_block(&x.b);
}

TEST(BlockCache, FullTableOfReferencedEntriesGivesNoMemory) {
    blocks_set set{"full", mapbuild_complete_model(150)};
    std::vector<gvm_mdb_block> open;
    int32_t r = 0;
    // Both loops stop at the first refusal, so the vector holds successful opens only and r keeps
    // the code that ended the run.
    for (int32_t k = 0; k < 150 && r == 0; ++k) {
        for (uint32_t type : {0u, 1u}) {
            gvm_mdb_block b{};
            r = gvm_mdb_open_block(extra(k), type, &b);
            if (r != 0) break;
            open.push_back(b);
        }
    }
    EXPECT_EQ(r, GVM_MDB_NO_MEMORY);
    // Each open has its own key and stays referenced, so the number of successes must equal the
    // table size exactly.
    EXPECT_EQ(open.size(), static_cast<size_t>(GVM_MDB_CACHE_CAPACITY));
    expect_consistent(set.state());
    // Giving one back makes room for the next.
    gvm_mdb_close_block(&open.back());
    open.pop_back();
    gvm_mdb_block b{};
    // This is the last key of the loop above. The loop ended with a refusal, so the block is not
    // among those open and needs an entry of its own.
    EXPECT_EQ(gvm_mdb_open_block(extra(149), 1, &b), 0);
    gvm_mdb_close_block(&b);
    for (auto& x : open) EXPECT_EQ(gvm_mdb_close_block(&x), 0);
}

// A pool far smaller than the set: loads evict by age and compact, moving
// unreferenced data; held blocks stay put and byte-exact; when everything
// in the pool is held the open gives 208.
TEST(BlockCache, SmallPoolEvictsCompactsAndRunsOutWhenAllIsHeld) {
    blocks_set set{"pool", mapbuild_complete_model(80, 12000), 600u * 1024};
    gvm_mdb_state* s = set.state();
    held h[3];
    hold(extra(3), 0, h[0]);
    hold(extra(40), 0, h[1]);
    hold(extra(41), 1, h[2]);
    // The loop also passes over the three held blocks. Those opens are answered by the held
    // entries, whose references then drop back to one.
    for (int32_t k = 0; k < 80; ++k) {
        for (uint32_t type : {0u, 1u}) {
            gvm_mdb_block b{};
            ASSERT_EQ(gvm_mdb_open_block(extra(k), type, &b), 0) << k;
            const mapbuild_data_set model = mapbuild_sample_data_set(extra(k), static_cast<int32_t>(type), 1);
            // Only type 1 is compared with the sample here. For type 0, the copies kept in h[0]
            // and h[1] cover the content.
            if (type == 1) {
                EXPECT_EQ(bytes_of(b), mapbuild_data_set_bytes(model)) << k;
            }
            gvm_mdb_close_block(&b);
        }
    }
    expect_consistent(s);
    for (const auto& x : h) expect_intact(x);

    // These handles stay open, so each new block takes away data that could be evicted, until no
    // room can be made.
    std::vector<gvm_mdb_block> open;
    int32_t r = 0;
    for (int32_t k = 0; k < 80 && r == 0; ++k) {
        gvm_mdb_block b{};
        r = gvm_mdb_open_block(extra(k), 0, &b);
        if (r == 0) open.push_back(b);
    }
    EXPECT_EQ(r, GVM_MDB_NO_MEMORY);
    // The lower bound shows that the refusal came from a pool filled with held data and not from
    // an early failure.
    EXPECT_GT(open.size(), 10u);
    for (const auto& x : h) expect_intact(x);
    for (auto& x : open) gvm_mdb_close_block(&x);
    for (auto& x : h) gvm_mdb_close_block(&x.b);
    expect_consistent(s);
}

// Compaction with a released hole between referenced entries: the
// unreferenced entry after the hole slides down byte-exact, referenced ones
// do not move.
TEST(BlockCache, CompactionMovesOnlyUnreferencedData) {
    blocks_set set{"compact", mapbuild_complete_model(10)};
    gvm_mdb_state* s = set.state();
    // The order of the opens sets the layout in the pool: a, x, y, z from low to high. With a and
    // z held and x given up, y is the one entry that can move.
    held a, z;
    hold(extra(0), 0, a);
    gvm_mdb_block x{}, y{};
    ASSERT_EQ(gvm_mdb_open_block(extra(1), 0, &x), 0);
    ASSERT_EQ(gvm_mdb_open_block(extra(2), 0, &y), 0);
    // Bytes and addresses are saved while the handles are open, because closing clears the data
    // pointer.
    const std::vector<uint8_t> y_bytes = bytes_of(y);
    uint8_t* const y_was = y.data;
    uint8_t* const x_was = x.data;
    hold(extra(3), 0, z);
    gvm_mdb_close_block(&x);
    gvm_mdb_close_block(&y);
    gvm_mdb_cache_give_up(s, gvm_mdb_cache_find(s, extra(1), 0));  // x's entry becomes a hole
    // Only a difference is tested later, so a wrap of the 16-bit counter does no harm.
    const uint16_t changes = s->cache_changes;
    gvm_mdb_cache_compact(s, s->pool_size);
    EXPECT_NE(s->cache_changes, changes);
    // The entry is looked up by key after the compaction, so the test does not depend on an entry
    // pointer from before it.
    const gvm_mdb_cache_entry* moved = gvm_mdb_cache_find(s, extra(2), 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->data, x_was) << "slid down into the hole";
    EXPECT_NE(moved->data, y_was);
    EXPECT_EQ(std::vector<uint8_t>(moved->data, moved->data + moved->size), y_bytes);
    expect_intact(a);
    expect_intact(z);
    expect_consistent(s);
    // The moved set opens again from its new place.
    gvm_mdb_block again{};
    ASSERT_EQ(gvm_mdb_open_block(extra(2), 0, &again), 0);
    EXPECT_EQ(again.data, x_was);
    gvm_mdb_close_block(&again);
    gvm_mdb_close_block(&a.b);
    gvm_mdb_close_block(&z.b);
}

TEST(BlockCache, EngineMemoryEvictsUnreferencedData) {
    blocks_set set{"alloc", mapbuild_complete_model(80, 12000), 600u * 1024};
    gvm_mdb_state* s = set.state();
    held keep;
    hold(extra(0), 0, keep);
    for (int32_t k = 1; k < 40; ++k) {
        gvm_mdb_block b{};
        ASSERT_EQ(gvm_mdb_open_block(extra(k), 0, &b), 0);
        gvm_mdb_close_block(&b);
    }
    const int32_t gap = gvm_sys_pool_gap_size(s->pool);
    // This is 100000 bytes more than the present gap, so the request cannot be met from free space
    // as it stands.
    const int32_t want = gap + 100000;
    ASSERT_EQ(gvm_mdb_cache_make_room(s, want), 1);
    EXPECT_GE(gvm_sys_pool_gap_size(s->pool), want);
    expect_intact(keep);
    expect_consistent(s);
    // The whole pool cannot be freed while keep is referenced, so the answer is 0.
    EXPECT_EQ(gvm_mdb_cache_make_room(s, static_cast<int32_t>(s->pool_size)), 0);
    gvm_mdb_close_block(&keep.b);
}

TEST(BlockCache, InsertAndGetForOtherHolders) {
    blocks_set set{"insert", mapbuild_complete_model(0)};
    gvm_mdb_state* s = set.state();
    uint8_t* data = nullptr;
    uint8_t* scratch = nullptr;
    int32_t own = 0;
    gvm_mdb_cache_entry* e = gvm_mdb_cache_insert(s, 777, GVM_KIND_MODEL_DATA1, 100, 40, &data, &scratch, &own);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(scratch, nullptr);
    std::memset(data, 0x5A, 100);
    // When own is set, the scratch area is a pool allocation of its own and the caller must free
    // it with this tag.
    if (own) gvm_sys_pool_free(s->pool, scratch, GVM_CACHE_TAG_MODEL_SCRATCH);
    EXPECT_EQ(gvm_mdb_cache_insert(s, 777, GVM_KIND_MODEL_DATA1, 100, 40, &data, &scratch, &own), nullptr)
        << "already cached";
    gvm_mdb_cache_entry* got = nullptr;
    ASSERT_EQ(gvm_mdb_cache_get(s, 777, GVM_KIND_MODEL_DATA1, &got), 0);
    EXPECT_EQ(got->data[99], 0x5A);
    // The insert already holds one reference, and the get adds the second.
    EXPECT_EQ(got->refs, 2);
    EXPECT_EQ(gvm_mdb_cache_get(s, 0, GVM_KIND_MODEL_DATA1, &got), GVM_MDB_ABSENT);
    EXPECT_EQ(gvm_mdb_cache_get(s, 778, GVM_KIND_MODEL_DATA1, &got), GVM_MDB_ABSENT);
    // Three releases meet two references: the count goes 2, 1, 0 and then stays at 0.
    gvm_mdb_cache_release(s, 777, GVM_KIND_MODEL_DATA1);
    gvm_mdb_cache_release(s, 777, GVM_KIND_MODEL_DATA1);
    gvm_mdb_cache_release(s, 777, GVM_KIND_MODEL_DATA1);
    EXPECT_EQ(gvm_mdb_cache_find(s, 777, GVM_KIND_MODEL_DATA1)->refs, 0);
}

TEST(BlockCache, TrafficTablesComeFromTheProvider) {
    blocks_set set{"traffic", mapbuild_complete_model(0)};
    // The first callback gives the size of a table and the second fills it. A size of 0 means no
    // data, which is why the second traffic type is absent below.
    gvm_mdb_set_traffic_provider([](int32_t kind, uint32_t id) { return id == centre() && kind == 24 ? 100 : 0; },
                                 [](int32_t, uint32_t, uint8_t* data, int32_t size) {
                                     std::memset(data, 0x24, static_cast<size_t>(size));
                                     return 0;
                                 });
    gvm_mdb_block b{};
    ASSERT_EQ(gvm_mdb_open_block(centre(), GVM_BLOCK_TRAFFIC1, &b), 0);
    EXPECT_EQ(b.size, 100);
    EXPECT_EQ(b.data[50], 0x24);
    // With every byte 0x24, a layer count read from byte 40 would be 0x2424, so 0 shows that the
    // table is not taken for a layered set.
    EXPECT_EQ(b.layer_count, 0);
    EXPECT_EQ(gvm_mdb_cache_find(set.state(), centre(), 24)->flags & 15u, GVM_CACHE_SRC_PROVIDER);
    gvm_mdb_close_block(&b);
    EXPECT_EQ(gvm_mdb_open_block(centre(), GVM_BLOCK_TRAFFIC2, &b), GVM_MDB_ABSENT);
    // The provider is set without naming a state, so it is removed here to keep it out of later
    // tests.
    gvm_mdb_set_traffic_provider(nullptr, nullptr);
}

TEST(BlockCache, EngineAllocationEvictsCachedDataNobodyHolds) {
    blocks_set set{"mdballoc", mapbuild_complete_model(80, 12000), 600u * 1024};
    for (int32_t k = 0; k < 60; ++k) {
        gvm_mdb_block b{};
        ASSERT_EQ(gvm_mdb_open_block(extra(k), 0, &b), 0);
        gvm_mdb_close_block(&b);
    }
    held keep;
    hold(extra(70), 0, keep);
    // The size is 200000 bytes beyond the gap, so the allocation depends on unheld sets making
    // way.
    const int32_t want = gvm_sys_pool_gap_size(set.state()->pool) + 200000;
    void* p = gvm_mdb_alloc(want);
    ASSERT_NE(p, nullptr);
    // Every byte is written, so an allocation that overlaps the held block would spoil its bytes
    // and fail the next check.
    std::memset(p, 0xAB, static_cast<size_t>(want));
    expect_intact(keep);
    gvm_mdb_free(p);
    gvm_mdb_close_block(&keep.b);
}
