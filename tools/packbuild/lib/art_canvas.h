#pragma once
// A small drawing surface for the pack builder's art: shapes painted with
// coverage from 4 x 4 samples per pixel, so every edge is soft, then turned
// into a layout bitmap (5-bit alpha, RGB565).
#include <cstdint>
#include <string>
#include <vector>

namespace packbuild {

struct colour {
    float r = 0, g = 0, b = 0;  // 0..1
};
// Hue in degrees, saturation and value 0..1.
colour hsv(float hue, float saturation, float value);
colour mix(colour a, colour b, float t);
// An RGB565 colour with its hue turned by `degrees`.
uint16_t turn_hue(uint16_t v, float degrees);

struct point {
    float x = 0, y = 0;
};

class canvas {
  public:
    canvas(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // Paints `c` with `opacity` over the pixels of the box [x0, x1) x [y0, y1)
    // that `inside(x, y)` covers.
    template <typename Inside>
    void fill(float x0, float y0, float x1, float y1, colour c, float opacity, Inside inside);

    void circle(float cx, float cy, float r, colour c, float opacity = 1);
    void ring(float cx, float cy, float outer, float inner, colour c, float opacity = 1);
    void rounded_rect(float x0, float y0, float x1, float y1, float radius, colour c, float opacity = 1);
    void polygon(const std::vector<point>& pts, colour c, float opacity = 1);
    void segment(point a, point b, float half_width, colour c, float opacity = 1);
    // Text in the builder's 5 x 7 font (digits, capital letters, the keyboard's
    // symbols ".,:-\"+_;()/@#*%&", "<" and space),
    // each font pixel a cell x cell square; the box's top-left at (x, y).
    void text(const std::string& s, float x, float y, float cell, colour c, float opacity = 1);
    // The text centred in the box, with the largest cell that fits.
    void text_centred(const std::string& s, float x0, float y0, float x1, float y1, colour c, float max_cell = 0);
    static float text_width(const std::string& s, float cell);
    static float text_height(float cell);

    // Paints one pixel with a coverage of its own (0..1).
    void paint(int x, int y, colour c, float coverage);
    // The layout bitmap: width x height x 3 bytes.
    std::vector<uint8_t> layout_bitmap() const;

  private:
    int width_, height_;
    std::vector<float> r_, g_, b_, a_;
};

// Coverage from 4 x 4 samples; a pixel whose corners and centre agree is
// taken as wholly inside or outside, which keeps drawing cheap away from
// the edges.
template <typename Inside>
void canvas::fill(float x0, float y0, float x1, float y1, colour c, float opacity, Inside inside) {
    constexpr int n = 4;
    const int xa = x0 < 0 ? 0 : static_cast<int>(x0), ya = y0 < 0 ? 0 : static_cast<int>(y0);
    const int xb = x1 + 1 > width_ ? width_ : static_cast<int>(x1 + 1);
    const int yb = y1 + 1 > height_ ? height_ : static_cast<int>(y1 + 1);
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const int probe = int(inside(fx + 0.5f, fy + 0.5f)) + int(inside(fx + 0.01f, fy + 0.01f)) +
                              int(inside(fx + 0.99f, fy + 0.01f)) + int(inside(fx + 0.01f, fy + 0.99f)) +
                              int(inside(fx + 0.99f, fy + 0.99f));
            if (probe == 5) {
                paint(x, y, c, opacity);
                continue;
            }
            int hits = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) hits += inside(fx + (i + 0.5f) / n, fy + (j + 0.5f) / n) ? 1 : 0;
            if (hits) paint(x, y, c, opacity * static_cast<float>(hits) / (n * n));
        }
}

// Points of a polygon turned by `degrees` counterclockwise (y up) about
// the origin, then moved to (cx, cy) of the canvas (y down).
std::vector<point> turned(const std::vector<point>& pts, float degrees, float cx, float cy);

}  // namespace packbuild
