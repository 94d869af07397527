/*
 * Routes a list of start, via and destination points on one map data set and reports each result,
 * then a summary. Pairs come from the options, a text file and a seeded random choice, in that
 * order. routeplan_batch opens the map, ties the route state to a context and passes each pair to
 * batch_run, whose route step fills a pair_result for the print and summary steps. An optional
 * oracle gives the best cost to compare with. Saving a route or its drive reads the planner's
 * current route, so both happen before the next pair is routed.
 */
#include "tools/routeplan/lib/route_batch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/landmarks.h"
#include "engine/nav/route/level_search.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "tools/cli_file.h"
#include "tools/routeplan/lib/route_explain.h"
#include "tools/routeplan/lib/route_oracle.h"
#include "tools/trackbuild/lib/line_reader.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The cost of every leg, as each leg's search ends (progress code 4).
gvm_rp_state* g_costed = nullptr;
// Sum for the pair being routed. The progress hook has no context argument, so this and g_costed
// are file-wide, and only one batch can route at a time.
uint64_t g_leg_costs = 0;
void add_leg_cost(int32_t code) {
    if (code == 4 && g_costed) g_leg_costs += g_costed->planner_value;
}

double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

// One whole number of the i32 range.
bool number(const std::string& word, int32_t* out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    // Refuses a word with no digits, one with anything after them ("12a"), and values outside 32
    // bits: 3000000000 parses as a long long but is above 2147483647. The output is left alone on
    // failure.
    if (errno != 0 || end == word.c_str() || *end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Everything kept of one pair after the planner's state has moved on to the next. The cost is the
// planner's own sum, while recost is the same route priced by the oracle, and only recost is
// compared with oracle_cost.
struct pair_result {
    int32_t code = 0;
    uint64_t length = 0, cost = 0, tenths = 0;  // length: metres driven
    uint64_t link_length = 0;                   // the items' whole links, as the oracle counts
    uint32_t levels = 0;                        // bit per level
    double ms = 0;
    bool oracle_connected = false;
    uint64_t oracle_cost = 0, oracle_length = 0, recost = 0;
    bool recost_connected = false;
    double oracle_ms = 0;
    gvm_rp_run_totals totals{};
};

// Lists the set bits 1 to 5: a mask of 20 (bits 2 and 4) gives "2,4". No such bit gives "-".
std::string levels_text(uint32_t bits) {
    std::string s;
    for (int32_t l = 1; l <= 5; ++l)
        if (bits & (1u << l)) s += (s.empty() ? "" : ",") + std::to_string(l);
    return s.empty() ? "-" : s;
}

std::string limits_text(const gvm_rp_run_totals& t) {
    std::ostringstream s;
    const gvm_rp_stage_stats& a = t.stats;
    if (a.refused_limit) s << " parcel-limit " << a.refused_limit;
    if (a.refused_memory) s << " arena " << a.refused_memory;
    if (a.heap_dropped) s << " heap " << a.heap_dropped;
    if (a.set_full) s << " endpoint-set " << a.set_full;
    if (t.items_full) s << " items " << t.items_full;
    // Without a counter above 0 the whole section is left out, so an undisturbed route's line
    // stays short.
    if (s.str().empty()) return "";
    std::string stages;
    for (uint32_t st = 0; st < GVM_STAGE_COUNT; ++st)
        if (t.limit_stages & (1u << st)) stages += (stages.empty() ? "" : ",") + std::to_string(st);
    return " | limits" + s.str() + " in stages " + stages;
}

std::string failed_text(const gvm_rp_run_totals& t) {
    std::string stages;
    for (uint32_t st = 0; st < GVM_STAGE_COUNT; ++st)
        if (t.failed_stages & (1u << st)) stages += (stages.empty() ? "" : ",") + std::to_string(st);
    return stages.empty() ? "" : " | failed stages " + stages;
}

// The nearest-rank percentile, a value from the list and not an interpolation. For ten values,
// 0.95 gives ceil(9.5) - 1 = 9, the largest, and 0.5 gives index 4, the fifth smallest. The list
// is taken by value, so sorting leaves the caller's order alone.
double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto at = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(at, v.size() - 1)];
}

// The planner's landmark table, made as the map is opened: what it holds
// and how long it took.
void prepare_landmarks(gvm_app_context* ctx, uint32_t option, std::ostream& err) {
    int32_t x = 0, y = 0;
    gvm_mdb_default_position(&x, &y);
    const auto t0 = clock_type::now();
    const int32_t r = gvm_rp_prepare_landmarks(ctx, option, x, y);
    const double ms = ms_since(t0);
    const gvm_rp_landmark_info info = gvm_rp_landmark_state(ctx);
    err << std::fixed << std::setprecision(1);
    // A missing table is only reported: the function returns nothing and the batch goes on to
    // route without it.
    if (r == 0)
        err << "navi-route: landmarks " << info.landmarks << " over " << info.nodes << " level-2 nodes in "
            << info.parcels << " parcels, " << info.bytes / 1024 << " KB, made in " << ms << " ms" << std::endl;
    else
        err << "navi-route: no landmark table (" << ms << " ms): the level-2 searches use the straight-line estimate"
            << std::endl;
}

// Holds what the context points to. The context stores the addresses of request and block, so the
// object has to stay in place while the planner is in use, and the options and output stream must
// outlive it.
struct batch_run {
    const routeplan_batch_options& o;
    std::ostream& out;
    gvm_app_context ctx{};
    gvm_route_request request{};
    std::vector<uint64_t> block;
    std::unique_ptr<route_oracle> oracle;
    // Kept apart from oracle because the mere presence of oracle switches on the comparison in
    // route, print and summary, which a drive file alone should not do.
    std::unique_ptr<route_oracle> drive_oracle;  // --drive without --oracle

    // Runs the planner on one pair, reads its result out of the state, then has the oracle solve
    // and re-cost the same legs if there is one. The route itself stays in the state afterwards
    // for save_route and write_drive.
    pair_result route(const routeplan_pair& pr) {
        pair_result r;
        gvm_rp_state& st = *gvm_rp_state_of(&ctx);
        request = {};
        request.start_x = pr.start_x;
        request.start_y = pr.start_y;
        std::vector<std::pair<int32_t, int32_t>> points = pr.vias;
        // The destination goes in as the last point, after the vias, so each point ends one leg.
        points.emplace_back(pr.dest_x, pr.dest_y);
        request.point_count = static_cast<int16_t>(points.size());
        for (size_t i = 0; i < points.size(); ++i) request.points[i] = {points[i].first, points[i].second};
        request.route_option = o.route_option;
        request.times_three = o.route_option == GVM_ROUTE_OPTION_TIME ? 1 : 0;
        // Cleared per pair, so the limits and failures copied below belong to this pair alone.
        st.planner.totals = {};
        g_costed = &st;
        g_leg_costs = 0;
        // Installed only around the calculation: it has to be in place before the first leg ends,
        // and is taken out before g_costed becomes null.
        st.planner_hooks[GVM_RP_HOOK_PROGRESS] = reinterpret_cast<void*>(&add_leg_cost);
        const auto t0 = clock_type::now();
        r.code = gvm_rp_calculate_route(&request);
        r.ms = ms_since(t0);
        st.planner_hooks[GVM_RP_HOOK_PROGRESS] = nullptr;
        g_costed = nullptr;
        r.totals = st.planner.totals;
        const bool routed = r.code == 0 && gvm_rp_route_present(st);
        // Leg l runs from ends[l] to ends[l + 1]. With one via there are three entries and two
        // legs.
        std::vector<std::pair<int32_t, int32_t>> ends{{pr.start_x, pr.start_y}};
        ends.insert(ends.end(), points.begin(), points.end());
        if (routed) {
            r.cost = g_leg_costs;
            for (uint32_t l = 0; l < st.view.header.leg_count; ++l) {
                const gvm_rp_leg& leg = st.view.header.legs[l];
                const gvm_rp_item* it = gvm_rp_leg_items(st, l);
                const uint32_t n = gvm_rp_leg_item_count(leg);
                for (uint32_t k = 0; it && k < n; ++k) {
                    r.link_length += gvm_rp_item_length(it[k]);
                    r.tenths += gvm_rp_item_time(it[k]);
                    // The mask keeps the shift between 0 and 7, so it stays inside the 32-bit set.
                    r.levels |= 1u << (gvm_rp_item_level(it[k]) & 7);
                }
                // Taken from the leg and not from the items, whose whole links are summed above.
                // Those can differ, so the two lengths are kept separately.
                r.length += gvm_rp_leg_driven_metres(st, leg);
            }
        }
        // Without an oracle both connected flags stay false, which the summary's counts and ratios
        // rely on.
        if (!oracle) return r;
        // The oracle on each leg; the route's legs re-costed on its weighting.
        r.oracle_connected = true;
        // Starts false for an unrouted pair, so its recost of 0 is not taken for a real cost.
        r.recost_connected = routed;
        const auto t1 = clock_type::now();
        for (size_t l = 0; l + 1 < ends.size(); ++l) {
            const route_oracle_result best = oracle->shortest(ends[l].first, ends[l].second, ends[l + 1].first,
                                                              ends[l + 1].second, o.route_option, 0);
            // One leg without a connection marks the whole pair as unconnected; its sums then
            // cover only part of the way and are not printed.
            r.oracle_connected = r.oracle_connected && best.connected;
            r.oracle_cost += best.cost;
            r.oracle_length += best.length;
        }
        r.oracle_ms = ms_since(t1);
        if (routed) {
            for (uint32_t l = 0; l < st.view.header.leg_count && l + 1 < ends.size(); ++l) {
                const gvm_rp_item* it = gvm_rp_leg_items(st, l);
                const auto n = static_cast<int32_t>(gvm_rp_leg_item_count(st.view.header.legs[l]));
                // Prices the planner's items on the oracle's weighting, so that the ratio compares
                // two routes by one measure.
                const route_oracle_result mine = oracle->recost_from(
                    it, n, o.route_option, ends[l].first, ends[l].second, ends[l + 1].first, ends[l + 1].second);
                r.recost_connected = r.recost_connected && mine.connected;
                r.recost += mine.cost;
            }
        }
        return r;
    }

    void print(int32_t n, const routeplan_pair& pr, const pair_result& r) {
        out << "pair " << n << ": " << pr.start_x << " " << pr.start_y << " -> " << pr.dest_x << " " << pr.dest_y;
        if (!pr.vias.empty()) out << " via " << pr.vias.size();
        out << std::fixed << std::setprecision(1);
        // The time is summed in tenths and cut to whole seconds: 1239 prints as 123 s.
        if (r.code == 0)
            out << " | length " << r.length << " m cost " << r.cost << " time " << r.tenths / 10 << " s levels "
                << levels_text(r.levels);
        out << " | " << r.ms << " ms | result " << r.code;
        if (r.code != 0) out << " (" << gvm_rp_result_name(r.code) << ")";
        if (oracle) {
            out << std::setprecision(3);
            if (!r.oracle_connected)
                out << " | oracle none";
            else
                out << " | oracle cost " << r.oracle_cost << " length " << r.oracle_length;
            // The cost has to be above 0 because it is the divisor. A recost of 1050 against 1000
            // prints as 1.050. The length ratio uses at least 1 as its divisor for the same
            // reason.
            if (r.code == 0 && r.oracle_connected && r.recost_connected && r.oracle_cost > 0)
                out << " ratio " << static_cast<double>(r.recost) / static_cast<double>(r.oracle_cost)
                    << " length-ratio "
                    << static_cast<double>(r.link_length) / static_cast<double>(std::max<uint64_t>(r.oracle_length, 1));
            else if (r.code == 0 && r.oracle_connected && !r.recost_connected)
                out << " ratio - (the items are no drivable route on level 1)";
        }
        // Limits are shown for routed pairs too, since a search can meet one and still find a
        // route; failed stages only with a failure.
        out << limits_text(r.totals) << (r.code != 0 ? failed_text(r.totals) : "") << "\n";
    }

    void summary(const std::vector<pair_result>& rs) {
        int32_t routed = 0, oracle_connects = 0;
        // A map, so the codes are listed in ascending order.
        std::map<int32_t, std::pair<int32_t, int32_t>> unrouted;  // code -> count, oracle connects
        std::vector<double> ms, ratios;
        double planner_ms = 0, oracle_ms = 0;
        gvm_rp_run_totals limits{};
        for (const pair_result& r : rs) {
            if (r.code == 0) {
                ++routed;
                ms.push_back(r.ms);
            } else {
                auto& u = unrouted[r.code];
                ++u.first;
                if (r.oracle_connected) ++u.second;
            }
            if (r.oracle_connected) ++oracle_connects;
            // The totals take in every pair, routed or not, whereas the median and percentiles use
            // only routed ones.
            planner_ms += r.ms;
            oracle_ms += r.oracle_ms;
            // The same test as in print, so the shares cover exactly the pairs that had a ratio on
            // their line.
            if (r.code == 0 && r.oracle_connected && r.recost_connected && r.oracle_cost > 0)
                ratios.push_back(static_cast<double>(r.recost) / static_cast<double>(r.oracle_cost));
            limits.stats.refused_limit += r.totals.stats.refused_limit;
            limits.stats.refused_memory += r.totals.stats.refused_memory;
            limits.stats.heap_dropped += r.totals.stats.heap_dropped;
            limits.stats.set_full += r.totals.stats.set_full;
            // High-water marks take the maximum over the pairs; the counters around them are added
            // up.
            limits.stats.heap_high = std::max(limits.stats.heap_high, r.totals.stats.heap_high);
            limits.stats.arena_high = std::max(limits.stats.arena_high, r.totals.stats.arena_high);
            limits.items_full += r.totals.items_full;
            limits.limit_stages |= r.totals.limit_stages;
        }
        out << std::fixed << std::setprecision(0);
        out << "routed " << routed << "/" << rs.size();
        if (oracle) out << " (oracle " << oracle_connects << ")";
        out << " ms median " << percentile(ms, 0.5) << " p95 " << percentile(ms, 0.95) << " max "
            << percentile(ms, 1.0);
        if (oracle && !ratios.empty()) {
            // The percentage of ratios at or under a limit: three of four gives 75. The small
            // margin lets a ratio that should equal the limit count in spite of floating-point
            // rounding. Pairs without a ratio are not in the divisor.
            const auto share = [&](double limit) {
                return 100.0 *
                       static_cast<double>(
                           std::count_if(ratios.begin(), ratios.end(), [&](double x) { return x <= limit + 1e-9; })) /
                       static_cast<double>(ratios.size());
            };
            out << std::setprecision(1) << " | ratio <=1.00 " << share(1.0) << "% <=1.01 " << share(1.01) << "% <=1.03 "
                << share(1.03) << "% <=1.10 " << share(1.10) << "% max " << std::setprecision(3)
                << *std::max_element(ratios.begin(), ratios.end());
            // Planner time over oracle time for the whole batch, so 0.10 means the planner took a
            // tenth as long. A zero oracle time prints 0.00 instead of dividing.
            out << std::setprecision(2) << " | time/oracle " << (oracle_ms > 0 ? planner_ms / oracle_ms : 0.0);
        }
        out << "\n";
        if (!unrouted.empty()) {
            out << "unrouted:";
            for (const auto& [code, n] : unrouted) {
                out << " code " << code << " (" << gvm_rp_result_name(code) << ") " << n.first;
                if (oracle) out << " (oracle connects " << n.second << ")";
            }
            out << "\n";
        }
        out << "limits met: parcel-limit " << limits.stats.refused_limit << " arena " << limits.stats.refused_memory
            << " heap " << limits.stats.heap_dropped << " endpoint-set " << limits.stats.set_full << " items "
            << limits.items_full << "; heap high " << limits.stats.heap_high << " arena high "
            << limits.stats.arena_high << " of " << gvm_rp_arena_size_for(ctx.map_data_size) << " bytes\n";
    }
};

int32_t save_route(gvm_app_context* ctx, const std::string& file, std::ostream& err) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        err << "navi-route: cannot write " << file << "\n";
        return 1;
    }
    uint32_t written = 0;
    const int32_t r = gvm_rp_save_route(ctx, 1, f, 0, &written);
    // Closed before either result is looked at, so the file is closed on failure as well. The
    // close counts as part of the writing, because buffered data may reach the disk only then.
    const bool closed = std::fclose(f) == 0;
    if (r != 0 || !closed) {
        err << "navi-route: writing " << file << " failed (" << r << ")\n";
        return 1;
    }
    return 0;
}

// The track description of a drive along the routed legs (navi-trackbuild
// track): every level-1 link from the one the start is tied to up to the
// destination's, its shape points in travel order, at 40 km/h with a
// receiver error of 7 m per axis drifting over 30 s (seed 1; a run changes
// the seed line for others).
int32_t write_drive(gvm_app_context* ctx, const route_oracle& oracle, const routeplan_pair& pr, const std::string& file,
                    std::ostream& err) {
    gvm_rp_state& st = *gvm_rp_state_of(ctx);
    // The same list of leg ends as in route: start, vias, destination.
    std::vector<std::pair<int32_t, int32_t>> ends{{pr.start_x, pr.start_y}};
    ends.insert(ends.end(), pr.vias.begin(), pr.vias.end());
    ends.emplace_back(pr.dest_x, pr.dest_y);
    std::vector<std::pair<int32_t, int32_t>> points;
    // Room for 4096 points, two numbers each, reused for every link.
    std::vector<int32_t> shape(2 * 4096);
    for (uint32_t l = 0; l < st.view.header.leg_count && l + 1 < ends.size(); ++l) {
        const auto links = oracle.driven_links(gvm_rp_leg_items(st, l),
                                               static_cast<int32_t>(gvm_rp_leg_item_count(st.view.header.legs[l])),
                                               ends[l].first, ends[l].second, ends[l + 1].first, ends[l + 1].second);
        // Nothing has been opened yet at this point, so giving up leaves an earlier file of that
        // name as it was.
        if (links.empty()) {
            err << "navi-route: the route's links cannot be driven; " << file << " not written\n";
            return 1;
        }
        for (const route_oracle_link& k : links) {
            // Passes the room in the buffer, in points, and then takes the returned count. Fewer
            // than two points make no line, and more than 4096 would run past the buffer in the
            // loop below.
            int32_t count = 4096;
            count = gvm_mdb_road_shape(k.parcel, k.link, &count, shape.data());
            if (count < 2 || count > 4096) {
                err << "navi-route: no shape for link " << k.link << " of parcel " << k.parcel << "\n";
                return 1;
            }
            std::vector<std::pair<int32_t, int32_t>> pts;
            for (int32_t i = 0; i < count; ++i) pts.emplace_back(shape[2 * i], shape[2 * i + 1]);
            // Shape points sit within a unit or two of the nodes (parcel offsets).
            const auto apart = [](std::pair<int32_t, int32_t> a, std::pair<int32_t, int32_t> b) {
                // The sum of both axis distances, enough to tell which end is nearer. Widened to
                // 64 bits because the difference of two 32-bit coordinates may not fit in 32.
                return std::llabs(int64_t{a.first} - b.first) + std::llabs(int64_t{a.second} - b.second);
            };
            // Puts the shape in travel order by the end nearer the node where the link is entered.
            // Entering at (100, 100) with a first point (500, 100) and a last point (101, 100),
            // the distances are 400 and 1, so the points are reversed. A tie keeps the stored
            // order.
            if (apart(pts.back(), k.enter) < apart(pts.front(), k.enter)) std::reverse(pts.begin(), pts.end());
            // Links that follow each other can share their meeting point, so a point equal to the
            // last one kept is dropped. Points a unit apart both stay.
            for (const auto& p : pts)
                if (points.empty() || points.back() != p) points.push_back(p);
        }
    }
    std::ofstream f(file);
    f << "# a drive along the route from " << pr.start_x << " " << pr.start_y << " to " << pr.dest_x << " " << pr.dest_y
      << "\nseed 1\nnoise 7\nnoise-time 30\nspeed 40 1\n";
    for (const auto& [x, y] : points) f << "point " << x << " " << y << "\n";
    if (!f) {
        err << "navi-route: cannot write " << file << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

bool routeplan_parse_pairs(const std::string& text, std::vector<routeplan_pair>* pairs, int32_t* bad_line,
                           std::string* reason) {
    // Adds each good line to pairs and stops at the first bad one; pairs from earlier lines stay
    // in the list. The three outputs may be null.
    std::istringstream in(text);
    std::string line;
    int32_t number_of_line = 0;
    while (std::getline(in, line)) {
        ++number_of_line;
        const size_t hash = line.find('#');
        // A '#' starts a comment anywhere in the line, so numbers before it still count.
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<int32_t> v;
        std::string w;
        bool ok = true;
        while (words >> w) {
            int32_t x = 0;
            if (!number(w, &x)) {
                ok = false;
                if (reason) *reason = tb_quote(w) + " is not a whole number of map units";
                break;
            }
            v.push_back(x);
        }
        // Blank and comment-only lines are skipped, yet they were counted above, so a reported
        // line number matches the file.
        if (ok && v.empty()) continue;
        if (ok && (v.size() < 4 || v.size() % 2 != 0)) {
            ok = false;
            if (reason) *reason = "wants X1 Y1 [VX VY ...] X2 Y2: the start, via points, the destination";
        } else if (ok && v.size() > 8) {
            ok = false;
            if (reason) *reason = "at most two via points";
        }
        if (!ok) {
            if (bad_line) *bad_line = number_of_line;
            return false;
        }
        routeplan_pair p;
        p.start_x = v[0];
        p.start_y = v[1];
        // Stops short of the last two numbers, which are the destination. Eight numbers give vias
        // at 2 and 4; four numbers give none.
        for (size_t i = 2; i + 2 < v.size(); i += 2) p.vias.emplace_back(v[i], v[i + 1]);
        p.dest_x = v[v.size() - 2];
        p.dest_y = v[v.size() - 1];
        if (pairs) pairs->push_back(p);
    }
    return true;
}

// Returns 2 for a pairs file that cannot be read or parsed, 1 for a failure with the map, the
// planner, the choice of pairs or an output file, and 0 otherwise. A pair that finds no route does
// not by itself change the result.
int32_t routeplan_batch(const routeplan_batch_options& o, std::ostream& out, std::ostream& err) {
    std::vector<routeplan_pair> pairs = o.pairs;
    if (!o.pairs_file.empty()) {
        std::string text;
        if (const std::string problem = gvm_cli_file_problem(o.pairs_file, &text); !problem.empty()) {
            err << o.pairs_file << ": " << problem << "\n";
            return 2;
        }
        int32_t bad = 0;
        std::string reason;
        if (!routeplan_parse_pairs(text, &pairs, &bad, &reason)) {
            err << "navi-route: " << o.pairs_file << " line " << bad << ": " << reason << "\n";
            return 2;
        }
    }
    const size_t buffer_size = gvm_mdb_fixed_size() + (size_t{o.buffer_mb} << 20);
    // Held as 64-bit words for alignment. Dividing by 8 rounds down, and the two extra words more
    // than make up for it.
    std::vector<uint64_t> buffer(buffer_size / 8 + 2);
    gvm_mdb_context mctx{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, o.map.c_str()};
    if (const int32_t r = gvm_mdb_open(&mctx); r != 0) {
        err << "navi-route: cannot open the map data set in " << o.map << " (" << r << ")\n";
        // Called on the failure path too, before the vector behind the buffer goes away.
        gvm_mdb_release_buffer();
        return 1;
    }
    batch_run run{o, out, {}, {}, {}, nullptr, nullptr};
    run.block.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
    run.ctx.route_state = run.block.data();
    // These point into run itself and its block, so run must not be copied or moved from here on.
    run.ctx.route_request = &run.request;
    run.ctx.map_data = reinterpret_cast<uint8_t*>(buffer.data());
    // Only the megabytes asked for, without the fixed part, capped to fit the 32-bit field: 4096
    // MB is 4294967296 bytes and becomes 4294967295.
    run.ctx.map_data_size = static_cast<uint32_t>(std::min<size_t>(size_t{o.buffer_mb} << 20, UINT32_MAX));
    gvm_sys_set_app_context(&run.ctx);
    // From here on errors set this and fall through instead of returning, so that the releases at
    // the end are reached.
    int32_t result = 0;
    if (gvm_rp_init(&run.ctx) != 0) {
        err << "navi-route: no memory for the route state\n";
        result = 1;
    }
    if (result == 0) prepare_landmarks(&run.ctx, o.route_option, err);
    if (result == 0 && o.random > 0) {
        // Seeded from the options, so the generator gives the same sequence for the same seed.
        std::mt19937 rng(o.seed);
        const auto t0 = clock_type::now();
        err << "navi-route: choosing " << o.random << " pairs of " << o.min_km << " to " << o.max_km << " km"
            << std::endl;
        // Pairs on the largest connected part of the network: the oracle's
        // parts, kept for its routes when it is asked for.
        run.oracle = std::make_unique<route_oracle>(&run.ctx);
        // Borrows the oracle by raw pointer. The picker ends with this block, before the oracle
        // may be dropped below.
        routeplan_leg_picker picker(rng, o.min_km, o.max_km, &err, run.oracle.get());
        for (int32_t i = 0; i < o.random; ++i) {
            routeplan_leg leg;
            // One failed pick gives up the batch: the pairs already chosen are not routed.
            if (!picker.next(&leg)) {
                err << "navi-route: no pair of " << o.min_km << " to " << o.max_km << " km with roads at both ends\n";
                result = 1;
                break;
            }
            routeplan_pair p;
            p.start_x = leg.start_x;
            p.start_y = leg.start_y;
            p.dest_x = leg.dest_x;
            p.dest_y = leg.dest_y;
            pairs.push_back(p);
        }
        if (result == 0)
            err << "navi-route: " << pairs.size() << " pairs chosen in " << std::fixed << std::setprecision(1)
                << ms_since(t0) / 1000.0 << " s; routing them" << std::endl;
        if (result == 0 && !o.save_pairs_file.empty()) {
            std::ofstream f(o.save_pairs_file);
            // The heading starts with '#', which routeplan_parse_pairs drops, and the lines below
            // it have the form that function reads.
            f << "# navi-route --random " << o.random << " --km " << o.min_km << ":" << o.max_km << " --seed " << o.seed
              << "\n";
            for (const routeplan_pair& p : pairs)
                f << p.start_x << " " << p.start_y << " " << p.dest_x << " " << p.dest_y << "\n";
            if (!f) {
                err << "navi-route: cannot write " << o.save_pairs_file << "\n";
                result = 1;
            }
        }
    }
    if (result == 0) {
        // An oracle made only for choosing pairs is dropped here, or its comparison would appear
        // unasked; one that is wanted is reused instead of being built twice.
        if (!o.oracle)
            run.oracle.reset();
        else if (!run.oracle)
            run.oracle = std::make_unique<route_oracle>(&run.ctx);
        std::vector<pair_result> results;
        std::vector<gvm_rp_item> saved_items;
        bool have_saved = false, have_driven = false;
        for (size_t i = 0; i < pairs.size(); ++i) {
            results.push_back(run.route(pairs[i]));
            run.print(static_cast<int32_t>(i + 1), pairs[i], results.back());
            // Each routed pair writes to the same file name, so after the batch it holds the last
            // routed one. The drive file works the same way.
            if (!o.save_file.empty() && results.back().code == 0) {
                if (save_route(&run.ctx, o.save_file, err) != 0) {
                    result = 1;
                    break;
                }
                have_saved = true;
            }
            if (!o.drive_file.empty() && results.back().code == 0) {
                // Built at the first routed pair that needs it and kept for the rest.
                if (!run.oracle) run.drive_oracle = std::make_unique<route_oracle>(&run.ctx);
                if (write_drive(&run.ctx, run.oracle ? *run.oracle : *run.drive_oracle, pairs[i], o.drive_file, err) !=
                    0) {
                    result = 1;
                    break;
                }
                have_driven = true;
            }
        }
        // Left out after an error, when the results cover only part of the pairs.
        if (result == 0) run.summary(results);
        // An output file was asked for but no pair produced one, so this counts as a failure even
        // though the batch itself ran through.
        if (result == 0 && !o.save_file.empty() && !have_saved) {
            err << "navi-route: no pair was routed; " << o.save_file << " not written\n";
            result = 1;
        }
        if (result == 0 && !o.drive_file.empty() && !have_driven) {
            err << "navi-route: no pair was routed; " << o.drive_file << " not written\n";
            result = 1;
        }
    }
    // The oracles were built on the context, so they go before the route state and the map buffer
    // under it.
    run.oracle.reset();
    run.drive_oracle.reset();
    gvm_rp_release(&run.ctx);
    // run is local to this function, and the application context pointer would otherwise outlive
    // it.
    gvm_sys_set_app_context(nullptr);
    gvm_mdb_release_buffer();
    return result;
}
