// Call to hand-over of the voice output (the first audio ready for the
// customer library): a list of four recorded clips, a 75-character text
// through the speech kit stand-in, and the kit alone on 56 characters.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/customer/customer.h"
#include "device/voice/voice_output.h"
#include "platform/platform.h"
#include "tools/voicebuild/lib/voicebuild.h"

namespace {

namespace fs = std::filesystem;

// Measures the voice output up to a customer sound call that only returns 1, so no playing time
// comes from that call. One set-up serves all the benchmarks: it writes its own voice pack and
// speech resource, starts the platform on them and keeps both until the program ends. The clip and
// text cases go through the voice output, while the last case closes it, calls the speech kit
// directly and must start it again for whatever runs next.
int32_t heard(const gvm_cus_sound_request*) { return 1; }

// A data folder with a pack of four half-second clips and the speech
// resource, the voice buffers and the hooks.
struct voice_setup {
    // The process id keeps runs side by side apart, which matters because the destructor deletes
    // the whole folder.
    fs::path root = fs::temp_directory_path() / ("gvm-bench-voice-" + std::to_string(::getpid()));
    // The voice module gets raw pointers to these buffers and to the two settings below, so they
    // are members that live until the destructor has closed the output.
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(GVM_SND_VOICE_BUFFER_SIZE),
                                       std::vector<uint8_t>(GVM_SND_VOICE_BUFFER_SIZE)};
    uint8_t tts_voice = 1;
    int16_t choice = 0;
    bool ok = false;

    // The order matters: the files are written before the platform starts on their folder, and the
    // hooks are set before the phrase index loads and speech starts. A failed step leaves ok
    // false, and each benchmark then skips with an error.
    voice_setup() {
        fs::create_directories(root);
        voicebuild::pack p;
        p.dialects.resize(1);
        for (uint32_t hz : {440u, 660u, 880u, 1100u}) {
            const std::vector<int16_t> s = voicebuild::tone(hz, 500);
            // The sample count is doubled because the clip size is given in bytes and a sample
            // takes two.
            p.dialects[0].phrases.push_back(
                {1, u"", voicebuild::wav_file(GVM_WAV_VOICE_FORMAT, s.data(), static_cast<uint32_t>(s.size() * 2))});
        }
        const std::string resource = voicebuild::speech_resource_text();
        std::string error;
        ok = voicebuild::write_file((root / GVM_VOICE_PACK_NAME).string(), voicebuild::pack_bytes(p), &error) &&
             voicebuild::write_file((root / "Resourch4_8.irf").string(),
                                    std::vector<uint8_t>(resource.begin(), resource.end()), &error);
        plat_config c;
        c.backend = "headless";
        c.data_dir = root.string();
        ok = ok && plat_init(&c) == 0;
        gvm_snd_set_voice_buffers(buffers[0].data(), buffers[1].data());
        gvm_snd_hooks h;
        h.install_folder = "\\Storage Card";
        h.tts_voice = &tts_voice;
        h.speaker_choice = &choice;
        gvm_snd_set_hooks(h);
        gvm_hmi_customer().play_sound = heard;
        ok = ok && gvm_snd_load_phrase_index(nullptr, 1) == 1;
        gvm_snd_start_tts(0);
        ok = ok && gvm_tts_ready();
    }
    // Undoes the set-up from the user inward: output and pack are closed while the buffers, hooks
    // and platform still exist, and the folder goes last.
    ~voice_setup() {
        gvm_snd_close_voice_output(0);
        gvm_snd_close_voice_pack();
        gvm_hmi_customer() = {};
        plat_shutdown();
        fs::remove_all(root);
    }
};

voice_setup& setup() {
    // Built on the first call, which each benchmark makes before its loop, so the set-up cost
    // stays out of the timings.
    static voice_setup s;
    return s;
}

void BM_FourClipList(benchmark::State& state) {
    if (!setup().ok) return state.SkipWithError("no voice set-up");
    const gvm_prompt_item items[] = {gvm_prompt_phrase(0), gvm_prompt_phrase(1), gvm_prompt_phrase(2),
                                     gvm_prompt_phrase(3)};
    for (auto _ : state) benchmark::DoNotOptimize(gvm_snd_play_prompt_list(4, items));
}
BENCHMARK(BM_FourClipList)->Unit(benchmark::kMillisecond);

void BM_SpeakText75(benchmark::State& state) {
    if (!setup().ok) return state.SkipWithError("no voice set-up");
    std::u16string text;
    while (text.size() < 75) text += u"前方三百米右转进入京港澳高速公路,";
    // The phrase has 17 characters, so five copies make 85 and the cut leaves four whole ones and
    // 7 characters. Each is a single UTF-16 unit, so the cut cannot split one.
    text.resize(75);
    for (auto _ : state) benchmark::DoNotOptimize(gvm_snd_speak_text(text.c_str()));
}
BENCHMARK(BM_SpeakText75)->Unit(benchmark::kMillisecond);

void BM_KitAlone56(benchmark::State& state) {
    if (!setup().ok) return state.SkipWithError("no voice set-up");
    gvm_snd_close_voice_output(0);  // the kit runs one engine at a time
    std::u16string text;
    while (text.size() < 56) text += u"前方三百米右转进入京港澳高速公路,";
    text.resize(56);
    std::vector<int16_t> samples;
    for (auto _ : state) benchmark::DoNotOptimize(voicebuild::speak(text, &samples));
    gvm_snd_start_tts(0);
}
BENCHMARK(BM_KitAlone56)->Unit(benchmark::kMillisecond);

}  // namespace
