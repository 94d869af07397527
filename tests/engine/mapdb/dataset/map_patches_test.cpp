// Map patches: naming, discovery, newest-first precedence, class split
// records, reading patch data sets, and the per-province file names and mask.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/map_patches.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/mapdb_fixture.h"
#include "engine/mapdb/tables/table_store.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/tablebuild/lib/patch_build.h"

namespace {

using mapdb_test::map_set;

TEST(MapPatchNames, DecimalFormatting) {
    struct dec_case {
        int32_t number, width;
        const char* text;
    };
    for (const auto& c : {dec_case{7, 2, "07"}, dec_case{123, 2, "23"}, dec_case{-5, 3, "-05"}, dec_case{0, 2, "00"},
                          dec_case{42, 0, ""}, dec_case{-2147483647 - 1, 4, "-648"}}) {
        char buf[24];
        std::memset(buf, 'x', sizeof buf);
        char* end = gvm_mdb_format_decimal(c.number, c.width, buf);
        EXPECT_STREQ(buf, c.text) << c.number << "," << c.width;
        EXPECT_EQ(end, buf + c.width);
    }
}

TEST(MapPatchNames, TableAndProvinceFileNames) {
    char out[256];
    const char c = 'C';
    int32_t n = gvm_mdb_patch_table_name("/data", '/', "ABCDEFGHIJKLMNOP", 3, &c, out, sizeof out);
    EXPECT_STREQ(out, "/data/PATCHES/ABCH_03C");
    EXPECT_EQ(n, int32_t(std::strlen(out)));
    EXPECT_EQ(tablebuild::patch_table_path("/data", '/', "ABCDEFGHIJKLMNOP", 3, 'C'), out);
    const char a = 'A';
    gvm_mdb_patch_table_name("\\Card", '\\', "DEMO", 12, &a, out, sizeof out);
    EXPECT_STREQ(out, "\\Card\\PATCHES\\DEMO_12A");
    // A name that is not one plain path component, and a short buffer.
    EXPECT_EQ(gvm_mdb_patch_table_name("/data", '/', "../../etc", 0, &a, out, sizeof out), -1);
    EXPECT_EQ(gvm_mdb_patch_table_name("/data", '/', "DE/MO", 0, &a, out, sizeof out), -1);
    EXPECT_EQ(gvm_mdb_patch_table_name("/data", '/', "DEMO", 0, &a, out, 10), -1);

    struct prov_case {
        int32_t code, crossings;
        const char* name;
    };
    for (const auto& p : {prov_case{110000, 0, "POI11.BRV"}, prov_case{0, 0, "POI00.BRV"},
                          prov_case{650000, 1, "RDCRS65.BRV"}, prov_case{1234567, 0, "POI23.BRV"}}) {
        char name[16];
        EXPECT_EQ(gvm_mdb_province_file_name(p.code, name, sizeof name, p.crossings), int32_t(std::strlen(p.name)));
        EXPECT_STREQ(name, p.name);
    }
}

// A data set with patch tables; the tables are written before it opens.
class PatchedSet : public ::testing::Test {
  protected:
    PatchedSet() : set("patches") {}
    void write(int number, char letter, const std::vector<tablebuild::patch_record>& recs) {
        ASSERT_EQ(tablebuild::write_patch_table(set.folder, '/', set.model.name, number, letter, recs), 0);
    }
    void open() {
        ASSERT_EQ(set.open(), 0);
        auto ctx = set.context();
        std::string poi = set.folder + "/POI_DATA";
        ctx.data_folder = poi.c_str();
        ASSERT_EQ(gvm_mdb_open_extra_data(&ctx), 0);
        state = gvm_mdb_current_state();
        ASSERT_NE(state, nullptr);
    }
    // A data set as the program gets it: through the block cache's loader,
    // which reads the patches first.  The entry is given up afterwards, so
    // the next read loads again.
    std::vector<uint8_t> read(uint32_t parcel, uint32_t kind, int32_t* rc, uint32_t* source = nullptr) {
        gvm_mdb_cache_entry* e = nullptr;
        *rc = gvm_mdb_cache_load(state, parcel, static_cast<int32_t>(kind), &e);
        if (*rc || !e) return {};
        std::vector<uint8_t> data(e->data, e->data + e->size);
        if (source) *source = e->flags & 15u;
        gvm_mdb_cache_release(state, parcel, static_cast<int32_t>(kind));
        gvm_mdb_cache_give_up(state, e);
        return data;
    }
    // A level-2 parcel far from the demo set, which the map file knows nothing of.
    uint32_t far_parcel() const {
        return uint32_t(gvm_mdb_grid_parcel_id(2, set.model.default_x + 4500000, set.model.default_y));
    }
    map_set set;
    gvm_mdb_state* state = nullptr;
};

std::vector<uint8_t> sample(uint32_t parcel, int32_t kind, uint32_t seed) {
    return mapbuild_data_set_bytes(mapbuild_sample_data_set(parcel, kind, seed));
}

std::vector<uint8_t> bytes(const std::string& s, size_t repeat = 1) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < repeat; ++i) v.insert(v.end(), s.begin(), s.end());
    return v;
}

TEST_F(PatchedSet, NewestTableWinsThroughTheLoader) {
    const uint32_t parcel = far_parcel();
    const std::vector<uint8_t> old_roads = sample(parcel, 2, 1), new_roads = sample(parcel, 2, 2);
    const std::vector<uint8_t> network = sample(parcel, 3, 1), pois = sample(parcel, 6, 1);
    // A01 and C00 both hold {parcel, 2}; C00 is listed later, so it is newer.
    write(1, 'A', {{parcel, 2, old_roads}, {parcel, 3, network}, {parcel, 6, pois}});
    write(0, 'C', {{parcel, 2, new_roads}, {parcel, 6, {}}});
    open();
    ASSERT_EQ(gvm_mdb_patch_count(), 2);
    char name[8];
    EXPECT_EQ(gvm_mdb_patch_name(0, name), 0);
    EXPECT_STREQ(name, "C0");

    int32_t rc = 0;
    uint32_t source = 0;
    EXPECT_EQ(read(parcel, 2, &rc, &source), new_roads);  // compressed in the table
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(source, 2u) << "class C";
    EXPECT_EQ(read(parcel, 3, &rc, &source), network);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(source, 1u) << "class A";
    // An empty field 1 counts as absent: the older table's record serves.
    EXPECT_EQ(read(parcel, 6, &rc), pois);
    // Neither the patches nor the map file hold kind 0 of this parcel.
    read(parcel, 0, &rc);
    EXPECT_EQ(rc, GVM_MDB_ABSENT);
    gvm_mdb_patch_hit hit{};
    EXPECT_EQ(gvm_mdb_patch_find(state, parcel, 0, &hit), GVM_MDB_NOT_IN_PATCH);
    EXPECT_GT(gvm_mdb_patch_record_size(state, parcel, 3), 0u) << "the stored (compressed) size";
    EXPECT_LT(gvm_mdb_patch_record_size(state, parcel, 3), uint32_t(network.size()));
    EXPECT_EQ(gvm_mdb_patch_record_size(state, parcel, 5), 0u);

    // With the C/D pair disabled, A01 is the one that answers.
    state->pair_enabled[1] = 0;
    EXPECT_EQ(read(parcel, 2, &rc, &source), old_roads);
    EXPECT_EQ(source, 1u);
    state->pair_enabled[1] = 1;
}

TEST_F(PatchedSet, ClassSplitRecordsOfLevelOneAndTwoCells) {
    // A level-1 parcel and the level-2 parcel at its lower-left corner.
    const int32_t x = 116 * 3600000 + 123456, y = 39 * 3600000 + 654321;
    uint32_t p1 = uint32_t(gvm_mdb_grid_parcel_id(1, x, y));
    int32_t x0, y0, x1, y1;
    ASSERT_EQ(gvm_mdb_grid_parcel_rect(p1, &x0, &y0, &x1, &y1), 1);  // its level
    uint32_t p2 = uint32_t(gvm_mdb_grid_parcel_id(2, x0, y0));
    write(0, 'A', {{p2, 13, bytes("s")}, {p2, 17, bytes("s")}});
    write(0, 'E', {{p2, 17, {}}});  // newer: class 0 no longer split
    open();
    EXPECT_EQ(gvm_mdb_patch_split_record(state, p1, 1), 1);
    EXPECT_EQ(gvm_mdb_patch_split_record(state, p2, 1), 1);
    EXPECT_EQ(gvm_mdb_patch_split_record(state, p1, 0), 0);
    int32_t split = 7;
    EXPECT_EQ(gvm_mdb_patch_class_split(state, p1, 0, &split), 1);  // held, says not split
    EXPECT_EQ(split, 0);
    EXPECT_EQ(gvm_mdb_patch_class_split(state, p1, 2, &split), 0);  // no record at all
    // Parcels on other levels have no split records.
    uint32_t p3 = uint32_t(gvm_mdb_grid_parcel_id(3, x, y));
    EXPECT_EQ(gvm_mdb_patch_split_record(state, p3, 1), 0);
}

// Class split records in the patches decide level-1 parcel lists before the
// parcel index does (the demo set's east cell is split in the index, its
// home cell is not).
TEST_F(PatchedSet, SplitRecordsDecideLevelOneLists) {
    const int32_t cx = set.model.default_x, cy = set.model.default_y;
    const uint32_t east = uint32_t(gvm_mdb_grid_parcel_id(2, cx + 450000, cy));
    const uint32_t home = uint32_t(gvm_mdb_grid_parcel_id(2, cx, cy));
    write(0, 'A', {{east, 13, {}}, {home, 13, bytes("split")}, {east, 17, bytes("split")}});
    open();
    int32_t ex = 0, ey = 0, hx = 0, hy = 0;
    gvm_mdb_grid_parcel_rect(east, &ex, &ey, nullptr, nullptr);
    gvm_mdb_grid_parcel_rect(home, &hx, &hy, nullptr, nullptr);
    uint32_t list[8];
    struct list_case {
        int32_t data_class, x, y;
        uint32_t want;
    };
    const list_case cases[] = {
        {1, ex + 5, ey + 5, east},                                         // patches: not split
        {1, hx + 5, hy + 5, uint32_t(gvm_mdb_grid_parcel_id(1, hx, hy))},  // patches: split
        {0, ex + 5, ey + 5, uint32_t(gvm_mdb_grid_parcel_id(1, ex, ey))},  // class 0 split by patch
        {2, ex + 5, ey + 5, uint32_t(gvm_mdb_grid_parcel_id(1, ex, ey))},  // no record: the index
    };
    for (const auto& c : cases) {
        int32_t n = 8;
        ASSERT_EQ(gvm_mdb_parcels_in_rect(c.data_class, 1, c.x, c.y, c.x, c.y, &n, list), 1) << c.data_class;
        EXPECT_EQ(list[0], c.want) << "class " << c.data_class;
    }
}

TEST_F(PatchedSet, RenamedCopiesOfNamedClassesAreNotListed) {
    write(2, 'C', {{1, 2, bytes("x")}});
    write(4, 'A', {{1, 2, bytes("y")}});
    // Copy C02 to C05 and A04 to A06: the class C copy keeps its stored
    // name (…_02C), which does not occur in its new path.
    auto base = std::filesystem::path(set.folder) / "PATCHES";
    for (auto [from, to] : {std::pair{"DEMO_02C", "DEMO_05C"}, std::pair{"DEMO_04A", "DEMO_06A"}})
        for (const char* ext : {".TQX", ".TQD"})
            std::filesystem::copy_file(base / (std::string(from) + ext), base / (std::string(to) + ext));
    gvm_mdb_patch_entry list[8] = {};
    ASSERT_EQ(gvm_mdb_patch_discover(set.folder.c_str(), '/', list, 8, 0), 3);
    EXPECT_EQ(list[0].letter, 'A');
    EXPECT_EQ(list[0].number, 4);
    EXPECT_EQ(list[1].number, 6);
    EXPECT_EQ(list[2].letter, 'C');
    EXPECT_EQ(list[2].number, 2);
    EXPECT_EQ(list[2].class_index, 3);
    EXPECT_GT(list[2].work_size, 0);
    // The B/D/F variant finds none of them; a folder without a map file gives -1.
    EXPECT_EQ(gvm_mdb_patch_discover(set.folder.c_str(), '/', list, 8, 1), 0);
    EXPECT_EQ(gvm_mdb_patch_discover((set.folder + "/none").c_str(), '/', list, 8, 0), -1);
    // At most `max` tables.
    EXPECT_EQ(gvm_mdb_patch_discover(set.folder.c_str(), '/', list, 2, 0), 2);
}

// Damaged patch data is 209 from the patch step: link number maps, which
// only the patches hold, report it; a data set the map file also holds is
// then read from the map file.
TEST_F(PatchedSet, DamagedPatchDataFailsWith209) {
    const uint32_t parcel = far_parcel();
    const uint32_t home = uint32_t(gvm_mdb_grid_parcel_id(2, set.model.default_x, set.model.default_y));
    write(0, 'A', {{parcel, 18, bytes("compress me ", 40)}, {home, 0, sample(home, 0, 9)}});
    // Damage the compressed values in the data file (after its first page).
    auto tqd = tablebuild::patch_table_path(set.folder, '/', set.model.name, 0, 'A') + ".TQD";
    auto data = mapdb_test::read_file(tqd);
    ASSERT_GT(data.size(), 4096u + 8);
    for (size_t i = 4096 + 2; i < data.size(); ++i) data[i] ^= 0x5A;
    mapdb_test::write_file(tqd, data);
    open();
    int32_t rc = 0;
    read(parcel, 18, &rc);
    EXPECT_EQ(rc, GVM_MDB_INFLATE_FAILED);
    uint32_t source = 99;
    EXPECT_EQ(read(home, 0, &rc, &source), set.model.classes[0].parcels.at(home)[0]);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(source, uint32_t(GVM_CACHE_SRC_MAP));
}

// Eight tables whose working areas would leave the pool under its minimum:
// the newest that fit are kept and the map opens; a table whose header asks
// for more than its shape needs is not listed at all.
TEST_F(PatchedSet, TablesThatWouldCrowdOutThePoolAreDropped) {
    const uint32_t parcel = far_parcel();
    for (int n = 0; n < 8; ++n) write(n, 'A', {{parcel, 2, sample(parcel, 2, uint32_t(n + 1))}});
    gvm_mdb_patch_entry list[8] = {};
    ASSERT_EQ(gvm_mdb_patch_discover(set.folder.c_str(), '/', list, 8, 0), 8);
    const size_t area = (size_t(list[0].work_size) + 15) / 16 * 16;
    gvm_mdb_context ctx = set.context();
    ctx.map_buffer_size = gvm_mdb_fixed_size() + 524288 + 2 * area + 64;
    ASSERT_EQ(gvm_mdb_open(&ctx), 0) << "not 210: the map itself fits";
    state = gvm_mdb_current_state();
    ASSERT_EQ(gvm_mdb_patch_count(), 2);
    EXPECT_EQ(state->patches[0].number, 6);
    EXPECT_EQ(state->patches[1].number, 7);
    EXPECT_GE(state->pool_size, 524288u);
    ASSERT_EQ(gvm_mdb_open_extra_data(&ctx), 0);
    int32_t rc = 0;
    EXPECT_EQ(read(parcel, 2, &rc), sample(parcel, 2, 8)) << "the newest table answers";

    // A header asking for 8 MB of working area.
    auto tqx = mapdb_test::read_file(tablebuild::patch_table_path(set.folder, '/', set.model.name, 7, 'A') + ".TQX");
    const uint32_t big = 8u << 20;
    std::memcpy(tqx.data() + 72, &big, 4);
    mapdb_test::write_file(tablebuild::patch_table_path(set.folder, '/', set.model.name, 7, 'A') + ".TQX", tqx);
    EXPECT_EQ(gvm_mdb_patch_discover(set.folder.c_str(), '/', list, 8, 0), 7);
}

// A listed table that does not open (its data file is gone) is passed over:
// the older table answers.
TEST_F(PatchedSet, ATableThatFailsToOpenIsPassedOver) {
    const uint32_t parcel = far_parcel();
    write(0, 'A', {{parcel, 2, sample(parcel, 2, 1)}});
    write(1, 'A', {{parcel, 2, sample(parcel, 2, 2)}});
    std::filesystem::remove(tablebuild::patch_table_path(set.folder, '/', set.model.name, 1, 'A') + ".TQD");
    open();
    EXPECT_EQ(gvm_mdb_patch_count(), 2);
    int32_t rc = 0;
    EXPECT_EQ(read(parcel, 2, &rc), sample(parcel, 2, 1));
    EXPECT_EQ(rc, 0);
}

// The map file and the patch tables written in another letter case than
// any of the five forms the opener tries are still found.
TEST_F(PatchedSet, NamesInAnotherLetterCaseAreFound) {
    const uint32_t parcel = far_parcel();
    write(0, 'A', {{parcel, 2, sample(parcel, 2, 4)}});
    const std::filesystem::path dir(set.folder);
    std::filesystem::rename(dir / "NAVIMAP.BRV", dir / "Navimap.Brv");
    std::filesystem::rename(dir / "PATCHES", dir / "Patches");
    for (const char* ext : {".TQX", ".TQD"})
        std::filesystem::rename(dir / "Patches" / (std::string("DEMO_00A") + ext),
                                dir / "Patches" / (std::string("Demo_00a") + ext));
    open();
    EXPECT_EQ(gvm_mdb_patch_count(), 1);
    int32_t rc = 0;
    EXPECT_EQ(read(parcel, 2, &rc), sample(parcel, 2, 4));
    EXPECT_EQ(rc, 0);
}

TEST_F(PatchedSet, NoPatchesFolderListsNothing) {
    open();
    EXPECT_EQ(gvm_mdb_patch_count(), 0);
    gvm_mdb_patch_hit hit{};
    EXPECT_EQ(gvm_mdb_patch_find(state, 1, 1, &hit), GVM_MDB_NOT_IN_PATCH);
    EXPECT_EQ(gvm_mdb_patch_split_record(state, 1, 1), 0);
}

}  // namespace

namespace {

// Province records (level 1) at the front of the district file; their
// "POI%s.BRV" or "RDCRS%s.BRV" in the POI_DATA folder sets their bit.
struct province_case {
    const char* what;
    std::vector<mapbuild_category> districts;
    std::vector<std::string> files;
    uint32_t mask0, mask1;
};

std::vector<mapbuild_category> provinces(uint32_t count) {
    std::vector<mapbuild_category> v;
    for (uint32_t p = 1; p <= count; ++p) v.push_back({p * 10000, 0, 1, u"省"});
    return v;
}

std::vector<std::string> poi_files(uint32_t count) {
    std::vector<std::string> v;
    for (uint32_t p = 1; p <= count; ++p) {
        char name[16];
        std::snprintf(name, sizeof name, "POI%02u.BRV", p);
        v.push_back(name);
    }
    return v;
}

TEST(ProvinceFileMask, BitsForProvincesWithFiles) {
    const province_case cases[] = {
        {"provinces end at the first record of another level",
         {{110000, 0, 1, u"北京"},
          {120000, 0, 1, u"天津"},
          {130000, 0, 1, u"河北"},
          {110100, 110000, 2, u"市辖区"},
          {150000, 0, 1, u"内蒙古"}},
         {"POI11.BRV", "RDCRS12.BRV", "POI15.BRV"},
         0x3,
         0},
        {"64 bits; the 65th province gets none", provinces(66), poi_files(66), 0xFFFFFFFF, 0xFFFFFFFF},
        {"second word", provinces(40), {"RDCRS33.BRV", "POI40.BRV"}, 0, (1u << 0) | (1u << 7)},
    };
    for (const auto& c : cases) {
        mapbuild_model m = mapbuild_demo_model();
        m.districts = c.districts;
        map_set set("province", m);
        std::filesystem::create_directories(set.dir / "POI_DATA");
        for (const auto& f : c.files) mapdb_test::write_file(set.dir / "POI_DATA" / f, {1, 2, 3});
        ASSERT_EQ(set.open(), 0);
        auto ctx = set.context();
        std::string poi = set.folder + "/POI_DATA";
        ctx.data_folder = poi.c_str();
        ASSERT_EQ(gvm_mdb_open_extra_data(&ctx), 0);
        gvm_mdb_state* s = gvm_mdb_current_state();
        EXPECT_EQ(s->province_mask[0], c.mask0) << c.what;
        EXPECT_EQ(s->province_mask[1], c.mask1) << c.what;
        // Built once: a second stage later leaves it as it is.
        s->province_mask[0] ^= 0x80000000u;
        uint32_t kept = s->province_mask[0];
        gvm_mdb_province_file_mask(s);
        if (kept || s->province_mask[1]) {
            EXPECT_EQ(s->province_mask[0], kept);
        }
    }
}

}  // namespace
