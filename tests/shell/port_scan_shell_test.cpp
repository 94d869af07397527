// The port scan inside the running program: the shell's hooks, request 2028
// through the window procedure, the UI texts of the table and the serial port
// screen's apply, which writes the GPS connection block.
#include <chrono>
#include <thread>

#include "device/gps/gps_port_scan.h"
#include "engine/base/text/text_encoding.h"
#include "headless_run.h"
#include "hmi/screens/settings/gps_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/screens/screens.h"
#include "shell/events/screen_table.h"
#include "shell/start/records.h"
#include "tools/portscan/lib/pty_receiver.h"

namespace {

bool g_started = false;
// The scan reports to the serial port screen, which applies only while it
// is current: it is opened over the disclaimer first.
void starting_draw(const gvm_screen* r) {
    if (!g_started) {
        gvm_hmi_gps_port_enter_from(GVM_SCREEN_DISCLAIMER, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_SERIAL_PORT);
        g_started = gvm_gps_start_port_scan() == 1;
    }
    gvm_hmi_default_screen_record(r->id).draw(r);
}

std::string utf8(const char16_t* t) {
    char out[256];
    return gvm_sys_utf16_to_utf8(t, sizeof out, out);
}

}  // namespace

TEST_F(HeadlessRun, PortScanFindsTheReceiverAndAppliesIt) {
    std::string log;
    if (!gvm_read_nmea_log(std::string(GVM_SHARED_DIR) + "/testdata/nmea/garmin25lp.log", &log))
        GTEST_SKIP() << "no shared logs";
    gvm_pty_receiver* rx = gvm_pty_receiver_start({log, 9600, 0, 3});
    ASSERT_NE(rx, nullptr);
    // The program's own platform maps its ports from the environment: every
    // port a missing path, COM2 the receiver.
    for (int p = 1; p <= 9; ++p) {
        std::string dev = p == 2 ? gvm_pty_receiver_device(rx) : dir_ + "/absent-COM" + std::to_string(p);
        setenv(("GVM_COM" + std::to_string(p)).c_str(), dev.c_str(), 1);
    }
    data_present();
    g_started = false;
    gvm_screen disclaimer = gvm_hmi_default_screen_record(GVM_SCREEN_DISCLAIMER);
    disclaimer.draw = starting_draw;
    gvm_hmi_install_screen(disclaimer);
    int32_t result = GVM_GPS_SCAN_RUNNING, port = 0;
    uint32_t baud = 0;
    std::thread closer([&] {
        // Closes the program once the scan has ended (a minute at most).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            result = gvm_gps_port_scan_result(&port, &baud);
            if (g_started && result != GVM_GPS_SCAN_RUNNING) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (plat_window* w = plat_main_window()) plat_post_message(w, PLAT_WM_CLOSE, 0, 0);
    });
    headless_result r = run("");
    closer.join();
    gvm_hmi_install_screen(gvm_hmi_default_screen_record(GVM_SCREEN_DISCLAIMER));
    gvm_pty_receiver_stop(rx);
    for (int p = 1; p <= 9; ++p) setenv(("GVM_COM" + std::to_string(p)).c_str(), "/nonexistent/gvm-tty", 1);

    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(result, GVM_GPS_SCAN_FOUND);
    EXPECT_EQ(port, 2);
    EXPECT_EQ(baud, 9600u);
    EXPECT_EQ(utf8(gvm_hmi_gps_port_name()), "扫描完成端口为COM2,波特率为9600");
    EXPECT_STREQ(gvm_hmi_get_gps_connection()->port, "COM2:");
    EXPECT_EQ(gvm_hmi_get_gps_connection()->baud, 9600);
    EXPECT_EQ(count_of(r.trace, "cus_reset_gps_com"), 3)
        << "the receiver start at start-up, then the apply's own and its receiver start";
    EXPECT_FALSE(gvm_gps_port_scan_active()) << "the shutdown joined the scan";
}
