/*
 * Prints how the route planner sets up a leg: its distance and plan level, the search window of
 * each stage, the endpoints at both ends and the candidates for the higher levels.
 * routeplan_explain opens the map data set, publishes an application context around its own
 * buffers and explains either the given leg or a number of random ones. explain_leg works in the
 * planner's own state, where each step needs the one before: the leg, then its endpoints, then the
 * candidate sets. The two ways of drawing random legs look for roads in the map, so a data set
 * must be open before they are used.
 */
#include "tools/routeplan/lib/route_explain.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/leg_endpoints.h"
#include "engine/nav/route/link_cost.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_state.h"
#include "engine/nav/route/search_storage.h"
#include "tools/routeplan/lib/route_oracle.h"

namespace {

// The stages of each level plan, in the order they run.
const std::vector<uint32_t>& plan_stages(int32_t level) {
    // Any level other than 4 or 5 gets the shortest list. The lists are static, so the returned
    // reference stays valid.
    static const std::vector<uint32_t> l2 = {7, 8, 0, 9}, l4 = {7, 8, 3, 1, 4}, l5 = {7, 8, 3, 5, 2, 6, 4};
    return level == 5 ? l5 : (level == 4 ? l4 : l2);
}

// Only the result code matters here: 0 means a road was found within the radius, and the link and
// parcel are dropped.
bool has_road(int32_t x, int32_t y) {
    int16_t link = 0;
    uint32_t parcel = 0;
    return gvm_mdb_nearest_road_stepped(1, x, y, GVM_RP_NEAREST_ROAD_RADIUS, &link, &parcel) == 0;
}

// The factor table starts at the equator: a map in the south measures with
// its mirror latitude.
int32_t mirrored(int32_t y) { return y < 0 ? -std::max(y, -INT32_MAX) : y; }

}  // namespace

// Draws a start, a direction and a length at random and throws the leg away unless it fits. After
// 200000 misses it returns false and leaves *leg untouched.
bool routeplan_pick_leg(std::mt19937& rng, int32_t min_km, int32_t max_km, routeplan_leg* leg) {
    int32_t cx = 0, cy = 0;
    gvm_mdb_default_position(&cx, &cy);
    double mx = 1, my = 1;
    gvm_geo_latitude_factors(cx, mirrored(cy), &mx, &my);
    // Starts within half the longest leg of the map's centre, so that the
    // far end can still land on the map; where roads are sparse there, the
    // reach doubles every 20000 tries up to about 750 km.
    const double base_x = max_km * 500.0 / mx, base_y = max_km * 500.0 / my;
    // Caps the growth so that half the longest leg times the factor stays at 750 km. For max_km
    // 100 the half is 50 km and the cap 15, so the factors run 1, 2, 4, 8, 15. From 1500 km up the
    // cap is 1 and the reach never grows. The inner max keeps a max_km of 0 from dividing by zero.
    const double most = std::max(1.0, 1500.0 / std::max(max_km, 1));
    std::uniform_real_distribution<double> unit(-1.0, 1.0), angle(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> km(min_km, max_km);
    for (int32_t tries = 0; tries < 200000; ++tries) {
        const double grow = std::min<double>(1 << std::min(tries / 20000, 6), most);
        const double reach_x = base_x * grow, reach_y = base_y * grow;
        const auto sx = static_cast<int32_t>(cx + unit(rng) * reach_x),
                   sy = static_cast<int32_t>(cy + unit(rng) * reach_y);
        const double a = angle(rng), d = km(rng) * 1000.0;
        // Dividing by the factors turns metres into map units. They are those of the map's centre,
        // so away from it the far end lands only roughly d metres off; the ground distance is
        // therefore measured again below.
        const auto tx = static_cast<int32_t>(sx + std::cos(a) * d / mx),
                   ty = static_cast<int32_t>(sy + std::sin(a) * d / my);
        const double ground = gvm_geo_distance_double(sx, sy, tx, ty) / 1000.0;
        // The cheap length test comes first, so the road lookups run only for legs of a fitting
        // length.
        if (ground < min_km || ground > max_km || !has_road(sx, sy) || !has_road(tx, ty)) continue;
        *leg = {sx, sy, tx, ty};
        return true;
    }
    return false;
}

// Only the scale is worked out here; the pool stays empty until next() first needs it. parts is
// kept as a pointer and must outlive the picker.
routeplan_leg_picker::routeplan_leg_picker(std::mt19937& rng, int32_t min_km, int32_t max_km, std::ostream* progress,
                                           const route_oracle* parts)
    : rng_(rng), min_km_(min_km), max_km_(max_km), progress_(progress), parts_(parts) {
    gvm_mdb_default_position(&cx_, &cy_);
    double mx = 1, my = 1;
    gvm_geo_latitude_factors(cx_, mirrored(cy_), &mx, &my);
    // Points within half the longest leg of the map's centre, so that a leg
    // can join two of them; where roads are sparse there, the reach doubles
    // every 2000 misses up to about 750 km.
    base_x_ = max_km * 500.0 / mx;
    base_y_ = max_km * 500.0 / my;
    // The same cap as in routeplan_pick_leg: for max_km 300 it is 5, and 150 km times 5 gives 750
    // km.
    most_ = std::max(1.0, 1500.0 / std::max(max_km, 1));
}

// Adds random points near roads until the pool holds the wanted number. True means that at least
// one point was added, not that the number was reached. searches_ is not reset between calls, so
// the 400000 tries are a budget for the picker's whole life.
bool routeplan_leg_picker::grow(size_t wanted) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    constexpr int64_t k_most_searches = 400000;
    const size_t before = pool_.size();
    while (pool_.size() < wanted && searches_ < k_most_searches) {
        // Only misses widen the reach, and they add up over all calls: 4500 misses give a shift of
        // 2 and a factor of 4, unless most_ is lower.
        const double grow =
            std::min<double>(static_cast<double>(int64_t{1} << std::min<int64_t>(misses_ / 2000, 10)), most_);
        const auto x = static_cast<int32_t>(cx_ + unit(rng_) * base_x_ * grow),
                   y = static_cast<int32_t>(cy_ + unit(rng_) * base_y_ * grow);
        ++searches_;
        if (!has_road(x, y)) {
            ++misses_;
            continue;
        }
        int32_t part = 0;
        if (parts_) {
            const auto [id, links] = parts_->part_of(x, y);
            part = id;
            // The largest part is the largest met so far and may change as the pool grows. Points
            // already stored keep their part id, which is why next() filters the pool anew each
            // round.
            if (links > largest_links_) largest_ = id, largest_links_ = links;
        }
        pool_.push_back({x, y, part});
    }
    if (progress_) {
        *progress_ << "navi-route: " << pool_.size() << " points near roads, of " << searches_ << " tried";
        if (parts_)
            *progress_ << "; "
                       << std::count_if(pool_.begin(), pool_.end(), [&](const point& p) { return p.part == largest_; })
                       << " on the largest connected part (" << largest_links_ << " nodes)";
        *progress_ << std::endl;
    }
    // Partial growth counts as success, so next() goes on with the points it got.
    return pool_.size() > before;
}

// Joins two pool points of the largest part whose distance fits. Points are not used up, so later
// legs may share an end with earlier ones.
bool routeplan_leg_picker::next(routeplan_leg* leg) {
    if (pool_.empty() && !grow(256)) return false;
    std::vector<size_t> fits, usable;
    for (;;) {
        usable.clear();
        for (size_t i = 0; i < pool_.size(); ++i)
            if (pool_[i].part == largest_) usable.push_back(i);
        // An empty list must not get past this test: size() - 1 below would wrap around. The pool
        // doubles from 256 up to 16384 before the search gives up.
        if (usable.empty()) {
            if (pool_.size() >= 16384 || !grow(pool_.size() * 2)) return false;
            continue;
        }
        std::uniform_int_distribution<size_t> any(0, usable.size() - 1);
        // A start is drawn with replacement, so the same one may come up again. After 64 starts
        // without a partner more points are fetched instead.
        for (int32_t attempt = 0; attempt < 64; ++attempt) {
            const point s = pool_[usable[any(rng_)]];
            fits.clear();
            for (const size_t i : usable) {
                const double km = gvm_geo_distance_double(s.x, s.y, pool_[i].x, pool_[i].y) / 1000.0;
                // The coordinate test keeps the start from pairing with itself, or with a point at
                // the same place, when min_km is 0.
                if (km >= min_km_ && km <= max_km_ && (pool_[i].x != s.x || pool_[i].y != s.y)) fits.push_back(i);
            }
            if (fits.empty()) continue;
            const point d = pool_[fits[std::uniform_int_distribution<size_t>(0, fits.size() - 1)(rng_)]];
            *leg = {s.x, s.y, d.x, d.y};
            return true;
        }
        if (pool_.size() >= 16384 || !grow(pool_.size() * 2)) return false;
    }
}

namespace {

// The key a candidate was ranked by: planar distance from the reference
// point, less the class-0 bonus.
int64_t candidate_key(const gvm_rp_endpoint& e, int32_t ref_x, int32_t ref_y) {
    // A block that cannot be opened or a link that is out of range only costs the bonus; the plain
    // distance is then the key. link_ok must come before link(), which reads the entry.
    int64_t key = gvm_geo_planar_distance(ref_x, ref_y, e.x, e.y);
    gvm_road_net_view v;
    if (gvm_rp_open_core_block(e.search_parcel, v) == 0 && v.link_ok(e.candidate_link) &&
        gvm_link_road_class(v.link(e.candidate_link)) == 0)
        key -= GVM_RP_CLASS0_BONUS;
    return key;
}

// c is printed only when r is 0, since a failed call need not have filled it.
void print_choice(std::ostream& out, const char* what, int32_t r, const gvm_rp_start_choice& c) {
    out << "  " << what << ": ";
    if (r != 0) {
        out << "none (" << r << ")\n";
        return;
    }
    out << "node " << c.node << " at-node " << c.at_node << " connections " << c.first << " " << c.second << "\n";
}

void print_endpoints(std::ostream& out, const char* name, const gvm_rp_endpoint_set& s) {
    out << "set " << name << ": " << s.count << " entries\n";
    for (int32_t i = 0; i < s.count; ++i) {
        const gvm_rp_endpoint& e = s.entries[i];
        out << "  parcel " << e.search_parcel << " node " << e.node << " at-node " << e.at_node << " x " << e.x << " y "
            << e.y << "\n";
    }
}

// The reference point must be the one the candidates were collected by, or the printed keys do not
// match their ranking. On a failure the entries are not read.
void print_candidates(std::ostream& out, const char* name, int32_t r, const gvm_rp_endpoint_set& s, int32_t ref_x,
                      int32_t ref_y) {
    out << "set " << name << ": ";
    if (r != 0) {
        out << "none (" << r << ")\n";
        return;
    }
    out << s.count << " candidates\n";
    for (int32_t i = 0; i < s.count; ++i) {
        const gvm_rp_endpoint& e = s.entries[i];
        out << "  key " << candidate_key(e, ref_x, ref_y) << " parcel " << e.search_parcel << " connection "
            << e.candidate_connection << " link " << e.candidate_link << " own-level parcel " << e.own_parcel << "\n";
    }
}

// Needs an initialised route state and an open map. It overwrites the planner's leg and endpoint
// sets, so nothing of an earlier plan there can be relied on afterwards.
void explain_leg(gvm_app_context& ctx, const routeplan_leg& leg, std::ostream& out) {
    gvm_rp_state& st = *gvm_rp_state_of(&ctx);
    gvm_rp_planner& p = st.planner;
    const uint32_t arena = gvm_rp_planner_setup(&ctx);
    gvm_rp_compute_search_windows(&ctx);
    // With random legs the planner still holds the values of the leg before, so all fields are
    // cleared first.
    p.leg = {};
    p.leg.start_x = leg.start_x;
    p.leg.start_y = leg.start_y;
    p.leg.dest_x = leg.dest_x;
    p.leg.dest_y = leg.dest_y;
    p.leg.start_link = p.leg.dest_link = 65535;
    // The planar distance in map units, not the ground metres printed beside it, decides the plan
    // level.
    const int32_t d = gvm_geo_planar_distance(leg.start_x, leg.start_y, leg.dest_x, leg.dest_y);
    const int32_t level = gvm_rp_plan_level_for_distance(&ctx, d);
    out << "leg " << leg.start_x << " " << leg.start_y << " -> " << leg.dest_x << " " << leg.dest_y << "\n";
    out << "distance " << d << " units, "
        << std::lround(gvm_geo_distance_double(leg.start_x, leg.start_y, leg.dest_x, leg.dest_y)) << " m\n";
    out << "top level " << level << ", memory class " << int{st.memory_class} << ", arena " << arena << " bytes\n";
    for (const uint32_t s : plan_stages(level)) {
        // Each stage gets a fresh copy, so its window spills neither into the next stage nor into
        // p.leg, which the endpoints are built from.
        gvm_rp_leg_request rect = p.leg;
        // Unlike the calls that return 0 on success, a nonzero result here means that the stage
        // has a window.
        const int32_t ok = gvm_rp_stage_rect(&ctx, GVM_RP_SEARCH_WINDOW, s, &rect, leg.dest_x, leg.dest_y);
        out << "stage " << s << " (" << gvm_rp_stage_name(s) << ", level " << gvm_rp_stage_level(s) << ", limit "
            << gvm_rp_stage_parcel_limit(&ctx, s) << " parcels): window ";
        if (ok)
            out << rect.window_min_x << " " << rect.window_min_y << " " << rect.window_max_x << " " << rect.window_max_y
                << "\n";
        else
            out << "none\n";
    }
    // Fills in both links of p.leg and the start and destination sets. Everything below reads
    // their first entries, so a failure ends the explanation here.
    const int32_t r = gvm_rp_build_endpoints(&ctx, 1, 0);
    if (r != 0) {
        out << "endpoints: " << (r == GVM_RP_NO_START_ROAD ? "no road near the start" : "no road near the destination")
            << " (" << r << ")\n";
        return;
    }
    out << "start link " << p.leg.start_link << " parcel " << p.leg.start_parcel << " projected " << p.leg.start_link_x
        << " " << p.leg.start_link_y << " metres to its end " << p.leg.start_metres << "\n";
    out << "destination link " << p.leg.dest_link << " parcel " << p.sets[GVM_SET_DEST].entries[0].search_parcel
        << " projected " << p.leg.dest_link_x << " " << p.leg.dest_link_y << " metres to its end " << p.leg.dest_metres
        << "\n";
    const gvm_rp_endpoint_set& a = p.sets[GVM_SET_START];
    const gvm_rp_endpoint_set& b = p.sets[GVM_SET_DEST];
    const uint32_t option = ctx.route_request->route_option;
    {
        gvm_road_net_view v;
        gvm_rp_start_choice c{};
        int32_t rc = gvm_rp_open_core_block(a.entries[0].search_parcel, v);
        // If the block did not open, its error code skips this call and is printed as the reason
        // for "none".
        if (rc == 0) rc = gvm_rp_start_connections(&ctx, v, a.entries[0].search_parcel, p.leg, 0, option, 0, 0, 0, &c);
        print_endpoints(out, "A (start)", a);
        print_choice(out, "start search leaves", rc, c);
    }
    {
        gvm_road_net_view v;
        gvm_rp_start_choice c{};
        // The destination side works on a copy whose source is the destination set, leaving p.leg
        // as it is for the candidates below.
        gvm_rp_leg_request backward = p.leg;
        backward.source = &p.sets[GVM_SET_DEST];
        int32_t rc = gvm_rp_open_core_block(b.entries[0].search_parcel, v);
        if (rc == 0) rc = gvm_rp_destination_connections(v, b.entries[0].search_parcel, backward, &c);
        print_endpoints(out, "B (destination)", b);
        print_choice(out, "destination search starts", rc, c);
    }
    // Plans below level 4 run none of the stages that the candidate sets belong to.
    if (level < 4) return;
    struct cand {
        const char* name;
        int32_t set;
        int16_t upper;
        uint32_t stage;
        bool around_start;
    };
    const cand sets[] = {{"D (level-4 entries)", GVM_SET_L4_ENTRIES, 4, GVM_STAGE_UP_TO_4, true},
                         {"E (level-5 entries)", GVM_SET_L5_ENTRIES, 5, GVM_STAGE_UP_TO_5, true},
                         {"F (level-5 exits)", GVM_SET_L5_EXITS, 5, GVM_STAGE_DOWN_FROM_5, false},
                         {"G (level-4 exits)", GVM_SET_L4_EXITS, 4, GVM_STAGE_DOWN_FROM_4, false}};
    for (const cand& c : sets) {
        // A level-4 plan skips E and F and prints D and G; a level-5 plan prints all four.
        if (c.upper == 5 && level < 5) continue;
        gvm_rp_endpoint_set& s = p.sets[c.set];
        const int32_t rc = gvm_rp_collect_candidates(&ctx, c.upper, c.stage, s);
        // The reference is the far end of the leg: entries are measured to the destination, exits
        // to the start.
        print_candidates(out, c.name, rc, s, c.around_start ? leg.dest_x : leg.start_x,
                         c.around_start ? leg.dest_y : leg.start_y);
    }
}

}  // namespace

// Owns the map buffer and the route state for the whole run. Returns 0, or 1 when the map or the
// route state fails or no random leg is found.
int32_t routeplan_explain(const routeplan_options& o, std::ostream& out) {
    const size_t buffer_size = gvm_mdb_fixed_size() + (size_t{o.buffer_mb} << 20);
    // 64-bit words give the buffer 8-byte alignment. The two extra words make up for the division
    // rounding down: 100 bytes give 12 + 2 words, or 112 bytes.
    std::vector<uint64_t> buffer(buffer_size / 8 + 2);
    gvm_mdb_context mctx{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, o.map.c_str()};
    int32_t r = gvm_mdb_open(&mctx);
    if (r != 0) {
        out << "cannot open the map data set in " << o.map << " (" << r << ")\n";
        // The buffer is released after a failed open too, before the vector behind it goes away.
        gvm_mdb_release_buffer();
        return 1;
    }
    std::vector<uint64_t> block(GVM_RP_STATE_SIZE / 8 + 1);
    gvm_route_request request{};
    request.route_option = o.route_option;
    gvm_app_context ctx{};
    ctx.route_state = block.data();
    ctx.route_request = &request;
    ctx.map_data = reinterpret_cast<uint8_t*>(buffer.data());
    // The field has 32 bits, so a larger buffer is reported as UINT32_MAX instead of wrapping to a
    // small size.
    ctx.map_data_size = static_cast<uint32_t>(std::min<size_t>(buffer_size, UINT32_MAX));
    // The context is published before gvm_rp_init and withdrawn only after gvm_rp_release, so it
    // is in place for the planner's whole life.
    gvm_sys_set_app_context(&ctx);
    r = gvm_rp_init(&ctx);
    int32_t result = 0;
    if (r != 0) {
        out << "route state: " << r << "\n";
        result = 1;
    } else if (!o.random) {
        explain_leg(ctx, o.leg, out);
    } else {
        // The same seed on the same map gives the same legs with one standard library; the
        // standard leaves the distributions' algorithm open, so another may give different ones.
        std::mt19937 rng(o.seed);
        // One picker serves all the legs, so its pool of points is searched for once and reused.
        routeplan_leg_picker picker(rng, o.min_km, o.max_km);
        for (int32_t i = 0; i < o.count && result == 0; ++i) {
            routeplan_leg leg;
            if (!picker.next(&leg)) {
                // Legs explained before this one stay in the output; only the result tells that
                // the count was not reached.
                out << "no leg of " << o.min_km << " to " << o.max_km << " km with roads at both ends\n";
                result = 1;
                break;
            }
            explain_leg(ctx, leg, out);
        }
    }
    // Failed and finished runs both end here. The order matters: the route state and the context
    // go first, while the map buffer they refer to still exists.
    gvm_rp_release(&ctx);
    gvm_sys_set_app_context(nullptr);
    gvm_mdb_release_buffer();
    return result;
}
