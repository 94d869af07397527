// Real speech: the adapter over the kit stand-in (eSpeak NG), Mandarin and
// Cantonese, into the voice buffers as the customer library gets them.
#include <cmath>

#include "voice_fixture.h"

namespace {

using namespace voice_test;

class RealSpeech : public Voice {
  protected:
    void SetUp() override {
        Voice::SetUp();
        // Voice::SetUp ends by binding the recording kit, so this call has to come after it to
        // take that kit away again.
        gvm_tts_set_kit(nullptr);
    }
};

// Root mean square of the 16-bit samples behind the header, so that an image of silence gives 0.
// The image must hold at least the header, because the subtraction is unsigned.
double level(const std::vector<uint8_t>& image) {
    double sum = 0;
    const size_t n = (image.size() - GVM_WAV_HEADER_SIZE) / 2;
    for (size_t i = 0; i < n; ++i) {
        const double s = gvm_get_i16(image.data() + GVM_WAV_HEADER_SIZE + 2 * i);
        sum += s * s;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

TEST_F(RealSpeech, SpeaksMandarinAndCantonese) {
    const std::u16string text = u"前方三百米右转";
    struct row {
        uint8_t tts_voice;
        int16_t choice;
    };
    for (const row& r : {row{0, 0}, row{1, 1}, row{1, 2}, row{1, 3}}) {
        tts_voice = r.tts_voice;
        speaker_choice = r.choice;
        ASSERT_EQ(gvm_snd_start_tts(r.choice), 1);
        ASSERT_EQ(gvm_tts_ready(), 1);
        g_rec.sounds.clear();
        ASSERT_EQ(gvm_snd_speak_text(text.c_str()), 1) << r.choice;
        ASSERT_EQ(g_rec.sounds.size(), 1u);
        const played& p = g_rec.sounds[0];
        const image_facts f = facts(p.image);
        EXPECT_EQ(f.format, GVM_WAV_VOICE_FORMAT) << r.choice;
        EXPECT_EQ(f.riff, p.length - 8);
        EXPECT_EQ(f.data, p.length - 44);
        // 16,000 samples a second of two bytes each make 32,000 bytes a second.
        const double seconds = f.data / 32000.0;
        // Seven characters at a natural pace: well over half a second, well
        // under four.
        EXPECT_GT(seconds, 0.7) << r.choice;
        EXPECT_LT(seconds, 4.0) << r.choice;
        EXPECT_GT(level(p.image), 500.0) << r.choice;
        // Without the release, the ready check of the next row could pass on this row's engine.
        gvm_tts_release();
    }
}

TEST_F(RealSpeech, ALongTextFillsTheBufferWithAValidImage) {
    // This starts whichever kit is bound, which here is the one SetUp chose and not the recording
    // one.
    start_recording_kit();
    std::u16string text;
    // Eight times ten characters give 80, more than the 75 the adapter passes on.
    for (int i = 0; i < 8; ++i) text += u"前方路口请沿主路直行";
    gvm_snd_speak_text(text.c_str());
    ASSERT_EQ(g_rec.sounds.size(), 1u);
    const played& p = g_rec.sounds[0];
    EXPECT_LE(p.length, GVM_SND_VOICE_BUFFER_SIZE);
    EXPECT_EQ(facts(p.image).data, p.length - 44);
    EXPECT_EQ(facts(p.image).data % 2, 0u);
}

}  // namespace
