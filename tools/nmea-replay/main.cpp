// nmea-replay: feeds an NMEA log, a serial device or a pseudo-terminal
// through the program's GPS feed and prints each fix, the satellites and the
// fix status word.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/cli_number.h"
#include "tools/nmea-replay/lib/box_check.h"
#include "tools/nmea-replay/lib/nmea_replay.h"

namespace {

// Help that was asked for goes to stdout; the default, stderr, serves a call without arguments.
void usage(std::FILE* to = stderr) {
    std::fprintf(to,
                 "usage: nmea-replay [--mode N] [--tolerance N] [--chunk BYTES] [--baud RATE]\n"
                 "                   [--count FIXES] [--idle-ms MS] [--position [--convert MODE]] LOG|DEVICE\n"
                 "       nmea-replay --map DIR [--convert MODE] [--truth FILE] [--png FILE] LOG|DEVICE\n"
                 "       nmea-replay --map DIR --city-drive [--seed N] [--sensors [--outage AT:SECONDS]] [--png FILE]\n"
                 "       nmea-replay --fixes LOG [--truth FILE] [--map DIR [--png FILE]]\n"
                 "       nmea-replay --map KIT --route FILE [--out DIR] [--truth FILE] [--count FIXES] LOG\n"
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
                 "  --png        draw the roads, the raw track and the matched path into FILE\n"
                 "  --route      with --map KIT: drive the saved route through the fix handler, guidance and\n"
                 "               the voice output of the kit, a line per fix and per prompt\n"
                 "  --out        with --route: write each prompt's WAV into DIR\n");
}

// "AT:SECONDS" of --outage.
bool outage_of(const char* text, gvm_nmea_replay_options* opt) {
    int at = -1, seconds = 0, used = 0;
    // %n stores how many characters were read and is not counted in sscanf's result, so two
    // numbers give 2. The test on the next character then refuses trailing text: "60:30" passes,
    // "60:30x" does not.
    if (std::sscanf(text, "%d:%d%n", &at, &seconds, &used) != 2 || text[used] != '\0') return false;
    // AT stays within one day, whose last second is 86399, and an outage lasts at most an hour.
    // The options are written only after this test, so refused text leaves them as they were.
    if (at < 0 || at > 86399 || seconds < 1 || seconds > 3600) return false;
    opt->outage_at = at;
    opt->outage_seconds = seconds;
    return true;
}

}  // namespace

// Works in three stages: read the options, refuse combinations that do not fit together, then run
// the replay and turn its result into the exit code. Calling it without arguments prints the usage
// and gives 2.
int main(int argc, char** argv) {
    constexpr const char* k_tool = "nmea-replay";
    if (argc == 1) {
        usage();
        return 2;
    }
    gvm_nmea_replay_options opt;
    const char* png_option = nullptr;  // the first option that needs --map
    const char* truth_option = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long long v = 0;
        // Reads the number after the current option into v and moves i past it. It returns true in
        // every case, so that it can stand behind && in the chain below: it runs only once the
        // option's name has matched, and no other option loses its value.
        auto take = [&](long long lo, long long hi) {
            v = gvm_cli_take_number(k_tool, argc, argv, &i, lo, hi);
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
        } else if (a == "--map") {
            opt.map_dir = gvm_cli_take_value(k_tool, argc, argv, &i, "DIR");
        } else if (a == "--road-choice") {
            opt.road_choice = true;
            // Keeps the first such option as typed, so the later complaint about a missing --map
            // can name it.
            png_option = png_option ? png_option : argv[i];
        } else if (a == "--city-drive") {
            opt.city_drive = true;
        } else if (a == "--seed" && take(0, UINT32_MAX)) {
            opt.seed = static_cast<uint32_t>(v);
        } else if (a == "--truth") {
            // Must be noted before the value is taken, since taking it moves i on and argv[i]
            // would then be the file name.
            truth_option = argv[i];
            opt.truth = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (a == "--fixes") {
            opt.fixes = gvm_cli_take_value(k_tool, argc, argv, &i, "LOG");
        } else if (a == "--sensors") {
            opt.sensors = true;
        } else if (a == "--outage") {
            const char* value = gvm_cli_take_value(k_tool, argc, argv, &i, "AT:SECONDS");
            if (!outage_of(value, &opt))
                return gvm_cli_bad(k_tool, "--outage", value, "wants AT:SECONDS (AT 0 to 86399, SECONDS 1 to 3600)");
        } else if (a == "--route") {
            opt.route = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (a == "--out") {
            opt.out = gvm_cli_take_value(k_tool, argc, argv, &i, "DIR");
        } else if (a == "--png") {
            png_option = png_option ? png_option : argv[i];
            opt.png = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (gvm_cli_is_help(argv[i])) {
            // Help ends the run at once, before later arguments are read or any combination is
            // checked.
            usage(stdout);
            // Only the first argument without a dash becomes the path; a second one falls through
            // and is reported as unknown.
            return 0;
        } else if (!a.empty() && a[0] != '-' && opt.path.empty()) {
            opt.path = a;
        } else {
            return gvm_cli_unknown(k_tool, argv[i]);
        }
    }
    if (!opt.out.empty() && opt.route.empty())
        return gvm_cli_missing(k_tool, "--route", "--out holds the prompts of a drive along a route");
    // A route drive has its own checks and its own replay call and returns from this block, so
    // none of the checks further down apply to it.
    if (!opt.route.empty()) {
        if (opt.map_dir.empty()) return gvm_cli_missing(k_tool, "--map", "--route drives on the kit's map");
        if (opt.city_drive || !opt.fixes.empty() || opt.position || !opt.png.empty() || opt.road_choice || opt.sensors)
            return gvm_cli_bad(k_tool, "--route", nullptr,
                               "not with --city-drive, --fixes, --position, --png, --road-choice or --sensors");
        if (opt.path.empty()) return gvm_cli_missing(k_tool, "LOG", "the NMEA log to replay");
        const int rc = gvm_nmea_replay(opt, stdout);
        // Tested before the mapping below, so a run that ended outside the box also exits with 1
        // but does not claim that the log was unreadable.
        if (rc == 1) std::fprintf(stderr, "nmea-replay: cannot read %s\n", opt.path.c_str());
        return rc == GVM_REPLAY_OUTSIDE_BOX ? 1 : rc;
    }
    const bool log = !opt.fixes.empty();
    // A truth file goes with a map run, or with a fix log.
    if (truth_option && !log) png_option = png_option ? png_option : truth_option;
    if (log && (opt.city_drive || !opt.path.empty()))
        return gvm_cli_bad(k_tool, "--fixes", nullptr, "not with --city-drive or a log or device");
    if (opt.sensors && !opt.city_drive)
        return gvm_cli_missing(k_tool, "--city-drive", "--sensors makes the city drive sensor-aided");
    // A negative start means no outage was asked for. The needs form a chain, --outage on
    // --sensors, --sensors on --city-drive, --city-drive on --map, and one missing link is
    // reported per run: "--outage 60:30" alone asks for --sensors first.
    if (opt.outage_at >= 0 && !opt.sensors)
        return gvm_cli_missing(k_tool, "--sensors", "--outage takes the GPS away from the sensor-aided drive");
    if (opt.city_drive && opt.map_dir.empty())
        return gvm_cli_missing(k_tool, "--map", "--city-drive drives on the demo city's map");
    if (png_option && opt.map_dir.empty())
        return gvm_cli_missing(k_tool, "--map", (std::string(png_option) + " needs the map").c_str());
    if (opt.city_drive && !opt.path.empty())
        return gvm_cli_bad(k_tool, "--city-drive", nullptr, "not with a log or device (%s)", opt.path.c_str());
    // The input must come from one of three places: a log or device, the city drive or a fix log.
    // The checks above have already refused mixing them.
    if (opt.path.empty() && !opt.city_drive && !log)
        return gvm_cli_missing(k_tool, "LOG|DEVICE", "the NMEA log or device to replay");
    int rc = gvm_nmea_replay(opt, stdout);
    // With --fixes the path is empty, so the message names the fix log instead.
    if (rc == 1) std::fprintf(stderr, "nmea-replay: cannot read %s\n", log ? opt.fixes.c_str() : opt.path.c_str());
    return rc == GVM_REPLAY_OUTSIDE_BOX ? 1 : rc;
}
