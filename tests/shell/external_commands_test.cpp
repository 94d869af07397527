#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "device/gps/gps_port_scan.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/command_coords.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"
#include "shell/device/device_services.h"
#include "shell/events/external_commands.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tests/shell/shell_fixture.h"

namespace {

constexpr int32_t k_screen = 770707;
constexpr int32_t X = 419187240, Y = 143673120;  // the demo set's centre

// A map data set open (positions decode against its header), the settings
// and navigation records allocated, a headless platform over a data folder.
class ExternalCommands : public ShellOnHeadless {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShellOnHeadless::SetUp());
        gvm_hmi_set_current_screen(k_screen);
        set_ = std::make_unique<mapdb_test::map_set>("navcmd");
        ASSERT_EQ(set_->open(), 0);
        header_ = mapdb_test::read_file(set_->file("NAVIMAP.BRV"));
        ASSERT_GE(header_.size(), 2048u);
        gvm_hmi_nav_command_ready() = 0;
        gvm_hmi_nav_command_pending() = GVM_NAV_PENDING_NONE;
    }
    void TearDown() override {
        set_.reset();
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_nav_command_ready() = 0;
        gvm_hmi_nav_command_pending() = GVM_NAV_PENDING_NONE;
        ShellOnHeadless::TearDown();
    }
    std::string pos(int32_t dx, int32_t dy, const std::vector<uint8_t>* header = nullptr) const {
        char t[23];
        gvm_mdb_encode_coord_text(header ? header->data() : header_.data(), GVM_NAV_COMMAND_CALLER,
                                  static_cast<uint32_t>(dx * 7 + dy), X + dx, Y + dy, t);
        return t;
    }
    gvm_settings& s() { return *gvm_hmi_get_settings(); }
    void write_dest(const std::string& text, uint32_t length) {
        std::ofstream f(root_ + "/dest.brv", std::ios::binary | std::ios::trunc);
        const uint8_t head[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                 static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
        f.write(reinterpret_cast<const char*>(head), 4);
        f << text;
    }
    std::string dest_bytes() const {
        std::ifstream f(root_ + "/dest.brv", std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    uint32_t dest_length() const {
        std::ifstream f(root_ + "/dest.brv", std::ios::binary);
        uint8_t h[4] = {};
        f.read(reinterpret_cast<char*>(h), 4);
        return h[0] | h[1] << 8 | h[2] << 16 | static_cast<uint32_t>(h[3]) << 24;
    }
    std::unique_ptr<mapdb_test::map_set> set_;
    std::vector<uint8_t> header_;
};

std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A table of commands: the parse result and the slots it sets.
TEST_F(ExternalCommands, ParseResultsAndSlots) {
    std::vector<uint8_t> other = header_;
    other[192] ^= 1;  // another data set's name
    struct row {
        std::string text;
        int32_t result;
        int32_t vias, avoids;
        uint32_t option;
    };
    const std::string d = pos(100, 200), v1 = pos(300, 0), v2 = pos(0, 300), a = pos(-400, 0);
    const row rows[] = {
        {"(TNC,002,0," + d + ",Name,00,,,,,00,,,H)", 0, 0, 0, 1},
        {"(TNC,001,1," + d + ",Name,01," + v1 + ",V,,,00,,,H)", 0, 1, 0, 2},
        {"(TNC,002,2," + d + ",Name,02," + v1 + ",V," + v2 + ",W,01," + a + ",A,H)", 0, 2, 1, 4},
        {"(TNC,002,3," + d + ",N,00,,,,,00,,,H)", 0, 0, 0, 16},
        {"(TNC,002,4," + d + ",N,00,,,,,00,,,H)", 0, 0, 0, 8},
        {"(TNC,002,-7," + d + ",N,00,,,,,00,,,H)", 0, 0, 0, 1},
        {"(TNC,002,-1," + d + ")", -1, 0, 0, 0},
        {"", 4, 0, 0, 0},
        {"TNC,002,0," + d, 3, 0, 0, 0},
        {"(TNX,002,0," + d, 3, 0, 0, 0},
        {"(TNC,002,5," + d + ",N,00,,,,,00,,,H)", 5, 0, 0, 0},
        {"(TNC,002,0," + d + ",N,1,,,,,00,,,H)", 7, 0, 0, 0},
        {"(TNC,002,0," + d + ",N,00,,,,,001,,,H)", 8, 0, 0, 0},
        {"(TNC,002,0,0123456789,N,00,,,,,00,,,H)", 6, 0, 0, 0},
        {"(TNC,002,0," + pos(0, 0, &other) + ",N,00,,,,,00,,,H)", 6, 0, 0, 0},
        {"(TNC,002,0," + d + ",N,01," + pos(0, 0, &other) + ",V,,,00,,,H)", 6, 0, 0, 0},
        {"(TNC,002,-1," + pos(0, 0, &other) + ")", 6, 0, 0, 0},
        // Each field whole: a mode, count or position with anything more or
        // less than its form is a malformed command.
        {"(TNC,002,x," + d + ",N,00,,,,,00,,,H)", 5, 0, 0, 0},
        {"(TNC,002,," + d + ",N,00,,,,,00,,,H)", 5, 0, 0, 0},
        {"(TNC,002,0x3," + d + ",N,00,,,,,00,,,H)", 5, 0, 0, 0},
        {"(TNC,002,3 ," + d + ",N,00,,,,,00,,,H)", 5, 0, 0, 0},
        {"(TNC,002,-," + d + ",N,00,,,,,00,,,H)", 5, 0, 0, 0},
        {"(TNC,002,0," + d + ",N,-1," + v1 + ",V,,,00,,,H)", 7, 0, 0, 0},
        {"(TNC,002,0," + d + ",N,\xD6\xD0,,,,,00,,,H)", 7, 0, 0, 0},  // 中
        {"(TNC,002,0," + d + ",N, 1," + v1 + ",V,,,00,,,H)", 7, 0, 0, 0},
        {"(TNC,002,0," + d + ",N,00,,,,,-1," + a + ",A,H)", 8, 0, 0, 0},
        {"(TNC,002,0," + d + "7,N,00,,,,,00,,,H)", 6, 0, 0, 0},
        {"(TNC,002,0," + d.substr(0, 21) + "G,N,00,,,,,00,,,H)", 6, 0, 0, 0},
        {"(TNC,002,0," + d + ",N,01," + v1 + "00,V,,,00,,,H)", 6, 0, 0, 0},
        {"(TNC,002,-1," + d + " )", 6, 0, 0, 0},
    };
    for (const row& r : rows) {
        gvm_hmi_free_settings();
        gvm_hmi_alloc_app_context();
        EXPECT_EQ(gvm_hmi_parse_nav_command(r.text.c_str()), r.result) << r.text;
        if (r.result == 0) {
            EXPECT_EQ(s().dest.set, 1) << r.text;
            EXPECT_EQ(s().dest.x, X + 100);
            EXPECT_EQ(s().dest.y, Y + 200);
            EXPECT_EQ(s().via_count, r.vias) << r.text;
            EXPECT_EQ(s().avoid_count, r.avoids) << r.text;
            EXPECT_EQ(gvm_hmi_get_nav_state()->route_option, r.option) << r.text;
            if (r.vias >= 1) {
                EXPECT_EQ(std::pair(s().via[0].x, s().via[0].set), std::pair(X + 300, uint16_t{1}));
            }
            if (r.vias >= 2) {
                EXPECT_EQ(std::pair(s().via[1].y, s().via[1].set), std::pair(Y + 300, uint16_t{1}));
            }
            if (r.avoids >= 1) {
                EXPECT_EQ(std::pair(s().avoid[0].x, s().avoid[0].set), std::pair(X - 400, uint16_t{1}));
            }
        }
        if (r.result == -1) {
            EXPECT_EQ(s().map_centre_x, X + 100);
            EXPECT_EQ(s().map_centre_y, Y + 200);
        }
    }
    EXPECT_EQ(gvm_hmi_parse_nav_command(nullptr), 4);
}

// A rejected command shows "无效格式" and leaves every route point as it was;
// an accepted one asks for the route from the car.
TEST_F(ExternalCommands, RunRestoresOnErrorAndPlansOnSuccess) {
    s().dest = {X + 1, Y + 1, {u'旧'}, 1, 0};
    s().via[0] = {X + 2, Y + 2, {u'经'}, 1, 0};
    s().via_count = 1;
    gvm_hmi_get_nav_state()->route_option = 4;
    gvm_hmi_get_nav_state()->car.x = X - 50;
    gvm_hmi_get_nav_state()->car.y = Y - 60;
    const gvm_settings before = s();
    gvm_hmi_message_request() = {};
    const std::string bad = "(TNC,002,1," + pos(10, 10) + ",N,02," + pos(20, 20) + ",V,0123,W,00,,,H)";
    EXPECT_EQ(gvm_hmi_run_nav_command(wide(bad).c_str()), k_screen);
    EXPECT_EQ(std::memcmp(&before, &s(), sizeof before), 0) << "every slot restored";
    EXPECT_EQ(gvm_hmi_get_nav_state()->route_option, 4u);
    EXPECT_EQ(gvm_hmi_message_request().text[0], 0) << "nothing planned: no route message";

    const std::string good = "(TNC,002,1," + pos(10, 10) + ",N,01," + pos(20, 20) + ",V,,,00,,,H)";
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx->route_request) ctx->route_request = &gvm_hmi_get_nav_state()->route_request;
    const int32_t planned = gvm_hmi_run_nav_command(wide(good).c_str());
    EXPECT_EQ(planned, GVM_SCREEN_CONFIRM_BOX) << "no route: the route request's message";
    EXPECT_EQ(std::u16string(gvm_hmi_message_request().text), u"出发地和目的地太近!")
        << "the points lie 10 units apart";
    EXPECT_EQ(s().dest.x, X + 10);
    EXPECT_EQ(s().via_count, 1);
    EXPECT_EQ(s().via[0].x, X + 20);
    EXPECT_EQ(s().start.x, X - 50);
    EXPECT_EQ(s().start.set, 1);

    // A shown point stays under the point map's cursor where the external
    // control is configured (else the point map opens at the car).
    gvm_hmi_config().external_control = 1;
    EXPECT_EQ(gvm_hmi_run_nav_command(wide("(TNC,002,-1," + pos(5, 5) + ")").c_str()), 660001);
    EXPECT_EQ(s().map_centre_x, X + 5);
    gvm_hmi_config().external_control = 0;
}

// Before the start-up screens hand over, a command waits; the hand-over
// (with external control) runs it, else the request file; without external
// control it runs neither and leaves the file.
TEST_F(ExternalCommands, CommandBeforeTheStartupScreensWaitsForThem) {
    gvm_hmi_install_port_scan_hooks();  // the settings screens' hooks
    const std::u16string text = wide("(TNC,002,0," + pos(30, 40) + ",N,00,,,,,00,,,H)");
    const plat_copydata cd{1, static_cast<uint32_t>(2 * text.size()), text.data()};
    EXPECT_EQ(gvm_hmi_on_copydata_command(0, &cd), k_screen);
    EXPECT_EQ(gvm_hmi_nav_command_pending(), GVM_NAV_PENDING_COPYDATA);
    EXPECT_EQ(s().dest.set, 0) << "nothing ran yet";
    const plat_copydata empty{1, 0, text.data()};
    EXPECT_EQ(gvm_hmi_on_copydata_command(0, &empty), k_screen);
    EXPECT_EQ(gvm_hmi_nav_command_pending(), GVM_NAV_PENDING_COPYDATA) << "an empty send changes nothing";

    write_dest("(TNC,002,0," + pos(1, 1) + ",N,00,,,,,00,,,H)", 50);
    EXPECT_EQ(gvm_hmi_run_copydata_request(GVM_NAV_PENDING_NONE), k_screen) << "nothing pending: nothing runs";
    gvm_hmi_set_install_folder("\\Storage Card");
    // Without external control the hand-over runs nothing.
    gvm_hmi_set_current_screen(GVM_SCREEN_DISCLAIMER);
    gvm_hmi_config().external_control = 0;
    EXPECT_EQ(gvm_hmi_finish_startup_screens(GVM_SCREEN_DISCLAIMER), GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(s().dest.set, 0);
    EXPECT_EQ(gvm_hmi_nav_command_pending(), GVM_NAV_PENDING_COPYDATA);
    EXPECT_EQ(dest_length(), 50u);
    // With it: the held command (not the file), as from the main map.
    gvm_hmi_config().external_control = 1;
    EXPECT_EQ(gvm_hmi_finish_startup_screens(GVM_SCREEN_DISCLAIMER), GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(s().dest.x, X + 30);
    EXPECT_EQ(gvm_hmi_nav_command_pending(), GVM_NAV_PENDING_NONE);
    EXPECT_EQ(dest_length(), 50u) << "the request file waits";
    // Without a held command the hand-over sets the ready flag and reads the
    // request file (the reminder's way out as the disclaimer's).
    gvm_hmi_set_current_screen(870001);
    EXPECT_EQ(gvm_hmi_finish_startup_screens(870001), GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(gvm_hmi_nav_command_ready(), 1);
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(s().dest.x, X + 1);
    EXPECT_EQ(dest_length(), 0u);
    gvm_hmi_config().external_control = 0;

    // Afterwards a command runs at once; a data word other than 1 is not a command.
    const std::u16string next = wide("(TNC,002,0," + pos(60, 70) + ",N,00,,,,,00,,,H)");
    const plat_copydata other_word{2, static_cast<uint32_t>(2 * next.size()), next.data()};
    gvm_hmi_set_current_screen(k_screen);
    EXPECT_EQ(gvm_hmi_on_copydata_command(0, &other_word), k_screen);
    EXPECT_EQ(s().dest.x, X + 1);
    const plat_copydata now{1, static_cast<uint32_t>(2 * next.size()), next.data()};
    EXPECT_EQ(gvm_hmi_on_copydata_command(0, &now), k_screen);
    EXPECT_EQ(s().dest.x, X + 60);
}

// The request file is consumed once; a length of 0 leaves it alone.
TEST_F(ExternalCommands, RequestFileIsConsumed) {
    EXPECT_EQ(gvm_hmi_run_dest_file_request("\\Storage Card"), k_screen) << "no file";
    write_dest("(TNC,002,0," + pos(11, 12) + ",N,00,,,,,00,,,H)", 0);
    EXPECT_EQ(gvm_hmi_run_dest_file_request("\\Storage Card"), k_screen);
    EXPECT_EQ(s().dest.set, 0);
    // The file's "(TNC," is found without regard to case; the command itself
    // must name TNC in capitals.
    const std::string lower = "(tnc,002,0," + pos(11, 12) + ",N,00,,,,,00,,,H)";
    write_dest(lower, static_cast<uint32_t>(lower.size()));
    EXPECT_EQ(gvm_hmi_run_dest_file_request("\\Storage Card"), k_screen);
    EXPECT_EQ(s().dest.set, 0);
    EXPECT_EQ(dest_length(), 0u) << "consumed";
    const std::string cmd = "(TNC,002,0," + pos(11, 12) + ",N,00,,,,,00,,,H)";
    write_dest(cmd, static_cast<uint32_t>(cmd.size()));
    EXPECT_EQ(gvm_hmi_run_dest_file_request("\\Storage Card"), k_screen);
    EXPECT_EQ(s().dest.set, 1);
    EXPECT_EQ(s().dest.x, X + 11);
    EXPECT_EQ(dest_length(), 0u) << "consumed";
    s().dest.set = 0;
    EXPECT_EQ(gvm_hmi_run_dest_file_request("\\Storage Card"), k_screen);
    EXPECT_EQ(s().dest.set, 0) << "read once";
    write_dest("HELLO", 5);
    EXPECT_EQ(gvm_hmi_run_dest_file_request("\\Storage Card"), k_screen);
    EXPECT_EQ(dest_length(), 0u) << "not a command: consumed all the same";
    // A stray GBK lead byte at the end of a name costs one '?', never the
    // comma after it: the fields keep their places.
    const std::string stray = "(TNC,002,0," + pos(13, 14) + ",N\xB0,01," + pos(15, 16) + ",V\xB0,,,00,,,H)";
    write_dest(stray, static_cast<uint32_t>(stray.size()));
    EXPECT_EQ(gvm_hmi_run_dest_file_request("\\Storage Card"), k_screen);
    EXPECT_EQ(s().dest.set, 1);
    EXPECT_EQ(s().dest.x, X + 13);
    EXPECT_EQ(s().via_count, 1);
    EXPECT_EQ(s().via[0].x, X + 15);
}

// A request file whose text is not the whole command its length field
// announces (cut short, without its closing ")", a length past the file,
// text after the command) is refused with its reason and left as it is;
// each of these planned a route before.  Line ends and zero bytes after
// the ")" are no damage.
TEST_F(ExternalCommands, DamagedRequestFilesAreRefusedAndLeftAsTheyAre) {
    const std::string cmd = "(TNC,002,0," + pos(21, 22) + ",N,00,,,,,00,,,H)";
    const auto whole = [](const std::string& t) { return static_cast<uint32_t>(t.size()); };
    const std::string cut = cmd.substr(0, cmd.find(",00,") + 4);
    const std::string open = cmd.substr(0, cmd.size() - 1);
    const std::string junk = cmd + "JUNK";
    const std::string zero = cmd.substr(0, 20) + std::string(1, '\0') + cmd.substr(20);
    struct row {
        const char* what;
        std::string text;
        uint32_t length;
        const char* reason;  // null: accepted
    };
    const row rows[] = {
        {"cut after ,00,", cut, whole(cut), "does not end with"},
        {"without its closing )", open, whole(open), "does not end with"},
        {"length field 0xffffffff", cmd, 0xFFFFFFFFu, "more text than the file holds"},
        {"length field one past the file", cmd, whole(cmd) + 1, "more text than the file holds"},
        {"junk after )", junk, whole(junk), "does not end with"},
        {"a zero byte inside", zero, whole(zero), "zero byte"},
        {"longer than a request may be", cmd + std::string(600, ' '), whole(cmd) + 600, "longer than a request"},
        {"a line end after )", cmd + "\r\n", whole(cmd) + 2, nullptr},
        {"its terminator counted", cmd + std::string(1, '\0'), whole(cmd) + 1, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        s().dest.set = 0;
        write_dest(r.text, r.length);
        const std::string before = dest_bytes();
        testing::internal::CaptureStderr();
        EXPECT_EQ(gvm_hmi_run_dest_file_request("\\Storage Card"), k_screen);
        const std::string said = testing::internal::GetCapturedStderr();
        if (r.reason) {
            EXPECT_EQ(s().dest.set, 0) << "no route planned";
            EXPECT_EQ(dest_bytes(), before) << "left as it is";
            EXPECT_NE(said.find("dest.brv is refused"), std::string::npos) << said;
            EXPECT_NE(said.find(r.reason), std::string::npos) << said;
        } else {
            EXPECT_EQ(s().dest.set, 1);
            EXPECT_EQ(s().dest.x, X + 21);
            EXPECT_EQ(dest_length(), 0u) << "consumed";
        }
    }
}

// A port that takes a while to be found missing, so that a scan is still
// running when the command comes.
plat_serial* slow_missing_port(int, uint32_t, plat_serial_status*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return nullptr;
}

// A command that arrives on the map browse, the track replay or the port
// screen first ends what that screen was doing.
TEST_F(ExternalCommands, LeavingTheScreenStopsWhatItRan) {
    plat_window* win = plat_create_window("C", "C", [](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
        return plat_def_window_proc(w, m, wp, lp);
    });
    ASSERT_NE(win, nullptr);
    gvm_hmi_set_main_window(win);
    const std::string centre = "(TNC,002,-1," + pos(5, 5) + ")";
    gvm_hmi_config().external_control = 1;  // the shown point stays under the cursor

    // Map browse: the demonstration drive stops (the car back where it
    // started) and its timer goes.
    gvm_nav_state& nav = *gvm_hmi_get_nav_state();
    const auto drive_on = [&] {
        nav.simulation = GVM_SIM_DRIVE;
        s().saved_x = X - 100;
        nav.car.x = X + 100;
    };
    const auto drive_stopped = [&] { return nav.simulation == GVM_SIM_LIVE && nav.car.x == X - 100; };
    gvm_hmi_set_current_screen(GVM_SCREEN_MAP_BROWSE);
    gvm_hmi_map_browse_word() = 3;
    drive_on();
    ASSERT_EQ(gvm_hmi_set_timer(static_cast<uint32_t>(GVM_SCREEN_MAP_BROWSE), 1000, nullptr), 1);
    EXPECT_EQ(gvm_hmi_run_nav_command(wide(centre).c_str()), 660001);
    EXPECT_TRUE(drive_stopped());
    EXPECT_EQ(gvm_hmi_map_browse_word(), 0);
    EXPECT_EQ(gvm_hmi_kill_timer(static_cast<uint32_t>(GVM_SCREEN_MAP_BROWSE)), 0) << "the timer was killed";
    EXPECT_EQ(s().map_centre_x, X + 5);

    // Track replay: its interpolation starts afresh; a demonstration drive
    // is not what runs there and is left alone.
    gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_REPLAY);
    gvm_hmi_replay_interpolation_counter() = 7;
    drive_on();
    EXPECT_EQ(gvm_hmi_run_nav_command(wide(centre).c_str()), 660001);
    EXPECT_FALSE(drive_stopped());
    EXPECT_EQ(gvm_hmi_replay_interpolation_counter(), 0u);

    // The serial port screen: a running port scan is stopped.
    gvm_hmi_set_current_screen(800004);
    gvm_gps_reset_port_scan();
    gvm_gps_probe_settings slow;
    slow.open_port = slow_missing_port;
    gvm_gps_set_scan_settings(slow);
    ASSERT_EQ(gvm_gps_start_port_scan(), 1);
    EXPECT_TRUE(gvm_gps_port_scan_active());
    EXPECT_EQ(gvm_hmi_run_nav_command(wide(centre).c_str()), 660001);
    EXPECT_FALSE(gvm_gps_port_scan_active()) << "the scan thread was joined";
    EXPECT_EQ(gvm_gps_port_scan_result(nullptr, nullptr), GVM_GPS_SCAN_STOPPED) << "stopped, not run to its end";
    gvm_gps_reset_port_scan();

    // A refused command leaves the screen's work alone.
    gvm_hmi_set_current_screen(GVM_SCREEN_MAP_BROWSE);
    gvm_hmi_map_browse_word() = 3;
    drive_on();
    EXPECT_EQ(gvm_hmi_run_nav_command(u"(TNC,002,-1,123)"), GVM_SCREEN_MAP_BROWSE);
    EXPECT_FALSE(drive_stopped());
    EXPECT_EQ(gvm_hmi_map_browse_word(), 3);
    gvm_hmi_config().external_control = 0;
    gvm_hmi_set_main_window(nullptr);
    plat_destroy_window(win);
}

}  // namespace
