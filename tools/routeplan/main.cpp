// navi-route: the route planner on a map data set, from the command line.
//
//   navi-route --map DIR --explain --from X,Y --to X,Y
//   navi-route --map DIR --explain --random N --km MIN:MAX [--seed S]
//   navi-route --map DIR (--pairs FILE | --from X,Y --to X,Y
//                         | --random N --km MIN:MAX [--seed S] [--save-pairs FILE])
//              [--oracle] [--save FILE] [--drive FILE]
//   navi-route --map DIR (--from X,Y [--via X,Y]... --to X,Y | --demo-route | --route FILE)
//              --ring [--car X,Y] [--advance N] | --junctions | --queue [--tts]
//              | --follow STEP [--prompts [--tts]]
//              | --drive [--speed KMH] [--step M] [--out DIR] [--nmea-out FILE] [--check] [--tts]
//   navi-route --map DIR --route FILE --drive-logs DIR
//   options: --option FLAGS (route option, default 1), --buffer-mb N (default 16
//   with --explain, 4 when routing)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/cli_number.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/maprender/lib/route_frames.h"
#include "tools/routeplan/lib/route_batch.h"
#include "tools/routeplan/lib/route_explain.h"
#include "tools/routeplan/lib/route_guide.h"
#include "tools/routeplan/lib/route_track.h"

namespace {

// Errors leave the default stderr: a run without arguments prints this and exits 2. The help
// option passes stdout and exits 0.
void usage(std::FILE* to = stderr) {
    std::fprintf(
        to,
        "usage: navi-route --map DIR --explain (--from X,Y --to X,Y | --random N --km MIN:MAX [--seed S])\n"
        "       navi-route --map DIR (--pairs FILE | --from X,Y --to X,Y\n"
        "                             | --random N --km MIN:MAX [--seed S] [--save-pairs FILE])\n"
        "                  [--oracle] [--save FILE] [--drive FILE]\n"
        "                  [--option FLAGS] [--buffer-mb N]\n"
        "       navi-route --map DIR (--from X,Y [--via X,Y]... --to X,Y | --demo-route | --route FILE)\n"
        "                  --ring [--car X,Y] [--advance N] | --junctions | --queue [--tts]\n"
        "                  | --follow STEP [--prompts [--tts]]\n"
        "                  | --drive [--speed KMH] [--step M] [--out DIR] [--nmea-out FILE] [--check] [--tts]\n"
        "       navi-route --map DIR --route FILE --drive-logs DIR\n"
        "  --explain  set each leg up without searching: distance, top level, stage windows,\n"
        "             start and destination sets, transfer candidates\n"
        "  --pairs    lines X1 Y1 [VX VY ...] X2 Y2 in map units: start, via points, destination; # comments\n"
        "  --oracle   compare each route with the cheapest on the planner's weighting\n"
        "  --save     write the route of the last pair routed\n"
        "  --drive    write a drive along it as a track description (navi-trackbuild track)\n"
        "  --via      a via point between --from and --to (at most two)\n"
        "  --drive-logs write drives along the saved route as track descriptions for navi-trackbuild\n"
        "             track: as-driven, wrong-turn, dropouts and standstill .track in DIR\n"
        "  --ring     the route-link ring from the route's start (or the car's link with --car), its\n"
        "             leg progress records, the route's totals and what remains per leg; --advance N\n"
        "             moves the car N links on\n"
        "  --junctions every junction of the route in order: its arms (turn angle, basic and refined\n"
        "             turn class, kind, nibble, passable, name), its exit and the maneuver made there\n"
        "  --queue    the first three maneuvers of the route in slots 0-2 at their distances from the\n"
        "             start, their announcements planned: each entry's slot, kind, stage, window,\n"
        "             spoken distance, flags, metres to its window and the phrases its stage speaks;\n"
        "             --tts composes them for text-to-speech from the map folder's voice pack\n"
        "  --follow   the car put on the route every STEP metres, guidance updated at each fix: the\n"
        "             maneuvers (type/sub-type, turn class, distance, time, gap), the junction-view\n"
        "             mode, slots 5 and 6; last the update count, searches and times; --prompts also\n"
        "             the camera ahead (kind, limit, distance, camera info window) and each prompt\n"
        "             due (slot, car's distance to its maneuver, phrase ids; texts with --tts)\n"
        "  --drive    (a guidance command, no FILE) the simulated drive at KMH (default 50), STEP metres\n"
        "             a step (default 10): the itinerary, each prompt due after a step, the maneuvers;\n"
        "             --out DIR writes route.brv, route.png, prompts.log and a WAV per prompt,\n"
        "             --nmea-out FILE the drive as NMEA, --check checks what was said (exit 1)\n");
}

// Passed to the gvm_cli_ helpers that take values or report errors, so their calls all carry one
// tool name.
constexpr const char* k_tool = "navi-route";

// Splits text at the first sep and parses both halves as numbers from lo to hi. The outputs are
// written only when both halves parse, so a false return leaves them as they were. With ':' and 0
// to 100000, "3:12" gives 3 and 12, while "312" has no separator and fails. The bounds must fit
// int32_t, because the results are narrowed to it.
bool pair_of(const char* text, char sep, long long lo, long long hi, int32_t* a, int32_t* b) {
    const char* mid = std::strchr(text, sep);
    if (!mid) return false;
    const std::string first(text, mid);
    // Parsed wide, so that the range test comes before the cast to 32 bits.
    long long x = 0, y = 0;
    if (!gvm_cli_number(first.c_str(), lo, hi, x) || !gvm_cli_number(mid + 1, lo, hi, y)) return false;
    *a = static_cast<int32_t>(x);
    *b = static_cast<int32_t>(y);
    return true;
}

// X,Y in map units at argv[*i + 1].
void take_point(int argc, char** argv, int* i, int32_t* x, int32_t* y) {
    // Read before the value is taken: gvm_cli_take_value moves *i on to the value, after which
    // argv[*i] would no longer name the option for the error message.
    const char* option = argv[*i];
    const char* text = gvm_cli_take_value(k_tool, argc, argv, i, "X,Y");
    // A malformed point ends the process here with the code gvm_cli_bad returns, so callers need
    // not test for failure.
    if (!pair_of(text, ',', INT32_MIN, INT32_MAX, x, y))
        std::exit(gvm_cli_bad(k_tool, option, text, "wants X,Y, two whole numbers in map units"));
}

}  // namespace

// Works in three steps: the loop records the options, the checks after it refuse combinations that
// do not fit, and one form then runs: drive logs, guidance, batch routing or explain. Combinations
// are judged after the loop because options may come in any order. Where several checks would
// fail, the first one in the code decides the message, so moving a check can change what the user
// reads.
int main(int argc, char** argv) {
    if (argc == 1) {
        usage();
        return 2;
    }
    // The leg, map, route option, buffer size and random settings are parsed into o whatever the
    // form. They are copied to guide or b once the form is known, so a new shared option needs its
    // copy there too.
    routeplan_options o;
    routeplan_batch_options b;
    routeplan_guide_options guide;
    // Presence is kept apart from the values, since a value cannot show it: 0,0 is a valid point
    // for --from.
    bool explain = false, from = false, to = false, buffer_given = false, km = false;
    bool ring = false, demo_route = false;
    std::string drive_logs;
    // Helpers that take a value advance i themselves, so ++i only has to step from the last
    // argument used to the next option.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--explain") {
            explain = true;
        } else if (a == "--map") {
            o.map = gvm_cli_take_value(k_tool, argc, argv, &i, "DIR");
        } else if (a == "--from") {
            take_point(argc, argv, &i, &o.leg.start_x, &o.leg.start_y);
            from = true;
        } else if (a == "--to") {
            take_point(argc, argv, &i, &o.leg.dest_x, &o.leg.dest_y);
            to = true;
        } else if (a == "--via") {
            // Tested before the point is read, so a --via beyond the limit is refused even when
            // its point is malformed. The message gets nullptr when --via is the last argument.
            if (guide.vias.size() >= ROUTEPLAN_MAX_VIAS)
                return gvm_cli_bad(k_tool, "--via", i + 1 < argc ? argv[i + 1] : nullptr,
                                   "a route takes at most two via points");
            int32_t x = 0, y = 0;
            take_point(argc, argv, &i, &x, &y);
            guide.vias.emplace_back(x, y);
        } else if (a == "--demo-route") {
            demo_route = true;
        } else if (a == "--route") {
            guide.route_file = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (a == "--drive-logs") {
            // Counts as a guidance command so that the later check lets --route through. The drive
            // logs branch returns before the general guidance branch is reached.
            ring = true;
            drive_logs = gvm_cli_take_value(k_tool, argc, argv, &i, "DIR");
        } else if (a == "--ring") {
            ring = true;
        } else if (a == "--junctions") {
            ring = true;
            guide.junctions = true;
        } else if (a == "--queue") {
            ring = true;
            guide.queue = true;
        } else if (a == "--follow") {
            ring = true;
            // The lower bound of 1 lets the checks below read follow > 0 as "--follow was given".
            guide.follow = static_cast<int32_t>(gvm_cli_take_number(k_tool, argc, argv, &i, 1, 100000));
        } else if (a == "--tts") {
            guide.tts = true;
        } else if (a == "--prompts") {
            guide.prompts = true;
        } else if (a == "--car") {
            take_point(argc, argv, &i, &guide.car_x, &guide.car_y);
            guide.car = true;
        } else if (a == "--advance") {
            // An advance of 0 is valid, which is why the checks below test for >= 0 and not for
            // nonzero.
            guide.advance = static_cast<int32_t>(gvm_cli_take_number(k_tool, argc, argv, &i, 0, 499));
        } else if (a == "--random") {
            o.random = true;
            o.count = static_cast<int32_t>(gvm_cli_take_number(k_tool, argc, argv, &i, 1, 100000));
        } else if (a == "--km") {
            const char* text = gvm_cli_take_value(k_tool, argc, argv, &i, "MIN:MAX");
            if (!pair_of(text, ':', 0, 100000, &o.min_km, &o.max_km))
                return gvm_cli_bad(k_tool, "--km", text, "wants MIN:MAX, two whole numbers of km from 0 to 100000");
            // The order test and the next one leave 0 <= min <= max with max above 0: "0:5"
            // passes, "5:3" fails here and "0:0" fails at the next test.
            if (o.min_km > o.max_km)
                return gvm_cli_bad(k_tool, "--km", text, "the first bound must not exceed the second");
            if (o.max_km == 0) return gvm_cli_bad(k_tool, "--km", text, "the second bound must be above 0");
            km = true;
        } else if (a == "--seed") {
            o.seed = static_cast<uint32_t>(gvm_cli_take_number(k_tool, argc, argv, &i, 0, UINT32_MAX));
        } else if (a == "--option") {
            // The range 0 to 63 lets FLAGS set the low six bits only.
            o.route_option = static_cast<uint32_t>(gvm_cli_take_number(k_tool, argc, argv, &i, 0, 63));
        } else if (a == "--buffer-mb") {
            o.buffer_mb = static_cast<uint32_t>(gvm_cli_take_number(k_tool, argc, argv, &i, 1, 1024));
            buffer_given = true;
        } else if (a == "--pairs") {
            b.pairs_file = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (a == "--save-pairs") {
            b.save_pairs_file = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (a == "--save") {
            b.save_file = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (a == "--drive" && (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)) {
            // What follows --drive decides its meaning. As the last argument, or before one that
            // starts with "--", it is the simulated drive; otherwise the next argument is the
            // track file to write. So "--drive --check" drives, and "--drive a.track" sets a file
            // name. This branch must stay ahead of the plain --drive one, which would take the
            // next option as its file.
            ring = true;
            guide.drive = true;
        } else if (a == "--drive") {
            b.drive_file = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (a == "--speed") {
            guide.drive_options.speed = static_cast<int32_t>(gvm_cli_take_number(k_tool, argc, argv, &i, 1, 600));
        } else if (a == "--step") {
            guide.drive_options.step = static_cast<int32_t>(gvm_cli_take_number(k_tool, argc, argv, &i, 1, 1000));
        } else if (a == "--out") {
            guide.drive_options.out = gvm_cli_take_value(k_tool, argc, argv, &i, "DIR");
        } else if (a == "--check") {
            guide.drive_options.check = true;
        } else if (a == "--nmea-out") {
            guide.drive_options.nmea_out = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (a == "--oracle") {
            b.oracle = true;
        } else if (gvm_cli_is_help(argv[i])) {
            // Acts as soon as it is met: a bad argument before it is reported first, and those
            // after it are not read.
            usage(stdout);
            return 0;
        } else {
            return gvm_cli_unknown(k_tool, argv[i]);
        }
    }
    if (o.map.empty()) return gvm_cli_missing(k_tool, "--map", "every form routes on a map data set");
    // True when exactly one of the two was given; the message names the other. Past this line,
    // from alone stands for a complete leg.
    if (from != to) return gvm_cli_missing(k_tool, from ? "--to" : "--from", "--from X,Y --to X,Y is one leg");
    if (!guide.vias.empty() && !from) return gvm_cli_missing(k_tool, "--from", "--via lies between --from and --to");
    // ring is set by each guidance command, not only by --ring, so "--queue --route FILE" passes.
    // The options named here have no use in batch or explain.
    if (!ring && (demo_route || !guide.route_file.empty() || guide.car || guide.advance >= 0))
        return gvm_cli_missing(k_tool, "--ring",
                               "--demo-route, --route, --car and --advance go with the guidance command --ring");
    if (guide.prompts && guide.follow <= 0)
        return gvm_cli_missing(k_tool, "--follow", "--prompts prints the prompts due along the follow run");
    // Only the form of --drive without a file sets guide.drive, so "--drive a.track --out d" is
    // refused here. When both --out and --nmea-out are given, the message speaks of --out.
    if (!guide.drive && (!guide.drive_options.nmea_out.empty() || !guide.drive_options.out.empty()))
        return gvm_cli_missing(k_tool, "--drive",
                               guide.drive_options.out.empty() ? "--nmea-out writes the drive of --drive"
                                                               : "--out is the folder of --drive's files");
    // Texts are composed for three commands only: the queue, the prompts of a follow run, and the
    // simulated drive.
    if (guide.tts && !guide.queue && !guide.prompts && !guide.drive)
        return gvm_cli_missing(k_tool, "--queue", "--tts composes the prompts of --queue or --follow --prompts");
    // A follow run sets the car's position itself at every step, so a car position, an advance or
    // another listing would conflict with it.
    if (guide.follow > 0 && (guide.queue || guide.junctions || guide.car || guide.advance >= 0))
        return gvm_cli_bad(k_tool, "--follow", nullptr, "follows the route from its start: no other guidance command");
    if (guide.queue && guide.junctions)
        return gvm_cli_bad(k_tool, "--queue", nullptr, "one guidance command: --queue or --junctions");
    if (guide.queue && (guide.car || guide.advance >= 0))
        return gvm_cli_bad(k_tool, "--queue", nullptr, "plans from the route's start: not with --car or --advance");
    if (guide.junctions && (guide.car || guide.advance >= 0))
        return gvm_cli_bad(k_tool, "--junctions", nullptr,
                           "walks the route from its start: not with --car or --advance");
    // Must come before the guidance branch: --drive-logs sets ring as well, and would otherwise
    // run as plain guidance.
    if (!drive_logs.empty()) {
        if (guide.route_file.empty() || from || demo_route)
            return gvm_cli_missing(k_tool, "--route", "--drive-logs drives along a saved route (--route FILE)");
        routeplan_drive_logs logs;
        // The || stops at the first failure, so no file is written unless the logs could be made.
        // Either failure exits 1, with the details going to stderr.
        if (routeplan_make_drive_logs(o.map, guide.route_file, &logs, std::cerr) != 0 ||
            routeplan_write_drive_logs(logs, drive_logs, std::cerr) != 0)
            return 1;
        std::cout << "drive logs in " << drive_logs << ": as-driven, wrong-turn at " << logs.wrong_turn_at.x << ","
                  << logs.wrong_turn_at.y << ", dropouts from second " << logs.dropout_at << ", standstill from second "
                  << logs.standstill_at << "\n";
        return 0;
    }
    if (ring) {
        // Exactly one source may supply the route. Counting them tells none from several, and each
        // gets its own message.
        const int routes = (from ? 1 : 0) + (demo_route ? 1 : 0) + (guide.route_file.empty() ? 0 : 1);
        if (routes == 0)
            return gvm_cli_missing(k_tool, "--route", "--ring wants --from/--to, --demo-route or --route FILE");
        if (routes > 1)
            return gvm_cli_bad(k_tool, "--ring", nullptr, "one route: --from/--to, --demo-route or --route FILE");
        if (explain || o.random || !b.pairs_file.empty())
            return gvm_cli_bad(k_tool, "--ring", nullptr, "not with --explain, --random or --pairs");
        guide.map = o.map;
        guide.route_option = o.route_option;
        // Copied only when --buffer-mb was given; otherwise the guidance options keep their own
        // default, which differs from that of --explain.
        if (buffer_given) guide.buffer_mb = o.buffer_mb;
        // With --route FILE neither branch runs: the loop has already stored the file name, and
        // plan keeps its default.
        if (from) {
            guide.plan = true;
            guide.start_x = o.leg.start_x;
            guide.start_y = o.leg.start_y;
            guide.dest_x = o.leg.dest_x;
            guide.dest_y = o.leg.dest_y;
        } else if (demo_route) {
            const mapbuild_demo_route_points d = mapbuild_demo_route();
            guide.plan = true;
            guide.start_x = d.start.x;
            guide.start_y = d.start.y;
            // Replaces the list without losing anything: --via needs --from, and --from together
            // with --demo-route was refused above.
            guide.vias = {{d.via.x, d.via.y}};
            guide.dest_x = d.destination.x;
            guide.dest_y = d.destination.y;
        }
        // The drawing comes from the maprender library and is handed in as a function. It is set
        // for every guidance command, whether or not a drive was asked for.
        guide.drive_options.draw = maprender_route_marks_run;
        return routeplan_guide(guide, std::cout, std::cerr);
    }
    // From here on no guidance command was given. --random and --km need each other, so each is
    // refused without the other.
    if (o.random && !km) return gvm_cli_missing(k_tool, "--km", "--random N draws pairs --km MIN:MAX apart");
    if (km && !o.random) return gvm_cli_missing(k_tool, "--random", "--km bounds the pairs --random N draws");
    // Explain and batch share this count: a single leg, a pairs file or random pairs, and exactly
    // one of them.
    const int sources = (o.random ? 1 : 0) + (b.pairs_file.empty() ? 0 : 1) + (from ? 1 : 0);
    if (sources == 0)
        return gvm_cli_missing(k_tool, "--from",
                               explain ? "--from X,Y --to X,Y or --random N --km MIN:MAX"
                                       : "--pairs FILE, --from X,Y --to X,Y or --random N");
    // Names --from when it is one of the clashing sources. Without it, the clash can only be
    // --random with --pairs, so --pairs is named.
    if (sources > 1)
        return gvm_cli_bad(k_tool, from ? "--from" : "--pairs", nullptr,
                           "one source of pairs: --pairs, --from/--to or --random");
    if (explain) {
        // Picks the first option given that only batch routing uses, or nullptr when there is
        // none. Of several, only the first in this order is reported. A new batch option belongs
        // in this chain, or --explain would ignore it silently.
        const char* batch_only = !b.pairs_file.empty()        ? "--pairs"
                                 : !b.save_pairs_file.empty() ? "--save-pairs"
                                 : !b.save_file.empty()       ? "--save"
                                 : !b.drive_file.empty()      ? "--drive"
                                 : b.oracle                   ? "--oracle"
                                                              : nullptr;
        if (batch_only) return gvm_cli_bad(k_tool, batch_only, nullptr, "not with --explain");
        // The loop accepts up to 100000 for --random. The lower limit has to wait until here,
        // since --explain may come after --random on the command line.
        if (o.count > 1000)
            return gvm_cli_bad(k_tool, "--random", std::to_string(o.count).c_str(),
                               "--explain takes at most 1000 pairs");
    }
    if (!explain) {
        const bool random = o.random;
        // A single leg becomes a list of one pair. Its via points come from guide, where the loop
        // collects them for both batch and guidance.
        if (from) {
            routeplan_pair p;
            p.start_x = o.leg.start_x;
            p.start_y = o.leg.start_y;
            p.dest_x = o.leg.dest_x;
            p.dest_y = o.leg.dest_y;
            p.vias = guide.vias;
            b.pairs.push_back(p);
        }
        b.map = o.map;
        // Set to 0 without --random, so that a default left in o.count does not ask for random
        // pairs.
        b.random = random ? o.count : 0;
        b.min_km = o.min_km;
        b.max_km = o.max_km;
        b.seed = o.seed;
        b.route_option = o.route_option;
        if (buffer_given) b.buffer_mb = o.buffer_mb;
        return routeplan_batch(b, std::cout, std::cerr);
    }
    // Any nonzero result becomes exit code 1. Explain takes o directly, so its buffer size needs
    // no copying.
    return routeplan_explain(o, std::cout) == 0 ? 0 : 1;
}
