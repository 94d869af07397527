/*
 * A test's text goes from the voice output to the bound kit, whose samples come back through a
 * callback, are made into a WAV image in a voice buffer and end up in g_rec by way of rec_play.
 * g_rec is global because the kit, customer and hook functions are plain function pointers that
 * carry no test object. Voice connects these parts before a test and disconnects them afterwards.
 * The kit must be started before a text is spoken, since the start is what delivers the sample
 * callback to it.
 */
#pragma once
// The voice output on a headless platform: two voice buffers, the shell's
// hooks over the test's own records, a recording customer library in the
// bound procedure table (every sound request with a copy of its image, the
// playing status the test sets) and a recording speech kit that answers each
// text with a fixed number of samples.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/customer/customer.h"
#include "device/voice/tts_kit.h"
#include "device/voice/voice_output.h"
#include "device/voice/wav_image.h"
#include "engine/base/byte_order.h"
#include "platform/plat_fixture.h"
#include "platform/platform.h"
#include "tools/voicebuild/lib/voicebuild.h"

namespace voice_test {

// One sound request. The image is a copy, because the voice buffers are used again for later
// prompts; the address is kept to tell which buffer was handed over.
struct played {
    std::vector<uint8_t> image;
    uint32_t length = 0;
    uint32_t flag = 0;
    uint32_t reserved = 0;
    const void* address = nullptr;
};

// What the recording customer library and kit saw.
struct recorder {
    std::vector<played> sounds;
    int playing = 0;  // GetPlayingStatus answers it
    int status_calls = 0;
    bool camera = false;
    std::vector<uint32_t> saves;
    // The kit.
    std::vector<std::pair<uint32_t, intptr_t>> params;
    std::vector<std::u16string> texts;
    int creates = 0;
    int destroys = 0;
    uint32_t samples_per_text = 1600;  // 0.1 s at 16 kHz
    // 640 bytes are 320 samples, or 20 ms at 16 kHz.
    uint32_t piece_bytes = 640;
    uint32_t format = 0x0210;
    // Null until the kit receives its output parameter; until then a text is recorded but yields
    // no samples.
    gvm_tts_output_fn output = nullptr;
};
inline recorder g_rec;

inline int32_t rec_play(const gvm_cus_sound_request* r) {
    played p;
    p.address = r->wav;
    p.length = r->length;
    p.flag = r->priority;
    p.reserved = r->reserved;
    const auto* bytes = static_cast<const uint8_t*>(r->wav);
    // Reads as many bytes as the request claims, so the length must not exceed the memory behind
    // wav.
    p.image.assign(bytes, bytes + r->length);
    g_rec.sounds.push_back(std::move(p));
    return 1;
}
inline int32_t rec_status(int32_t) {
    ++g_rec.status_calls;
    return g_rec.playing;
}

// The recording kit: every text becomes samples_per_text samples whose value
// is the text's first unit, in pieces of piece_bytes.
inline int32_t kit_create(void** instance, void* heap, uint32_t heap_size, uint32_t*, const gvm_tts_resource* res,
                          int32_t) {
    // Counted before the arguments are checked, so a refused create counts as well.
    ++g_rec.creates;
    // A nonzero result reports failure, and the instance is then left unset.
    if (!heap || heap_size != GVM_TTS_HEAP_SIZE || !res || !res->read || !res->cache || !res->cache_head) return 1;
    *instance = &g_rec;
    return 0;
}
inline int32_t kit_set_param(void*, uint32_t id, intptr_t value) {
    g_rec.params.push_back({id, value});
    if (id == GVM_TTS_PARAM_OUTPUT) g_rec.output = reinterpret_cast<gvm_tts_output_fn>(value);
    return 0;
}
inline int32_t kit_synthesize(void*, const char16_t* text, int32_t) {
    g_rec.texts.emplace_back(text);
    std::vector<int16_t> samples(g_rec.samples_per_text, static_cast<int16_t>(text[0]));
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    const uint32_t total = static_cast<uint32_t>(samples.size() * 2);
    // With the defaults, 3200 bytes go out as five pieces of 640. If the total is not a multiple,
    // the last piece is shorter. piece_bytes must not be 0, or the loop would never advance.
    for (uint32_t at = 0; at < total && g_rec.output; at += g_rec.piece_bytes)
        g_rec.output(g_rec.format, bytes + at, std::min(g_rec.piece_bytes, total - at));
    return 0;
}
inline int32_t kit_destroy(void*) {
    ++g_rec.destroys;
    return 0;
}
inline constexpr gvm_tts_kit k_recording_kit = {kit_create, kit_set_param, kit_synthesize, kit_destroy};

inline int camera_hook() { return g_rec.camera ? 1 : 0; }
inline void save_hook(uint32_t mask) { g_rec.saves.push_back(mask); }

class Voice : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fresh record also drops the old output callback and restores the default sample count,
        // piece size and format.
        g_rec = recorder{};
        root = plat_test::out_dir("root", "device");
        plat_config c;
        c.backend = "headless";
        c.data_dir = root.string();
        c.runtime_dir = plat_test::out_dir("run", "device").string();
        std::filesystem::permissions(c.runtime_dir, std::filesystem::perms::owner_all);
        ASSERT_EQ(plat_init(&c), 0);
        // A nonzero fill keeps bytes that were never written from looking like silence.
        buffers[0].assign(GVM_SND_VOICE_BUFFER_SIZE, 0xEE);
        buffers[1].assign(GVM_SND_VOICE_BUFFER_SIZE, 0xEE);
        gvm_snd_set_voice_buffers(buffers[0].data(), buffers[1].data());
        gvm_snd_hooks h;
        h.install_folder = "\\Storage Card";
        h.data_folder = "\\Storage Card";
        // The fields given by address can be changed in the middle of a test. speech_parameter is
        // copied instead, so changing it calls for setting the hooks again.
        h.tts_voice = &tts_voice;
        h.mute = &mute;
        h.speaker_choice = &speaker_choice;
        h.demo_drive_repeat = &demo_drive_repeat;
        h.speech_parameter = speech_parameter;
        h.camera_ahead = camera_hook;
        h.save_params = save_hook;
        gvm_snd_set_hooks(h);
        gvm_hmi_customer() = {};
        gvm_hmi_customer().play_sound = rec_play;
        gvm_hmi_customer().get_playing_status = rec_status;
        // The level, the user point flag and the speech switch are not part of the fixture object,
        // so they are set here to keep one test from affecting the next.
        gvm_snd_set_prompt_level(GVM_SND_LEVEL_IDLE);
        gvm_snd_set_user_point_flag(0);
        gvm_snd_tts_switch = 1;
        gvm_tts_set_kit(&k_recording_kit);
        write_resource();
    }
    void TearDown() override {
        // The engine is released while the kit that created it is still bound; after the next line
        // its destroy function would no longer be the bound one.
        gvm_tts_release();
        gvm_tts_set_kit(nullptr);
        gvm_snd_close_voice_pack();
        gvm_snd_read_phrase_index(nullptr, 1);
        gvm_hmi_customer() = {};
        // The hooks and the buffer pointers refer to members of this object, so they must be
        // cleared before it goes away.
        gvm_snd_set_hooks({});
        gvm_snd_set_voice_buffers(nullptr, nullptr);
        gvm_snd_tts_switch = 1;
        plat_shutdown();
    }

    // The name may contain folders, such as "voice/FEDOG.wav"; missing ones are created first.
    void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories((root / name).parent_path());
        std::string error;
        ASSERT_TRUE(voicebuild::write_file((root / name).string(), bytes, &error)) << error;
    }
    void write_resource() {
        const std::string text = voicebuild::speech_resource_text();
        write_file("Resourch4_8.irf", std::vector<uint8_t>(text.begin(), text.end()));
    }
    // A pack of one dialect 1 whose phrases carry the given clips (kind 1).
    void write_pack(const voicebuild::pack& p) { write_file(GVM_VOICE_PACK_NAME, voicebuild::pack_bytes(p)); }
    // Each number is the data size of one clip, and its place in the list becomes the phrase id,
    // starting at 0.
    static voicebuild::pack clip_pack(const std::vector<uint32_t>& data_bytes) {
        voicebuild::pack p;
        p.dialects.resize(1);
        for (uint32_t bytes : data_bytes) p.dialects[0].phrases.push_back({1, u"", voicebuild::test_clip(bytes)});
        return p;
    }
    // Writes the pack first, as the load reads it from the data folder.
    void load_clips(const std::vector<uint32_t>& data_bytes) {
        write_pack(clip_pack(data_bytes));
        ASSERT_EQ(gvm_snd_load_phrase_index(nullptr, 1), 1);
    }
    void start_recording_kit() { ASSERT_EQ(gvm_snd_start_tts(speaker_choice), 1); }

    std::filesystem::path root;
    std::vector<uint8_t> buffers[2];
    uint8_t tts_voice = 0;
    uint8_t mute = 0;
    int16_t speaker_choice = 0;
    uint16_t demo_drive_repeat = 0;
    int32_t speech_parameter = 0;
};

// The facts of a WAV image as the customer library reads them.
struct image_facts {
    uint32_t riff = 0;
    uint32_t data = 0;
    gvm_wav_format format;
};
inline image_facts facts(const std::vector<uint8_t>& image) {
    image_facts f;
    // An image too short for a header gives zero sizes, which then fail the comparisons instead of
    // reading past its end.
    if (image.size() < GVM_WAV_HEADER_SIZE) return f;
    // In the 44-byte header the RIFF size stands at offset 4 and the data size at 40. The first is
    // the file length less 8, the second the length less 44.
    f.riff = gvm_get_u32(image.data() + 4);
    f.data = gvm_get_u32(image.data() + 40);
    f.format = gvm_wav_header_format(image.data());
    return f;
}

}  // namespace voice_test
