// PNG output of RGB565 pictures (screenshots, headless frames, test output).
#include "platform/platform.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

// Expands each RGB565 row into 8-bit RGB and streams it through libpng, so just one converted row
// is held at a time. The stride counts bytes, not pixels: width 3 needs at least 6. Returns true
// only if encoding and closing the file both succeed.
bool plat_write_png_rgb565(const char* path, const uint16_t* pixels, int width, int height, size_t stride) {
    if (!path || !pixels || width <= 0 || height <= 0 || stride < static_cast<size_t>(width) * 2) return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // Built before setjmp, so a libpng error jump cannot skip its destructor.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    // A libpng error jumps back here with a nonzero value, which skips to the cleanup with ok
    // still false.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            auto src = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                         static_cast<size_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                uint16_t p = src[x];
                unsigned r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
                // Copying the top bits into the low ones reaches full range: 31 gives 248 | 7 =
                // 255, where a plain shift stops at 248.
                row[static_cast<size_t>(x) * 3 + 0] = static_cast<png_byte>((r << 3) | (r >> 2));
                row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>((g << 2) | (g >> 4));
                row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>((b << 3) | (b >> 2));
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // Buffered data may fail to reach the disk only now.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}
