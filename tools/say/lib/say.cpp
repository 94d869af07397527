/*
 * Turns one request into one WAV image through a short-lived recorder. A request with text selects
 * the speech voice, otherwise the phrase ids become one prompt list; the last image handed over is
 * the result, and describe sums it up.
 */
#include "tools/say/lib/say.h"

#include <cstdio>

#include "device/voice/voice_output.h"
#include "tools/say/lib/recorder.h"

namespace say {

bool run(const request& r, result* out, std::string* error) {
    recorder_setup setup;
    setup.kit = r.kit;
    setup.tts = !r.text.empty();
    setup.speaker = r.speaker;
    setup.dialect = r.dialect;
    recorder rec;
    if (!rec.start(setup, error)) return false;
    if (!r.text.empty()) {
        rec.speak(r.text.c_str());
    } else {
        std::vector<gvm_prompt_item> items;
        for (int id : r.phrases) items.push_back({GVM_PROMPT_PHRASE, gvm_snd_resolve_phrase(id)});
        rec.play(static_cast<int>(items.size()), items.data());
    }
    // The recorder's images end with it, so the last one is copied out. bytes only points into
    // out->wav, so the copy comes first.
    out->wav = rec.count() ? rec.images().back() : std::vector<uint8_t>{};
    gvm_wav_memory bytes{out->wav.data(), out->wav.size()};
    if (out->wav.empty() || !gvm_wav_locate(gvm_wav_memory_source(&bytes), &out->layout)) {
        *error = "nothing was spoken";
        return false;
    }
    return true;
}

std::string describe(const result& r) {
    const gvm_wav_format& f = r.layout.format;
    char line[160];
    // 45440 data bytes at 32000 bytes a second print as 1.42 s; a zero byte rate prints 0.00
    // instead of dividing.
    std::snprintf(line, sizeof line, "%u Hz, %u-bit, %s, %.2f s, %zu bytes", f.rate, f.bits,
                  f.channels == 1 ? "mono" : "stereo", f.byte_rate ? double(r.layout.data_size) / f.byte_rate : 0.0,
                  r.wav.size());
    return line;
}

}  // namespace say
