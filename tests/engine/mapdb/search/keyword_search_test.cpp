#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/mapdb/search/keyword_search.h"
#include "tests/engine/mapdb/search/keyword_fixture.h"

namespace {

using namespace kw_test;
using poi_test::poi_set;

struct step {
    const char16_t* keyword;
    std::vector<uint32_t> areas;
    std::vector<uint32_t> kinds;
    bool cancel_before;
    int32_t mode;
    int32_t hits;
    int32_t complete;
    uint32_t blocks;
};

// Typing into a province whose first keyword fills the list of 5 inside a
// block: each step's mode, hit count, complete flag and name blocks read,
// and hits that are always the first five matches in file order.
TEST(KeywordSearch, TypingRefinesResumesAndAnswersFromSavedHits) {
    poi_set set("kw_typing", province(), options(), true, false);
    ASSERT_EQ(set.open_all(), 0);
    ASSERT_EQ(set.index.blocks, 14);
    gvm_srch_query q = query(5);
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    const step steps[] = {
        {u"大", {}, {}, false, GVM_SRCH_NEW, 5, 0, 2},           // fills at record 6 of the second block
        {u"大酒", {}, {}, false, GVM_SRCH_REFINE, 5, 0, 3},      // none kept; resumes in that block
        {u"大酒店", {}, {}, false, GVM_SRCH_REFINE, 5, 0, 1},    // all kept; stops at once
        {u"大酒店", {}, {}, false, GVM_SRCH_SAME, 5, 0, 0},      // the same hits, nothing read
        {u"大酒", {}, {}, false, GVM_SRCH_NEW, 5, 0, 4},         // shorter: afresh
        {u"大酒", {}, {k_hotel}, false, GVM_SRCH_NEW, 5, 0, 1},  // kinds changed
        {u"大酒", {k_d3}, {}, false, GVM_SRCH_NEW, 5, 0, 3},     // area changed
        {u"和平医", {}, {}, false, GVM_SRCH_NEW, 2, 1, 14},      // complete: saved
        {u"和平医院", {}, {}, false, GVM_SRCH_REFINE, 2, 1, 0},  // from the saved hits
        {u"和平医", {}, {}, false, GVM_SRCH_SAME, 2, 1, 0},      // against the saved parameters
        {u"和平", {}, {}, false, GVM_SRCH_NEW, 5, 0, 6},         // fills on a block's last record
        {u"和平", {}, {}, true, GVM_SRCH_NEW, 5, 0, 6},          // a cancel makes it new
        {u"和平饭", {}, {}, false, GVM_SRCH_REFINE, 4, 1, 9},    // two kept, the rest found on
        {u"和平饭店", {}, {}, false, GVM_SRCH_REFINE, 4, 1, 0},
        {u"大", {110100}, {}, false, GVM_SRCH_NEW, 5, 0, 2},  // the city: every chunk
        {u"大", {110000}, {}, false, GVM_SRCH_NEW, 5, 0, 2},  // the province: every chunk
    };
    const std::vector<placed> order = file_order(set);
    gvm_mdb_state* state = gvm_mdb_current_state();
    gvm_srch_poi_state* s = poi_test::open_index();
    for (const step& st : steps) {
        const std::string what = poi_test::utf8(st.keyword) + (st.cancel_before ? " after a cancel" : "");
        if (st.cancel_before) gvm_srch_request_cancel(state);
        const uint32_t before = s->blocks_read;
        EXPECT_EQ(run_search(st.keyword, st.areas, st.kinds), st.hits) << what;
        EXPECT_EQ(s->last_mode, st.mode) << what;
        EXPECT_EQ(s->complete, st.complete) << what;
        EXPECT_EQ(s->blocks_read - before, st.blocks) << what;
        const bool city = !st.areas.empty() && st.areas[0] % 100 == 0;
        EXPECT_EQ(hits(), expected(order, st.keyword, city ? std::vector<uint32_t>{} : st.areas, st.kinds, 5)) << what;
        EXPECT_EQ(gvm_srch_busy(state), 0) << what;
        EXPECT_EQ(gvm_srch_cancelled(state), 0) << what;
    }
}

// Area rules: one province, city or county code, lists, none; the folding
// areas by their first three digits; the patch search's strict rule.
TEST(KeywordSearch, ChunkFilter) {
    struct row {
        std::vector<uint32_t> areas;
        std::vector<uint32_t> kinds;
        uint32_t query;
        uint32_t fold;
        int32_t strict;
        uint32_t district;
        uint32_t kind;
        int32_t want;
    } rows[] = {
        {{110000}, {}, 110100, 0, 0, 120101, 1, 1},  // a province: every chunk of the index
        {{110000}, {}, 110100, 0, 1, 120101, 1, 0},  // strict: only its own
        {{110000}, {}, 110100, 0, 1, 110105, 1, 1},
        {{110100}, {}, 110100, 0, 0, 110100, 1, 1},  // a city: its counties and itself
        {{110100}, {}, 110100, 0, 0, 110199, 1, 1},
        {{110100}, {}, 110100, 0, 0, 110201, 1, 0},
        {{110101}, {}, 110100, 0, 0, 110101, 1, 1},  // a county: itself
        {{110101}, {}, 110100, 0, 0, 110102, 1, 0},
        {{110101, 110105}, {}, 110100, 0, 0, 110105, 1, 1},  // a list
        {{110101, 110105}, {}, 110100, 0, 0, 110102, 1, 0},
        {{0, 110105}, {}, 110100, 0, 0, 0, 1, 1},           // codes below 1 meet
        {{}, {}, 110100, 0, 0, 990101, 1, 1},               // none: every chunk
        {{}, {}, 110100, 0, 1, 110199, 1, 1},               // strict: the query's city
        {{}, {}, 110100, 0, 1, 110201, 1, 0},               //
        {{}, {}, 110101, 0, 1, 110102, 1, 0},               // strict: the query's county
        {{}, {}, 110000, 0, 1, 110301, 1, 1},               // strict: the query's province
        {{}, {1101, 1504}, 110100, 0, 0, 110101, 1504, 1},  // kinds
        {{}, {1101, 1504}, 110100, 0, 0, 110101, 1201, 0},
        {{}, {}, 852000, 1, 0, 852001, 1, 1},  // folding without codes: the query's first three digits
        {{}, {}, 852000, 1, 0, 853001, 1, 0},
        {{}, {}, 853000, 1, 0, 853099, 1, 1},
        {{810000}, {}, 810000, 1, 0, 810999, 1, 1},  // one folding code: three digits
        {{810000}, {}, 810000, 1, 0, 811001, 1, 0},
        {{820000}, {}, 820000, 1, 0, 820500, 1, 1},
        {{}, {}, 810100, 1, 1, 810199, 1, 1},  // strict folding: the query's district
        {{}, {}, 810100, 1, 1, 810201, 1, 0},
        {{}, {}, 810000, 1, 1, 810201, 1, 1},
        {{}, {}, 810101, 1, 1, 810102, 1, 0},
    };
    for (const row& r : rows) {
        gvm_srch_params p{};
        gvm_srch_set_params(u"", GVM_SRCH_KEYWORD_WIDE, static_cast<int32_t>(r.areas.size()), r.areas.data(),
                            static_cast<int32_t>(r.kinds.size()), r.kinds.data(), &p);
        gvm_srch_query q;
        q.district = r.query;
        EXPECT_EQ(gvm_srch_chunk_filter(r.district, r.kind, &p, &q, r.fold, r.strict), r.want)
            << "areas " << (r.areas.empty() ? 0 : r.areas[0]) << " query " << r.query << " fold " << r.fold
            << " strict " << r.strict << " code " << r.district << " kind " << r.kind;
    }
}

TEST(KeywordSearch, TraditionalAreas) {
    struct row {
        uint32_t code;
        uint32_t want;
    } rows[] = {{852001, 1}, {853000, 1}, {810000, 1}, {820101, 1}, {851000, 0}, {830000, 0}, {110101, 0}};
    for (const row& r : rows) {
        uint32_t fold = 7;
        gvm_srch_traditional_area(&r.code, 1, &fold);
        EXPECT_EQ(fold, r.want) << r.code;
    }
    const uint32_t list[] = {110101, 820101};
    uint32_t fold = 0;
    gvm_srch_traditional_area(list, 2, &fold);
    EXPECT_EQ(fold, 1u) << "any code of the list";
}

// The most codes together are stored and compared; the keyword is cut.
TEST(KeywordSearch, ParametersKeepEveryCode) {
    std::vector<uint32_t> areas(128), kinds(64);
    for (size_t i = 0; i < areas.size(); ++i) areas[i] = 110000 + static_cast<uint32_t>(i);
    for (size_t i = 0; i < kinds.size(); ++i) kinds[i] = 1000 + static_cast<uint32_t>(i);
    gvm_srch_params a{}, b{};
    const std::u16string long_keyword(40, u'大');
    gvm_srch_set_params(long_keyword.c_str(), 0, 128, areas.data(), 64, kinds.data(), &a);
    EXPECT_EQ(gvm_srch_keyword_bytes(&a), 62);
    EXPECT_EQ(gvm_srch_area_count(&a), 128);
    EXPECT_EQ(gvm_srch_kind_count(&a), 64);
    EXPECT_EQ(a.kinds[63], 1063u);
    EXPECT_EQ(a.areas[127], 110127u);
    gvm_srch_save_params(&a, &b);
    EXPECT_EQ(gvm_srch_refine_mode(1, &b, &a), GVM_SRCH_SAME);
    kinds[63] = 1;
    gvm_srch_set_params(long_keyword.c_str(), 0, 128, areas.data(), 64, kinds.data(), &a);
    EXPECT_EQ(gvm_srch_refine_mode(1, &b, &a), GVM_SRCH_NEW) << "the last kind code differs";
    gvm_srch_set_params("abc", 1, 0, nullptr, 0, nullptr, &a);
    gvm_srch_set_params(u"abc", 0, 0, nullptr, 0, nullptr, &b);
    EXPECT_EQ(gvm_srch_refine_mode(0, &b, &a), GVM_SRCH_NEW) << "keyword kinds differ";
    gvm_srch_set_params("", 1, 0, nullptr, 0, nullptr, &b);
    EXPECT_EQ(gvm_srch_refine_mode(0, &b, &a), GVM_SRCH_NEW) << "one keyword empty";
    gvm_srch_set_params("ab", 1, 0, nullptr, 0, nullptr, &b);
    EXPECT_EQ(gvm_srch_refine_mode(0, &b, &a), GVM_SRCH_REFINE);
    gvm_srch_set_params("ax", 1, 0, nullptr, 0, nullptr, &b);
    EXPECT_EQ(gvm_srch_refine_mode(0, &b, &a), GVM_SRCH_NEW);
}

TEST(KeywordSearch, RefusalsChangeNothing) {
    gvm_mdb_state* state = gvm_mdb_current_state();
    poi_set set("kw_refuse", province(), options(), true, false);
    ASSERT_EQ(set.open_all(), 0);
    state = gvm_mdb_current_state();
    EXPECT_EQ(run_search(u"大"), GVM_SRCH_KW_NOT_POI) << "nothing open";
    gvm_srch_query q = query(5);
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    ASSERT_EQ(run_search(u"大"), 5);
    const std::vector<hit_view> before = hits();
    std::vector<uint32_t> many(129, k_d1);
    EXPECT_EQ(run_search(u"大酒", many), GVM_SRCH_KW_TOO_MANY_CODES);
    const std::vector<uint32_t> kinds(65, k_food);
    const int32_t too_many_kinds = run_search(u"大酒", {}, kinds);
    EXPECT_EQ(too_many_kinds, GVM_SRCH_KW_TOO_MANY_CODES);
    ASSERT_EQ(gvm_srch_busy_enter(state), 1);
    EXPECT_EQ(run_search(u"大酒"), GVM_SRCH_KW_BUSY);
    EXPECT_EQ(gvm_srch_busy(state), 1) << "the holder's count stands";
    gvm_srch_busy_leave(state);
    EXPECT_EQ(hits(), before);
    EXPECT_EQ(run_search(u"大酒"), 5);
    EXPECT_EQ(poi_test::open_index()->last_mode, GVM_SRCH_REFINE) << "refused searches left no parameters";
}

// A second search from another thread is refused while one runs; a cancel
// from another thread stops the scan at its next test, and the next search
// starts afresh.
std::atomic<int32_t> g_second{0};
std::atomic<int32_t> g_hits_seen{0};
void second_search(int32_t count, int32_t) {
    g_hits_seen = count;
    if (count == 1) std::thread([] { g_second = run_search(u"大"); }).join();
    if (count == 2) std::thread([] { gvm_srch_request_cancel(gvm_mdb_current_state()); }).join();
}

TEST(KeywordSearch, OtherThreadsWaitOrCancel) {
    poi_set set("kw_threads", province(), options(), true, false);
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q = query(100);
    q.on_hit = second_search;
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    EXPECT_EQ(run_search(u"大"), 2) << "stopped at the record after the second hit";
    EXPECT_EQ(g_second.load(), GVM_SRCH_KW_BUSY);
    gvm_srch_poi_state* s = poi_test::open_index();
    EXPECT_EQ(s->complete, 0);
    s->query->on_hit = nullptr;
    const int32_t all = run_search(u"大");
    EXPECT_EQ(s->last_mode, GVM_SRCH_NEW);
    EXPECT_EQ(hits(), expected(file_order(set), u"大", {}, {}, 100));
    EXPECT_EQ(all, static_cast<int32_t>(hits().size()));
    EXPECT_EQ(s->complete, 1);
}

// Two patch tables: the newer (D) adds records to a chunk, the older (B)
// replaces a chunk.  The patch search reads the newer first; a list that
// fills inside it resumes there without reading the name blocks again.
TEST(KeywordSearch, PatchSearchResumesInsideThePatchTables) {
    poi_set set("kw_patches", province(), options(), true, false);
    auto named = [](uint32_t district, uint32_t kind, std::vector<std::u16string> names) {
        std::vector<mapbuild_poi> out;
        for (size_t i = 0; i < names.size(); ++i) {
            mapbuild_poi p = poi(district, kind, 40 + i);
            p.name = names[i];
            out.push_back(p);
        }
        return out;
    };
    const auto replacing = named(k_d2, k_hotel, {u"大华新酒店", u"北诊所", u"中诊所"});
    const auto adding = named(k_d1, k_hospital, {u"东诊所", u"西诊疗站", u"南诊所"});
    ASSERT_EQ(mapbuild_write_poi_patch(set.folder, '/', set.model.name, 0, 'B', {{k_d2, k_hotel, 0, replacing}}, true),
              0);
    ASSERT_EQ(mapbuild_write_poi_patch(set.folder, '/', set.model.name, 1, 'D', {{k_d1, k_hospital, 9, adding}}, false),
              0);
    std::vector<placed> order = file_order(set, {{k_d2, k_hotel}});
    for (size_t i = 0; i < adding.size(); ++i)
        order.push_back({&adding[i], gvm_srch_locator(GVM_SRCH_SOURCE_PATCH, 1, 9, static_cast<uint32_t>(i))});
    for (size_t i = 0; i < replacing.size(); ++i)
        order.push_back({&replacing[i], gvm_srch_locator(GVM_SRCH_SOURCE_PATCH, 0, 0, static_cast<uint32_t>(i))});

    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q = query(4);
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    gvm_srch_poi_state* s = poi_test::open_index();
    ASSERT_EQ(s->province_patched, 1);
    struct row {
        const char16_t* keyword;
        int32_t mode, hits, complete;
        uint32_t blocks;
    } rows[] = {
        {u"诊", GVM_SRCH_NEW, 4, 0, 12},      // every unpatched block, then full in the older table
        {u"诊所", GVM_SRCH_REFINE, 4, 1, 0},  // three kept, the fourth where the last stopped
        {u"诊所", GVM_SRCH_SAME, 4, 1, 12},   // full: not saved, so scanned again
        {u"院", GVM_SRCH_NEW, 4, 0, 6},
    };
    for (const row& r : rows) {
        const std::string what = poi_test::utf8(r.keyword);
        const uint32_t before = s->blocks_read;
        EXPECT_EQ(run_search(r.keyword), r.hits) << what;
        EXPECT_EQ(s->last_mode, r.mode) << what;
        EXPECT_EQ(s->complete, r.complete) << what;
        EXPECT_EQ(s->blocks_read - before, r.blocks) << what;
        EXPECT_EQ(hits(), expected(order, r.keyword, {}, {}, 4)) << what;
    }
    // One fresh scan gives what the typing gave.
    run_search(u"诊所");
    const std::vector<hit_view> typed = hits();
    gvm_srch_close_index();
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    EXPECT_EQ(run_search(u"诊所"), 4);
    EXPECT_EQ(hits(), typed);
    gvm_srch_close_index();

    // The replaced chunk's records come from the patch only.
    q = query(200);
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    for (const char16_t* keyword : {u"酒店", u"新酒", u"诊"}) {
        run_search(keyword);
        EXPECT_EQ(hits(), expected(order, keyword, {}, {}, 200)) << poi_test::utf8(keyword);
        EXPECT_EQ(poi_test::open_index()->complete, 1);
    }
}

// A province of traditional names (81): simplified keywords find them, and
// without area codes only the query's first three digits are searched.
TEST(KeywordSearch, TraditionalNamesFoldInTheirAreas) {
    std::vector<mapbuild_poi> pois;
    const struct {
        uint32_t district;
        const char16_t* name;
    } made[] = {{810101, u"長江大酒店"}, {810101, u"東風飯店"}, {810102, u"長江醫院"}, {811001, u"長江飯店"}};
    for (size_t i = 0; i < std::size(made); ++i) {
        mapbuild_poi p = poi(made[i].district, k_food, i);
        p.name = made[i].name;
        pois.push_back(p);
    }
    mapbuild_model model = mapbuild_demo_model();
    mapbuild_poi_index_options o = options();
    o.scramble_mode = model.scramble_mode;
    mapbuild_poi_index index;
    std::string error;
    ASSERT_EQ(mapbuild_poi_index_bytes(pois, o, &index, &error), 0) << error;
    model.province_files[mapbuild_poi_file_name(810000)] = index.bytes;
    mapdb_test::map_set set("kw_fold", model);
    std::filesystem::create_directories(set.dir / "POI_DATA");
    mapdb_test::write_file(set.dir / "POI_DATA" / mapbuild_poi_file_name(810000), index.bytes);
    set.buffer.assign((gvm_mdb_fixed_size() + (4u << 20)) / 8, 0);
    ASSERT_EQ(set.open(), 0);
    gvm_mdb_context extra = set.context();
    const std::string poi_folder = set.folder + "/POI_DATA";
    extra.data_folder = poi_folder.c_str();
    ASSERT_EQ(gvm_mdb_open_extra_data(&extra), 0);

    struct row {
        uint32_t query;
        std::vector<uint32_t> areas;
        const char16_t* keyword;
        std::vector<std::u16string> want;
    } rows[] = {
        {810100, {}, u"长江", {u"長江大酒店", u"長江醫院"}},  // 811001 is not 810xxx
        {810100, {810000}, u"长江", {u"長江大酒店", u"長江醫院"}},
        {810100, {810101}, u"东风饭", {u"東風飯店"}},
        {810100, {}, u"長江飯", {}},
        {810100, {811001}, u"长江", {u"長江飯店"}},
    };
    for (const row& r : rows) {
        gvm_srch_query q = query(10);
        q.district = r.query;
        ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
        run_search(r.keyword, r.areas);
        std::vector<std::u16string> got;
        for (const hit_view& h : hits()) got.push_back(h.name);
        EXPECT_EQ(got, r.want) << poi_test::utf8(r.keyword) << " in " << r.query;
        gvm_srch_close_index();
    }
}

// Hit scores for the ranked lists.
void put_scores(gvm_srch_poi_state* s, const std::vector<int32_t>& scores) {
    for (size_t i = 0; i < scores.size(); ++i) {
        s->hits[i] = {};
        s->hits[i].score = scores[i];
        s->hits[i].locator = static_cast<uint32_t>(i) << 24;
    }
    s->hit_count = static_cast<int32_t>(scores.size());
}

std::vector<int32_t> ranked_scores(const gvm_srch_poi_state* s) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < s->hit_count; ++i) out.push_back(s->hits[s->order[i]].score);
    return out;
}

TEST(KeywordSearch, RankOrderAndRankedInsert) {
    poi_set set("kw_rank", province(), options(), true, false);
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q = query(4);
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    gvm_srch_poi_state* s = poi_test::open_index();
    put_scores(s, {5, 3, 5, 1});
    gvm_srch_rank_order(s);
    EXPECT_EQ(ranked_scores(s), (std::vector<int32_t>{1, 3, 5, 5}));
    std::vector<uint32_t> order(s->order, s->order + 4);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 3})) << "every hit once";

    s->hit_count = 0;
    for (int32_t score : {7, 2, 9, 4, 8, 1, 4, 3}) {
        gvm_srch_hit h{};
        h.score = score;
        gvm_srch_ranked_insert(&h, s);
    }
    EXPECT_EQ(s->hit_count, 4);
    EXPECT_EQ(ranked_scores(s), (std::vector<int32_t>{1, 2, 3, 4})) << "the four best";
    gvm_srch_hit worse{};
    worse.score = 4;
    gvm_srch_ranked_insert(&worse, s);
    EXPECT_EQ(ranked_scores(s), (std::vector<int32_t>{1, 2, 3, 4})) << "not below the last: refused";
}

TEST(KeywordSearch, RankedStopRules) {
    struct row {
        uint8_t ranked;
        uint8_t fallback;
        int8_t stop;
        int32_t hits;
        int32_t exact;
        int32_t want;
    } rows[] = {
        {0, 1, 2, 3, 0, 0},  {0, 1, 2, 4, 0, 1},   // not ranked: when full
        {1, 0, -1, 4, 0, 1},                       // no fallback: when full
        {1, 1, 0, 3, 3, 0},  {1, 1, 0, 4, 0, 1},   // 0: once full
        {1, 1, 2, 4, 1, 0},  {1, 1, 2, 4, 2, 1},   // above 0: that many exact
        {1, 1, -1, 4, 3, 0}, {1, 1, -1, 4, 4, 1},  // below 0: all exact
        {1, 2, 2, 3, 3, 0},
    };
    gvm_srch_poi_state s{};
    s.max_hits = 4;
    for (const row& r : rows) {
        gvm_srch_query q;
        q.ranked = r.ranked;
        q.match.fallback = r.fallback;
        q.ranked_stop = r.stop;
        s.hit_count = r.hits;
        s.exact_hit_count = r.exact;
        EXPECT_EQ(gvm_srch_ranked_full(&s, &q), r.want)
            << int(r.ranked) << " " << int(r.fallback) << " " << int(r.stop) << " " << r.hits << " " << r.exact;
    }
}

// The ranked scan keeps the best-scored hits of the whole province while
// its stop rule lets it go on.
TEST(KeywordSearch, RankedScanKeepsTheBest) {
    poi_set set("kw_ranked", province(), options(), true, false);
    ASSERT_EQ(set.open_all(), 0);
    struct row {
        int8_t stop;
        const char16_t* keyword;
        int32_t complete;
    } rows[] = {{-1, u"大店", 1}, {0, u"大店", 0}, {2, u"大酒", 0}, {1, u"大店", 1}};
    for (const row& r : rows) {
        gvm_srch_query q = query(5);
        q.ranked = 1;
        q.ranked_stop = r.stop;
        q.match.fallback = GVM_SRCH_FALLBACK_ORDERED;
        ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
        const std::string what = poi_test::utf8(r.keyword) + " stop " + std::to_string(r.stop);
        EXPECT_EQ(run_search(r.keyword), 5) << what;
        const gvm_srch_poi_state* s = poi_test::open_index();
        EXPECT_EQ(s->complete, r.complete) << what;
        std::vector<int32_t> got = ranked_scores(s);
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << what;
        if (r.complete) {
            std::vector<int32_t> all;
            int32_t exact_all = 0;
            for (const auto& p : set.pois) {
                int32_t score = -1;
                uint32_t exact = 0;
                if (gvm_srch_name_match(GVM_SRCH_MATCH_WIDE, p.name.c_str(), r.keyword, &q.match, nullptr, nullptr,
                                        &score, &exact))
                    all.push_back(score);
                exact_all += static_cast<int32_t>(exact);
            }
            std::sort(all.begin(), all.end());
            all.resize(5);
            EXPECT_EQ(got, all) << what;
            EXPECT_EQ(s->exact_hit_count, exact_all) << what;
        }
        gvm_srch_close_index();
    }
}

}  // namespace
