// The 3D model data on sets written by the map builder: opening and
// closing with selectors, the queries through block type 10 (detail level,
// rectangles, each model once, a full list), model loads through the
// data-set cache (part slots, missing and damaged sets), and the demo
// city's models.
#include "engine/render/3d/model_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/base/mem_pool.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/mdb_state.h"
#include "tests/engine/render/3d/model_fixture.h"

using namespace model_test;

namespace {

// The spot of the first model that boxes() places, so a ring around it meets geometry id 1.
const mapbuild_xy k_here = mapbuild_city_km(0.3, 0.2);

// One box model per geometry id 1..n at k_here plus i * 200 m east, all on
// texture set 7 (one RGB565 part, red by day and blue at night).
mapbuild_model_files boxes(int n) {
    mapbuild_model_files f;
    for (int i = 0; i < n; ++i) {
        const mapbuild_xy p = mapbuild_city_km(0.3 + 0.2 * i, 0.2);
        f.entries.push_back(entry_at(p, 1 + uint32_t(i), 7));
        // Geometry records go in first and in id order, so records[i] belongs to model i + 1. The
        // damage test below picks its victims by that position.
        f.records.push_back(record(1 + uint32_t(i), 1, mapbuild_geometry_bytes(box_mesh(20, 20, 30)), 0, 0, 1));
    }
    // Both records carry set id 7 and part index 1 and differ only in their selector, 0 or 2. In
    // RGB565 the red 0xF0 becomes 30 << 11 = 0xF000 and the blue 0xF0 becomes 30 = 0x001E, which
    // is how the tests tell which one was loaded.
    f.records.push_back(record(7, 3, mapbuild_texture_bytes(plain_texture(2, 8, 8, 0xF0000000)), 1, 0, 1));
    f.records.push_back(record(7, 3, mapbuild_texture_bytes(plain_texture(2, 8, 8, 0x0000F000)), 1, 2, 1));
    return f;
}

std::vector<gvm_3d_model_entry> query(const std::vector<gvm_point>& ring, int32_t max_detail, int32_t capacity,
                                      uint32_t* result) {
    // At least one element, so that data() points at real storage even for a capacity of 0. The
    // count goes in as the capacity and comes back as the number listed, and the vector is cut to
    // that.
    std::vector<gvm_3d_model_entry> out(static_cast<size_t>(std::max(capacity, 1)));
    int32_t count = capacity;
    *result = gvm_3d_query_models(static_cast<int32_t>(ring.size()), ring.data(), max_detail, &count, out.data());
    out.resize(static_cast<size_t>(std::max(count, 0)));
    return out;
}

std::vector<gvm_point> around(mapbuild_xy p, int32_t half) {
    return rect_ring(p.x - half, p.y - half, p.x + half, p.y + half);
}

// Finds the pixels through the record's own pixel_offset and reads 16 bits, so it suits RGB565
// parts only. The slot must hold data: a null pointer is not checked.
uint16_t first_texel(const gvm_3d_part_slot& s) {
    const gvm_3d_texture_record r = gvm_3d_read_texture_record(s.data);
    return gvm_get_u16(s.data + r.pixel_offset);
}

}  // namespace

TEST(ModelData, OpensClosesAndKeepsSelectors) {
    EXPECT_EQ(gvm_3d_open_model_file(0, 0), 205u) << "no data set open";
    {
        // The inner scope ends the life of the bare set before the next one is opened.
        mapdb_test::map_set bare("models_bare");
        ASSERT_EQ(bare.open(), 0);
        EXPECT_EQ(gvm_3d_open_model_file(0, 0), 205u) << "no model table";
        EXPECT_FALSE(gvm_3d_model_file_open());
        // Both selectors at UINT32_MAX are the request to close. It answers 0 whether or not
        // anything was open.
        EXPECT_EQ(gvm_3d_open_model_file(UINT32_MAX, UINT32_MAX), 0u) << "closing while closed";
    }
    model_set s("models_open", boxes(1));
    s.open();
    // This pointer is used to the end of the test, even after gvm_mdb_close, to see that the model
    // fields of the state were cleared.
    gvm_mdb_state* st = gvm_mdb_current_state();
    ASSERT_TRUE(gvm_3d_model_file_open());
    EXPECT_NE(st->models.index_area, nullptr);
    EXPECT_NE(st->models.data_file, nullptr);
    uint8_t* block = st->models.block;
    EXPECT_EQ(gvm_3d_open_model_file(2, 1), 0u);
    EXPECT_EQ(st->models.block, block) << "a second open only sets the selectors";
    EXPECT_EQ(st->models.selector_a, 2u);
    EXPECT_EQ(st->models.selector_b, 1u);
    EXPECT_EQ(gvm_3d_open_model_file(UINT32_MAX, UINT32_MAX), 0u);
    EXPECT_FALSE(gvm_3d_model_file_open());
    EXPECT_EQ(st->models.table, nullptr);
    EXPECT_EQ(gvm_3d_open_model_file(UINT32_MAX, UINT32_MAX), 0u) << "closing twice";
    gvm_3d_loaded_model m{};
    // Geometry 1 and texture set 7 both exist in this data set, so the 205 can only come from the
    // model data being closed.
    const gvm_3d_model_entry e = as_entry(entry_at(k_here, 1, 7));
    EXPECT_EQ(gvm_3d_load_model(&e, &m), 205u);
    // Open again; closing the data set closes the model data first.
    ASSERT_EQ(gvm_3d_open_model_file(0, 0), 0u);
    EXPECT_EQ(gvm_mdb_close(), 0);
    EXPECT_EQ(st->models.block, nullptr);
    EXPECT_EQ(st->models.data_file, nullptr);
}

TEST(ModelData, WithoutTheIndexFileQueriesListNothing) {
    model_set s("models_noindex", boxes(2));
    // Removed before the set is opened, so the opening itself meets the missing file.
    std::filesystem::remove(s.map.file("NAVI3D.BRV"));
    s.open();
    uint32_t r = 0;
    // The ring surrounds the first model and a detail of -1 sets no limit, so only the missing
    // index can empty the list. The result is still 0: nothing to list is not an error.
    EXPECT_TRUE(query(around(k_here, 50000), -1, 10, &r).empty());
    EXPECT_EQ(r, 0u);
    gvm_3d_loaded_model m{};
    // The entry is made by hand instead of coming from a query, which shows that a load needs the
    // ids and not the index.
    const gvm_3d_model_entry e = as_entry(entry_at(k_here, 1, 7));
    ASSERT_EQ(gvm_3d_load_model(&e, &m), 0u) << "the sets still load by id";
    EXPECT_NE(m.geometry, nullptr);
    EXPECT_EQ(gvm_3d_release_model(&m), 0u);
}

// A damaged "NAVI3D.BRV" lists no models and keeps why, naming the file
// and what is wrong with it (navi-maprender --3d drew "models listed 0" and
// ended well); a missing one is no fault of a set without models.
TEST(ModelData, ADamagedIndexFileIsNamedWithItsReason) {
    struct damage {
        const char* what;
        size_t at;  // -1: the file cut to `value` bytes
        uint32_t value;
        const char* problem;
    };
    // Word 0 is the level count and the first level's record starts at byte 4, with its offset at
    // byte 12. 0xFFFFFFF0 there reads as -16 when signed. Cases three and four end in the same
    // reason on purpose: the loop needs such a pair to see that it is not printed again.
    const damage cases[] = {
        {"cut inside its level directory", size_t(-1), 100,
         "NAVI3D.BRV is damaged: it is shorter than its level directory"},
        {"level count 0xffffffff", 0, 0xFFFFFFFF, "NAVI3D.BRV is damaged: its level count is not 0 to 7"},
        {"first level's table past the end", 4 + 12, 0x7FFFFFF0,
         "NAVI3D.BRV is damaged: a level's table runs past its end"},
        {"first level's offset negative", 4 + 8, 0xFFFFFFF0,
         "NAVI3D.BRV is damaged: a level's table runs past its end"},
        {"no level", 0, 0, "NAVI3D.BRV is damaged: it has no table of the models' level"},
    };
    std::string previous;
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        // A new set for each case, so that one damage does not add to the next.
        model_set s("models_bad_index", boxes(2));
        const std::filesystem::path index = s.map.file("NAVI3D.BRV");
        if (d.at == size_t(-1)) {
            std::filesystem::resize_file(index, d.value);
        } else {
            s.map.patch("NAVI3D.BRV", d.at, mapdb_test::le32(d.value));
        }
        // Opens only the map here, not through s.open(), so that the model data is opened inside
        // the stderr capture and its answer is not asserted.
        ASSERT_EQ(s.map.open(), 0);
        ::testing::internal::CaptureStderr();
        gvm_3d_open_model_file(0, 0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(gvm_3d_model_data_problem()), d.problem);
        // Said once for each new reason.
        if (previous != d.problem) {
            EXPECT_NE(said.find(d.problem), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
        previous = d.problem;
        uint32_t r = 0;
        EXPECT_TRUE(query(around(k_here, 50000), -1, 10, &r).empty());
    }
    model_set missing("models_no_index", boxes(2));
    std::filesystem::remove(missing.map.file("NAVI3D.BRV"));
    ASSERT_EQ(missing.map.open(), 0);
    ::testing::internal::CaptureStderr();
    // The reason is kept for the caller to ask for, yet nothing is printed, unlike for a damaged
    // file.
    gvm_3d_open_model_file(0, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "not said";
    EXPECT_EQ(std::string(gvm_3d_model_data_problem()), "NAVI3D.BRV cannot be opened");
    // A good index clears the reason.
    model_set good("models_good_index", boxes(2));
    good.open();
    EXPECT_EQ(std::string(gvm_3d_model_data_problem()), "");
}

TEST(ModelData, QueriesByDetailRectangleAndOnce) {
    mapbuild_model_files f = boxes(3);
    // The detail limit includes its own value: with a limit of 2 the model of detail 2 stays and
    // the one of detail 3 goes.
    f.entries[1].detail = 3;
    f.entries[2].detail = 2;
    // The third model also listed in a neighbouring level-2 parcel.
    int32_t w = 0, h = 0;
    // One cell width east of k_here lies in the next parcel of level 2, whatever the cell size is.
    gvm_mdb_grid_cell_size(2, &w, &h);
    const auto neighbour = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, k_here.x + w, k_here.y));
    f.extra_cells.push_back({neighbour, {f.entries[2]}});
    model_set s("models_query", f);
    s.open();
    const mapbuild_xy far_east = mapbuild_city_km(0.3 + 0.2 * 2 + 0.01, 0.2);
    // Reaches a full cell width past the third model, so the neighbouring parcel is searched too
    // and the second listing of that model is really met.
    const auto ring = rect_ring(k_here.x - 2000, k_here.y - 2000, far_east.x + w, k_here.y + 2000);
    uint32_t r = 0;
    auto all = query(ring, -1, 10, &r);
    EXPECT_EQ(r, 0u);
    // A multiset keeps repeats, so a model listed twice would show as {1, 2, 3, 3}. A plain set
    // would hide it.
    std::multiset<uint32_t> ids;
    for (const auto& e : all) ids.insert(e.geometry_id);
    EXPECT_EQ(ids, (std::multiset<uint32_t>{1, 2, 3})) << "each model once";
    auto low = query(ring, 2, 10, &r);
    std::set<uint32_t> low_ids;
    for (const auto& e : low) low_ids.insert(e.geometry_id);
    EXPECT_EQ(low_ids, (std::set<uint32_t>{1, 3})) << "detail 2 leaves 3 out";
    // A polygon that meets only the first model's rectangle.
    auto one = query(around(k_here, 900), -1, 10, &r);
    // The ring reaches 900 units from the centre and the model's rectangle 1000, so the ring lies
    // inside the rectangle with no corner of it within reach. Such an overlap has to count as a
    // hit.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].geometry_id, 1u);
    EXPECT_EQ(one[0].texture_id, 7u);
    EXPECT_EQ(one[0].x, k_here.x);
    EXPECT_EQ(one[0].x1, k_here.x + 1000);
    // A full list keeps what it holds and answers 208.
    auto two = query(ring, -1, 2, &r);
    EXPECT_EQ(r, 208u);
    EXPECT_EQ(two.size(), 2u);
    // Room for no entry at all is refused as a bad argument with 210; it is not treated as a list
    // that is already full, which would be 208.
    int32_t zero = 0;
    gvm_3d_model_entry out{};
    EXPECT_EQ(gvm_3d_query_models(5, ring.data(), -1, &zero, &out), 210u);
}

TEST(ModelData, LoadsSetsIntoSlotsAndReleasesThem) {
    mapbuild_model_files f = boxes(2);
    // Only the second model gets a second set, so the first one can show the empty values: id 0, a
    // null pointer and size 0.
    f.entries[1].second_id = 40;
    f.records.push_back(record(40, 2, std::vector<uint8_t>(48, 0x5A)));
    model_set s("models_load", f);
    s.open();
    gvm_mdb_state* st = gvm_mdb_current_state();
    gvm_3d_loaded_model m{};
    const gvm_3d_model_entry plain = as_entry(f.entries[0]);
    ASSERT_EQ(gvm_3d_load_model(&plain, &m), 0u);
    EXPECT_EQ(m.geometry_id, 1u);
    EXPECT_EQ(m.second_id, 0u) << "no second set";
    EXPECT_EQ(m.second, nullptr);
    EXPECT_EQ(m.second_size, 0u);
    EXPECT_EQ(m.texture_id, 7u);
    ASSERT_NE(m.geometry, nullptr);
    EXPECT_EQ(gvm_3d_read_geometry_header(m.geometry).vertex_count, 20u);
    EXPECT_EQ(m.part_count, 1u);
    EXPECT_EQ(m.slots[0].index, 1u);
    ASSERT_NE(m.slots[0].data, nullptr);
    EXPECT_EQ(first_texel(m.slots[0]), 0xF000) << "the day part (selector A 0)";
    EXPECT_EQ(st->models.part_count, 1u);
    // A load holds one reference on each set it uses and the release gives it back. The entries
    // must still be found afterwards, with 0 references: releasing a model does not drop its sets
    // from the cache.
    EXPECT_EQ(gvm_mdb_cache_find(st, 1, GVM_KIND_MODEL_DATA1)->refs, 1);
    EXPECT_EQ(gvm_mdb_cache_find(st, 7, GVM_KIND_MODEL_PARTS)->refs, 1);
    EXPECT_EQ(gvm_3d_release_model(&m), 0u);
    EXPECT_EQ(gvm_mdb_cache_find(st, 1, GVM_KIND_MODEL_DATA1)->refs, 0);
    EXPECT_EQ(gvm_mdb_cache_find(st, 7, GVM_KIND_MODEL_PARTS)->refs, 0);

    const gvm_3d_model_entry with_second = as_entry(f.entries[1]);
    ASSERT_EQ(gvm_3d_load_model(&with_second, &m), 0u);
    EXPECT_EQ(m.second_id, 40u);
    ASSERT_EQ(m.second_size, 48u);
    // The last of the 48 bytes, which shows that the set was unpacked to its end.
    EXPECT_EQ(m.second[47], 0x5A);
    EXPECT_EQ(gvm_3d_release_model(&m), 0u);
    EXPECT_EQ(gvm_mdb_cache_find(st, 40, GVM_KIND_MODEL_DATA2)->refs, 0);

    EXPECT_EQ(gvm_3d_load_model(nullptr, &m), 210u);
    gvm_3d_model_entry missing = plain;
    // No record has id 99. The failed load must also leave m.geometry null, although m was filled
    // by the loads before.
    missing.geometry_id = 99;
    EXPECT_EQ(gvm_3d_load_model(&missing, &m), 205u) << "no geometry set";
    EXPECT_EQ(m.geometry, nullptr);
}

TEST(ModelData, ChangedSelectorsReachOnlySetsLoadedAfterwards) {
    mapbuild_model_files f = boxes(2);
    // The second model gets a texture set of its own, which is not in the cache yet when the
    // selectors change. On set 7 it would be given the day part already unpacked.
    f.entries[1].texture_id = 8;
    f.records.push_back(record(8, 3, mapbuild_texture_bytes(plain_texture(2, 8, 8, 0xF0000000)), 1, 0, 1));
    f.records.push_back(record(8, 3, mapbuild_texture_bytes(plain_texture(2, 8, 8, 0x0000F000)), 1, 2, 1));
    model_set s("models_selectors", f);
    s.open();
    gvm_3d_loaded_model m{};
    const gvm_3d_model_entry a = as_entry(f.entries[0]), b = as_entry(f.entries[1]);
    ASSERT_EQ(gvm_3d_load_model(&a, &m), 0u);
    EXPECT_EQ(first_texel(m.slots[0]), 0xF000);
    gvm_3d_release_model(&m);
    // The file is open already, so this only changes the selectors. They choose among the parts
    // when a set is read into the cache, not when a cached set is handed out.
    ASSERT_EQ(gvm_3d_open_model_file(2, 0), 0u);
    ASSERT_EQ(gvm_3d_load_model(&b, &m), 0u);
    EXPECT_EQ(first_texel(m.slots[0]), 0x001E) << "the night part (selector A 2)";
    gvm_3d_release_model(&m);
    ASSERT_EQ(gvm_3d_load_model(&a, &m), 0u);
    EXPECT_EQ(first_texel(m.slots[0]), 0xF000) << "the cached set keeps its parts";
    gvm_3d_release_model(&m);
}

TEST(ModelData, DescriptorsFillTheSlotsOfTheirPartIndices) {
    model_set s("models_slots", boxes(1));
    s.open();
    gvm_mdb_state* st = gvm_mdb_current_state();
    // A texture set of parts 1, 3, 2 (sizes 16, 24, 32) placed in the cache
    // as the loader would lay it out.
    const uint32_t sizes[3] = {16, 24, 32}, index[3] = {1, 3, 2};
    const int32_t total = GVM_MODEL_PARTS_HEADER + 16 + 24 + 32;
    ASSERT_EQ(gvm_mdb_lock(st), 0);
    uint8_t* data = nullptr;
    uint8_t* scratch = nullptr;
    int32_t own = 0;
    gvm_mdb_cache_entry* e = gvm_mdb_cache_insert(st, 7, GVM_KIND_MODEL_PARTS, total, 1, &data, &scratch, &own);
    ASSERT_NE(e, nullptr);
    // With own set, the scratch buffer belongs to the caller and has to go back to the pool.
    // Nothing is unpacked here, so it can go at once.
    if (own) gvm_sys_pool_free(st->pool, scratch, GVM_CACHE_TAG_MODEL_SCRATCH);
    std::fill(data, data + total, uint8_t{0});
    // Word 0 is the number of parts, followed by pairs of index and size, 8 bytes each, from byte
    // 4. For k = 1 that puts index 3 at byte 12 and size 24 at byte 16.
    gvm_put_u32(data, 3);
    for (int k = 0; k < 3; ++k) {
        gvm_put_u32(data + 4 + 8 * k, index[k]);
        gvm_put_u32(data + 8 + 8 * k, sizes[k]);
    }
    e->size = static_cast<uint32_t>(total);
    // The entry is released and the lock given up before the load. The file's own set 7 has a
    // single part, so the three parts expected below prove that the load took the cached set.
    gvm_mdb_cache_release(st, 7, GVM_KIND_MODEL_PARTS);
    gvm_mdb_unlock(st);

    gvm_3d_loaded_model m{};
    const gvm_3d_model_entry a = as_entry(entry_at(k_here, 1, 7));
    ASSERT_EQ(gvm_3d_load_model(&a, &m), 0u);
    EXPECT_EQ(m.part_count, 3u);
    EXPECT_EQ(m.parts, data + GVM_MODEL_PARTS_HEADER);
    EXPECT_EQ(m.parts_size, 72u);
    // A part goes to slot index - 1, whatever its place among the descriptors. Its data follows
    // the descriptor order without gaps: part 1 at 0, part 3 at 16, part 2 at 16 + 24 = 40.
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(m.slots[k].index, k + 1);
    EXPECT_EQ(m.slots[0].data, m.parts);
    EXPECT_EQ(m.slots[0].size, 16u);
    EXPECT_EQ(m.slots[2].data, m.parts + 16) << "part 3 follows part 1";
    EXPECT_EQ(m.slots[2].size, 24u);
    EXPECT_EQ(m.slots[1].data, m.parts + 40) << "part 2 follows part 3";
    EXPECT_EQ(m.slots[1].size, 32u);
    EXPECT_EQ(m.slots[3].data, nullptr);
    gvm_3d_release_model(&m);
}

TEST(ModelData, DamagedRecordsGiveTheirCodesOrLeaveTheirPartsOut) {
    mapbuild_model_files f = boxes(4);
    // Model 1: a geometry set that is not zlib data.
    f.records[0].raw = true;
    // Raw stores the bytes as they are instead of packing them, so the unpacking meets data that
    // is not zlib.
    f.records[0].data = std::vector<uint8_t>(64, 0x33);
    // Model 2: a geometry set that unpacks shorter than its size says.
    f.records[1].unpacked = static_cast<int64_t>(f.records[1].data.size()) + 10;
    // Model 3: texture set 9 whose parts are: 1 good, 2 not zlib, 0 and 33
    // out of range, 3 larger than its size says; model 4: a damaged second set.
    f.entries[2].texture_id = 9;
    auto good = mapbuild_texture_bytes(plain_texture(2, 4, 4, 0x80808000));
    f.records.push_back(record(9, 3, good, 1, 0, 5));
    auto bad = record(9, 3, std::vector<uint8_t>(20, 7), 2);
    bad.raw = true;
    bad.unpacked = 40;
    f.records.push_back(bad);
    // Part indices count from 1 and these two lie just outside both ends of the range 1 to 32.
    f.records.push_back(record(9, 3, good, 0));
    f.records.push_back(record(9, 3, good, 33));
    auto small = record(9, 3, mapbuild_texture_bytes(plain_texture(2, 16, 16, 0x80808000)), 3);
    // A 16 x 16 RGB565 texture has 512 bytes of pixels alone, so the unpacked data cannot fit the
    // 8 bytes announced.
    small.unpacked = 8;
    f.records.push_back(small);
    f.entries[3].second_id = 41;
    auto second = record(41, 2, std::vector<uint8_t>(16, 1));
    second.raw = true;
    f.records.push_back(second);
    model_set s("models_damaged", f);
    s.open();
    gvm_3d_loaded_model m{};
    const gvm_3d_model_entry e1 = as_entry(f.entries[0]), e2 = as_entry(f.entries[1]), e3 = as_entry(f.entries[2]),
                             e4 = as_entry(f.entries[3]);
    // Damage to a geometry set fails the whole load with 209. A damaged texture part only leaves
    // its slot empty, and the load of model 3 below still answers 0.
    EXPECT_EQ(gvm_3d_load_model(&e1, &m), 209u);
    EXPECT_EQ(gvm_3d_load_model(&e2, &m), 209u);
    ASSERT_EQ(gvm_3d_load_model(&e3, &m), 0u);
    EXPECT_EQ(m.part_count, 1u) << "word 0 counts the parts placed";
    ASSERT_NE(m.slots[0].data, nullptr);
    EXPECT_EQ(m.slots[0].size, good.size());
    EXPECT_EQ(m.slots[1].data, nullptr);
    EXPECT_EQ(m.slots[2].data, nullptr);
    gvm_3d_release_model(&m);
    EXPECT_EQ(gvm_3d_load_model(&e4, &m), 209u) << "a damaged second set, said once";
    EXPECT_EQ(m.geometry, nullptr);
    gvm_mdb_state* st = gvm_mdb_current_state();
    // The geometry and texture sets of model 4 are sound and were taken before the load failed.
    // They stay in the cache, but no reference may remain on them, or they would count as in use.
    EXPECT_EQ(gvm_mdb_cache_find(st, 4, GVM_KIND_MODEL_DATA1)->refs, 0) << "the attempt gave its sets back";
    EXPECT_EQ(gvm_mdb_cache_find(st, 7, GVM_KIND_MODEL_PARTS)->refs, 0);
}

// A load into a cold cache inserts the texture and second sets after the
// geometry set, which moves the cache's entries: that attempt gives its sets
// back and the next one takes them again.  The model ends with one reference
// on each set and the cache's own data.
TEST(ModelData, ALoadAfterTheCacheMovedTakesItsSetsAgain) {
    mapbuild_model_files f = boxes(1);
    f.entries[0].second_id = 41;
    f.records.push_back(record(41, 2, mapbuild_geometry_bytes(box_mesh(4, 4, 4))));
    model_set s("models_moved", f);
    s.open();
    gvm_mdb_state* st = gvm_mdb_current_state();
    const gvm_3d_model_entry e = as_entry(f.entries[0]);
    // The load must have to insert the sets itself. If set 7 were cached already, fewer entries
    // would move and the repeated attempt might not be reached.
    ASSERT_EQ(gvm_mdb_cache_find(st, 7, GVM_KIND_MODEL_PARTS), nullptr) << "a cold cache";
    gvm_3d_loaded_model m{};
    ASSERT_EQ(gvm_3d_load_model(&e, &m), 0u);
    // Looked up only after the load, because inserting moves entries and an earlier pointer could
    // be stale. Nothing is inserted from here on, so the three pointers still serve after the
    // release.
    const gvm_mdb_cache_entry* geometry = gvm_mdb_cache_find(st, 1, GVM_KIND_MODEL_DATA1);
    const gvm_mdb_cache_entry* second = gvm_mdb_cache_find(st, 41, GVM_KIND_MODEL_DATA2);
    const gvm_mdb_cache_entry* parts = gvm_mdb_cache_find(st, 7, GVM_KIND_MODEL_PARTS);
    ASSERT_TRUE(geometry && second && parts);
    EXPECT_EQ(geometry->refs, 1);
    EXPECT_EQ(second->refs, 1);
    EXPECT_EQ(parts->refs, 1);
    // The model's pointers are compared with where the entries' data is now. Pointers kept from
    // the abandoned attempt would differ if the data had moved.
    EXPECT_EQ(m.geometry, geometry->data);
    EXPECT_EQ(m.second, second->data);
    EXPECT_EQ(m.parts, parts->data + GVM_MODEL_PARTS_HEADER);
    EXPECT_EQ(st->cache_changes, 0) << "the attempt that was kept saw no move";
    gvm_3d_release_model(&m);
    EXPECT_EQ(geometry->refs + second->refs + parts->refs, 0);
}

TEST(ModelData, TheCityListsItsBuildingsAndLoadsThemAll) {
    const mapbuild_model_files city = mapbuild_city_models();
    EXPECT_GE(city.entries.size(), 350u);
    EXPECT_LE(city.entries.size(), 520u);
    model_set s("models_city", city, 4);
    s.open();
    const auto ring = rect_ring(mapbuild_city_km(-1.4, -1.4).x, mapbuild_city_km(-1.4, -1.4).y,
                                mapbuild_city_km(1.4, 1.4).x, mapbuild_city_km(1.4, 1.4).y);
    uint32_t r = 0;
    // Room for 600 entries, above the 520 checked as the upper bound, so a full list cannot cut
    // the result short.
    const auto all = query(ring, -1, 600, &r);
    ASSERT_EQ(r, 0u);
    EXPECT_EQ(all.size(), city.entries.size());
    std::set<int16_t> details;
    size_t landmark = 0;
    for (const auto& e : all) details.insert(e.detail);
    EXPECT_EQ(details, (std::set<int16_t>{1, 2, 3, 4, 5, 6}));
    gvm_mdb_state* st = gvm_mdb_current_state();
    uint32_t biggest = 0;
    int with_second = 0, with_glass = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        // Each model is released before the next one is loaded, so only one model's sets are held
        // at a time and the small buffer can evict the rest.
        gvm_3d_loaded_model m{};
        ASSERT_EQ(gvm_3d_load_model(&all[k], &m), 0u) << k;
        ASSERT_NE(m.geometry, nullptr);
        const auto h = gvm_3d_read_geometry_header(m.geometry);
        if (h.vertex_count > biggest) {
            biggest = h.vertex_count;
            landmark = k;
        }
        with_second += m.second != nullptr;
        with_glass += m.slots[2].data != nullptr;
        ASSERT_NE(m.slots[0].data, nullptr) << "every building has a facade";
        uint32_t placed = 0;
        for (uint32_t p = 0; p < 3; ++p) {
            // Roof and glass are optional, so empty slots are passed over. Only the facade in slot
            // 0 is required of every building.
            if (!m.slots[p].data) continue;
            ++placed;
            const auto t = gvm_3d_read_texture_record(m.slots[p].data);
            // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95
            // is 64.
            EXPECT_EQ(t.width & (t.width - 1), 0) << "power-of-two sizes";
            EXPECT_EQ(t.format, p == 0 ? 2 : p == 1 ? 0 : 1) << "facade RGB565, roof RGB, glass RGBA";
        }
        // Counted over the first three slots only, so the equality also shows that no part was
        // placed in a later slot.
        EXPECT_EQ(placed, m.part_count);
        ASSERT_EQ(gvm_3d_release_model(&m), 0u);
    }
    EXPECT_GE(biggest, MAPBUILD_CITY_LANDMARK_VERTICES);
    // The model with the most vertices has the lowest detail number, so even a query limited to
    // detail 1 still lists it.
    EXPECT_EQ(all[landmark].detail, 1);
    EXPECT_GT(with_second, 50);
    EXPECT_GT(with_glass, 20);
    // Sets were evicted on the way (a 4 MiB buffer holds a fraction of them),
    // and every entry the loads took was given back.
    for (int32_t i = 0; i < st->cache_count; ++i) EXPECT_LE(st->cache[i].refs, 0) << i;
}
