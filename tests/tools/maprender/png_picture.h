#pragma once
// PNG frames read back for the frame command's tests.
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

struct picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // 0x00BBGGRR of a pixel.
    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return rgb[i] | (rgb[i + 1] << 8) | (rgb[i + 2] << 16);
    }
};

// Empty when the file is not a PNG.
inline picture read_png(const std::filesystem::path& path) {
    picture p;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return p;
    img.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(img));
    if (png_image_finish_read(&img, nullptr, p.rgb.data(), 0, nullptr) == 0) return {};
    p.width = static_cast<int>(img.width);
    p.height = static_cast<int>(img.height);
    return p;
}

// Equal after the trip through 16-bit pixels.
inline bool near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
    return true;
}
