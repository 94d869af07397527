// The speech kit stand-in: its resource and text handling, the resampler
// between eSpeak's rate and the system's, and the one-engine rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "device/voice/tts_kit.h"
#include "stubs/ttskit/kit_text.h"
#include "stubs/ttskit/resampler.h"
#include "tools/voicebuild/lib/voicebuild.h"

namespace {

TEST(TtsKitText, ReadsTheSpeakerTable) {
    std::vector<stub_speaker_voice> v;
    ASSERT_TRUE(stub_parse_speech_resource(voicebuild::speech_resource_text(), &v));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].speaker, 3);
    EXPECT_EQ(v[0].voice, "cmn");
    EXPECT_EQ(v[2].speaker, 15);
    EXPECT_EQ(v[2].voice, "yue");
    struct row {
        const char* text;
        bool ok;
        size_t voices;
    };
    // The first row has CRLF ends and blanks around the name; lines without a speaker number or
    // without a voice are passed over. In the last row just one of the two lines counts:
    // 99999999999 does not fit a 32-bit int. A right first line with no voice after it is still a
    // failure.
    const row rows[] = {
        {"GVM speech resource 1\r\nspeaker3 = cmn \r\nvoice=x\nspeakerx=cmn\nspeaker4=\n", true, 1},
        {"GVM speech resource 1\n# nothing\n", false, 0},
        {"speaker3=cmn\n", false, 0},
        {"", false, 0},
        {"GVM speech resource 1\nspeaker99999999999=cmn\nspeaker-2=yue", true, 1},
    };
    // The vector is carried from row to row and starts with the four voices read above, so the
    // parser must empty it each time, on failure too.
    for (const row& r : rows) {
        EXPECT_EQ(stub_parse_speech_resource(r.text, &v), r.ok) << r.text;
        EXPECT_EQ(v.size(), r.voices) << r.text;
    }
}

TEST(TtsKitText, HandsESpeakUtf8WithoutMarks) {
    // A "[=" mark goes up to its "]", or to the end of the text if it is never closed; other
    // brackets stay. The pair D83D DE97 joins into U+1F697, four bytes of UTF-8, and half a pair
    // on its own is dropped.
    const std::pair<std::u16string, std::string> rows[] = {
        {u"左[=zuo2]转[=zhuan3]", "左转"},         {u"前方[=zh", "前方"},     {u"[W]ok", "[W]ok"},
        {u"\xD83D\xDE97车", "\xF0\x9F\x9A\x97车"}, {u"a\xDC00" u"b\xD800", "ab"},
    };
    // Length -1 reads up to the terminating zero; a length of 0 or more, as below, counts UTF-16
    // units rather than bytes.
    for (const auto& [in, want] : rows) EXPECT_EQ(stub_speech_text_utf8(in.c_str(), -1), want);
    EXPECT_EQ(stub_speech_text_utf8(u"前方路口", 2), "前方");
}

// Gathers what the resampler hands out. The sink is static so that it can serve as a plain
// callback, and its user pointer must be a collected object that is still alive.
struct collected {
    std::vector<int16_t> samples;
    static void sink(void* user, const int16_t* s, size_t n) {
        auto* c = static_cast<collected*>(user);
        c->samples.insert(c->samples.end(), s, s + n);
    }
};

std::vector<int16_t> sine(double hz, double rate, size_t n, double amplitude) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<int16_t>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
    return s;
}

// Root mean square over from up to but not including to; the range must not be empty, or the
// division is by zero.
double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// The frequency of a tone from its rising zero crossings.
double frequency(const std::vector<int16_t>& s, size_t from, size_t to, double rate) {
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (!crossings) first = i;
            last = i;
            ++crossings;
        }
    }
    // Crossings enclose one period fewer than their number: three of them 32 samples apart at
    // 16000 Hz give 2 * 16000 / 32 = 1000 Hz. With fewer than two there is no period to measure,
    // and the answer is 0.
    return crossings > 1 ? (crossings - 1) * rate / static_cast<double>(last - first) : 0;
}

// Feeds the input in pieces to show that the joins do not matter; 22050 samples in pieces of 1000
// end with one of 50. The piece must not be 0, or the loop never advances. finish() has to come
// before the samples are read, as it ends the stream.
std::vector<int16_t> resample(const std::vector<int16_t>& in, size_t piece) {
    collected out;
    stub_resampler r(22050, 16000, collected::sink, &out);
    EXPECT_TRUE(r.ok());
    for (size_t at = 0; at < in.size(); at += piece) r.push(in.data() + at, std::min(piece, in.size() - at));
    r.finish();
    return out.samples;
}

TEST(TtsKitResampler, KeepsTheBandAndRemovesWhatWouldFold) {
    const size_t n = 22050;  // one second
    const std::vector<int16_t> low = sine(1000, 22050, n, 10000);
    const std::vector<int16_t> out = resample(low, 1000);
    EXPECT_NEAR(static_cast<double>(out.size()), 16000, 40);
    // The measured stretch leaves out both ends, where the filter has samples on one side only.
    EXPECT_NEAR(frequency(out, 2000, 14000, 16000), 1000, 2);
    EXPECT_NEAR(rms(out, 2000, 14000) / rms(low, 2000, 20000), 1.0, 0.03);
    // 10 kHz lies above the new Nyquist frequency: gone, not folded to 6 kHz.
    const std::vector<int16_t> high = sine(10000, 22050, n, 10000);
    const std::vector<int16_t> cut = resample(high, 333);
    // A sine of amplitude 10000 has an rms of about 7071, so less than about 71 may remain.
    EXPECT_LT(rms(cut, 2000, 14000), rms(high, 2000, 20000) * 0.01);
}

TEST(TtsKit, RunsOneEngineAtATime) {
    const gvm_tts_kit* kit = gvm_tts_stand_in_kit();
    std::string resource = voicebuild::speech_resource_text();
    gvm_tts_resource res{};
    // The kit gets only a pointer to the string, which therefore has to outlive the calls that
    // read it.
    res.file = &resource;
    res.read = [](void* file, void* buffer, uint32_t offset, uint32_t size) -> int32_t {
        const auto* text = static_cast<const std::string*>(file);
        // Checked before the subtraction below, which is unsigned and would wrap for an offset
        // past the end. A read that reaches over the end is cut to what is left.
        if (offset >= text->size()) return 0;
        const size_t n = std::min<size_t>(size, text->size() - offset);
        std::memcpy(buffer, text->data() + offset, n);
        return static_cast<int32_t>(n);
    };
    std::vector<uint8_t> heap(GVM_TTS_HEAP_SIZE);
    uint32_t work = 0;
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(kit->create(&a, heap.data(), GVM_TTS_HEAP_SIZE, &work, &res, 1), 0);
    // While the first engine lives a second is refused, and its handle stays null.
    EXPECT_NE(kit->create(&b, heap.data(), GVM_TTS_HEAP_SIZE, &work, &res, 1), 0);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(kit->set_param(a, 9999, 5), 0);  // kept
    // The address of work is not a handle that create gave out, so the call must fail.
    EXPECT_NE(kit->set_param(&work, GVM_TTS_PARAM_SPEAKER, 3), 0);
    EXPECT_EQ(kit->destroy(a), 0);
    // Once the first engine is destroyed, the same heap serves for a new one.
    ASSERT_EQ(kit->create(&b, heap.data(), GVM_TTS_HEAP_SIZE, &work, &res, 1), 0);
    EXPECT_EQ(kit->destroy(b), 0);
    // A resource that is not ours.
    std::string other = "RIFF....";
    res.file = &other;
    // No engine is alive at this point, so the refusal comes from the resource and not from the
    // one-engine rule.
    EXPECT_NE(kit->create(&a, heap.data(), GVM_TTS_HEAP_SIZE, &work, &res, 1), 0);
}

}  // namespace
