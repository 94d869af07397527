#pragma once
// A streaming resampler of 16-bit mono samples (libsamplerate's sinc
// converter): what goes in at one rate comes out at another, band-limited
// to the lower Nyquist frequency, so nothing above it folds back.
#include <cstddef>
#include <cstdint>
#include <vector>

class stub_resampler {
  public:
    using sink_fn = void (*)(void* user, const int16_t* samples, size_t count);
    stub_resampler(uint32_t from_hz, uint32_t to_hz, sink_fn sink, void* user);
    ~stub_resampler();
    stub_resampler(const stub_resampler&) = delete;
    stub_resampler& operator=(const stub_resampler&) = delete;

    bool ok() const { return state_ != nullptr; }
    // Takes samples; whatever is ready goes to the sink.
    void push(const int16_t* samples, size_t count);
    // The rest (the converter's delay) to the sink; the stream then ends.
    void finish();

  private:
    void run(const float* in, size_t count, bool last);

    void* state_ = nullptr;
    double ratio_ = 1.0;
    sink_fn sink_;
    void* user_;
    std::vector<float> in_;
    std::vector<float> out_;
    std::vector<int16_t> pcm_;
};
