// Error paths of the block layer's road network: the three sets of block
// type 5 that cannot all be held (retried, then 208), sets that belong to
// different parcels (211), and a link number map with no room during the
// rewrite (208).  Each open that fails holds nothing afterwards.  The
// fixtures are the complete model and patch tables written by the builders.
#include "tests/engine/mapdb/blocks/blocks_fixture.h"

using namespace blocks_test;

namespace {

constexpr int32_t k_road_kinds[3] = {GVM_KIND_NETWORK, GVM_KIND_ROAD_GEOMETRY, GVM_KIND_TOPOLOGY};

// A sample set with zero bytes after its last table, `size` bytes in all.
std::vector<uint8_t> padded(uint32_t id, int32_t kind, size_t size) {
    std::vector<uint8_t> d = sample(id, kind, 7);
    d.resize(size, 0);
    return d;
}

// No entry of the parcel's road sets is still referenced.
void expect_nothing_held(gvm_mdb_state* s, uint32_t id, const char* what) {
    for (const int32_t kind : k_road_kinds)
        if (const gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, id, kind)) {
            EXPECT_EQ(e->refs, 0) << what << kind;
        }
}

// A pool of 600 KB: any two sets of 220 KB fit, three do not.
constexpr size_t k_small_pool = 600u << 10;
constexpr size_t k_big_set = 220u << 10;

}  // namespace

// The complete model with the road sets of one level-1 cell replaced.
mapbuild_model with_road_sets(uint32_t l1, std::vector<uint8_t> geometry, std::vector<uint8_t> network,
                              std::vector<uint8_t> topology) {
    mapbuild_model m = mapbuild_complete_model(0);
    m.classes[1].parcels[l1] = {std::move(geometry), std::move(network), std::move(topology)};
    return m;
}

TEST(BlockErrors, RoadSetsThatCannotBeHeldTogetherGive208AfterTheRetries) {
    const uint32_t l1 = east_level1(0);
    const auto big = [&](size_t room) {
        return with_road_sets(l1, padded(l1, GVM_KIND_ROAD_GEOMETRY, room), padded(l1, GVM_KIND_NETWORK, room),
                              padded(l1, GVM_KIND_TOPOLOGY, room));
    };
    blocks_set set{"triple_room", big(k_big_set), k_small_pool};
    // Each set alone opens.
    gvm_mdb_block b{};
    ASSERT_EQ(gvm_mdb_open_block(l1, GVM_BLOCK_ROADS, &b), 0);
    gvm_mdb_close_block(&b);
    ASSERT_EQ(gvm_mdb_open_block(l1, GVM_BLOCK_NETWORK, &b), 0);
    gvm_mdb_close_block(&b);
    EXPECT_EQ(gvm_mdb_open_block(l1, GVM_BLOCK_ROAD_NETWORK, &b), GVM_MDB_NO_MEMORY);
    EXPECT_EQ(b.data, nullptr) << "the handle holds nothing";
    expect_nothing_held(set.state(), l1, "after 208, kind ");
}

// A damaged set of the three is reported as such after the retries, not as
// no room; the other two are given back.
TEST(BlockErrors, ADamagedRoadSetIsReportedAfterTheRetries) {
    const uint32_t l1 = east_level1(0);
    std::vector<uint8_t> bad = sample(l1, GVM_KIND_TOPOLOGY, 1);
    bad[40] = 0x30;  // 12336 layers
    bad[41] = 0x30;
    blocks_set set{"triple_damaged",
                   with_road_sets(l1, sample(l1, GVM_KIND_ROAD_GEOMETRY, 1), sample(l1, GVM_KIND_NETWORK, 1), bad)};
    gvm_mdb_block b{};
    EXPECT_EQ(gvm_mdb_open_block(l1, GVM_BLOCK_ROAD_NETWORK, &b), GVM_MDB_INDEX_BAD);
    EXPECT_EQ(b.data, nullptr);
    expect_nothing_held(set.state(), l1, "after 211, kind ");
    EXPECT_EQ(gvm_mdb_cache_find(set.state(), l1, GVM_KIND_TOPOLOGY), nullptr) << "the damaged set is not cached";
}

// The network set answered by the level-2 cell from a patch while the other
// two are the level-1 cell's own: the three do not belong together.
TEST(BlockErrors, RoadSetsOfDifferentParcelsGive211) {
    blocks_set set{"triple_parcels", mapbuild_complete_model(0)};
    const uint32_t l1 = east_level1(0);
    set.add_patch("PA00", 1, {plain_patch(east(), GVM_KIND_NETWORK, sample(east(), GVM_KIND_NETWORK, 3))});
    gvm_mdb_block b{};
    EXPECT_EQ(gvm_mdb_open_block(l1, GVM_BLOCK_ROAD_NETWORK, &b), GVM_MDB_INDEX_BAD);
    EXPECT_EQ(b.data, nullptr);
    expect_nothing_held(set.state(), l1, "level-1 sets, kind ");
    expect_nothing_held(set.state(), east(), "level-2 set, kind ");
    // Without the patch the cell's own three sets open.
    blocks_set clean{"triple_clean", mapbuild_complete_model(0)};
    ASSERT_EQ(gvm_mdb_open_block(l1, GVM_BLOCK_ROAD_NETWORK, &b), 0);
    gvm_mdb_close_block(&b);
}

// The link number maps of the levels above come from the patches; one too
// large for the pool ends the open with 208 and gives the sets back.
TEST(BlockErrors, NoRoomForALinkNumberMapGives208) {
    const std::vector<uint32_t> many(200000, 1);  // 800 KB
    {
        blocks_set set{"rewrite_topology", mapbuild_complete_model(0), k_small_pool};
        const uint32_t l1 = east_level1(0);
        set.add_patch("PA00", 1, {plain_patch(east(), GVM_KIND_LINK_MAP, mapbuild_link_map(many))});
        gvm_mdb_block b{};
        EXPECT_EQ(gvm_mdb_open_block(l1, GVM_BLOCK_ROAD_NETWORK, &b), GVM_MDB_NO_MEMORY);
        EXPECT_EQ(b.data, nullptr);
        expect_nothing_held(set.state(), l1, "type 5, kind ");
    }
    {
        blocks_set set{"rewrite_network", mapbuild_complete_model(0), k_small_pool};
        int32_t x0 = 0, y0 = 0;
        gvm_mdb_grid_parcel_rect(centre(), &x0, &y0, nullptr, nullptr);
        set.add_patch("PA00", 1, {plain_patch(parcel(4, x0, y0), GVM_KIND_LINK_MAP, mapbuild_link_map(many))});
        gvm_mdb_block b{};
        EXPECT_EQ(gvm_mdb_open_block(centre(), GVM_BLOCK_NETWORK, &b), GVM_MDB_NO_MEMORY);
        EXPECT_EQ(b.data, nullptr);
        const gvm_mdb_cache_entry* e = gvm_mdb_cache_find(set.state(), centre(), GVM_KIND_NETWORK);
        if (e) {
            EXPECT_EQ(e->refs, 0) << "type 4 gives its set back";
        }
    }
}
