#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/mapdb/search/poi_index.h"
#include "tests/engine/mapdb/search/poi_fixture.h"

namespace {

using poi_test::poi_set;

gvm_srch_query query_for(uint32_t district, int32_t max_hits = 200, uint8_t chars = 1) {
    gvm_srch_query q;
    q.district = district;
    q.max_hits = max_hits;
    q.char_index = chars;
    return q;
}

// Open codes: the slot, the maximum, files and memory.
TEST(PoiIndex, OpenCodes) {
    poi_set set("poi_open");
    ASSERT_EQ(set.open_all(), 0);
    struct row {
        const char* what;
        uint32_t district;
        int32_t max_hits;
        int32_t want;
    } rows[] = {
        {"no hits wanted", 110101, 0, GVM_MDB_BAD_ARGUMENT},
        {"no hits wanted, no file either", 990101, 0, GVM_MDB_BAD_ARGUMENT},
        {"province without index or patches", 120101, 10, GVM_MDB_ABSENT},
        {"the province's index", 110101, 10, GVM_MDB_OK},
    };
    for (const row& r : rows) {
        gvm_srch_query q = query_for(r.district, r.max_hits);
        EXPECT_EQ(gvm_srch_open_poi_index(&q), r.want) << r.what;
    }
    gvm_mdb_state* state = gvm_mdb_current_state();
    EXPECT_EQ(state->search_kind, GVM_SRCH_INDEX_POI);
    gvm_srch_query again = query_for(110101);
    EXPECT_EQ(gvm_srch_open_poi_index(&again), GVM_MDB_INDEX_BAD) << "a second open";
    EXPECT_EQ(gvm_srch_close_index(), 0);
    EXPECT_EQ(state->search_kind, GVM_SRCH_INDEX_NONE);
    EXPECT_EQ(state->search_file, nullptr);
    EXPECT_EQ(state->search_memory, nullptr);
    EXPECT_EQ(gvm_srch_open_poi_index(&again), 0) << "open after close";
    // Closing the data set closes the slot too.
    EXPECT_EQ(gvm_mdb_close(), 0);
    EXPECT_EQ(state->search_memory, nullptr);
    EXPECT_EQ(state->search_kind, GVM_SRCH_INDEX_NONE);
}

TEST(PoiIndex, ShortMemoryDropsTheCharacterIndexThenRefuses) {
    poi_set set("poi_memory");
    gvm_srch_poi_state* s = nullptr;
    {
        ASSERT_EQ(set.open_all(), 0);
        gvm_srch_query q = query_for(110101);
        ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
        s = poi_test::open_index();
        ASSERT_NE(s->char_table, nullptr) << "room enough: the character index is loaded";
        EXPECT_EQ(q.char_index, 1);
        EXPECT_EQ(s->lists[1].posting_capacity, set.index.posting_capacity);
        gvm_srch_close_index();
    }
    {
        // 600 KB: room for an index of 600 hits, not for its 256 KB character table beside.
        ASSERT_EQ(set.open_all(600 << 10), 0);
        gvm_srch_query q = query_for(110101, 600);
        ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
        EXPECT_EQ(q.char_index, 0) << "the caller's query shows the flag cleared";
        EXPECT_EQ(poi_test::open_index()->char_table, nullptr);
        gvm_srch_close_index();
    }
    {
        ASSERT_EQ(set.open_all(600 << 10), 0);
        gvm_srch_query q = query_for(110101, 4000);  // 4000 hits of 444 bytes: too many
        EXPECT_EQ(gvm_srch_open_poi_index(&q), GVM_MDB_NO_MEMORY);
        EXPECT_EQ(gvm_mdb_current_state()->search_file, nullptr);
        EXPECT_EQ(gvm_mdb_current_state()->search_kind, 0);
    }
}

// The file must be listed in the map's file table with its check value.  A
// file that is there and fails the check is damaged (211, with a line on
// stderr naming it), never taken as absent: with a patch table present a
// search over the patches alone would answer "complete".
TEST(PoiIndex, UnlistedOrChangedFilesAreRefusedAsDamaged) {
    struct row {
        const char* what;
        bool listed;
        bool changed;
        bool patch;
    } rows[] = {
        {"unlisted", false, false, false},
        {"unlisted, a patch table present", false, false, true},
        {"changed", true, true, false},
        {"changed, a patch table present", true, true, true},
    };
    const auto pois = mapbuild_sample_pois(50, poi_test::k_city, poi_test::centre(), 1000, 3);
    for (const row& r : rows) {
        poi_set set("poi_refused", pois, {}, r.listed);
        if (r.changed) {
            auto bytes = mapdb_test::read_file(set.index_path());
            bytes[10] ^= 0x55;  // inside the title, which the check value samples
            mapdb_test::write_file(set.index_path(), bytes);
        }
        if (r.patch) {
            mapbuild_poi p = pois[0];
            ASSERT_EQ(
                mapbuild_write_poi_patch(set.folder, '/', set.model.name, 0, 'B', {{p.district, p.kind, 0, {p}}}, true),
                0);
        }
        ASSERT_EQ(set.open_all(), 0);
        gvm_srch_query q = query_for(110101);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(gvm_srch_open_poi_index(&q), GVM_MDB_INDEX_BAD) << r.what;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("the POI index POI11.BRV is damaged: fails its check value"), std::string::npos)
            << r.what << ": " << said;
        EXPECT_EQ(gvm_mdb_current_state()->search_kind, GVM_SRCH_INDEX_NONE) << r.what;
    }
    // Without the file the patch tables alone are searched.
    poi_set set("poi_patch_only", pois, {}, true);
    std::filesystem::remove(set.index_path());
    mapbuild_poi p = pois[0];
    ASSERT_EQ(mapbuild_write_poi_patch(set.folder, '/', set.model.name, 0, 'B', {{p.district, p.kind, 0, {p}}}, true),
              0);
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q = query_for(110101);
    EXPECT_EQ(gvm_srch_open_poi_index(&q), GVM_MDB_OK);
    gvm_srch_close_index();
}

// Header counts that the file cannot hold are refused before anything is
// sized from them (the check value is rewritten to match).
TEST(PoiIndex, InconsistentHeadersAreRefused) {
    struct row {
        const char* what;
        size_t at;
        uint32_t value;
        int32_t want;
    } rows[] = {
        {"negative chunk count", 72, 0xFFFFFFFFu, GVM_MDB_INDEX_BAD},
        {"chunk directory past the end", 68, 0x7FFFFF00u, GVM_MDB_INDEX_BAD},
        {"block table past the end", 80, 0x00FFFFFFu, GVM_MDB_INDEX_BAD},
        {"huge size terms", 84, 0xFFFFFFF0u, GVM_MDB_INDEX_BAD},
        {"block table inside the header", GVM_SRCH_HDR_BLOCKS_AT, 16, GVM_MDB_INDEX_BAD},
        {"chunk directory inside the header", GVM_SRCH_HDR_CHUNKS_AT, 0, GVM_MDB_INDEX_BAD},
    };
    const auto pois = mapbuild_sample_pois(80, poi_test::k_city, poi_test::centre(), 1000, 4);
    for (const row& r : rows) {
        auto built = poi_test::build(pois, {}, false, false);
        auto& bytes = built.index.bytes;
        for (int k = 0; k < 4; ++k) bytes[r.at + k] = static_cast<uint8_t>(r.value >> (8 * k));
        built.model.province_files[mapbuild_poi_file_name(poi_test::k_city)] = bytes;
        mapdb_test::map_set set("poi_header", built.model);
        std::filesystem::create_directories(set.dir / "POI_DATA");
        mapdb_test::write_file(set.dir / "POI_DATA" / "POI11.BRV", bytes);
        set.buffer.assign((gvm_mdb_fixed_size() + (4u << 20)) / 8, 0);
        ASSERT_EQ(set.open(), 0);
        gvm_mdb_context extra = set.context();
        const std::string poi_folder = set.folder + "/POI_DATA";
        extra.data_folder = poi_folder.c_str();
        gvm_mdb_open_extra_data(&extra);
        gvm_srch_query q = query_for(110101);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(gvm_srch_open_poi_index(&q), r.want) << r.what;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("the POI index POI11.BRV is damaged: "), std::string::npos) << r.what << ": " << said;
        EXPECT_EQ(gvm_mdb_current_state()->search_file, nullptr) << r.what;
    }
}

// A province that would need more blocks than 16-bit block numbers allow,
// in one chunk past its 16-bit block count, is cut into larger blocks, and
// its last POI still resolves.
TEST(PoiIndex, TooManyBlocksGrowThePartSize) {
    std::vector<mapbuild_poi> pois(65600);
    for (size_t i = 0; i < pois.size(); ++i) {
        pois[i].kind = 1101;
        pois[i].district = 110101;
        pois[i].at = {poi_test::centre().x + static_cast<int32_t>(i), poi_test::centre().y};
        pois[i].name = i + 1 == pois.size() ? u"最后" : u"店";
    }
    mapbuild_poi_index_options options;
    options.part_size = 1;  // one POI a block: 65600 blocks
    options.char_index = false;
    poi_set set("poi_many_blocks", pois, options, true, false);
    ASSERT_FALSE(set.index.bytes.empty());
    EXPECT_GT(set.index.part_size, 1);
    EXPECT_LE(set.index.blocks, INT16_MAX);
    EXPECT_EQ(set.index.chunks, 1);
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q = query_for(110101, 1, 0);
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    poi_test::set_hits({poi_test::unresolved(set.index.places.back())});
    gvm_srch_result r{};
    ASSERT_EQ(gvm_srch_poi_result(0, &r), 0);
    EXPECT_EQ(std::u16string(r.name), u"最后");
    EXPECT_EQ(r.x, pois.back().at.x);
    gvm_srch_close_index();
}

TEST(PoiIndex, ResultsOfHitsInRankOrder) {
    poi_set set("poi_results");
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q = query_for(110101, 5);
    q.ranked = 1;
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    std::vector<gvm_srch_hit> hits;
    for (int i = 0; i < 5; ++i) hits.push_back(poi_test::unresolved(set.index.places[static_cast<size_t>(i)]));
    poi_test::set_hits(hits);
    uint32_t* order = poi_test::open_index()->order;
    for (uint32_t i = 0; i < 5; ++i) order[i] = 4 - i;
    for (int32_t i = 0; i < 5; ++i) {
        gvm_srch_result r{};
        ASSERT_EQ(gvm_srch_poi_result(i, &r), 0);
        const mapbuild_poi& p = set.pois[static_cast<size_t>(4 - i)];
        const mapbuild_poi_place& at = set.index.places[static_cast<size_t>(4 - i)];
        EXPECT_EQ(r.id, p.kind);
        EXPECT_EQ(r.x, p.at.x);
        EXPECT_EQ(r.y, p.at.y);
        EXPECT_EQ(r.district, p.district);
        EXPECT_EQ(std::u16string(r.name), p.name.substr(0, 31));
        EXPECT_EQ(r.locator_a, at.block);
        EXPECT_EQ(r.locator_b, static_cast<uint32_t>(at.record) << 4 | 1u);
        EXPECT_EQ(r.patch_word, 0xFCu) << "resolved from the detail record";
        EXPECT_EQ(poi_test::open_index()->hits[4 - i].gbk_name[0], 0);
    }
    gvm_srch_result r{};
    EXPECT_EQ(gvm_srch_poi_result(5, &r), GVM_MDB_BAD_ARGUMENT);
    EXPECT_EQ(gvm_srch_poi_result(-1, &r), GVM_MDB_BAD_ARGUMENT);
    // A hit whose locator points outside the index stays as it is.
    gvm_srch_hit wild{};
    wild.locator = gvm_srch_locator(0, 0, 60000, 3);
    poi_test::set_hits({wild});
    order[0] = 0;
    ASSERT_EQ(gvm_srch_poi_result(0, &r), 0);
    EXPECT_EQ(r.id, 0u);
    EXPECT_EQ(r.name[0], 0);
    // A patch hit not yet resolved gets x -1.
    gvm_srch_hit patch{};
    patch.locator = gvm_srch_locator(GVM_SRCH_SOURCE_PATCH, 0, 1, 0);
    poi_test::set_hits({patch});
    ASSERT_EQ(gvm_srch_poi_result(0, &r), 0);
    EXPECT_EQ(r.x, -1);
    gvm_srch_close_index();
    EXPECT_EQ(gvm_srch_poi_result(0, &r), GVM_MDB_NOT_IN_PATCH);
}

// The close waits for a search on another thread: it raises the cancel
// flag and gives up after 11 waits of 100 ms (virtual clock here).
TEST(PoiIndex, CloseWaitsForARunningSearch) {
    poi_set set("poi_close");
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q = query_for(110101);
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    gvm_mdb_state* state = gvm_mdb_current_state();

    static std::atomic<int> waits{0};
    static std::function<void()> on_wait;
    gvm_srch_set_close_sleep([](uint32_t ms) {
        EXPECT_EQ(ms, 100u);
        ++waits;
        if (on_wait) on_wait();
    });

    // A search that never stops: 212 after 11 waits, the index stays open.
    ASSERT_EQ(gvm_srch_busy_enter(state), 1);
    EXPECT_EQ(gvm_srch_busy_enter(state), 0) << "a second search is refused";
    waits = 0;
    on_wait = nullptr;
    EXPECT_EQ(gvm_srch_close_index(), GVM_MDB_LOCK_BUSY);
    EXPECT_EQ(waits.load(), 11);
    EXPECT_EQ(gvm_srch_cancelled(state), 1);
    EXPECT_EQ(state->search_kind, GVM_SRCH_INDEX_POI);
    gvm_srch_busy_leave(state);
    gvm_srch_clear_cancel(state);

    // A search on another thread that stops when it sees the cancel flag.
    // The first wait lasts until the search has left, however long a loaded
    // machine keeps that thread from running.
    ASSERT_EQ(gvm_srch_busy_enter(state), 1);
    static std::atomic<bool> search_left{false};
    search_left = false;
    std::atomic<bool> stop_seen{false};
    std::thread search([&] {
        while (!gvm_srch_cancelled(state)) std::this_thread::yield();
        stop_seen = true;
        gvm_srch_busy_leave(state);
        search_left = true;
    });
    waits = 0;
    on_wait = [] {
        while (!search_left) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    EXPECT_EQ(gvm_srch_close_index(), 0);
    search.join();
    EXPECT_TRUE(stop_seen);
    EXPECT_EQ(waits.load(), 1);
    EXPECT_EQ(state->search_kind, GVM_SRCH_INDEX_NONE);
    EXPECT_EQ(gvm_srch_cancelled(state), 1) << "the next search clears it";
    gvm_srch_set_close_sleep(nullptr);
    on_wait = nullptr;
}

}  // namespace
