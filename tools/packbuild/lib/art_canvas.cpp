/*
 * Draws soft-edged shapes and text on a canvas of float colour and alpha planes, then packs it
 * into the three-byte pixels of the layout bitmap. Each shape method hands fill a bounding box and
 * a test that says whether a point lies inside, and paint blends one pixel over what the planes
 * already hold, so later shapes cover earlier ones. Colours are stored unmultiplied by alpha and
 * stay float until layout_bitmap rounds them. The free functions make and shift colours and turn
 * point lists.
 */
#include "tools/packbuild/lib/art_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace packbuild {
namespace {

constexpr float k_pi = 3.14159265358979f;

// The 5 x 7 font: one byte a row, bit 4 the leftmost column.
struct glyph {
    char c;
    std::array<uint8_t, 7> rows;
};
constexpr glyph k_font[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}}, {'"', {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}}, {';', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'@', {0x0E, 0x11, 0x17, 0x15, 0x17, 0x10, 0x0E}}, {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}}, {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}}, {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// Small letters share the capitals' glyphs. A character without a glyph gives null, which the
// caller must check.
const glyph* find_glyph(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const glyph& g : k_font)
        if (g.c == c) return &g;
    return nullptr;
}

// Rounds to the nearest step before clamping, so 0.5 of 31 becomes 16 and values outside 0 to 1
// land on an end of the range.
int to_bits(float v, int max) { return std::clamp(static_cast<int>(std::lround(v * max)), 0, max); }

}  // namespace

// Hue is in degrees, with s and v from 0 to 1. One turn is added to a negative hue, which is
// enough down to -360. Hue 90 at full s and v gives sector 1 with f 0.5, so q is 0.5 and the
// result is {0.5, 1, 0}.
colour hsv(float hue, float s, float v) {
    hue = std::fmod(hue < 0 ? hue + 360 : hue, 360.0f) / 60.0f;
    const int i = static_cast<int>(hue);
    const float f = hue - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

colour mix(colour a, colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Negative sizes become 0 and give empty planes. The planes start at zero, fully transparent. The
// initialisers read width_, height_ and r_, so the class must declare those ahead of the members
// sized from them.
canvas::canvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      r_(static_cast<size_t>(width_) * height_),
      g_(r_.size()),
      b_(r_.size()),
      a_(r_.size()) {}

// Source-over blending, with the old colour weighted by the alpha left showing. Red at coverage
// 0.5 over opaque blue gives half red, half blue, alpha 1; over an empty pixel it keeps pure red
// at alpha 0.5. Leaving early on zero coverage also keeps oa above 0 for the divisions.
void canvas::paint(int x, int y, colour c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    const size_t i = static_cast<size_t>(y) * width_ + x;
    const float sa = std::min(coverage, 1.0f), da = a_[i] * (1 - sa), oa = sa + da;
    r_[i] = (c.r * sa + r_[i] * da) / oa;
    g_[i] = (c.g * sa + g_[i] * da) / oa;
    b_[i] = (c.b * sa + b_[i] * da) / oa;
    a_[i] = oa;
}

void canvas::circle(float cx, float cy, float r, colour c, float opacity) {
    fill(cx - r, cy - r, cx + r, cy + r, c, opacity,
         [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
}

void canvas::ring(float cx, float cy, float outer, float inner, colour c, float opacity) {
    fill(cx - outer, cy - outer, cx + outer, cy + outer, c, opacity, [=](float x, float y) {
        const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d <= outer * outer && d >= inner * inner;
    });
}

void canvas::rounded_rect(float x0, float y0, float x1, float y1, float radius, colour c, float opacity) {
    // At most half the shorter side, so opposite corners cannot overlap: a 20 by 10 box asked for
    // radius 8 gets 5 and ends in half circles.
    radius = std::max(0.0f, std::min({radius, (x1 - x0) / 2, (y1 - y0) / 2}));
    // Asked some twenty times a pixel: maxima of two, without the list a
    // maximum of three walks (a sixth of a pack's drawing time).
    fill(x0, y0, x1, y1, c, opacity, [=](float x, float y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        // dx and dy are how far the point lies beyond the box shrunk by radius, 0 within it. Along
        // a straight side only one is above 0 and it never exceeds radius, so only corners are
        // cut: with a 20 by 10 box at the origin and radius 5, point (1, 1) gives 16 + 16 > 25 and
        // is outside.
        const float dx = std::max(std::max(x0 + radius - x, 0.0f), x - (x1 - radius));
        const float dy = std::max(std::max(y0 + radius - y, 0.0f), y - (y1 - radius));
        return dx * dx + dy * dy <= radius * radius;
    });
}

void canvas::polygon(const std::vector<point>& pts, colour c, float opacity) {
    // Also guards pts[0] and the size() - 1 below against an empty list.
    if (pts.size() < 3) return;
    float x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
    for (const point& p : pts) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    fill(x0, y0, x1, y1, c, opacity, [&](float x, float y) {
        bool in = false;
        // j trails i and starts at the last point, so the outline closes itself without repeating
        // the first point.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const point& a = pts[i];
            const point& b = pts[j];
            // Even-odd rule: each edge crossed to the right of the point flips the answer.
            // Comparing with > on both ends counts a shared corner once and skips level edges, so
            // the division never meets a zero height.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    });
}

void canvas::segment(point a, point b, float hw, colour c, float opacity) {
    const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    fill(std::min(a.x, b.x) - hw, std::min(a.y, b.y) - hw, std::max(a.x, b.x) + hw, std::max(a.y, b.y) + hw, c, opacity,
         [=](float x, float y) {
             // Position of the nearest point along the line, 0 at a and 1 at b. When both ends
             // coincide it stays 0 and the shape is a disc.
             float t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
             // Clamping to the ends is what gives the line its round caps.
             t = std::clamp(t, 0.0f, 1.0f);
             const float ex = a.x + t * dx - x, ey = a.y + t * dy - y;
             return ex * ex + ey * ey <= hw * hw;
         });
}

// Five columns and a gap per character, less the last gap: three characters at cell 2 are 17 * 2 =
// 34 wide.
float canvas::text_width(const std::string& s, float cell) {
    return s.empty() ? 0 : (6 * static_cast<float>(s.size()) - 1) * cell;
}
float canvas::text_height(float cell) { return 7 * cell; }

void canvas::text(const std::string& s, float x, float y, float cell, colour c, float opacity) {
    for (size_t k = 0; k < s.size(); ++k) {
        const glyph* g = find_glyph(s[k]);
        // The skipped character still takes up its width, because gx comes from k, which keeps
        // text_width right.
        if (!g) continue;
        const float gx = x + 6 * cell * static_cast<float>(k);
        fill(gx, y, gx + 5 * cell, y + 7 * cell, c, opacity, [&](float px, float py) {
            // The casts cut towards zero, so a point just left of or above the glyph would read as
            // column or row 0; the px and py tests reject it before rows is indexed.
            const int col = static_cast<int>((px - gx) / cell), row = static_cast<int>((py - y) / cell);
            return px >= gx && py >= y && col < 5 && row < 7 && (g->rows[static_cast<size_t>(row)] >> (4 - col) & 1);
        });
    }
}

void canvas::text_centred(const std::string& s, float x0, float y0, float x1, float y1, colour c, float max_cell) {
    if (s.empty()) return;
    // The largest cell that fits both ways: two characters in a 44 by 14 box get min(44 / 11, 14 /
    // 7) = 2. A max_cell of 0 or less sets no limit.
    float cell = std::min((x1 - x0) / (6 * static_cast<float>(s.size()) - 1), (y1 - y0) / 7);
    if (max_cell > 0) cell = std::min(cell, max_cell);
    if (cell <= 0) return;
    text(s, (x0 + x1 - text_width(s, cell)) / 2, (y0 + y1 - text_height(cell)) / 2, cell, c);
}

// Works on an RGB565 word: 0xF800, pure red, turned by 120 becomes 0x07E0, pure green.
uint16_t turn_hue(uint16_t v, float degrees) {
    const float r = float((v >> 11) & 31) / 31, g = float((v >> 5) & 63) / 63, b = float(v & 31) / 31;
    const float hi = std::max({r, g, b}), d = hi - std::min({r, g, b});
    // Greys and black have no hue to turn, and d would divide by zero below.
    if (d <= 0 || hi <= 0) return v;
    const float hue = hi == r   ? 60 * std::fmod((g - b) / d + 6, 6.0f)
                      : hi == g ? 60 * ((b - r) / d + 2)
                                : 60 * ((r - g) / d + 4);
    const colour c = hsv(hue + degrees, d / hi, hi);
    return static_cast<uint16_t>(to_bits(c.r, 31) << 11 | to_bits(c.g, 63) << 5 | to_bits(c.b, 31));
}

std::vector<uint8_t> canvas::layout_bitmap() const {
    std::vector<uint8_t> out(r_.size() * 3);
    for (size_t i = 0; i < r_.size(); ++i) {
        const int a = to_bits(a_[i], 31);
        // Pixels whose alpha rounds to 0 get a zero colour word, whatever faint colour the planes
        // hold.
        const int v = a == 0 ? 0 : to_bits(r_[i], 31) << 11 | to_bits(g_[i], 63) << 5 | to_bits(b_[i], 31);
        // Alpha from 0 to 31, then the RGB565 word low byte first: opaque red is 31, 0x00, 0xF8.
        out[3 * i] = static_cast<uint8_t>(a);
        out[3 * i + 1] = static_cast<uint8_t>(v);
        out[3 * i + 2] = static_cast<uint8_t>(v >> 8);
    }
    return out;
}

// Takes points relative to the centre with y upwards and returns canvas points with y downwards,
// hence the minus on y. Positive degrees turn anticlockwise on screen: (1, 0) turned by 90 lands
// at (cx, cy - 1), above the centre.
std::vector<point> turned(const std::vector<point>& pts, float degrees, float cx, float cy) {
    const float a = degrees * k_pi / 180, c = std::cos(a), s = std::sin(a);
    std::vector<point> out;
    out.reserve(pts.size());
    for (const point& p : pts) out.push_back({cx + p.x * c - p.y * s, cy - (p.x * s + p.y * c)});
    return out;
}

}  // namespace packbuild
