#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/text/text_encoding.h"
#include "tests/engine/mapdb/search/road_fixture.h"

// Inside the fixture's namespace: the keyword tests of this program have
// helpers of the same names.
namespace road_test {
namespace {

struct road_view {
    uint32_t locator;
    uint32_t district;
    std::u16string name;
    bool operator==(const road_view&) const = default;
};
void PrintTo(const road_view& h, std::ostream* os) {
    *os << "{" << std::hex << h.locator << std::dec << " " << h.district << " " << poi_test::utf8(h.name) << "}";
}

std::vector<road_view> hits() {
    std::vector<road_view> out;
    const gvm_srch_road_state* s = gvm_srch_road_index(gvm_mdb_current_state());
    for (int32_t i = 0; s && i < s->hit_count; ++i)
        out.push_back({s->hits[i].locator, s->hits[i].district, s->hits[i].name});
    return out;
}

// The first `max` roads in file order whose names hold the keyword, in the areas.
std::vector<road_view> expected(const mapbuild_crossing_index& index, const std::u16string& keyword,
                                const std::vector<uint32_t>& areas, size_t max) {
    std::vector<road_view> out;
    for (const auto& r : index.roads) {
        if (out.size() == max) break;
        if (!areas.empty() && std::find(areas.begin(), areas.end(), r.district) == areas.end()) continue;
        if (r.name.find(keyword) == std::u16string::npos) continue;
        out.push_back({gvm_srch_locator(0, 0, r.block, r.index), r.district, r.name});
    }
    return out;
}

struct search_step {
    const char16_t* keyword;
    std::vector<uint32_t> areas;
    bool cancel_before;
    int32_t mode;
    int32_t complete;
    bool reads;  // whether the answer needs name blocks
};

// The POI search's typing behaviour on road names: refinement in place,
// resumption inside a block, answers from the saved hits, a cancel or a
// change of area starting afresh; the hits are always the first five
// matches in file order.
TEST(RoadSearch, TypingRefinesResumesAndAnswersFromSavedHits) {
    road_set set("road_typing");
    ASSERT_EQ(set.open_all(), 0);
    ASSERT_EQ(set.index.blocks, 8);  // 3 + 2 + 3 blocks of at most 4 roads
    gvm_srch_query q = query(5);
    ASSERT_EQ(gvm_srch_open_crossing_index(&q), 0);
    const search_step steps[] = {
        {u"大", {}, false, GVM_SRCH_NEW, 0, true},
        {u"大华", {}, false, GVM_SRCH_REFINE, 0, true},     // two kept, the list fills on a block's last road
        {u"大华街", {}, false, GVM_SRCH_REFINE, 1, true},   // filtered in place, the scan resumes
        {u"大华街", {}, false, GVM_SRCH_SAME, 1, false},    // from the saved hits
        {u"和平", {}, false, GVM_SRCH_NEW, 1, true},        // one a district: saved
        {u"和平街", {}, false, GVM_SRCH_REFINE, 1, false},  // from the saved hits
        {u"大", {k_d2}, false, GVM_SRCH_NEW, 1, true},
        {u"大", {k_d2}, true, GVM_SRCH_NEW, 1, true},  // a cancel makes it new
        {u"大", {110100}, false, GVM_SRCH_NEW, 0, true},
    };
    gvm_mdb_state* state = gvm_mdb_current_state();
    gvm_srch_road_state* s = gvm_srch_road_index(state);
    ASSERT_NE(s, nullptr);
    for (const search_step& st : steps) {
        const std::string what = poi_test::utf8(st.keyword) + (st.cancel_before ? " after a cancel" : "");
        if (st.cancel_before) gvm_srch_request_cancel(state);
        const uint32_t before = s->blocks_read;
        const bool city = !st.areas.empty() && st.areas[0] % 100 == 0;
        const auto want = expected(set.index, st.keyword, city ? std::vector<uint32_t>{} : st.areas, 5);
        EXPECT_EQ(run_search(st.keyword, st.areas), static_cast<int32_t>(want.size())) << what;
        EXPECT_EQ(s->last_mode, st.mode) << what;
        EXPECT_EQ(s->complete, st.complete) << what;
        EXPECT_EQ(s->blocks_read != before, st.reads) << what;
        EXPECT_EQ(hits(), want) << what;
        EXPECT_EQ(gvm_srch_busy(state), 0) << what;
    }
    // Every road hit is kind -1 and gives a road result.
    for (int32_t i = 0; i < s->hit_count; ++i) EXPECT_EQ(s->hits[i].kind, 0xFFFFFFFFu);
}

// A resumed road search examines each road once: typing with a list of 2
// gives after every key the hits one fresh scan of that keyword gives.
TEST(RoadSearch, ResumedScansMatchFreshScans) {
    road_set set("road_resume");
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q = query(2);
    ASSERT_EQ(gvm_srch_open_crossing_index(&q), 0);
    for (const char16_t* kw : {u"大", u"大同", u"大同街", u"街", u"街", u"和", u"和平", u"和平街"}) {
        const int32_t n = run_search(kw);
        EXPECT_EQ(hits(), expected(set.index, kw, {}, 2)) << poi_test::utf8(kw);
        EXPECT_EQ(n, static_cast<int32_t>(hits().size()));
    }
}

std::string gbk(const std::u16string& w) {
    std::vector<char> out(2 * w.size() + 2, 0);
    gvm_sys_utf16_to_gbk(w.c_str(), out.data());
    return out.data();
}

TEST(RoadSearch, ResultRecords) {
    road_set set("road_results");
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_result r{};
    EXPECT_EQ(gvm_srch_road_result(0, &r), GVM_MDB_ABSENT) << "nothing open";
    gvm_srch_query q = query(50);
    ASSERT_EQ(gvm_srch_open_crossing_index(&q), 0);
    ASSERT_EQ(run_search(u"和平"), 3);
    const auto want = expected(set.index, u"和平", {}, 3);
    for (int32_t i = 0; i < 3; ++i) {
        const auto& road = *std::find_if(set.index.roads.begin(), set.index.roads.end(), [&](const auto& x) {
            return x.name == want[static_cast<size_t>(i)].name && x.district == want[static_cast<size_t>(i)].district;
        });
        ASSERT_EQ(gvm_srch_road_result(i, &r), 0);
        EXPECT_EQ(r.id, 0xFFFFFFFFu);
        EXPECT_EQ(r.x, road.at.x);
        EXPECT_EQ(r.y, road.at.y);
        EXPECT_EQ(r.district, road.district);
        EXPECT_EQ(std::u16string(r.name), road.name);
        EXPECT_EQ(r.locator_a, road.block);
        EXPECT_EQ(r.locator_b, static_cast<uint32_t>(road.index) << 4 | GVM_SRCH_RESULT_ROAD);
        EXPECT_EQ(r.distance, 0);
    }
    EXPECT_EQ(gvm_srch_road_result(3, &r), GVM_MDB_BAD_ARGUMENT);
    // A narrow keyword matches the GBK names and finds the same roads.
    const std::string narrow = gbk(u"和平");
    ASSERT_EQ(gvm_srch_road_keyword(narrow.c_str(), GVM_SRCH_KEYWORD_NARROW, 0, nullptr), 3);
    EXPECT_EQ(gvm_srch_road_index(gvm_mdb_current_state())->last_mode, GVM_SRCH_NEW) << "another keyword kind";
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(gvm_srch_road_result(i, &r), 0);
        EXPECT_EQ(std::u16string(r.name), want[static_cast<size_t>(i)].name);
    }
    EXPECT_EQ(gvm_srch_road_result(-1, &r), GVM_MDB_BAD_ARGUMENT);
}

// The search slot holds one index: the crossing index does not open beside
// a POI index, and the road calls refuse a POI index in the slot.
TEST(RoadSearch, SlotSharedWithThePoiIndex) {
    road_set set("road_slot", province(), true);
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q = query(5);
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    EXPECT_EQ(gvm_srch_open_crossing_index(&q), GVM_MDB_INDEX_BAD);
    std::vector<uint32_t> many(129, k_d1);
    EXPECT_EQ(run_search(u"大", many), GVM_SRCH_KW_TOO_MANY_CODES) << "the code count first";
    EXPECT_EQ(run_search(u"大"), GVM_SRCH_KW_NOT_POI);
    gvm_srch_result r{};
    EXPECT_EQ(gvm_srch_road_result(0, &r), GVM_MDB_INDEX_BAD);
    EXPECT_EQ(gvm_srch_crossing_result(0, &r), GVM_MDB_INDEX_BAD);
    ASSERT_GT(gvm_srch_poi_keyword(u"店", GVM_SRCH_KEYWORD_WIDE, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(gvm_srch_crossing_roads(0, nullptr, 0), GVM_SRCH_CROSS_NOT_ROADS);
    ASSERT_EQ(gvm_srch_close_index(), 0);
    EXPECT_EQ(gvm_srch_open_crossing_index(&q), 0);
    EXPECT_EQ(gvm_srch_open_poi_index(&q), GVM_MDB_INDEX_BAD);
    EXPECT_EQ(gvm_srch_poi_keyword(u"饭", GVM_SRCH_KEYWORD_WIDE, 0, nullptr, 0, nullptr), GVM_SRCH_KW_NOT_POI);
    ASSERT_EQ(gvm_srch_close_index(), 0);
    EXPECT_EQ(run_search(u"大"), GVM_SRCH_KW_NO_INDEX);
    gvm_srch_query none = query(0);
    EXPECT_EQ(gvm_srch_open_crossing_index(&none), GVM_MDB_BAD_ARGUMENT);
    gvm_srch_query elsewhere = query(5);
    elsewhere.district = 120100;
    EXPECT_EQ(gvm_srch_open_crossing_index(&elsewhere), GVM_MDB_ABSENT);
}

// The crossings of the road with many, read as the user narrows the filter.
std::vector<std::u16string> crossing_names(int32_t count) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < count; ++i) {
        gvm_srch_result r{};
        EXPECT_EQ(gvm_srch_crossing_result(i, &r), 0);
        EXPECT_EQ(r.id, 0xFFFFFFFFu);
        EXPECT_EQ(r.district, 0xFFFFFFFFu);
        EXPECT_EQ(r.locator_a, 0xFFFFFFFFu);
        EXPECT_EQ(static_cast<int32_t>(r.locator_b), -13);
        EXPECT_EQ(r.locator_b & 15u, GVM_SRCH_RESULT_CROSSING);
        out.push_back(r.name);
    }
    return out;
}

TEST(RoadSearch, CrossingsFilteredByName) {
    road_set set("road_crossings");
    ASSERT_EQ(set.open_all(), 0);
    const mapbuild_indexed_road& busy = set.index.roads[20];
    gvm_srch_query q = query(40);
    ASSERT_EQ(gvm_srch_open_crossing_index(&q), 0);
    ASSERT_EQ(run_search(busy.name.c_str(), {busy.district}), 1);

    // The first names of the list, cut at the maximum.
    auto names_of = [&](auto keep, size_t max) {
        std::vector<std::u16string> out;
        for (const auto& c : busy.crossings)
            if (out.size() < max && keep(c.name)) out.push_back(c.name.substr(0, 31));
        return out;
    };
    auto all = [](const std::u16string&) { return true; };
    EXPECT_EQ(gvm_srch_crossing_roads(0, nullptr, 0), 30);
    EXPECT_EQ(crossing_names(30), names_of(all, 40));
    EXPECT_EQ(gvm_srch_crossing_roads(0, u"", 0), 30);
    const std::u16string renmin = u"人民";
    auto has_renmin = [&](const std::u16string& n) { return n.find(renmin) != std::u16string::npos; };
    const int32_t n = gvm_srch_crossing_roads(0, renmin.c_str(), 0);
    EXPECT_EQ(crossing_names(n), names_of(has_renmin, 40));
    const std::string narrow = gbk(renmin);
    EXPECT_EQ(gvm_srch_crossing_roads(0, narrow.c_str(), 1), n) << "the GBK names";
    // A UTF-16 filter is cut to 31 characters, a narrow one to 63 bytes.
    const std::u16string long_name = k_long_name;
    ASSERT_GT(long_name.size(), 31u);
    EXPECT_EQ(gvm_srch_crossing_roads(0, (long_name.substr(0, 31) + u"不同").c_str(), 0), 1);
    EXPECT_EQ(crossing_names(1), std::vector<std::u16string>{long_name.substr(0, 31)});
    const std::string long_gbk = gbk(long_name);
    ASSERT_GT(long_gbk.size(), 63u);
    EXPECT_EQ(gvm_srch_crossing_roads(0, (long_gbk.substr(0, 63) + "XYZ").c_str(), 1), 1);
    EXPECT_EQ(gvm_srch_crossing_roads(0, u"不存在", 0), 0);

    gvm_srch_result r{};
    EXPECT_EQ(gvm_srch_crossing_result(0, &r), GVM_MDB_BAD_ARGUMENT) << "an empty list";
    EXPECT_EQ(gvm_srch_crossing_roads(1, nullptr, 0), GVM_SRCH_CROSS_BAD_HIT);
    EXPECT_EQ(gvm_srch_crossing_roads(-1, nullptr, 0), GVM_SRCH_CROSS_BAD_HIT);
}

TEST(RoadSearch, CrossingListStopsAtTheMaximum) {
    road_set set("road_crossing_max");
    ASSERT_EQ(set.open_all(), 0);
    const mapbuild_indexed_road& busy = set.index.roads[20];
    gvm_srch_query q = query(5);
    ASSERT_EQ(gvm_srch_open_crossing_index(&q), 0);
    ASSERT_EQ(run_search(busy.name.c_str(), {busy.district}), 1);
    EXPECT_EQ(gvm_srch_crossing_roads(0, nullptr, 0), 5);
    std::vector<std::u16string> first;
    for (size_t i = 0; i < 5; ++i) first.push_back(busy.crossings[i].name);
    EXPECT_EQ(crossing_names(5), first);
    gvm_srch_result r{};
    EXPECT_EQ(gvm_srch_crossing_result(5, &r), GVM_MDB_BAD_ARGUMENT);
    // A crossing the list holds lies at its meeting point.
    ASSERT_EQ(gvm_srch_crossing_result(2, &r), 0);
    EXPECT_EQ(r.x, busy.crossings[2].at.x);
    EXPECT_EQ(r.y, busy.crossings[2].at.y);
}

// Damaged crossing lists: a name outside the list is refused by the result
// and matches no filter; a list larger than the crossing area is refused by
// the crossing search, which keeps the list of the previous one, and so is
// a crossing search while a road search runs.
TEST(RoadSearch, DamagedCrossingsAndBusySlot) {
    road_set set("road_damage");
    const mapbuild_indexed_road busy = set.index.roads[20];
    const mapbuild_indexed_road other = set.index.roads[3];
    ASSERT_EQ(other.crossings.size(), 3u);
    ASSERT_LT(other.list_size, busy.list_size);
    const std::string file = "POI_DATA/" + mapbuild_crossing_file_name(poi_test::k_city);
    set.patch(file, busy.list_at + GVM_SRCH_CROSSING_SIZE + 8, mapdb_test::le32(0x7FFFFFF0));
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q = query(40);
    ASSERT_EQ(gvm_srch_open_crossing_index(&q), 0);
    ASSERT_EQ(run_search(busy.name.c_str(), {busy.district}), 1);
    ASSERT_EQ(gvm_srch_crossing_roads(0, nullptr, 0), 30);
    gvm_srch_result r{};
    EXPECT_EQ(gvm_srch_crossing_result(0, &r), 0);
    EXPECT_EQ(gvm_srch_crossing_result(1, &r), GVM_MDB_INDEX_BAD);
    const std::u16string second = busy.crossings[1].name;
    EXPECT_EQ(gvm_srch_crossing_roads(0, second.c_str(), 0), 0) << "the damaged name matches nothing";
    ASSERT_EQ(gvm_srch_close_index(), 0);

    // The crossing area as large as the other road's list only.
    set.patch(file, GVM_SRCH_ROAD_HDR_CROSSING_AREA, mapdb_test::le32(other.list_size));
    ASSERT_EQ(set.open_all(), 0);
    ASSERT_EQ(gvm_srch_open_crossing_index(&q), 0);
    ASSERT_EQ(run_search(other.name.c_str(), {other.district}), 1);
    ASSERT_EQ(gvm_srch_crossing_roads(0, nullptr, 0), 3);
    ASSERT_EQ(run_search(busy.name.c_str(), {busy.district}), 1);
    EXPECT_EQ(gvm_srch_crossing_roads(0, nullptr, 0), GVM_SRCH_CROSS_UNREADABLE);
    ASSERT_EQ(gvm_srch_crossing_result(2, &r), 0) << "the list of the last crossing search stands";
    EXPECT_EQ(std::u16string(r.name), other.crossings[2].name);
    gvm_mdb_state* state = gvm_mdb_current_state();
    ASSERT_EQ(gvm_srch_busy_enter(state), 1);
    EXPECT_EQ(gvm_srch_crossing_roads(0, nullptr, 0), GVM_SRCH_CROSS_UNREADABLE);
    gvm_srch_busy_leave(state);
}

}  // namespace
}  // namespace road_test
