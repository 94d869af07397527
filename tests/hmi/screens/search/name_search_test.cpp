// The name search 770016 in process over the demo data set: the query's
// limits, POIs then stations below 200 and only for the first two levels,
// a row's choice into the preview, the caller handed on, resume keeping or
// emptying the query, the hint once per entry, and every way out closing
// the search data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/point_data.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_overlays.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "tests/demo_city_folder.h"
#include "tools/mapbuild/lib/demo/demo_places.h"

namespace name_search_test {

// Drives the name search screen against a demo data folder that is built on first use and then
// shared by all the tests. A test enters the screen with open(), changes the query with type(),
// reads the list through rows() and presses buttons by number, then checks the preview, the
// settings and the return record. The screen code keeps its state in globals, so the fixture has
// to set up the map data, hooks, app context and layout before open() and undo them afterwards.
// The point data is reached only through the hooks, which work on g_points.
const gvm_test::demo_city_folder& the_city() {
    static const gvm_test::demo_city_folder f("name_search_");
    return f;
}

struct point_data {
    std::string folder;
    std::vector<uint64_t> state;
    // Holds raw pointers into folder and state, so both must have their final contents before it
    // is filled in, and neither may be reassigned while the data is open.
    gvm_mdb_context context{};
    bool open = false;
};
point_data g_points;

// The hook lambdas capture nothing and work on the global g_points, which is why the point data is
// not a fixture member.
void install_hooks() {
    gvm_screen_hooks h{};
    h.open_ptdata = [] {
        // The flag makes a second open do nothing, and it stays false when the init returns
        // anything but 0.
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

std::u16string query() { return gvm_hmi_name_search_view().query; }

// ctx_ points at settings_ and nav_, so the global app context must be cleared before the fixture
// goes away.
class NameSearch : public ::testing::Test {
  protected:
    std::vector<uint64_t> map_;
    gvm_settings settings_{};
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};

    void SetUp() override {
        ASSERT_TRUE(the_city().written) << the_city().error;
        const std::string folder = the_city().path.string();
        // The byte size is turned into 8-byte elements for alignment. The division drops a
        // remainder, so the context below gets size() * 8 and not the sum: a fixed size of 20
        // gives 16777236 / 8 = 2097154 elements, or 16777232 bytes.
        map_.assign((gvm_mdb_fixed_size() + (16u << 20)) / 8, 0);
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(map_.data()), map_.size() * 8, folder.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        const std::string second = folder + "/POI_DATA";
        gvm_mdb_context extra = mc;
        extra.data_folder = second.c_str();
        gvm_mdb_open_extra_data(&extra);
        g_points.folder = folder + "/" + GVM_PT_FOLDER;
        // The extra element rounds up, so a state size that is no multiple of 8 still fits: 20
        // bytes need 2 + 1 = 3 elements.
        g_points.state.assign(gvm_mdb_pt_state_size() / 8 + 1, 0);
        g_points.context = {nullptr, 0, g_points.folder.c_str(), g_points.state.data()};
        g_points.open = false;
        install_hooks();
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        ctx_.screen_width = 800;
        ctx_.screen_height = 480;
        gvm_hmi_set_app_context(&ctx_);
        gvm_hmi_init_search_options(settings_.search_query);
        settings_.search_city = MAPBUILD_SEARCH_CITY;
        settings_.search_city_follows_car = 0;
        settings_.keyboard_start_option = 1;
        // The layout input must have the same size as the app context and the table's name, all
        // 800 by 480.
        gvm_layout_input in;
        in.width = 800;
        in.height = 480;
        in.skin = gvm_hmi_skin_values();
        in.skin_size = GVM_SKIN_RECORD_SIZE;
        ASSERT_EQ(gvm_hmi_run_layout_table("800x480", in), 1);
        gvm_hmi_reset_name_search();
    }
    // The search data is closed while the hooks are still installed, because closing the points
    // goes through close_ptdata. The map buffer is released last, before map_ itself is freed with
    // the fixture.
    void TearDown() override {
        gvm_hmi_end_text_input();
        gvm_hmi_close_search_data(GVM_SEARCH_DATA_POI | GVM_SEARCH_DATA_CROSSINGS | GVM_SEARCH_DATA_POINTS);
        gvm_hmi_reset_name_search();
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_set_screen_hooks({});
        gvm_hmi_set_app_context(nullptr);
        gvm_mdb_close();
        gvm_mdb_release_buffer();
    }

    // Stores the caller and its parameter first and only then makes the screen current.
    void open(int32_t caller = GVM_SCREEN_MAIN_MAP, int32_t param = 0) {
        gvm_hmi_name_search_enter_from(caller, param);
        gvm_hmi_set_current_screen(GVM_SCREEN_NAME_SEARCH);
    }
    // The field's text as typed (the change step runs the search).
    static void type(const char16_t* text) { gvm_hmi_set_input_text(text); }

    // Builds the list as the screen shows it, each row being the name with its district, by asking
    // for the text of every counted row.
    static std::vector<std::u16string> rows() {
        std::vector<std::u16string> v;
        const gvm_name_search_view view = gvm_hmi_name_search_view();
        for (int32_t i = 0; i < view.count; ++i) {
            char16_t row[128] = {};
            gvm_hmi_search_row_text(i, row, 128);
            v.emplace_back(row);
        }
        return v;
    }
    // Row 0 is button 6. The row counts from the first visible one, not from the start of the
    // list.
    static int row_button(int row) { return 4 + 2 + row; }
};

TEST_F(NameSearch, TwoToEightCharactersSearchAndANinthIsRefused) {
    open();
    type(u"明");
    EXPECT_EQ(gvm_hmi_name_search_view().count, 0);
    EXPECT_EQ(gvm_hmi_name_search_view().marked, -1);
    type(u"明珠");
    const std::vector<std::u16string> found = rows();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(gvm_hmi_name_search_view().marked, 0);
    // Nine characters: the field goes back to the first eight. The list must still equal the one
    // found for two characters, so the cut text must not start a search of its own.
    type(u"明珠明珠明珠明珠海");
    EXPECT_EQ(query(), u"明珠明珠明珠明珠") << "the first eight kept";
    EXPECT_EQ(rows(), found) << "the list is kept";
    char16_t field[24] = {};
    gvm_hmi_read_input_text(field, 24);
    EXPECT_EQ(std::u16string(field), u"明珠明珠明珠明珠");
    // Falling below two characters empties the list again, unlike the refused ninth character,
    // which keeps it.
    type(u"明");
    EXPECT_TRUE(rows().empty());
}

TEST_F(NameSearch, PoisComeFirstThenMetroThenBusStationsWithTheirDistricts) {
    open();
    type(u"明珠");
    const std::vector<std::u16string> r = rows();
    const std::vector<std::u16string> stations = {u"明珠路地铁站_东城区", u"明珠湾轻轨站_西城区",
                                                  u"明珠路公交站_东城区", u"明珠湾公交枢纽站_西城区"};
    // Stops the test on a shorter list, where r.end() - 4 would lie before the beginning.
    ASSERT_GE(r.size(), stations.size());
    EXPECT_EQ(std::vector<std::u16string>(r.end() - 4, r.end()), stations);
    EXPECT_EQ(std::count(r.begin(), r.end(), u"海川明珠加油站_东城区"), 1);
    for (const std::u16string& row : r) EXPECT_EQ(row.find(u"公共厕所"), std::u16string::npos) << "kind 2407";
    EXPECT_EQ(r.size(), 6u + 4u);
}

TEST_F(NameSearch, ADistrictSearchCityGetsNoStations) {
    settings_.search_city = MAPBUILD_SEARCH_CITY_EAST;
    open();
    type(u"明珠");
    const int32_t n = gvm_hmi_name_search_view().count;
    // Without this the loop below would pass on an empty list; POIs are still found for a
    // district.
    EXPECT_GT(n, 0);
    for (int32_t i = 0; i < n; ++i) EXPECT_NE(gvm_hmi_search_results()[i].id, GVM_STATION_RESULT_ID) << "row " << i;
}

// "海川": 200 engine hits, the hidden kind's one dropped: one station
// fills the last row, and the list stops at 200.
TEST_F(NameSearch, StationsFillTheListOnlyUpTo200) {
    open();
    type(u"海川");
    EXPECT_EQ(gvm_hmi_name_search_view().count, GVM_SEARCH_RESULTS);
    // One station at index 199 means that the other 199 rows are POIs.
    int stations = 0;
    for (int i = 0; i < GVM_SEARCH_RESULTS; ++i)
        if (gvm_hmi_search_results()[i].id == GVM_STATION_RESULT_ID) {
            ++stations;
            EXPECT_EQ(i, GVM_SEARCH_RESULTS - 1) << "stations come after every POI";
        }
    EXPECT_EQ(stations, 1);
}

TEST_F(NameSearch, AStationRowHandsItsPositionAndTheCallerToThePreview) {
    open(GVM_SCREEN_FREQUENT_PLACE_EDIT, 2);
    type(u"明珠");
    // Stations follow the POIs, so the last row is one of them.
    const int32_t last = gvm_hmi_name_search_view().count - 1;
    ASSERT_EQ(gvm_hmi_search_results()[last].id, GVM_STATION_RESULT_ID);
    // The row's position is read only when it is needed.
    gvm_hmi_search_results()[last].x = 0;
    gvm_hmi_search_results()[last].y = 0;
    gvm_hmi_list_set_top(gvm_hmi_name_search_list(), last);
    // first_visible is read back and not taken to be last, as the list may not scroll that far.
    // With last = 9 and first_visible = 4 the row is 5 and its button 11.
    const int row = last - gvm_hmi_name_search_view().first_visible;
    EXPECT_EQ(gvm_hmi_name_search_action(row_button(row)), GVM_SCREEN_LIST_ITEM_PREVIEW);
    const gvm_map_preview_point& p = gvm_hmi_map_preview_point();
    // The row's x was set to 0 above, so any other value must have come from the point data during
    // the action.
    EXPECT_NE(p.x, 0);
    // The preview gets the bare name, without the district that the list row appends.
    EXPECT_EQ(std::u16string(p.name), u"明珠湾公交枢纽站");
    EXPECT_EQ(p.category, GVM_STATION_RESULT_ID);
    EXPECT_EQ(settings_.map_centre_x, p.x);
    EXPECT_EQ(settings_.map_centre_y, p.y);
    EXPECT_EQ(gvm_hmi_preview_item_index(), last);
    EXPECT_EQ(gvm_hmi_preview_item_count(), last + 1);
    EXPECT_EQ(gvm_hmi_name_search_view().marked, last);
    // The record holds the caller's screen first and its parameter second, just as they were given
    // to open().
    int32_t record[2] = {};
    gvm_hmi_get_name_search_return(record);
    EXPECT_EQ(record[0], GVM_SCREEN_FREQUENT_PLACE_EDIT);
    EXPECT_EQ(record[1], 2);
    EXPECT_FALSE(g_points.open) << "the way out closes the point data";
}

TEST_F(NameSearch, ARowForTheAddressBookFillsThePointBeingPrepared) {
    open(GVM_SCREEN_ADDRESS_BOOK, 64);
    type(u"明珠");
    uint8_t* point = gvm_hmi_edited_user_point();
    // Clears what an earlier test may have left, so that the values read below must come from this
    // choice.
    std::fill(point, point + 216, 0);
    gvm_hmi_name_search_action(row_button(0));
    int32_t x = 0;
    // The point is a plain byte record with fields at byte offsets, so the values are copied out
    // and not read through a cast pointer.
    std::memcpy(&x, point + GVM_USER_POINT_X, sizeof x);
    EXPECT_EQ(x, gvm_hmi_map_preview_point().x);
    char16_t name[20] = {};
    std::memcpy(name, point + GVM_USER_POINT_NAME, sizeof name);
    EXPECT_EQ(std::u16string(name), std::u16string(gvm_hmi_map_preview_point().name));
}

TEST_F(NameSearch, ResumeKeepsTheQueryUnlessTheCityOrTheMenuWasOpened) {
    struct row {
        int32_t from;
        bool kept;
    };
    for (const row r : {row{GVM_SCREEN_LIST_ITEM_PREVIEW, true}, row{GVM_SCREEN_CITY_CHOICE, false},
                        row{GVM_SCREEN_SEARCH_MENU, false}}) {
        open();
        type(u"明珠");
        const int32_t count = gvm_hmi_name_search_view().count;
        // Ends the input first, so that a kept query does not depend on a field that is still
        // active.
        gvm_hmi_end_text_input();
        gvm_hmi_name_search_resume(r.from);
        EXPECT_EQ(query(), r.kept ? u"明珠" : u"") << r.from;
        EXPECT_EQ(gvm_hmi_name_search_view().count, r.kept ? count : 0) << r.from;
        EXPECT_EQ(gvm_hmi_name_search_view().hint, 0);
    }
}

TEST_F(NameSearch, TheHintFollowsTheSettingAndTheKeyboardOption) {
    struct row {
        uint32_t hint, option;
        int16_t shown;
    };
    // The hint needs its setting on and the option equal to 1. The value 0x10001 has the same low
    // 16 bits as 1 and still shows none, so the upper half counts too.
    for (const row r : {row{1, 1, 1}, row{0, 1, 0}, row{1, 0x10001, 0}, row{1, 2, 0}}) {
        settings_.name_search_hint = r.hint;
        settings_.keyboard_start_option = r.option;
        open();
        EXPECT_EQ(gvm_hmi_name_search_view().hint, r.shown) << r.hint << " " << r.option;
        gvm_hmi_end_text_input();
    }
}

TEST_F(NameSearch, TheCarsCityBecomesTheSearchCityOnlyForAFreshEntryWithAFix) {
    settings_.search_city_follows_car = 1;
    open();
    EXPECT_EQ(settings_.search_city, MAPBUILD_SEARCH_CITY) << "no fix: the city stays";
    int32_t record[2] = {};
    gvm_hmi_get_name_search_return(record);
    EXPECT_EQ(record[0], GVM_SCREEN_MAIN_MAP);
}

TEST_F(NameSearch, EveryWayOutClosesTheSearchData) {
    for (const int button : {0, 1, 2, 3}) {
        open(GVM_SCREEN_TRIP_PLANNING, 1);
        // Shows that entering the screen opened the points, so the closed state below is the
        // button's doing.
        ASSERT_TRUE(g_points.open);
        gvm_hmi_name_search_action(button);
        EXPECT_FALSE(g_points.open) << "button " << button;
        if (button == 2) {
            // The city choice starts a text input of its own.
            EXPECT_EQ(gvm_hmi_city_choice_view().caller, GVM_SCREEN_NAME_SEARCH);
            gvm_hmi_end_text_input();
        }
        // A null field_desc means that no text input is left active.
        EXPECT_EQ(gvm_hmi_text_input().field_desc, nullptr) << "button " << button;
    }
}

}  // namespace name_search_test
