#pragma once
// Baseline JPEG decoder (sequential DCT, Huffman coding) for the junction
// photographs: JFIF version 1 without thumbnail, 8-bit precision, three
// components Y, Cb, Cr with ids 1..3, Y sampled 1 or 2 in each direction and
// the chroma once per MCU, one interleaved scan.  The picture is written as
// RGB565 pixels, one output row per MCU-rounded picture row, under an output
// limit.  The decoder reads only from memory and writes no file; the text of
// its last error stays in `error`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr size_t GVM_JPEG_INPUT_SIZE = 512000;  // files handed over are below this
constexpr size_t GVM_JPEG_ERROR_SIZE = 92;
constexpr int GVM_JPEG_TABLES = 4;  // table ids 0..3 of DQT, DHT, SOF0 and SOS
constexpr int GVM_JPEG_RANGE_LIMIT_SIZE = 1408;
constexpr int GVM_JPEG_RANGE_SAMPLE = 256;  // where the colour conversion indexes the range-limit table
constexpr int GVM_JPEG_RANGE_IDCT = 384;    // where the inverse DCT indexes it
constexpr int GVM_JPEG_LOOKUP_BITS = 9;     // codes this short come from one table look-up
// T.81 zig-zag order: the natural (row-major) index of the n-th coefficient.
inline constexpr uint8_t GVM_JPEG_ZIGZAG[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// Resolution class 2 (400 x 234) shows the picture three 400-pixel rows
// higher: its first 1200 pixels are dropped.
constexpr int GVM_JPEG_DROP_CLASS = 2;
constexpr size_t GVM_JPEG_DROP_BYTES = 2400;

// Canonical Huffman table: per code length 1..16 the count, the smallest and
// the largest code (an empty length has smallest 0xFFFF, largest 0) and
// where its symbols start in `symbols`.  `lookup` answers the lengths up to
// GVM_JPEG_LOOKUP_BITS from the leading bits: length << 8 | symbol, or 0
// when a longer length (or none) has to be searched.
struct gvm_jpeg_huffman {
    uint8_t count[17];
    uint16_t smallest[17];
    uint16_t largest[17];
    uint16_t first_symbol[17];
    uint8_t symbols[256];
    uint16_t lookup[1 << GVM_JPEG_LOOKUP_BITS];
};

struct gvm_jpeg_component {
    uint8_t h, v;    // sampling factors from SOF0
    uint8_t quant;   // quantization table id
    uint8_t dc, ac;  // Huffman table ids from SOS
    int16_t predictor;
};

enum gvm_jpeg_component_index { GVM_JPEG_Y, GVM_JPEG_CB, GVM_JPEG_CR };

// What the header says about the picture.
struct gvm_jpeg_image {
    int width, height;
    int mcu_width, mcu_height;  // 8 Hy x 8 Vy
    int rounded_width, rounded_height;
    int mcus_across, mcus_down;
    int restart_interval;  // 0: no restart markers
};

// Where the pixels go: `pixels` holds rows of image.rounded_width pixels;
// nothing is written at or past `limit_bytes`.  On the drop class the first
// GVM_JPEG_DROP_BYTES of the picture are not written and the rest moves up
// by as much.
struct gvm_jpeg_output {
    uint16_t* pixels;
    size_t limit_bytes;
    int resolution_class;
};

struct gvm_jpeg_decoder {
    // Per file.
    std::span<const uint8_t> file;
    size_t scan_start;
    gvm_jpeg_image image;
    gvm_jpeg_component comp[3];
    alignas(16) float quant[GVM_JPEG_TABLES][64];  // natural order, AAN factors folded in
    gvm_jpeg_huffman dc[GVM_JPEG_TABLES];
    gvm_jpeg_huffman ac[GVM_JPEG_TABLES];
    // Which tables the file defined before its scan.
    bool quant_defined[GVM_JPEG_TABLES];
    bool dc_defined[GVM_JPEG_TABLES];
    bool ac_defined[GVM_JPEG_TABLES];
    int restarts_done;  // restart markers passed in the last scan
    // Built once: they depend on nothing in the file.
    uint8_t range_limit[GVM_JPEG_RANGE_LIMIT_SIZE];
    int16_t cr_to_red[256];
    int16_t cb_to_blue[256];
    int16_t to_green[65536];    // index Cr x 256 + Cb
    uint8_t chroma_map[4][64];  // for the quarters of a 16x16 MCU, set per scan
    char error[GVM_JPEG_ERROR_SIZE];
};

// Builds the constant tables; the rest is set by every parse.
void gvm_jpeg_init(gvm_jpeg_decoder& d);

// Reads the header of `file` (its bytes up to the end of the first SOS).
// The marker search stops at `scan_bound` bytes (or the file's end).  1 when
// the picture can be decoded, else 0 with the reason in d.error.
int gvm_jpeg_parse(gvm_jpeg_decoder& d, std::span<const uint8_t> file, size_t scan_bound);

// Decodes the scan of the file parsed last into `out`.  Damaged scan data
// never stops it: past the data the reader sees 1-bits.
void gvm_jpeg_decode_scan(gvm_jpeg_decoder& d, const gvm_jpeg_output& out);

// The error texts, stored with their terminator.
namespace gvm_jpeg_text {
inline constexpr char k_not_jpeg[] = "Not a JPG file ?\n";
inline constexpr char k_invalid[] = "Invalid JPG file.";
inline constexpr char k_jfif_version[] = "JFIF version not supported";
inline constexpr char k_thumbnail[] = " Cannot process JFIF thumbnailed files\n";
inline constexpr char k_dqt_16bit[] = "16 bit quantization table not supported";
inline constexpr char k_precision[] = "Only 8 bit precision supported";
inline constexpr char k_truecolour[] = "Only truecolor JPGS supported";
inline constexpr char k_ycbcr[] = "Only YCbCr format supported";
inline constexpr char k_sos[] = "Invalid SOS marker";
inline constexpr char k_no_sos[] = "Invalid JPG file. No SOS marker found.";
inline constexpr char k_no_sof0[] = "Progressive JPEGs not supported";
inline constexpr char k_horizontal[] = "Horizontal sampling factor for Y should be >= sampling factor for Cb,Cr";
inline constexpr char k_vertical[] = "Vertical sampling factor for Y should be >= sampling factor for Cb,Cr";
inline constexpr char k_cb_factor[] = "Cb sampling factors should be = 1";
inline constexpr char k_cr_factor[] = "Cr sampling factors should be = 1";
// Refusals of files the steps above would mis-decode or read past.
inline constexpr char k_y_factor[] = "Y sampling factors should be 1 or 2";
inline constexpr char k_table_id[] = "Table ids above 3 not supported";
inline constexpr char k_huffman[] = "Invalid Huffman table";
inline constexpr char k_size[] = "Invalid image size";
inline constexpr char k_truncated[] = "Invalid JPG file. Segment runs past the end.";
inline constexpr char k_short_segment[] = "Invalid JPG file. Segment shorter than its own header.";
inline constexpr char k_undefined_table[] = "Invalid JPG file. A table the picture uses is not defined.";
inline constexpr char k_no_scan_data[] = "Invalid JPG file. No scan data.";
inline constexpr char k_no_frame[] = "Invalid JPG file. No SOF0 marker found.";
inline constexpr char k_arithmetic[] = "Arithmetic-coded JPEGs not supported";
inline constexpr char k_lossless[] = "Lossless JPEGs not supported";
inline constexpr char k_extended[] = "Extended sequential JPEGs not supported";
}  // namespace gvm_jpeg_text
