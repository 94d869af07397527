#pragma once
// JPEG fixtures: synthetic pictures encoded by libjpeg-turbo (the oracle),
// byte patches that make the kinds the decoder refuses, and our decode of a
// file into a buffer of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hmi/toolkit/jpeg/jpeg_decoder.h"
#include "tools/jpeg2png/lib/jpeg_oracle.h"

namespace jpeg_test {

inline std::vector<uint8_t> encode(int w, int h, const gvm_jpeg_encode_options& o,
                                   gvm_picture_kind kind = gvm_picture_kind::mixed, uint32_t seed = 7) {
    std::string error;
    std::vector<uint8_t> file = gvm_jpeg_encode(gvm_make_test_picture(kind, w, h, seed), o, &error);
    EXPECT_FALSE(file.empty()) << error;
    return file;
}

inline gvm_jpeg_encode_options sampling(int y_h, int y_v, int restart = 0) {
    gvm_jpeg_encode_options o;
    o.y_h = y_h;
    o.y_v = y_v;
    o.restart_interval = restart;
    return o;
}

// Offset of the first marker `code` (0xFF code), or npos.
inline size_t find_marker(const std::vector<uint8_t>& f, uint8_t code) {
    for (size_t i = 2; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == code) return i;
    return std::string::npos;
}

// Field offsets inside SOF0 from its marker.
constexpr size_t k_sof_precision = 4, k_sof_y_sampling = 11, k_sof_cb_sampling = 14;

inline std::vector<uint8_t> patched(std::vector<uint8_t> f, uint8_t marker, size_t field, uint8_t value) {
    size_t at = find_marker(f, marker);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) f[at + field] = value;
    return f;
}

// The decoder with its tables, heap-held (it is large).
struct decoder {
    std::unique_ptr<gvm_jpeg_decoder> d = std::make_unique<gvm_jpeg_decoder>();
    decoder() { gvm_jpeg_init(*d); }
    gvm_jpeg_decoder* operator->() { return d.get(); }
    gvm_jpeg_decoder& operator*() { return *d; }
};

// Our decode into rows of the rounded width, the buffer filled with `ground`
// first so that untouched pixels show.  False with the error text when the
// header is refused.
inline bool decode(decoder& dec, const std::vector<uint8_t>& file, std::vector<uint16_t>& pixels,
                   size_t limit_bytes = SIZE_MAX, int resolution_class = 0, uint16_t ground = 0xA5A5) {
    if (!gvm_jpeg_parse(*dec, file, file.size())) return false;
    size_t n = static_cast<size_t>(dec->image.rounded_width) * dec->image.rounded_height;
    pixels.assign(n + 4096, ground);
    if (limit_bytes == SIZE_MAX) limit_bytes = n * 2;
    gvm_jpeg_decode_scan(*dec, {pixels.data(), limit_bytes, resolution_class});
    return true;
}

// The largest 5/6/5 field difference from libjpeg-turbo over the visible area
// of MCUs [first, last) (all when last is 0).
inline int max_difference(const gvm_jpeg_image& im, const std::vector<uint16_t>& ours, const gvm_jpeg_reference& ref,
                          int first_mcu = 0, int last_mcu = 0) {
    int worst = 0;
    if (last_mcu == 0) last_mcu = im.mcus_across * im.mcus_down;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            int mcu = (y / im.mcu_height) * im.mcus_across + x / im.mcu_width;
            if (mcu < first_mcu || mcu >= last_mcu) continue;
            int d = gvm_rgb565_field_difference(ours[static_cast<size_t>(y) * im.rounded_width + x],
                                                ref.rgb565[static_cast<size_t>(y) * ref.width + x]);
            worst = std::max(worst, d);
        }
    return worst;
}

}  // namespace jpeg_test
