// The GPS screens in process, laid out by the 800 x 480 table on skin images
// of known sizes: the serial port screen 800004 (lists, apply, cancel, the
// scan's calls), the Bluetooth search 800003 over a fake Bluetooth backend,
// the GPS status screen 770606 over satellite tables fed as NMEA.  Their runs
// in the program are tested through the harness (tests/screens/steps/
// gps_screens.steps).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/bluetooth.h"
#include "device/fix/fix_handling.h"
#include "device/gps/gps_port_scan.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/app_context.h"
#include "engine/base/raster/draw_log.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/gps_fix.h"
#include "engine/mapdb/search/position_code.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/gps_screens.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "platform/plat_fixture.h"
#include "tools/portscan/lib/pty_receiver.h"
#include "tools/portscan/lib/scan_harness.h"

namespace gps_screens_test {

// What the screens asked of the shell, the receiver and the Bluetooth link.
struct seen_calls {
    // Masks handed to save_params, in call order. Tests compare the whole vector, so a second or
    // missing save fails as well as a wrong mask.
    std::vector<uint32_t> saves;
    std::vector<std::string> reception;  // "start", "stop", "bt-open", "bt-close"
    std::vector<std::u16string> texts;
    int fills = 0;  // filled rectangles drawn (the signal bars)
};
// Global because the hooks are plain function pointers whose lambdas cannot capture the fixture.
// SetUp empties it before each test.
seen_calls g_seen;

// The fake Bluetooth devices: name (empty: none), address (empty: none).
struct fake_device {
    std::u16string name;
    std::vector<uint8_t> address;
};
// Read at call time, so a test can fill it after SetUp as long as it does so before the search
// screen opens.
std::vector<fake_device> g_devices;

// An index outside the list and an empty field both give nullptr, which is how a test presents a
// device without a name or address. The returned pointers reach into g_devices, so changing that
// list can leave them dangling.
const gvm_bt_backend k_fake_bluetooth{
    [] { return static_cast<int>(g_devices.size()); },
    [](int i) -> const uint8_t* {
        if (i < 0 || i >= static_cast<int>(g_devices.size()) || g_devices[i].address.empty()) return nullptr;
        return g_devices[i].address.data();
    },
    [](int i) -> const char16_t* {
        if (i < 0 || i >= static_cast<int>(g_devices.size()) || g_devices[i].name.empty()) return nullptr;
        return g_devices[i].name.c_str();
    },
    [](void*, uint16_t*) { g_seen.reception.push_back("bt-open"); },
    [] { g_seen.reception.push_back("bt-close"); },
};

// Completes a sentence with its checksum: the XOR of every character after the leading '$', as two
// hex digits, then CR LF. "$AB" gives 0x41 ^ 0x42 = 0x03, so "*03" is appended. The loop starts at
// 1 to leave the '$' out.
std::string nmea(const std::string& body) {
    unsigned sum = 0;
    for (size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return body + tail;
}

// Puts the screens on a private context, settings and connection block, and replaces the outward
// calls with recorders. The globals it takes over are remembered in the kept_ members and put back
// in TearDown, because much of what is installed points into this object.
class GpsScreens : public ::testing::Test {
  protected:
    gvm_app_context ctx_{};
    gvm_settings settings_{};
    gvm_nav_state nav_{};
    // The serial port, rate and Bluetooth address the screens read and write through the
    // gps_connection hook. Apply and cancel are judged by what ends up here.
    gvm_gps_connection block_{};
    gvm_app_context* kept_ctx_ = nullptr;
    gvm_app_context* kept_sys_ = nullptr;
    gvm_settings_screen_hooks kept_hooks_;
    gvm_common_key_hooks kept_keys_;
    // Records the text of every text call and counts filled rectangles. Positions are dropped, so
    // tests can tell what was drawn but not where.
    gvm_draw_recorder log_{
        nullptr, [](void*, int, const char16_t* t, const gvm_rect&, const gvm_rect*) { g_seen.texts.emplace_back(t); },
        nullptr, [](void*, int, const gvm_rect&, uint32_t) { ++g_seen.fills; }};

    void SetUp() override {
        // The previous globals are read before anything is replaced; otherwise TearDown would
        // restore this fixture's own pointers.
        kept_ctx_ = gvm_hmi_get_app_context();
        kept_sys_ = gvm_sys_app_context();
        kept_hooks_ = gvm_hmi_settings_screen_hooks();
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        settings_.skin = 1;
        settings_.fix_status = GVM_GPS_STATUS_VALID;
        gvm_hmi_set_app_context(&ctx_);
        gvm_sys_set_app_context(&ctx_);
        gvm_hmi_init_text_table();
        // Image sizes have to be registered before the layout table runs below, since it is given
        // the skin values as input.
        put_images();
        gvm_layout_input in;
        in.width = 800;
        in.height = 480;
        in.skin = gvm_hmi_skin_values();
        in.skin_size = GVM_SKIN_RECORD_SIZE;
        ASSERT_EQ(gvm_hmi_run_layout_table("800x480", in), 1);
        // Tests switch gps_source, pen_down_is_tap and fast_tick; a new config here keeps one
        // test's switches from reaching the next.
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_reset_settings_screens();
        gvm_gps_reset_module();
        gvm_gps_reset_port_scan();
        g_seen = {};
        g_devices.clear();
        // The starting point many expectations rest on: COM2 is entry 1 of the port list and 9600
        // is entry 11 of the rate list.
        std::snprintf(block_.port, sizeof block_.port, "COM2:");
        block_.baud = 9600;
        // Starts from the existing hooks so that those not replaced here keep working.
        gvm_settings_screen_hooks h = kept_hooks_;
        h.gps_connection = &block_;
        h.save_params = [](uint32_t mask) {
            g_seen.saves.push_back(mask);
            return 0;
        };
        gvm_hmi_set_settings_screen_hooks(h);
        // Stand in for starting and stopping reception. Both return 1 and record the call, so
        // tests can check the order as well as the fact.
        gvm_gps_set_customer_procs({nullptr,
                                    [](int) {
                                        g_seen.reception.push_back("start");
                                        return 1;
                                    },
                                    [](int) {
                                        g_seen.reception.push_back("stop");
                                        return 1;
                                    }});
        gvm_hmi_set_bt_backend(&k_fake_bluetooth);
        kept_keys_ = gvm_hmi_common_key_hooks();
        gvm_common_key_hooks keys = kept_keys_;
        keys.return_to_map = [](int32_t) { return GVM_SCREEN_MAIN_MAP; };
        gvm_hmi_set_common_key_hooks(keys);
        // Installed late so that the recorder sees the drawing done by the test and not the
        // preparation above.
        gvm_draw_log = &log_;
        gvm_hmi_set_current_screen(GVM_SCREEN_SETTINGS_MENU);
    }
    void TearDown() override {
        // Detached first: log_ is a member and must not be reachable through the global once the
        // fixture is gone. The hooks and contexts below are restored for the same reason.
        gvm_draw_log = nullptr;
        gvm_hmi_set_bt_backend(nullptr);
        gvm_hmi_set_common_key_hooks(kept_keys_);
        gvm_gps_reset_port_scan();
        gvm_gps_reset_module();
        gvm_hmi_set_settings_screen_hooks(kept_hooks_);
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_clear_buttons();
        gvm_hmi_set_app_context(kept_ctx_);
        gvm_sys_set_app_context(kept_sys_);
    }
    // Uses the skin offset as the image's third value too, so each image can be recognised later.
    // The source popup test finds the serial picture on a button by that number.
    static void put(int offset, int w, int h) {
        gvm_hmi_put_skin_image(offset,
                               {static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<uint32_t>(offset)});
    }
    // Consecutive images lie 8 apart: a run of 4 at offset p fills p, p + 8, p + 16 and p + 24.
    static void put_run(int offset, int n, int w, int h) {
        for (int k = 0; k < n; ++k) put(offset + 8 * k, w, h);
    }
    static void put_images() {
        put_run(GVM_SKIN_TITLE_MAP_BUTTON, 4, 90, 65);
        put_run(GVM_SKIN_TITLE_BACK_BUTTON, 4, 90, 65);
        for (int at : {GVM_SKIN_APPLY, GVM_SKIN_CANCEL, GVM_SKIN_SCAN}) put_run(at, 4, 100, 50);
        put_run(GVM_SKIN_PAGE_ARROWS, 8, 48, 48);
        put_run(GVM_SKIN_LIST_ROW, 6, 150, 44);
        put(18336, 400, 44);
        put_run(GVM_SKIN_GPS_BLUETOOTH, 4, 120, 44);
        put(GVM_SKIN_GPS_SERIAL_PICTURE, 120, 44);
        put_run(GVM_SKIN_GPS_SOURCE_BACK, 4, 120, 44);
        put(GVM_SKIN_SKY_PLOT, 800, 480);
        put_run(GVM_SKIN_RADIO, 2, 32, 32);
        for (int at : {GVM_SKIN_GPS_STATUS_TITLE, GVM_SKIN_SERIAL_PORT_TITLE, GVM_SKIN_BLUETOOTH_TITLE})
            put(at, 800, 65);
    }
    // Presses and releases at the centre of the button's rectangle and returns the result of the
    // release; the result of the press is dropped. The screen must be open already, because the
    // rectangle is read from the current button table.
    static int32_t tap(int32_t (*input)(gvm_input_event*), int button) {
        const gvm_button& b = *gvm_hmi_button(button);
        gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>((b.left + b.right) / 2),
                           static_cast<int16_t>((b.top + b.bottom) / 2)};
        input(&ev);
        ev.type = GVM_INPUT_PEN_UP;
        return input(&ev);
    }
    // Sends a key event without a position. The tests use code 1 for going back and code 10 for
    // the common key that opens the main menu.
    static int32_t key(int32_t (*input)(gvm_input_event*), int code) {
        gvm_input_event ev{GVM_INPUT_KEY, static_cast<uint16_t>(code), 0, 0};
        return input(&ev);
    }
    // Both conditions count: a button may be enabled by its flag and still be in the disabled
    // state.
    static bool pressable(int i) {
        const gvm_button& b = *gvm_hmi_button(i);
        return b.enabled == 1 && b.state != GVM_BUTTON_DISABLED;
    }
    // Looks for an exact match among the texts recorded since the list was last cleared, so a part
    // of a longer line does not count.
    bool drawn(const std::u16string& text) const {
        for (const std::u16string& t : g_seen.texts)
            if (t == text) return true;
        return false;
    }
    // Enters from the settings menu, which is where apply and cancel then return to. The screen
    // must be made current because applying checks for it. Reception calls made while opening are
    // cleared, so a test sees just those of the action it runs.
    void open_port_screen() {
        gvm_hmi_gps_port_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_SERIAL_PORT);
        gvm_hmi_gps_port_draw(nullptr);
        g_seen.reception.clear();
    }
    // Unlike the port screen's helper, this keeps the reception calls, so a test can check that
    // opening stops reception. Texts are cleared between entering and drawing, so their number is
    // that of one draw.
    void open_bt_screen() {
        gvm_hmi_bt_search_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_BLUETOOTH_SEARCH);
        g_seen.texts.clear();
        gvm_hmi_bt_search_draw(nullptr);
    }
    // The status screen drawn once over what was fed.
    void draw_status(int32_t caller = GVM_SCREEN_MAIN_MAP) {
        // The caller matters beyond going back: it also decides whose position code is shown.
        // Counters are reset after entering, so they cover a single draw.
        gvm_hmi_gps_status_enter_from(caller, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_GPS_STATUS);
        g_seen.texts.clear();
        g_seen.fills = 0;
        gvm_hmi_gps_status_draw(nullptr);
    }
    // The satellite table as a receiver sends it, with an RMC at hhmmss.
    void feed_satellites(const std::vector<std::array<int, 4>>& sats, int hhmmss, const char* speed_knots = "0.0") {
        // Makes the module write into this fixture's fix and status rather than those of a real
        // receiver.
        gvm_gps_attach_simulated(&nav_.gps_fix, &settings_.fix_status);
        std::string text;
        const int n = static_cast<int>(sats.size());
        // Rounds up, as a GSV sentence carries at most four satellites: 4 need one sentence, 5
        // need two, and an empty table sends none.
        const int messages = (n + 3) / 4;
        for (int m = 0; m < messages; ++m) {
            char head[48];
            std::snprintf(head, sizeof head, "$GPGSV,%d,%d,%02d", messages, m + 1, n);
            std::string s = head;
            // Sentence m covers entries 4m to 4m + 3, cut off at n. With 6 satellites the second
            // sentence holds entries 4 and 5.
            for (int i = 4 * m; i < std::min(n, 4 * m + 4); ++i) {
                char part[32];
                // The four numbers are satellite number, elevation, azimuth and signal level, in
                // the order GSV has them.
                std::snprintf(part, sizeof part, ",%02d,%02d,%03d,%02d", sats[i][0], sats[i][1], sats[i][2],
                              sats[i][3]);
                s += part;
            }
            text += nmea(s);
        }
        char rmc[96];
        // The time is padded to six digits, so 1500 is sent as 001500, a quarter past midnight
        // UTC.
        std::snprintf(rmc, sizeof rmc, "$GPRMC,%06d,A,2232.1000,N,11402.5000,E,%s,090.0,150324,,", hhmmss, speed_knots);
        text += nmea(rmc);
        gvm_gps_feed_nmea(text.data(), static_cast<int32_t>(text.size()));
        // Set after feeding, so the status is valid whatever the parser left. A test that wants no
        // fix has to change it after this call.
        settings_.fix_status = GVM_GPS_STATUS_VALID;
    }
};

// ---------------------------------------------------------------- 800004

TEST_F(GpsScreens, PortListsFollowTheBlockOnlyForKnownPortsAndRates) {
    struct row {
        const char* port;
        uint32_t baud;
        int port_entry, rate_entry;  // expected picked entries
    };
    // The lists start on COM2 and 9600 (entry 11); each row syncs from there.
    const row rows[] = {
        {"com3:", 4800, 2, 9},   {"COM9:", 128000, 8, 17}, {"COM12:", 9600, 1, 11},
        {"", 9600, 1, 11},       {"COM4", 9600, 1, 11},    {"COM1:", 12345, 0, 11},
    };
    // Port and rate are matched separately: "COM1:" with 12345 moves the port to entry 0 and
    // leaves the rate on 11. Case does not matter ("com3:" gives entry 2), but the colon does:
    // "COM4" is not recognised and the list stays on COM2. Reopening brings the lists back to the
    // block's values before the next row.
    for (const row& r : rows) {
        SCOPED_TRACE(r.port);
        open_port_screen();
        gvm_hmi_gps_port_sync_lists(r.port, r.baud);
        const gvm_gps_port_view v = gvm_hmi_gps_port_view();
        EXPECT_EQ(v.ports->picked, r.port_entry);
        EXPECT_EQ(v.rates->picked, r.rate_entry);
        // Page start plus row must give the picked entry, and pages start at multiples of three.
        // COM9 is entry 8, so top 6 and row 2.
        EXPECT_EQ(v.ports->picked, v.ports->top + v.ports->row);
        EXPECT_EQ(v.ports->top % 3, 0);
    }
    // An 8-byte port field without its terminator is read within its bytes.
    std::memcpy(block_.port, "COM5:XYZ", 8);
    open_port_screen();
    // While opening there is no earlier choice to keep, so an unknown name ends on entry 0 rather
    // than on COM2 as in the rows above.
    EXPECT_EQ(gvm_hmi_gps_port_view().ports->picked, 0) << "not a port name: the list stays on COM1";
}

TEST_F(GpsScreens, PagingStopsAtTheEndsAndMovesThePickedEntry) {
    open_port_screen();
    // The view points at the live lists, so v shows later changes without being fetched again.
    const gvm_gps_port_view v = gvm_hmi_gps_port_view();
    EXPECT_FALSE(pressable(3)) << "first page: port page up disabled";
    EXPECT_TRUE(pressable(4));
    // The arrows' pen goes to the scroll bars' hold loop (the harness's
    // walk presses them); here their actions run.
    EXPECT_EQ(gvm_hmi_gps_port_action(4), GVM_SCREEN_SERIAL_PORT);
    EXPECT_EQ(v.ports->top, 3);
    EXPECT_EQ(v.ports->picked, 3) << "the page's first row is picked";
    gvm_hmi_gps_port_action(4);
    gvm_hmi_gps_port_draw(nullptr);
    EXPECT_EQ(v.ports->top, 6);
    EXPECT_FALSE(pressable(4)) << "last page: page down disabled";
    // A copy, not a reference: paging once more on the last page must leave top where it was.
    gvm_gps_port_list kept = *v.ports;
    gvm_hmi_gps_port_action(4);
    EXPECT_EQ(v.ports->top, kept.top);
    // More presses than needed: 9600 is entry 11 on the page starting at 9, so two presses reach
    // 12 and 15 and the other four must do nothing.
    for (int i = 0; i < 6; ++i) gvm_hmi_gps_port_action(6);
    EXPECT_EQ(v.rates->top, 15);
    EXPECT_EQ(v.rates->picked, 15);
    // Button 12 is the third rate row, so it picks 15 + 2 = 17.
    tap(gvm_hmi_gps_port_input, 12);
    EXPECT_EQ(v.rates->picked, 17) << "128000";
    // Pen-down-is-a-click devices page by the scroll bar: the page buttons
    // only take the row to the top.
    gvm_hmi_config().pen_down_is_tap = 1;
    // The page stays at 15 and the choice moves from 17 back to its first row.
    gvm_hmi_gps_port_action(5);
    EXPECT_EQ(v.rates->top, 15);
    EXPECT_EQ(v.rates->picked, 15);
}

TEST_F(GpsScreens, RowsOfAShortLastPageAreDisabled) {
    auto& L = gvm_hmi_layout_set().SerialPortLayout;
    // With four rows per page the nine ports start pages at 0, 4 and 8, leaving COM9 alone on the
    // last. The port rows now take buttons 7 to 10, so the rate rows have to begin at 11.
    L.port_rows = 4;
    L.rate_first_button = 11;
    open_port_screen();
    gvm_hmi_gps_port_action(4);
    gvm_hmi_gps_port_action(4);
    gvm_hmi_gps_port_draw(nullptr);
    const gvm_gps_port_view v = gvm_hmi_gps_port_view();
    EXPECT_EQ(v.ports->top, 8);
    EXPECT_TRUE(pressable(7)) << "COM9";
    for (int b : {8, 9, 10}) EXPECT_FALSE(pressable(b)) << b;
    // Calls the action directly, past the disabled button, to show that the action checks the
    // range itself: row 2 of this page would be entry 10.
    gvm_hmi_gps_port_action(9);
    EXPECT_EQ(v.ports->picked, 8) << "a row past the list picks nothing";
    EXPECT_TRUE(drawn(u"COM9"));
}

TEST_F(GpsScreens, ApplyWritesOnlyTheBlockAndGoesBack) {
    open_port_screen();
    EXPECT_EQ(gvm_hmi_gps_port_action(4), GVM_SCREEN_SERIAL_PORT);  // the second page: COM4
    // Paging moved the choice from COM2 to entry 3, the first of the second page, and that is what
    // gets written, with its colon.
    EXPECT_EQ(tap(gvm_hmi_gps_port_input, 0), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_STREQ(block_.port, "COM4:");
    EXPECT_EQ(block_.baud, 9600) << "the rate list kept its page and row";
    EXPECT_EQ(g_seen.saves, std::vector<uint32_t>{0x100});
    // Stop has to come before start, so that reception reopens on the new settings.
    EXPECT_EQ(g_seen.reception, (std::vector<std::string>{"stop", "start"}));
    EXPECT_TRUE(gvm_gps_handler().signal_announcement_pending);
}

TEST_F(GpsScreens, CancelRestoresTheBlockAndRestartsReception) {
    open_port_screen();
    // A scan that found nothing leaves its status line and the lists.
    gvm_hmi_gps_set_port_name(u"扫描结束,没找到有效的GPS端口!");
    gvm_hmi_gps_port_action(4);
    // Changes the block behind the screen's back. Cancel must bring back the values held when the
    // screen was entered, not whatever the block contains now.
    std::snprintf(block_.port, sizeof block_.port, "COM7:");
    EXPECT_EQ(key(gvm_hmi_gps_port_input, 1), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_STREQ(block_.port, "COM2:");
    EXPECT_EQ(block_.baud, 9600);
    EXPECT_TRUE(g_seen.saves.empty());
    EXPECT_EQ(g_seen.reception, (std::vector<std::string>{"stop", "start"}));
}

TEST_F(GpsScreens, TheBluetoothSwitchChoosesTheLinkInEveryPath) {
    gvm_hmi_config().gps_source = 1;
    // The lists are compared whole, so a "stop" or "start" of the serial receiver slipping in
    // would fail too. Each opening clears the record, which lets the three ways out be checked one
    // after another.
    const std::vector<std::string> link{"bt-close", "bt-open"};
    open_port_screen();
    gvm_hmi_gps_port_action(0);
    EXPECT_EQ(g_seen.reception, link) << "apply";
    open_port_screen();
    gvm_hmi_gps_port_action(1);
    EXPECT_EQ(g_seen.reception, link) << "cancel";
    open_port_screen();
    EXPECT_NE(key(gvm_hmi_gps_port_input, 10), GVM_SCREEN_SERIAL_PORT);
    EXPECT_EQ(g_seen.reception, link) << "a common key";
}

TEST_F(GpsScreens, StatusLineKeepsAWideTextToItsFirst25Characters) {
    open_port_screen();
    // A wide character counts as two units and the limit is 50, so 50 narrow ones fit exactly
    // while 26 wide ones make 52 and lose the last.
    const std::u16string narrow(50, u'a');
    gvm_hmi_gps_set_port_name(narrow.c_str());
    EXPECT_EQ(std::u16string(gvm_hmi_gps_port_name()), narrow);
    const std::u16string wide(26, u'扫');  // 52 units
    gvm_hmi_gps_set_port_name(wide.c_str());
    EXPECT_EQ(std::u16string(gvm_hmi_gps_port_name()), std::u16string(25, u'扫'));
    // A mixed text: 11 wide and 9 narrow characters make 31 units, so it is kept and drawn whole.
    gvm_hmi_gps_set_port_name(u"扫描完成端口为COM2,波特率为9600");
    g_seen.texts.clear();
    gvm_hmi_gps_port_draw(nullptr);
    EXPECT_TRUE(drawn(u"扫描完成端口为COM2,波特率为9600"));
}

TEST_F(GpsScreens, AScanAppliesOnlyWhileThePortScreenIsCurrent) {
    open_port_screen();
    // Moves the lists away from the block, so a write by apply would be visible.
    gvm_hmi_gps_port_sync_lists("COM5:", 4800);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    // With another screen current, apply returns that screen and neither writes nor saves. The
    // same call succeeds below once the port screen is current again.
    EXPECT_EQ(gvm_hmi_gps_port_apply(), GVM_SCREEN_MAIN_MAP);
    EXPECT_STREQ(block_.port, "COM2:");
    EXPECT_TRUE(g_seen.saves.empty());
    gvm_hmi_set_current_screen(GVM_SCREEN_SERIAL_PORT);
    EXPECT_EQ(gvm_hmi_gps_port_apply(), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_STREQ(block_.port, "COM5:");
    EXPECT_EQ(block_.baud, 4800);
    EXPECT_EQ(g_seen.saves, std::vector<uint32_t>{0x100});
}

// A common key while the scan probes a port: the scan stops at once and
// what it would have found later changes nothing.
TEST_F(GpsScreens, ACommonKeyStopsTheScanAndNothingIsAppliedLater) {
    std::string log;
    if (!gvm_read_nmea_log(std::string(GVM_SHARED_DIR) + "/testdata/nmea/garmin25lp.log", &log))
        GTEST_SKIP() << "no shared NMEA logs";
    ASSERT_TRUE(gvm_scan_harness_open(plat_test::out_dir("gps-screens", "scan").string()));
    gvm_pty_receiver* rx = gvm_pty_receiver_start({log, 9600, 0, 3});
    ASSERT_NE(rx, nullptr);
    // COM2 is backed by the simulated receiver, which sends at 9600, so the scan has something to
    // find if it is allowed to go on.
    gvm_scan_harness_map_port(2, gvm_pty_receiver_device(rx));
    // Connects the scan to the screen's real functions, including apply. A scan that went on after
    // the key would therefore reach the block and be noticed.
    gvm_gps_set_scan_hooks({nullptr, nullptr, gvm_hmi_gps_set_port_name, nullptr, gvm_hmi_gps_port_sync_lists,
                            gvm_hmi_gps_port_apply, [](gvm_gps_scan_text) -> const char16_t* { return u"-"; },
                            nullptr});
    // Neither value is what the scan could find, so a late result cannot pass for the old
    // settings.
    std::snprintf(block_.port, sizeof block_.port, "COM7:");
    block_.baud = 4800;
    open_port_screen();
    EXPECT_EQ(tap(gvm_hmi_gps_port_input, 2), GVM_SCREEN_SERIAL_PORT);
    EXPECT_FALSE(gvm_scan_harness_wait(300)) << "COM2 at 4800 answers with junk for a while";
    const auto t0 = std::chrono::steady_clock::now();
    // Timed because the key must stop the scan at once instead of waiting for the current probe to
    // end.
    const int32_t next = key(gvm_hmi_gps_port_input, 10);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_EQ(next, GVM_SCREEN_MAIN_MENU) << "key 10 opens the main menu";
    EXPECT_FALSE(gvm_gps_port_scan_running());
    EXPECT_LT(ms.count(), 100);
    gvm_hmi_set_current_screen(next);
    // Gives a scan that had survived the key time to finish and apply; the checks below mean
    // little without this wait. The return value does not matter.
    gvm_scan_harness_wait(3000);
    EXPECT_STREQ(block_.port, "COM7:");
    EXPECT_EQ(block_.baud, 4800);
    EXPECT_TRUE(g_seen.saves.empty()) << "nothing applied";
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_MAIN_MENU);
    // The scan is reset before the receiver and the harness go away, so it no longer holds a port
    // they provide.
    gvm_gps_reset_port_scan();
    gvm_pty_receiver_stop(rx);
    gvm_scan_harness_close();
}

// ---------------------------------------------------------------- 800005

TEST_F(GpsScreens, SourcePopupOffersBluetoothAndBack) {
    gvm_hmi_gps_source_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_hmi_set_current_screen(GVM_SCREEN_GPS_SOURCE);
    gvm_hmi_gps_source_draw(nullptr);
    EXPECT_FALSE(pressable(0)) << "the serial option's picture";
    EXPECT_EQ(gvm_hmi_button(0)->images[3], static_cast<uint32_t>(GVM_SKIN_GPS_SERIAL_PICTURE));
    // Filled before the tap, because the search screen lists the devices as it opens.
    g_devices = {{u"GPS-1", {1, 2, 3, 4, 5, 6, 7, 8}}};
    EXPECT_EQ(tap(gvm_hmi_gps_source_input, 1), GVM_SCREEN_BLUETOOTH_SEARCH);
    // The search gets the popup's caller, so leaving it goes to the settings menu and not back to
    // the popup.
    EXPECT_EQ(gvm_hmi_bt_search_view().caller, GVM_SCREEN_SETTINGS_MENU);
    gvm_hmi_gps_source_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_hmi_set_current_screen(GVM_SCREEN_GPS_SOURCE);
    EXPECT_EQ(key(gvm_hmi_gps_source_input, 1), GVM_SCREEN_SETTINGS_MENU);
}

// ---------------------------------------------------------------- 800003

TEST_F(GpsScreens, BluetoothSearchWithoutDevicesCannotConnect) {
    // Selects the Bluetooth link, which is why stopping reception shows up as "bt-close" here.
    gvm_hmi_config().gps_source = 1;
    open_bt_screen();
    const gvm_bt_search_view v = gvm_hmi_bt_search_view();
    EXPECT_EQ(v.count, 0);
    EXPECT_EQ(std::u16string(v.status), u"搜索到0个蓝牙设备.");
    EXPECT_FALSE(pressable(0));
    // Runs the action directly since the button is disabled. It stays on the screen and reports
    // failure; v.status shows the new text because it points at the screen's own buffer.
    EXPECT_EQ(gvm_hmi_bt_search_action(0), GVM_SCREEN_BLUETOOTH_SEARCH);
    EXPECT_EQ(std::u16string(v.status), u"设置失败!");
    EXPECT_TRUE(g_seen.saves.empty());
    EXPECT_EQ(g_seen.reception, std::vector<std::string>{"bt-close"}) << "opening stops reception";
}

TEST_F(GpsScreens, BluetoothDevicesArePagedAndTheFirstIsPreselected) {
    gvm_hmi_config().gps_source = 1;
    // Device i has i as the first byte of its address, so the byte found in the block tells which
    // one was chosen. Device 1 has no name.
    for (int i = 0; i < 7; ++i)
        g_devices.push_back({i == 1 ? u"" : u"GPS-" + std::u16string(1, static_cast<char16_t>(u'A' + i)),
                             {static_cast<uint8_t>(i), 1, 2, 3, 4, 5, 6, 7}});
    open_bt_screen();
    const gvm_bt_search_view v = gvm_hmi_bt_search_view();
    EXPECT_EQ(std::u16string(v.status), u"搜索到7个蓝牙设备.");
    EXPECT_EQ(v.selected, 0);
    EXPECT_TRUE(pressable(0));
    EXPECT_TRUE(drawn(u"GPS-A"));
    EXPECT_TRUE(drawn(u"GPS-C"));
    EXPECT_EQ(g_seen.texts.size(), 1u + 4u) << "the status line and four names: the nameless row stays empty";
    EXPECT_FALSE(pressable(3));
    tap(gvm_hmi_bt_search_input, 4);
    // Five rows make a page, so the second starts at device 5 and holds devices 5 and 6 on buttons
    // 5 and 6. Button 7 has nothing behind it.
    EXPECT_EQ(gvm_hmi_bt_search_view().top, 5);
    gvm_hmi_bt_search_draw(nullptr);
    EXPECT_FALSE(pressable(4)) << "no page past the count";
    EXPECT_FALSE(pressable(7)) << "rows past the count";
    gvm_hmi_bt_search_action(4);
    EXPECT_EQ(gvm_hmi_bt_search_view().top, 5);
    // The second row of this page, 5 + 1, is device 6.
    tap(gvm_hmi_bt_search_input, 6);
    EXPECT_EQ(gvm_hmi_bt_search_view().selected, 6);
    g_seen.reception.clear();
    EXPECT_EQ(tap(gvm_hmi_bt_search_input, 0), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(block_.bt_address[0], 6);
    EXPECT_EQ(g_seen.saves, std::vector<uint32_t>{0x100});
    // No "bt-close" here: opening the screen already closed the link, so connecting just opens it.
    EXPECT_EQ(g_seen.reception, (std::vector<std::string>{"bt-open"}));
}

TEST_F(GpsScreens, BluetoothDeviceWithoutAddressSavesNothingAndBackRestartsReception) {
    // The backend returns nullptr for the empty address, so connecting fails although the device
    // is listed and can be pressed.
    g_devices = {{u"NOADDR", {}}};
    open_bt_screen();
    EXPECT_EQ(tap(gvm_hmi_bt_search_input, 0), GVM_SCREEN_BLUETOOTH_SEARCH);
    EXPECT_EQ(std::u16string(gvm_hmi_bt_search_view().status), u"设置失败!");
    EXPECT_TRUE(g_seen.saves.empty());
    g_seen.reception.clear();
    EXPECT_EQ(key(gvm_hmi_bt_search_input, 1), GVM_SCREEN_SETTINGS_MENU);
    // gps_source is at its default in this test, so going back restarts the receiver and not the
    // Bluetooth link.
    EXPECT_EQ(g_seen.reception, std::vector<std::string>{"start"});
}

// ---------------------------------------------------------------- 770606

TEST_F(GpsScreens, SkyPlotPlacesSatellitesByElevationAndAzimuth) {
    // North is up and east to the right, and the distance from the centre is the radius times the
    // cosine of the elevation. At 60 degrees that is 50 * 0.5 = 25, so x = 85; a scale linear in
    // degrees would give about 77. At 90 degrees the azimuth has no effect.
    struct row {
        int elevation, azimuth, x, y;
    };
    // A plot of 100 x 100 at (10, 20): centre (60, 70), radius 50.
    const row rows[] = {{90, 0, 60, 70}, {90, 200, 60, 70}, {0, 90, 110, 70}, {0, 0, 60, 20},
                        {0, 180, 60, 120}, {0, 270, 10, 70}, {60, 90, 85, 70}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.elevation << "/" << r.azimuth);
        const gvm_sky_point p = gvm_hmi_sky_plot_point(10, 20, 100, 100, r.elevation, r.azimuth);
        // One pixel of tolerance allows for rounding to whole coordinates.
        EXPECT_NEAR(p.x, r.x, 1);
        EXPECT_NEAR(p.y, r.y, 1);
    }
}

TEST_F(GpsScreens, StatusTextsFollowTheFix) {
    // Times go in as UTC and are shown eight hours ahead, wrapping past midnight: 17:00:00 becomes
    // 01:00:00. Speeds go in as knots and are shown in km/h: 10.0 * 1.852 = 18.52, shown as 18.5.
    struct row {
        int hhmmss;
        const char* knots;
        const char16_t* time;
        const char16_t* speed;
    };
    const row rows[] = {
        {170000, "0.0", u"时间:01:00:00", u"速度:0.0公里/小时"},
        {235959, "10.0", u"时间:07:59:59", u"速度:18.5公里/小时"},
        {1500, "54.0", u"时间:08:15:00", u"速度:100.0公里/小时"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.hhmmss);
        // The second satellite has level 0, so the count is 1 although two are in the table.
        feed_satellites({{7, 45, 120, 33}, {9, 10, 200, 0}}, r.hhmmss, r.knots);
        draw_status();
        const gvm_gps_status_view v = gvm_hmi_gps_status_view();
        EXPECT_EQ(std::u16string(v.count), u"卫星颗数:1");
        EXPECT_EQ(std::u16string(v.time), r.time);
        EXPECT_EQ(std::u16string(v.speed), r.speed);
    }
}

TEST_F(GpsScreens, StatusWithoutFixShowsNoBarsButEveryNumber) {
    feed_satellites({{7, 45, 120, 33}, {9, 10, 200, 60}, {12, 80, 10, 20}}, 120000);
    settings_.fix_status = GVM_GPS_STATUS_NO_FIX;
    draw_status();
    const gvm_gps_status_view v = gvm_hmi_gps_status_view();
    EXPECT_EQ(std::u16string(v.count), u"卫星颗数:0");
    EXPECT_EQ(std::u16string(v.time), u"时间:--:--");
    EXPECT_EQ(std::u16string(v.speed), u"速度:0.0公里/小时");
    for (const char16_t* n : {u"7", u"9", u"12"}) EXPECT_TRUE(drawn(n)) << "numbers under the bars";
    EXPECT_FALSE(drawn(u"33"));
    EXPECT_EQ(gvm_gps_satellites_with_signal(), 0) << "the table lost its levels";
    // Other parts of the screen may draw filled rectangles too, so the bars are counted as the
    // difference from a draw without any.
    const int fills_without = g_seen.fills;
    // Has to be fed again: drawing without a fix wiped the levels from the table. This also makes
    // the status valid.
    feed_satellites({{7, 45, 120, 33}, {9, 10, 200, 60}, {12, 80, 10, 20}}, 120000);
    draw_status();
    EXPECT_EQ(g_seen.fills, fills_without + 3) << "a bar per satellite with signal";
    EXPECT_TRUE(drawn(u"50")) << "level 60 shown as 50";
    EXPECT_FALSE(drawn(u"60"));
    char16_t text[16];
    // With false as the last argument the count never goes below 3, so one satellite still gives
    // 3; with true the real count of 1 is returned.
    EXPECT_EQ(gvm_hmi_gps_satellite_count_text(text, 16, false), 3);
    feed_satellites({{7, 45, 120, 33}}, 120000);
    EXPECT_EQ(gvm_hmi_gps_satellite_count_text(text, 16, false), 3);
    EXPECT_EQ(std::u16string(text), u"3") << "the map's button shows at least 3";
    EXPECT_EQ(gvm_hmi_gps_satellite_count_text(text, 16, true), 1);
}

TEST_F(GpsScreens, PositionCodeOfTheCarOrTheMapCentre) {
    // Car and map centre lie apart, so using the wrong one gives a different code.
    nav_.car.x = 411102126;
    nav_.car.y = 81383993;
    settings_.map_centre_x = 411149874;
    settings_.map_centre_y = 81371405;
    char car[16] = {}, centre[16] = {};
    gvm_srch_map_to_position_code(nav_.car.x, nav_.car.y, car);
    gvm_srch_map_to_position_code(settings_.map_centre_x, settings_.map_centre_y, centre);
    // Opened from the map the screen shows the car's code, from the main menu that of the map
    // centre. Running both with and without a fix shows that the fix plays no part in the choice.
    for (bool fix : {true, false}) {
        SCOPED_TRACE(fix);
        settings_.fix_status = fix ? GVM_GPS_STATUS_VALID : GVM_GPS_STATUS_NO_FIX;
        draw_status(GVM_SCREEN_MAIN_MAP);
        EXPECT_EQ(std::u16string(gvm_hmi_gps_status_view().code), u"P码: " + std::u16string(car, car + strlen(car)));
        EXPECT_TRUE(drawn(gvm_hmi_gps_status_view().code));
        draw_status(GVM_SCREEN_MAIN_MENU);
        EXPECT_EQ(std::u16string(gvm_hmi_gps_status_view().code),
                  u"P码: " + std::u16string(centre, centre + strlen(centre)));
    }
}

TEST_F(GpsScreens, StatusDrawsOnlyWhenFreshAndItsOwnClockCounts) {
    feed_satellites({{7, 45, 120, 33}}, 235958);
    draw_status();
    // The first draw used up the refresh flag, so a second one must leave the list empty.
    g_seen.texts.clear();
    gvm_hmi_gps_status_draw(nullptr);
    EXPECT_TRUE(g_seen.texts.empty()) << "no refresh flag, no drawing";
    // With fast_tick set, the screen adds a second at each refreshed draw. No NMEA is fed from
    // here on, so the times below come from its own clock.
    gvm_hmi_config().fast_tick = 1;
    draw_status();
    EXPECT_EQ(std::u16string(gvm_hmi_gps_status_view().time), u"时间:07:59:58");
    for (const char16_t* t : {u"时间:07:59:59", u"时间:08:00:00"}) {
        // The flag has to be set before every draw, since drawing clears it.
        gvm_hmi_gps_status_fresh() = 1;
        gvm_hmi_gps_status_draw(nullptr);
        EXPECT_EQ(std::u16string(gvm_hmi_gps_status_view().time), t);
    }
    // Resume raises the refresh flag itself but, unlike entering, does not go back to the time of
    // the fix, so the clock moves on from 08:00:00.
    gvm_hmi_gps_status_resume(GVM_SCREEN_MAIN_MAP);
    gvm_hmi_gps_status_draw(nullptr);
    EXPECT_EQ(std::u16string(gvm_hmi_gps_status_view().time), u"时间:08:00:01") << "resume keeps the clock";
    EXPECT_EQ(key(gvm_hmi_gps_status_input, 1), GVM_SCREEN_MAIN_MAP);
}

}  // namespace gps_screens_test
