// The traffic settings 503 and the update interval 504 in process, laid out
// by the 800 x 480 table on skin images of known sizes, over a zone table
// of three zones the data builder writes; the downloads go to the loopback
// traffic server.  The screens' runs are tested through the harness
// (tests/screens/steps/traffic_settings.steps).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "device/http/http_client.h"
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_settings.h"
#include "engine/base/app_context.h"
#include "engine/base/raster/draw_log.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/gps_fix.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/plat_fixture.h"
#include "tools/trafficbuild/lib/traffic_feed.h"

namespace traffic_screens_test {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr uint32_t k_zone = 7001;
constexpr int k_zones = 3;

// What the screens asked of the shell and the traffic service's hooks.
struct seen_calls {
    std::vector<uint32_t> saves;
    int notices = 0;
    std::vector<std::u16string> texts;
};
seen_calls g_seen;

class TrafficScreens : public ::testing::Test {
  protected:
    gvm_app_context ctx_{};
    gvm_settings settings_{};
    gvm_nav_state nav_{};
    gvm_app_context* kept_ctx_ = nullptr;
    gvm_app_context* kept_sys_ = nullptr;
    gvm_settings_screen_hooks kept_hooks_;
    std::vector<uint8_t> table_;
    gvm_draw_recorder log_{
        nullptr, [](void*, int, const char16_t* t, const gvm_rect&, const gvm_rect*) { g_seen.texts.emplace_back(t); },
        nullptr, nullptr};

    void SetUp() override {
        kept_ctx_ = gvm_hmi_get_app_context();
        kept_sys_ = gvm_sys_app_context();
        kept_hooks_ = gvm_hmi_settings_screen_hooks();
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        settings_.skin = 1;
        settings_.fix_status = GVM_GPS_STATUS_VALID;
        table_ = trafficbuild_zone_table(k_zone, 5, k_zones);
        ctx_.traffic_service = table_.data();
        gvm_hmi_set_app_context(&ctx_);
        gvm_sys_set_app_context(&ctx_);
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
        gvm_tmc_http_reset_module();
        gvm_tmc_reset_download_module();
        g_seen = {};
        gvm_settings_screen_hooks h = kept_hooks_;
        h.save_params = [](uint32_t mask) {
            g_seen.saves.push_back(mask);
            return 0;
        };
        gvm_hmi_set_settings_screen_hooks(h);
        gvm_tmc_hooks t;
        t.notify = [](const uint8_t*) { ++g_seen.notices; };
        t.current_screen = gvm_hmi_get_current_screen;
        gvm_tmc_set_hooks(t);
        gvm_draw_log = &log_;
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    }
    void TearDown() override {
        gvm_draw_log = nullptr;
        gvm_tmc_http_reset_module();
        gvm_tmc_reset_download_module();
        gvm_hmi_set_settings_screen_hooks(kept_hooks_);
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_clear_buttons();
        gvm_hmi_set_app_context(kept_ctx_);
        gvm_sys_set_app_context(kept_sys_);
    }
    static void put(int offset, int w, int h) {
        gvm_hmi_put_skin_image(offset,
                               {static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<uint32_t>(offset)});
    }
    static void put4(int offset, int w, int h) {
        for (int k = 0; k < 4; ++k) put(offset + 8 * k, w, h);
    }
    static void put_images() {
        for (int at : {GVM_SKIN_TITLE_MAP_BUTTON, GVM_SKIN_TITLE_BACK_BUTTON}) put4(at, 90, 65);
        for (int at : {9408, 9440, GVM_SKIN_TRAFFIC_PREVIOUS, GVM_SKIN_TRAFFIC_NEXT}) put4(at, 86, 50);
        for (int at : {GVM_SKIN_TRAFFIC_UPDATE_SETTINGS, GVM_SKIN_TRAFFIC_REFRESH}) put4(at, 140, 50);
        for (int at : {GVM_SKIN_TRAFFIC_ON, GVM_SKIN_TRAFFIC_OFF, GVM_SKIN_TRAFFIC_IN_ROUTES}) put4(at, 350, 32);
        for (int at : {GVM_SKIN_TRAFFIC_5_MINUTES, GVM_SKIN_TRAFFIC_10_MINUTES, GVM_SKIN_TRAFFIC_15_MINUTES})
            put4(at, 250, 32);
        for (int at : {14864, 14872, 14888, 14896}) put(at, 32, 32);
        put(GVM_SKIN_TRAFFIC_ZONE_BOX, 460, 50);
        put(GVM_SKIN_TRAFFIC_TIME_BOX, 440, 50);
        put(GVM_SKIN_TRAFFIC_PANEL, 800, 350);
        for (int at : {GVM_SKIN_TRAFFIC_SETTINGS_TITLE, GVM_SKIN_TRAFFIC_UPDATE_TITLE}) put(at, 800, 65);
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
    // A button the pen can press: laid out, drawn, not static.
    static bool pressable(int i) {
        const gvm_button& b = *gvm_hmi_button(i);
        return b.enabled == 1 && b.state != GVM_BUTTON_DISABLED;
    }
    uint32_t word(uint32_t at) const { return gvm_get_u32(table_.data() + at); }
    void set_word(uint32_t at, uint32_t v) { gvm_put_u32(table_.data() + at, v); }
    void set_zone(int index) {
        set_word(GVM_TMC_ZT_AT_ZONE_INDEX, static_cast<uint32_t>(index));
        set_word(GVM_TMC_ZT_AT_ZONE, k_zone + static_cast<uint32_t>(index));
    }
    void open_settings() {
        gvm_hmi_traffic_settings_enter_from(GVM_SCREEN_MAIN_MAP, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_TRAFFIC_SETTINGS);
        g_seen.texts.clear();
        gvm_hmi_set_full_redraw(1);
        gvm_hmi_traffic_settings_draw(nullptr);
    }
    bool drawn(const std::u16string& text) const {
        for (const std::u16string& t : g_seen.texts)
            if (t == text) return true;
        return false;
    }
};

// 503 over the switch, the fix, the service's own need of a fix and the
// current zone: which buttons a driver can press, which stand static and
// which are gone; off draws neither the update time nor the zone name.
TEST_F(TrafficScreens, SettingsButtonsFollowTheSwitchTheFixAndTheZone) {
    struct row {
        bool on, fix, without_fix;
        int zone;
        bool update, refresh, previous, next;  // pressable
        bool zone_gone;                        // both zone buttons disabled
    };
    const row rows[] = {
        {false, true, false, 1, false, false, false, false, true},
        {false, false, true, 0, false, false, false, false, true},
        {true, true, false, 0, true, true, false, true, false},
        {true, true, false, 1, true, true, true, true, false},
        {true, true, false, 2, true, true, true, false, false},
        {true, false, false, 1, true, false, false, false, true},
        {true, false, true, 1, true, true, true, true, false},
        {true, false, true, 2, true, true, true, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "on " << r.on << " fix " << r.fix << " without " << r.without_fix << " zone "
                                        << r.zone);
        set_word(GVM_TMC_ZT_AT_OFF, r.on ? 0 : 1);
        settings_.fix_status = r.fix ? GVM_GPS_STATUS_VALID : GVM_GPS_STATUS_NO_FIX;
        gvm_tmc_set_works_without_fix(r.without_fix);
        set_zone(r.zone);
        open_settings();
        EXPECT_TRUE(pressable(0));
        EXPECT_TRUE(pressable(1));
        EXPECT_EQ(pressable(2), r.update);
        EXPECT_EQ(pressable(7), r.refresh);
        EXPECT_EQ(pressable(8), r.previous);
        EXPECT_EQ(pressable(9), r.next);
        EXPECT_EQ(gvm_hmi_button(8)->enabled == 0 && gvm_hmi_button(9)->enabled == 0, r.zone_gone);
        // The radios show the switch; the labels take the taps.
        EXPECT_FALSE(pressable(3));
        EXPECT_TRUE(pressable(5));
        EXPECT_TRUE(pressable(6));
        EXPECT_FALSE(pressable(10));
        EXPECT_FALSE(pressable(11));
        const std::u16string name = r.zone == 0 ? u"CITY" : r.zone == 1 ? u"CITY-2" : u"CITY-3";
        EXPECT_EQ(drawn(name), r.on);
        EXPECT_EQ(gvm_hmi_traffic_settings_view().focus, 1);
    }
}

// A list of one zone offers no step: both zone buttons are disabled, and a
// step the service cannot make changes nothing.
TEST_F(TrafficScreens, OneZoneOffersNoStep) {
    table_ = trafficbuild_zone_table(k_zone, 5, 1);
    ctx_.traffic_service = table_.data();
    open_settings();
    EXPECT_EQ(gvm_hmi_button(8)->enabled, 0);
    EXPECT_EQ(gvm_hmi_button(9)->enabled, 0);
    EXPECT_EQ(gvm_hmi_traffic_settings_action(9), GVM_SCREEN_TRAFFIC_SETTINGS);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE_INDEX), 0u);
    EXPECT_TRUE(g_seen.saves.empty());
    EXPECT_EQ(g_seen.notices, 0);
}

// Off: the customer library hears it, the map is drawn anew, the table is
// saved, and the switch, the buttons and the texts follow; on again with no
// zone known does nothing.
TEST_F(TrafficScreens, OffNotifiesRedrawsTheMapAndSaves) {
    open_settings();
    g_seen.texts.clear();
    EXPECT_EQ(tap(gvm_hmi_traffic_settings_input, 6), GVM_SCREEN_TRAFFIC_SETTINGS);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_OFF), 1u);
    EXPECT_EQ(g_seen.notices, 1);
    EXPECT_EQ(settings_.map_changed, 1);
    EXPECT_EQ(g_seen.saves, std::vector<uint32_t>{0x200});
    EXPECT_FALSE(pressable(2));
    EXPECT_FALSE(pressable(7));
    EXPECT_FALSE(drawn(u"CITY"));
    set_word(GVM_TMC_ZT_AT_ZONE_COUNT, 0);
    tap(gvm_hmi_traffic_settings_input, 5);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_OFF), 1u);
    EXPECT_EQ(g_seen.saves.size(), 1u);
}

// The zone steps: the first zone makes previous static and moves the focus
// to next; next makes previous pressable again; each step saves, notifies
// and names the new zone.
TEST_F(TrafficScreens, ZoneStepsMoveTheFocusAndSave) {
    set_zone(1);
    open_settings();
    g_seen.texts.clear();
    tap(gvm_hmi_traffic_settings_input, 8);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE_INDEX), 0u);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE), k_zone);
    EXPECT_FALSE(pressable(8));
    EXPECT_TRUE(pressable(9));
    EXPECT_EQ(gvm_hmi_traffic_settings_view().focus, 9);
    EXPECT_TRUE(drawn(u"CITY"));
    tap(gvm_hmi_traffic_settings_input, 9);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE_INDEX), 1u);
    EXPECT_TRUE(pressable(8));
    EXPECT_TRUE(pressable(9));
    tap(gvm_hmi_traffic_settings_input, 9);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE), k_zone + 2);
    EXPECT_FALSE(pressable(9));
    EXPECT_EQ(gvm_hmi_traffic_settings_view().focus, 8);
    EXPECT_EQ(g_seen.saves, (std::vector<uint32_t>{0x200, 0x200, 0x200}));
    EXPECT_EQ(g_seen.notices, 3);
    EXPECT_TRUE(drawn(u"CITY-3"));
}

// Keys: 1 is back, 0 with no focus runs nothing, 10 is ignored; the map
// and back buttons leave.
TEST_F(TrafficScreens, KeysAndLeaving) {
    open_settings();
    EXPECT_EQ(key(gvm_hmi_traffic_settings_input, 10), GVM_SCREEN_TRAFFIC_SETTINGS);
    EXPECT_EQ(key(gvm_hmi_traffic_settings_input, 1), GVM_SCREEN_MAIN_MAP);
    open_settings();
    EXPECT_EQ(tap(gvm_hmi_traffic_settings_input, 2), GVM_SCREEN_TRAFFIC_UPDATE);
    EXPECT_EQ(gvm_hmi_traffic_update_view().caller, GVM_SCREEN_TRAFFIC_SETTINGS);
}

// 504: the stored interval's radio (any other value shows 5), cancel keeps
// it, OK writes the interval and the option and saves; OK without a fix
// declares the data stale unless the service works without one.
TEST_F(TrafficScreens, UpdateIntervalCancelKeepsOkWrites) {
    struct shown {
        uint32_t stored, shown;
    };
    for (const shown s : {shown{5, 5}, shown{10, 10}, shown{15, 15}, shown{7, 5}, shown{0, 5}}) {
        set_word(GVM_TMC_ZT_AT_PERIOD, s.stored);
        gvm_hmi_traffic_update_enter_from(GVM_SCREEN_TRAFFIC_SETTINGS, 0);
        EXPECT_EQ(gvm_hmi_traffic_update_view().minutes, s.shown) << s.stored;
    }
    set_word(GVM_TMC_ZT_AT_PERIOD, 5);
    gvm_hmi_traffic_update_enter_from(GVM_SCREEN_TRAFFIC_SETTINGS, 0);
    tap(gvm_hmi_traffic_update_input, 7);  // 15 minutes
    tap(gvm_hmi_traffic_update_input, 9);  // the route option
    EXPECT_EQ(gvm_hmi_traffic_update_view().minutes, 15u);
    EXPECT_EQ(tap(gvm_hmi_traffic_update_input, 11), GVM_SCREEN_TRAFFIC_SETTINGS);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_PERIOD), 5u);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ROUTE_SWITCH), 0u);
    EXPECT_TRUE(g_seen.saves.empty());

    settings_.fix_status = GVM_GPS_STATUS_NO_FIX;
    gvm_hmi_traffic_update_enter_from(GVM_SCREEN_TRAFFIC_SETTINGS, 0);
    tap(gvm_hmi_traffic_update_input, 5);  // 10 minutes
    tap(gvm_hmi_traffic_update_input, 9);
    EXPECT_EQ(tap(gvm_hmi_traffic_update_input, 10), GVM_SCREEN_TRAFFIC_SETTINGS);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_PERIOD), 10u);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ROUTE_SWITCH), 1u);
    EXPECT_EQ(g_seen.saves, std::vector<uint32_t>{0x200});
    EXPECT_EQ(gvm_tmc_is_stale(), 1);
    EXPECT_EQ(settings_.map_changed, 1);

    gvm_tmc_reset_download_module();
    gvm_tmc_set_works_without_fix(true);
    gvm_hmi_traffic_update_enter_from(GVM_SCREEN_TRAFFIC_SETTINGS, 0);
    EXPECT_TRUE(gvm_hmi_traffic_update_view().route_option);
    tap(gvm_hmi_traffic_update_input, 10);
    EXPECT_EQ(gvm_tmc_is_stale(), 0);
}

// ---------------------------------------------------------------------------
// Downloads from the loopback traffic server.

class TrafficScreenDownloads : public TrafficScreens {
  protected:
    void SetUp() override {
        TrafficScreens::SetUp();
        plat_config c;
        c.backend = "headless";
        c.width = 800;
        c.height = 480;
        c.data_dir = plat_test::out_dir("root", "traffic-screens").string();
        c.runtime_dir = plat_test::out_dir("run", "traffic-screens").string();
        std::filesystem::permissions(c.runtime_dir, std::filesystem::perms::owner_all);
        c.frame_dir = plat_test::out_dir("frames", "traffic-screens").string();
        ASSERT_EQ(plat_init(&c), 0);
        plat_test::recorder::hook = [](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
            if (gvm_tmc_http_on_message(m, wp, lp) == 1) return 0;
            return plat_def_window_proc(w, m, wp, lp);
        };
        ASSERT_NE(plat_create_window("TEST_CLASS", "Test", &plat_test::recorder::proc), nullptr);
        // One event: the update time travels in the first event's bytes.
        trafficbuild_snapshot_contents contents;
        contents.events = {{1, 1, 10}};
        contents.descriptors = {{1, k_zone, "CITY"}};
        server_ = std::make_unique<trafficbuild_server>(k_zone, trafficbuild_snapshot(contents),
                                                        std::vector<trafficbuild_answer>{trafficbuild_answer::snapshot},
                                                        20, 20000);
        ASSERT_TRUE(server_->listening());
        server_->set_zone_count(k_zones);
        ASSERT_TRUE(gvm_tmc_set_server(("127.0.0.1:" + std::to_string(server_->port())).c_str()));
    }
    void TearDown() override {
        gvm_tmc_http_reset_module();
        server_.reset();
        plat_test::recorder::hook = nullptr;
        plat_shutdown();
        TrafficScreens::TearDown();
    }
    // Runs the window's messages until no download runs and `served`
    // connections were answered.
    bool settle(uint32_t served) {
        const auto end = steady_clock::now() + milliseconds(20000);
        plat_msg m;
        while (gvm_tmc_http_running() || server_->served() < served) {
            if (steady_clock::now() >= end) return false;
            if (plat_peek_message(&m, 0, 0, true))
                plat_dispatch_message(&m);
            else
                plat_wait_message(10);
        }
        return true;
    }
    std::unique_ptr<trafficbuild_server> server_;
};

// On from off downloads once and saves; on again starts nothing; refresh
// downloads once more; a zone step asks for the new zone.
TEST_F(TrafficScreenDownloads, OnOnceRefreshAndStepEachDownloadOnce) {
    set_word(GVM_TMC_ZT_AT_OFF, 1);
    open_settings();
    tap(gvm_hmi_traffic_settings_input, 5);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_OFF), 0u);
    EXPECT_EQ(g_seen.saves, std::vector<uint32_t>{0x200});
    ASSERT_TRUE(settle(1));
    tap(gvm_hmi_traffic_settings_input, 5);
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(server_->served(), 1u);
    EXPECT_EQ(g_seen.saves.size(), 1u);
    // The snapshot's time shows on the next full repaint.
    open_settings();
    EXPECT_TRUE(drawn(u"2026-12-16 10:15"));

    tap(gvm_hmi_traffic_settings_input, 7);
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(server_->served(), 2u);

    tap(gvm_hmi_traffic_settings_input, 9);
    ASSERT_TRUE(settle(3));
    const std::vector<std::string> asked = server_->requests();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(trafficbuild_requested_zone(asked[0]), int64_t{k_zone});
    EXPECT_EQ(trafficbuild_requested_zone(asked[2]), int64_t{k_zone + 1});
}

}  // namespace traffic_screens_test
