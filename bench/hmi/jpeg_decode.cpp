// The junction-photo decoder against libjpeg-turbo decoding the same file the
// same way (float inverse DCT, chroma replicated, RGB565 out without
// dithering): 800 x 480 4:2:0 at quality 85 (the goal: within 2x of
// libjpeg-turbo), 800 x 480 4:4:4 and 400 x 240 4:2:0.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "hmi/toolkit/jpeg/jpeg_decoder.h"
#include "tools/jpeg2png/lib/jpeg_oracle.h"

namespace {

// y_h and y_v are the sampling factors of the luma: 2 and 2 give 4:2:0, 1 and 1 give 4:4:4.
struct bench_case {
    int w, h, y_h, y_v;
};

constexpr bench_case k_cases[] = {{800, 480, 2, 2}, {800, 480, 1, 1}, {400, 240, 2, 2}};

// An empty vector marks a case not yet encoded. Each file is made once, ahead of the timed loop,
// and both decoders get the same bytes; the array never changes size, so the returned reference
// stays good.
const std::vector<uint8_t>& fixture(int index) {
    static std::vector<uint8_t> files[std::size(k_cases)];
    std::vector<uint8_t>& f = files[index];
    if (f.empty()) {
        const bench_case& c = k_cases[index];
        gvm_jpeg_encode_options o;
        o.quality = 85;
        o.y_h = c.y_h;
        o.y_v = c.y_v;
        f = gvm_jpeg_encode(gvm_make_test_picture(gvm_picture_kind::scene, c.w, c.h, 11), o);
    }
    return f;
}

void label(benchmark::State& state, const std::vector<uint8_t>& file) {
    const bench_case& c = k_cases[state.range(0)];
    state.SetLabel(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + gvm_jpeg_sampling_name(c.y_h, c.y_v) + " " +
                   std::to_string(file.size() / 1024) + " KB");
}

void BM_JpegOurs(benchmark::State& state) {
    const std::vector<uint8_t>& file = fixture(static_cast<int>(state.range(0)));
    auto d = std::make_unique<gvm_jpeg_decoder>();
    gvm_jpeg_init(*d);
    // Room for the largest case, 384000 pixels; the 400 x 240 one fills a quarter of it. The
    // decoder is told the size in bytes, hence the doubling below.
    std::vector<uint16_t> out(800 * 480);
    for (auto _ : state) {
        // The headers are parsed again in every round, since the reference also starts from the
        // whole file each time.
        if (!gvm_jpeg_parse(*d, file, file.size())) state.SkipWithError(d->error);
        gvm_jpeg_decode_scan(*d, {out.data(), out.size() * 2, 0});
        benchmark::DoNotOptimize(out.data());
    }
    label(state, file);
}

void BM_JpegLibjpegTurbo(benchmark::State& state) {
    const std::vector<uint8_t>& file = fixture(static_cast<int>(state.range(0)));
    gvm_jpeg_reference ref;
    for (auto _ : state) {
        if (!gvm_jpeg_reference_decode(file, ref, true)) state.SkipWithError(ref.error.c_str());
        benchmark::DoNotOptimize(ref.rgb565.data());
    }
    label(state, file);
}

}  // namespace

// DenseRange includes its end, so the three cases run as 0 to 2, and a row added to the table is
// picked up by both benchmarks.
BENCHMARK(BM_JpegOurs)->DenseRange(0, std::size(k_cases) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibjpegTurbo)->DenseRange(0, std::size(k_cases) - 1)->Unit(benchmark::kMillisecond);
