// navi-route: the route planner on a map data set, from the command line.
//
//   navi-route --map DIR --explain --from X,Y --to X,Y
//   navi-route --map DIR --explain --random N --km MIN:MAX [--seed S]
//   navi-route --map DIR (--pairs FILE | --from X,Y --to X,Y
//                         | --random N --km MIN:MAX [--seed S] [--save-pairs FILE])
//              [--oracle] [--save FILE]
//   options: --option FLAGS (route option, default 1), --buffer-mb N (default 16
//   with --explain, 4 when routing)
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/cli_number.h"
#include "tools/routeplan/lib/route_batch.h"
#include "tools/routeplan/lib/route_explain.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: navi-route --map DIR --explain (--from X,Y --to X,Y | --random N --km MIN:MAX [--seed S])\n"
                 "       navi-route --map DIR (--pairs FILE | --from X,Y --to X,Y\n"
                 "                             | --random N --km MIN:MAX [--seed S] [--save-pairs FILE])\n"
                 "                  [--oracle] [--save FILE]\n"
                 "                  [--option FLAGS] [--buffer-mb N]\n"
                 "  --explain  set each leg up without searching: distance, top level, stage windows,\n"
                 "             start and destination sets, transfer candidates\n"
                 "  --pairs    lines X1 Y1 X2 Y2 [VX VY ...] in map units, via points between, # comments\n"
                 "  --oracle   compare each route with the cheapest on the planner's weighting\n"
                 "  --save     write the route of the last pair routed\n");
}

bool pair_of(const char* text, char sep, long long lo, long long hi, int32_t* a, int32_t* b) {
    const char* mid = std::strchr(text, sep);
    if (!mid) return false;
    const std::string first(text, mid);
    long long x = 0, y = 0;
    if (!gvm_cli_number(first.c_str(), lo, hi, x) || !gvm_cli_number(mid + 1, lo, hi, y)) return false;
    *a = static_cast<int32_t>(x);
    *b = static_cast<int32_t>(y);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    routeplan_options o;
    routeplan_batch_options b;
    bool explain = false, from = false, to = false, buffer_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has = i + 1 < argc;
        long long v = 0;
        if (a == "--explain") {
            explain = true;
        } else if (a == "--map" && has) {
            o.map = argv[++i];
        } else if (a == "--from" && has &&
                   pair_of(argv[i + 1], ',', INT32_MIN, INT32_MAX, &o.leg.start_x, &o.leg.start_y)) {
            from = true;
            ++i;
        } else if (a == "--to" && has &&
                   pair_of(argv[i + 1], ',', INT32_MIN, INT32_MAX, &o.leg.dest_x, &o.leg.dest_y)) {
            to = true;
            ++i;
        } else if (a == "--random" && has && gvm_cli_number(argv[i + 1], 1, 100000, v)) {
            o.random = true;
            o.count = static_cast<int32_t>(v);
            ++i;
        } else if (a == "--km" && has && pair_of(argv[i + 1], ':', 0, 100000, &o.min_km, &o.max_km) &&
                   o.min_km <= o.max_km) {
            ++i;
        } else if (a == "--seed" && has && gvm_cli_number(argv[i + 1], 0, UINT32_MAX, v)) {
            o.seed = static_cast<uint32_t>(v);
            ++i;
        } else if (a == "--option" && has && gvm_cli_number(argv[i + 1], 0, 63, v)) {
            o.route_option = static_cast<uint32_t>(v);
            ++i;
        } else if (a == "--buffer-mb" && has && gvm_cli_number(argv[i + 1], 1, 1024, v)) {
            o.buffer_mb = static_cast<uint32_t>(v);
            buffer_given = true;
            ++i;
        } else if (a == "--pairs" && has) {
            b.pairs_file = argv[++i];
        } else if (a == "--save-pairs" && has) {
            b.save_pairs_file = argv[++i];
        } else if (a == "--save" && has) {
            b.save_file = argv[++i];
        } else if (a == "--oracle") {
            b.oracle = true;
        } else {
            usage();
            return 2;
        }
    }
    if (!explain) {
        const bool random = o.random && o.max_km > 0;
        const int sources = (random ? 1 : 0) + (b.pairs_file.empty() ? 0 : 1) + (from || to ? 1 : 0);
        if (o.map.empty() || sources != 1 || from != to) {
            usage();
            return 2;
        }
        if (from) {
            routeplan_pair p;
            p.start_x = o.leg.start_x;
            p.start_y = o.leg.start_y;
            p.dest_x = o.leg.dest_x;
            p.dest_y = o.leg.dest_y;
            b.pairs.push_back(p);
        }
        b.map = o.map;
        b.random = random ? o.count : 0;
        b.min_km = o.min_km;
        b.max_km = o.max_km;
        b.seed = o.seed;
        b.route_option = o.route_option;
        if (buffer_given) b.buffer_mb = o.buffer_mb;
        return routeplan_batch(b, std::cout, std::cerr);
    }
    if (o.map.empty() || o.count > 1000 || (o.random ? o.max_km == 0 : !(from && to))) {
        usage();
        return 2;
    }
    return routeplan_explain(o, std::cout) == 0 ? 0 : 1;
}
