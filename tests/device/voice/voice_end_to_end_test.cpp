// Headless end to end: the voice output with the real speech kit and a
// voice pack spoken by the builder, handing its prompts to the stand-in
// customer library, which writes each as a numbered WAV file.
#include <dlfcn.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "device/voice/announcements.h"
#include "voice_fixture.h"

namespace {

using namespace voice_test;

std::vector<uint8_t> read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t g_tick = 0;
uint32_t tick() { return g_tick; }

class VoiceEndToEnd : public Voice {
  protected:
    void SetUp() override {
        Voice::SetUp();
        gvm_tts_set_kit(nullptr);
        sound = plat_test::out_dir("sound", "device");
        setenv("GVM_BACKEND", "headless", 1);
        setenv("GVM_SOUND_DIR", sound.c_str(), 1);
        lib = dlopen((std::string(GVM_BIN_DIR) + "/libnaviSCH.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        gvm_cus_start_block block{};
        std::snprintf(reinterpret_cast<char*>(block.gps_port), GVM_CUS_PORT_NAME_SIZE, "COM9:");
        block.tick = tick;
        testing::internal::CaptureStderr();
        ASSERT_EQ(reinterpret_cast<gvm_cus_block_fn>(dlsym(lib, "CusDLL_BeforSysInit"))(&block), 1);
        gvm_hmi_customer().play_sound = reinterpret_cast<gvm_cus_play_sound_fn>(dlsym(lib, "CusDLL_PlaySound"));
        gvm_hmi_customer().get_playing_status =
            reinterpret_cast<gvm_cus_word_fn>(dlsym(lib, "CusDLL_GetPlayingStatus"));
    }
    void TearDown() override {
        gvm_hmi_customer() = {};
        if (lib) {
            reinterpret_cast<gvm_cus_word_fn>(dlsym(lib, "CusDLL_ExitNavi"))(0);
            testing::internal::GetCapturedStderr();
            dlclose(lib);
        }
        unsetenv("GVM_BACKEND");
        unsetenv("GVM_SOUND_DIR");
        Voice::TearDown();
    }

    // The checks every spoken file passes: the one format, a length that
    // matches its header, a plausible duration, a level well above silence.
    void check_wav(const std::filesystem::path& p, double min_s, double max_s) {
        const std::vector<uint8_t> w = read_file(p);
        ASSERT_GT(w.size(), 44u) << p;
        const image_facts f = facts(w);
        EXPECT_EQ(f.format, GVM_WAV_VOICE_FORMAT) << p;
        EXPECT_EQ(f.riff + 8, w.size()) << p;
        EXPECT_EQ(f.data + 44, w.size()) << p;
        const double seconds = f.data / 32000.0;
        EXPECT_GT(seconds, min_s) << p;
        EXPECT_LT(seconds, max_s) << p;
        double sum = 0;
        for (size_t i = 44; i + 1 < w.size(); i += 2) sum += std::pow(gvm_get_i16(w.data() + i), 2);
        EXPECT_GT(std::sqrt(sum / ((w.size() - 44) / 2)), 300.0) << p;
    }

    void* lib = nullptr;
    std::filesystem::path sound;
};

TEST_F(VoiceEndToEnd, PhrasesAndTextsBecomeNumberedWavFiles) {
    std::vector<voicebuild::list_entry> entries;
    std::string error;
    ASSERT_TRUE(voicebuild::read_phrase_list("152\t3\t然后\n184\t3\t请沿当前道路行驶\n245\t1\ttone 880 150\n", &entries,
                                             &error))
        << error;
    ASSERT_TRUE(voicebuild::write_voice_files(root.string(), entries, false, &error)) << error;
    ASSERT_EQ(gvm_snd_load_phrase_index(nullptr, 1), 1);
    ASSERT_EQ(gvm_snd_start_tts(0), 1);

    const gvm_prompt_item phrases[] = {gvm_prompt_phrase(152), gvm_prompt_phrase(184), gvm_prompt_phrase(245)};
    EXPECT_EQ(gvm_snd_play_prompt_list(3, phrases), 1);
    g_tick += 60000;
    EXPECT_EQ(gvm_snd_speak_text(u"前方三百米右转"), 1);
    g_tick += 60000;
    // A tone with a spoken text after it.
    const gvm_prompt_item mixed[] = {gvm_prompt_phrase(245), gvm_prompt_text(u"请注意")};
    EXPECT_EQ(gvm_snd_play_prompt_list(2, mixed), 1);

    check_wav(sound / "sound1.wav", 1.0, 8.0);
    check_wav(sound / "sound2.wav", 0.7, 4.0);
    check_wav(sound / "sound3.wav", 0.4, 3.0);
    EXPECT_FALSE(std::filesystem::exists(sound / "sound4.wav"));
    // The tone leads the third file: a full-level sine where it starts.
    const std::vector<uint8_t> third = read_file(sound / "sound3.wav");
    int peak = 0;
    for (size_t i = 44 + 2 * 400; i < 44 + 2 * 2000; i += 2)
        peak = std::max(peak, std::abs(gvm_get_i16(third.data() + i)));
    EXPECT_GT(peak, 10000);
}

// The camera files the builder records are found where the alert names
// them ("Voice\T11.wav" in the folder the builder calls "voice") and play
// as one image: the sentence, then the band's limit.
TEST_F(VoiceEndToEnd, TheBuildersCameraFilesPlayAsOneAlert) {
    std::vector<voicebuild::list_entry> entries;
    std::string error;
    ASSERT_TRUE(voicebuild::read_phrase_list("152\t3\t然后\n", &entries, &error)) << error;
    ASSERT_TRUE(voicebuild::write_voice_files(root.string(), entries, false, &error)) << error;
    gvm_prompt_item items[2] = {};
    const gvm_snd_camera_road road{1, 0, true};
    ASSERT_EQ(gvm_snd_camera_items(11, 80, 0, road, false, "\\Storage Card", items, 2), 2);
    EXPECT_EQ(gvm_snd_play_prompt_list(2, items), 1);
    check_wav(sound / "sound1.wav", 1.5, 10.0);
    const uint32_t sentence = facts(read_file(root / "voice" / "T11.wav")).data;
    const uint32_t limit = facts(read_file(root / "voice" / "S080.wav")).data;
    EXPECT_GT(sentence, 32000u) << "over a second";
    EXPECT_GT(limit, 16000u);
    EXPECT_EQ(facts(read_file(sound / "sound1.wav")).data, sentence + limit);
}

}  // namespace
