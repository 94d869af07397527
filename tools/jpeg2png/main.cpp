// navi-jpeg2png IN.jpg OUT.png [--compare]: see README.md.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "hmi/toolkit/jpeg/jpeg_decoder.h"
#include "platform/platform.h"
#include "tools/cli_file.h"
#include "tools/cli_number.h"
#include "tools/jpeg2png/lib/jpeg_oracle.h"

namespace {

constexpr int k_compare_runs = 50;

// Our decode of the whole picture: rows of the MCU-rounded width.
bool decode_ours(gvm_jpeg_decoder& d, const std::vector<uint8_t>& file, std::vector<uint16_t>& pixels) {
    // Parsing comes first because it sets the rounded size that the buffer is allocated by. On
    // failure the pixels stay as they were.
    if (!gvm_jpeg_parse(d, file, file.size())) return false;
    pixels.assign(static_cast<size_t>(d.image.rounded_width) * d.image.rounded_height, 0);
    // The length is in bytes, two for each pixel.
    gvm_jpeg_decode_scan(d, {pixels.data(), pixels.size() * 2, 0});
    return true;
}

// The best of several runs, in milliseconds.
template <typename F>
double best_ms(F&& run) {
    double best = 1e30;
    for (int i = 0; i < k_compare_runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        run();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (ms < best) best = ms;
    }
    return best;
}

// The difference is only printed: the result is 0 however large it is, and 1 only when the
// reference decoder refuses the file.
int compare(gvm_jpeg_decoder& d, const std::vector<uint8_t>& file, const std::vector<uint16_t>& ours) {
    gvm_jpeg_reference ref;
    if (!gvm_jpeg_reference_decode(file, ref, true)) {
        std::printf("libjpeg-turbo refused the file: %s\n", ref.error.c_str());
        return 1;
    }
    int diff = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            // The two buffers have different row lengths. With 16-pixel MCUs a picture 100 wide
            // has rows of 112 in ours, so the first pixel of row 1 is at index 112 there and at
            // 100 in the reference.
            int dd = gvm_rgb565_field_difference(ours[static_cast<size_t>(y) * d.image.rounded_width + x],
                                                 ref.rgb565[static_cast<size_t>(y) * ref.width + x]);
            if (dd > diff) diff = dd;
        }
    std::vector<uint16_t> scratch;
    // Each run parses the file again into the same decoder. The separate scratch buffer keeps its
    // storage between runs, while the reference result below is built anew each time, allocation
    // included.
    double ours_ms = best_ms([&] { decode_ours(d, file, scratch); });
    double ref_ms = best_ms([&] {
        gvm_jpeg_reference r;
        gvm_jpeg_reference_decode(file, r, true);
    });
    std::printf("%dx%d %s ours %.2f ms, libjpeg-turbo %.2f ms, %.2fx, max diff %d\n", d.image.width, d.image.height,
                gvm_jpeg_sampling_name(d.comp[GVM_JPEG_Y].h, d.comp[GVM_JPEG_Y].v).c_str(), ours_ms, ref_ms,
                ours_ms / ref_ms, diff);
    return 0;
}

int usage(std::FILE* to = stderr, int code = GVM_CLI_BAD) {
    std::fprintf(to, "usage: navi-jpeg2png IN.jpg OUT.png [--compare]\n");
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* k_tool = "navi-jpeg2png";
    if (argc == 1) return usage();
    const char* in = nullptr;
    const char* out = nullptr;
    bool with_compare = false;
    for (int i = 1; i < argc; ++i) {
        // The option may stand before, between or after the file names. A lone "-" has no second
        // character and so counts as a file name.
        if (std::strcmp(argv[i], "--compare") == 0)
            with_compare = true;
        else if (gvm_cli_is_help(argv[i]))
            return usage(stdout, 0);
        else if (argv[i][0] == '-' && argv[i][1] != 0)
            return gvm_cli_unknown(k_tool, argv[i]);
        else if (!in)
            in = argv[i];
        else if (!out)
            out = argv[i];
        else
            return gvm_cli_unknown(k_tool, argv[i]);
    }
    if (!in || !out) return gvm_cli_missing(k_tool, in ? "OUT.png" : "IN.jpg", "navi-jpeg2png IN.jpg OUT.png");
    std::vector<uint8_t> file;
    // An unreadable input exits with 2; a failed decode or write below exits with 1.
    if (!gvm_cli_read_file(in, &file)) return 2;
    // This is a note only, and the decode goes on, with the file's own size given to the parser as
    // its limit.
    if (file.size() >= GVM_JPEG_INPUT_SIZE)
        std::fprintf(stderr, "navi-jpeg2png: note: the navigator takes only files below %zu bytes\n",
                     GVM_JPEG_INPUT_SIZE);
    auto d = std::make_unique<gvm_jpeg_decoder>();
    gvm_jpeg_init(*d);
    std::vector<uint16_t> pixels;
    if (!decode_ours(*d, file, pixels)) {
        std::printf("%s", d->error);
        // Ends the line only when the error text holds no newline of its own.
        if (!std::strchr(d->error, '\n')) std::printf("\n");
        return 1;
    }
    // The true width and height crop the MCU padding at the right and bottom, while the stride in
    // bytes must still be that of the rounded rows.
    if (!plat_write_png_rgb565(out, pixels.data(), d->image.width, d->image.height,
                               static_cast<size_t>(d->image.rounded_width) * 2)) {
        std::fprintf(stderr, "navi-jpeg2png: cannot write %s\n", out);
        return 1;
    }
    return with_compare ? compare(*d, file, pixels) : 0;
}
