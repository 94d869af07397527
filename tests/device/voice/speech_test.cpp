// The text-to-speech adapter against a recording speech kit: the engine's
// life, its parameters, the text as the kit receives it, and the WAV image
// made of the kit's samples.
#include "voice_fixture.h"

namespace {

using namespace voice_test;

class Speech : public Voice {
  protected:
    // The texts the kit was asked to say for one spoken text.
    std::u16string said(const char16_t* text) {
        // Texts of earlier calls must go first, or a call that never reaches the kit would return
        // an old one instead of the "(nothing)" marker.
        g_rec.texts.clear();
        gvm_snd_speak_text(text);
        return g_rec.texts.empty() ? u"(nothing)" : g_rec.texts.back();
    }
    // The hooks hold speech_parameter by value, unlike the voice, mute and choice, which they hold
    // by address. A test that changes the field must call this before it starts the kit, or the
    // start still uses the old number.
    void rehook() {
        gvm_snd_hooks h = gvm_snd_get_hooks();
        h.speech_parameter = speech_parameter;
        gvm_snd_set_hooks(h);
    }
};

TEST_F(Speech, PreparesTextsForTheKit) {
    std::u16string eighty;
    for (int i = 0; i < 8; ++i) eighty += u"一二三四五六七八九十";
    const std::u16string seventy(70, u'路');
    struct row {
        int16_t choice;
        std::u16string text;
        std::u16string want;
    };
    // The last row shows the cut with numbers: 70 characters, then one more, then its seven-unit
    // mark would end at 78, past 75. The mark is dropped whole together with what follows it,
    // which leaves 71 units. The rows with a G show that the same text is prepared differently by
    // speaker choice: choices 2 and 3 turn the letter into a space, choice 0 keeps it.
    const row rows[] = {
        {0, eighty, eighty.substr(0, 75)},
        {0, u"左转", u"左[=zuo2]转[=zhuan3]"},
        {0, u"沿(辅路)行驶", u"沿行驶"},
        {0, u"到达目的(北门)", u"到达目的"},
        {0, u"a(b)c(d", u"a(b)c(d"},
        {2, u"G4京港澳高速", u" 4京港澳高速"},
        {0, u"G4京港澳高速", u"G4京港澳高速"},
        {3, u"G4左转", u" 4左[=zuo2]转[=zhuan3]"},
        {0, u"w1w2", u"w1,2"},
        {0, u"前[W]方W", u"前[,]方W"},
        {0, u"湿地公园", u"师弟公园"},
        {0, u"穿过湿地", u"穿过湿地"},
        {0, u"<人民路>口", u"原人民路口"},
        // The cut at 75 never splits a mark.
        {0, seventy + u"左转", seventy + u"左"},
    };
    for (const row& r : rows) {
        speaker_choice = r.choice;
        // The choice is handed over at the start, so the kit is started anew for each row.
        start_recording_kit();
        EXPECT_EQ(said(r.text.c_str()), r.want) << "choice " << r.choice;
    }
}

TEST_F(Speech, SetsTheKitParametersInOrder) {
    tts_voice = 1;
    speaker_choice = 2;
    speech_parameter = 1000;
    rehook();
    start_recording_kit();
    // The comparison with this list covers the order and also the number of calls: a parameter set
    // twice or left out fails it.
    const std::vector<uint32_t> ids = {512, 515, 1025, 1026, 1027, 518,  0,    257,
                                       256, 258, 259,  1281, 1284, 1536, 1282, 1280};
    std::vector<uint32_t> got;
    for (const auto& p : g_rec.params) got.push_back(p.first);
    EXPECT_EQ(got, ids);
    // The value of 1284 is 32767 less the speech parameter: 32767 - 1000 = 31767. The 14 for 1280
    // is the speaker that voice 1 with choice 2 selects.
    const std::pair<uint32_t, intptr_t> numbers[] = {{512, 1},  {1026, 1},    {257, 1200}, {256, 1},
                                                     {258, 1},  {259, 0},     {1281, 1},   {1284, 31767},
                                                     {1536, 0}, {1282, 6553}, {1280, 14}};
    for (const auto& [id, value] : numbers) {
        const auto it =
            std::find_if(g_rec.params.begin(), g_rec.params.end(), [id = id](auto& p) { return p.first == id; });
        ASSERT_NE(it, g_rec.params.end());
        EXPECT_EQ(it->second, value) << id;
    }
    // These values are addresses that differ from run to run, so the test asks just that they are
    // set.
    for (uint32_t callback : {515u, 1025u, 1027u, 518u, 0u}) {
        const auto it =
            std::find_if(g_rec.params.begin(), g_rec.params.end(), [&](auto& p) { return p.first == callback; });
        EXPECT_NE(it->second, 0) << callback;
    }
    // A field value of 32767 or more counts as 0.
    speech_parameter = 40000;
    rehook();
    // The index used below counts from the first parameter of the second start, so those of the
    // first start must be gone.
    g_rec.params.clear();
    start_recording_kit();
    // Index 12 is the place of 1284 in the order checked above. With the field counted as 0, the
    // full 32767 is left.
    EXPECT_EQ(g_rec.params[12], (std::pair<uint32_t, intptr_t>{1284, 32767}));
}

TEST_F(Speech, ChoosesTheSpeaker) {
    struct row {
        uint8_t tts_voice;
        int16_t choice;
        intptr_t speaker;
    };
    // With voice 0 the choice has no effect and the speaker is 3. With voice 1, choices 1 to 3
    // have their own speakers, and a choice outside them, such as 7 or -1, falls back to 3.
    const row rows[] = {{0, 2, 3}, {1, 0, 3}, {1, 1, 15}, {1, 2, 14}, {1, 3, 22}, {1, 7, 3}, {1, -1, 3}};
    for (const row& r : rows) {
        tts_voice = r.tts_voice;
        // Cleared so that the check for an empty list can fail when a start sets nothing.
        g_rec.params.clear();
        gvm_snd_start_tts(r.choice);
        ASSERT_FALSE(g_rec.params.empty());
        EXPECT_EQ(g_rec.params.back(), (std::pair<uint32_t, intptr_t>{1280, r.speaker}))
            << int(r.tts_voice) << " " << r.choice;
    }
    // The voice is still 1 from the last row, so the argument 1 gives the same speaker as the row
    // with choice 1.
    gvm_snd_set_tts_voice(1);
    EXPECT_EQ(g_rec.params.back(), (std::pair<uint32_t, intptr_t>{1280, 15}));
}

TEST_F(Speech, StartsRestartsAndReleases) {
    start_recording_kit();
    EXPECT_EQ(gvm_tts_ready(), 1);
    // A restart destroys the old engine and creates a new one, hence two creates against one
    // destroy.
    gvm_snd_restart_tts();
    EXPECT_EQ(g_rec.creates, 2);
    EXPECT_EQ(g_rec.destroys, 1);
    gvm_snd_close_voice_output(1);
    EXPECT_EQ(g_rec.destroys, 2);
    EXPECT_EQ(gvm_tts_ready(), 0);
    EXPECT_EQ(said(u"前方"), u"(nothing)");
    // Switched off: nothing starts.
    gvm_snd_tts_switch = 0;
    // The start reports 1 even though no engine is made; the unchanged create count is what shows
    // it.
    EXPECT_EQ(gvm_snd_start_tts(0), 1);
    EXPECT_EQ(g_rec.creates, 2);
    // No resource: no engine, and texts are not handed over.
    gvm_snd_tts_switch = 1;
    std::filesystem::remove(root / "Resourch4_8.irf");
    // The helper asserts that the start returns 1, and it does so without the resource too.
    // Whether an engine exists is told by gvm_tts_ready, not by that result.
    start_recording_kit();
    EXPECT_EQ(gvm_tts_ready(), 0);
    EXPECT_EQ(gvm_snd_speak_text(u"前方"), 0);
    EXPECT_TRUE(g_rec.sounds.empty());
    EXPECT_EQ(gvm_tts_init(nullptr), -1);
}

TEST_F(Speech, SpeaksOneTextIntoAWavImage) {
    start_recording_kit();
    EXPECT_EQ(gvm_snd_speak_text(u"请注意"), 1);
    ASSERT_EQ(g_rec.sounds.size(), 1u);
    const played& p = g_rec.sounds[0];
    EXPECT_EQ(p.address, buffers[0].data());
    // With the default 1600 samples this is 44 + 3200 = 3244 bytes.
    EXPECT_EQ(p.length, 44 + g_rec.samples_per_text * 2);
    const image_facts f = facts(p.image);
    EXPECT_EQ(f.format, GVM_WAV_VOICE_FORMAT);
    EXPECT_EQ(f.format.byte_rate, 32000u);
    EXPECT_EQ(f.riff, p.length - 8);
    // The recording kit fills its samples with the first character of the text, so finding it at
    // offset 44 shows that the samples start right behind the header.
    EXPECT_EQ(gvm_get_u16(p.image.data() + 44), u'请');
    // After a text is handed over the other buffer is next, so the image just given away is not
    // overwritten by the following one.
    EXPECT_EQ(gvm_snd_current_buffer_index(), 1);
    // An empty text says nothing and hands nothing over.
    EXPECT_EQ(gvm_snd_speak_text(u""), 0);
    EXPECT_EQ(g_rec.sounds.size(), 1u);
    // 8-bit 8 kHz from the format code.
    g_rec.format = 0x0108;
    gvm_snd_speak_text(u"好");
    const image_facts eight = facts(g_rec.sounds.back().image);
    EXPECT_EQ(eight.format.rate, 8000u);
    EXPECT_EQ(eight.format.bits, 8u);
    EXPECT_EQ(eight.format.block_align, 1u);
    EXPECT_EQ(eight.format.byte_rate, 8000u);
}

TEST_F(Speech, EndsALongSpeechAtAPieceThatFits) {
    start_recording_kit();
    // This makes 2000 bytes more than the whole buffer holds, even before the header is counted.
    g_rec.samples_per_text = GVM_SND_VOICE_BUFFER_SIZE / 2 + 1000;
    g_rec.piece_bytes = 640;
    gvm_snd_speak_text(u"长");
    ASSERT_EQ(g_rec.sounds.size(), 1u);
    // Dividing and multiplying by 640 rounds the room behind the header down to whole pieces. A
    // piece that would cross the end is left out entirely, and both sizes in the header follow the
    // shortened data.
    const uint32_t pcm = (GVM_SND_VOICE_BUFFER_SIZE - 44) / 640 * 640;
    EXPECT_EQ(g_rec.sounds[0].length, 44 + pcm);
    EXPECT_EQ(facts(g_rec.sounds[0].image).data, pcm);
    EXPECT_EQ(facts(g_rec.sounds[0].image).riff, 36 + pcm);
}

TEST_F(Speech, HonoursMuteAndSavesAtTheEndOfNavigation) {
    start_recording_kit();
    // The hooks point at this field, so the change works at once, without new hooks or a new
    // start.
    mute = 1;
    EXPECT_EQ(said(u"前方"), u"(nothing)");
    EXPECT_TRUE(g_rec.sounds.empty());
    mute = 0;
    said(u"本次导航结束");
    EXPECT_EQ(g_rec.saves, std::vector<uint32_t>{5});
    // In a repeating demo drive the same closing text saves nothing, so the list still holds the
    // one entry from before.
    demo_drive_repeat = 1;
    said(u"本次导航结束");
    EXPECT_EQ(g_rec.saves, std::vector<uint32_t>{5});
}

TEST_F(Speech, SpeaksTheTextsOfAList) {
    start_recording_kit();
    const gvm_prompt_item items[] = {gvm_prompt_text(u"前方"), gvm_prompt_phrase(3), gvm_prompt_text(u"右转")};
    EXPECT_EQ(gvm_snd_speak_text_list(3, items), 1);
    // The two texts reach the kit as one, joined in list order, and the phrase id between them is
    // passed over.
    EXPECT_EQ(g_rec.texts, std::vector<std::u16string>{u"前方右转[=zhuan3]"});
    ASSERT_EQ(g_rec.sounds.size(), 1u);
    EXPECT_EQ(g_rec.sounds[0].address, buffers[0].data());
    EXPECT_EQ(gvm_snd_current_buffer_index(), 1);
    // No text: nothing handed over, the buffer still turns.
    const gvm_prompt_item none[] = {gvm_prompt_phrase(3)};
    EXPECT_EQ(gvm_snd_speak_text_list(1, none), 0);
    EXPECT_EQ(g_rec.sounds.size(), 1u);
    EXPECT_EQ(gvm_snd_current_buffer_index(), 0);
}

}  // namespace
