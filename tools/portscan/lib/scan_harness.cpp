// The user-interface thread and the port map of the port scan's harness.
#include "tools/portscan/lib/scan_harness.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "device/gps/gps_port_scan.h"
#include "platform/platform.h"

namespace {

// Set by gvm_scan_harness_open, which makes no such folder, so the paths built from it name
// nothing.
std::string g_absent_dir;

std::string absent_path(int port) { return g_absent_dir + "/COM" + std::to_string(port); }

// Runs on the thread that dispatches messages. The request's pointer travels in lparam and is
// handed on unchanged; other messages get the default handling.
intptr_t harness_proc(plat_window* w, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    if (msg == PLAT_WM_APP_REQUEST && wparam == GVM_GPS_SCAN_REQUEST) {
        gvm_gps_answer_scan_request(reinterpret_cast<void*>(lparam));
        return 0;
    }
    return plat_def_window_proc(w, msg, wparam, lparam);
}

}  // namespace

bool gvm_scan_harness_open(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(dir) / "run", ec);
    fs::permissions(fs::path(dir) / "run", fs::perms::owner_all, ec);
    g_absent_dir = (fs::path(dir) / "absent").string();
    for (int p = 1; p <= GVM_SCAN_PORTS; ++p)
        setenv(("GVM_COM" + std::to_string(p)).c_str(), absent_path(p).c_str(), 1);
    plat_config c;
    c.backend = "headless";
    c.data_dir = dir;
    c.runtime_dir = (fs::path(dir) / "run").string();
    if (plat_init(&c) != 0) return false;
    if (!plat_create_window("GVM_PORTSCAN", "portscan", harness_proc)) {
        // The platform is already up at this point, so a failed window has to take it down again
        // before returning.
        plat_shutdown();
        return false;
    }
    for (int p = 1; p <= GVM_SCAN_PORTS; ++p) gvm_scan_harness_map_port(p, nullptr);
    return true;
}

void gvm_scan_harness_map_port(int port, const char* device) {
    // The temporary string from absent_path lives until the call returns, no longer.
    plat_serial_set_device(port, device && *device ? device : absent_path(port).c_str());
}

bool gvm_scan_harness_wait(uint32_t timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (gvm_gps_port_scan_running()) {
        // Tested before messages are handled, so a timeout of 0 with a scan still running returns
        // false without answering anything.
        if (std::chrono::steady_clock::now() >= end) return false;
        // The wait is kept short because the loop also has to notice the scan's end and the
        // deadline when no message comes. All queued messages are then dispatched, which is how
        // harness_proc gets to answer.
        plat_wait_message(10);
        plat_msg m;
        while (plat_peek_message(&m, 0, 0, true)) plat_dispatch_message(&m);
    }
    return true;
}

void gvm_scan_harness_close() {
    // The scan goes first, while the platform that carries its requests is still up.
    gvm_gps_stop_port_scan();
    plat_shutdown();
}
