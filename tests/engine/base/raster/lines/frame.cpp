/*
 * Provides the drawing frame that the raster tests share and writes it out as a PNG when a test
 * fails. A Frame owns its pixels and a canvas whose size and clip match them. After each test body
 * the fixture looks for failures and, if there are any, saves its own frame; other frames that a
 * test creates are not saved.
 */
#include "frame.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

bool write_rgb565_png(const std::string& path, const uint16_t* pixels, int width, int height) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The null tests come first because png_jmpbuf needs a valid structure.
    // png_destroy_write_struct accepts null members, so one branch serves whichever creation
    // failed.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint16_t p = pixels[static_cast<size_t>(y) * width + x];
            // Scales each channel to the full byte range, so that white stays white: 31 * 255 / 31
            // = 255, and a middle value of 16 gives 131. Green has six bits and divides by 63.
            row[x * 3 + 0] = static_cast<png_byte>(((p >> 11) & 0x1F) * 255 / 31);
            row[x * 3 + 1] = static_cast<png_byte>(((p >> 5) & 0x3F) * 255 / 63);
            row[x * 3 + 2] = static_cast<png_byte>((p & 0x1F) * 255 / 31);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return true;
}

Frame::Frame(int width, int height, uint16_t background)
    : w(width), h(height), canvas(std::make_unique<gvm_canvas>()), px(static_cast<size_t>(width) * height, background) {
    // The order matters: init resets the clip to 240 by 320, and set_clip cuts to the size set
    // just before it. The bounds are stored one lower, so 64 becomes 63.
    gvm_gdi_canvas_init(canvas.get());
    gvm_gdi_canvas_set_size(canvas.get(), width, height);
    gvm_gdi_canvas_set_clip(canvas.get(), 0, 0, width, height);
}

int Frame::count(uint16_t colour) const {
    int n = 0;
    for (uint16_t p : px) n += p == colour;
    return n;
}

void Frame::save(const std::string& name) const {
    // Without the variable nothing is written, so ordinary runs leave no files behind.
    const char* out = std::getenv("GVM_TEST_OUT");
    if (out == nullptr) return;
    std::filesystem::create_directories(out);
    write_rgb565_png(std::string(out) + "/" + name + ".png", px.data(), w, h);
}

void FrameTest::TearDown() {
    if (!HasFailure()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name together keep the files apart, as in PenStamp.DiscLimit.png.
    f.save(std::string(info->test_suite_name()) + "." + info->name());
}
