// nmea-replay: feeds an NMEA log, a serial device or a pseudo-terminal
// through the program's GPS feed and prints each fix, the satellites and the
// fix status word.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/cli_number.h"
#include "tools/nmea-replay/lib/nmea_replay.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: nmea-replay [--mode N] [--tolerance N] [--chunk BYTES] [--baud RATE]\n"
                 "                   [--count FIXES] [--idle-ms MS] [--position [--convert MODE]] LOG|DEVICE\n"
                 "       nmea-replay --map DIR [--convert MODE] [--truth FILE] [--png FILE] LOG|DEVICE\n"
                 "       nmea-replay --map DIR --city-drive [--seed N] [--sensors [--outage AT:SECONDS]] [--png FILE]\n"
                 "       nmea-replay --fixes LOG [--truth FILE] [--map DIR [--png FILE]]\n"
                 "  --mode       NMEA feed mode (0 lines, 1 one unit per delivery, 2 as 1 and posted)\n"
                 "  --tolerance  invalid RMC sentences tolerated before the status word becomes 1\n"
                 "  --chunk      bytes per delivery when replaying a log (default 4096)\n"
                 "  --baud       serial rate of a device\n"
                 "  --count      stop after this many fixes\n"
                 "  --idle-ms    end when a device stays silent this long (default 5000)\n"
                 "  --position   run each fix through positioning and print what it made of it\n"
                 "  --convert    positioning's conversion: 0 none (default), 1 the launcher's transform, 3 offsets\n"
                 "  --map        match on the map data set in DIR: a CSV line per fix and a summary\n"
                 "  --road-choice with --map: the road-choice list after each fix that has one\n"
                 "  --city-drive replay the drive through the demo city (the map must be the city's)\n"
                 "  --seed       the city drive's noise seed (default 1)\n"
                 "  --truth      the true positions of the log's fixes (navi-trackbuild --truth)\n"
                 "  --fixes      a sensor fix log (navi-trackbuild --fixes), fed as a sensor-aided source\n"
                 "  --sensors    the city drive with a gyro and an odometer (sensor-aided fixes)\n"
                 "  --outage     with --sensors: no GPS position for SECONDS from second AT of the drive\n"
                 "  --png        draw the roads, the raw track and the matched path into FILE\n");
}

// "AT:SECONDS" of --outage.
bool outage_of(const char* text, gvm_nmea_replay_options* opt) {
    int at = -1, seconds = 0, used = 0;
    if (std::sscanf(text, "%d:%d%n", &at, &seconds, &used) != 2 || text[used] != '\0') return false;
    if (at < 0 || at > 86399 || seconds < 1 || seconds > 3600) return false;
    opt->outage_at = at;
    opt->outage_seconds = seconds;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    gvm_nmea_replay_options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long long v = 0;
        auto take = [&](long long lo, long long hi) {
            v = gvm_cli_take_number("nmea-replay", argc, argv, &i, lo, hi);
            return true;
        };
        if (a == "--mode" && take(0, 2)) {
            opt.feed_mode = static_cast<int32_t>(v);
        } else if (a == "--tolerance" && take(-1, 1000)) {
            opt.invalid_tolerance = static_cast<int32_t>(v);
        } else if (a == "--chunk" && take(1, 1 << 20)) {
            opt.chunk = static_cast<uint32_t>(v);
        } else if (a == "--baud" && take(1, 4000000)) {
            opt.baud = static_cast<uint32_t>(v);
        } else if (a == "--count" && take(1, UINT32_MAX)) {
            opt.max_fixes = static_cast<uint32_t>(v);
        } else if (a == "--idle-ms" && take(1, 3600000)) {
            opt.idle_ms = static_cast<uint32_t>(v);
        } else if (a == "--position") {
            opt.position = true;
        } else if (a == "--convert" && take(0, 3)) {
            opt.convert_mode = static_cast<int32_t>(v);
        } else if (a == "--map" && i + 1 < argc) {
            opt.map_dir = argv[++i];
        } else if (a == "--road-choice") {
            opt.road_choice = true;
        } else if (a == "--city-drive") {
            opt.city_drive = true;
        } else if (a == "--seed" && take(0, UINT32_MAX)) {
            opt.seed = static_cast<uint32_t>(v);
        } else if (a == "--truth" && i + 1 < argc) {
            opt.truth = argv[++i];
        } else if (a == "--fixes" && i + 1 < argc) {
            opt.fixes = argv[++i];
        } else if (a == "--sensors") {
            opt.sensors = true;
        } else if (a == "--outage" && i + 1 < argc) {
            if (!outage_of(argv[++i], &opt)) {
                std::fprintf(stderr,
                             "nmea-replay: --outage takes AT:SECONDS, whole seconds (AT 0..86399, SECONDS 1..3600)\n");
                return 2;
            }
        } else if (a == "--png" && i + 1 < argc) {
            opt.png = argv[++i];
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] != '-' && opt.path.empty()) {
            opt.path = a;
        } else {
            usage();
            return 2;
        }
    }
    const bool drive = opt.city_drive && !opt.map_dir.empty();
    const bool log = !opt.fixes.empty();
    const int sources = (opt.path.empty() ? 0 : 1) + (drive ? 1 : 0) + (log ? 1 : 0);
    if (sources != 1 || (opt.city_drive && opt.map_dir.empty()) || (opt.sensors && !opt.city_drive) ||
        (opt.outage_at >= 0 && !opt.sensors) || ((!opt.png.empty() || opt.road_choice) && opt.map_dir.empty()) ||
        (!opt.truth.empty() && opt.map_dir.empty() && !log)) {
        usage();
        return 2;
    }
    int rc = gvm_nmea_replay(opt, stdout);
    if (rc == 1) std::fprintf(stderr, "nmea-replay: cannot read %s\n", log ? opt.fixes.c_str() : opt.path.c_str());
    return rc;
}
