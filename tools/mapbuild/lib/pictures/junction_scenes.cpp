/*
 * Builds the junction pictures as flat polygons and text on a raster, with positions given as
 * fractions of the canvas so that one layout serves every size. The frame turns fractions into
 * pixels, and scene paints from back to front: sky and ground, road surfaces, markings, gantry,
 * boards. The background and the photograph share scene and differ in palette, noise and output
 * format. The arrows are drawn on a canvas of their own, filled with the key colour and placed by
 * the same fractions, so they line up with the road when laid over a background of equal size.
 */
#include "tools/mapbuild/lib/pictures/junction_scenes.h"

#include <algorithm>
#include <cmath>

namespace {

// Height of the horizon as a fraction from the top: on a 480-row canvas it is row 192. The road
// polygons, the vanishing point and the narrowing in road_line all depend on it, so they move
// together.
constexpr double k_horizon = 0.40;

// Colours are 0xRRGGBB. The two tables below fill the fields by position, so a field added or
// moved here needs the same change in both.
struct palette {
    uint32_t sky_top, sky_bottom, ground_far, ground_near, road, marking, board, board_edge, text, post, shield;
};
constexpr palette k_day{0x6FA8DC, 0xDCEBF7, 0x9DB77A, 0x6E8F4E, 0x6B6E72, 0xF4F4F0,
                        0x0B7A3E, 0xF4F4F0, 0xFFFFFF, 0x8A8F96, 0xC8102E};
constexpr palette k_night{0x060B1E, 0x1D2A4A, 0x1C2618, 0x121A10, 0x2E3034, 0xB8B8B0,
                          0x08552C, 0xC8C8C0, 0xF2F2EA, 0x3A3E44, 0x9C0C24};

// Fractions may lie a little outside 0 to 1, as one lane line's end at 1.02 does, because the
// raster clips when it blends a pixel.
struct frame {
    int w, h;
    mapbuild_pt p(double fx, double fy) const { return {fx * w, fy * h}; }
    std::vector<mapbuild_pt> poly(std::initializer_list<std::pair<double, double>> pts) const {
        std::vector<mapbuild_pt> out;
        for (const auto& [x, y] : pts) out.push_back(p(x, y));
        return out;
    }
    std::vector<mapbuild_pt> rect(double x0, double y0, double x1, double y1) const {
        return poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    }
};

// A line of the road surface between two points, as a band of a pixel
// width that shrinks towards the horizon.
void road_line(mapbuild_raster& r, const frame& f, mapbuild_pt a, mapbuild_pt b, double width, uint32_t rgb) {
    const double hy = k_horizon * f.h;
    // The factor is 1 at the bottom edge and 0 at the horizon, clamped there so that points above
    // it don't give a negative width; the 0.6 keeps a distant line visible. With 480 rows and
    // width 6.4, a point at row 336 is halfway down, giving 3.2 + 0.6 = 3.8 pixels.
    const double wa = width * std::max(0.0, (a.y - hy) / (f.h - hy)) + 0.6;
    const double wb = width * std::max(0.0, (b.y - hy) / (f.h - hy)) + 0.6;
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    // Two equal points have no direction, and the division below would give NaN corners.
    if (len <= 0) return;
    const double nx = -dy / len, ny = dx / len;
    r.fill({{a.x + nx * wa / 2, a.y + ny * wa / 2},
            {b.x + nx * wb / 2, b.y + ny * wb / 2},
            {b.x - nx * wb / 2, b.y - ny * wb / 2},
            {a.x - nx * wa / 2, a.y - ny * wa / 2}},
           rgb);
}

// Dashes of a lane line from the bottom towards the vanishing point.
void dashed(mapbuild_raster& r, const frame& f, mapbuild_pt bottom, mapbuild_pt vanish, double width, uint32_t rgb) {
    // Dashes are equally long in depth, not on the screen: depth d lies at 1/d of the way down
    // from the vanishing row. With the bottom at 480 and the vanishing row at 192, the first dash
    // runs from 480 (d = 1) to 384 (d = 1.5) and the second from 336 to about 307. The vanishing
    // row is the caller's and may lie below the horizon, while the width still follows k_horizon.
    const double hy = vanish.y;
    const auto at_depth = [&](double d) {
        const double y = hy + (bottom.y - hy) / d;
        const double t = (bottom.y - y) / (bottom.y - hy);
        return mapbuild_pt{bottom.x + (vanish.x - bottom.x) * t, y};
    };
    for (double d = 1.0; d < 9.0; d += 1.0) road_line(r, f, at_depth(d), at_depth(d + 0.5), width, rgb);
}

// An arrow shape along a centreline: a shaft tapering from w0 to w1
// (pixels) and a head at the end; `grow` widens it for the outline.
std::vector<mapbuild_pt> arrow_shape(const std::vector<mapbuild_pt>& line, double w0, double w1, double grow) {
    // Needs at least two points, with the last two apart, since the head takes its direction from
    // them. The last segment must also be longer than the head, or the shaft's final direction,
    // taken from line[n - 2] to the head's base, would turn round.
    std::vector<mapbuild_pt> left, right;
    const size_t n = line.size();
    const mapbuild_pt end = line[n - 1], before = line[n - 2];
    const double ex = end.x - before.x, ey = end.y - before.y, elen = std::hypot(ex, ey);
    const double ux = ex / elen, uy = ey / elen;
    const double head = w1 * 2.2 + grow * 2;
    // The shaft stops here, not at the tip, so the last point of the line is replaced by this base
    // in the loop. At w1 = 17.6 and no growth the head is 38.7 pixels long.
    const mapbuild_pt base{end.x - ux * head, end.y - uy * head};
    for (size_t i = 0; i < n; ++i) {
        const mapbuild_pt a = i + 1 < n ? line[i] : base;
        const mapbuild_pt b = i + 1 < n ? line[i + 1] : base;
        const mapbuild_pt c = i + 1 < n ? line[i] : line[i - 1];
        double dx = i + 1 < n ? b.x - a.x : base.x - c.x, dy = i + 1 < n ? b.y - a.y : base.y - c.y;
        const double len = std::hypot(dx, dy);
        dx /= len;
        dy /= len;
        const double t = static_cast<double>(i) / static_cast<double>(n - 1);
        // The taper goes by point index, not by distance along the line, so unevenly spaced points
        // taper unevenly. Growth is added to the half width, which puts the same margin on both
        // sides.
        const double hw = (w0 + (w1 - w0) * t) / 2 + grow;
        const mapbuild_pt at = i + 1 < n ? line[i] : base;
        left.push_back({at.x - dy * hw, at.y + dx * hw});
        right.push_back({at.x + dy * hw, at.y - dx * hw});
    }
    // The outline is one closed polygon: up the left side, round the head's three corners, and
    // back down the right side in reverse. Appending the right side in forward order would make
    // the outline cross itself.
    std::vector<mapbuild_pt> out = left;
    const double hw = w1 * 1.25 + grow * 1.6;
    out.push_back({base.x - uy * hw, base.y + ux * hw});
    out.push_back({end.x + ux * grow * 1.5, end.y + uy * grow * 1.5});
    out.push_back({base.x + uy * hw, base.y - ux * hw});
    // The test comes before the decrement, so index 0 is included and the unsigned counter ends
    // the loop before it can wrap.
    for (size_t i = right.size(); i-- > 0;) out.push_back(right[i]);
    return out;
}

// A small arrow on a board: up (ahead) or up and to the right (exit).
void board_arrow(mapbuild_raster& r, double x, double y, double size, bool exit, uint32_t rgb) {
    std::vector<mapbuild_pt> line;
    // Both lines stay within a square of the given size whose top left corner is (x, y), and end
    // in a segment long enough for a head of 0.35 times the size.
    if (exit)
        line = {{x, y + size}, {x + size * 0.45, y + size * 0.55}, {x + size * 0.9, y + size * 0.1}};
    else
        line = {{x + size * 0.5, y + size}, {x + size * 0.5, y + size * 0.5}, {x + size * 0.5, y}};
    r.fill(arrow_shape(line, size * 0.16, size * 0.16, 0), rgb);
}

// A route number plate: white text on the shield colour; its width.
int shield(mapbuild_raster& r, const mapbuild_glyphs& g, const std::u16string& route, int x, int y, int size,
           const palette& pal) {
    // The board works out this plate's width by the same formula before drawing, to centre the
    // row; a change to the padding has to be made in both places.
    const int tw = mapbuild_raster::text_width(route, size);
    const int pad = std::max(2, size / 5);
    r.fill({{static_cast<double>(x), static_cast<double>(y)},
            {static_cast<double>(x + tw + 2 * pad), static_cast<double>(y)},
            {static_cast<double>(x + tw + 2 * pad), static_cast<double>(y + size + pad)},
            {static_cast<double>(x), static_cast<double>(y + size + pad)}},
           pal.shield);
    r.text(g, route, x + pad, y + pad / 2, size, 0xFFFFFF);
    return tw + 2 * pad;
}

// One sign board: the road's name, then its route plate, an arrow and, for
// an exit, the word for it, centred.
void board(mapbuild_raster& r, const frame& f, const mapbuild_glyphs& g, double x0, double x1,
           const std::u16string& name, const std::u16string& route, bool exit, const palette& pal) {
    const double y0 = 0.07, y1 = 0.34;
    r.fill(f.rect(x0, y0, x1, y1), pal.board_edge);
    // Three pixels as a fraction of the height. Scaled by h / w it is three pixels across as well,
    // so the border has the same thickness on all sides.
    const double inset = 3.0 / f.h;
    r.fill(f.rect(x0 + inset * f.h / f.w, y0 + inset, x1 - inset * f.h / f.w, y1 - inset), pal.board);
    const int big = std::max(10, static_cast<int>(f.h * 0.085));
    const int small = std::max(8, big * 3 / 4);
    const int cx = static_cast<int>((x0 + x1) / 2 * f.w);
    const int nw = mapbuild_raster::text_width(name, big);
    r.text(g, name, cx - nw / 2, static_cast<int>(f.h * 0.095), big, pal.text);
    const std::u16string word = exit ? u"出口" : u"";
    // A missing route or word has width 0 and takes its gap with it, so what remains is still
    // centred. At 480 rows the small size is 30, and an exit board with route G4 gets 42 for the
    // plate, 60 for the word, 30 for the arrow and two gaps of 15: 162 pixels.
    const int rw = route.empty() ? 0 : mapbuild_raster::text_width(route, small) + 2 * std::max(2, small / 5);
    const int ww = mapbuild_raster::text_width(word, small);
    const int gap = small / 2;
    const int total = rw + (rw ? gap : 0) + ww + (ww ? gap : 0) + small;
    int x = cx - total / 2;
    const int y = static_cast<int>(f.h * 0.215);
    if (rw) x += shield(r, g, route, x, y, small, pal) + gap;
    if (ww) x += r.text(g, word, x, y, small, pal.text) + gap;
    board_arrow(r, x, y, small, exit, pal.text);
}

void scene(mapbuild_raster& r, const mapbuild_junction_signs& s, const palette& pal, const mapbuild_glyphs& g) {
    const frame f{r.width, r.height};
    // Both gradients use this same whole row, so sky and ground meet without a gap and cover the
    // entire canvas.
    const int hy = static_cast<int>(k_horizon * r.height);
    r.gradient(0, hy, pal.sky_top, pal.sky_bottom);
    r.gradient(hy, r.height, pal.ground_far, pal.ground_near);
    // The carriageway ahead and the slip road splitting off to the right.
    const mapbuild_pt vanish = f.p(0.5, k_horizon);
    r.fill(f.poly({{0.0, 1.0}, {0.64, 1.0}, {0.54, 0.58}, {0.505, k_horizon}, {0.495, k_horizon}}), pal.road);
    // Overlaps the carriageway near the fork; being the same colour, the two surfaces join without
    // a seam. The markings therefore have to come after both.
    r.fill(f.poly({{0.56, 1.0}, {0.99, 1.0}, {1.0, 0.70}, {1.0, 0.625}, {0.82, 0.605}, {0.64, 0.59}, {0.545, 0.585}}),
           pal.road);
    const double lw = std::max(2.0, r.width * 0.008);
    road_line(r, f, f.p(0.02, 1.0), vanish, lw, pal.marking);
    road_line(r, f, f.p(0.605, 1.0), f.p(0.545, 0.585), lw, pal.marking);
    road_line(r, f, f.p(0.545, 0.585), vanish, lw, pal.marking);
    road_line(r, f, f.p(0.545, 0.585), f.p(0.64, 0.59), lw, pal.marking);
    road_line(r, f, f.p(0.64, 0.59), f.p(1.0, 0.625), lw, pal.marking);
    road_line(r, f, f.p(0.975, 1.0), f.p(1.0, 0.72), lw, pal.marking);
    for (double k : {0.21, 0.41}) dashed(r, f, f.p(k, 1.0), vanish, lw, pal.marking);
    dashed(r, f, f.p(0.80, 1.0), f.p(1.02, 0.61), lw, pal.marking);
    // The gantry: two posts, a beam, a board over each carriageway.
    r.fill(f.rect(0.05, 0.03, 0.065, 0.60), pal.post);
    r.fill(f.rect(0.955, 0.03, 0.97, 0.60), pal.post);
    r.fill(f.rect(0.05, 0.03, 0.97, 0.06), pal.post);
    board(r, f, g, 0.09, 0.50, s.ahead, s.ahead_route, false, pal);
    board(r, f, g, 0.54, 0.94, s.exit, s.exit_route, true, pal);
}

}  // namespace

mapbuild_raster mapbuild_draw_junction(const mapbuild_junction_signs& signs, int width, int height, int mode,
                                       const mapbuild_glyphs& glyphs) {
    mapbuild_raster r(width, height, 0);
    // Any mode other than 0 gives the night palette. The raster's initial colour doesn't show, as
    // the gradients cover it.
    scene(r, signs, mode ? k_night : k_day, glyphs);
    return r;
}

mapbuild_raster mapbuild_draw_arrow(mapbuild_arrow arrow, int width, int height, int mode) {
    // The key is stored as 0x00BBGGRR while the raster takes 0xRRGGBB, so red and blue change
    // places. Magenta reads the same both ways, but another key colour would need the swap.
    const uint32_t key = ((MAPBUILD_ARROW_KEY_COLOUR & 0xFF) << 16) | (MAPBUILD_ARROW_KEY_COLOUR & 0xFF00) |
                         ((MAPBUILD_ARROW_KEY_COLOUR >> 16) & 0xFF);
    mapbuild_raster r(width, height, key);
    const frame f{width, height};
    std::vector<mapbuild_pt> line;
    if (arrow == mapbuild_arrow::ahead)
        line = {f.p(0.31, 0.98), f.p(0.39, 0.76), f.p(0.445, 0.60), f.p(0.475, 0.50)};
    else
        line = {f.p(0.42, 0.98), f.p(0.54, 0.82), f.p(0.66, 0.71), f.p(0.79, 0.66), f.p(0.93, 0.64)};
    const double w0 = width * 0.075, w1 = width * 0.022;
    const double edge = std::max(1.5, width * 0.004);
    // Hard edges keep each pixel either pure arrow or pure key; a blended edge would no longer
    // equal the key and would show as a magenta fringe. The wider dark shape goes first and the
    // plain one covers its middle, leaving an outline of about 3 pixels at width 800.
    r.fill(arrow_shape(line, w0, w1, edge), mode ? 0x5A4A10 : 0x3A2A00, true);
    r.fill(arrow_shape(line, w0, w1, 0), mode ? 0xFFE680 : 0xFFC814, true);
    return r;
}

std::vector<uint8_t> mapbuild_render_photo(const mapbuild_junction_signs& signs, int width, int height, int mode,
                                           const mapbuild_glyphs& glyphs, uint32_t seed) {
    // A copy, so the changed ground and road colours stay out of the plain background.
    palette pal = mode ? k_night : k_day;
    pal.ground_near = mode ? 0x1A2416 : 0x587A3C;
    pal.road = mode ? 0x34363A : 0x76787C;
    mapbuild_raster r(width, height, 0);
    scene(r, signs, pal, glyphs);
    // Grain comes last so that it covers boards and text too. The same seed gives the same
    // picture.
    r.noise(mode ? 4 : 7, seed);
    return r.rgb888();
}
