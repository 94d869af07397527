// The search front-end over the demo data set: the masks, the POI name
// search of the search city (area filter, kind filters, the hidden kind,
// a full list), the encoding change, the district and category lists, the
// brand table, the nearby kind list and the stations of the point-data
// packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/point_data.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "tests/demo_city_folder.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_places.h"

namespace {

// Calls the search front-end directly, without a screen, and checks what it leaves in the global
// result list, the item locators and the stored query. POI searches open their index for the
// search city by themselves, while the station tests first open the point data, which goes through
// hooks to g_points. Searches return a count, and only that many entries of the shared arrays are
// valid, so the helpers listed() and codes() take the count as an argument. The fixture opens the
// map data over a shared demo folder and restores the global configuration afterwards.
const gvm_test::demo_city_folder& the_city() {
    static const gvm_test::demo_city_folder f("search_frontend_");
    return f;
}

struct point_data {
    std::string folder;
    std::vector<uint64_t> state;
    gvm_mdb_context context{};
    bool open = false;
    // Counts the calls to the open hook, including those that find the data already open, so a
    // test can tell one open request from two.
    int opens = 0;
};
point_data g_points;

// The same hooks serve all the tests of the fixture; SetUp resets the flag and the counter in
// g_points before each one.
void install_hooks() {
    gvm_screen_hooks h{};
    h.open_ptdata = [] {
        ++g_points.opens;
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

std::u16string name_of(const gvm_srch_result& r) { return std::u16string(r.name); }

// Loses the order and any duplicates, so tests compare the count as well.
std::set<std::u16string> listed(int32_t n) {
    std::set<std::u16string> v;
    for (int32_t i = 0; i < n; ++i) v.insert(name_of(gvm_hmi_search_results()[i]));
    return v;
}

// Keeps the order, which the category and district tests check.
std::vector<uint32_t> codes(const gvm_district_info* infos, int32_t n) {
    std::vector<uint32_t> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(infos[i].code);
    return v;
}

// Has no navigation state: unlike the screens, the front-end calls used here are tested with the
// settings alone in the app context.
class SearchFrontEnd : public ::testing::Test {
  protected:
    std::vector<uint64_t> map_;
    gvm_settings settings_{};
    gvm_app_context ctx_{};
    gvm_config saved_config_{};

    void SetUp() override {
        ASSERT_TRUE(the_city().written) << the_city().error;
        const std::string folder = the_city().path.string();
        // The buffer is made of 8-byte elements, and its size is passed on as size() * 8, so the
        // context always matches what was allocated.
        map_.assign((gvm_mdb_fixed_size() + (16u << 20)) / 8, 0);
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(map_.data()), map_.size() * 8, folder.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        // The search indexes lie in the second data root.
        const std::string second = folder + "/POI_DATA";
        gvm_mdb_context extra = mc;
        extra.data_folder = second.c_str();
        gvm_mdb_open_extra_data(&extra);
        g_points.folder = folder + "/" + GVM_PT_FOLDER;
        g_points.state.assign(gvm_mdb_pt_state_size() / 8 + 1, 0);
        // Takes pointers into the two members set just above; in the other order they would point
        // at replaced storage.
        g_points.context = {nullptr, 0, g_points.folder.c_str(), g_points.state.data()};
        g_points.open = false;
        g_points.opens = 0;
        install_hooks();
        ctx_.settings = &settings_;
        gvm_hmi_set_app_context(&ctx_);
        // Fills the query options inside settings_, so the app context has to be set and settings_
        // in place before any search.
        gvm_hmi_init_search_options(settings_.search_query);
        settings_.search_city = MAPBUILD_SEARCH_CITY;
        // Taken before the flag below is changed, so that the next test starts from the original
        // values.
        saved_config_ = gvm_hmi_config();
        gvm_hmi_config().category_flag = 1;
        gvm_hmi_init_brand_table();
    }
    // The search data goes first because closing the points needs the hook, and the map data goes
    // last because the searches read from it.
    void TearDown() override {
        gvm_hmi_close_search_data(GVM_SEARCH_DATA_POI | GVM_SEARCH_DATA_CROSSINGS | GVM_SEARCH_DATA_POINTS);
        gvm_hmi_config() = saved_config_;
        gvm_hmi_set_screen_hooks({});
        gvm_hmi_set_app_context(nullptr);
        gvm_mdb_close();
        gvm_mdb_release_buffer();
    }
    // Reads the stored query record as raw bytes, to check what is kept in the settings and not
    // just what the accessor reports.
    uint8_t query_byte(size_t at) const { return settings_.search_query[at]; }
};

TEST_F(SearchFrontEnd, NameSearchKeepsTheCityAreaAndKindsAndDropsTheHiddenKind) {
    struct row {
        const char* what;
        const char16_t* keyword;
        std::vector<uint32_t> districts;
        std::vector<uint32_t> kinds;
        std::set<std::u16string> want;
    };
    // The first two rows show the area filter: the city has six matches, and three of them lie in
    // the eastern district. The kind filter widens 1201 to 1210, but a filter on 1210 alone stays
    // narrow. The hidden kind is removed before the count, so a search that matches only such
    // names returns 0.
    const row rows[] = {
        {"a province-level city searches its whole index",
         u"明珠",
         {MAPBUILD_SEARCH_CITY},
         {},
         {u"海川明珠加油站", u"海川明珠加气站", u"海川明珠超市", u"明珠湾加油站", u"明珠广场银行", u"明珠湾酒家"}},
        {"a district keeps to its area",
         u"明珠",
         {MAPBUILD_SEARCH_CITY_EAST},
         {},
         {u"海川明珠加油站", u"海川明珠加气站", u"海川明珠超市"}},
        {"a filter led by 1201 finds 1210 too",
         u"明珠",
         {MAPBUILD_SEARCH_CITY},
         {GVM_KIND_FUEL},
         {u"海川明珠加油站", u"海川明珠加气站", u"明珠湾加油站"}},
        {"another kind alone", u"明珠", {MAPBUILD_SEARCH_CITY}, {GVM_KIND_GAS}, {u"海川明珠加气站"}},
        {"only hidden-kind names: nothing counted", u"公共厕所", {MAPBUILD_SEARCH_CITY}, {}, {}},
        {"no match", u"没有这个", {MAPBUILD_SEARCH_CITY}, {}, {}},
    };
    for (const row& r : rows) {
        // No kinds are passed as a count of 0 with a null pointer, which means no filter.
        const int32_t n = gvm_hmi_search_poi_by_name(r.keyword, static_cast<int32_t>(r.districts.size()),
                                                     r.districts.data(), static_cast<int32_t>(r.kinds.size()),
                                                     r.kinds.empty() ? nullptr : r.kinds.data());
        // With the set compared below, an equal count also proves that no name is listed twice.
        ASSERT_EQ(n, static_cast<int32_t>(r.want.size())) << r.what;
        EXPECT_EQ(listed(n), r.want) << r.what;
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_NE(gvm_hmi_search_results()[i].id, GVM_KIND_HIDDEN) << r.what;
        }
    }
    // The one-district form stores its count too.
    int32_t stored = -9;
    // The other three of the city's six matches. The count comes back both as the result and
    // through the pointer.
    EXPECT_EQ(gvm_hmi_search_poi_in_district(MAPBUILD_SEARCH_CITY_WEST, 0, nullptr, u"明珠", &stored), 3);
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(listed(3), (std::set<std::u16string>{u"明珠湾加油站", u"明珠广场银行", u"明珠湾酒家"}));
}

TEST_F(SearchFrontEnd, AnEncodingChangeReopensTheIndexWithItsFlags) {
    const uint32_t city = MAPBUILD_SEARCH_CITY;
    // No explicit open comes before it: the first search opens the index for the city by itself.
    ASSERT_EQ(gvm_hmi_search_poi_by_name(u"明珠", 1, &city, 0, nullptr), 6);
    EXPECT_EQ(query_byte(16), 1);  // a UTF-16 keyword
    EXPECT_EQ(query_byte(17), 1);  // the second index: search option on, no kinds
    EXPECT_EQ(query_byte(18), 1);
    EXPECT_EQ(query_byte(19), 255);
    EXPECT_EQ(gvm_hmi_search_query().ranked_stop, -1);
    // An ASCII keyword after a Chinese one changes the encoding, which forces the reopen. Only the
    // flags matter here, so any count that is not negative will do.
    EXPECT_GE(gvm_hmi_search_poi_by_name(u"HC", 1, &city, 0, nullptr), 0);
    EXPECT_EQ(query_byte(16), 0);
    EXPECT_EQ(query_byte(17), 0);
    // The option follows the encoding: off for ASCII text, and on again when Chinese text comes
    // back.
    EXPECT_EQ(gvm_hmi_search_query().option, 0);
    // Back to Chinese text: reopened again, the same answer as before.
    ASSERT_EQ(gvm_hmi_search_poi_by_name(u"明珠", 1, &city, 0, nullptr), 6);
    EXPECT_EQ(query_byte(16), 1);
    // A kind filter leaves the second index off once the index reopens.
    const uint32_t west = MAPBUILD_SEARCH_CITY_WEST, fuel = GVM_KIND_FUEL;
    // Of the three matches in the western district only one is a filling station. The city changes
    // as well, so the index is reopened and the flag for the second index is worked out anew.
    ASSERT_EQ(gvm_hmi_search_poi_by_name(u"明珠", 1, &west, 1, &fuel), 1);
    EXPECT_EQ(query_byte(17), 0);
    EXPECT_EQ(gvm_hmi_search_query().district, west);
}

TEST_F(SearchFrontEnd, MasksOpenAndCloseAndNegativeAnswersStayNegative) {
    // The mask opens both kinds of data in one call, and the points go through the hook exactly
    // once.
    ASSERT_EQ(gvm_hmi_open_search_data(GVM_SEARCH_DATA_POI | GVM_SEARCH_DATA_POINTS, MAPBUILD_SEARCH_CITY), 1);
    EXPECT_TRUE(g_points.open);
    EXPECT_EQ(g_points.opens, 1);
    const uint32_t city = MAPBUILD_SEARCH_CITY;
    ASSERT_EQ(gvm_hmi_search_poi_by_name(u"明珠", 1, &city, 0, nullptr), 6);
    // Closing does not forget the city and the encoding. The next search therefore sees no change,
    // does not reopen, and passes on the negative answer.
    gvm_hmi_close_search_data(GVM_SEARCH_DATA_POI | GVM_SEARCH_DATA_POINTS);
    EXPECT_FALSE(g_points.open);
    // Same city and encoding: no reopen, the engine's refusal comes back.
    EXPECT_LT(gvm_hmi_search_poi_by_name(u"明珠", 1, &city, 0, nullptr), 0);
    // Reopening for the city works again.
    EXPECT_EQ(gvm_hmi_reopen_search_data(GVM_SEARCH_DATA_POI, MAPBUILD_SEARCH_CITY), 1);
    EXPECT_EQ(gvm_hmi_search_poi_by_name(u"明珠", 1, &city, 0, nullptr), 6);
}

TEST_F(SearchFrontEnd, AFullListTakesNoStations) {
    const uint32_t city = MAPBUILD_SEARCH_CITY;
    gvm_hmi_open_search_data(GVM_SEARCH_DATA_POI | GVM_SEARCH_DATA_POINTS, city);
    // The keyword has enough matches to fill all the places, which the next call depends on.
    ASSERT_EQ(gvm_hmi_search_poi_by_name(u"便利店", 1, &city, 0, nullptr), GVM_SEARCH_RESULTS);
    // The third argument is the number of rows already used. At the limit it comes back unchanged
    // and the last row stays a POI.
    EXPECT_EQ(gvm_hmi_add_station_results(GVM_KIND_BUS, u"便利店", GVM_SEARCH_RESULTS), GVM_SEARCH_RESULTS);
    EXPECT_EQ(gvm_hmi_search_results()[GVM_SEARCH_RESULTS - 1].id, 1409u);
    // One place left: the matching bus stop takes it.
    EXPECT_EQ(gvm_hmi_add_station_results(GVM_KIND_BUS, u"便利店", GVM_SEARCH_RESULTS - 1), GVM_SEARCH_RESULTS);
    EXPECT_EQ(name_of(gvm_hmi_search_results()[GVM_SEARCH_RESULTS - 1]), u"海川便利店公交站");
    EXPECT_EQ(gvm_hmi_search_results()[GVM_SEARCH_RESULTS - 1].id, GVM_STATION_RESULT_ID);
}

TEST_F(SearchFrontEnd, StationCitiesFollowTheSearchCity) {
    // City 0 is enough here: the points do not belong to one city, and each row sets its own
    // search city below.
    gvm_hmi_open_search_data(GVM_SEARCH_DATA_POINTS, 0);
    struct row {
        const char* what;
        uint32_t city;
        std::vector<uint32_t> cities;
        int available;
    };
    // A listed city does not mean that stations are available: the district and the special region
    // list themselves and still answer 0. A county is replaced by its city and a province by its
    // cities; an unknown code lists nothing.
    const row rows[] = {
        {"a province-level city", MAPBUILD_SEARCH_CITY, {MAPBUILD_SEARCH_CITY}, 1},
        {"a district of a province-level city", MAPBUILD_SEARCH_CITY_EAST, {MAPBUILD_SEARCH_CITY_EAST}, 0},
        {"a special region not in the district file", 852000, {852000}, 0},
        {"a city", MAPBUILD_CITY_CODE, {MAPBUILD_CITY_CODE}, 1},
        {"a county: its city", 990101, {MAPBUILD_CITY_CODE}, 1},
        {"a province: its cities", MAPBUILD_CITY_PROVINCE, {MAPBUILD_CITY_CODE}, 1},
        {"an unknown code", 777777, {}, 0},
    };
    for (const row& r : rows) {
        settings_.search_city = r.city;
        const int32_t n = gvm_hmi_station_city_list();
        EXPECT_EQ(codes(gvm_hmi_station_cities(), n), r.cities) << r.what;
        EXPECT_EQ(gvm_hmi_stations_available(), r.available) << r.what;
    }
}

TEST_F(SearchFrontEnd, StationRowsComeByClassAndReadTheirPositionBack) {
    gvm_hmi_open_search_data(GVM_SEARCH_DATA_POINTS, 0);
    struct row {
        const char* what;
        uint32_t city;
        uint32_t kind;
        const char16_t* filter;
        // The number of rows already in the list; new stations are written behind them.
        int32_t from;
        std::vector<std::u16string> want;  // in package order after `from`
    };
    // The filter may match anywhere in the name. The class is decided by the name too, so a
    // virtual stop is left out of the buses, and light rail counts with the metro.
    const row rows[] = {
        {"metro and light rail", MAPBUILD_SEARCH_CITY, GVM_KIND_METRO, u"明珠", 0, {u"明珠路地铁站", u"明珠湾轻轨站"}},
        {"bus stops, not the virtual one",
         MAPBUILD_SEARCH_CITY,
         GVM_KIND_BUS,
         u"明珠",
         3,
         {u"明珠路公交站", u"明珠湾公交枢纽站"}},
        {"a negative count starts at 0", MAPBUILD_SEARCH_CITY, GVM_KIND_METRO, u"轻轨", -2, {u"明珠湾轻轨站"}},
        {"a county adds none", MAPBUILD_SEARCH_CITY_EAST, GVM_KIND_BUS, u"明珠", 0, {}},
        {"the demo city's stop by the filling station",
         MAPBUILD_CITY_CODE,
         GVM_KIND_BUS,
         u"玉兰明珠加",
         0,
         {u"玉兰明珠加油站公交站"}},
    };
    for (const row& r : rows) {
        settings_.search_city = r.city;
        // Mirrors the rule for a negative start, so that the expected rows are looked for from
        // index 0.
        const int32_t start = std::max(r.from, 0);
        const int32_t n = gvm_hmi_add_station_results(r.kind, r.filter, r.from);
        // The result counts the rows before the start as well: starting at 3 with two stations
        // gives 5, with the new rows at 3 and 4.
        ASSERT_EQ(n, start + static_cast<int32_t>(r.want.size())) << r.what;
        for (int32_t i = start; i < n; ++i) {
            const gvm_srch_result& got = gvm_hmi_search_results()[i];
            EXPECT_EQ(name_of(got), r.want[static_cast<size_t>(i - start)]) << r.what;
            EXPECT_EQ(got.id, GVM_STATION_RESULT_ID) << r.what;
            // The locator remembers the package, which is what lets the position be read later,
            // when only the row is known.
            EXPECT_EQ(gvm_hmi_item_locators()[i].package, gvm_hmi_find_ptdata_package(r.city)) << r.what;
        }
    }
    // The first metro station, read back: its position and its district.
    settings_.search_city = MAPBUILD_SEARCH_CITY;
    ASSERT_EQ(gvm_hmi_add_station_results(GVM_KIND_METRO, u"明珠路", 0), 1);
    gvm_srch_result r = gvm_hmi_search_results()[0];
    // Adding a station does not read its position; x stays 0 until the item is read through its
    // locator.
    EXPECT_EQ(r.x, 0);
    const gvm_item_locator at = gvm_hmi_item_locators()[0];
    ASSERT_EQ(gvm_hmi_read_point_item(&r, at.point, at.package), 0);
    // The demo data puts this station 9 km east of the eastern district's own offset, on the
    // city's axis.
    const mapbuild_xy want = mapbuild_city_km(MAPBUILD_SEARCH_CITY_EAST_KM + 9, 0);
    EXPECT_EQ(r.x, want.x);
    EXPECT_EQ(r.y, want.y);
    char16_t row[64] = u"明珠路地铁站";
    EXPECT_EQ(std::u16string(gvm_hmi_append_district_at_point(r.x, r.y, row, 64)), u"明珠路地铁站_东城区");
    // Seven units hold the four characters, the separator, one character of the district and the
    // terminator, so the district is cut after its first character.
    char16_t narrow[7] = u"明珠路站";
    EXPECT_EQ(std::u16string(gvm_hmi_append_district_at_point(r.x, r.y, narrow, 7)), u"明珠路站_东");
    // One unit less would leave room for the separator alone, so nothing is appended and the text
    // stays as it was.
    char16_t full[6] = u"明珠路站";
    EXPECT_EQ(std::u16string(gvm_hmi_append_district_at_point(r.x, r.y, full, 6)), u"明珠路站");
    // A package that does not exist, and a point beyond the package, are both refused with -1.
    EXPECT_EQ(gvm_hmi_read_point_item(&r, at.point, 99), -1);
    EXPECT_EQ(gvm_hmi_read_point_item(&r, 100000, at.package), -1);
    EXPECT_EQ(gvm_hmi_find_ptdata_package(852000), -1);
}

TEST_F(SearchFrontEnd, CategoryListsLeaveOutAndReorder) {
    struct row {
        const char* what;
        uint32_t parent;
        bool with_brand_first;
        int32_t result;
        std::vector<uint32_t> want;
    };
    // The brand codes come in the order of the brand table, not rising. Under 20009 the brand
    // category 1925 is moved to the front, and the others stay in code order. A code without
    // children returns -1 with an empty list.
    const row rows[] = {
        {"the hidden kind leaves the life services", 20014, false, 0, {2401}},
        {"brands only, in brand table order", 1925, false, 0, {2930, 2919, 2901, 2902, 2903, 2904, 2905}},
        {"the brand category first under 20009",
         20009,
         true,
         0,
         {1925, 1903, 1905, 1912, 1919, 1920, 1921, 1922, 1923, 1954, 1955, 1956}},
        {"a code without children", 1101, true, -1, {}},
    };
    for (const row& r : rows) {
        gvm_district_info infos[40];
        // Works both ways: it goes in as the room in infos and comes back as the number of
        // records.
        int32_t n = 40;
        const int32_t got = r.with_brand_first ? gvm_hmi_list_categories(r.parent, u"", &n, infos)
                                               : gvm_hmi_list_child_categories(r.parent, u"", &n, infos);
        EXPECT_EQ(got, r.result) << r.what;
        EXPECT_EQ(codes(infos, n), r.want) << r.what;
    }
    // A removed record leaves a cleared slot behind the list.
    gvm_district_info infos[4];
    int32_t n = 4;
    gvm_hmi_list_child_categories(20014, nullptr, &n, infos);
    // Two records were found and the hidden one was taken out. The slot it freed reads as code 0
    // and does not keep stale data.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(infos[1].code, 0u);
}

TEST_F(SearchFrontEnd, DistrictsByParentAndName) {
    gvm_district_info infos[20];
    int32_t n = 20;
    gvm_hmi_search_districts(MAPBUILD_SEARCH_CITY, nullptr, &n, infos);
    EXPECT_EQ(codes(infos, n), (std::vector<uint32_t>{MAPBUILD_SEARCH_CITY_EAST, MAPBUILD_SEARCH_CITY_WEST}));
    // The call before replaced n with its count, so the room has to be set again or the next list
    // would be cut to it.
    n = 20;
    // The parent -2 names no particular district, so the name alone decides, and a part of it is
    // enough.
    gvm_hmi_search_districts(-2, u"东城", &n, infos);
    EXPECT_EQ(codes(infos, n), std::vector<uint32_t>{MAPBUILD_SEARCH_CITY_EAST});
    n = 20;
    gvm_hmi_search_districts(777777, nullptr, &n, infos);
    EXPECT_EQ(n, 0);
}

TEST_F(SearchFrontEnd, TheBrandTable) {
    const gvm_brand_entry* t = gvm_hmi_brand_table();
    EXPECT_EQ(t[0].code, 2930u);
    EXPECT_EQ(t[53].code, 3000u);
    EXPECT_EQ(t[99].code, 2992u);
    std::set<uint32_t> all;
    for (int i = 0; i < GVM_BRANDS; ++i) all.insert(t[i].code);
    // A hundred different codes between 2901 and 3000 mean that every code in that range is in the
    // table exactly once.
    EXPECT_EQ(all.size(), 100u);
    EXPECT_EQ(*all.begin(), 2901u);
    EXPECT_EQ(*all.rbegin(), 3000u);
    struct row {
        uint32_t code;
        int brand;
        uint32_t group;
        uint32_t kind;
    };
    // A brand may belong to a group, given by its code, or have group 0. The group code need not
    // be a brand itself: 2915 leads to 3001, which is outside the table. 2900 and 3001 test both
    // edges of the range.
    const row rows[] = {{2919, 1, 2994, 3}, {2994, 1, 0, 4}, {2915, 1, 3001, 3}, {2926, 1, 3000, 3},
                        {3000, 1, 0, 4},    {2901, 1, 0, 3}, {3001, 0, 0, 0},    {2900, 0, 0, 0}};
    for (const row& r : rows) {
        EXPECT_EQ(gvm_hmi_is_brand_code(static_cast<int32_t>(r.code)), r.brand) << r.code;
        EXPECT_EQ(gvm_hmi_brand_group_code(r.code), r.group) << r.code;
        for (int i = 0; i < GVM_BRANDS; ++i) {
            // Codes outside the table match no entry, so their kind in the rows is not compared.
            if (t[i].code == r.code) {
                EXPECT_EQ(t[i].kind, r.kind) << r.code;
            }
        }
    }
    uint32_t copied[110] = {};
    EXPECT_EQ(gvm_hmi_copy_brand_codes(nullptr, 0), 0);
    // Starts writing at index 5 and returns the number of codes written, not the end. They fill 5
    // to 104, and the slots on both sides keep their zeros.
    EXPECT_EQ(gvm_hmi_copy_brand_codes(copied, 5), 100);
    EXPECT_EQ(copied[4], 0u);
    EXPECT_EQ(copied[5], 2930u);
    EXPECT_EQ(copied[104], 2992u);
    EXPECT_EQ(copied[105], 0u);
}

TEST_F(SearchFrontEnd, TheNearbyKindListPutsTheFeaturedKindFirst) {
    const mapbuild_xy centre = mapbuild_city_km(0, 0);
    gvm_hmi_config().preferred_city = 0;
    const int32_t n = gvm_hmi_fill_nearby_kind_list(centre.x, centre.y, 3000);
    ASSERT_GE(n, 3);
    std::vector<gvm_nearby_kind> plain;
    // Copied, because each later fill rebuilds the global list in place and would change entries
    // held by pointer.
    for (int32_t i = 0; i < n; ++i) plain.push_back(*gvm_hmi_nearby_kind_entry(i, n));
    // The valid indexes are 0 to n - 1; one past the end and -1 both give null.
    EXPECT_EQ(gvm_hmi_nearby_kind_entry(n, n), nullptr);
    EXPECT_EQ(gvm_hmi_nearby_kind_entry(-1, n), nullptr);
    for (int32_t i = 1; i < n; ++i) {
        // With no featured kind the codes rise strictly, so each kind is listed once.
        EXPECT_LT(plain[i - 1].code, plain[i].code);
    }
    // With no district list given, the search goes through the kind list and returns the index of
    // the match.
    EXPECT_EQ(gvm_hmi_find_record_by_code(n, nullptr, plain.data(), plain[2].code), 2);
    EXPECT_EQ(gvm_hmi_find_record_by_code(n, nullptr, plain.data(), plain[2].code + 100000), -1);
    // The third kind featured, first with the configured name, then with its own.
    struct row {
        const char16_t* configured;
        std::u16string shown;
    };
    // An empty configured name falls back to the name the kind has in the data.
    const row rows[] = {{u"特色推荐", u"特色推荐"}, {u"", std::u16string(plain[2].name)}};
    for (const row& r : rows) {
        gvm_hmi_config().preferred_city = 1;
        gvm_hmi_config().preferred_city_code = static_cast<int32_t>(plain[2].code);
        // The name is copied without a terminator, so the field is cleared first; otherwise the
        // second round would still show the first round's name.
        std::fill(std::begin(gvm_hmi_config().preferred_city_name), std::end(gvm_hmi_config().preferred_city_name),
                  u'\0');
        std::copy_n(r.configured, std::char_traits<char16_t>::length(r.configured),
                    gvm_hmi_config().preferred_city_name);
        // The count stays n: the featured kind is moved to the front, not added a second time.
        ASSERT_EQ(gvm_hmi_fill_nearby_kind_list(centre.x, centre.y, 3000), n);
        EXPECT_EQ(gvm_hmi_nearby_kind_entry(0, n)->code, plain[2].code);
        EXPECT_EQ(std::u16string(gvm_hmi_nearby_kind_entry(0, n)->name), r.shown);
        // Moving index 2 to the front gives the order 2, 0, 1, 3: the old first kind is now
        // second, and those behind the old place do not move.
        EXPECT_EQ(gvm_hmi_nearby_kind_entry(1, n)->code, plain[0].code);
        EXPECT_EQ(gvm_hmi_nearby_kind_entry(3, n)->code, plain[3].code);
    }
}

TEST(SearchTexts, AsciiContainsAndDistrictSuffixes) {
    // Null does not count as ASCII, but an empty text does.
    EXPECT_EQ(gvm_hmi_wcs_is_ascii(nullptr), 0);
    EXPECT_EQ(gvm_hmi_wcs_is_ascii(u""), 1);
    EXPECT_EQ(gvm_hmi_wcs_is_ascii(u"abc~"), 1);
    EXPECT_EQ(gvm_hmi_wcs_is_ascii(u"ab明"), 0);
    struct row {
        const char16_t* needle;
        const char16_t* text;
        int32_t length;
        int32_t start;
        int want;
    };
    // The match has to lie wholly between start and length. In the seven-character name the first
    // needle sits at index 2, so a start of 3 misses it; the other begins at 4 and needs all 7
    // characters, so a length of 6 misses it. An empty needle matches even at the very end.
    const row rows[] = {
        {u"虚拟", u"明珠虚拟公交站", 7, 0, 1},
        {u"虚拟", u"明珠虚拟公交站", 7, 3, 0},
        {u"公交站", u"明珠虚拟公交站", 7, 4, 1},
        {u"公交站", u"明珠虚拟公交站", 6, 4, 0},
        {u"", u"abc", 3, 3, 1},
        {u"abcd", u"abc", 3, 0, 0},
    };
    for (const row& r : rows) {
        EXPECT_EQ(gvm_hmi_wcs_contains_from(r.needle, r.text, r.length, r.start), r.want);
    }
    for (uint32_t code : {10000u, 20000u, 30000u, 40000u}) {
        EXPECT_EQ(gvm_hmi_is_province_city_code(code), 1);
    }
    EXPECT_EQ(gvm_hmi_is_province_city_code(852000), 0);
    char16_t text[8] = u"站";
    // An unknown code appends neither a name nor the separator.
    EXPECT_EQ(std::u16string(gvm_hmi_append_district_name(0xFFFFFFFFu, text, 8)), u"站");
    gvm_district_info infos[3] = {{10, 0, 0, 0, {}, 0}, {20, 0, 0, 0, {}, 0}, {30, 0, 0, 0, {}, 0}};
    EXPECT_EQ(gvm_hmi_find_record_by_code(3, infos, nullptr, 30), 2);
    EXPECT_EQ(gvm_hmi_find_record_by_code(3, infos, nullptr, 25), -1);
    // With a count of 0 the list is not searched, although its first record would match.
    EXPECT_EQ(gvm_hmi_find_record_by_code(0, infos, nullptr, 10), -1);
    // With neither list given the answer is -1, whatever the count says.
    EXPECT_EQ(gvm_hmi_find_record_by_code(3, nullptr, nullptr, 10), -1);
}

TEST(SearchTexts, StationNamesByTheirEndings) {
    struct row {
        const char16_t* name;
        int bus;
        int metro;
    };
    // The ending decides, so a name that only contains the word for bus stop, with more text after
    // it, is no station. The word for virtual rules out a bus stop but not a metro station, as the
    // last row shows.
    const row rows[] = {
        {u"明珠路公交站", 1, 0}, {u"明珠湾公交枢纽站", 1, 0}, {u"北门公交场", 1, 0},   {u"明珠虚拟公交站", 0, 0},
        {u"明珠路地铁站", 0, 1}, {u"明珠湾轻轨站", 0, 1},     {u"公交站前广场", 0, 0}, {u"", 0, 0},
        {u"虚拟地铁站", 0, 1},
    };
    for (const row& r : rows) {
        EXPECT_EQ(gvm_hmi_is_bus_station_name(r.name), r.bus);
        EXPECT_EQ(gvm_hmi_is_metro_station_name(r.name), r.metro);
    }
}

TEST(SearchTexts, AppendingADistrictStaysInItsField) {
    // Without a data set nothing is known: nothing is appended.
    char16_t text[4] = u"abc";
    // The field is exactly full with three characters and the terminator, so even one appended
    // character would run past its end.
    EXPECT_EQ(std::u16string(gvm_hmi_append_district_name(30101, text, 4)), u"abc");
    EXPECT_EQ(std::u16string(gvm_hmi_append_district_at_point(0, 0, text, 4)), u"abc");
}

}  // namespace
