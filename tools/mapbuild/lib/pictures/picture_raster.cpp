/*
 * A small software canvas with RGB565 pixels. Shapes and glyphs reach the pixels through blend,
 * which does the clipping, while gradients and noise write them directly. Colours come in as
 * 0xRRGGBB and are packed at once, so each later read, including the RGB export, sees the reduced
 * 5-6-5 precision. Glyphs come from a callback, and text keeps its spacing even when there is
 * none.
 */
#include "tools/mapbuild/lib/pictures/picture_raster.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "tools/fontbuild/lib/freetype_glyphs.h"

mapbuild_glyphs mapbuild_picture_glyphs() {
    // Without the font an empty callback is returned, and text then leaves its glyphs blank
    // instead of failing.
    const std::string ttc = gvm_fontbuild::find_system_font("wqy-zenhei.ttc");
    if (ttc.empty()) return {};
    auto ft = std::make_shared<gvm_fontbuild::freetype_glyphs>();
    if (!ft->open(ttc, nullptr)) return {};
    // The callback shares ownership of the font, which stays open as long as a copy of the
    // callback exists.
    return [ft](char16_t code, int w, int h, uint8_t* cell) { return ft->render(code, w, h, false, cell); };
}

mapbuild_raster::mapbuild_raster(int w, int h, uint32_t rgb)
    : width(w), height(h), px(static_cast<size_t>(w) * static_cast<size_t>(h), pack(rgb)) {}

uint16_t mapbuild_raster::pack(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Drops the low bits of each channel: 0xC8102E becomes 25, 4 and 5, packed as 0xC885.
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

uint32_t mapbuild_raster::unpack(uint16_t p) {
    const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    // The top bits are repeated in the low ones, so 31 expands to 255 and not 248. Packing the
    // result gives the same pixel back, so repeated reading and writing doesn't drift.
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// The weight a is in 256ths, and 256 or more replaces the pixel outright. At 128, white over black
// gives 127 per channel before packing.
void mapbuild_raster::blend(int x, int y, uint32_t rgb, int a) {
    if (x < 0 || y < 0 || x >= width || y >= height || a <= 0) return;
    uint16_t& p = px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    if (a >= 256) {
        p = pack(rgb);
        return;
    }
    const uint32_t old = unpack(p);
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const int o = static_cast<int>((old >> s) & 0xFF), n = static_cast<int>((rgb >> s) & 0xFF);
        out |= static_cast<uint32_t>((o * (256 - a) + n * a) >> 8) << s;
    }
    p = pack(out);
}

void mapbuild_raster::fill(const std::vector<mapbuild_pt>& poly, uint32_t rgb, bool hard) {
    if (poly.size() < 3) return;
    double top = poly[0].y, bottom = poly[0].y;
    for (const auto& p : poly) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(bottom)));
    // Counts covered samples per quarter-pixel column over the four sub-rows of one pixel row. The
    // buffer is reused for each row, so the read-out below has to reset what it reads.
    std::vector<int> cover(static_cast<size_t>(width) * 4 + 8);
    std::vector<double> xs;
    for (int y = y0; y <= y1; ++y) {
        int lo = width * 4, hi = 0;
        for (int sub = 0; sub < 4; ++sub) {
            const double sy = y + (sub + 0.5) / 4;
            xs.clear();
            for (size_t i = 0; i < poly.size(); ++i) {
                const mapbuild_pt a = poly[i], b = poly[(i + 1) % poly.size()];
                // Counting a point on the sample line as above it makes a vertex shared by two
                // edges count once when the outline passes through. Horizontal edges are skipped
                // too, which keeps the division below from being by zero.
                if ((a.y <= sy) == (b.y <= sy)) continue;
                xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            // Sorted crossings are taken in pairs, the even-odd rule: where an outline overlaps
            // itself, the doubly covered part stays unpainted.
            for (size_t k = 0; k + 1 < xs.size(); k += 2) {
                const int c0 = std::max(0, static_cast<int>(std::lround(xs[k] * 4)));
                const int c1 = std::min(width * 4, static_cast<int>(std::lround(xs[k + 1] * 4)));
                for (int c = c0; c < c1; ++c) ++cover[static_cast<size_t>(c)];
                if (c1 > c0) {
                    lo = std::min(lo, c0);
                    hi = std::max(hi, c1);
                }
            }
        }
        if (hi <= lo) continue;
        for (int x = lo / 4; x <= (hi - 1) / 4; ++x) {
            const size_t c = static_cast<size_t>(x) * 4;
            const int n = cover[c] + cover[c + 1] + cover[c + 2] + cover[c + 3];
            cover[c] = cover[c + 1] = cover[c + 2] = cover[c + 3] = 0;
            if (hard) {
                // Hard edges paint a pixel when more than half of its 16 samples are covered, and
                // then fully.
                if (n > 8) blend(x, y, rgb, 256);
            } else if (n > 0) {
                // 16 samples times 16 give the full weight of 256; 4 covered samples give 64, a
                // quarter.
                blend(x, y, rgb, n * 16);
            }
        }
    }
}

void mapbuild_raster::gradient(int y0, int y1, uint32_t top, uint32_t bottom) {
    // Row y1 is excluded, so the last row stops one step short of the bottom colour. The minimum
    // of 1 avoids a division by zero for an empty range.
    const int span = std::max(1, y1 - y0);
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
        uint32_t c = 0;
        for (int s = 0; s < 24; s += 8) {
            const int a = static_cast<int>((top >> s) & 0xFF), b = static_cast<int>((bottom >> s) & 0xFF);
            c |= static_cast<uint32_t>(a + (b - a) * (y - y0) / span) << s;
        }
        const uint16_t p = pack(c);
        std::fill_n(px.begin() + static_cast<long>(y) * width, width, p);
    }
}

void mapbuild_raster::noise(int amount, uint32_t seed) {
    uint32_t s = seed * 2654435761u + 1;
    for (auto& p : px) {
        s = s * 1664525u + 1013904223u;
        // One shift from -amount to +amount serves all three channels, so the grain changes
        // brightness more than hue. Amount 7 takes the remainder by 15, less 7. Packing may
        // swallow a small shift.
        const int d = static_cast<int>((s >> 24) % static_cast<uint32_t>(2 * amount + 1)) - amount;
        uint32_t c = unpack(p), out = 0;
        for (int k = 0; k < 24; k += 8)
            out |= static_cast<uint32_t>(std::clamp(static_cast<int>((c >> k) & 0xFF) + d, 0, 255)) << k;
        p = pack(out);
    }
}

namespace {
// Characters from here on, CJK among them, take a square cell; those below take half of one.
bool wide(char16_t c) { return c >= 0x2E80; }
}  // namespace

// Has to use the same advances as text, since callers centre by this width before drawing.
int mapbuild_raster::text_width(const std::u16string& t, int size) {
    int w = 0;
    for (char16_t c : t) w += wide(c) ? size : size / 2;
    return w;
}

int mapbuild_raster::text(const mapbuild_glyphs& glyphs, const std::u16string& t, int x, int y, int size,
                          uint32_t rgb) {
    int at = x;
    std::vector<uint8_t> cell;
    for (char16_t c : t) {
        const int w = wide(c) ? size : size / 2;
        cell.assign(static_cast<size_t>(w) * static_cast<size_t>(size), 0);
        if (glyphs && glyphs(c, w, size, cell.data()))
            for (int cy = 0; cy < size; ++cy)
                for (int cx = 0; cx < w; ++cx) {
                    const int v = cell[static_cast<size_t>(cy) * static_cast<size_t>(w) + static_cast<size_t>(cx)];
                    // Adding 1 maps full glyph coverage, 255, to the 256 that blend treats as
                    // opaque.
                    if (v) blend(at + cx, y + cy, rgb, v + 1);
                }
        // The position advances even when no glyph was drawn, so the returned width agrees with
        // text_width.
        at += w;
    }
    return at - x;
}

std::vector<uint8_t> mapbuild_raster::bytes() const {
    std::vector<uint8_t> out(px.size() * 2);
    for (size_t i = 0; i < px.size(); ++i) {
        // Low byte first, whatever the byte order of the machine running the builder.
        out[2 * i] = static_cast<uint8_t>(px[i]);
        out[2 * i + 1] = static_cast<uint8_t>(px[i] >> 8);
    }
    return out;
}

std::vector<uint8_t> mapbuild_raster::rgb888() const {
    std::vector<uint8_t> out(px.size() * 3);
    for (size_t i = 0; i < px.size(); ++i) {
        const uint32_t c = unpack(px[i]);
        out[3 * i] = static_cast<uint8_t>(c >> 16);
        out[3 * i + 1] = static_cast<uint8_t>(c >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(c);
    }
    return out;
}
