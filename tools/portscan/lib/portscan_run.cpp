// navi-portscan's run: the scan with hooks that print instead of drawing.
#include "tools/portscan/lib/portscan_run.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "device/gps/gps_port_scan.h"
#include "engine/base/text/text_encoding.h"
#include "hmi/toolkit/text/ui_text.h"
#include "shell/device/device_services.h"
#include "tools/cli_file.h"
#include "tools/portscan/lib/pty_receiver.h"
#include "tools/portscan/lib/scan_harness.h"

namespace {

// What the hooks collect during one run. It lives on scan's stack, and found_at is the one-based
// number of the probe that found the receiver, 0 until then.
struct run_state {
    std::FILE* out = nullptr;
    int probes = 0;
    int found_at = 0;
    std::u16string status;
};
// The hooks take no context argument, so they reach the run through this pointer. They use it
// without a null test, so it has to be set before the scan starts and cleared only once the scan
// is over.
run_state* g_run = nullptr;

const char* result_name(int32_t r) {
    switch (r) {
        case GVM_GPS_PROBE_FOUND:
            return "found";
        case GVM_GPS_PROBE_CANNOT_OPEN:
            return "cannot-open";
        default:
            return "no-receiver";
    }
}

void set_port_name(const char16_t* text) { g_run->status = text ? text : u""; }

void probe_done(int port, uint32_t baud, int32_t result, uint32_t ms) {
    ++g_run->probes;
    if (result == GVM_GPS_PROBE_FOUND) g_run->found_at = g_run->probes;
    std::fprintf(g_run->out, "probe %d COM%d: %u %s %u ms\n", g_run->probes, port, baud, result_name(result), ms);
    // Flushed per probe, so output sent to a pipe or file grows while the scan is still going.
    std::fflush(g_run->out);
}

// The screen's apply ends the scan; here nothing else is applied.
int apply() {
    gvm_gps_stop_port_scan();
    return 0;
}

// Gives back the caller's folder untouched, or has mkdtemp replace the X's in the writable array
// and create a folder with that name. An empty result means that failed.
std::string make_work_dir(const std::string& asked) {
    if (!asked.empty()) return asked;
    char tmpl[] = "/tmp/navi-portscan-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "";
}

int scan(const gvm_portscan_options& o, std::FILE* out, const std::string& dir) {
    std::string text;
    if (o.port != 0) {
        std::string whole;
        // Read here only to report a bad file before the platform starts; the receiver gets the
        // text without comment lines, read below.
        if (const std::string problem = gvm_cli_file_problem(o.log, &whole); !problem.empty())
            return gvm_cli_bad_file(o.log, problem);
        gvm_read_nmea_log(o.log, &text);
    }
    if (!gvm_scan_harness_open(dir)) {
        std::fprintf(stderr, "navi-portscan: the platform does not start\n");
        return 2;
    }
    gvm_pty_receiver* rx = nullptr;
    if (o.port != 0) {
        rx = gvm_pty_receiver_start({text, o.rate, o.start, 1});
        if (!rx) {
            std::fprintf(stderr, "navi-portscan: no pseudo-terminal for the receiver\n");
            gvm_scan_harness_close();
            return 2;
        }
        // Has to follow the harness's opening, which maps every port to its missing path and would
        // undo this.
        gvm_scan_harness_map_port(o.port, gvm_pty_receiver_device(rx));
    }
    gvm_hmi_init_text_table();
    run_state st;
    st.out = out;
    g_run = &st;
    gvm_gps_probe_settings settings;
    // A 0 leaves the value the settings struct was constructed with.
    if (o.probe_ms) settings.probe_ms = o.probe_ms;
    if (o.poll_ms) settings.poll_ms = o.poll_ms;
    gvm_gps_set_scan_settings(settings);
    gvm_gps_set_scan_hooks(
        {nullptr, nullptr, set_port_name, nullptr, nullptr, apply, gvm_hmi_port_scan_text, probe_done});
    int rc = 2;
    if (gvm_gps_start_port_scan()) {
        gvm_scan_harness_wait(UINT32_MAX);
        int32_t port = 0;
        uint32_t baud = 0;
        int32_t r = gvm_gps_port_scan_result(&port, &baud);
        char status[256];
        gvm_sys_utf16_to_utf8(st.status.c_str(), sizeof status, status);
        std::fprintf(out, "%s\n", status);
        if (r == GVM_GPS_SCAN_FOUND) std::fprintf(out, "found COM%d: %u at probe %d\n", port, baud, st.found_at);
        rc = r == GVM_GPS_SCAN_FOUND ? 0 : 1;
    }
    // Comes before g_run is cleared, because st and the hooks' pointer to it must outlast the
    // scan.
    gvm_gps_reset_port_scan();
    g_run = nullptr;
    gvm_scan_harness_close();
    // Stopped after the harness, so the pseudo-terminal outlives the scan that reads it. With port
    // 0 rx is null, which the call accepts.
    gvm_pty_receiver_stop(rx);
    return rc;
}

}  // namespace

int gvm_portscan_run(const gvm_portscan_options& o, std::FILE* out) {
    std::string dir = make_work_dir(o.work_dir);
    if (dir.empty()) {
        std::fprintf(stderr, "navi-portscan: no work folder\n");
        return 2;
    }
    int rc = scan(o, out, dir);
    // Only a folder made here is removed. The error code keeps a failed clean-up from throwing or
    // changing the exit status.
    if (o.work_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return rc;
}
