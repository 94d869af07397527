// Patch tables in front of the map file: replacement data sets, the newest
// table winning, class split records for level-1 cells, and the rewrite of
// upper-level link numbers through link number maps.
#include <zlib.h>

#include "tests/engine/mapdb/blocks/blocks_fixture.h"

using namespace blocks_test;

namespace {

patch_record packed_patch(uint32_t id, uint32_t kind, const std::vector<uint8_t>& data) {
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> z(n);
    compress2(z.data(), &n, data.data(), static_cast<uLong>(data.size()), 9);
    z.resize(n);
    return {id, kind, z, static_cast<uint32_t>(data.size())};
}

class BlockPatch : public ::testing::Test {
  protected:
    blocks_set set{"patch", mapbuild_complete_model(0)};
};

}  // namespace

TEST_F(BlockPatch, PatchDataSetReplacesTheMapFilesAndTheNewestTableWins) {
    const std::vector<uint8_t> two = sample(centre(), 0, 2);
    const std::vector<uint8_t> three = sample(centre(), 0, 3);
    set.add_patch("PA01", 1, {plain_patch(centre(), 0, two), plain_patch(centre(), 1, {})});
    gvm_mdb_block b{};
    ASSERT_EQ(gvm_mdb_open_block(centre(), 0, &b), 0);
    EXPECT_EQ(bytes_of(b), two);
    EXPECT_EQ(gvm_mdb_cache_find(set.state(), centre(), 0)->flags & 15u, GVM_CACHE_SRC_PATCH_AB);
    gvm_mdb_close_block(&b);
    // An empty field 1 counts as absent: the map file answers.
    ASSERT_EQ(gvm_mdb_open_block(centre(), 1, &b), 0);
    EXPECT_EQ(bytes_of(b), sample(centre(), 1, 1));
    gvm_mdb_close_block(&b);

    set.add_patch("PC00", 3, {packed_patch(centre(), 2, sample(centre(), 2, 3)), packed_patch(centre(), 6, three)});
    gvm_mdb_block r{};
    ASSERT_EQ(gvm_mdb_open_block(centre(), GVM_BLOCK_ROADS, &r), 0);
    EXPECT_EQ(bytes_of(r), sample(centre(), 2, 3)) << "inflated from the newer table";
    EXPECT_EQ(gvm_mdb_cache_find(set.state(), centre(), 2)->flags & 15u, GVM_CACHE_SRC_PATCH_CD);
    gvm_mdb_close_block(&r);

    // Disabling a class pair hides its tables.
    set.state()->pair_enabled[1] = 0;
    gvm_mdb_cache_give_up(set.state(), gvm_mdb_cache_find(set.state(), centre(), 2));
    ASSERT_EQ(gvm_mdb_open_block(centre(), GVM_BLOCK_ROADS, &r), 0);
    EXPECT_EQ(bytes_of(r), sample(centre(), 2, 1));
    gvm_mdb_close_block(&r);
}

TEST_F(BlockPatch, DamagedPatchDataIsRefused) {
    std::vector<uint8_t> bad = sample(centre(), 0, 2);
    bad[40] = 0x30;  // 12336 layers
    bad[41] = 0x30;
    set.add_patch("PA00", 1, {plain_patch(centre(), 0, bad), {centre(), 1, {1, 2, 3, 4}, 500}});
    gvm_mdb_block b{};
    // The map file's set answers in place of the refused patch.
    ASSERT_EQ(gvm_mdb_open_block(centre(), 0, &b), 0);
    EXPECT_EQ(bytes_of(b), sample(centre(), 0, 1));
    gvm_mdb_close_block(&b);
    ASSERT_EQ(gvm_mdb_open_block(centre(), 1, &b), 0) << "bytes that do not inflate";
    EXPECT_EQ(bytes_of(b), sample(centre(), 1, 1));
    gvm_mdb_close_block(&b);
}

TEST_F(BlockPatch, LinkNumbersOfTheNetworkAreRewrittenOnce) {
    const uint32_t id = centre();
    int32_t x0 = 0, y0 = 0;
    gvm_mdb_grid_parcel_rect(id, &x0, &y0, nullptr, nullptr);
    const uint32_t up = parcel(4, x0, y0);
    // Old link numbers 1..4 become 40, 0xFFFE (-2 as i16), 3 and 41.
    const std::vector<uint8_t> map = mapbuild_link_map({40, 0xFFFE, 3, 41});
    set.add_patch("PA00", 1, {plain_patch(up, 18, map)});
    gvm_mdb_block net{};
    ASSERT_EQ(gvm_mdb_open_block(id, GVM_BLOCK_NETWORK, &net), 0);
    const std::vector<uint8_t> model = sample(id, 3, 1);
    const uint8_t* model_links = model.data() + gvm_get_u32(model.data() + 52);
    // Upper link numbers are 15 bits: -2 sign-extended and shifted leaves 0x7FFE.
    const uint32_t expect[5] = {0, 40, 0x7FFE, 3, 41};
    for (int32_t k = 1; k <= 4; ++k) {
        const uint32_t w = gvm_get_u32(net.link_table + 12 * k);
        EXPECT_EQ(w & 0x1FFFF, gvm_get_u32(model_links + 12 * k) & 0x1FFFF) << k;
        EXPECT_EQ(w >> 17, expect[k]) << k;
    }
    EXPECT_EQ(gvm_get_u32(net.data + 48), GVM_MDB_REWRITE_STAMP);
    const gvm_mdb_cache_entry* m = gvm_mdb_cache_find(set.state(), up, GVM_KIND_LINK_MAP);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(gvm_get_u32(m->data), map.size() / 4) << "word count set by the loader";
    EXPECT_EQ(m->refs, 0);
    const std::vector<uint8_t> once = bytes_of(net);
    gvm_mdb_block again{};
    ASSERT_EQ(gvm_mdb_open_block(id, GVM_BLOCK_NETWORK, &again), 0);
    EXPECT_EQ(bytes_of(again), once) << "the stamp stops a second rewrite";
    gvm_mdb_close_block(&again);
    gvm_mdb_close_block(&net);
}

TEST_F(BlockPatch, TopologyLinkNumbersOfTheUpperLevelsAreRewritten) {
    const uint32_t id = centre();
    int32_t x0 = 0, y0 = 0;
    gvm_mdb_grid_parcel_rect(id, &x0, &y0, nullptr, nullptr);
    set.add_patch("PA00", 1,
                  {plain_patch(parcel(4, x0, y0), 18, mapbuild_link_map({11, 12, 13, 14, 15})),
                   plain_patch(id, 18, mapbuild_link_map({91, 92, 93, 94, 95}))});
    gvm_mdb_block b{};
    ASSERT_EQ(gvm_mdb_open_block(id, GVM_BLOCK_ROAD_NETWORK, &b), 0);
    for (int32_t k = 1; k <= 4; ++k) {
        const uint8_t* t = b.topology_table + 24 * k;
        EXPECT_EQ(gvm_get_u16(t + 8), k) << "level 2 is the parcel itself: kept";
        EXPECT_EQ(gvm_get_u16(t + 12), 10 + k + 1) << "level 4 through its map";
        EXPECT_EQ(gvm_get_u16(t + 14), k + 2) << "no level-5 map";
    }
    gvm_mdb_close_block(&b);
}

TEST_F(BlockPatch, SplitRecordsDecideHowLevelOneCellsAreAnswered) {
    // The patches say the eastern cell is no longer split for roads and hold
    // its level-2 road set: a level-1 request gets that set, keyed by the
    // level-2 parcel.
    const std::vector<uint8_t> whole = sample(east(), 2, 5);
    set.add_patch("PA00", 1, {{east(), 13, {}, 0}, plain_patch(east(), 2, whole)});
    gvm_mdb_block b{};
    ASSERT_EQ(gvm_mdb_open_block(east_level1(5), GVM_BLOCK_ROADS, &b), 0);
    EXPECT_EQ(b.parcel_id, east());
    EXPECT_EQ(bytes_of(b), whole);
    gvm_mdb_close_block(&b);
    // A split record with data sends level-1 requests to the map file's
    // split cell.
    set.add_patch("PA01", 1, {{east(), 13, {1}, 1}});
    ASSERT_EQ(gvm_mdb_open_block(east_level1(0), GVM_BLOCK_ROADS, &b), 0);
    EXPECT_EQ(b.parcel_id, east_level1(0));
    EXPECT_EQ(bytes_of(b), sample(east_level1(0), 2, 1));
    gvm_mdb_close_block(&b);
    int32_t flag = -1;
    EXPECT_EQ(gvm_mdb_road_network_at_level(east_level1(0), &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(gvm_mdb_road_network_at_level(east(), &flag), 0);
    EXPECT_EQ(flag, 0);
}
