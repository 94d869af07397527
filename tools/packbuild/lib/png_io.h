#pragma once
// PNG files of RGBA pixels (8 bits a channel), and their conversion to and
// from layout bitmaps (5-bit alpha, RGB565): the pack builder's PNG sources
// and the sheets of --dump.
#include <cstdint>
#include <string>
#include <vector>

namespace packbuild {

struct rgba_image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width x height x 4
};

bool read_png(const std::string& path, rgba_image* out, std::string* error);
bool write_png(const std::string& path, const rgba_image& img, std::string* error);

// Resampled (nearest pixel) to width x height; alpha 255 becomes 31.
std::vector<uint8_t> layout_from_rgba(const rgba_image& img, int width, int height);
rgba_image rgba_from_layout(const uint8_t* bitmap, int width, int height);

}  // namespace packbuild
