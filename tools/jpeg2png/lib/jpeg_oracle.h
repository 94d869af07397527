#pragma once
// libjpeg-turbo as the reference for our decoder: it encodes the fixtures
// (every kind the decoder takes, and the kinds it refuses) and decodes a file
// the way ours does (float inverse DCT, chroma replicated, no dithering) for
// comparing pixels and times.  Only tests, benchmarks and the jpeg2png tool
// link it; the navigator links no JPEG library.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/jpeg2png/lib/test_pictures.h"

struct gvm_jpeg_encode_options {
    int quality = 85;
    int y_h = 2, y_v = 2;  // luma sampling factors (chroma 1x1 unless set below)
    int cb_h = 1, cb_v = 1;
    int cr_h = 1, cr_v = 1;
    int restart_interval = 0;  // in MCUs
    bool progressive = false;
    bool progressive_by_component = false;  // progressive, each DC scan of one component
    bool arithmetic = false;
    bool greyscale = false;
    bool exif_first = false;   // an APP1 "Exif" segment in place of the JFIF one
    bool wide_tables = false;  // 16-bit quantization tables (quality 1, not forced to baseline)
};

// The JPEG file, empty when libjpeg refused the settings (the error then in
// *error when given).
std::vector<uint8_t> gvm_jpeg_encode(const gvm_rgb_picture& picture, const gvm_jpeg_encode_options& opt,
                                     std::string* error = nullptr);

struct gvm_jpeg_reference {
    int width = 0;
    int height = 0;
    int components = 0;
    int y_h = 0, y_v = 0;
    std::vector<uint16_t> rgb565;  // width x height
    std::string error;
};

// Decodes with float IDCT and no fancy upsampling.  direct_565: libjpeg
// writes RGB565 itself (undithered); else it writes RGB and the pixels are
// packed here by the same truncation our decoder uses.  False on an error.
bool gvm_jpeg_reference_decode(std::span<const uint8_t> file, gvm_jpeg_reference& out, bool direct_565 = false);

// The largest difference of one 5/6/5 field between two RGB565 pixels.
int gvm_rgb565_field_difference(uint16_t a, uint16_t b);

// "4:2:0", "4:2:2", "4:4:4", "4:4:0" or "HxV" for the luma sampling factors.
std::string gvm_jpeg_sampling_name(int y_h, int y_v);
