#pragma once
// The port scan's test bed: the scan harness (headless window on the test's
// thread, all nine ports mapped to missing paths), pseudo-terminal receivers
// playing the shared NMEA logs, and a hooks record that writes down what the
// scan asked of the user-interface thread.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/gps/gps_port_scan.h"
#include "engine/base/text/text_encoding.h"
#include "platform/plat_fixture.h"
#include "tools/portscan/lib/pty_receiver.h"
#include "tools/portscan/lib/scan_harness.h"

namespace scan_test {

struct probe_seen {
    int port;
    uint32_t baud;
    int32_t result;
    bool operator==(const probe_seen&) const = default;
};

// What the hooks saw, in order.
struct scan_record {
    std::vector<std::string> steps;  // "busy", "hide", "text ...", "redraw", "sync COM2: 9600", "apply"
    std::vector<probe_seen> probes;
    int shown = 0, hidden = 0;
    int off_ui_thread = 0;
    bool apply_stops = true;  // the apply stops the scan, as the port screen's does
};
inline scan_record* g_record = nullptr;

inline void note(std::string s) {
    if (!plat_on_ui_thread()) ++g_record->off_ui_thread;
    g_record->steps.push_back(std::move(s));
}
inline std::string utf8(const char16_t* t) {
    char out[512];
    return gvm_sys_utf16_to_utf8(t, sizeof out, out);
}
inline void rec_show() {
    ++g_record->shown;
    note("busy");
}
inline void rec_hide() {
    ++g_record->hidden;
    note("hide");
}
inline void rec_text(const char16_t* t) { note("text " + utf8(t)); }
inline void rec_redraw() { note("redraw"); }
inline void rec_sync(const char* port, uint32_t baud) {
    note("sync " + std::string(port) + " " + std::to_string(baud));
}
inline int rec_apply() {
    note("apply");
    if (g_record->apply_stops) gvm_gps_stop_port_scan();
    return 0;
}
inline const char16_t* rec_text_of(gvm_gps_scan_text which) {
    switch (which) {
        case gvm_gps_scan_text::scanning:
            return u"正在扫描";
        case gvm_gps_scan_text::baud_rate_is:
            return u"波特率为";
        case gvm_gps_scan_text::scan_done_port_is:
            return u"扫描完成端口为";
        case gvm_gps_scan_text::none_found:
            return u"扫描结束,没找到有效的GPS端口!";
    }
    return nullptr;
}
inline void rec_probe(int port, uint32_t baud, int32_t result, uint32_t) {
    if (!plat_on_ui_thread()) ++g_record->off_ui_thread;
    g_record->probes.push_back({port, baud, result});
}

inline constexpr gvm_gps_scan_hooks recording_hooks = {rec_show, rec_hide,  rec_text,    rec_redraw,
                                                       rec_sync, rec_apply, rec_text_of, rec_probe};

inline std::filesystem::path log_dir() { return std::filesystem::path(GVM_SHARED_DIR) / "testdata" / "nmea"; }

// Open descriptors of this process.
inline int open_descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Threads of this process.
inline int threads() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

class PortScan : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gvm_scan_harness_open(plat_test::out_dir("scan", "device").string()));
        gvm_gps_reset_port_scan();
        g_record = &record;
        gvm_gps_set_scan_hooks(recording_hooks);
        settings.probe_ms = 5000;  // only silent ports wait this long
        settings.poll_ms = 10;
        gvm_gps_set_scan_settings(settings);
    }
    void TearDown() override {
        gvm_gps_reset_port_scan();
        g_record = nullptr;
        for (gvm_pty_receiver* r : receivers) gvm_pty_receiver_stop(r);
        gvm_scan_harness_close();
    }

    // A receiver on port playing a log of the shared data (skips the test
    // when the data is absent).
    void receiver_on(int port, uint32_t rate, const std::string& log = "ublox-8.log", size_t start = 0) {
        std::string text;
        if (!gvm_read_nmea_log((log_dir() / log).string(), &text)) GTEST_SKIP() << "no shared NMEA logs";
        gvm_pty_receiver* r = gvm_pty_receiver_start({text, rate, start, 7});
        ASSERT_NE(r, nullptr);
        receivers.push_back(r);
        gvm_scan_harness_map_port(port, gvm_pty_receiver_device(r));
    }

    // Runs one scan to its end (a minute at most).
    int32_t scan(int32_t* port = nullptr, uint32_t* baud = nullptr) {
        EXPECT_EQ(gvm_gps_start_port_scan(), 1);
        EXPECT_TRUE(gvm_scan_harness_wait(60000)) << "the scan did not end";
        return gvm_gps_port_scan_result(port, baud);
    }

    scan_record record;
    gvm_gps_probe_settings settings;
    std::vector<gvm_pty_receiver*> receivers;
};

}  // namespace scan_test
