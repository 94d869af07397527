/*
 * Fills a picture one pixel at a time, row by row from the top left. For each pixel the requested
 * kind selects a function that turns position into a colour, and the three bytes go into the
 * packed buffer. The random state is the one thing carried between pixels, so the noise depends on
 * this visiting order as well as on the seed.
 */
#include "tools/jpeg2png/lib/test_pictures.h"

#include <cstddef>

namespace {

struct rgb {
    uint8_t r, g, b;
};

// xorshift32: small, deterministic, the same on every machine.
uint32_t next_random(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

rgb gradient_at(int x, int y, int w, int h) {
    // The divisors bring the last column and row to exactly 255 (w = 5: x = 2 gives 127, x = 4
    // gives 255) and fall back to 1 where a single pixel would divide by zero. Flipping the top
    // bit makes blue start at 128 and jump from 255 to 0 halfway along the diagonal.
    return {static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1)), static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1)),
            static_cast<uint8_t>(((x + y) * 255 / (w + h > 2 ? w + h - 2 : 1)) ^ 0x80)};
}

// Rectangles of saturated colours on a checkerboard: sharp steps in every
// component, the worst case for chroma subsampling.
rgb edges_at(int x, int y) {
    static constexpr rgb k_colours[6] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                         {255, 255, 0}, {0, 255, 255}, {255, 255, 255}};
    if (((x / 13) + (y / 11)) % 3 == 0) return k_colours[(x / 37 + y / 29) % 6];
    return ((x / 8) + (y / 8)) % 2 ? rgb{0, 0, 0} : rgb{200, 200, 200};
}

// 1-pixel lines and dots, as thin text and road edges look.
rgb strokes_at(int x, int y) {
    bool line = x % 9 == 0 || y % 7 == 0 || (x + y) % 17 == 0 || (x - y + 1000) % 23 == 0;
    if (line) return {20, 20, 60};
    return (x * 7 + y * 3) % 31 == 0 ? rgb{230, 40, 40} : rgb{250, 248, 240};
}

uint8_t clamp8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

rgb scene_at(int x, int y, int w, int h, uint32_t& state) {
    rgb c = gradient_at(x, y, w, h);
    if ((x / 40 + y / 30) % 5 == 0) c = edges_at(x, y);
    if (x % 50 < 2 || (y > h / 2 && (x + 2 * y) % 61 == 0)) c = strokes_at(x, y);
    // One draw per pixel, -2 to 2, added equally to all channels; clamp8 stops 254 + 2 from
    // wrapping to 0.
    int n = static_cast<int>(next_random(state) % 5) - 2;
    return {clamp8(c.r + n), clamp8(c.g + n), clamp8(c.b + n)};
}

}  // namespace

gvm_rgb_picture gvm_make_test_picture(gvm_picture_kind kind, int width, int height, uint32_t seed) {
    gvm_rgb_picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(static_cast<size_t>(width) * height * 3);
    // Xorshift never leaves a zero state, so seed 0 gives the same picture as seed 1.
    uint32_t state = seed ? seed : 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            gvm_picture_kind k = kind;
            if (kind == gvm_picture_kind::mixed) {
                static constexpr gvm_picture_kind k_quarters[4] = {gvm_picture_kind::gradient, gvm_picture_kind::edges,
                                                                   gvm_picture_kind::noise, gvm_picture_kind::strokes};
                // Bit 0 is the right half, bit 1 the lower. Each quarter still uses whole-picture
                // coordinates, so the gradient shows only the start of its ramps.
                k = k_quarters[(x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0)];
            }
            rgb c{};
            switch (k) {
                case gvm_picture_kind::gradient:
                    c = gradient_at(x, y, width, height);
                    break;
                case gvm_picture_kind::edges:
                    c = edges_at(x, y);
                    break;
                case gvm_picture_kind::scene:
                    c = scene_at(x, y, width, height, state);
                    break;
                case gvm_picture_kind::noise: {
                    uint32_t v = next_random(state);
                    c = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
                    break;
                }
                default:
                    c = strokes_at(x, y);
                    break;
            }
            uint8_t* o = &p.rgb[(static_cast<size_t>(y) * width + x) * 3];
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
        }
    return p;
}
