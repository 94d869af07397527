// The settings menu, the display and route settings and the map POI
// display, in process on skin images of known sizes laid out by the
// 800 x 480 table (nothing is drawn: the images name no pack); the POI
// display reads the category table of a map data set the map builder
// writes.  The screens' runs are tested through the harness (tests/screens).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/seam_trace.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "tests/engine/mapdb/mapdb_fixture.h"

namespace {

// What the pages asked of the shell.
struct shell_calls {
    std::vector<uint32_t> saves;
    int resets = 0;
    int reloads = 0;
};
shell_calls g_calls;
int16_t g_book_count = 0;

class SettingsPages : public ::testing::Test {
  protected:
    void SetUp() override {
        kept_ctx_ = gvm_hmi_get_app_context();
        kept_hooks_ = gvm_hmi_settings_screen_hooks();
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        settings_.skin = 1;
        gvm_hmi_set_app_context(&ctx_);
        gvm_hmi_init_text_table();
        put_images();
        gvm_layout_input in;
        in.width = 800;
        in.height = 480;
        in.skin = gvm_hmi_skin_values();
        in.skin_size = GVM_SKIN_RECORD_SIZE;
        ASSERT_EQ(gvm_hmi_run_layout_table("800x480", in), 1);
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_reset_settings_screens();
        g_calls = {};
        g_book_count = 0;
        gvm_settings_screen_hooks h = kept_hooks_;
        h.save_params = [](uint32_t mask) {
            g_calls.saves.push_back(mask);
            return 0;
        };
        // The defaults as the shell's reset writes them, as far as the
        // checks below look: no history and no point set.
        h.reset_settings = [] {
            ++g_calls.resets;
            gvm_settings* s = gvm_hmi_get_settings();
            s->history_count = 0;
            s->night_mode = 0;
        };
        h.reload_config = [] { ++g_calls.reloads; };
        h.address_book_count = &g_book_count;
        gvm_hmi_set_settings_screen_hooks(h);
        gvm_hmi_set_current_screen(GVM_SCREEN_SETTINGS_MENU);
    }
    void TearDown() override {
        gvm_hmi_set_settings_screen_hooks(kept_hooks_);
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_clear_buttons();
        gvm_hmi_set_app_context(kept_ctx_);
        gvm_hmi_map_preview_point_set() = 0;
        gvm_hmi_reset_route_engine();
    }
    static void put(int offset, int w, int h) {
        gvm_hmi_put_skin_image(offset,
                               {static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<uint32_t>(offset)});
    }
    // Four images from `offset` on (normal, focused, pressed, disabled).
    static void put4(int offset, int w, int h) {
        for (int k = 0; k < 4; ++k) put(offset + 8 * k, w, h);
    }
    static void put_images() {
        for (int at : {11816, 11848}) put4(at, 100, 65);
        for (int at : {7328, 7360, 7392, 7424, 7456, 7488, 7520, 7552, 7584, 7616, 7648, 7680, 16352, 16384, 16512,
                       GVM_SKIN_MENU_ORIENTATION, GVM_SKIN_MENU_CALIBRATION, 19872})
            put4(at, 265, 175);
        for (int at : {9408, 9440, 9600, 9632, GVM_SKIN_POI_SELECT_ALL, GVM_SKIN_POI_CLEAR_ALL}) put4(at, 100, 50);
        for (int at : {9664, 9696, 9728, 9840, 9872, 9904, GVM_SKIN_DISTANCE_LINE_TEXT, GVM_SKIN_TRANSITIONS_TEXT,
                       16648, 16680, 16712, 16744})
            put4(at, 350, 32);
        for (int at : {9760, 9792, 14864, 14872, 14888, 14896}) put4(at, 32, 32);
        put(GVM_SKIN_TIME_BOX_ACTIVE, 140, 32);
        put(GVM_SKIN_TIME_BOX_INACTIVE, 140, 32);
        for (int at : {17744, 17752, 17768, 17776}) put(at, 800, 65);
    }
    static int32_t tap(int32_t (*input)(gvm_input_event*), int button) {
        const gvm_button& b = *gvm_hmi_button(button);
        gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>((b.left + b.right) / 2),
                           static_cast<int16_t>((b.top + b.bottom) / 2)};
        input(&ev);
        ev.type = GVM_INPUT_PEN_UP;
        return input(&ev);
    }
    static int32_t key(int32_t (*input)(gvm_input_event*), int code) {
        gvm_input_event ev{GVM_INPUT_KEY, static_cast<uint16_t>(code), 0, 0};
        return input(&ev);
    }
    static const gvm_button& button(int i) { return *gvm_hmi_button(i); }
    static bool usable(int i) { return button(i).enabled != 0 && button(i).state != GVM_BUTTON_DISABLED; }
    static std::vector<int> usable_buttons(int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i)
            if (usable(i)) v.push_back(i);
        return v;
    }

    gvm_settings settings_{};
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
    gvm_app_context* kept_ctx_ = nullptr;
    gvm_settings_screen_hooks kept_hooks_{};
};

// ---------------------------------------------------------------------------
// The settings menu.

// The entries a driver can choose on each page, by the orientation entry
// (field 72 = -1), the GPS entry (hidden by field 5), the calibration
// (field 92) and a demonstration drive.  The dialect entry 5 waits for the
// synthesized voice, which these runs do not have.
TEST_F(SettingsPages, MenuEntriesByConfiguration) {
    struct row {
        const char* what;
        int16_t orientation;
        uint8_t gps_off;
        int16_t calibration;
        bool demo;
        std::vector<int> pages[3];
    };
    const row rows[] = {
        {"plain", 1, 0, 0, false, {{2, 3, 4, 6, 7}, {8, 9, 10, 11, 12, 13}, {14, 15, 16, 17}}},
        {"GPS hidden, calibration", 1, 1, 5, false, {{2, 3, 4, 6, 7}, {8, 9, 10, 11, 12, 13}, {15, 16, 17, 30}}},
        {"orientation, calibration", -1, 0, 5, false, {{2, 3, 4, 6, 7}, {8, 9, 10, 11, 13, 18}, {12, 14, 15, 16, 17}}},
        {"orientation, GPS hidden, calibration",
         -1,
         1,
         5,
         false,
         {{2, 3, 4, 6, 7}, {8, 9, 10, 11, 13, 18}, {12, 15, 16, 17, 30}}},
        {"demonstration", 1, 0, 0, true, {{2, 3, 6, 7}, {8, 9, 10, 11, 12, 13}, {15, 16}}},
    };
    for (const row& r : rows) {
        gvm_hmi_config().orientation = r.orientation;
        gvm_hmi_config().gps_port_entry_off = r.gps_off;
        gvm_hmi_config().calibration = r.calibration;
        nav_.simulation = r.demo ? GVM_SIM_DRIVE : GVM_SIM_LIVE;
        gvm_hmi_settings_menu_enter_from(GVM_SCREEN_MAIN_MENU, 0);
        EXPECT_EQ(gvm_hmi_settings_menu_view().list->count, r.calibration ? 31 : 20) << r.what;
        for (int page = 1; page <= 3; ++page) {
            gvm_hmi_settings_menu_enable_page(page);
            EXPECT_EQ(usable_buttons(2, gvm_hmi_settings_menu_view().list->count - 1), r.pages[page - 1])
                << r.what << ", page " << page;
        }
    }
    // Where the calibration shows it covers the blank entry of its cell.
    gvm_hmi_config().orientation = 1;
    gvm_hmi_config().gps_port_entry_off = 1;
    gvm_hmi_config().calibration = 5;
    nav_.simulation = GVM_SIM_LIVE;
    gvm_hmi_settings_menu_enter_from(GVM_SCREEN_MAIN_MENU, 0);
    EXPECT_EQ(button(30).left, button(14).left);
    EXPECT_EQ(button(30).top, button(14).top);
    EXPECT_EQ(button(14).state, GVM_BUTTON_DISABLED) << "the GPS entry is a blank";
}

// A page button keeps the focus on back; key 0 with no focus focuses the
// display settings; each entry opens its screen with the menu as caller and
// comes back to the same page and focus.
TEST_F(SettingsPages, MenuPagesFocusAndEntries) {
    gvm_hmi_settings_menu_enter_from(GVM_SCREEN_MAIN_MENU, 0);
    EXPECT_EQ(gvm_hmi_settings_menu_view().focus, 1);
    EXPECT_EQ(tap(gvm_hmi_settings_menu_input, 7), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(gvm_hmi_settings_menu_view().page, 2);
    EXPECT_EQ(gvm_hmi_settings_menu_view().focus, 1) << "not the new page's first entry";
    EXPECT_EQ(tap(gvm_hmi_settings_menu_input, 9), 777100);
    gvm_hmi_set_current_screen(777100);
    EXPECT_EQ(gvm_hmi_goto_screen(777100, GVM_SCREEN_SETTINGS_MENU), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(gvm_hmi_settings_menu_view().page, 2);
    EXPECT_EQ(gvm_hmi_settings_menu_view().focus, 9);
    // From page 1 again: display, route and sound settings.
    tap(gvm_hmi_settings_menu_input, 13);
    tap(gvm_hmi_settings_menu_input, 16);
    EXPECT_EQ(gvm_hmi_settings_menu_view().page, 1);
    EXPECT_EQ(tap(gvm_hmi_settings_menu_input, 2), 770701);
    gvm_hmi_set_current_screen(GVM_SCREEN_SETTINGS_MENU);
    gvm_hmi_settings_menu_layout();
    EXPECT_EQ(tap(gvm_hmi_settings_menu_input, 4), 770702);
    gvm_hmi_set_current_screen(GVM_SCREEN_SETTINGS_MENU);
    gvm_hmi_settings_menu_layout();
    EXPECT_EQ(tap(gvm_hmi_settings_menu_input, 3), 770703);
    gvm_hmi_set_current_screen(GVM_SCREEN_SETTINGS_MENU);
    gvm_hmi_settings_menu_layout();
    EXPECT_EQ(tap(gvm_hmi_settings_menu_input, 5), GVM_SCREEN_SETTINGS_MENU) << "the dialect waits for the voice";
    // Key 0 with no focus focuses the display settings and runs nothing.
    gvm_hmi_settings_menu_enter_from(GVM_SCREEN_MAIN_MENU, 0);
    gvm_hmi_set_current_screen(GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(key(gvm_hmi_settings_menu_input, 1), GVM_SCREEN_MAIN_MENU) << "back to the caller";
}

// The common key 56 and the main menu open the menu; 0 as caller means the
// main menu.
TEST_F(SettingsPages, MenuOpenedByKey56AndTheMainMenu) {
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(gvm_hmi_handle_common_key(GVM_SCREEN_MAIN_MAP, 0, 56, nullptr), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(gvm_hmi_settings_menu_view().caller, GVM_SCREEN_MAIN_MENU);
    EXPECT_EQ(gvm_hmi_settings_menu_view().page, 1);
    gvm_hmi_set_current_screen(GVM_SCREEN_SETTINGS_MENU);
    gvm_hmi_settings_menu_enter_from(0, 0);
    EXPECT_EQ(gvm_hmi_settings_menu_action(1), GVM_SCREEN_MAIN_MENU);
}

// The factory reset, step by step: the counts kept, every point cleared,
// the memories of the category lists, the map scales of the view kind,
// everything saved.
TEST_F(SettingsPages, FactoryResetKeepsTheBookAndHistoryAndClearsThePoints) {
    for (uint16_t view : {uint16_t{0}, GVM_VIEW_MODE_3D}) {
        g_calls = {};
        g_book_count = 12;
        settings_.history_count = 7;
        settings_.view_mode = view;
        for (gvm_route_point_slot* slot :
             {&settings_.start, &settings_.dest, &settings_.via[0], &settings_.via[1], &settings_.avoid[0]})
            slot->set = 1;
        settings_.via_count = 2;
        settings_.avoid_count = 1;
        ctx_.avoid_count = 3;
        gvm_hmi_map_preview_point_set() = 1;
        gvm_hmi_cursor_poi_count() = 4;
        gvm_hmi_category_browse_memory() = 1101;
        gvm_hmi_station_search_memory() = 1905;
        gvm_seam().tracing = true;
        gvm_seam().trace.clear();
        gvm_hmi_factory_reset(0);
        gvm_seam().tracing = false;
        EXPECT_EQ(g_calls.resets, 1);
        EXPECT_EQ(g_calls.reloads, 1);
        EXPECT_EQ(g_calls.saves, std::vector<uint32_t>{0xFFFF});
        EXPECT_EQ(g_book_count, 12);
        EXPECT_EQ(settings_.history_count, 7);
        for (const gvm_route_point_slot* slot :
             {&settings_.start, &settings_.dest, &settings_.via[0], &settings_.via[1], &settings_.avoid[0]})
            EXPECT_EQ(slot->set, 0);
        EXPECT_EQ(settings_.via_count, 0);
        EXPECT_EQ(settings_.avoid_count, 0);
        EXPECT_EQ(settings_.map_changed, 1);
        EXPECT_EQ(gvm_hmi_map_preview_point_set(), 0);
        EXPECT_EQ(gvm_hmi_cursor_poi_count(), 0);
        EXPECT_EQ(gvm_hmi_category_browse_memory(), 10000u);
        EXPECT_EQ(gvm_hmi_station_search_memory(), 10000u);
        EXPECT_EQ(ctx_.avoid_count, 0) << "the avoid-area list goes with the points";
        const uint32_t* scales = view == GVM_VIEW_MODE_3D ? GVM_MAP_SCALES_PERSPECTIVE : GVM_MAP_SCALES_FLAT;
        EXPECT_TRUE(std::equal(scales, scales + GVM_MAP_SCALE_COUNT, ctx_.scale_table)) << view;
    }
}

// The reset is asked first: OK runs it, the question is the menu's.
TEST_F(SettingsPages, FactoryResetIsAskedFirst) {
    gvm_hmi_settings_menu_enter_from(GVM_SCREEN_MAIN_MENU, 0);
    EXPECT_EQ(gvm_hmi_settings_menu_action(17), GVM_SCREEN_MESSAGE_BOX);
    const gvm_message_request& r = gvm_hmi_message_request();
    EXPECT_EQ(std::u16string(r.text), u"确认恢复出厂值?");
    EXPECT_EQ(std::u16string(r.title), u"提示");
    EXPECT_EQ(static_cast<int32_t>(r.return_screen), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(r.ok_callback, gvm_hmi_factory_reset);
    EXPECT_EQ(r.icon_kind, 1);
    EXPECT_TRUE(g_calls.saves.empty()) << "nothing before OK";
}

// ---------------------------------------------------------------------------
// The display settings.

// Cancel after changes leaves both records byte for byte; OK writes only
// the listed fields.
TEST_F(SettingsPages, DisplayCancelKeepsEverythingAndOkWritesItsFields) {
    settings_.auto_day_night = 1;
    settings_.day_start_hour = 7;
    settings_.night_start_hour = 19;
    settings_.show_next_maneuvers = 1;
    settings_.search_city_follows_car = 1;
    const gvm_settings settings_before = settings_;
    const gvm_nav_state nav_before = nav_;
    gvm_hmi_set_current_screen(770701);
    gvm_hmi_display_settings_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    for (int b : {8, 11, 14}) gvm_hmi_display_settings_action(b);
    gvm_hmi_display_settings_action(1);
    for (int b : {18, 20, 22, 24}) gvm_hmi_display_settings_action(b);
    EXPECT_EQ(gvm_hmi_display_settings_action(3), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(std::memcmp(&settings_, &settings_before, sizeof settings_), 0);
    EXPECT_EQ(std::memcmp(&nav_, &nav_before, sizeof nav_), 0);
    EXPECT_TRUE(g_calls.saves.empty());
    // OK: the changes, the fields written back unchanged, nothing else.
    gvm_hmi_set_current_screen(770701);
    gvm_hmi_display_settings_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    for (int b : {8, 11, 14}) gvm_hmi_display_settings_action(b);
    gvm_hmi_display_settings_action(1);
    for (int b : {18, 20, 22, 24}) gvm_hmi_display_settings_action(b);
    EXPECT_EQ(gvm_hmi_display_settings_action(2), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(g_calls.saves, std::vector<uint32_t>{1});
    EXPECT_EQ(settings_.day_start_hour, 7);
    EXPECT_EQ(settings_.day_start_minute, 30);
    EXPECT_EQ(settings_.night_start_minute, 30);
    EXPECT_EQ(settings_.auto_day_night, 0);
    EXPECT_EQ(settings_.night_mode, 1);
    EXPECT_EQ(settings_.road_name_district, 1);
    EXPECT_EQ(settings_.cursor_distance_line, 1);
    EXPECT_EQ(settings_.map_changed, 1);
    EXPECT_EQ(gvm_display_field(nav_.display, GVM_DISPLAY_RENDER_OPTION), 1u);
    const std::set<size_t> written = {4, 7, 16, 56, 60, 134, 138, 21940};
    const auto* now = reinterpret_cast<const uint8_t*>(&settings_);
    const auto* was = reinterpret_cast<const uint8_t*>(&settings_before);
    for (size_t i = 0; i < sizeof settings_; ++i) {
        if (now[i] != was[i]) {
            EXPECT_TRUE(written.count(i)) << "settings byte " << i;
        }
    }
    const auto* nav_now = reinterpret_cast<const uint8_t*>(&nav_);
    const auto* nav_was = reinterpret_cast<const uint8_t*>(&nav_before);
    for (size_t i = 0; i < sizeof nav_; ++i) {
        if (nav_now[i] != nav_was[i]) {
            EXPECT_EQ(i, 384u) << "navigation state byte " << i;
        }
    }
}

// The clock's limits disable their buttons; a hand choice turns the clock
// off; with the clock on, OK leaves the night colours as they are.
TEST_F(SettingsPages, DisplayLimitsAndTheClock) {
    struct row {
        uint16_t day_hour, day_minute, night_hour, night_minute;
        int disabled;
    };
    for (const row r : {row{0, 0, 19, 0, 6}, row{12, 0, 19, 0, 8}, row{7, 0, 12, 30, 9}, row{7, 0, 23, 30, 11}}) {
        settings_.auto_day_night = 1;
        settings_.day_start_hour = r.day_hour;
        settings_.day_start_minute = r.day_minute;
        settings_.night_start_hour = r.night_hour;
        settings_.night_start_minute = r.night_minute;
        gvm_hmi_display_settings_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
        gvm_hmi_display_settings_marks();
        for (int b : {6, 8, 9, 11})
            EXPECT_EQ(button(b).state == GVM_BUTTON_DISABLED, b == r.disabled) << b << " with " << r.disabled;
    }
    char text[8];
    gvm_hmi_format_clock_time(7, 0, text, sizeof text);
    EXPECT_STREQ(text, "07:00");
    gvm_hmi_format_clock_time(19, 30, text, sizeof text);
    EXPECT_STREQ(text, "19:30");
    // With the clock on, OK keeps night_mode; by hand the clock goes off.
    settings_.auto_day_night = 1;
    settings_.night_mode = 1;
    gvm_hmi_display_settings_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_hmi_display_settings_action(2);
    EXPECT_EQ(settings_.night_mode, 1);
    gvm_hmi_display_settings_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_hmi_display_settings_action(12);
    gvm_hmi_display_settings_marks();
    for (int b : {6, 8, 9, 11}) EXPECT_EQ(button(b).state, GVM_BUTTON_DISABLED) << "no times by hand";
    gvm_hmi_display_settings_action(2);
    EXPECT_EQ(settings_.auto_day_night, 0);
    EXPECT_EQ(settings_.night_mode, 0);
    // Page 2 without the 3D side: no transition effects option.
    gvm_hmi_display_settings_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_hmi_display_settings_enable_page(2);
    EXPECT_EQ(button(24).enabled, 0);
    EXPECT_EQ(button(25).enabled, 0);
    EXPECT_EQ(button(18).enabled, 1);
    EXPECT_EQ(button(4).enabled, 0);
}

// ---------------------------------------------------------------------------
// The route settings.

TEST_F(SettingsPages, RouteModeFromTheMenuAndFromTripPlanning) {
    struct row {
        const char* what;
        int32_t caller;
        bool preview_point;
        bool plans;
    };
    const row rows[] = {
        {"menu, no route", GVM_SCREEN_SETTINGS_MENU, false, false},
        {"menu, a chosen point", GVM_SCREEN_SETTINGS_MENU, true, true},
        {"trip, no route", GVM_SCREEN_TRIP_PLANNING, false, false},
        {"trip, a chosen point", GVM_SCREEN_TRIP_PLANNING, true, true},
    };
    // A planner that counts its calls and fails (the message box follows,
    // no route); points over a kilometre apart, no districts, no engine memory.
    static int plans = 0;
    gvm_route_request request{};
    ctx_.route_request = &request;
    gvm_route_engine& engine = gvm_hmi_route_engine();
    engine.calculate = [](gvm_route_request*) {
        ++plans;
        return -1;
    };
    engine.district_at = [](int32_t, int32_t, int32_t*) { return -1; };
    engine.alloc = [](int32_t) -> void* { return nullptr; };
    for (gvm_route_point_slot* slot : {&settings_.start, &settings_.dest}) {
        slot->set = GVM_SLOT_SET_POINT;
        slot->y = 81160000;
    }
    settings_.start.x = 410600000;
    settings_.dest.x = 410650000;
    // The trip's own destination, elsewhere than the settings record's.
    const gvm_route_point_slot settings_dest = settings_.dest;
    for (const row& r : rows) {
        g_calls = {};
        plans = 0;
        nav_.route_option = 1;
        settings_.dest = settings_dest;
        gvm_trip_working_copy& trip = gvm_hmi_trip_working_copy();
        trip.start = settings_.start;
        trip.dest = settings_.dest;
        trip.dest.x = 410660000;
        gvm_hmi_trip_route_mode() = 2;
        gvm_hmi_map_preview_point_set() = r.preview_point ? 1 : 0;
        gvm_hmi_set_current_screen(770702);
        gvm_hmi_route_settings_enter_from(r.caller, 0);
        EXPECT_EQ(gvm_hmi_route_settings_working_mode(), r.caller == GVM_SCREEN_TRIP_PLANNING ? 2 : 1) << r.what;
        gvm_hmi_route_settings_action(1);  // shortest
        gvm_hmi_route_settings_action(8);
        EXPECT_EQ(nav_.route_option, 8) << r.what;
        EXPECT_EQ(gvm_hmi_trip_route_mode(), 8) << r.what;
        EXPECT_EQ(plans, r.plans ? 1 : 0) << r.what;
        EXPECT_EQ(settings_.dest.x == 410660000, r.plans && r.caller == GVM_SCREEN_TRIP_PLANNING)
            << r.what << ": the trip's points stored";
        ASSERT_FALSE(g_calls.saves.empty()) << r.what;
        EXPECT_EQ(g_calls.saves.back(), 1u) << r.what;
    }
    // Cancel keeps both; a stored mode outside the four shows no mark.
    nav_.route_option = 5;
    gvm_hmi_trip_route_mode() = 2;
    gvm_hmi_route_settings_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_hmi_route_settings_draw(nullptr);
    const gvm_mark_images marks = gvm_hmi_switch_mark_images(1);
    for (int b = 4; b < 8; ++b) EXPECT_EQ(button(b).images[0], gvm_hmi_skin_image(marks.off).handle) << b;
    gvm_hmi_route_settings_action(3);
    gvm_hmi_route_settings_action(9);
    EXPECT_EQ(nav_.route_option, 5);
    EXPECT_EQ(gvm_hmi_trip_route_mode(), 2);
}

// ---------------------------------------------------------------------------
// The map POI display, over the category table of a built map data set.

mapbuild_model categories_model(const std::vector<uint32_t>& codes) {
    mapbuild_model m = mapbuild_demo_model();
    m.categories.clear();
    m.categories.push_back({20001, 0, 1, u"类别"});
    static std::vector<std::u16string> names;
    names.clear();
    names.reserve(codes.size());
    for (uint32_t code : codes) names.push_back(u"类别" + std::u16string(1, static_cast<char16_t>(u'0' + code % 10)));
    for (size_t i = 0; i < codes.size(); ++i) m.categories.push_back({codes[i], 20001, 2, names[i].c_str()});
    return m;
}

struct category_set : mapdb_test::map_set {
    explicit category_set(const std::string& name, const std::vector<uint32_t>& codes)
        : map_set(name, categories_model(codes)) {}
    int32_t open_all() {
        const int32_t r = open();
        if (r != 0) return r;
        const auto ctx = context();
        return gvm_mdb_open_extra_data(&ctx);
    }
};

std::vector<uint32_t> plain_codes(int n, uint32_t from) {
    std::vector<uint32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(from + static_cast<uint32_t>(i));
    return v;
}

// The excluded codes never show; the table is cut at 200; clear all and OK
// shows no category in both records; mode 1 shows every row marked.
TEST_F(SettingsPages, PoiDisplayListsStoresAndClears) {
    std::vector<uint32_t> codes(std::begin(GVM_POI_DISPLAY_EXCLUDED), std::end(GVM_POI_DISPLAY_EXCLUDED));
    const std::vector<uint32_t> plain = plain_codes(205, 3000);
    codes.insert(codes.end(), plain.begin(), plain.end());
    category_set set("poi_display", codes);
    ASSERT_EQ(set.open_all(), 0);
    nav_.display.poi_mode = 1;
    gvm_hmi_set_current_screen(777100);
    gvm_hmi_poi_display_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_poi_display_view v = gvm_hmi_poi_display_view();
    EXPECT_EQ(v.count, 200 - 8) << "the first 200 of the level, less the excluded";
    for (int i = 0; i < v.count; ++i) {
        EXPECT_EQ(std::count(std::begin(GVM_POI_DISPLAY_EXCLUDED), std::end(GVM_POI_DISPLAY_EXCLUDED), v.codes[i]), 0);
        EXPECT_EQ(v.selected[i], 1) << "mode 1: every row";
    }
    EXPECT_EQ(v.select_all, 0) << "the button clears all";
    // Cancel leaves both records.
    const gvm_settings settings_before = settings_;
    const gvm_nav_state nav_before = nav_;
    gvm_hmi_poi_display_action(1);
    gvm_hmi_poi_display_action(3);
    EXPECT_EQ(std::memcmp(&settings_, &settings_before, sizeof settings_), 0);
    EXPECT_EQ(std::memcmp(&nav_, &nav_before, sizeof nav_), 0);
    // Clear all, OK: mode 2, no codes in either record.
    gvm_hmi_poi_display_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_hmi_poi_display_action(1);
    EXPECT_EQ(gvm_hmi_poi_display_view().select_all, 1);
    gvm_hmi_poi_display_action(2);
    EXPECT_EQ(nav_.display.poi_mode, 2);
    EXPECT_EQ(nav_.poi_category_count, 0);
    EXPECT_EQ(settings_.poi_copy_count, 0);
    EXPECT_EQ(settings_.map_changed, 1);
    EXPECT_EQ(g_calls.saves, std::vector<uint32_t>{1});
}

// Car parks without petrol stations bring 1210 into the settings' copy
// only, and only while the copy has room.
TEST_F(SettingsPages, PoiDisplayCarParksBringPetrolIntoTheCopy) {
    std::vector<uint32_t> codes = {1201};
    const std::vector<uint32_t> plain = plain_codes(204, 3000);
    codes.insert(codes.end(), plain.begin(), plain.end());
    category_set set("poi_display_copy", codes);
    ASSERT_EQ(set.open_all(), 0);
    // Only 1201 listed: the copy holds it and 1210.
    nav_.display.poi_mode = 3;
    nav_.poi_category_count = 1;
    nav_.poi_categories[0] = 1201;
    gvm_hmi_poi_display_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_hmi_poi_display_action(2);
    EXPECT_EQ(nav_.poi_category_count, 1);
    EXPECT_EQ(nav_.poi_categories[0], 1201u);
    EXPECT_EQ(nav_.display.poi_mode, 3);
    EXPECT_EQ(settings_.poi_copy_count, 2);
    EXPECT_EQ(settings_.poi_copy_codes[1], 1210u);
    EXPECT_EQ(settings_.poi_copy_has_1210, 0u);
    // All 200 listed, 1201 among them: no 201st code over the display preset.
    settings_.display_preset = 2;
    gvm_hmi_poi_display_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    ASSERT_EQ(gvm_hmi_poi_display_view().count, 200);
    gvm_hmi_poi_display_action(1);
    gvm_hmi_poi_display_action(2);
    EXPECT_EQ(nav_.poi_category_count, 200);
    EXPECT_EQ(settings_.poi_copy_count, 200);
    EXPECT_EQ(settings_.display_preset, 2u);
    // A stored count past 200 is read as 200.
    nav_.poi_category_count = 900;
    gvm_hmi_poi_display_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    EXPECT_EQ(gvm_hmi_poi_display_view().selected[199], 1);
}

}  // namespace
