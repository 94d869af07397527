// navi-datakit: writes the demo data kit the navigator starts from.
//
//   navi-datakit --out FOLDER [--map DIR | --osm EXTRACT [--shift-east DEG]]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/cli_number.h"
#include "tools/datakit/lib/datakit.h"
#include "tools/mapbuild/lib/roads/road_import.h"

namespace {
constexpr const char* k_tool = "navi-datakit";

// The defaults serve a bare command line: text on stderr and GVM_CLI_BAD as the exit code. A help
// request passes stdout and 0 instead, so asking for help counts as success.
int usage(std::FILE* to = stderr, int code = GVM_CLI_BAD) {
    std::fprintf(to,
                 "usage: navi-datakit --out FOLDER [--map DIR | --osm EXTRACT [--shift-east DEG]]\n"
                 "  --map         the map data set in DIR (navi-mapbuild's output) instead of the demo city\n"
                 "  --osm         the OpenStreetMap extract imported instead of the demo city\n"
                 "  --shift-east  with --osm: the network moved DEG degrees east (-360 to 360)\n");
    return code;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) return usage();
    std::string out;
    datakit_map map;
    // Stays null until --shift-east is read, so an explicit shift of 0 can still be told from no
    // shift when the options are checked together below.
    const char* shift = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (gvm_cli_is_help(argv[i])) return usage(stdout, 0);
        if (std::strcmp(argv[i], "--out") == 0) {
            out = gvm_cli_take_value(k_tool, argc, argv, &i, "FOLDER");
        } else if (std::strcmp(argv[i], "--map") == 0) {
            map.folder = gvm_cli_take_value(k_tool, argc, argv, &i, "DIR");
        } else if (std::strcmp(argv[i], "--osm") == 0) {
            map.osm = gvm_cli_take_value(k_tool, argc, argv, &i, "EXTRACT");
        } else if (std::strcmp(argv[i], "--shift-east") == 0) {
            shift = gvm_cli_take_value(k_tool, argc, argv, &i, "DEG");
            char* end = nullptr;
            map.shift_east = std::strtod(shift, &end);
            // end == shift catches text without a number and *end != 0 catches a trailing rest, as
            // in "12x". The range test is written as a negated <= so that "nan", which strtod
            // accepts, fails it too; with > it would pass.
            if (end == shift || *end != 0 || !(std::abs(map.shift_east) <= MAPBUILD_MAX_SHIFT_EAST))
                return gvm_cli_bad(k_tool, "--shift-east", shift, "wants degrees from -360 to 360");
        } else {
            return gvm_cli_unknown(k_tool, argv[i]);
        }
    }
    // Rules that involve more than one option wait until the loop has read them all, so the
    // options may come in any order.
    if (out.empty()) return gvm_cli_missing(k_tool, "--out", "navi-datakit --out FOLDER");
    if (!map.folder.empty() && !map.osm.empty()) return gvm_cli_bad(k_tool, "--map", nullptr, "not with --osm");
    if (shift && map.osm.empty()) return gvm_cli_missing(k_tool, "--osm", "--shift-east moves an imported extract");
    std::string error, log;
    const bool ok = datakit_build(out, &error, &log, map);
    // The log goes out before the result is looked at, so a failed build still shows the steps
    // logged up to the failure.
    std::fputs(log.c_str(), stdout);
    if (!ok) {
        std::fprintf(stderr, "navi-datakit: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s data kit in %s\n", map.demo() ? "demo" : "map", out.c_str());
    return 0;
}
