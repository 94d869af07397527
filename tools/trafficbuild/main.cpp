// navi-trafficbuild: the traffic location file of a kit's map, event lists
// and frames of the map with the traffic layer.
//
//   navi-trafficbuild --map KIT [--out FILE] [--events FILE | --jams N --seed S] [--render PREFIX]
//                     [--serve PORT [--life SECONDS] [--zones N]]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/mapdb/dataset/map_dataset.h"
#include "tools/cli_file.h"
#include "tools/cli_number.h"
#include "tools/trafficbuild/lib/trafficbuild.h"
#include "tools/trafficbuild/render.h"
#include "tools/trafficbuild/serve.h"

namespace {
constexpr const char* k_tool = "navi-trafficbuild";

// Called bare it reports misuse on stderr with GVM_CLI_BAD; main passes stdout and 0 for a help
// request, so asked-for help can be piped and counts as success.
int usage(std::FILE* to = stderr, int code = GVM_CLI_BAD) {
    std::fprintf(to,
                 "usage: navi-trafficbuild --map KIT [--out FILE] [--events FILE | --jams N --seed S] "
                 "[--render PREFIX] [--serve PORT [--life SECONDS] [--zones N]]\n"
                 "  writes the traffic location file of the kit's map (default KIT/%s);\n"
                 "  --events FILE: events, one a line \"PARCEL LOCATION SPEED\";\n"
                 "  --jams N --seed S: N jammed roads of the map around its default position;\n"
                 "  --render PREFIX: PREFIX_5000.png and PREFIX_20000.png with the events drawn\n"
                 "  --serve PORT: writes the kit's traffic file list and zone table and serves a snapshot\n"
                 "    of the events on 127.0.0.1:PORT (0: the system picks) for --life SECONDS (600);\n"
                 "    with --render the frames show the events downloaded from it;\n"
                 "  --zones N: N zones of the demo city (1 to 100; 1), each served (without --events,\n"
                 "    --jams 40 --seed 1)\n",
                 TRAFFICBUILD_KIT_FILE);
    return code;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) return usage();
    std::string map, out, events_file, prefix;
    // -1 means "not given". It cannot clash with a real value because the accepted ranges start at
    // 0 or 1; 0 is a valid seed and a valid port, so the checks below compare with 0 instead of
    // testing for nonzero.
    long long jams = -1, seed = -1, serve = -1, life = -1, zones = -1;
    for (int i = 1; i < argc; ++i) {
        if (gvm_cli_is_help(argv[i])) return usage(stdout, 0);
        if (!std::strcmp(argv[i], "--map"))
            map = gvm_cli_take_value(k_tool, argc, argv, &i, "KIT");
        else if (!std::strcmp(argv[i], "--out"))
            out = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        else if (!std::strcmp(argv[i], "--events"))
            events_file = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        else if (!std::strcmp(argv[i], "--jams"))
            jams = gvm_cli_take_number(k_tool, argc, argv, &i, 1, 10000);
        else if (!std::strcmp(argv[i], "--seed"))
            seed = gvm_cli_take_number(k_tool, argc, argv, &i, 0, 4294967295LL);
        else if (!std::strcmp(argv[i], "--render"))
            prefix = gvm_cli_take_value(k_tool, argc, argv, &i, "PREFIX");
        else if (!std::strcmp(argv[i], "--serve"))
            serve = gvm_cli_take_number(k_tool, argc, argv, &i, 0, 65535);
        else if (!std::strcmp(argv[i], "--life"))
            life = gvm_cli_take_number(k_tool, argc, argv, &i, 1, 86400);
        else if (!std::strcmp(argv[i], "--zones"))
            zones = gvm_cli_take_number(k_tool, argc, argv, &i, 1, 100);
        else
            return gvm_cli_unknown(k_tool, argv[i]);
    }
    // These checks run before any file is touched, so a wrong combination of options leaves the
    // kit unchanged.
    if (map.empty()) return gvm_cli_missing(k_tool, "--map", "every form wants the kit");
    if (jams >= 0 && seed < 0) return gvm_cli_missing(k_tool, "--seed", "--jams N wants --seed S");
    if (seed >= 0 && jams < 0) return gvm_cli_missing(k_tool, "--jams", "--seed S goes with --jams N");
    if (life >= 0 && serve < 0) return gvm_cli_missing(k_tool, "--serve", "--life SECONDS goes with --serve PORT");
    if (zones >= 0 && serve < 0) return gvm_cli_missing(k_tool, "--serve", "--zones N goes with --serve PORT");
    // The update time travels in a snapshot's first event: zones served
    // without events of their own get the demo jams, so it shows.
    if (zones > 0 && events_file.empty() && jams < 0) {
        // Both values are set together because the pairing checks above have already run. With
        // "--serve 0 --zones 3" and no event source this gives 40 jams from seed 1; with --events
        // or --jams present the branch is skipped.
        jams = 40;
        seed = 1;
    }
    // Must stay after the default above, which fills in jams only when there is no events file and
    // so never triggers this conflict.
    if (jams >= 0 && !events_file.empty())
        return gvm_cli_bad(k_tool, "--events", events_file.c_str(), "give either --events or --jams");
    std::vector<gvm_tmc_event> events;
    if (!events_file.empty()) {
        std::string text, error;
        if (!gvm_cli_read_file(events_file, &text)) return 2;
        // The event list is parsed before the location file is written, so a malformed line ends
        // the run with the old location file still in place.
        if (trafficbuild_parse_events(text, &events, &error) != 0) return gvm_cli_bad_file(events_file, error);
    }
    // For --map kits/a the default becomes kits/a/TMC/DEMOCITY.
    if (out.empty()) out = (std::filesystem::path(map) / TRAFFICBUILD_KIT_FILE).string();
    // The error_code overload keeps create_directories from throwing. ec is not examined; a folder
    // that could not be made shows up as a failed write below.
    std::error_code ec;
    if (std::filesystem::path(out).has_parent_path())
        std::filesystem::create_directories(std::filesystem::path(out).parent_path(), ec);
    std::string error;
    trafficbuild_data data;
    // Writing and picking jams share one opening of the map: the jams need the locations just
    // collected into data, and the default position is asked for while the data set is open. data
    // and events live outside the lambda because the summary, server and renderer use them
    // afterwards.
    const int32_t written = trafficbuild_with_map(
        map,
        [&] {
            if (trafficbuild_write_location_file(out, &data, &error) != 0) return -1;
            if (jams > 0) {
                int32_t cx = 0, cy = 0;
                gvm_mdb_default_position(&cx, &cy);
                // The casts lose nothing: option parsing limits jams to 10000 and seed to
                // 4294967295, the largest uint32_t.
                events = trafficbuild_jams(data, static_cast<int32_t>(jams), static_cast<uint32_t>(seed), cx, cy);
            }
            return 0;
        },
        &error);
    if (written != 0) {
        std::fprintf(stderr, "%s: %s\n", k_tool, error.c_str());
        return 1;
    }
    std::printf("%s: %zu location records, bounds %d,%d %d,%d\n", out.c_str(), data.locations.size(), data.bounds[0],
                data.bounds[1], data.bounds[2], data.bounds[3]);
    if (!events.empty()) std::printf("events %zu\n", events.size());
    // Tested with >= because port 0 is a real request. This branch returns on its own:
    // trafficbuild_serve takes the prefix and draws the frames itself, from downloaded events, so
    // the plain render below must not run as well.
    if (serve >= 0) {
        trafficbuild_serve_options o;
        o.kit = map;
        o.location_file = out;
        o.port = static_cast<uint16_t>(serve);
        // Left alone when --life is absent, which keeps the 600 s default of the options struct;
        // zones likewise stays at 1.
        if (life > 0) o.life_s = static_cast<uint32_t>(life);
        if (zones > 0) o.zones = static_cast<uint32_t>(zones);
        o.prefix = prefix;
        std::string log;
        const int32_t r = trafficbuild_serve(o, events, &log, &error);
        // Printed before the result is checked, so lines logged ahead of a failure still reach the
        // user.
        std::fputs(log.c_str(), stdout);
        if (r != 0) {
            std::fprintf(stderr, "%s: %s\n", k_tool, error.c_str());
            return 1;
        }
        return 0;
    }
    // Without a prefix the location file was the whole job.
    if (prefix.empty()) return 0;
    std::string log;
    const int32_t r = trafficbuild_render(map, out, events, prefix, &log, &error);
    std::fputs(log.c_str(), stdout);
    if (r != 0) {
        std::fprintf(stderr, "%s: %s\n", k_tool, error.c_str());
        return 1;
    }
    return 0;
}
