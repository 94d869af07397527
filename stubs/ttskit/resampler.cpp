/*
 * Converts 16-bit samples to float, runs them through one libsamplerate state and hands the result
 * to the sink as 16-bit blocks. The state carries the signal's history from one push to the next,
 * so pushes must come in stream order, with finish last.
 */
#include "stubs/ttskit/resampler.h"

#include <samplerate.h>

namespace {
constexpr size_t k_out_frames = 4096;
}

// If src_new fails the state stays null: ok() is false, and push and finish do nothing.
stub_resampler::stub_resampler(uint32_t from_hz, uint32_t to_hz, sink_fn sink, void* user)
    : ratio_(static_cast<double>(to_hz) / from_hz), sink_(sink), user_(user) {
    int error = 0;
    state_ = src_new(SRC_SINC_FASTEST, 1, &error);
    out_.resize(k_out_frames);
    pcm_.resize(k_out_frames);
}

stub_resampler::~stub_resampler() {
    if (state_) src_delete(static_cast<SRC_STATE*>(state_));
}

void stub_resampler::push(const int16_t* samples, size_t count) {
    if (!state_ || count == 0) return;
    in_.resize(count);
    src_short_to_float_array(samples, in_.data(), static_cast<int>(count));
    run(in_.data(), count, false);
}

void stub_resampler::finish() {
    if (!state_) return;
    run(nullptr, 0, true);
}

void stub_resampler::run(const float* in, size_t count, bool last) {
    SRC_DATA d{};
    // Output rate over input rate: 22050 to 16000 Hz gives about 0.726.
    d.src_ratio = ratio_;
    d.end_of_input = last ? 1 : 0;
    for (;;) {
        d.data_in = in;
        d.input_frames = static_cast<long>(count);
        d.data_out = out_.data();
        d.output_frames = static_cast<long>(out_.size());
        if (src_process(static_cast<SRC_STATE*>(state_), &d) != 0) return;
        const size_t used = static_cast<size_t>(d.input_frames_used);
        const size_t made = static_cast<size_t>(d.output_frames_gen);
        if (made) {
            src_float_to_short_array(out_.data(), pcm_.data(), static_cast<int>(made));
            if (sink_) sink_(user_, pcm_.data(), made);
        }
        // No progress either way; looping again would never end.
        if (used == 0 && made == 0) return;
        if (in) in += used;
        count -= used;
        // While flushing, `count` is 0 from the start, so only an empty round ends the loop.
        if (count == 0 && (!last || made == 0)) return;
    }
}
