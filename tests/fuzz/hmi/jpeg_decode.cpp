// JPEG junction photographs come from the map data: whatever their bytes,
// the header parse and the scan decoder must stay inside the file and write
// nothing past the output limit.  Below 512000 bytes, as the requester hands
// them over.
//
// Input: [0] mode and output: bit 0 set: the bytes are the whole file;
//        else the file is one of four small valid fixtures (chosen by bits
//        1..2, made once by libjpeg-turbo) patched by records of {u16
//        offset; u8 value} (offsets below 0x8000 land in the header), or, with
//        bit 3, the fixture's header followed by the input as scan data.
//        Bit 4: the 400 x 234 class (its row drop).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "hmi/toolkit/jpeg/jpeg_decoder.h"
#include "tools/jpeg2png/lib/jpeg_oracle.h"

namespace {

constexpr size_t k_limit_pixels = 800 * 480;
constexpr size_t k_guard = 4096;
constexpr uint16_t k_canary = 0x5AA5;

struct fixture {
    std::vector<uint8_t> file;
    size_t scan_start;
};

std::unique_ptr<gvm_jpeg_decoder> g_decoder;
fixture g_fixtures[4];
std::vector<uint16_t> g_out(k_limit_pixels + k_guard);

void check(bool ok) {
    if (!ok) std::abort();
}

void init_once() {
    if (g_decoder) return;
    g_decoder = std::make_unique<gvm_jpeg_decoder>();
    gvm_jpeg_init(*g_decoder);
    const int factors[4][3] = {{2, 2, 0}, {2, 1, 2}, {1, 1, 0}, {1, 2, 3}};
    for (int i = 0; i < 4; ++i) {
        gvm_jpeg_encode_options o;
        o.y_h = factors[i][0];
        o.y_v = factors[i][1];
        o.restart_interval = factors[i][2];
        o.quality = 75;
        fixture& f = g_fixtures[i];
        f.file = gvm_jpeg_encode(gvm_make_test_picture(gvm_picture_kind::mixed, 40, 30, 3), o);
        check(gvm_jpeg_parse(*g_decoder, f.file, f.file.size()) == 1);
        f.scan_start = g_decoder->scan_start;
    }
}

std::vector<uint8_t> file_for(const uint8_t* data, size_t size) {
    if (data[0] & 1) return {data + 1, data + size};
    const fixture& f = g_fixtures[(data[0] >> 1) & 3];
    if (data[0] & 8) {
        std::vector<uint8_t> file(f.file.begin(), f.file.begin() + static_cast<long>(f.scan_start));
        file.insert(file.end(), data + 1, data + size);
        return file;
    }
    std::vector<uint8_t> file = f.file;
    for (size_t i = 1; i + 3 <= size; i += 3) {
        unsigned offset = data[i] | data[i + 1] << 8;
        size_t at = offset < 0x8000 ? offset % (f.scan_start + 8) : offset % file.size();
        if (at < file.size()) file[at] = data[i + 2];
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size >= GVM_JPEG_INPUT_SIZE) return 0;
    init_once();
    // A copy of exactly the file's length: a read past it shows.
    std::vector<uint8_t> file = file_for(data, size);
    file.shrink_to_fit();
    if (!gvm_jpeg_parse(*g_decoder, file, file.size())) {
        check(std::memchr(g_decoder->error, 0, GVM_JPEG_ERROR_SIZE) != nullptr);
        return 0;
    }
    const gvm_jpeg_image& im = g_decoder->image;
    check(im.width > 0 && im.height > 0 && im.mcus_across > 0 && im.mcus_down > 0);
    check(im.rounded_width % im.mcu_width == 0 && im.rounded_width >= im.width);
    bool drop = data[0] & 16;
    size_t limit = drop ? 400 * 234 * 2 : k_limit_pixels * 2;
    std::fill(g_out.begin(), g_out.end(), k_canary);
    gvm_jpeg_decode_scan(*g_decoder, {g_out.data(), limit, drop ? GVM_JPEG_DROP_CLASS : 0});
    for (size_t i = limit / 2; i < g_out.size(); ++i) check(g_out[i] == k_canary);
    return 0;
}
