// The nearby searches over the demo data set: the radius of the stored
// range, the keyword's encodings, a category's POIs (1201 with 1210), the
// toilet search's limits and chains, the stations outside every package,
// the kind list (the toilets' entry, the featured kind once, the 200 cap
// with every insert), the insert position, the sort and the row texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/point_data.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/nearby/nearby.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "tests/demo_city_folder.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_nearby_pois.h"
#include "tools/mapbuild/lib/demo/demo_places.h"

namespace {

// Checks the nearby searches through their global request, result list and kind list, at chosen
// places of a demo data folder shared by the tests. A test sets the centre and the range with
// at(), runs search() or builds the kind list, and then looks at copies taken by results() and
// kinds(). at() clears the whole request, so flags such as the toilet one have to be set after it.
// The fixture opens the map and the point data, and it saves and restores the global configuration
// that some tests change.
const gvm_test::demo_city_folder& the_city() {
    static const gvm_test::demo_city_folder f("nearby_searches_");
    return f;
}

struct point_data {
    std::string folder;
    std::vector<uint64_t> state;
    // Points into folder and state above, so it is filled in after them and they stay untouched
    // while the data is open.
    gvm_mdb_context context{};
    bool open = false;
};
point_data g_points;

// Ties the screens' point-data calls to g_points. While the data is closed a package open answers
// -1 and the context is null, so callers see the closed state instead of stale data.
void install_hooks() {
    gvm_screen_hooks h{};
    h.open_ptdata = [] {
        if (!g_points.open) g_points.open = gvm_mdb_pt_init(&g_points.context) == 0;
    };
    h.close_ptdata = [] {
        if (g_points.open) gvm_mdb_pt_close(&g_points.context);
        g_points.open = false;
    };
    h.open_ptdata_package = [](int n) { return g_points.open ? gvm_mdb_pt_open_package(n) : -1; };
    h.ptdata_context = []() -> const gvm_mdb_context* { return g_points.open ? &g_points.context : nullptr; };
    gvm_hmi_set_screen_hooks(h);
}

// Turns kilometres east and north of the demo city's origin into a map point; negative values go
// west and south, so (5, -5) lies 5 km east and 5 km south.
gvm_point at_km(double east, double north) {
    const mapbuild_xy p = mapbuild_city_km(east, north);
    return {p.x, p.y};
}
// Functions, not statics: the city's scale is set up with its file's statics.
gvm_point places() { return at_km(MAPBUILD_NEARBY_EAST_KM, MAPBUILD_NEARBY_NORTH_KM); }
// Far from the nearby places and from downtown: filling stations, no toilets.
gvm_point no_toilets() { return at_km(5, -5); }
// Far north of every district: no district, no package.
gvm_point nowhere() { return at_km(0, 300); }

// Returns a copy, so a later search that overwrites the global records does not change what a test
// holds.
std::vector<gvm_srch_result> results() {
    const gvm_nearby_results& r = gvm_hmi_nearby_results();
    return {r.records, r.records + r.count};
}

// Copies the list as well; the arranging step works on the global array in place.
std::vector<gvm_nearby_kind> kinds() {
    const int32_t n = gvm_hmi_nearby_kind_count();
    return {gvm_hmi_nearby_kinds(), gvm_hmi_nearby_kinds() + n};
}

class NearbySearches : public ::testing::Test {
  protected:
    std::vector<uint64_t> map_;
    gvm_settings settings_{};
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
    gvm_config saved_config_{};

    void SetUp() override {
        ASSERT_TRUE(the_city().written) << the_city().error;
        const std::string folder = the_city().path.string();
        // Allocated as 8-byte elements for alignment; the context below is told the size after the
        // division, so it never claims more bytes than there are.
        map_.assign((gvm_mdb_fixed_size() + (16u << 20)) / 8, 0);
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(map_.data()), map_.size() * 8, folder.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        // The category names lie in the second data root.
        const std::string second = folder + "/POI_DATA";
        gvm_mdb_context extra = mc;
        extra.data_folder = second.c_str();
        gvm_mdb_open_extra_data(&extra);
        g_points.folder = folder + "/" + GVM_PT_FOLDER;
        // One element more than the division gives, to cover a size that is no multiple of 8.
        g_points.state.assign(gvm_mdb_pt_state_size() / 8 + 1, 0);
        g_points.context = {nullptr, 0, g_points.folder.c_str(), g_points.state.data()};
        g_points.open = false;
        install_hooks();
        // Goes through the hook just installed, so it must come after install_hooks() and after
        // the context is filled in.
        gvm_hmi_screens_open_ptdata();
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        gvm_hmi_set_app_context(&ctx_);
        // Saved before the first change to the configuration, on the next line, so that TearDown
        // restores the untouched values.
        saved_config_ = gvm_hmi_config();
        // Turns the featured kind off, as it would otherwise head the kind lists of tests that do
        // not ask for it.
        gvm_hmi_config().preferred_city = 0;
        gvm_hmi_init_brand_table();
        gvm_hmi_reset_nearby_searches();
        gvm_hmi_map_follows_car_flag() = 0;
        at(places(), 2);
    }
    // Closes the points while their hook is still there, and the map before its buffer is
    // released.
    void TearDown() override {
        gvm_hmi_screens_close_ptdata();
        gvm_hmi_reset_nearby_searches();
        gvm_hmi_config() = saved_config_;
        gvm_hmi_set_screen_hooks({});
        gvm_hmi_set_app_context(nullptr);
        gvm_mdb_close();
        gvm_mdb_release_buffer();
    }
    // Assigning an empty request also drops the toilet flag of an earlier round. The range is
    // stored as one byte, so 255 is the highest value a test can give.
    void at(gvm_point centre, int range) {
        gvm_hmi_nearby_request() = {};
        gvm_hmi_nearby_request().centre = centre;
        settings_.nearby_search_range = static_cast<uint8_t>(range);
    }
    // Sets the kind first, as the search takes it from global state and gets only the text as an
    // argument.
    void search(uint32_t kind, const char16_t* text = u"") {
        gvm_hmi_nearby_current_kind() = kind;
        gvm_hmi_nearby_poi_search(text);
    }
};

TEST_F(NearbySearches, TheStoredRangeGivesTheRadius) {
    // Steps 1 to 5 reach 99 m past a round distance, so a place at 1050 m still falls in step 1.
    // Values outside the table, such as 6 and 255, give 2000 m.
    const std::pair<int, int32_t> rows[] = {{0, 500},     {1, 1099},     {2, 2099}, {3, 5099},
                                            {4, 10099},   {5, 20099},    {6, 2000}, {255, 2000}};
    for (const auto& [range, metres] : rows) {
        settings_.nearby_search_range = static_cast<uint8_t>(range);
        EXPECT_EQ(gvm_hmi_nearby_radius(), metres) << "range " << range;
    }
}

TEST_F(NearbySearches, AsciiGoesOutAsUpperCaseGbkAndOtherTextAsUtf16) {
    char16_t out[GVM_NEARBY_KEYWORD_UNITS] = {};
    EXPECT_EQ(gvm_hmi_prepare_search_keyword(u"sLz9", out), 1);
    // For ASCII text the output holds single bytes although the buffer is made of 16-bit units, so
    // it is read as a char string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out)), "SLZ9");
    EXPECT_EQ(gvm_hmi_keyword_match_mode(1), 1);
    // One character outside ASCII keeps the whole text in UTF-16, but its ASCII letters are still
    // raised: a becomes A.
    EXPECT_EQ(gvm_hmi_prepare_search_keyword(u"a松林", out), 0);
    EXPECT_EQ(std::u16string(out), u"A松林");
    EXPECT_EQ(gvm_hmi_keyword_match_mode(0), 2);
    EXPECT_EQ(gvm_hmi_prepare_search_keyword(u"", out), 1) << "an empty text counts as ASCII";
    EXPECT_EQ(out[0], 0);
    // A null text differs from an empty one: it returns 0, not 1, and leaves an empty keyword.
    EXPECT_EQ(gvm_hmi_prepare_search_keyword(nullptr, out), 0);
    EXPECT_EQ(out[0], 0);
    // Each encoding reaches the engine with its mode.
    search(1921, u"西山");
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(std::u16string(results()[0].name), u"西山机场");
}

TEST_F(NearbySearches, TheRangeDecidesWhichMeasuredPlacesAreListed) {
    struct row {
        int range;
        std::vector<int32_t> distances;
    };
    // Follows the radii: 500 m reaches none, 1099 m takes in 1050 but not 1999, 2099 m adds 1999,
    // and 20099 m adds 12345. Step 7 is outside the table and falls back to 2000 m, which still
    // covers 1999.
    const row rows[] = {{0, {}},
                        {1, {999, 1000, 1050}},
                        {2, {999, 1000, 1050, 1999}},
                        {7, {999, 1000, 1050, 1999}},
                        {5, {999, 1000, 1050, 1999, 12345}}};
    for (const row& r : rows) {
        at(places(), r.range);
        search(1921);
        std::vector<int32_t> got;
        for (const gvm_srch_result& x : results()) got.push_back(x.distance);
        // Compares the order too, so the results must come nearest first.
        EXPECT_EQ(got, r.distances) << "range " << r.range;
    }
}

TEST_F(NearbySearches, FillingStationsListGasStationsToo) {
    at(places(), 1);
    search(GVM_KIND_FUEL);
    std::set<uint32_t> found;
    for (const gvm_srch_result& r : results()) found.insert(r.id);
    EXPECT_EQ(found, (std::set<uint32_t>{GVM_KIND_FUEL, GVM_KIND_GAS}));
    // It does not work the other way round: asking for gas stations brings no filling stations.
    search(GVM_KIND_GAS);
    for (const gvm_srch_result& r : results()) EXPECT_EQ(r.id, GVM_KIND_GAS);
}

TEST_F(NearbySearches, TheToiletSearchKeepsItsLimitsThenTheChainsAllSorted) {
    for (int range : {0, 2}) {
        at(places(), range);
        // Has to follow at(), which clears the request and this flag with it.
        gvm_hmi_nearby_request().toilet = 1;
        gvm_hmi_nearby_poi_search(u"");
        const std::vector<gvm_srch_result> r = results();
        std::map<uint32_t, int> by_kind;
        std::set<std::u16string> restaurants;
        for (const gvm_srch_result& x : r) {
            // Gas stations are counted as filling stations, because the two share one limit in the
            // table.
            ++by_kind[x.id == GVM_KIND_GAS ? GVM_KIND_FUEL : x.id];
            // A set of names, so several branches with the same name count once.
            if (x.id == GVM_KIND_FAST_FOOD) restaurants.insert(x.name);
        }
        // One order over the whole list: the chains are found after the limited kinds but must be
        // sorted in among them.
        EXPECT_TRUE(std::is_sorted(r.begin(), r.end(), [](const auto& a, const auto& b) {
            return a.distance < b.distance;
        })) << "range " << range;
        for (const gvm_toilet_limit& t : GVM_TOILET_LIMITS) {
            // Indexing the map adds a missing kind with 0, which keeps to any limit.
            EXPECT_LE(by_kind[t.kind], t.limit) << t.kind;
            if (range == 2) {
                EXPECT_EQ(by_kind[t.kind], t.limit) << t.kind << ": more are near than the limit";
            }
        }
        if (range == 2) {
            // Within 2099 m each kind reaches its limit and the list is full at 200, so no chain
            // gets a place. Within 500 m there is room, and the chains appear.
            EXPECT_EQ(r.size(), 200u);
            EXPECT_TRUE(restaurants.empty()) << "the limits fill the list";
        } else {
            EXPECT_EQ(restaurants, (std::set<std::u16string>{u"肯德基", u"肯德基(青松店)", u"麦当劳(白桦店)", u"必胜客",
                                                            u"永和大王红枫店", u"真功夫"}));
        }
    }
}

TEST_F(NearbySearches, ChainNamesCountOnlyAtTheStart) {
    struct row {
        const char16_t* name;
        int want;
    };
    // The name has to begin with a whole chain name. A branch in brackets or more text after it is
    // fine, a character in front is not, and neither is a name that breaks off early, such as the
    // three characters of the fourth row.
    const row rows[] = {{u"肯德基", 1},     {u"肯德基(东门店)", 1}, {u"老肯德基", 0},
                        {u"永和大", 0},     {u"必胜客披萨", 1},    {u"", 0}};
    for (const row& r : rows) {
        EXPECT_EQ(gvm_hmi_is_chain_restaurant(r.name, static_cast<int>(std::char_traits<char16_t>::length(r.name))),
                  r.want);
    }
    // A name that fills its field without a terminator.
    char16_t full[4] = {u'肯', u'德', u'基', u'店'};
    EXPECT_EQ(gvm_hmi_is_chain_restaurant(full, 4), 1);
    // Only the first two units may be read, and they do not make up a chain name, although the
    // third stands right behind them.
    EXPECT_EQ(gvm_hmi_is_chain_restaurant(full, 2), 0);
}

TEST_F(NearbySearches, StationsOutsideEveryPackageListNothing) {
    at(nowhere(), 5);
    // No package covers this point, so there is nothing to open and the answer is -1.
    EXPECT_EQ(gvm_hmi_open_city_ptdata(nowhere().x, nowhere().y), -1);
    for (uint32_t kind : {GVM_KIND_BUS, GVM_KIND_METRO}) {
        search(kind);
        EXPECT_EQ(gvm_hmi_nearby_results().count, 0);
        EXPECT_EQ(gvm_hmi_stations_near(nowhere().x, nowhere().y, kind), 0);
    }
    // Inside the demo city the buses stop every 750 m: sorted, of the kind asked.
    at(places(), 3);
    EXPECT_GE(gvm_hmi_open_city_ptdata(places().x, places().y), 0);
    EXPECT_EQ(gvm_hmi_stations_near(places().x, places().y, GVM_KIND_BUS), 1);
    // A kind that is not a station kind gives 0 even here, where bus stops are near.
    EXPECT_EQ(gvm_hmi_stations_near(places().x, places().y, GVM_KIND_FUEL), 0);
    search(GVM_KIND_BUS);
    const std::vector<gvm_srch_result> r = results();
    ASSERT_FALSE(r.empty());
    // The station search lists at most 40 records, well below the 200 of the POI searches.
    EXPECT_LE(r.size(), 40u);
    EXPECT_TRUE(std::is_sorted(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; }));
    for (const gvm_srch_result& x : r) {
        EXPECT_EQ(x.id, GVM_KIND_BUS);
        // Range 3 was set above, so no stop may be farther away than 5099 m.
        EXPECT_LE(x.distance, gvm_hmi_nearby_radius());
        EXPECT_NE(x.name[0], 0);
    }
}

TEST_F(NearbySearches, TheKindListAddsTheToiletsWhereTheyAreMissing) {
    struct row {
        gvm_point centre;
        std::u16string toilet_name;
    };
    // The name tells where the entry came from: near the first point the data set's own kind is
    // found, near the second nothing is, and the added entry brings the shorter name.
    const row rows[] = {{places(), u"公共厕所"}, {no_toilets(), u"公厕"}};
    for (const row& r : rows) {
        at(r.centre, 2);
        gvm_hmi_build_nearby_kind_list();
        const std::vector<gvm_nearby_kind> k = kinds();
        ASSERT_FALSE(k.empty());
        int toilets = 0;
        // Brand entries at the head stand outside the code order, so the check of the order starts
        // behind them.
        size_t sorted_from = 0;
        while (sorted_from < k.size() && k[sorted_from].code == GVM_KIND_BRANDS) ++sorted_from;
        for (size_t i = sorted_from; i < k.size(); ++i) {
            if (i > sorted_from) {
                // Strictly rising codes also prove that no kind is listed twice.
                EXPECT_LT(k[i - 1].code, k[i].code);
            }
            EXPECT_TRUE(std::count(std::begin(GVM_NEARBY_ACCEPTED), std::end(GVM_NEARBY_ACCEPTED), k[i].code))
                << k[i].code;
            if (k[i].code == GVM_KIND_TOILET) {
                ++toilets;
                EXPECT_EQ(std::u16string(k[i].name), r.toilet_name);
            }
        }
        // Exactly one in both cases: added where it is missing, not doubled where it was found.
        EXPECT_EQ(toilets, 1);
        EXPECT_EQ(gvm_hmi_nearby_kind_level(), 1u);
    }
}

TEST_F(NearbySearches, TheFeaturedKindComesFirstOnceWhetherNearOrNot) {
    // The filling stations are near the centre and would be listed anyway; the second code stands
    // for a kind that is not found there.
    for (uint32_t featured : {uint32_t{GVM_KIND_FUEL}, uint32_t{1306}}) {
        gvm_hmi_config().preferred_city = 1;
        gvm_hmi_config().preferred_city_code = static_cast<int32_t>(featured);
        // The copy below writes two characters and no terminator, so the whole field is cleared
        // first.
        std::fill(std::begin(gvm_hmi_config().preferred_city_name), std::end(gvm_hmi_config().preferred_city_name),
                  u'\0');
        std::copy_n(u"特色", 2, gvm_hmi_config().preferred_city_name);
        at(places(), 2);
        gvm_hmi_build_nearby_kind_list();
        const std::vector<gvm_nearby_kind> k = kinds();
        ASSERT_FALSE(k.empty());
        EXPECT_EQ(k[0].code, featured);
        EXPECT_EQ(std::u16string(k[0].name), u"特色");
        // When the featured kind was also found nearby, its ordinary entry has to go, leaving only
        // the one at the head.
        EXPECT_EQ(std::count_if(k.begin(), k.end(), [&](const auto& e) { return e.code == featured; }), 1) << featured;
    }
}

TEST_F(NearbySearches, EveryInsertIntoAFullKindListDropsTheLastEntry) {
    // 200 accepted-looking kinds: toilet-table kinds among them, no 2407.
    gvm_nearby_kind* list = gvm_hmi_nearby_kinds();
    // Repeats the first 41 accepted codes until the list is full: 200 = 4 * 41 + 36, so 36 codes
    // appear five times and the other five four times.
    auto fill = [&] {
        for (int i = 0; i < GVM_NEARBY_KINDS; ++i) {
            list[i] = gvm_nearby_kind{};
            list[i].code = GVM_NEARBY_ACCEPTED[i % 41];  // 2407 is the 42nd
            list[i].name[0] = static_cast<char16_t>(u'A' + i % 26);
        }
        // Arranging expects the found kinds in code order, as the insert position is derived from
        // it.
        std::sort(list, list + GVM_NEARBY_KINDS, [](const auto& a, const auto& b) { return a.code < b.code; });
    };
    // The toilets' entry takes the last place; the first entries then drop it.
    gvm_nearby_kind_extras e;
    fill();
    ASSERT_EQ(gvm_hmi_arrange_nearby_kinds(GVM_NEARBY_KINDS, e), GVM_NEARBY_KINDS);
    EXPECT_EQ(kinds().back().code, GVM_KIND_TOILET);
    EXPECT_EQ(std::u16string(kinds().back().name), u"公厕");
    // Asks for both head entries at once; the featured kind ends up in front of the brands.
    e.brands_near = e.featured_on = true;
    e.featured_code = 1306;
    e.featured_name = u"特色";
    fill();
    EXPECT_EQ(gvm_hmi_arrange_nearby_kinds(GVM_NEARBY_KINDS, e), GVM_NEARBY_KINDS);
    const std::vector<gvm_nearby_kind> k = kinds();
    EXPECT_EQ(k[0].code, 1306u);
    EXPECT_EQ(k[1].code, GVM_KIND_BRANDS);
    // The toilets' entry was the last one of the full list, so the inserts at the head push it
    // out.
    EXPECT_EQ(std::count_if(k.begin(), k.end(), [](const auto& x) { return x.code == GVM_KIND_TOILET; }), 0);
    // Starts at 3 because the two head entries are outside the order. Equal neighbours are
    // allowed, since the filled list repeats its codes.
    for (size_t i = 3; i < k.size(); ++i) EXPECT_LE(k[i - 1].code, k[i].code) << i;
    e.bus_near = e.metro_near = true;
    // A list too full for the station entries keeps them out.
    fill();
    // Arranging works in place, so the state before it has to be copied.
    const std::vector<gvm_nearby_kind> before(list, list + GVM_NEARBY_KINDS);
    ASSERT_EQ(gvm_hmi_arrange_nearby_kinds(GVM_NEARBY_KINDS, e), GVM_NEARBY_KINDS);
    const std::vector<gvm_nearby_kind> after = kinds();
    auto buses = [](const std::vector<gvm_nearby_kind>& v) {
        return std::count_if(v.begin(), v.end(), [](const auto& x) { return x.code == GVM_KIND_BUS; });
    };
    EXPECT_EQ(buses(after), buses(before));
}

TEST_F(NearbySearches, TheInsertPositionFollowsTheCodes) {
    struct row {
        std::vector<uint32_t> codes;
        uint32_t code;
        int32_t want;
    };
    // The position is the number of entries whose code is not above the new one. With 1101, 1201,
    // 1401 and 2101 the code 1300 goes to 2, and an equal code goes behind the one already there.
    const row rows[] = {{{}, 1201, 0},          {{1201}, 1101, 0},          {{1201}, 1201, 1},
                        {{1201}, 2407, 1},      {{1101, 1201, 1401, 2101}, 1300, 2},
                        {{1101, 1201, 1401, 2101}, 2407, 4}, {{1101, 1201, 1401, 2101}, 1000, 0}};
    for (const row& r : rows) {
        gvm_hmi_reset_nearby_searches();
        gvm_nearby_kind* list = gvm_hmi_nearby_kinds();
        for (size_t i = 0; i < r.codes.size(); ++i) list[i] = {{}, r.codes[i]};
        // The position is looked up among the counted entries only, so the count has to match the
        // codes just written.
        gvm_hmi_nearby_kind_count() = static_cast<int32_t>(r.codes.size());
        EXPECT_EQ(gvm_hmi_kind_list_insert_position(r.code), r.want) << r.code;
    }
}

// Needs no data set, so it runs without the fixture. The rows cover an empty list, a single entry,
// ties, and input already in order or reversed.
TEST(NearbySort, HeapSortIsAscending) {
    const std::vector<std::vector<int32_t>> rows = {
        {}, {5}, {2, 1}, {3, 3, 1}, {9, 1, 8, 2, 7, 3, 6, 4, 5, 0}, {1, 2, 3, 4}, {4, 3, 2, 1, 1}};
    for (const auto& distances : rows) {
        std::vector<gvm_srch_result> r(distances.size());
        for (size_t i = 0; i < r.size(); ++i) r[i].distance = distances[i];
        gvm_hmi_sort_results_by_distance(r.data(), static_cast<int32_t>(r.size()));
        std::vector<int32_t> got, want = distances;
        for (const gvm_srch_result& x : r) got.push_back(x.distance);
        // std::sort gives the expected order. Only the distances are compared, so nothing is said
        // about the order of equal ones.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(NearbySearches, RowsShowTheDistanceAndTheDistrictWhereThereIsOne) {
    struct row {
        int32_t metres;
        const char16_t* text;
    };
    // Below 1000 the text is in metres, from there on in kilometres with one decimal that is cut,
    // not rounded: 1999 gives 1.9 and 12345 gives 12.3. A negative distance shows as 0 m.
    const row rows[] = {{999, u"(约999m)"}, {1000, u"(约1.0km)"}, {1999, u"(约1.9km)"}, {12345, u"(约12.3km)"},
                        {0, u"(约0m)"},     {-5, u"(约0m)"}};
    for (const row& r : rows) {
        char16_t out[24] = {};
        gvm_hmi_nearby_distance_text(r.metres, out, 24);
        EXPECT_EQ(std::u16string(out), r.text) << r.metres;
    }
    gvm_nearby_results& res = gvm_hmi_nearby_results();
    res.records[0] = {};
    res.records[0].x = places().x;
    res.records[0].y = places().y;
    // Copies the five characters without a terminator; the record was cleared above, so a zero
    // follows them.
    std::copy_n(u"松林加油站", 5, res.records[0].name);
    res.records[0].distance = 1999;
    res.records[1] = res.records[0];
    // The same record moved to a point outside every district, so only the district part of its
    // text may differ.
    res.records[1].x = nowhere().x;
    res.records[1].y = nowhere().y;
    // A name that fills its whole field.
    res.records[2] = res.records[0];
    // Leaves no terminator in the name, so the row text must stop at the end of the field by
    // itself.
    std::fill(std::begin(res.records[2].name), std::end(res.records[2].name), u'长');
    res.count = 3;
    char16_t row_text[64] = {};
    gvm_hmi_nearby_row_text(0, row_text, 64);
    const std::u16string with_district(row_text);
    // rfind with position 0 tests only for a match at the very start, so this checks the beginning
    // of the row.
    EXPECT_EQ(with_district.rfind(u"松林加油站(约1.9km)_", 0), 0u) << "the district follows";
    EXPECT_GT(with_district.size(), std::u16string(u"松林加油站(约1.9km)_").size());
    gvm_hmi_nearby_row_text(1, row_text, 64);
    EXPECT_EQ(std::u16string(row_text), u"松林加油站(约1.9km)") << "no district, no \"_\"";
    // Room for 19 characters and the terminator. The distance takes 8 of them, which leaves at
    // most 11 for the name.
    gvm_hmi_nearby_row_text(2, row_text, 20);
    const std::u16string cut(row_text);
    EXPECT_LE(cut.size(), 19u);
    EXPECT_NE(cut.find(u"(约1.9km)"), std::u16string::npos) << "the distance stays when the name is cut";
    // Index 3 is the first one past the count of 3; the row text must come back empty and not keep
    // the previous row's.
    gvm_hmi_nearby_row_text(3, row_text, 64);
    EXPECT_EQ(row_text[0], 0) << "outside the results";
}

}  // namespace

namespace {

TEST_F(NearbySearches, OnlyAcceptedKindsStayAndTheGamesVenuesAreRenamed) {
    gvm_hmi_reset_nearby_searches();
    gvm_nearby_kind* list = gvm_hmi_nearby_kinds();
    // Five kinds as a search might find them, in code order. 1111 and 3000 are dropped, which
    // leaves three.
    const std::pair<uint32_t, const char16_t*> found[] = {
        {1101, u"中餐厅"}, {1111, u"不收的类"}, {1306, u"奥运场馆"}, {2407, u"公共厕所"}, {3000, u"品牌"}};
    for (size_t i = 0; i < std::size(found); ++i) {
        // Clearing the entry first also supplies the terminator that the copy below does not
        // write.
        list[i] = {};
        std::copy_n(found[i].second, std::char_traits<char16_t>::length(found[i].second), list[i].name);
        list[i].code = found[i].first;
    }
    ASSERT_EQ(gvm_hmi_arrange_nearby_kinds(5, gvm_nearby_kind_extras{}), 3);
    const std::vector<gvm_nearby_kind> k = kinds();
    EXPECT_EQ(k[0].code, 1101u);
    EXPECT_EQ(k[1].code, 1306u);
    // The entry keeps its code and its place; only the name from the data is replaced.
    EXPECT_EQ(std::u16string(k[1].name), u"赛事场馆");
    EXPECT_EQ(std::u16string(k[2].name), u"公共厕所") << "2407 near: no second toilet entry";
}

}  // namespace
