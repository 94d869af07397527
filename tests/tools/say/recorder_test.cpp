// The voice output's recorder: set up once on a kit, it keeps every image
// handed over (recorded phrases, spoken texts, both in one list) as valid
// WAVs of the one sound format, and gives the customer library and the
// hooks back when it ends.
#include <fstream>

#include "device/customer/customer.h"
#include "device/voice/voice_output.h"
#include "platform/plat_fixture.h"
#include "tools/say/lib/recorder.h"
#include "tools/voicebuild/lib/voicebuild.h"

namespace {

// Writes a small voice kit, runs a recorder on it and compares the images it keeps in memory with
// the WAV files it writes, byte for byte. The recorder takes over process-wide hooks while it
// runs, so the tests also check that a second one is refused meanwhile and that ending the first
// restores them. The last test needs no kit: it damages a good image in one place at a time and
// checks the reason the validator gives.
std::vector<uint8_t> read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stores v lowest byte first, as WAV headers hold numbers: 22050 (0x5622) at 24 becomes 22 56 00
// 00 in bytes 24 to 27. The vector must already reach at + 3.
void put_word(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class Recorder : public testing::Test {
  protected:
    void SetUp() override {
        kit = plat_test::out_dir("kit", "tools");
        std::vector<voicebuild::list_entry> entries;
        std::string error;
        // The phrase numbers played below, 152, 184 and 245, have to be in this list.
        ASSERT_TRUE(voicebuild::read_phrase_list("152\t3\t然后\n184\t3\t请沿当前道路行驶\n245\t1\ttone 880 150\n",
                                                 &entries, &error))
            << error;
        ASSERT_TRUE(voicebuild::write_voice_files(kit.string(), entries, false, &error)) << error;
    }
    std::filesystem::path kit;
};

TEST_F(Recorder, KeepsEveryImageAsAVoiceWav) {
    // Read before the recorder starts, for comparison once it has ended; the inner block ends
    // rec's lifetime before that check.
    const gvm_cus_play_sound_fn before = gvm_hmi_customer().play_sound;
    {
        say::recorder rec;
        std::string error;
        say::recorder_setup setup;
        setup.kit = kit.string();
        setup.tts = true;
        ASSERT_TRUE(rec.start(setup, &error)) << error;
        // Only one at a time: the second would take the procedures twice.
        say::recorder second;
        EXPECT_FALSE(second.start(setup, &error));
        EXPECT_EQ(error, "another recorder is running");

        const gvm_prompt_item phrases[] = {gvm_prompt_phrase(152), gvm_prompt_phrase(184)};
        // Two phrases in one call make one image, so the result counts images and not items.
        EXPECT_EQ(rec.play(2, phrases), 1);
        EXPECT_EQ(rec.speak(u"前方三百米右转"), 1);
        const gvm_prompt_item mixed[] = {gvm_prompt_phrase(245), gvm_prompt_text(u"请注意")};
        EXPECT_EQ(rec.play(2, mixed), 1);
        // An empty list hands nothing over.
        EXPECT_EQ(rec.play(0, phrases), 0);
        // Three calls handed something over, whatever the number of items in each.
        ASSERT_EQ(rec.count(), 3u);
        const std::filesystem::path out = plat_test::out_dir("wav", "tools");
        for (size_t i = 0; i < rec.count(); ++i) {
            std::string why;
            EXPECT_TRUE(say::voice_image_ok(rec.images()[i], &why)) << i << ": " << why;
            // 44 bytes of header, then 16000 samples a second of 2 bytes each, so 16000 bytes last
            // half a second.
            EXPECT_GT(rec.images()[i].size(), 44u + 16000u) << i;  // at least half a second
            ASSERT_TRUE(rec.write(i, out.string(), i + 1, &error)) << error;
            EXPECT_EQ(read_bytes(out / say::wav_name(i + 1)), rec.images()[i]);
        }
        EXPECT_EQ(say::wav_name(12), "prompt-0012.wav");
        // Three images have the indexes 0 to 2, so index 3 is refused.
        EXPECT_FALSE(rec.write(3, out.string(), 4, &error));
    }
    EXPECT_EQ(gvm_hmi_customer().play_sound, before);
    EXPECT_EQ(gvm_snd_get_hooks().tts_voice, nullptr);
    // Ended, another may start.
    say::recorder again;
    std::string error;
    say::recorder_setup setup;
    setup.kit = kit.string();
    EXPECT_TRUE(again.start(setup, &error)) << error;
}

TEST_F(Recorder, RefusesAKitWithoutPhrases) {
    const std::filesystem::path empty = plat_test::out_dir("empty", "tools");
    say::recorder rec;
    std::string error;
    say::recorder_setup setup;
    setup.kit = empty.string();
    EXPECT_FALSE(rec.start(setup, &error));
    EXPECT_EQ(error, "no voice pack in " + empty.string() + " (VOICEWAVH.VPK is missing)");
    EXPECT_FALSE(rec.running());
    // The same recorder is tried again: the refused start left it not running, and this time the
    // kit has phrases, but none of this dialect.
    setup.dialect = 7;
    setup.kit = kit.string();
    EXPECT_FALSE(rec.start(setup, &error));
    EXPECT_NE(error.find("holds no phrases of dialect 7"), std::string::npos) << error;
}

TEST(VoiceImage, TellsWhatIsWrongWithAnImage) {
    // 800 samples of 2 bytes are 1600 data bytes; with the 44-byte header the image has 1644, and
    // the RIFF size leaves out the first 8, giving the 1636 expected below.
    const std::vector<int16_t> samples(800, 1000);
    const std::vector<uint8_t> good =
        voicebuild::wav_file(GVM_WAV_VOICE_FORMAT, samples.data(), static_cast<uint32_t>(samples.size() * 2));
    std::string why;
    ASSERT_TRUE(say::voice_image_ok(good, &why)) << why;
    struct row {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
        const char* says;
    };
    // Each row breaks one thing. The appended byte leaves the stored 1636 alone while the length
    // now calls for 1637. The image cut to its header also has a wrong RIFF size, yet the missing
    // samples are what must be reported.
    const row rows[] = {
        {"riff size", [](std::vector<uint8_t>& b) { put_word(b, 4, 100); }, "RIFF size 100, not 1636"},
        {"data size", [](std::vector<uint8_t>& b) { put_word(b, 40, 1590); }, "data size 1590, not 1600"},
        {"a byte more", [](std::vector<uint8_t>& b) { b.push_back(0); }, "RIFF size 1636, not 1637"},
        {"rate", [](std::vector<uint8_t>& b) { put_word(b, 24, 22050); }, "format 22050 Hz, 16-bit, 1 channels"},
        {"stereo", [](std::vector<uint8_t>& b) { b[22] = 2; }, "format 16000 Hz, 16-bit, 2 channels"},
        {"header only", [](std::vector<uint8_t>& b) { b.resize(44); }, "no samples (44 bytes)"},
        {"no riff", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "not a RIFF WAVE image"},
    };
    for (const row& r : rows) {
        // A fresh copy for each row keeps one damage from carrying over into the next.
        std::vector<uint8_t> b = good;
        r.damage(b);
        EXPECT_FALSE(say::voice_image_ok(b, &why)) << r.what;
        // Matches only the beginning of the reason, so more text may follow it.
        EXPECT_EQ(why.rfind(r.says, 0), 0u) << r.what << ": " << why;
    }
}

}  // namespace
