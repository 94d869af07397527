// The GPS port scan with its real probe time (4000 ms): a receiver at 9600
// on COM2 with the other ports absent (1024 junk bytes while probed at 4800,
// then the log at 9600), a scan of nine absent ports, and a stop in the
// middle of a probe.  Ports are pseudo-terminals or missing paths.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "device/gps/gps_port_scan.h"
#include "tools/portscan/lib/pty_receiver.h"
#include "tools/portscan/lib/scan_harness.h"

namespace {

using steady = std::chrono::steady_clock;

// The u-blox log of the shared test data (folder in GVM_SHARED_DIR), else a
// generated cycle of sentences.
std::string receiver_text() {
    std::string text;
    if (const char* dir = std::getenv("GVM_SHARED_DIR"))
        if (gvm_read_nmea_log((std::filesystem::path(dir) / "testdata/nmea/ublox-8.log").string(), &text)) return text;
    text =
        "$GPGGA,030719.000,3747.0873,S,17518.8938,E,1,08,1.1,59.9,M,23.7,M,,0000*7D\r\n"
        "$GPGSV,3,1,12,17,72,207,32,28,59,095,31,06,35,347,25,01,29,132,23*7B\r\n"
        "$GPRMC,030719.000,A,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A*7D\r\n";
    return text;
}

void no_hook() {}
int apply_stops() {
    gvm_gps_stop_port_scan();
    return 0;
}
const char16_t* text_of(gvm_gps_scan_text) { return u"x"; }

// Opens the harness once for the program, with COM2 on a receiver at 9600.
struct bench_bed {
    gvm_pty_receiver* receiver = nullptr;
    bool ok = false;
    bench_bed() {
        std::string dir = (std::filesystem::temp_directory_path() / "gvm-bench-portscan").string();
        ok = gvm_scan_harness_open(dir);
        receiver = gvm_pty_receiver_start({receiver_text(), 9600, 0, 1});
        ok = ok && receiver;
        gvm_gps_set_scan_hooks({no_hook, no_hook, nullptr, no_hook, nullptr, apply_stops, text_of, nullptr});
        gvm_gps_set_scan_settings({});
    }
    ~bench_bed() {
        gvm_scan_harness_close();
        gvm_pty_receiver_stop(receiver);
    }
    void receiver_on_com2(bool on) { gvm_scan_harness_map_port(2, on ? gvm_pty_receiver_device(receiver) : nullptr); }
};

bench_bed& bed() {
    static bench_bed b;
    return b;
}

double ms_since(steady::time_point t0) { return std::chrono::duration<double, std::milli>(steady::now() - t0).count(); }

void BM_FindReceiverOnCom2At9600(benchmark::State& state) {
    if (!bed().ok) return state.SkipWithError("no platform or pseudo-terminal");
    bed().receiver_on_com2(true);
    int32_t port = 0;
    uint32_t baud = 0;
    for (auto _ : state) {
        auto t0 = steady::now();
        gvm_gps_start_port_scan();
        gvm_scan_harness_wait(60000);
        state.SetIterationTime(ms_since(t0) / 1000.0);
        gvm_gps_stop_port_scan();
        if (gvm_gps_port_scan_result(&port, &baud) != GVM_GPS_SCAN_FOUND || port != 2 || baud != 9600)
            return state.SkipWithError("the receiver was not found on COM2 at 9600");
    }
}
BENCHMARK(BM_FindReceiverOnCom2At9600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// 36 probes of absent ports (nine ports in passes 1 to 3, and each left at
// its first rate in pass 4), with their progress requests.
void BM_AbsentPortProbe(benchmark::State& state) {
    if (!bed().ok) return state.SkipWithError("no platform");
    bed().receiver_on_com2(false);
    for (auto _ : state) {
        auto t0 = steady::now();
        gvm_gps_start_port_scan();
        gvm_scan_harness_wait(60000);
        state.SetIterationTime(ms_since(t0) / 1000.0 / 36);
        gvm_gps_stop_port_scan();
    }
}
BENCHMARK(BM_AbsentPortProbe)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// A stop while COM2 is read at 4800 (the reader waits for data, the scan
// thread for the probe's end).
void BM_StopDuringProbe(benchmark::State& state) {
    if (!bed().ok) return state.SkipWithError("no platform or pseudo-terminal");
    bed().receiver_on_com2(true);
    for (auto _ : state) {
        gvm_gps_start_port_scan();
        gvm_scan_harness_wait(300);
        auto t0 = steady::now();
        gvm_gps_stop_port_scan();
        state.SetIterationTime(ms_since(t0) / 1000.0);
    }
}
BENCHMARK(BM_StopDuringProbe)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
