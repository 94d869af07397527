// navi-trackbuild: NMEA drives and sensor fix logs with their true
// positions, and saved routes, from text descriptions (see
// lib/track_builder.h, lib/fix_log.h and lib/route_writer.h).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/cli_file.h"
#include "tools/cli_number.h"
#include "tools/trackbuild/lib/fix_log.h"
#include "tools/trackbuild/lib/route_writer.h"
#include "tools/trackbuild/lib/track_builder.h"

namespace {

// Turns a text description into output files. The track command parses a polyline, builds one list
// of fixes and writes from it whichever of the NMEA log, the fix log and the true positions were
// asked for; the route command parses a list and writes one saved route. main settles the command,
// the input name and the options before it calls run_track or run_route. Both of these read and
// parse the whole input first and then write through write_file, so a description with an error
// leaves existing outputs untouched.
void usage(std::FILE* to = stderr) {
    std::fprintf(to,
                 "usage: navi-trackbuild track DESCRIPTION [--nmea LOG] [--fixes LOG] [--truth FILE]\n"
                 "       navi-trackbuild route LIST --out FILE\n"
                 "  track  a drive along a polyline: NMEA (GGA, RMC) at 1 Hz, a sensor fix log (gyro and\n"
                 "         odometer) and the true position per fix; --nmea or --fixes or both\n"
                 "  route  a saved route (route header, then per leg its item count and items)\n");
}

// Writes beside the target and renames, so a failed run leaves nothing.
bool write_file(const std::string& path, const void* data, size_t size) {
    // The suffix keeps the temporary file in the target's own folder, so the rename stays within
    // one file system.
    const std::string tmp = path + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    // The result is kept rather than acted on here, so that the file is closed on the failing path
    // too.
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose flushes buffered bytes and may be the first call to report a full disk, so it runs
    // before the rename. Any failure skips the rename, and an older target keeps its content.
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

int bad_input(const std::string& path, const tb_error& e) {
    std::fprintf(stderr, "navi-trackbuild: %s: %s\n", path.c_str(), tb_describe(e).c_str());
    return 2;
}

// Status 1 sets a failed output apart from the 2 that bad input gives.
int cannot_write(const std::string& path) {
    std::fprintf(stderr, "navi-trackbuild: cannot write %s\n", path.c_str());
    return 1;
}

// Writes the outputs in the order NMEA, fixes, truth and stops at the first that fails; those
// already written stay.
int run_track(const std::string& in, const std::string& nmea_path, const std::string& fixes_path,
              const std::string& truth_path) {
    std::string text;
    if (!gvm_cli_read_file(in, &text)) return 2;
    tb_track track;
    tb_error e;
    std::vector<tb_fix> fixes;
    // Building runs only after parsing succeeded, and both fill the same e, so the message belongs
    // to the step that failed.
    if (!tb_parse_track(text, &track, &e) || !tb_build_track(track, &fixes, &e)) return bad_input(in, e);
    if (!nmea_path.empty()) {
        const std::string nmea = tb_track_nmea(track, fixes);
        if (!write_file(nmea_path, nmea.data(), nmea.size())) return cannot_write(nmea_path);
    }
    if (!fixes_path.empty()) {
        const std::string log = tb_fix_log(track, fixes);
        if (!write_file(fixes_path, log.data(), log.size())) return cannot_write(fixes_path);
    }
    if (!truth_path.empty()) {
        // The truth has to match the log it is compared with: once a fix log is asked for, the
        // sensor form is used, even if an NMEA log is written as well.
        const std::string truth = fixes_path.empty() ? tb_track_truth(fixes) : tb_sensor_truth(track, fixes);
        if (!write_file(truth_path, truth.data(), truth.size())) return cannot_write(truth_path);
    }
    std::printf("%zu fixes\n", fixes.size());
    return 0;
}

int run_route(const std::string& in, const std::string& out) {
    std::string text;
    if (!gvm_cli_read_file(in, &text)) return 2;
    tb_route route;
    tb_error e;
    if (!tb_parse_route(text, &route, &e)) return bad_input(in, e);
    const std::vector<uint8_t> bytes = tb_write_route(route);
    if (!write_file(out, bytes.data(), bytes.size())) return cannot_write(out);
    std::printf("%zu legs, %zu bytes\n", route.legs.size(), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* k_tool = "navi-trackbuild";
    if (argc == 1) {
        usage();
        return 2;
    }
    // Help is looked for in every argument before anything is checked, so it also answers after a
    // wrong command or option.
    for (int i = 1; i < argc; ++i)
        if (gvm_cli_is_help(argv[i])) return usage(stdout), 0;
    const std::string command = argv[1];
    if (command != "track" && command != "route") return gvm_cli_unknown(k_tool, argv[1]);
    // A leading dash means an option stands where the input name belongs: "track --nmea x" is
    // reported as lacking DESCRIPTION.
    if (argc < 3 || argv[2][0] == '-')
        return gvm_cli_missing(k_tool, command == "track" ? "DESCRIPTION" : "LIST",
                               command == "track" ? "navi-trackbuild track DESCRIPTION --nmea LOG"
                                                  : "navi-trackbuild route LIST --out FILE");
    const std::string in = argv[2];
    std::string nmea, fixes, truth, out;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        // An option counts only under its own command; under the other one it falls through to the
        // gvm_cli_bad branch. A repeated option replaces the earlier value.
        if (a == "--nmea" && command == "track")
            nmea = gvm_cli_take_value(k_tool, argc, argv, &i, "LOG");
        else if (a == "--fixes" && command == "track")
            fixes = gvm_cli_take_value(k_tool, argc, argv, &i, "LOG");
        else if (a == "--truth" && command == "track")
            truth = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        else if (a == "--out" && command == "route")
            out = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        else if (a == "--nmea" || a == "--fixes" || a == "--truth" || a == "--out")
            return gvm_cli_bad(k_tool, argv[i], nullptr, "not an option of %s", command.c_str());
        else
            return gvm_cli_unknown(k_tool, argv[i]);
    }
    // An empty string stands for an option not given, so --truth without a log to go with it is
    // refused.
    if (command == "track")
        return nmea.empty() && fixes.empty() ? gvm_cli_missing(k_tool, "--nmea", "the track's NMEA log or --fixes LOG")
                                             : run_track(in, nmea, fixes, truth);
    return out.empty() ? gvm_cli_missing(k_tool, "--out", "the route file") : run_route(in, out);
}
