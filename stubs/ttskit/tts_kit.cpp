// The speech kit stand-in over eSpeak NG: the kit's entry points (create,
// set parameter, synthesise, destroy) for one engine at a time.
//
// It reads the speaker table from its resource through the caller's read
// callback only, speaks through eSpeak in synchronous mode, resamples its
// 22050 Hz output to 16000 Hz and hands the samples to the output callback
// as format 0x0210 (16 kHz, 16-bit).  Parameter ids other than the speaker,
// the speaking rate, the volume and the output callback are kept.
#include <espeak-ng/espeak_ng.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/voice/speech_resource.h"
#include "device/voice/tts_kit.h"
#include "stubs/ttskit/kit_text.h"
#include "stubs/ttskit/resampler.h"

namespace {

constexpr int32_t k_ok = 0;
constexpr int32_t k_error_state = 1;
constexpr int32_t k_error_argument = 2;
constexpr int32_t k_error_resource = 3;
constexpr int32_t k_error_engine = 4;

constexpr uint32_t k_output_rate = 16000;
constexpr uint32_t k_output_format = 0x0210;
constexpr size_t k_resource_max = 64 * 1024;
constexpr uint32_t k_read_piece = 1024;

// eSpeak's default rate speaks Mandarin at under 3 characters a second; this
// is about 4 (the kit's "normal"), and the rate parameter scales it.
constexpr int k_natural_rate = 280;
constexpr int k_min_rate = 80;
constexpr int k_max_rate = 450;
constexpr int k_full_volume = 100;

// An engine's settings, applied to eSpeak when it speaks.
struct engine {
    std::vector<stub_speaker_voice> voices;
    std::map<uint32_t, intptr_t> params;
    gvm_tts_output_fn output = nullptr;
    std::string voice;  // the eSpeak voice of the speaker selected
    int rate = 0;
    int volume = 0;
    stub_resampler* resampler = nullptr;  // during a synthesis
};
engine* g_engine = nullptr;

bool read_resource(const gvm_tts_resource* r, std::string* text) {
    if (!r || !r->read) return false;
    char piece[k_read_piece];
    for (uint32_t at = 0; at < k_resource_max;) {
        const int32_t got = r->read(r->file, piece, at, k_read_piece);
        if (got <= 0) break;
        text->append(piece, static_cast<size_t>(std::min<int32_t>(got, k_read_piece)));
        if (static_cast<uint32_t>(got) < k_read_piece) break;
        at += k_read_piece;
    }
    return !text->empty();
}

const char* voice_of(const engine& e, intptr_t speaker) {
    const stub_speaker_voice* fallback = nullptr;
    for (const auto& v : e.voices) {
        if (v.speaker == speaker) return v.voice.c_str();
        if (v.speaker == GVM_SPEECH_DEFAULT_SPEAKER) fallback = &v;
    }
    return (fallback ? fallback : &e.voices.front())->voice.c_str();
}

int espeak_rate_of(intptr_t value) {
    const double v = static_cast<double>(std::clamp<intptr_t>(value, -32768, 32767));
    const double factor = v >= 0 ? 1.0 + v / 32768.0 : 1.0 + v / 65536.0;
    return std::clamp(static_cast<int>(k_natural_rate * factor + 0.5), k_min_rate, k_max_rate);
}

int espeak_volume_of(intptr_t value) {
    const intptr_t v = std::clamp<intptr_t>(value, 0, 32767);
    return static_cast<int>(v * k_full_volume / 32767);
}

void deliver(void*, const int16_t* samples, size_t count) {
    if (g_engine && g_engine->output)
        g_engine->output(k_output_format, samples, static_cast<uint32_t>(count * sizeof(int16_t)));
}

int on_samples(short* wav, int count, espeak_EVENT*) {
    if (g_engine && g_engine->resampler && wav && count > 0)
        g_engine->resampler->push(reinterpret_cast<const int16_t*>(wav), static_cast<size_t>(count));
    return 0;
}

// eSpeak NG is started on the first synthesis and then kept for the
// process: its library cannot be started again after it was terminated
// (the terminate waits for its event thread for ever), and a program that
// never speaks starts neither eSpeak nor its thread.
bool start_espeak() {
    static bool started = false;
    if (started) return true;
    espeak_ng_InitializePath(nullptr);
    if (espeak_ng_Initialize(nullptr) != ENS_OK) return false;
    if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK) return false;
    espeak_SetSynthCallback(on_samples);
    started = true;
    return true;
}

int32_t kit_create(void** instance, void* heap, uint32_t heap_size, uint32_t* work, const gvm_tts_resource* resource,
                   int32_t) {
    if (!instance) return k_error_argument;
    *instance = nullptr;
    if (!heap || heap_size < GVM_TTS_HEAP_SIZE || !work) return k_error_argument;
    if (g_engine) return k_error_state;
    std::string text;
    auto e = std::make_unique<engine>();
    if (!read_resource(resource, &text) || !stub_parse_speech_resource(text, &e->voices)) return k_error_resource;
    e->voice = voice_of(*e, GVM_SPEECH_DEFAULT_SPEAKER);
    e->rate = espeak_rate_of(0);
    e->volume = k_full_volume;
    g_engine = e.release();
    *instance = g_engine;
    return k_ok;
}

int32_t kit_set_param(void* instance, uint32_t id, intptr_t value) {
    if (!instance || instance != g_engine) return k_error_argument;
    engine& e = *g_engine;
    e.params[id] = value;
    switch (id) {
        case GVM_TTS_PARAM_OUTPUT:
            e.output = reinterpret_cast<gvm_tts_output_fn>(value);
            return k_ok;
        case GVM_TTS_PARAM_SPEAKER:
            e.voice = voice_of(e, value);
            return k_ok;
        case GVM_TTS_PARAM_RATE:
            e.rate = espeak_rate_of(value);
            return k_ok;
        case GVM_TTS_PARAM_VOLUME:
            e.volume = espeak_volume_of(value);
            return k_ok;
        default:
            return k_ok;
    }
}

int32_t kit_synthesize(void* instance, const char16_t* text, int32_t length) {
    if (!instance || instance != g_engine || !text) return k_error_argument;
    const std::string utf8 = stub_speech_text_utf8(text, length);
    if (utf8.find_first_not_of(" \t") == std::string::npos) return k_ok;
    if (!start_espeak()) return k_error_engine;
    const engine& e = *g_engine;
    if (espeak_ng_SetVoiceByName(e.voice.c_str()) != ENS_OK) return k_error_resource;
    espeak_ng_SetParameter(espeakRATE, e.rate, 0);
    espeak_ng_SetParameter(espeakVOLUME, e.volume, 0);
    stub_resampler resampler(static_cast<uint32_t>(espeak_ng_GetSampleRate()), k_output_rate, deliver, nullptr);
    if (!resampler.ok()) return k_error_engine;
    g_engine->resampler = &resampler;
    const espeak_ng_STATUS status =
        espeak_ng_Synthesize(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    resampler.finish();
    g_engine->resampler = nullptr;
    return status == ENS_OK ? k_ok : k_error_engine;
}

int32_t kit_destroy(void* instance) {
    if (!instance || instance != g_engine) return k_error_argument;
    delete g_engine;
    g_engine = nullptr;
    return k_ok;
}

constexpr gvm_tts_kit k_kit = {kit_create, kit_set_param, kit_synthesize, kit_destroy};

}  // namespace

const gvm_tts_kit* gvm_tts_stand_in_kit() { return &k_kit; }
