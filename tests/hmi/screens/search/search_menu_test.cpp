// The search menu and the searches it opens, in process over the demo data
// set: the city choice's levels (a deeper search city at the third), up,
// down, take and hand back; the district list's current-district row, its
// preview list and its flat search; the road search's two steps; the
// general name search's upper case and its index; the category search's
// featured row, stations, brands and venues; the menu's pages and rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/places/point_data.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_overlays.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "tests/demo_city_folder.h"
#include "tools/mapbuild/lib/demo/demo_places.h"

namespace search_menu_test {

const gvm_test::demo_city_folder& the_city() {
    static const gvm_test::demo_city_folder f("search_menu_");
    return f;
}

struct point_data {
    std::string folder;
    std::vector<uint64_t> state;
    gvm_mdb_context context{};
    bool open = false;
};
point_data g_points;
std::vector<uint32_t> g_saves;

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
    h.save_params = [](uint32_t mask) {
        g_saves.push_back(mask);
        return 1;
    };
    gvm_hmi_set_screen_hooks(h);
}

std::u16string name_of(uint32_t code) {
    gvm_district_info d{};
    gvm_mdb_district_info(code, &d);
    return d.name;
}

class SearchMenuScreens : public ::testing::Test {
  protected:
    std::vector<uint64_t> map_;
    gvm_settings settings_{};
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};

    void SetUp() override {
        ASSERT_TRUE(the_city().written) << the_city().error;
        const std::string folder = the_city().path.string();
        map_.assign((gvm_mdb_fixed_size() + (16u << 20)) / 8, 0);
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(map_.data()), map_.size() * 8, folder.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        const std::string second = folder + "/POI_DATA";
        gvm_mdb_context extra = mc;
        extra.data_folder = second.c_str();
        gvm_mdb_open_extra_data(&extra);
        g_points.folder = folder + "/" + GVM_PT_FOLDER;
        g_points.state.assign(gvm_mdb_pt_state_size() / 8 + 1, 0);
        g_points.context = {nullptr, 0, g_points.folder.c_str(), g_points.state.data()};
        g_points.open = false;
        g_saves.clear();
        install_hooks();
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        ctx_.screen_width = 800;
        ctx_.screen_height = 480;
        gvm_hmi_set_app_context(&ctx_);
        gvm_hmi_init_search_options(settings_.search_query);
        settings_.search_city = MAPBUILD_CITY_CODE;
        settings_.search_city_follows_car = 0;
        settings_.keyboard_start_option = 1;
        gvm_layout_input in;
        in.width = 800;
        in.height = 480;
        in.skin = gvm_hmi_skin_values();
        in.skin_size = GVM_SKIN_RECORD_SIZE;
        ASSERT_EQ(gvm_hmi_run_layout_table("800x480", in), 1);
        gvm_hmi_reset_name_search();
        gvm_hmi_reset_search_menu_screens();
        gvm_hmi_reset_search_frontend();
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_init_brand_table();
    }
    void TearDown() override {
        gvm_hmi_end_text_input();
        gvm_hmi_close_search_data(GVM_SEARCH_DATA_POI | GVM_SEARCH_DATA_CROSSINGS | GVM_SEARCH_DATA_POINTS);
        gvm_hmi_reset_name_search();
        gvm_hmi_reset_search_menu_screens();
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_fav_place_editing() = 0;
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_set_screen_hooks({});
        gvm_hmi_set_app_context(nullptr);
        gvm_mdb_close();
        gvm_mdb_release_buffer();
    }

    static void type(const char16_t* text) { gvm_hmi_set_input_text(text); }

    // The city choice opened from the name search, itself opened from the map.
    static void open_city_choice() {
        gvm_hmi_set_current_screen(GVM_SCREEN_NAME_SEARCH);
        gvm_hmi_name_search_enter_from(GVM_SCREEN_MAIN_MAP, 4);
        gvm_hmi_set_current_screen(GVM_SCREEN_CITY_CHOICE);
        gvm_hmi_name_search_action(2);
    }
    static void open(int32_t id, void (*enter_from)(int32_t, int32_t), int32_t caller = GVM_SCREEN_SEARCH_MENU,
                     int32_t param = 0) {
        gvm_hmi_set_current_screen(id);
        enter_from(caller, param);
    }
    // The rows of a list control as it would draw them.
    static std::vector<std::u16string> rows_of(gvm_list* list, int32_t count) {
        std::vector<std::u16string> v;
        for (int32_t i = 0; i < count; ++i) {
            char16_t row[128] = {};
            if (list->row_text) list->row_text(i, row, sizeof row);
            v.emplace_back(row);
        }
        return v;
    }
};


// ---- the city choice ------------------------------------------------------

// The search city's level decides where the choice opens, the search city
// marked in its list; a neighbourhood below a district stands at the third
// level (the stack holds three districts).
TEST_F(SearchMenuScreens, TheCityChoiceOpensAtTheSearchCitysLevel) {
    const struct {
        uint32_t city;
        int16_t level;
        uint32_t top;
    } cases[] = {
        {990101, 2, 990101},
        {MAPBUILD_CITY_CODE, 1, MAPBUILD_CITY_CODE},
        {MAPBUILD_SEARCH_CITY, 0, MAPBUILD_SEARCH_CITY},
        {MAPBUILD_CITY_NEIGHBOURHOOD, 2, MAPBUILD_CITY_NEIGHBOURHOOD},
    };
    for (const auto& c : cases) {
        settings_.search_city = c.city;
        open_city_choice();
        const gvm_city_choice_view v = gvm_hmi_city_choice_view();
        EXPECT_EQ(v.level, c.level) << c.city;
        EXPECT_EQ(v.stack[v.level], c.top) << c.city;
        ASSERT_GE(v.marked, 0) << c.city;
        EXPECT_EQ(rows_of(gvm_hmi_city_choice_list(), v.count)[v.marked], name_of(c.city)) << c.city;
        EXPECT_EQ(v.caller, GVM_SCREEN_NAME_SEARCH);
        gvm_hmi_end_text_input();
    }
}

TEST_F(SearchMenuScreens, BackFromTheCityChoiceChangesNothing) {
    settings_.search_city = 990101;
    open_city_choice();
    EXPECT_EQ(gvm_hmi_city_choice_action(0), GVM_SCREEN_NAME_SEARCH);
    EXPECT_EQ(settings_.search_city, 990101u);
    EXPECT_TRUE(g_saves.empty());
    const gvm_name_search_view v = gvm_hmi_name_search_view();
    EXPECT_EQ(v.caller, GVM_SCREEN_MAIN_MAP) << "the name search keeps its caller";
    EXPECT_EQ(v.param, 4);
    EXPECT_EQ(v.focus, 2) << "on its city button";
    EXPECT_EQ(std::u16string(v.query), u"");
}

// Up one level, down into a city and take it: the city is the search city,
// saved with the settings' mask, and the name search comes back fresh
// without the car's city replacing it.
TEST_F(SearchMenuScreens, UpDownAndTakeSetTheSearchCity) {
    settings_.search_city = 990101;
    settings_.search_city_follows_car = 1;
    open_city_choice();
    EXPECT_EQ(gvm_hmi_city_choice_action(3), GVM_SCREEN_CITY_CHOICE);
    gvm_city_choice_view v = gvm_hmi_city_choice_view();
    EXPECT_EQ(v.level, 1);
    ASSERT_EQ(v.marked, 0);
    EXPECT_EQ(rows_of(gvm_hmi_city_choice_list(), v.count)[0], name_of(MAPBUILD_CITY_CODE)) << "the city marked";
    EXPECT_EQ(gvm_hmi_city_choice_choose(0), GVM_SCREEN_CITY_CHOICE) << "a city with districts: down";
    v = gvm_hmi_city_choice_view();
    EXPECT_EQ(v.level, 2);
    EXPECT_EQ(v.count, 7);
    EXPECT_EQ(gvm_hmi_city_choice_action(4), GVM_SCREEN_NAME_SEARCH);
    EXPECT_EQ(settings_.search_city, MAPBUILD_CITY_CODE);
    EXPECT_EQ(g_saves, std::vector<uint32_t>{2});
    EXPECT_EQ(gvm_hmi_name_search_view().caller, GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(gvm_hmi_name_search_view().focus, 2);
}

// A district without sub-districts, or one at level 3, is taken at once.
TEST_F(SearchMenuScreens, ADistrictIsTakenAtOnce) {
    settings_.search_city = 990101;
    open_city_choice();
    const std::vector<std::u16string> rows = rows_of(gvm_hmi_city_choice_list(), gvm_hmi_city_choice_view().count);
    const auto at = std::find(rows.begin(), rows.end(), name_of(990102));
    ASSERT_NE(at, rows.end());
    EXPECT_EQ(gvm_hmi_city_choice_choose(static_cast<int32_t>(at - rows.begin())), GVM_SCREEN_NAME_SEARCH)
        << "level 3 with a neighbourhood below it";
    EXPECT_EQ(settings_.search_city, 990102u);
}

// Typed at level 0, the text searches the districts of every level.
TEST_F(SearchMenuScreens, TypedTextAtLevelZeroSearchesEveryLevel) {
    settings_.search_city = MAPBUILD_SEARCH_CITY;
    open_city_choice();
    type(u"城区");
    const std::vector<std::u16string> rows = rows_of(gvm_hmi_city_choice_list(), gvm_hmi_city_choice_view().count);
    EXPECT_NE(std::find(rows.begin(), rows.end(), u"东城区"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), u"南城区"), rows.end());
    type(u"金沙");
    const gvm_city_choice_view v = gvm_hmi_city_choice_view();
    ASSERT_EQ(v.count, 1);
    EXPECT_EQ(gvm_hmi_city_choice_choose(0), GVM_SCREEN_NAME_SEARCH) << "a district of level 3 is taken";
    EXPECT_EQ(settings_.search_city, 990102u);
}

// ---- the district list ----------------------------------------------------

TEST_F(SearchMenuScreens, TheDistrictListShowsAProvinceLevelCityAsRowZero) {
    gvm_hmi_district_list_enter_from(GVM_SCREEN_SEARCH_MENU, 3);
    gvm_search_list_view v = gvm_hmi_district_list_view();
    EXPECT_EQ(v.level, 0);
    EXPECT_EQ(rows_of(gvm_hmi_district_list_list(), v.count),
              (std::vector<std::u16string>{u"岭南省", u"海川市"}));
    EXPECT_EQ(gvm_hmi_district_list_choose(1), GVM_SCREEN_DISTRICT_LIST);
    v = gvm_hmi_district_list_view();
    EXPECT_EQ(v.level, 1);
    EXPECT_EQ(rows_of(gvm_hmi_district_list_list(), v.count),
              (std::vector<std::u16string>{u"海川市", u"东城区", u"西城区"}));
    // Row 0: the city itself on the map, with the districts to step through.
    EXPECT_EQ(gvm_hmi_district_list_choose(0), GVM_SCREEN_LIST_ITEM_PREVIEW);
    int32_t x = 0, y = 0;
    gvm_mdb_district_centre(MAPBUILD_SEARCH_CITY, &x, &y);
    EXPECT_EQ(gvm_hmi_map_preview_point().x, x);
    EXPECT_EQ(gvm_hmi_map_preview_point().y, y);
    EXPECT_EQ(std::u16string(gvm_hmi_map_preview_point().name), u"海川市");
    EXPECT_EQ(gvm_hmi_preview_item_count(), 3);
    EXPECT_EQ(gvm_hmi_preview_item_index(), 0);
    EXPECT_EQ(std::u16string(gvm_hmi_search_results()[2].name), u"西城区");
}

// Two characters at level 0 search every level: a province-level city
// once, and a match without districts goes to the map at once.
TEST_F(SearchMenuScreens, TheFlatSearchListsAProvinceLevelCityOnce) {
    gvm_hmi_district_list_enter_from(GVM_SCREEN_SEARCH_MENU, 0);
    type(u"海川");
    EXPECT_EQ(rows_of(gvm_hmi_district_list_list(), gvm_hmi_district_list_view().count),
              std::vector<std::u16string>{u"海川市"});
    type(u"东湖");
    ASSERT_EQ(gvm_hmi_district_list_view().count, 1);
    EXPECT_EQ(gvm_hmi_district_list_choose(0), GVM_SCREEN_LIST_ITEM_PREVIEW);
    EXPECT_EQ(std::u16string(gvm_hmi_map_preview_point().name), u"东湖区");
}

// ---- the road and crossing search ------------------------------------------

TEST_F(SearchMenuScreens, RoadsFromTwoCharactersThenTheirCrossings) {
    open(GVM_SCREEN_ROAD_SEARCH, gvm_hmi_road_search_enter_from);
    type(u"人");
    EXPECT_EQ(gvm_hmi_road_search_view().count, 0) << "one character lists nothing";
    type(u"人民");
    const std::vector<std::u16string> roads = rows_of(gvm_hmi_road_search_list(), gvm_hmi_road_search_view().count);
    ASSERT_EQ(roads.size(), 11u);
    EXPECT_EQ(roads[0], u"人民街(中心区)");
    gvm_list* list = gvm_hmi_road_search_list();
    EXPECT_EQ(list->row_pressed(0), 0);
    gvm_search_list_view v = gvm_hmi_road_search_view();
    EXPECT_EQ(v.level, 1);
    EXPECT_EQ(v.count, 8) << "every crossing";
    EXPECT_EQ(rows_of(list, 1)[0], u"人民街(中心区)_中山街");
    type(u"经1");
    EXPECT_EQ(rows_of(list, gvm_hmi_road_search_view().count), std::vector<std::u16string>{u"人民街(中心区)_经1街"});
    type(u"经");
    EXPECT_EQ(gvm_hmi_road_search_view().count, 8) << "the second character deleted: every crossing again";
    gvm_input_event back{GVM_INPUT_KEY, 1, 0, 0};
    EXPECT_EQ(gvm_hmi_road_search_input(&back), GVM_SCREEN_ROAD_SEARCH);
    v = gvm_hmi_road_search_view();
    EXPECT_EQ(v.level, 0);
    EXPECT_EQ(v.marked, 0) << "the road marked";
    EXPECT_EQ(v.focus, list->first_button + 2) << "and focused";
    EXPECT_EQ(rows_of(list, v.count), roads);
}

// A Latin name is searched as typed in GBK; Chinese again reopens the index.
TEST_F(SearchMenuScreens, ALatinRoadNameIsFoundAsTyped) {
    open(GVM_SCREEN_ROAD_SEARCH, gvm_hmi_road_search_enter_from);
    type(u"Renmin");
    EXPECT_EQ(rows_of(gvm_hmi_road_search_list(), gvm_hmi_road_search_view().count),
              std::vector<std::u16string>{u"Renmin Street(中心区)"});
    type(u"人民");
    EXPECT_EQ(gvm_hmi_road_search_view().count, 11);
    type(u"Renmin");
    EXPECT_EQ(gvm_hmi_road_search_view().count, 1);
}

// Opened for the address book, a crossing fills the point being prepared;
// every crossing goes to the preview.
TEST_F(SearchMenuScreens, ACrossingForTheAddressBookFillsItsPoint) {
    uint8_t* point = gvm_hmi_edited_user_point();
    ASSERT_NE(point, nullptr);
    std::memset(point, 0, GVM_USER_POINT_NAME + 40);
    open(GVM_SCREEN_ROAD_SEARCH, gvm_hmi_road_search_enter_from, GVM_SCREEN_ADDRESS_BOOK, 7);
    type(u"人民");
    gvm_list* list = gvm_hmi_road_search_list();
    list->row_pressed(0);
    EXPECT_EQ(list->row_pressed(1), GVM_SCREEN_LIST_ITEM_PREVIEW);
    int32_t x = 0, y = 0;
    std::memcpy(&x, point + GVM_USER_POINT_X, 4);
    std::memcpy(&y, point + GVM_USER_POINT_Y, 4);
    EXPECT_EQ(x, gvm_hmi_map_preview_point().x);
    EXPECT_EQ(y, gvm_hmi_map_preview_point().y);
    EXPECT_NE(x, 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(point + GVM_USER_POINT_NAME)), u"建设大道");
    EXPECT_EQ(gvm_hmi_preview_item_count(), 8);
    EXPECT_EQ(gvm_hmi_preview_item_index(), 1);
}

// ---- the general name search --------------------------------------------------

TEST_F(SearchMenuScreens, TheGeneralSearchTakesUpperCaseAndItsOwnIndex) {
    // Another screen left a province's index open.
    const uint32_t province = MAPBUILD_SEARCH_CITY;
    gvm_hmi_search_poi_by_name(u"海川", 1, &province, 0, nullptr);
    open(GVM_SCREEN_TEXT_SEARCH, gvm_hmi_text_search_enter_from);
    type(u"kfc");
    std::vector<std::u16string> rows = rows_of(gvm_hmi_text_search_list(), gvm_hmi_text_search_view().count);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::u16string>{u"KFC明珠湾店_西城区", u"KFC海川店_东城区"}));
    EXPECT_EQ(gvm_hmi_text_search_list()->row_pressed(0), GVM_SCREEN_LIST_ITEM_PREVIEW);
    // Back from the preview: the same rows and query.
    gvm_hmi_set_current_screen(GVM_SCREEN_TEXT_SEARCH);
    gvm_hmi_text_search_resume(GVM_SCREEN_LIST_ITEM_PREVIEW);
    EXPECT_EQ(gvm_hmi_text_search_view().count, 2);
    char16_t field[24] = {};
    gvm_hmi_read_input_text(field, 24);
    EXPECT_EQ(std::u16string(field), u"kfc");
}

// ---- the category search and the venue page ----------------------------------

// The featured kind first at level 0, left out by a filter it does not
// pass; its row goes straight to its POIs and back comes to level 0.
TEST_F(SearchMenuScreens, TheFeaturedRowLeadsToItsPoisAndBack) {
    gvm_hmi_config().preferred_city = 1;
    gvm_hmi_config().preferred_city_code = 1201;
    std::u16string name = u"加油站";
    std::copy(name.begin(), name.end(), gvm_hmi_config().preferred_city_name);
    settings_.search_city = MAPBUILD_SEARCH_CITY;
    open(GVM_SCREEN_CATEGORY_SEARCH, gvm_hmi_category_search_enter_from);
    gvm_list* list = gvm_hmi_category_search_list();
    type(u"购物");
    EXPECT_EQ(rows_of(list, gvm_hmi_category_search_view().count), std::vector<std::u16string>{u"购物"});
    type(u"");
    EXPECT_EQ(rows_of(list, 2), (std::vector<std::u16string>{u"加油站", u"餐饮"}));
    EXPECT_EQ(gvm_hmi_category_search_choose(0), GVM_SCREEN_CATEGORY_SEARCH);
    gvm_search_list_view v = gvm_hmi_category_search_view();
    EXPECT_EQ(v.level, 2);
    std::vector<std::u16string> rows = rows_of(list, v.count);
    EXPECT_NE(std::find(rows.begin(), rows.end(), u"海川明珠加油站_东城区"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), u"海川明珠加气站_东城区"), rows.end()) << "with gas";
    gvm_input_event back{GVM_INPUT_KEY, 1, 0, 0};
    EXPECT_EQ(gvm_hmi_category_search_input(&back), GVM_SCREEN_CATEGORY_SEARCH);
    EXPECT_EQ(gvm_hmi_category_search_view().level, 0);
}

// Under the traffic category the stations of the search city stand among
// the kinds in code order; the bus stops' category lists them.
TEST_F(SearchMenuScreens, StationCategoriesStandUnderTraffic) {
    settings_.search_city = MAPBUILD_SEARCH_CITY;
    open(GVM_SCREEN_CATEGORY_SEARCH, gvm_hmi_category_search_enter_from);
    gvm_list* list = gvm_hmi_category_search_list();
    type(u"交通");
    ASSERT_EQ(gvm_hmi_category_search_row_code(0), GVM_KIND_TRAFFIC);
    gvm_hmi_category_search_choose(0);
    const int32_t n = gvm_hmi_category_search_view().count;
    std::vector<uint32_t> codes;
    for (int32_t i = 0; i < n; ++i) codes.push_back(gvm_hmi_category_search_row_code(i));
    EXPECT_EQ(codes[0], GVM_KIND_BRANDS) << "the brands first";
    EXPECT_TRUE(std::is_sorted(codes.begin() + 1, codes.end()));
    const std::vector<std::u16string> rows = rows_of(list, n);
    const auto bus = std::find(rows.begin(), rows.end(), u"公交站点");
    ASSERT_NE(bus, rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), u"地铁站"), rows.end());
    gvm_hmi_category_search_choose(static_cast<int32_t>(bus - rows.begin()));
    const std::vector<std::u16string> stops = rows_of(list, gvm_hmi_category_search_view().count);
    EXPECT_NE(std::find(stops.begin(), stops.end(), u"明珠路公交站_东城区"), stops.end());
}

// A category with sub-categories lists them in brackets before its POIs; a
// brand lists its POIs and those of its grouped kind.
TEST_F(SearchMenuScreens, SubCategoriesComeFirstAndABrandBringsItsGroup) {
    settings_.search_city = MAPBUILD_SEARCH_CITY;
    open(GVM_SCREEN_CATEGORY_SEARCH, gvm_hmi_category_search_enter_from);
    gvm_list* list = gvm_hmi_category_search_list();
    type(u"交通");
    gvm_hmi_category_search_choose(0);
    gvm_hmi_category_search_choose(0);  // the brands' category
    gvm_search_list_view v = gvm_hmi_category_search_view();
    ASSERT_GT(v.category_rows, 0);
    std::vector<std::u16string> rows = rows_of(list, v.count);
    EXPECT_EQ(rows[0].front(), u'[');
    EXPECT_EQ(rows.back(), u"海川汽车服务中心_东城区") << "its POIs after its brands";
    int32_t brand = -1;
    for (int32_t i = 0; i < v.category_rows; ++i)
        if (gvm_hmi_category_search_row_code(i) == 2919) brand = i;
    ASSERT_GE(brand, 0);
    gvm_hmi_category_search_choose(brand);
    rows = rows_of(list, gvm_hmi_category_search_view().count);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::u16string>{u"久远汽车服务站_西城区", u"久远汽车海川店_东城区"}));
}

// From the venue page: the POIs of the venue kind in 海川市 at once, the
// city button inert, back to the venue page.
TEST_F(SearchMenuScreens, TheVenuePageOpensAVenueKindsPois) {
    open(GVM_SCREEN_VENUE_PAGE, gvm_hmi_venue_page_enter_from);
    gvm_hmi_set_current_screen(GVM_SCREEN_CATEGORY_SEARCH);
    EXPECT_EQ(gvm_hmi_venue_page_action(2), GVM_SCREEN_CATEGORY_SEARCH);
    const gvm_search_list_view v = gvm_hmi_category_search_view();
    EXPECT_EQ(v.caller, GVM_SCREEN_VENUE_PAGE);
    EXPECT_EQ(v.param, 2501);
    EXPECT_EQ(v.level, 2);
    std::vector<std::u16string> rows = rows_of(gvm_hmi_category_search_list(), v.count);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::u16string>{u"海川会展中心_东城区", u"海川博物馆_西城区"}));
    EXPECT_EQ(gvm_hmi_button(2)->enabled, 0) << "the city button";
}

// ---- the search menu ----------------------------------------------------------

TEST_F(SearchMenuScreens, TheMenuTurnsItsPagesAndPicksOnTheMap) {
    open(GVM_SCREEN_SEARCH_MENU, gvm_hmi_search_menu_enter_from, GVM_SCREEN_NAME_SEARCH, 5);
    gvm_hmi_search_menu_draw(nullptr);
    EXPECT_EQ(gvm_hmi_search_menu_page(), 0);
    EXPECT_EQ(gvm_hmi_button(5)->enabled, 1) << "road and crossing on page 1";
    EXPECT_EQ(gvm_hmi_button(11)->enabled, 0) << "the general search on page 2";
    EXPECT_EQ(gvm_hmi_search_menu_action(3), GVM_SCREEN_SEARCH_MENU);
    gvm_hmi_search_menu_draw(nullptr);
    EXPECT_EQ(gvm_hmi_search_menu_page(), 1);
    EXPECT_EQ(gvm_hmi_button(5)->enabled, 0);
    EXPECT_EQ(gvm_hmi_button(11)->enabled, 1);
    EXPECT_EQ(gvm_hmi_venue_data_present(), 1);
    gvm_hmi_preview_item_count() = 3;
    EXPECT_EQ(gvm_hmi_search_menu_action(7), GVM_SCREEN_LIST_ITEM_PREVIEW);
    EXPECT_EQ(gvm_hmi_preview_item_count(), 0);
    EXPECT_EQ(gvm_hmi_preview_item_index(), -1);
}

// Started from the frequent place editor while it chooses a place, the
// menu's frequent places cannot be used.
TEST_F(SearchMenuScreens, FrequentPlacesAreDisabledFromTheEditor) {
    for (const uint16_t editing : {0, 1}) {
        gvm_hmi_fav_place_editing() = editing;
        gvm_hmi_set_current_screen(GVM_SCREEN_NAME_SEARCH);
        gvm_hmi_name_search_enter_from(GVM_SCREEN_FREQUENT_PLACE_EDIT, 0);
        gvm_hmi_end_text_input();
        open(GVM_SCREEN_SEARCH_MENU, gvm_hmi_search_menu_enter_from, GVM_SCREEN_NAME_SEARCH, 0);
        EXPECT_EQ(gvm_hmi_button(4)->state == GVM_BUTTON_DISABLED, editing == 1) << editing;
    }
}


// At level 1 the Olympic venues' category shows as event venues; a filter
// holds 19 characters.
TEST_F(SearchMenuScreens, OlympicVenuesShowAsEventVenuesAndFiltersHold19Characters) {
    open(GVM_SCREEN_CATEGORY_SEARCH, gvm_hmi_category_search_enter_from);
    type(u"体育");
    ASSERT_EQ(gvm_hmi_category_search_row_code(0), 20003u);
    gvm_hmi_category_search_choose(0);
    const std::vector<std::u16string> rows =
        rows_of(gvm_hmi_category_search_list(), gvm_hmi_category_search_view().count);
    EXPECT_NE(std::find(rows.begin(), rows.end(), u"赛事场馆"), rows.end());
    EXPECT_EQ(std::find(rows.begin(), rows.end(), u"奥运场馆"), rows.end());
    gvm_hmi_end_text_input();
    open(GVM_SCREEN_TEXT_SEARCH, gvm_hmi_text_search_enter_from);
    type(u"abcdefghijklmnopqrstuvwxyz");
    gvm_hmi_set_current_screen(GVM_SCREEN_TEXT_SEARCH);
    gvm_hmi_text_search_resume(GVM_SCREEN_LIST_ITEM_PREVIEW);
    char16_t field[32] = {};
    gvm_hmi_read_input_text(field, 32);
    EXPECT_LE(std::u16string(field).size(), 19u);
    EXPECT_EQ(gvm_hmi_text_search_view().count, 0);
}

}  // namespace search_menu_test
