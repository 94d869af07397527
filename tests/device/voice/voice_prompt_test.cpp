// Prompt lists into WAV images: clips, loose files and texts joined in
// their order, hostile files left out, and the hand-over to the customer
// library.
#include "voice_fixture.h"

namespace {

using namespace voice_test;

std::vector<uint8_t> samples_of(const std::vector<uint8_t>& wav) {
    // The fixed header length suits the images the player builds and the builder's test clips. A
    // vector shorter than the header would make the range start past its end.
    return {wav.begin() + GVM_WAV_HEADER_SIZE, wav.end()};
}

// A RIFF file of the given chunks, in order.  Bytes go in one at a time:
// gcc 12's optimiser sees a bogus overflow in vector::insert of byte ranges.
std::vector<uint8_t> riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks,
                          const char* form = "WAVE") {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    auto append = [&b](const auto* from, size_t n) {
        for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(from[i]));
    };
    append(form, 4);
    for (const auto& [id, body] : chunks) {
        append(id.data(), id.size());
        uint8_t size[4];
        // The size field leaves out the pad byte: a 9-byte LIST body is named 9 but takes 10
        // bytes, so the next chunk starts on an even offset.
        gvm_put_u32(size, static_cast<uint32_t>(body.size()));
        append(size, 4);
        append(body.data(), body.size());
        if (body.size() & 1) b.push_back(0);
    }
    // RIFF counts what follows its own id and size field. A 16-byte fmt and 100 bytes of data make
    // 12 + 24 + 108 = 144 bytes, so 136 is written here.
    gvm_put_u32(b.data() + 4, static_cast<uint32_t>(b.size() - 8));
    return b;
}

std::vector<uint8_t> fmt_body(const gvm_wav_format& f, size_t extra = 0) {
    std::vector<uint8_t> b(16 + extra, 0);
    gvm_put_u16(b.data(), f.tag);
    gvm_put_u16(b.data() + 2, f.channels);
    gvm_put_u32(b.data() + 4, f.rate);
    gvm_put_u32(b.data() + 8, f.byte_rate);
    gvm_put_u16(b.data() + 12, f.block_align);
    gvm_put_u16(b.data() + 14, f.bits);
    return b;
}

std::vector<uint8_t> ramp(size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    // Steps by 3 and wraps at 256, so ramp(4, 1) is 1, 4, 7, 10 and a value comes back after 256
    // bytes. Data taken from a place a few bytes out differs from what is wanted.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 3);
    return b;
}

class VoicePrompt : public Voice {};

TEST_F(VoicePrompt, JoinsClipsIntoOneImage) {
    load_clips({1000, 2000, 500});
    // The middle item is a raw text item with the value 1, and the expected bytes hold the
    // 2000-byte clip in its place: here the value of a text item names a phrase.
    const gvm_prompt_item items[] = {gvm_prompt_phrase(0), {GVM_PROMPT_TEXT, 1}, gvm_prompt_phrase(2)};
    EXPECT_EQ(gvm_snd_play_prompt_list(3, items), 1);
    ASSERT_EQ(g_rec.sounds.size(), 1u);
    const played& p = g_rec.sounds[0];
    EXPECT_EQ(p.length, 44u + 3500u);
    EXPECT_EQ(p.address, buffers[0].data());
    EXPECT_EQ(p.flag, 0u);
    EXPECT_EQ(p.reserved, 0u);
    const image_facts f = facts(p.image);
    EXPECT_EQ(f.riff, 3536u);
    EXPECT_EQ(f.data, 3500u);
    EXPECT_EQ(f.format, GVM_WAV_VOICE_FORMAT);
    std::vector<uint8_t> want;
    for (uint32_t n : {1000u, 2000u, 500u}) {
        const auto s = samples_of(voicebuild::test_clip(n));
        want.insert(want.end(), s.begin(), s.end());
    }
    EXPECT_EQ(samples_of(p.image), want);
    // The next prompt is built in the other buffer.
    EXPECT_EQ(gvm_snd_current_buffer_index(), 1);
}

TEST_F(VoicePrompt, LeavesOutAClipThatWouldFillTheBuffer) {
    const uint32_t half = GVM_SND_VOICE_BUFFER_SIZE / 2;
    // 44 + half + (half - 44) would reach the buffer's end exactly.
    load_clips({half, half - 44, 500, half - 46});
    // Phrase 1 is the one that would land on the buffer's end. The 500 bytes of phrase 2 are still
    // expected, so a skipped item does not end the list.
    const gvm_prompt_item items[] = {gvm_prompt_phrase(0), gvm_prompt_phrase(1), gvm_prompt_phrase(2)};
    gvm_snd_play_prompt_list(3, items);
    ASSERT_EQ(g_rec.sounds.size(), 1u);
    EXPECT_EQ(g_rec.sounds[0].length, 44u + half + 500u);
    EXPECT_EQ(facts(g_rec.sounds[0].image).data, half + 500u);
    // One sample less fits.
    const gvm_prompt_item fits[] = {gvm_prompt_phrase(0), gvm_prompt_phrase(3)};
    gvm_snd_play_prompt_list(2, fits);
    // 44 + half + (half - 46) is the buffer size less 2, the longest image of whole 16-bit samples
    // that stays below the limit.
    EXPECT_EQ(g_rec.sounds[1].length, GVM_SND_VOICE_BUFFER_SIZE - 2);
}

TEST_F(VoicePrompt, LeavesOutHostileClips) {
    const gvm_wav_format voice = GVM_WAV_VOICE_FORMAT;
    gvm_wav_format slow = voice;
    // Consistent in itself, 8000 samples of 2 bytes a second, so a clip of this format is left out
    // of a joined image for its rate and can still play alone.
    slow.rate = 8000;
    slow.byte_rate = 16000;
    gvm_wav_format float_format = voice;
    float_format.tag = 3;
    std::vector<uint8_t> data_past_clip = riff({{"fmt ", fmt_body(voice)}, {"data", ramp(100, 1)}});
    // Offset 40 is the data size field: 12 bytes of RIFF head, 24 of fmt chunk and 4 of chunk id.
    // It now claims 101 bytes where 100 follow.
    gvm_put_u32(data_past_clip.data() + 40, 101);
    std::vector<uint8_t> huge_chunk = riff({{"fmt ", fmt_body(voice)}, {"LIST", ramp(10, 1)}, {"data", ramp(8, 1)}});
    // LIST comes straight after fmt, so the size field at 40 is its own. The value wraps 32-bit
    // arithmetic: 44 + 0xFFFFFFF0 comes round to 28, which lies inside the clip again.
    gvm_put_u32(huge_chunk.data() + 40, 0xFFFFFFF0u);
    std::vector<uint8_t> short_fmt = riff({{"fmt ", fmt_body(voice)}, {"data", ramp(100, 1)}});
    // The size field at 16 changes and the body keeps its 16 bytes. A reader that went on with 14
    // would look for the next chunk two bytes early.
    gvm_put_u32(short_fmt.data() + 16, 14);
    struct row {
        const char* what;
        std::vector<uint8_t> clip;
        uint32_t samples;    // what the image takes of it
        bool alone = false;  // a valid clip of its own format, played alone
    };
    const row rows[] = {
        {"plain", riff({{"fmt ", fmt_body(voice)}, {"data", ramp(100, 1)}}), 100},
        {"chunks before the data, odd one padded",
         riff({{"fmt ", fmt_body(voice, 2)}, {"LIST", ramp(9, 1)}, {"fact", ramp(4, 1)}, {"data", ramp(100, 7)}}), 100},
        {"odd data keeps whole samples", riff({{"fmt ", fmt_body(voice)}, {"data", ramp(101, 1)}}), 100},
        {"fmt under 16 bytes", riff({{"fmt ", std::vector<uint8_t>(14, 1)}, {"data", ramp(100, 1)}}), 0},
        {"fmt size patched under 16", short_fmt, 0},
        {"another rate than the image", riff({{"fmt ", fmt_body(slow)}, {"data", ramp(100, 1)}}), 0, true},
        {"not PCM", riff({{"fmt ", fmt_body(float_format)}, {"data", ramp(100, 1)}}), 0},
        {"data past the clip", data_past_clip, 0},
        {"chunk size past the clip", huge_chunk, 0},
        {"data before fmt", riff({{"data", ramp(100, 1)}, {"fmt ", fmt_body(voice)}}), 0},
        {"no data", riff({{"fmt ", fmt_body(voice)}}), 0},
        {"not WAVE", riff({{"fmt ", fmt_body(voice)}, {"data", ramp(100, 1)}}, "AVI "), 0},
        {"cut head", std::vector<uint8_t>{'R', 'I', 'F', 'F', 1, 0}, 0},
    };
    for (const row& r : rows) {
        voicebuild::pack p = clip_pack({200});
        // The clip under test becomes phrase 1, between good clips of 200 and 300 bytes, so the
        // row also shows that the list goes on after it. With 100 bytes taken the data size is
        // 600, with none 500.
        p.dialects[0].phrases.push_back({1, u"", r.clip});
        p.dialects[0].phrases.push_back({1, u"", voicebuild::test_clip(300)});
        write_pack(p);
        ASSERT_EQ(gvm_snd_load_phrase_index(nullptr, 1), 1);
        g_rec.sounds.clear();
        const gvm_prompt_item items[] = {gvm_prompt_phrase(0), gvm_prompt_phrase(1), gvm_prompt_phrase(2)};
        gvm_snd_play_prompt_list(3, items);
        ASSERT_EQ(g_rec.sounds.size(), 1u) << r.what;
        EXPECT_EQ(facts(g_rec.sounds[0].image).data, 200u + r.samples + 300u) << r.what;
        EXPECT_EQ(g_rec.sounds[0].length, 44u + 200u + r.samples + 300u) << r.what;
        // The phrases loaded above outlive the close: the one-item list below can play phrase 1
        // without another load.
        gvm_snd_close_voice_pack();
        // The same clip alone: nothing to hand over when it is left out.
        g_rec.sounds.clear();
        const gvm_prompt_item alone[] = {gvm_prompt_phrase(1)};
        gvm_snd_play_prompt_list(1, alone);
        // Reads as (samples or alone) ? 1 : 0. The row with the other rate adds nothing to the
        // joined image yet is heard here, where no clip of another format comes before it.
        EXPECT_EQ(g_rec.sounds.size(), r.samples || r.alone ? 1u : 0u) << r.what;
        gvm_snd_close_voice_pack();
    }
}

TEST_F(VoicePrompt, ClipOutsideThePackIsSilent) {
    voicebuild::pack p = clip_pack({400, 600});
    std::vector<uint8_t> b = voicebuild::pack_bytes(p);
    const uint32_t records = gvm_get_u32(b.data() + voicebuild::k_dialects_at + 12);
    // The new start still lies inside the file, but 100 bytes are left there for a clip with 400
    // bytes of data, so it is the clip's end that falls outside.
    gvm_put_u32(b.data() + records + 4, static_cast<uint32_t>(b.size() - 100));  // phrase 0's clip
    write_file(GVM_VOICE_PACK_NAME, b);
    // The load still succeeds. The clip is dropped when the list is played.
    ASSERT_EQ(gvm_snd_load_phrase_index(nullptr, 1), 1);
    const gvm_prompt_item items[] = {gvm_prompt_phrase(0), gvm_prompt_phrase(1)};
    gvm_snd_play_prompt_list(2, items);
    ASSERT_EQ(g_rec.sounds.size(), 1u);
    EXPECT_EQ(facts(g_rec.sounds[0].image).data, 600u);
}

TEST_F(VoicePrompt, AppendsLooseFilesWithTheirOwnHeaders) {
    // An 18-byte fmt chunk and a chunk before the data: the image still has
    // the 44-byte header the customer library expects.
    const std::vector<uint8_t> a = riff({{"fmt ", fmt_body(GVM_WAV_VOICE_FORMAT, 2)}, {"data", ramp(300, 5)}});
    const std::vector<uint8_t> b =
        riff({{"fmt ", fmt_body(GVM_WAV_VOICE_FORMAT)}, {"LIST", ramp(20, 1)}, {"data", ramp(200, 9)}});
    write_file("Voice/T1.wav", a);
    write_file("Voice/S002.wav", b);
    load_clips({100});
    // The last file does not exist and adds nothing, which leaves 300 + 100 + 200 = 600 bytes of
    // data.
    const gvm_prompt_item items[] = {gvm_prompt_file("\\Storage Card\\Voice\\T1.wav"), gvm_prompt_phrase(0),
                                     gvm_prompt_file("\\Storage Card\\Voice\\S002.wav"),
                                     gvm_prompt_file("\\Storage Card\\Voice\\missing.wav")};
    gvm_snd_play_prompt_list(4, items);
    ASSERT_EQ(g_rec.sounds.size(), 1u);
    const played& p = g_rec.sounds[0];
    EXPECT_EQ(p.length, 44u + 600u);
    EXPECT_EQ(facts(p.image).riff, 36u + 600u);
    // The first file has an 18-byte fmt chunk, so 16 here shows that the image gets a header of
    // its own and not a copy of the file's.
    EXPECT_EQ(gvm_get_u32(p.image.data() + 16), 16u);
    EXPECT_EQ(std::string(p.image.begin() + 36, p.image.begin() + 40), "data");
    std::vector<uint8_t> want = ramp(300, 5);
    const auto clip = samples_of(voicebuild::test_clip(100));
    want.insert(want.end(), clip.begin(), clip.end());
    const auto tail = ramp(200, 9);
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(samples_of(p.image), want);
}

TEST_F(VoicePrompt, PlaysTheWarningToneAtOnce) {
    write_file("voice/FEDOG.wav", voicebuild::warning_tone_wav());
    // A longer file is cut to the file prompt buffer in whole samples.
    write_file("voice/long.wav", voicebuild::test_clip(GVM_SND_FILE_PROMPT_SIZE + 1001));
    load_clips({100});
    const gvm_prompt_item items[] = {gvm_prompt_file("\\Storage Card\\voice\\FEDOG.wav"), gvm_prompt_phrase(0)};
    // One list gives two hand-overs: the tone goes out first as a sound of its own with flag 1,
    // then the phrase with flag 0. The loose files in the test above are joined into the image
    // instead.
    gvm_snd_play_prompt_list(2, items);
    ASSERT_EQ(g_rec.sounds.size(), 2u);
    const played& tone = g_rec.sounds[0];
    EXPECT_EQ(tone.flag, 1u);
    EXPECT_EQ(tone.image, voicebuild::warning_tone_wav());
    EXPECT_EQ(g_rec.sounds[1].flag, 0u);
    EXPECT_EQ(g_rec.sounds[1].length, 144u);
    EXPECT_EQ(gvm_snd_current_buffer_index(), 1);  // the tone flips nothing

    // The file holds 1001 bytes of data more than the buffer's size, and its header on top. The
    // limit counts the header too, so the data size in the image comes out as the limit less 44.
    gvm_snd_play_wav_file("\\Storage Card\\voice\\long.wav");
    ASSERT_EQ(g_rec.sounds.size(), 3u);
    EXPECT_EQ(g_rec.sounds[2].length, GVM_SND_FILE_PROMPT_SIZE);
    EXPECT_EQ(facts(g_rec.sounds[2].image).data, GVM_SND_FILE_PROMPT_SIZE - 44);
    EXPECT_EQ(gvm_snd_current_buffer_index(), 1);
    gvm_snd_play_wav_file("\\Storage Card\\voice\\none.wav");
    EXPECT_EQ(g_rec.sounds.size(), 3u);
}

TEST_F(VoicePrompt, HandsOverOnlyWhatThereIs) {
    load_clips({100});
    const gvm_prompt_item one[] = {gvm_prompt_phrase(0)};
    const gvm_prompt_item nothing[] = {{GVM_PROMPT_TEXT, GVM_PROMPT_EMPTY}, gvm_prompt_phrase(7)};
    EXPECT_EQ(gvm_snd_play_prompt_list(0, one), 0);
    EXPECT_EQ(gvm_snd_play_prompt_list(2, nothing), 0);
    EXPECT_EQ(gvm_snd_output(buffers[0].data(), 1, 0, 100), 0);
    EXPECT_EQ(gvm_snd_output(buffers[0].data(), 1, 1, 0), 0);
    EXPECT_TRUE(g_rec.sounds.empty());
    // The calls above handed nothing over and so left the index alone, which is why the first
    // sound below must come from buffers[0].
    EXPECT_EQ(gvm_snd_current_buffer_index(), 0);
    // Buffers alternate with each hand-over that flips.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(gvm_snd_play_prompt_list(1, one), 1);
    ASSERT_EQ(g_rec.sounds.size(), 3u);
    EXPECT_EQ(g_rec.sounds[0].address, buffers[0].data());
    EXPECT_EQ(g_rec.sounds[1].address, buffers[1].data());
    EXPECT_EQ(g_rec.sounds[2].address, buffers[0].data());
    // Without the procedure nothing is heard, and the buffers still turn.
    gvm_hmi_customer().play_sound = nullptr;
    EXPECT_EQ(gvm_snd_play_prompt_list(1, one), 1);
    EXPECT_EQ(g_rec.sounds.size(), 3u);
    // Three hand-overs and the one without a procedure make four flips: from 0 to 1, 0, 1 and back
    // to 0.
    EXPECT_EQ(gvm_snd_current_buffer_index(), 0);
}

TEST_F(VoicePrompt, MissingPackLeavesRecordedPromptsSilent) {
    EXPECT_EQ(gvm_snd_load_phrase_index(nullptr, 1), 0);
    const gvm_prompt_item items[] = {gvm_prompt_phrase(0), gvm_prompt_phrase(3)};
    EXPECT_EQ(gvm_snd_play_prompt_list(2, items), 0);
    EXPECT_TRUE(g_rec.sounds.empty());
}

TEST_F(VoicePrompt, KeepsToneAndTextInOrder) {
    load_clips({1000});
    start_recording_kit();
    const gvm_prompt_item items[] = {gvm_prompt_phrase(0), gvm_prompt_text(u"前方"), gvm_prompt_text(u"路口"),
                                     gvm_prompt_phrase(0), gvm_prompt_text(u"到了")};
    gvm_snd_play_prompt_list(5, items);
    ASSERT_EQ(g_rec.sounds.size(), 1u);
    // Consecutive texts are one run.
    EXPECT_EQ(g_rec.texts, (std::vector<std::u16string>{u"前方路口", u"到了"}));
    const auto s = samples_of(g_rec.sounds[0].image);
    const auto clip = samples_of(voicebuild::test_clip(1000));
    // The recording kit gives a fixed number of 16-bit samples for a run, whatever the length of
    // its text, so the place of a run in the image can be computed.
    const size_t speech = g_rec.samples_per_text * 2;
    ASSERT_EQ(s.size(), 2 * clip.size() + 2 * speech);
    EXPECT_TRUE(std::equal(clip.begin(), clip.end(), s.begin()));
    // The samples checked here carry the run's first character as their value. Reading the first
    // and the last of them pins down both ends of the run between the two clips.
    EXPECT_EQ(gvm_get_u16(s.data() + clip.size()), u'前');
    EXPECT_EQ(gvm_get_u16(s.data() + clip.size() + speech - 2), u'前');
    EXPECT_TRUE(std::equal(clip.begin(), clip.end(), s.begin() + static_cast<long>(clip.size() + speech)));
    EXPECT_EQ(gvm_get_u16(s.data() + 2 * clip.size() + speech), u'到');
}

TEST_F(VoicePrompt, TextsOnlyAreOneSynthesis) {
    start_recording_kit();
    // The empty text in the middle neither splits the run nor adds to it. No pack is loaded, so
    // texts can play without one.
    const gvm_prompt_item items[] = {
        gvm_prompt_text(u"请"), {GVM_PROMPT_TEXT, GVM_PROMPT_EMPTY}, gvm_prompt_text(u"注意")};
    gvm_snd_play_prompt_list(3, items);
    EXPECT_EQ(g_rec.texts, std::vector<std::u16string>{u"请注意"});
    ASSERT_EQ(g_rec.sounds.size(), 1u);
    EXPECT_EQ(g_rec.sounds[0].length, 44 + g_rec.samples_per_text * 2);
}

// The observer hears every list the prompt playing is given, in order,
// whether or not anything comes of it; without one nothing is called.
std::vector<std::vector<gvm_prompt_item>> g_observed;
// Copies the items, so the lists can still be compared when the caller's array is gone.
void observe(int count, const gvm_prompt_item* items) { g_observed.emplace_back(items, items + count); }

TEST_F(VoicePrompt, ObserverHearsEveryListGiven) {
    load_clips({100, 200});
    g_observed.clear();
    gvm_snd_set_prompt_observer(observe);
    const gvm_prompt_item two[] = {gvm_prompt_phrase(0), gvm_prompt_phrase(1)};
    const gvm_prompt_item empty[] = {{GVM_PROMPT_TEXT, GVM_PROMPT_EMPTY}};
    EXPECT_EQ(gvm_snd_play_prompt_list(2, two), 1);
    EXPECT_EQ(gvm_snd_play_prompt_list(1, empty), 0);
    gvm_snd_set_prompt_observer(nullptr);
    EXPECT_EQ(gvm_snd_play_prompt_list(1, two), 1);
    ASSERT_EQ(g_observed.size(), 2u);
    ASSERT_EQ(g_observed[0].size(), 2u);
    EXPECT_EQ(g_observed[0][1].value, two[1].value);
    EXPECT_EQ(g_observed[1][0].value, GVM_PROMPT_EMPTY);
    // Three lists were given: the two with clips made one sound each and the empty one none. The
    // last was played after the observer was taken off, so it counts here but not in g_observed.
    EXPECT_EQ(g_rec.sounds.size(), 2u);
}

}  // namespace
