// navi-maprender: frames of the map view as PNG files, and the map's styles.
//
//   navi-maprender [--data KIT] --out FOLDER
//   navi-maprender [--data KIT] --style-sheet --out FOLDER
//   navi-maprender [--data KIT] --style CLASS LEVEL [--night]
//   navi-maprender [--data KIT] --route FILE --out FOLDER
//   navi-maprender [--data KIT] [--out FOLDER] --query X Y [--route FILE]
//   navi-maprender [--data KIT] --gl-check --out FOLDER
//   navi-maprender [--data KIT] --junction-pictures --out FOLDER
//   navi-maprender [--data KIT] --junction-views [--route FILE] --out FOLDER
//   navi-maprender --junction-views --places --out FOLDER
//   navi-maprender [--data KIT] --transitions --out FOLDER
//
// Without --data a demo data kit is built into a temporary folder first.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/cli_file.h"
#include "tools/cli_number.h"
#include "tools/datakit/lib/datakit.h"
#include "tools/maprender/lib/gl_check.h"
#include "tools/maprender/lib/junction_frames.h"
#include "tools/maprender/lib/junction_views.h"
#include "tools/maprender/lib/map_query.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/maprender/lib/route_frames.h"
#include "tools/maprender/lib/scene_frames.h"
#include "tools/maprender/lib/style_sheet.h"
#include "tools/maprender/lib/transition_frames.h"

namespace {

// The defaults serve a wrong call, with the text on stderr and an error code; a request for help
// passes stdout and 0 instead.
int usage(std::FILE* to = stderr, int code = GVM_CLI_BAD) {
    std::fprintf(to,
                 "usage: navi-maprender [--data KIT] [--poi-mode N] --out FOLDER\n"
                 "       navi-maprender [--data KIT] --style-sheet --out FOLDER\n"
                 "       navi-maprender [--data KIT] --style CLASS LEVEL [--night]\n"
                 "       navi-maprender [--data KIT] --route FILE --out FOLDER\n"
                 "       navi-maprender [--data KIT] [--out FOLDER] --query X Y [--route FILE]\n"
                 "       navi-maprender [--data KIT] --gl-check --out FOLDER\n"
                 "       navi-maprender [--data KIT] --junction-pictures --out FOLDER\n"
                 "       navi-maprender [--data KIT] --junction-views [--route FILE] --out FOLDER\n"
                 "       navi-maprender --junction-views --places --out FOLDER\n"
                 "       navi-maprender [--data KIT] --transitions --out FOLDER\n"
                 "       navi-maprender [--data KIT] --3d --out FOLDER\n");
    return code;
}

}  // namespace

// Reads all options, refuses combinations that do not go together, builds a demo kit if one is
// needed, runs the chosen form and prints its log. A failed run returns 1 and an unreadable route
// file 2, while command line errors return what the gvm_cli helpers give.
int main(int argc, char** argv) {
    constexpr const char* k_tool = "navi-maprender";
    if (argc == 1) return usage();
    std::string out, kit;
    bool sheet = false, style = false, night = false;
    // Numbers are held wide and cast down when they are used, so the casts rely on the limits
    // handed to gvm_cli_take_number.
    long long cls = 0, level = 0, qx = 0, qy = 0, poi_mode = 0;
    bool query = false;
    bool gl_check = false;
    bool junctions = false;
    bool views = false;
    bool places = false;
    bool transitions = false;
    bool scene = false;
    std::string route;
    // The helpers get the address of i so that they can step past the values they take. Options
    // may come in any order, and where one with a value is repeated the last one counts.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0) {
            out = gvm_cli_take_value(k_tool, argc, argv, &i, "FOLDER");
        } else if (std::strcmp(argv[i], "--data") == 0) {
            kit = gvm_cli_take_value(k_tool, argc, argv, &i, "KIT");
        } else if (std::strcmp(argv[i], "--gl-check") == 0) {
            gl_check = true;
        } else if (std::strcmp(argv[i], "--junction-pictures") == 0) {
            junctions = true;
        } else if (std::strcmp(argv[i], "--junction-views") == 0) {
            views = true;
        } else if (std::strcmp(argv[i], "--places") == 0) {
            places = true;
        } else if (std::strcmp(argv[i], "--transitions") == 0) {
            transitions = true;
        } else if (std::strcmp(argv[i], "--3d") == 0) {
            scene = true;
        } else if (std::strcmp(argv[i], "--style-sheet") == 0) {
            sheet = true;
        } else if (std::strcmp(argv[i], "--night") == 0) {
            night = true;
        } else if (std::strcmp(argv[i], "--query") == 0) {
            query = true;
            // X and Y are two separate arguments taken in this order, and the whole signed range
            // is open to both, as coordinates can be negative.
            qx = gvm_cli_take_number(k_tool, argc, argv, &i, INT32_MIN, INT32_MAX, "--query X");
            qy = gvm_cli_take_number(k_tool, argc, argv, &i, INT32_MIN, INT32_MAX, "--query Y");
        } else if (std::strcmp(argv[i], "--poi-mode") == 0) {
            // The upper limit fits the cast to uint8_t below. 0 is also the value without the
            // option, so --poi-mode 0 is the same as leaving it out.
            poi_mode = gvm_cli_take_number(k_tool, argc, argv, &i, 0, 255);
        } else if (std::strcmp(argv[i], "--route") == 0) {
            route = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (std::strcmp(argv[i], "--style") == 0) {
            style = true;
            cls = gvm_cli_take_number(k_tool, argc, argv, &i, 0, 2147483647, "--style CLASS");
            level = gvm_cli_take_number(k_tool, argc, argv, &i, 0, 12, "--style LEVEL");
        } else if (gvm_cli_is_help(argv[i])) {
            // Help is answered as soon as it is reached, so it works beside options that the
            // checks below would refuse together.
            return usage(stdout, 0);
        } else {
            return gvm_cli_unknown(k_tool, argv[i]);
        }
    }
    // These checks wait until all options are read because the order on the command line is free.
    // The first one that fails decides the message.
    if (style && sheet) return gvm_cli_bad(k_tool, "--style-sheet", nullptr, "not with --style (one form)");
    if (style && !out.empty()) return gvm_cli_bad(k_tool, "--out", out.c_str(), "not with --style (it prints)");
    if (style && query) return gvm_cli_bad(k_tool, "--query", nullptr, "not with --style (one form)");
    if (junctions && (style || sheet || gl_check || !route.empty() || query))
        return gvm_cli_bad(k_tool, "--junction-pictures", nullptr,
                           "one form: not with --style, --style-sheet, --gl-check, --route or --query");
    // The forms are compared with those checked before them: --transitions with --3d passes here
    // and is refused by the --3d check that follows. A new form needs a check that names the
    // earlier ones.
    if (transitions && (junctions || style || sheet || gl_check || !route.empty() || query || poi_mode != 0))
        return gvm_cli_bad(k_tool, "--transitions", nullptr,
                           "one form: not with --junction-pictures, --style, --style-sheet, --gl-check, --route, "
                           "--query or --poi-mode");
    if (scene && (transitions || junctions || style || sheet || gl_check || !route.empty() || query || poi_mode != 0))
        return gvm_cli_bad(k_tool, "--3d", nullptr,
                           "one form: not with --transitions, --junction-pictures, --style, --style-sheet, --gl-check, "
                           "--route, --query or --poi-mode");
    // --route is absent from this list on purpose, since maprender_junction_views takes the route
    // as an argument.
    if (views && (junctions || transitions || scene || style || sheet || gl_check || query || poi_mode != 0))
        return gvm_cli_bad(k_tool, "--junction-views", nullptr,
                           "one form: not with --junction-pictures, --transitions, --3d, --style, --style-sheet, "
                           "--gl-check, --query or --poi-mode");
    // maprender_junction_places takes neither a kit nor a route, so either option would otherwise
    // be ignored without a word.
    if (places && (!views || !route.empty() || !kit.empty()))
        return gvm_cli_bad(k_tool, "--places", nullptr, "only with --junction-views, not with --route or --data");
    if (!style && night) return gvm_cli_bad(k_tool, "--night", nullptr, "only with --style");
    // Two forms can do without a folder: --style prints its result, and --query adds its answer to
    // the log.
    if (!style && out.empty() && !query) return gvm_cli_missing(k_tool, "--out", "the folder the frames go to");
    if (!route.empty() && sheet) return gvm_cli_bad(k_tool, "--route", route.c_str(), "not with --style-sheet");
    if (!route.empty() && poi_mode != 0) return gvm_cli_bad(k_tool, "--route", route.c_str(), "not with --poi-mode");
    if (!route.empty()) {
        // The route file is read again where it is drawn; a folder or an
        // unreadable file is refused before the kit is built.
        std::vector<uint8_t> bytes;
        // Only the success of the read matters here; the bytes are dropped at the end of this
        // block.
        if (!gvm_cli_read_file(route, &bytes)) return 2;
    }
    // With a POI mode the frames draw the point objects too.
    maprender_set_points(static_cast<uint8_t>(poi_mode), poi_mode != 0 ? 1 : 0);
    std::string error, log;
    std::filesystem::path temporary;
    // --places is the one form that needs no kit. The path in temporary stays empty when the user
    // names a kit, and that is what keeps the clean-up from deleting the user's folder.
    if (kit.empty() && !places) {
        // The process number keeps runs at the same time apart: process 4711 builds in
        // maprender_kit_4711.
        temporary = std::filesystem::temp_directory_path() / ("maprender_kit_" + std::to_string(::getpid()));
        kit = temporary.string();
        if (!datakit_build(kit, &error, &log)) {
            std::fprintf(stderr, "navi-maprender: demo data kit: %s\n", error.c_str());
            // A failed build may have left some files behind, and this return does not reach the
            // clean-up at the end.
            std::filesystem::remove_all(temporary);
            return 1;
        }
        // The kit builder's messages are dropped, so that stdout carries only what the chosen form
        // reports.
        log.clear();
    }
    int32_t r = 0;
    if (style) {
        r = maprender_describe_style(kit, static_cast<int32_t>(cls), static_cast<int32_t>(level), night, &log, &error);
    } else {
        // With --query and no folder this whole block is skipped and only the query runs.
        if (!out.empty()) {
            // The frames go into the folder only when the whole run worked.
            gvm_cli_staged_folder staged(out);
            const std::string final_out = out;
            // From here the forms write into the staged folder. In the chain below --places must
            // be tested before --junction-views, because a call with --places has both flags set.
            out = staged.path();
            if (gl_check)
                r = maprender_gl_check(kit, out, &log, &error);
            else if (junctions)
                r = maprender_junction_pictures(kit, out, &log, &error);
            else if (places)
                r = maprender_junction_places(out, &log, &error);
            else if (views)
                r = maprender_junction_views(kit, route, out, &log, &error);
            else if (transitions)
                r = maprender_transitions(kit, out, &log, &error);
            else if (scene)
                r = maprender_scene_frames(kit, out, &log, &error);
            else if (sheet)
                r = maprender_style_sheet(kit, out, &log, &error);
            else if (!route.empty())
                r = maprender_route_run(kit, route, out, &log, &error);
            else
                r = maprender_run(kit, out, &log, &error);
            // Must come before the loop below, which puts out in place of the staged path. The
            // search goes on behind the inserted text; if the final path contained the staged one,
            // searching again from the same position would never end.
            out = final_out;
            // The log names the frames where they end up.
            for (size_t at = log.find(staged.path()); at != std::string::npos;
                 at = log.find(staged.path(), at + out.size()))
                log.replace(at, staged.path().size(), out);
            // commit returns an empty string on success, so any text from it turns the run into a
            // failed one.
            if (r == 0) {
                error = staged.commit();
                if (!error.empty()) r = 1;
            }
        }
        // Runs after the frames are in place, so a failing query does not take them back. A failed
        // frame run skips it, which keeps the first error's text.
        if (r == 0 && query)
            r = maprender_query(kit, static_cast<int32_t>(qx), static_cast<int32_t>(qy), route, &log, &error);
    }
    // The query is the last reader of the kit, so the temporary one can go only now, after a
    // success or a failure.
    if (!temporary.empty()) std::filesystem::remove_all(temporary);
    // The log is printed for a failed run too, which shows how far it came before the error.
    std::fputs(log.c_str(), stdout);
    if (r != 0) {
        std::fprintf(stderr, "navi-maprender: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
