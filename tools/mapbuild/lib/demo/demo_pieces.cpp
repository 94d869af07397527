// Roads drawn in pieces of both directions.
#include "tools/mapbuild/lib/demo/demo_pieces.h"

#include <algorithm>
#include <cmath>

namespace {

double span(const mapbuild_xy& a, const mapbuild_xy& b) {
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

// The points from `from` to `to` (fractions of the length) along the line.
std::vector<mapbuild_xy> stretch(const std::vector<mapbuild_xy>& pts, double from, double to) {
    // One piece's end and the next piece's start come from the same fraction over the same points,
    // so both fall on the same segment, round alike and meet in an identical point.
    double total = 0;
    for (size_t i = 1; i < pts.size(); ++i) total += span(pts[i - 1], pts[i]);
    const auto point_at = [&](double d, size_t i, double at) {
        const double len = span(pts[i - 1], pts[i]);
        const double t = len > 0 ? (d - at) / len : 0;
        return mapbuild_xy{static_cast<int32_t>(std::lround(pts[i - 1].x + t * (pts[i].x - pts[i - 1].x))),
                           static_cast<int32_t>(std::lround(pts[i - 1].y + t * (pts[i].y - pts[i - 1].y)))};
    };
    const double a = from * total, b = to * total;
    std::vector<mapbuild_xy> out;
    double at = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        const double next = at + span(pts[i - 1], pts[i]);
        // The first segment that reaches a opens the piece. A fraction of 0 takes the exact first
        // point, so rounding can't move the road's end.
        if (out.empty() && a <= next) out.push_back(from <= 0 ? pts.front() : point_at(a, i, at));
        if (!out.empty()) {
            if (b <= next) {
                const mapbuild_xy end = to >= 1 ? pts.back() : point_at(b, i, at);
                // A cut that rounds onto the last point taken adds nothing, so no point is
                // doubled.
                if (out.back() != end) out.push_back(end);
                break;
            }
            if (out.back() != pts[i]) out.push_back(pts[i]);
        }
        at = next;
    }
    return out;
}

}  // namespace

bool mapbuild_draw_in_pieces(std::vector<mapbuild_road>& roads, size_t road, const std::vector<double>& cuts) {
    if (road >= roads.size() || roads[road].points.size() < 2) return false;
    // A copy, because the first piece overwrites roads[road] and push_back may move the vector's
    // storage.
    const mapbuild_road whole = roads[road];
    std::vector<double> ends{0};
    ends.insert(ends.end(), cuts.begin(), cuts.end());
    ends.push_back(1);
    for (size_t k = 0; k + 1 < ends.size(); ++k) {
        mapbuild_road piece = whole;
        piece.lengths_m.clear();
        piece.points = stretch(whole.points, ends[k], ends[k + 1]);
        // Cuts 0.27 and 0.71 give the ends 0, 0.27, 0.71 and 1: three pieces, the middle one
        // reversed.
        if (k % 2 == 1) std::reverse(piece.points.begin(), piece.points.end());
        if (k == 0) {
            roads[road] = std::move(piece);
            continue;
        }
        piece.same_as = static_cast<int32_t>(road);
        roads.push_back(std::move(piece));
    }
    return true;
}

void mapbuild_demo_draw_in_pieces(std::vector<mapbuild_road>& roads) {
    // Expressways only: the demo places along the other roads are laid out
    // piece by piece and would move.
    for (size_t i = 0; i < roads.size(); ++i) {
        // The reference may die when appended pieces make the vector grow, so r must not be read
        // after the call.
        const mapbuild_road& r = roads[i];
        // The loop also reaches the appended pieces; their same_as is set by then, so they aren't
        // cut again.
        if (!r.lengths_m.empty() || r.same_as >= 0 || r.oneway != 0) continue;
        if (r.route_no == u"G4")
            mapbuild_draw_in_pieces(roads, i, {0.27, 0.71});
        else if (r.route_no == u"G15")
            mapbuild_draw_in_pieces(roads, i, {0.31, 0.57, 0.83});
    }
}
