// The demo city's background features and their distribution over the
// parcels of class 0.
#include "tools/mapbuild/lib/demo/demo_background.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

// thin() holds each shape to this limit before it is cut. Cutting comes afterwards and can add
// points where the outline crosses a parcel edge.
constexpr int32_t k_max_points = 2000;
constexpr size_t k_min_thinned_points = 12;  // shapes of more points are thinned on levels 4 and up
constexpr int32_t k_first_level = 2;
constexpr int32_t k_last_level = 7;
constexpr double k_pi = 3.14159265358979;

// Name bands: neighbourhoods up to 20000, districts from 10001 to 500000,
// landmarks from 2501 to 200000, quarters up to 10000.
constexpr uint16_t k_near_bands = 0x001E;
// The lowest bit here, 0x0010, is also the highest bit of k_near_bands, so both masks contain the
// band from 10001 to 20000.
constexpr uint16_t k_district_bands = 0x01F0;
constexpr uint16_t k_landmark_bands = 0x00FC;
constexpr uint16_t k_quarter_bands = 0x000E;

const char16_t* const k_places[] = {u"金桥", u"银湖", u"翠园", u"锦绣", u"丽景", u"春晖", u"云山", u"星河",
                                    u"明珠", u"碧水", u"枫林", u"桂苑", u"海棠", u"松涛", u"梅岭", u"竹溪"};
const char16_t* const k_kinds[] = {u"花园", u"小区", u"大厦", u"广场", u"公寓", u"新村", u"家园", u"中心"};

// This is the plain conversion. It does not make the 37-unit shift that the roads' at_km applies
// to coordinates on a level-1 cell edge.
mapbuild_xy km(double x, double y) { return mapbuild_city_km(x, y); }

using feature = mapbuild_background_feature;

// Repeats the first point at the end unless the ring is already closed. place() relies on that, as
// it drops the last point before cutting. bottom_level keeps its default of 2, so a caller that
// wants a higher start sets it afterwards.
feature area(uint32_t cls, int32_t top, std::vector<mapbuild_xy> pts) {
    if (!pts.empty() && pts.front() != pts.back()) pts.push_back(pts.front());
    return {1, cls, -1, 0, top, std::move(pts), {}};
}
feature rect(uint32_t cls, int32_t top, double x0, double y0, double x1, double y1) {
    return area(cls, top, {km(x0, y0), km(x1, y0), km(x1, y1), km(x0, y1)});
}
// A wobbly round shape of n points.
feature blob(uint32_t cls, int32_t top, double cx, double cy, double rx, double ry, int n, double wobble) {
    std::vector<mapbuild_xy> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * k_pi * i / n;
        // The factor stays between 1 - wobble and 1 + wobble. Both waves complete whole turns over
        // the circle, so the outline meets its start without a jump. area() adds the closing
        // point, so n = 48 gives 49 points.
        const double r = 1 + wobble * std::sin(3 * a) * std::cos(2 * a + 0.7);
        pts.push_back(km(cx + rx * r * std::cos(a), cy + ry * r * std::sin(a)));
    }
    return area(cls, top, std::move(pts));
}
feature line(uint32_t cls, int32_t top, std::vector<mapbuild_xy> pts, int32_t extra = -1) {
    return {2, cls, extra, 0, top, std::move(pts), {}};
}
feature name(uint32_t cls, uint16_t bands, int32_t top, double x, double y, std::u16string text) {
    return {4, cls, -1, bands, top, {km(x, y)}, std::move(text)};
}

// The river's middle line at x (km).
double river_y(double x) { return -3.3 + 0.35 * std::sin(x * 0.7) + 0.1 * std::sin(x * 2.3); }

struct circle {
    double x, y, r;
};
// Open places no built-up block covers.
const circle k_open[] = {{-1.2, 0.9, 0.55}, {1.6, -1.4, 0.35}, {-4.0, 3.6, 1.0}, {2.4, 1.9, 0.3}, {-2.2, -1.8, 0.3}};

// Tests a single point, and the block loops pass the block's centre. The size of the block does
// not count, so the margins (0.08 km round a circle, 0.2 km north or south of the river's middle
// line) have to allow for it.
bool open_at(double x, double y) {
    for (const circle& c : k_open)
        if (std::hypot(x - c.x, y - c.y) < c.r + 0.08) return true;
    return std::abs(y - river_y(x)) < 0.2;
}

void blocks(std::vector<feature>& out) {
    // Levels 3 and 4 (the flat views from 1:50001 and the perspective
    // view's middle and far detail, 1:2701 to 1:48000): downtown blocks
    // merged four by four.
    for (double x = -2.7; x < 2.7; x += 0.48)
        for (double y = -2.7; y < 2.7; y += 0.44)
            if (!open_at(x + 0.23, y + 0.21)) {
                // One merged block spans four small ones and the three gaps between them: 4 x 0.12
                // - 0.02 = 0.46 km by 4 x 0.11 - 0.02 = 0.42 km.
                feature f = rect(2, 4, x, y, x + 0.46, y + 0.42);
                // The small blocks below end at level 2, so raising the start to 3 keeps the two
                // versions from being stored on the same level.
                f.bottom_level = 3;
                out.push_back(std::move(f));
            }
    // Level 5 (the perspective view's detail from 1:85501, where the ring
    // fills a third of the screen, and the flat views from 1:1000001):
    // downtown as one built-up area, so the ring does not stand round an
    // empty field.
    feature downtown = rect(2, 5, -2.7, -2.7, 2.7, 2.7);
    // With top level 5 this confines the square to level 5. It needs no open_at test against the
    // water: the river's band stays south of y = -2.79 and the lake west of x = -2.88, both
    // outside the 2.7 km square.
    downtown.bottom_level = 5;
    out.push_back(std::move(downtown));
    // Downtown: blocks of 100 x 90 m on a 120 x 110 m grid within 2.7 km.
    for (double x = -2.7; x < 2.7; x += 0.12)
        for (double y = -2.7; y < 2.7; y += 0.11)
            if (!open_at(x + 0.05, y + 0.045)) out.push_back(rect(2, 2, x, y, x + 0.1, y + 0.09));
    // Further out: larger blocks up to the ring.
    for (double x = -6.3; x < 6.3; x += 0.36)
        for (double y = -6.3; y < 6.3; y += 0.33) {
            // Skips blocks that would reach into downtown: 2.85 is downtown's 2.7 plus half a
            // block's width of 0.15, compared with the block's centre.
            if (std::abs(x + 0.15) < 2.85 && std::abs(y + 0.14) < 2.85) continue;
            // The two corner tests use the block's south-west corner and leave room for the forest
            // and farmland rectangles of open_spaces().
            if (open_at(x + 0.15, y + 0.14) || (x > 3.5 && y > 3.5) || (x < -3.5 && y < -3.5)) continue;
            // A fixed pattern turns some blocks into open ground. At x = -6.3, y = -2.34 the sum
            // is -70.02, which rounds to -70, divisible by 5, so the block gets class 1. Comparing
            // the remainder with 0 also works for negative sums.
            out.push_back(
                rect((static_cast<int>(std::lround(x * 10 + y * 3)) % 5 == 0) ? 1 : 2, 2, x, y, x + 0.3, y + 0.28));
        }
}

void open_spaces(std::vector<feature>& out) {
    // The first five shapes share their centres with the circles in k_open, whose radii are no
    // smaller than the ones given here. Move or enlarge a shape together with its circle, or
    // blocks will be laid over it.
    out.push_back(blob(3, 4, -1.2, 0.9, 0.55, 0.5, 48, 0.08));   // central park
    out.push_back(blob(6, 3, 1.6, -1.4, 0.3, 0.25, 24, 0.05));   // stadium
    out.push_back(blob(7, 3, 2.4, 1.9, 0.28, 0.26, 20, 0.02));   // campus
    out.push_back(blob(4, 3, -2.2, -1.8, 0.28, 0.3, 20, 0.1));   // green
    out.push_back(blob(8, 7, -4.0, 3.6, 1.0, 0.8, 120, 0.12));   // lake
    out.push_back(blob(10, 4, -3.1, 3.0, 0.35, 0.12, 16, 0.1));  // its beach
    out.push_back(blob(5, 6, 3.0, -5.2, 0.9, 0.45, 64, 0.15));   // reservoir
    out.push_back(rect(11, 6, 3.6, 3.6, 7.8, 7.8));              // forest hills, past the city's edge
    out.push_back(rect(12, 6, -7.8, -7.8, -3.6, -3.6));          // farmland
    out.push_back(rect(1, 5, 5.0, -3.0, 6.4, -1.2));             // industrial ground
    // The river: a band 120 m wide across the whole city, one polygon.
    std::vector<mapbuild_xy> river;
    // The north bank runs west to east and the next loop returns along the south bank, so the
    // points form one ring that does not cross itself. The 0.001 in the limits keeps the last step
    // despite rounding in the sum. Each bank has 361 points, and area() closes the ring with the
    // 723rd.
    for (double x = -9; x <= 9.001; x += 0.05) river.push_back(km(x, river_y(x) + 0.06));
    for (double x = 9; x >= -9.001; x -= 0.05) river.push_back(km(x, river_y(x) - 0.06));
    out.push_back(area(9, 7, std::move(river)));
}

void lines(std::vector<feature>& out) {
    // A canal in the north, a railway across the city with a curve, the
    // district boundaries.
    std::vector<mapbuild_xy> canal, rail;
    for (double x = -8; x <= 8.001; x += 0.1) canal.push_back(km(x, 5.2 + 0.5 * std::sin(x * 0.5)));
    for (double t = 0; t <= 1.0001; t += 0.01) {
        const double x = -8.5 + 17 * t;
        // A straight line from (-8.5, -6) to (8.5, 2) with a sine bulge of 1.2 km that vanishes at
        // both ends. At t = 0.5 the point is (0, -0.8).
        rail.push_back(km(x, -6 + 8 * t + 1.2 * std::sin(t * k_pi)));
    }
    out.push_back(line(1, 6, std::move(canal)));
    out.push_back(line(2, 7, std::move(rail)));
    // The ring is stored as a line, so it must repeat its first point itself, and it is cut into
    // open runs rather than as a polygon.
    out.push_back(line(5, 7, {km(-7.2, -7.2), km(7.2, -7.2), km(7.2, 7.2), km(-7.2, 7.2), km(-7.2, -7.2)}));
    out.push_back(line(5, 5, {km(0.05, 0.05), km(0.05, 7.2)}));
    out.push_back(line(5, 5, {km(0.05, 0.05), km(-7.2, 0.05)}));
    // Footpaths between the downtown blocks: short runs every 240 m.
    for (double x = -2.58; x < 2.6; x += 0.24)
        for (double y = -2.5; y < 2.5; y += 0.6) out.push_back(line(4, 2, {km(x + 0.1, y), km(x + 0.1, y + 0.44)}));
    for (double y = -2.52; y < 2.6; y += 0.33)
        for (double x = -2.6; x < 2.6; x += 0.72) out.push_back(line(4, 2, {km(x, y + 0.095), km(x + 0.6, y + 0.095)}));
    // Tram and metro lines, styled per element.
    out.push_back(line(49, 3, {km(-5, 0.3), km(-1, 0.3), km(1, -0.5), km(5, -0.5)}, 2));
    // The last argument becomes the element's extra value. The class-49 lines share one layer per
    // parcel, so this value is what tells the two styles apart.
    out.push_back(line(49, 3, {km(0.3, -5), km(0.3, 5)}, 3));
    out.push_back(line(49, 3, {km(-3, -3), km(3, 3)}, 3));
}

void names(std::vector<feature>& out) {
    // n advances in the loop headers, so it also counts the positions that are skipped. Changing
    // an open place therefore does not rename the other labels. It runs on into the second loop.
    int n = 0;
    for (double x = -2.64; x < 2.7; x += 0.16)
        for (double y = -2.62; y < 2.7; y += 0.16, ++n) {
            if (open_at(x, y)) continue;
            // 7 has no common factor with 16, nor 3 with 8, so each list is gone through
            // completely before the pair repeats after 16 steps. n = 1 gives entries 7 and 3,
            // 星河广场.
            std::u16string t = k_places[(n * 7) % 16];
            t += k_kinds[(n * 3) % 8];
            out.push_back(name(72, k_near_bands, 2, x, y, std::move(t)));
        }
    for (double x = -6; x <= 6; x += 1.5)
        for (double y = -6; y <= 6; y += 1.5, ++n) {
            if (std::abs(x) < 2.7 && std::abs(y) < 2.7) continue;
            // The first grid has 34 x 34 = 1156 positions, so n starts here at 1156, and 1156 % 16
            // = 4 makes the first quarter 丽景片区.
            std::u16string t = k_places[n % 16];
            t += u"片区";
            // Up to level 4: the perspective view's far detail names the quarters.
            out.push_back(name(73, k_quarter_bands, 4, x + 0.4, y + 0.4, std::move(t)));
        }
    const char16_t* const districts[] = {u"中心区", u"北岸区", u"金沙区", u"东湖区"};
    // Positions in km east and north of the centre, in the same order as the names above.
    const double at[4][2] = {{0.6, 0.6}, {-3.5, 5.8}, {3.5, -3.9}, {4.5, 2.5}};
    for (int i = 0; i < 4; ++i) out.push_back(name(71, k_district_bands, 5, at[i][0], at[i][1], districts[i]));
    out.push_back(name(0, k_landmark_bands, 4, -1.2, 0.9, u"人民公园"));
    out.push_back(name(0, k_landmark_bands, 4, 1.6, -1.4, u"体育中心"));
    out.push_back(name(0, k_landmark_bands, 4, 2.4, 1.9, u"城市大学"));
    out.push_back(name(0, k_landmark_bands, 5, -4.0, 3.6, u"镜湖"));
    out.push_back(name(0, k_landmark_bands, 5, 3.0, -5.2, u"南山水库"));
    // The river reaches 0.06 km south of its middle line, so the label's point lies 0.09 km beyond
    // the bank.
    out.push_back(name(0, k_landmark_bands, 5, 0.2, river_y(0.2) - 0.15, u"玉带河"));
}

// ---- cutting at parcel edges ----------------------------------------------

struct box {
    double x0, y0, x1, y1;
};

// Cuts the ring against one side of the box after another (Sutherland-Hodgman), each pass working
// on the result of the last. The ring comes in and goes out without a repeated closing point. A
// shape that leaves the box and returns stays one ring, joined along the box's edge. The result is
// empty if nothing lies inside.
std::vector<std::pair<double, double>> clip_ring(std::vector<std::pair<double, double>> ring, const box& b) {
    for (int side = 0; side < 4 && !ring.empty(); ++side) {
        const auto inside = [&](const std::pair<double, double>& p) {
            switch (side) {
                case 0:
                    return p.first >= b.x0;
                case 1:
                    return p.first <= b.x1;
                case 2:
                    return p.second >= b.y0;
                default:
                    return p.second <= b.y1;
            }
        };
        const auto cross = [&](const std::pair<double, double>& p, const std::pair<double, double>& q) {
            const bool vertical = side < 2;
            const double edge = side == 0 ? b.x0 : side == 1 ? b.x1 : side == 2 ? b.y0 : b.y1;
            // Called just for edges with one end inside and one outside, so the two coordinates
            // differ and the divisor is not zero. With the edge at 0, p = (-2, 0) and q = (2, 4)
            // give t = 0.5 and the point (0, 2).
            const double t =
                vertical ? (edge - p.first) / (q.first - p.first) : (edge - p.second) / (q.second - p.second);
            return std::pair<double, double>{p.first + t * (q.first - p.first), p.second + t * (q.second - p.second)};
        };
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < ring.size(); ++i) {
            const auto& p = ring[i];
            // The index wraps round, so the edge from the last point back to the first is cut too.
            const auto& q = ring[(i + 1) % ring.size()];
            const bool pi = inside(p), qi = inside(q);
            if (pi) out.push_back(p);
            if (pi != qi) out.push_back(cross(p, q));
        }
        ring = std::move(out);
    }
    return ring;
}

// Runs of a polyline inside the box (Liang-Barsky per segment, joined).
std::vector<std::vector<std::pair<double, double>>> clip_line(const std::vector<std::pair<double, double>>& pts,
                                                              const box& b) {
    std::vector<std::vector<std::pair<double, double>>> runs;
    std::vector<std::pair<double, double>> run;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const auto [x0, y0] = pts[i];
        const auto [x1, y1] = pts[i + 1];
        // t0 and t1 bound the visible part of the segment. In a box from 0 to 10, the segment from
        // (-5, 5) to (15, 5) gets t0 = 5/20 = 0.25 and t1 = 15/20 = 0.75, and so runs from (0, 5)
        // to (10, 5).
        double t0 = 0, t1 = 1;
        const double dx = x1 - x0, dy = y1 - y0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 - b.x0, b.x1 - x0, y0 - b.y0, b.y1 - y0};
        bool visible = true;
        for (int k = 0; k < 4 && visible; ++k) {
            // The segment is parallel to this side: it is either wholly beyond it or not limited
            // by it, and dividing by p[k] must be avoided.
            if (p[k] == 0) {
                if (q[k] < 0) visible = false;
                continue;
            }
            const double r = q[k] / p[k];
            if (p[k] < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
            if (t0 > t1) visible = false;
        }
        if (!visible) {
            if (run.size() >= 2) runs.push_back(run);
            run.clear();
            continue;
        }
        const std::pair<double, double> a{x0 + t0 * dx, y0 + t0 * dy}, c{x0 + t1 * dx, y0 + t1 * dy};
        // The exact comparison works because the points come from whole map units: with t1 = 1 and
        // then t0 = 0, both segments give the shared vertex without rounding error.
        if (run.empty() || run.back() != a) {
            if (run.size() >= 2) runs.push_back(run);
            run = {a};
        }
        run.push_back(c);
        // The line leaves the box within this segment, so the run ends here and a later return
        // starts a new one.
        if (t1 < 1) {
            runs.push_back(run);
            run.clear();
        }
    }
    if (run.size() >= 2) runs.push_back(run);
    return runs;
}

// Every step-th point (the last kept), and never more than the format's 2000.
std::vector<std::pair<double, double>> thin(const std::vector<mapbuild_xy>& pts, int32_t step, bool closed) {
    std::vector<std::pair<double, double>> out;
    // pts must not be empty, as the end point is read below. mapbuild_add_background() leaves out
    // features without points.
    const size_t n = pts.size();
    // Thinning is for long outlines: a shape of a few corners (a block's
    // rectangle) keeps them all, or it would fold into a line and vanish.
    if (n <= k_min_thinned_points) step = 1;
    // The last term is n / 1998 rounded up, which leaves a place for the end point appended below.
    // For n = 5000 and step 1 the stride is 3: 1667 points, and the last one makes 1668.
    const size_t s = std::max<size_t>({static_cast<size_t>(step), 1, (n + k_max_points - 3) / (k_max_points - 2)});
    for (size_t i = 0; i < n; i += s) out.emplace_back(pts[i].x, pts[i].y);
    // A ring must end on its closing point, or place() would drop a real corner. The river's 723
    // points at stride 4 stop at index 720, so the closing point is added.
    if (closed ? out.back() != std::pair<double, double>(pts.back().x, pts.back().y) : (n - 1) % s != 0)
        out.emplace_back(pts.back().x, pts.back().y);
    return out;
}

// What one parcel collects on one level. The maps' key order becomes the order of the layers in
// the data sets.
struct parcel_sets {
    box b;
    std::map<uint32_t, mapbuild_layer> layers;  // by (kind, class, bands) order key
    std::map<uint64_t, mapbuild_layer> names;
};

uint32_t layer_key(const feature& f) {
    // Grounds and greens first, water over them, built-up blocks, then lines.
    static const int k_area_order[13] = {0, 0, 6, 2, 2, 4, 2, 2, 5, 5, 0, 1, 0};
    // The hundreds give the drawing group and the class separates layers within it: beach 10,
    // forest 111, lake 508, river 509, blocks 602. Area classes must stay below 100 to remain in
    // their group. Classes above 12 use the table's last entry.
    if (f.kind == 1) return static_cast<uint32_t>(k_area_order[std::min<uint32_t>(f.cls, 12)] * 100 + f.cls);
    return 1000 + f.cls;
}

mapbuild_element element_of(const std::vector<std::pair<double, double>>& pts, const box& b, const feature& f) {
    mapbuild_element e;
    // The box has whole-number edges, so rounding a point that was cut to it cannot move the point
    // outside.
    for (const auto& [x, y] : pts)
        e.points.push_back(mapbuild_store_point(
            static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)), static_cast<int32_t>(b.x0),
            static_cast<int32_t>(b.y0), static_cast<int32_t>(b.x1), static_cast<int32_t>(b.y1)));
    if (f.extra >= 0) {
        e.has_extra = true;
        e.extra = static_cast<uint32_t>(f.extra);
    }
    e.code = f.cls;
    e.name = f.name;
    return e;
}

// Finds the parcels under the feature's bounding box, thins the outline once and stores the part
// inside each parcel. Thinning comes before cutting so that neighbouring parcels cut the same
// outline and the pieces meet at their common edge.
void place(const feature& f, int32_t level, std::map<uint32_t, parcel_sets>& parcels) {
    int32_t minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
    for (const mapbuild_xy& p : f.points) {
        minx = std::min(minx, p.x);
        miny = std::min(miny, p.y);
        maxx = std::max(maxx, p.x);
        maxy = std::max(maxy, p.y);
    }
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(level, &w, &h);
    const int32_t step = level <= 3 ? 1 : level == 4 ? 2 : 4;
    const auto pts = thin(f.points, f.kind == 4 ? 1 : step, f.kind == 1);
    std::vector<uint32_t> ids;
    // Samples the bounding box one cell apart and clamps the extra last step to its far edge. With
    // cells 100 wide and a box from 30 to 250, x takes 30, 130, 230 and 250, so no column is
    // missed; the search below removes repeats. The 64-bit counters cannot overflow near the int32
    // limits. The cell size must be positive, or the loops would not end.
    for (int64_t y = miny; y <= maxy + int64_t{h}; y += h)
        for (int64_t x = minx; x <= maxx + int64_t{w}; x += w) {
            const int32_t id = gvm_mdb_grid_parcel_id(level, static_cast<int32_t>(std::min<int64_t>(x, maxx)),
                                                      static_cast<int32_t>(std::min<int64_t>(y, maxy)));
            if (id >= 0 && std::find(ids.begin(), ids.end(), static_cast<uint32_t>(id)) == ids.end())
                ids.push_back(static_cast<uint32_t>(id));
        }
    for (const uint32_t id : ids) {
        // This creates the entry even if the cutting leaves nothing. Such empty entries are
        // dropped when the data sets are built.
        parcel_sets& ps = parcels[id];
        {
            int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            gvm_mdb_grid_parcel_rect(id, &x0, &y0, &x1, &y1);
            ps.b = {double(x0), double(y0), double(x1), double(y1)};
            if (f.kind == 4) {
                const auto [px, py] = pts.front();
                // The far edges are excluded, so a label on the border of two parcels is stored
                // once, not in both.
                if (px < x0 || px >= x1 || py < y0 || py >= y1) continue;
                // The band mask is held per layer, so names of one class with different masks need
                // separate layers. Districts, class 71 with mask 0x01F0, get the key 0x4701F0.
                const uint64_t key = (uint64_t{f.cls} << 16) | f.bands;
                mapbuild_layer& l = ps.names[key];
                l.id = f.cls;
                l.kind = 4;
                l.value = static_cast<int16_t>(f.bands);
                l.elements.push_back(element_of(pts, ps.b, f));
                continue;
            }
            mapbuild_layer& l = ps.layers[layer_key(f)];
            l.id = f.cls;
            l.kind = f.kind;
            if (f.kind == 1) {
                // clip_ring() expects an open ring, so the closing point is taken off here and put
                // back after the cut.
                auto ring = clip_ring(std::vector<std::pair<double, double>>(pts.begin(), pts.end() - 1), ps.b);
                if (ring.size() < 3) continue;
                ring.push_back(ring.front());
                l.elements.push_back(element_of(ring, ps.b, f));
            } else {
                // A line that enters the parcel more than once becomes several elements with the
                // same class and extra value.
                for (const auto& run : clip_line(pts, ps.b)) l.elements.push_back(element_of(run, ps.b, f));
            }
        }
    }
}

}  // namespace

// The order of these calls does not decide which layer lies on top, since layer_key() does that.
// It sets the order of elements within a layer.
std::vector<mapbuild_background_feature> mapbuild_demo_background() {
    std::vector<feature> out;
    open_spaces(out);
    blocks(out);
    lines(out);
    names(out);
    return out;
}

// Works level by level: place() spreads the features over the parcels, then each parcel is encoded
// and stored. After a failure, the parcels stored before it stay in the model.
int32_t mapbuild_add_background(const std::vector<mapbuild_background_feature>& features, mapbuild_model* model,
                                std::string* error) {
    for (int32_t level = k_first_level; level <= k_last_level; ++level) {
        std::map<uint32_t, parcel_sets> parcels;
        for (const feature& f : features)
            if (level >= f.bottom_level && level <= f.top_level && !f.points.empty()) place(f, level, parcels);
        for (auto& entry : parcels) {
            const uint32_t id = entry.first;
            parcel_sets& ps = entry.second;
            bool fits = true;
            // Moves the layers out of the map, so it can be used once per map. An empty result
            // means either that there was nothing to store or that encoding failed; the second
            // case alone clears fits.
            const auto set_of = [&ps, &fits](auto& layers) {
                mapbuild_data_set d;
                d.min_x = static_cast<int32_t>(ps.b.x0);
                d.min_y = static_cast<int32_t>(ps.b.y0);
                d.max_x = static_cast<int32_t>(ps.b.x1);
                d.max_y = static_cast<int32_t>(ps.b.y1);
                for (auto& [key, l] : layers)
                    if (!l.elements.empty()) d.layers.push_back(std::move(l));
                if (d.layers.empty()) return std::vector<uint8_t>{};
                std::vector<uint8_t> bytes = mapbuild_data_set_bytes(d);
                fits = fits && !bytes.empty();
                return bytes;
            };
            std::vector<uint8_t> shapes = set_of(ps.layers);
            std::vector<uint8_t> texts = set_of(ps.names);
            if (!fits) {
                if (error) *error = "background parcel " + std::to_string(id) + " does not fit its data set";
                return -1;
            }
            if (shapes.empty() && texts.empty()) continue;
            // Areas and lines come first in the pair, names second. Both are replaced together, so
            // a parcel without names loses those it had before.
            model->classes[0].parcels[id] = {std::move(shapes), std::move(texts)};
        }
    }
    return 0;
}
