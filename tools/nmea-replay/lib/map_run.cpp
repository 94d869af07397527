/*
 * Feeds position fixes one by one to the positioning engine over a road database and records for
 * each where the car was put, the processor time it took and, if the true position is known,
 * whether the link was right. The constructor opens the database, and on_fix writes a row and
 * appends a record to fixes_. The summary and the picture are made from those records, so they
 * cover the fixes treated so far. The database and the match statistics are reached through
 * functions without a handle, so they are state outside the object.
 */
#include "tools/nmea-replay/lib/map_run.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "device/fix/fix_handling.h"
#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/positioning/geometry.h"
#include "engine/nav/positioning/positioning_state.h"
#include "engine/nav/positioning/road_choice.h"
#include "tools/mapbuild/lib/reports/report_set.h"
#include "tools/maprender/lib/maprender.h"

namespace {

constexpr size_t k_pool_bytes = size_t{8} << 20;
constexpr double k_on_road_units = 5;   // a true position lies on its road within rounding
constexpr int32_t k_junction_m = 10;    // near a junction either link counts
constexpr double k_on_road_m = 5;       // a car this near the true track is on the true road
constexpr int32_t k_track_seconds = 5;  // the true track around a fix: this many seconds either side
constexpr int32_t k_near_capacity = 256;

// Processor time of the calling thread in microseconds: 2 s and 500000 ns give 2000500.
double thread_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// What reading the thread's clock itself adds to a measurement (a system
// call, not the fast path the wall clock has: 1-2 us on some virtual
// machines, more than the matching of a fix): the least of many readings
// back to back.
double thread_clock_cost_us() {
    // Starts far above any real reading, so the first one replaces it. The least is taken because
    // disturbances can only lengthen a reading.
    double least = 1e9;
    for (int i = 0; i < 200; ++i) {
        const double a = thread_us();
        least = std::min(least, thread_us() - a);
    }
    return least;
}

// Map units per metre along x and y at a point.  The factor table holds
// the northern latitudes; a southern point takes the row of its mirror
// latitude (the table alone gives nothing there).
void units_per_metre(int32_t x, int32_t y, int32_t* ux, int32_t* uy) {
    *ux = *uy = 1;
    // Callers divide by the factors, hence the 1 set beforehand. INT32_MIN has no positive
    // counterpart, so it is passed on unchanged instead of overflowing when negated.
    gvm_geo_units_per_meter(x, y < 0 && y > INT32_MIN ? -y : y, ux, uy);
}

// Takes the larger factor, so that the radius reaches at least the given metres along both axes:
// with 8 units a metre along x and 10 along y, 10 m become 100 units.
int32_t units_of_metres(int32_t x, int32_t y, int32_t metres) {
    int32_t ux = 1, uy = 1;
    units_per_metre(x, y, &ux, &uy);
    return metres * (ux > uy ? ux : uy);
}

// Metres from p to the segment a-b, on the ground around p.
double metres_to_segment(gvm_point p, gvm_point a, gvm_point b) {
    // Moves p to the origin and scales each axis to metres, then finds the nearest point at a + t
    // * (b - a). For a = (-3, 4) and b = (3, 4) t is 18 / 36 = 0.5 and the distance is 4.
    int32_t ux = 1, uy = 1;
    units_per_metre(p.x, p.y, &ux, &uy);
    const double ax = static_cast<double>(a.x - p.x) / ux, ay = static_cast<double>(a.y - p.y) / uy;
    const double bx = static_cast<double>(b.x - p.x) / ux, by = static_cast<double>(b.y - p.y) / uy;
    const double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
    // The clamp keeps the nearest point between the two ends. With a equal to b the length is 0
    // and t stays 0, which gives the distance to that single point; summary calls it that way.
    const double t = len2 > 0 ? std::clamp(-(ax * vx + ay * vy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(ax + t * vx, ay + t * vy);
}

}  // namespace

// x and y are the true position, parcel and link the car's. The link counts as right when it lies
// under the true position, or when it ends at a junction near it that also ends a link lying
// there. No link, or a failed lookup, counts as wrong.
bool gvm_map_on_true_link(int32_t x, int32_t y, uint32_t parcel, int16_t link) {
    if (link < 0) return false;
    // One radius serves both the search for links and the test of how near a junction is.
    const int32_t r = units_of_metres(x, y, k_junction_m);
    std::vector<gvm_mdb_link_ref> near(k_near_capacity);
    int32_t n = 0;
    if (gvm_mdb_links_near_point(x, y, r, k_near_capacity, &n, near.data()) != 0) return false;
    std::vector<gvm_point> pts(GVM_LOC_SHAPE_POINTS);
    // The junctions near the position: end points of the links under it.
    std::vector<gvm_point> junctions;
    // under holds indexes into near, and shapes runs parallel to near; an empty shape marks a link
    // whose points could not be read.
    std::vector<size_t> under;
    std::vector<std::vector<gvm_point>> shapes(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        int32_t count = GVM_LOC_SHAPE_POINTS;
        if (gvm_mdb_road_shape(near[k].parcel, near[k].link, &count, reinterpret_cast<int32_t*>(pts.data())) <= 0)
            continue;
        // pts is used again for the next link, so the points are copied for the second search
        // below.
        shapes[k].assign(pts.begin(), pts.begin() + count);
        int32_t fx = 0, fy = 0;
        uint16_t index = 0, kind = 0, inside = 0;
        double d = 0;
        if (!gvm_loc_project_on_polyline(nullptr, count, pts.data(), 0, static_cast<int16_t>(count - 1), x, y, &fx, &fy,
                                         &index, &kind, &d, &inside) ||
            d > k_on_road_units)
            continue;
        // Only links under the position supply junctions, so a parallel road 8 m away does not
        // bring in its own ends.
        under.push_back(static_cast<size_t>(k));
        for (const gvm_point& e : {pts[0], pts[count - 1]})
            if (gvm_loc_point_distance(x, y, e.x, e.y) <= r) junctions.push_back(e);
    }
    // A link is identified by its number together with its parcel. The cast keeps the value
    // because negative links were refused at the start.
    const auto is_car = [&](size_t k) {
        return near[k].link == static_cast<uint16_t>(link) && near[k].parcel == parcel;
    };
    for (size_t k : under)
        if (is_car(k)) return true;
    // The car's link does not lie under the true position, but it may still meet a link there at a
    // junction close by, where either one is accepted.
    for (size_t k = 0; k < shapes.size(); ++k) {
        if (shapes[k].empty() || !is_car(k)) continue;
        for (const gvm_point& j : junctions)
            if (gvm_loc_point_distance(j.x, j.y, shapes[k].front().x, shapes[k].front().y) <= k_on_road_units ||
                gvm_loc_point_distance(j.x, j.y, shapes[k].back().x, shapes[k].back().y) <= k_on_road_units)
                return true;
    }
    return false;
}

gvm_map_run::gvm_map_run(const std::string& dir, int32_t convert_mode)
    : buffer_((gvm_mdb_fixed_size() + k_pool_bytes) / 8) {
    // An absolute path stays valid if the working folder changes later. The context below points
    // into folder_ and buffer_, which are members and so outlast the constructor.
    folder_ = std::filesystem::absolute(dir).string();
    const gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder_.c_str()};
    result_ = gvm_mdb_open(&ctx);
    // Created even when the database did not open; result_ keeps the outcome and tells the
    // destructor whether there is something to close.
    run_ = new gvm_position_run(convert_mode);
    // Starts the counters afresh, so that fixes matched before this run do not show in its
    // summary.
    gvm_loc_reset_match_statistics();
}

gvm_map_run::~gvm_map_run() {
    // The order is the reverse of the set-up: the positioning run goes before the database it
    // works on, and the buffer is released before its memory is freed with the members.
    delete run_;
    if (result_ == 0) gvm_mdb_close();
    gvm_mdb_release_buffer();
}

// The columns must keep the order in which on_fix prints its values.
void gvm_map_run::print_header(std::FILE* out) const {
    std::fprintf(out, "time,raw_x,raw_y,x,y,parcel,link,state,quality,us%s%s\n", sensors_ ? "," : "",
                 sensors_ ? gvm_sensor_report::columns() : "");
}

// truth may be null. The fix is judged only with a true position and a position of its own;
// summary takes a negative right as not judged.
void gvm_map_run::on_fix(const gvm_gps_fix& fix, const gvm_point* truth, std::FILE* out) {
    gvm_map_fix m;
    m.hhmmss = fix.utc_hhmmss;
    m.raw_x = fix.x;
    m.raw_y = fix.y;
    m.outside_box = (fix.flags & GVM_FIX_NO_POSITION) == 0 && !gvm_gps_in_acceptance_box(fix.x, fix.y);
    // The thread's processor time, so that a busy machine does not count
    // the time others had.
    static const double clock_cost = thread_clock_cost_us();
    const double t0 = thread_us();
    run_->treat(fix);
    // The clock's own cost is an estimate and can exceed a short measurement: 1.2 us measured with
    // a cost of 1.5 gives 0, not a negative time.
    m.us = std::max(0.0, thread_us() - t0 - clock_cost);
    const gvm_car_state& c = run_->car();
    // There may be no state yet, in which case the state and quality are recorded as 0.
    const gvm_loc_state* st = run_->state();
    m.x = c.x;
    m.y = c.y;
    m.parcel = c.parcel;
    m.link = static_cast<int16_t>(c.link);
    m.state = st ? st->matching_state : 0;
    m.quality = st ? st->quality : 0;
    if (truth && (fix.flags & GVM_FIX_NO_POSITION) == 0) {
        // Judged against the true position, not the received one, and outside the timed part.
        m.right = gvm_map_on_true_link(truth->x, truth->y, m.parcel, m.link) ? 1 : 0;
        m.true_x = truth->x;
        m.true_y = truth->y;
    }
    fixes_.push_back(m);
    // The time is packed as decimal digits: 93015 prints as 09:30:15.
    const int32_t t = m.hhmmss;
    std::fprintf(out, "%02d:%02d:%02d,%d,%d,%d,%d,%u,%d,%u,%u,%.1f", t / 10000 % 100, t / 100 % 100, t % 100, m.raw_x,
                 m.raw_y, m.x, m.y, m.parcel, m.link, m.state, m.quality, m.us);
    // The sensor columns continue the same row, so they must come before the line end. The road
    // choice below is a line of its own after it.
    if (sensors_) sensors_->on_fix(st, c, t, out);
    std::fprintf(out, "\n");
    if (road_choice_) print_road_choice(out);
}

// Lists the roads the engine is choosing between for the present car position, and prints nothing
// when there are none.
void gvm_map_run::print_road_choice(std::FILE* out) const {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_loc_road_choice_list list{};
    const int32_t n = gvm_loc_list_candidate_roads(ctx, &list);
    const gvm_loc_state* st = run_->state();
    if (n <= 0 || !st) return;
    std::fprintf(out, "road-choice %d:", n);
    for (int32_t i = 0; i < n; ++i) {
        const gvm_loc_road_choice& e = list.entries[i];
        // The list entry does not supply the distance here; its index leads to the candidate in
        // the positioning state that does.
        const double d = st->candidate_roads[e.index].distance;
        const std::string name = mapbuild_utf8(e.name, 20);
        std::fprintf(out, "%s %s parcel %u link %u dist %.0f", i ? ";" : "", name.empty() ? "(no name)" : name.c_str(),
                     e.parcel, e.link, d);
    }
    std::fprintf(out, "\n");
}

// Not const, because it also fills in on_road for each judged fix.
gvm_map_summary gvm_map_run::summary() {
    gvm_map_summary s;
    s.fixes = static_cast<uint32_t>(fixes_.size());
    // The true track: the judged fixes' true positions in order, each with
    // its second of the day.
    std::vector<std::pair<int32_t, gvm_point>> track;
    // Packed times cannot be subtracted: from 92959 to 93000 is 41 as numbers but one second in
    // time. 93015 becomes 32400 + 1800 + 15 = 34215.
    const auto second_of = [](int32_t t) { return t / 10000 * 3600 + t / 100 % 100 * 60 + t % 100; };
    for (const gvm_map_fix& f : fixes_)
        if (f.right >= 0) track.push_back({second_of(f.hhmmss), {f.true_x, f.true_y}});
    std::vector<double> us;
    uint32_t off = 0;
    // Advances only on judged fixes, the same ones that built the track, so track[k] is the
    // present fix's own true position.
    size_t k = 0;  // the fix's place on the track
    for (gvm_map_fix& f : fixes_) {
        us.push_back(f.us);
        s.outside_box += f.outside_box ? 1u : 0u;
        if (f.right < 0) continue;
        ++s.judged;
        s.right += static_cast<uint32_t>(f.right);
        const int32_t t = second_of(f.hhmmss);
        // a and b widen to the track points at most 5 seconds away. With a fix every second that
        // is up to 11 points, which allows for a car shown a little ahead or behind.
        size_t a = k, b = k;
        while (a > 0 && t - track[a - 1].first <= k_track_seconds) --a;
        while (b + 1 < track.size() && track[b + 1].first - t <= k_track_seconds) ++b;
        // Starts from a single point, so that a fix without neighbours in time still gets a
        // distance.
        double d = metres_to_segment({f.x, f.y}, track[a].second, track[a].second);
        for (size_t i = a; i < b; ++i)
            d = std::min(d, metres_to_segment({f.x, f.y}, track[i].second, track[i + 1].second));
        // Being near the track is not enough: a car without a link is off the road.
        f.on_road = f.link >= 0 && d <= k_on_road_m ? 1 : 0;
        s.on_road += static_cast<uint32_t>(f.on_road);
        // Counts judged fixes in a row. Those without a true position were skipped above, so they
        // neither lengthen nor end a stretch.
        off = f.on_road ? 0 : off + 1;
        s.longest_off = std::max(s.longest_off, off);
        ++k;
    }
    // Without this guard an empty list would divide by 0 and make size() - 1 wrap around.
    if (!us.empty()) {
        double sum = 0;
        for (double u : us) sum += u;
        s.mean_us = sum / static_cast<double>(us.size());
        std::sort(us.begin(), us.end());
        // The smallest time that at least 99% of the fixes do not exceed: of 150 times it is the
        // 149th, at index 148.
        s.p99_us =
            us[std::min(us.size() - 1, static_cast<size_t>(std::ceil(0.99 * static_cast<double>(us.size()))) - 1)];
    }
    s.stats = gvm_loc_match_statistics();
    return s;
}

gvm_map_summary gvm_map_run::print_summary(std::FILE* out) {
    const gvm_map_summary s = summary();
    std::fprintf(out, "fixes %u right-link ", s.fixes);
    // The percentages are shares of the judged fixes, not of all fixes, so there are none to print
    // when nothing was judged.
    if (s.judged)
        std::fprintf(out, "%u (%.1f%%) on-road %u (%.1f%%) longest-off %u", s.right, 100.0 * s.right / s.judged,
                     s.on_road, 100.0 * s.on_road / s.judged, s.longest_off);
    else
        std::fprintf(out, "- (no true positions)");
    std::fprintf(out, " mean %.1f us p99 %.1f us; limits near-links %u segments %u candidates %u\n", s.mean_us,
                 s.p99_us, s.stats.near_links_full, s.stats.segments_full, s.stats.candidates_full);
    return s;
}

namespace {

constexpr uint16_t k_picture = 1024;
constexpr uint16_t k_white = 0xFFFF;
constexpr uint32_t k_raw_colour = 0x002020E0;      // red (0x00BBGGRR)
constexpr uint32_t k_matched_colour = 0x00D04010;  // blue

}  // namespace

// Finds the box around both tracks, widens it, picks a scale that shows it, and draws the roads
// with the tracks on top. Returns 0, or -1 with the reason in *error.
int32_t gvm_map_run::write_png(const std::string& path, std::string* error) const {
    if (fixes_.empty()) {
        *error = "no fixes to draw";
        return -1;
    }
    // The box starts inside out, so the first point sets all four sides, and x1 > x2 later means
    // that no point was found. 64 bits leave room for the margin and the sums.
    int64_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
    maprender_line raw{k_raw_colour, 1, {}}, matched{k_matched_colour, 2, {}};
    // A fix without a position (0, 0) and a car not placed yet are left out.
    for (const gvm_map_fix& f : fixes_) {
        for (const gvm_point p : {gvm_point{f.raw_x, f.raw_y}, gvm_point{f.x, f.y}}) {
            // Taking in (0, 0) would stretch the box to the map's origin and shrink the drive to a
            // speck.
            if (p.x == 0 && p.y == 0) continue;
            x1 = std::min<int64_t>(x1, p.x);
            y1 = std::min<int64_t>(y1, p.y);
            x2 = std::max<int64_t>(x2, p.x);
            y2 = std::max<int64_t>(y2, p.y);
        }
        if (f.raw_x != 0 || f.raw_y != 0) raw.points.insert(raw.points.end(), {f.raw_x, f.raw_y});
        if (f.x != 0 || f.y != 0) matched.points.insert(matched.points.end(), {f.x, f.y});
    }
    if (x1 > x2) {
        *error = "no positions to draw";
        return -1;
    }
    // A twentieth of the longer side, but at least 2000 units: a box of 100000 by 60000 gets 5000
    // on each side, and a single point still gets a box with an area.
    const int64_t margin = std::max<int64_t>(2000, std::max(x2 - x1, y2 - y1) / 20);
    x1 -= margin;
    y1 -= margin;
    x2 += margin;
    y2 += margin;
    maprender_host host(k_picture, k_picture);
    if (!host.ok()) {
        *error = "cannot set up the picture's surfaces";
        return -1;
    }
    const auto cx = static_cast<int32_t>((x1 + x2) / 2), cy = static_cast<int32_t>((y1 + y2) / 2);
    // The smallest scale whose view holds the box.
    int32_t scale = 1000;
    gvm_view_record v = host.view(cx, cy, scale, 0, 0, 0);
    // The scale doubles from 1000 until the view holds the box, so it can be up to twice what is
    // needed. The limit keeps it within int32_t: 524288000 is still below it and doubles once more
    // to 1048576000, where the loop ends.
    while (scale < (1 << 29) &&
           (v.visible.left > x1 || v.visible.right < x2 || v.visible.top > y1 || v.visible.bottom < y2)) {
        scale *= 2;
        v = host.view(cx, cy, scale, 0, 0, 0);
    }
    // The roads go into the list first, so that the tracks added after them come out on top.
    std::vector<maprender_line> lines;
    if (maprender_read_roads(static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2),
                             static_cast<int32_t>(y2), &lines, error) != 0)
        return -1;
    // The raw track thin over the matched path, so both show.
    lines.push_back(matched);
    lines.push_back(raw);
    constexpr int16_t k_slot = 2;
    // The slot is wiped to white before drawing, as the lines cover only part of the picture.
    host.clear(k_slot, k_white);
    maprender_draw(v, lines, k_slot);
    if (host.save(k_slot, path) != 0) {
        *error = "cannot write " + path;
        return -1;
    }
    return 0;
}
