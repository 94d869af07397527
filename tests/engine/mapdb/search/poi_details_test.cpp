#include <gtest/gtest.h>

#include "engine/mapdb/search/poi_index.h"
#include "tests/engine/mapdb/search/poi_fixture.h"

namespace {

using poi_test::details_of;
using poi_test::expected;
using poi_test::poi_set;

gvm_srch_result index_result(const mapbuild_poi_place& at) {
    gvm_srch_result r{};
    r.locator_a = at.block;
    r.locator_b = static_cast<uint32_t>(at.record) << 4 | GVM_SRCH_RESULT_POI_INDEX;
    return r;
}

// Every POI of the index and of the map's layers shows what the model holds.
TEST(PoiDetails, EveryPoiFromTheIndexAndTheMap) {
    poi_set set("poi_every");
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q;
    q.district = 110101;
    q.char_index = 1;
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    int32_t with_extra = 0;
    for (size_t i = 0; i < set.pois.size(); ++i) {
        const mapbuild_poi& p = set.pois[i];
        const poi_test::shown from_index = details_of(index_result(set.index.places[i]));
        EXPECT_EQ(from_index, expected(p, from_index.size)) << "index POI " << i;
        const gvm_srch_result m = poi_test::map_result(p);
        ASSERT_EQ(m.id, p.kind) << "map POI " << i << " not found";
        const poi_test::shown from_map = details_of(m);
        EXPECT_EQ(from_map, expected(p, from_map.size)) << "map POI " << i;
        with_extra += p.extra1.empty() ? 0 : 1;
    }
    EXPECT_GT(with_extra, 0);
}

// However the writer cut the chunks into blocks (its own small parts, the
// large blocks of older indexes, one POI a block), every POI reads back
// whole, and no block passes the part size unless one POI alone does.
TEST(PoiDetails, EveryPoiWhateverTheBlockSize) {
    // One chunk of 600 POIs, so that the part size decides the blocks;
    // one POI whose extra texts alone pass the usual part size.
    std::vector<mapbuild_poi> pois = mapbuild_sample_pois(600, poi_test::k_city, poi_test::centre(), 150000, 11);
    for (mapbuild_poi& p : pois) {
        p.kind = pois[0].kind;
        p.district = pois[0].district;
    }
    pois[300].extra1 = std::u16string(2000, u'营');
    pois[300].extra2 = std::u16string(2000, u'业');
    struct row {
        const char* what;
        int32_t part_size;
        int32_t most_blocks;  // at most this many blocks
    } rows[] = {
        {"the writer's part size", GVM_SRCH_BLOCK_PART_SIZE, 600 / 20},
        {"large blocks, 256 POIs each", GVM_SRCH_BLOCK_PART_MAX, 4},
        {"one POI a block", 1, 600},
    };
    for (const row& r : rows) {
        mapbuild_poi_index_options options;
        options.part_size = r.part_size;
        poi_set set("poi_block_size", pois, options, true, false);
        EXPECT_EQ(set.index.part_size, r.part_size) << r.what;
        const std::vector<poi_test::block_sizes> blocks = poi_test::block_table(set.index.bytes);
        EXPECT_LE(static_cast<int32_t>(blocks.size()), r.most_blocks) << r.what;
        for (const poi_test::block_sizes& b : blocks) {
            EXPECT_LE(b.records, GVM_SRCH_BLOCK_RECORDS_MAX) << r.what;
            if (b.records == 1) continue;
            EXPECT_LE(b.names, r.part_size) << r.what;
            EXPECT_LE(b.details, r.part_size) << r.what;
            EXPECT_LE(b.extras, r.part_size) << r.what;
        }
        ASSERT_EQ(set.open_all(), 0);
        gvm_srch_query q;
        q.district = 110101;
        ASSERT_EQ(gvm_srch_open_poi_index(&q), 0) << r.what;
        for (size_t i = 0; i < pois.size(); ++i) {
            const poi_test::shown got = details_of(index_result(set.index.places[i]));
            ASSERT_EQ(got, expected(pois[i], got.size)) << r.what << ", POI " << i;
        }
        gvm_srch_close_index();
    }
}

// The size asked covers the extra texts, which land behind the detail text.
TEST(PoiDetails, ExtraTextsFollowTheDetailText) {
    poi_set set("poi_extra");
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q;
    q.district = 110101;
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    size_t i = 0;
    while (set.pois[i].extra1 != u"营业时间" || !set.pois[i].extra2.empty()) ++i;
    const gvm_srch_result r = index_result(set.index.places[i]);
    const int32_t size = gvm_srch_poi_detail_size(&r);
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    gvm_srch_poi_descriptor d{};
    ASSERT_EQ(gvm_srch_poi_detail(&r, &d, buffer.data(), size), 0);
    EXPECT_EQ(d.extra1_size, 10);
    EXPECT_EQ(d.extra1, buffer.data() + size - 10);
    EXPECT_EQ(poi_test::wide_at(d.extra1, 10), u"营业时间");
    EXPECT_EQ(d.extra2, nullptr);
    // A buffer smaller than the size asked gets nothing.
    gvm_srch_poi_descriptor small{};
    EXPECT_EQ(gvm_srch_poi_detail(&r, &small, buffer.data(), size - 1), GVM_MDB_BAD_ARGUMENT);
    EXPECT_EQ(small.name, nullptr);
}

TEST(PoiDetails, SourcesAndBusy) {
    poi_set set("poi_sources");
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q;
    q.district = 110101;
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    // A road: no details.
    gvm_srch_result road{};
    road.locator_b = GVM_SRCH_RESULT_ROAD;
    gvm_srch_poi_descriptor d{};
    uint8_t buffer[512];
    EXPECT_EQ(gvm_srch_poi_detail_size(&road), -1);
    EXPECT_EQ(gvm_srch_poi_detail(&road, &d, buffer, sizeof buffer), GVM_MDB_INDEX_BAD);
    // A one-character telephone (size 2) is no telephone.
    size_t i = 0;
    while (set.pois[i].phone != "5") ++i;
    const gvm_srch_result r = index_result(set.index.places[i]);
    ASSERT_GT(gvm_srch_poi_detail_size(&r), 0);
    ASSERT_EQ(gvm_srch_poi_detail(&r, &d, buffer, sizeof buffer), 0);
    EXPECT_EQ(d.phone, nullptr);
    EXPECT_EQ(d.phone_size, 0);
    EXPECT_NE(d.name, nullptr);
    // While a search runs: size -1, detail 213.
    gvm_mdb_state* state = gvm_mdb_current_state();
    ASSERT_EQ(gvm_srch_busy_enter(state), 1);
    EXPECT_EQ(gvm_srch_poi_detail_size(&r), -1);
    EXPECT_EQ(gvm_srch_poi_detail(&r, &d, buffer, sizeof buffer), GVM_MDB_NOT_IN_PATCH);
    gvm_srch_busy_leave(state);
    // Locators outside the index or the block.
    for (gvm_srch_result bad : {index_result({0, 0, 0, 0}), index_result({0, 0, 60000, 0}),
                                index_result({0, 0, set.index.places[i].block, 255})}) {
        EXPECT_EQ(gvm_srch_poi_detail_size(&bad), 0);
        EXPECT_EQ(gvm_srch_poi_detail(&bad, &d, buffer, sizeof buffer), GVM_MDB_INDEX_BAD);
    }
    // A map result whose offset is no POI element.
    gvm_srch_result m = poi_test::map_result(set.pois[0]);
    m.locator_b += 4 << 4;
    EXPECT_EQ(gvm_srch_poi_detail_size(&m), 0);
    EXPECT_EQ(gvm_srch_poi_detail(&m, &d, buffer, sizeof buffer), GVM_MDB_INDEX_BAD);
}

// Patch tables: one replaces a chunk (record with block 0) and adds a
// block; its records are read packed or plain.
TEST(PoiDetails, PatchRecordsReplaceChunks) {
    for (bool pack : {true, false}) {
        poi_set set(pack ? "poi_patch_packed" : "poi_patch_plain");
        const mapbuild_poi_place first = set.index.places[0];
        std::vector<mapbuild_poi> replaced;
        for (size_t i = 0; i < set.pois.size() && replaced.size() < 4; ++i)
            if (set.index.places[i].district == first.district && set.index.places[i].kind == first.kind) {
                mapbuild_poi p = set.pois[i];
                p.name += u"新店";
                p.extra1 = u"新开张";
                replaced.push_back(p);
            }
        mapbuild_poi added = set.pois[1];
        added.name = u"新增加油站";
        added.kind = first.kind;
        added.district = first.district;
        ASSERT_EQ(mapbuild_write_poi_patch(
                      set.folder, '/', set.model.name, 3, 'D',
                      {{first.district, first.kind, 0, replaced}, {first.district, first.kind, 1, {added}}}, pack),
                  0);
        ASSERT_EQ(set.open_all(), 0);
        gvm_srch_query q;
        q.district = 110101;
        ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
        gvm_srch_poi_state* s = poi_test::open_index();
        ASSERT_EQ(s->patch_count, 1);
        EXPECT_EQ(s->patches[0].letter, 'D');
        EXPECT_EQ(s->patch_records, 2u);
        EXPECT_EQ(s->province_patched, 1);
        int32_t patched = 0;
        for (int32_t c = 0; c < s->chunk_count; ++c) {
            const gvm_srch_chunk chunk = gvm_srch_chunk_at(s, c);
            const bool want = chunk.district == first.district && chunk.kind == first.kind;
            EXPECT_EQ(chunk.patched, want ? 1 : 0);
            for (int32_t b = 0; b < chunk.block_count; ++b)
                EXPECT_EQ(gvm_srch_block_at(s, static_cast<int32_t>(chunk.first_block) + b).patched, want ? 1 : 0);
            patched += want ? 1 : 0;
        }
        EXPECT_EQ(patched, 1);
        // Details of patch records.
        for (uint32_t block : {0u, 1u}) {
            const auto& pois = block == 0 ? replaced : std::vector<mapbuild_poi>{added};
            for (size_t k = 0; k < pois.size(); ++k) {
                gvm_srch_result r{};
                r.id = first.kind;
                r.district = first.district;
                r.locator_a = block;
                r.locator_b = static_cast<uint32_t>(k) << 4 | GVM_SRCH_RESULT_POI_INDEX;
                r.patch_word = GVM_SRCH_SOURCE_PATCH;  // table 0
                const poi_test::shown got = details_of(r);
                EXPECT_EQ(got, expected(pois[k], got.size)) << "block " << block << " POI " << k;
            }
        }
        // Disabled class pair C/D: the table is passed over.
        gvm_srch_close_index();
        gvm_mdb_current_state()->pair_enabled[1] = 0;
        ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
        EXPECT_EQ(gvm_srch_chunk_at(poi_test::open_index(), 0).patched, 0);
        EXPECT_EQ(poi_test::open_index()->province_patched, 0);
        gvm_srch_close_index();
    }
}

// A province with patch tables and no index file opens; its patch records
// give details.
TEST(PoiDetails, PatchTablesWithoutAnIndexFile) {
    const auto pois = mapbuild_sample_pois(3, 120100, poi_test::centre(), 1000, 9);
    poi_set set("poi_patch_only");
    ASSERT_EQ(mapbuild_write_poi_patch(set.folder, '/', set.model.name, 0, 'B', {{120101, 1101, 0, pois}}, true), 0);
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q;
    q.district = 120101;
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    gvm_srch_poi_state* s = poi_test::open_index();
    EXPECT_EQ(s->chunk_count, 0);
    EXPECT_EQ(gvm_mdb_current_state()->search_file, nullptr);
    EXPECT_EQ(s->province_patched, 1);
    gvm_srch_result r{};
    r.id = 1101;
    r.district = 120101;
    r.locator_b = 2 << 4 | GVM_SRCH_RESULT_POI_INDEX;
    r.patch_word = GVM_SRCH_SOURCE_PATCH;
    const poi_test::shown got = details_of(r);
    EXPECT_EQ(got, expected(pois[2], got.size));
    // No such record: nothing loads.
    r.locator_a = 7;
    EXPECT_EQ(gvm_srch_poi_detail_size(&r), 0);
    EXPECT_EQ(gvm_srch_patch_tag(0, 120101, 1101, 7), 7u);
    EXPECT_EQ(gvm_srch_patch_tag(1, 0, 0, 0x1FF), 0x400401FFu);
}

}  // namespace
