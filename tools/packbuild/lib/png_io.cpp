/*
 * Reads and writes PNG files with libpng's simplified API and converts between 8-bit RGBA and the
 * three-byte layout pixel: alpha 0..31, then RGB565 with its low byte first. Buffers are tightly
 * packed, so a pixel's place follows from the width alone. The layout form drops low bits, so a
 * round trip may return only close colours.
 */
#include "tools/packbuild/lib/png_io.h"

#include <png.h>

namespace packbuild {
namespace {

// Repeats the top bits in the freed low bits so that full scale stays full scale: 5-bit 31 gives
// 248 | 7 = 255, where a shift alone would stop at 248.
uint8_t expand(unsigned v, int bits) {
    return static_cast<uint8_t>(bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4));
}

}  // namespace

bool read_png(const std::string& path, rgba_image* out, std::string* error) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        *error = path + ": " + img.message;
        return false;
    }
    img.format = PNG_FORMAT_RGBA;
    // Checked once the header is read and before pixel memory is taken; leaving here skips
    // png_image_finish_read, so the libpng state has to be freed by hand.
    if (img.width > 4096 || img.height > 4096) {
        png_image_free(&img);
        *error = path + ": larger than 4096 pixels";
        return false;
    }
    out->width = static_cast<int>(img.width);
    out->height = static_cast<int>(img.height);
    out->pixels.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, out->pixels.data(), 0, nullptr)) {
        *error = path + ": " + img.message;
        return false;
    }
    return true;
}

bool write_png(const std::string& path, const rgba_image& img, std::string* error) {
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = static_cast<png_uint_32>(img.width);
    out.height = static_cast<png_uint_32>(img.height);
    out.format = PNG_FORMAT_RGBA;
    // The chain stops at the first failed test, so libpng gets the pixels only when both sides are
    // positive and the buffer covers them.
    const bool ok = img.width > 0 && img.height > 0 &&
                    img.pixels.size() >= static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4 &&
                    png_image_write_to_file(&out, path.c_str(), 0, img.pixels.data(), 0, nullptr);
    png_image_free(&out);
    if (!ok) *error = "cannot write " + path;
    return ok;
}

std::vector<uint8_t> layout_from_rgba(const rgba_image& img, int width, int height) {
    std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    if (img.width < 1 || img.height < 1) return out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rounding down keeps the index inside the source: 4 pixels stretched to 8 give x = 7
            // the column 7 * 4 / 8 = 3.
            const int sx = x * img.width / width, sy = y * img.height / height;
            const uint8_t* p = img.pixels.data() + (static_cast<size_t>(sy) * img.width + sx) * 4;
            const unsigned v = (unsigned(p[0]) >> 3) << 11 | (unsigned(p[1]) >> 2) << 5 | unsigned(p[2]) >> 3;
            uint8_t* d = out.data() + (static_cast<size_t>(y) * width + x) * 3;
            // Rounds to the nearest step: 255 gives 31, 128 gives 16, and 4 or less gives 0.
            d[0] = static_cast<uint8_t>((p[3] * 31 + 127) / 255);
            d[1] = static_cast<uint8_t>(v);
            d[2] = static_cast<uint8_t>(v >> 8);
        }
    return out;
}

rgba_image rgba_from_layout(const uint8_t* bitmap, int width, int height) {
    rgba_image out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0)};
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
        const uint8_t* s = bitmap + 3 * i;
        const unsigned v = s[1] | unsigned(s[2]) << 8;
        uint8_t* d = out.pixels.data() + 4 * i;
        d[0] = expand((v >> 11) & 31, 5);
        d[1] = expand((v >> 5) & 63, 6);
        d[2] = expand(v & 31, 5);
        d[3] = static_cast<uint8_t>(s[0] >= 31 ? 255 : s[0] * 255 / 31);
    }
    return out;
}

}  // namespace packbuild
