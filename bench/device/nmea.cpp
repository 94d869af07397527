// Sentences parsed per second from a large receiver log, fed in deliveries
// of 1, 64 and 4096 bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device/gps/nmea.h"

namespace {

// The largest receiver log of the shared test data (folder in the
// environment variable GVM_SHARED_DIR), else a generated cycle of GGA, GSA,
// three GSV and RMC sentences.
std::string load_log() {
    if (const char* dir = std::getenv("GVM_SHARED_DIR")) {
        std::filesystem::path p = std::filesystem::path(dir) / "testdata/nmea/quectel-l76k-nmea.log";
        if (std::ifstream in{p, std::ios::binary}) {
            std::ostringstream ss;
            ss << in.rdbuf();
            return ss.str();
        }
    }
    std::string cycle =
        "$GPGGA,030719.000,3747.0873,S,17518.8938,E,1,08,1.1,59.9,M,23.7,M,,0000*7D\r\n"
        "$GPGSA,A,3,17,28,06,01,30,20,26,13,,,,,1.8,1.1,1.5*33\r\n"
        "$GPGSV,3,1,12,17,72,207,32,28,59,095,31,06,35,347,25,01,29,132,23*7B\r\n"
        "$GPGSV,3,2,12,30,23,011,29,20,17,069,20,26,09,293,23,13,07,304,10*7C\r\n"
        "$GPGSV,3,3,12,11,12,132,04,08,38,008,,02,35,348,,03,14,091,*73\r\n"
        "$GPRMC,030719.000,A,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A*7D\r\n";
    std::string s;
    while (s.size() < 128 * 1024) s += cycle;
    return s;
}

void BM_NmeaFeed(benchmark::State& state) {
    static const std::string log = load_log();
    size_t lines = 0;
    for (char c : log) lines += c == '\n';
    size_t chunk = static_cast<size_t>(state.range(0));
    size_t fixes = 0;
    auto on_fix = [](void* ctx, const gvm_nmea_state&) { ++*static_cast<size_t*>(ctx); };
    for (auto _ : state) {
        gvm_nmea_state st;
        for (size_t i = 0; i < log.size(); i += chunk)
            gvm_nmea_feed(st, log.data() + i, std::min(chunk, log.size() - i), on_fix, &fixes);
        benchmark::DoNotOptimize(st.fix);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
    state.counters["fixes"] = static_cast<double>(fixes) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_NmeaFeed)->Arg(1)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);
