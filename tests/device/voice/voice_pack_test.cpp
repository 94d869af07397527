// The voice pack's phrase table: loading a dialect, resolving phrase ids,
// and what a damaged pack leaves out.
#include "voice_fixture.h"

namespace {

using namespace voice_test;

// 247 phrases; phrase i has kind i % 4 and the text "p<i>".
voicebuild::pack full_pack() {
    voicebuild::pack p;
    p.dialects.resize(2);
    p.dialects[0].id = 7;  // another dialect first: the loader must look on
    // This one record also moves the records of dialect 1 back, so their start has to be read from
    // the dialect record.
    p.dialects[0].phrases.push_back({2, u"other", {}});
    p.dialects[1].id = 1;
    for (int i = 0; i < GVM_SND_PHRASE_COUNT; ++i) {
        std::u16string text = u"p";
        // Decimal digits are ASCII, so widening them one by one gives valid UTF-16.
        for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
        p.dialects[1].phrases.push_back({static_cast<uint32_t>(i % 4), text, {}});
    }
    return p;
}

class VoicePack : public Voice {};

TEST_F(VoicePack, ResolvesIdsByKindAndVoice) {
    write_pack(full_pack());
    ASSERT_EQ(gvm_snd_load_phrase_index(nullptr, 1), 1);
    EXPECT_EQ(gvm_snd_phrase_count(), GVM_SND_PHRASE_COUNT);
    // The text has 22 characters, so the last two must be cut.
    gvm_snd_set_user_point_text(u"已到您家附近的一个很长很长很长的名字超过二十");
    // A resolved phrase is one number that holds either the id itself or the address of a text,
    // hence the cast for comparing them.
    const auto text_of = [](int id) { return reinterpret_cast<uintptr_t>(gvm_snd_phrase_text(id)); };
    const uintptr_t user_text = gvm_snd_resolve_phrase(999);
    struct row {
        uint8_t tts;
        int id;
        uintptr_t want;
    };
    // The kind is the id modulo 4: 244 is kind 0, 245 kind 1 and 246 kind 2. The table ends at
    // 246, so 247 is already empty, as are -1 and 998, while 999 and 1000 both stand for the user
    // point text.
    const row rows[] = {
        // Kind 2 (text only) is a text with either voice; kind 1 (a tone) an
        // id with either; kinds 0 and 3 follow the voice.
        {0, 2, text_of(2)},
        {1, 2, text_of(2)},
        {0, 1, 1},
        {1, 1, 1},
        {0, 4, 4},
        {1, 4, text_of(4)},
        {0, 3, 3},
        {1, 3, text_of(3)},
        {1, 246, text_of(246)},
        {0, 246, text_of(246)},
        {0, 244, 244},
        {1, 244, text_of(244)},
        {1, 245, 245},
        {0, 247, GVM_PROMPT_EMPTY},
        {1, 247, GVM_PROMPT_EMPTY},
        {0, -1, GVM_PROMPT_EMPTY},
        {0, 998, GVM_PROMPT_EMPTY},
        {0, 999, user_text},
        {1, 1000, user_text},
    };
    for (const row& r : rows) {
        // The hooks hold the address of this field, so the loaded table serves both voices without
        // a new load.
        tts_voice = r.tts;
        EXPECT_EQ(gvm_snd_resolve_phrase(r.id), r.want) << "phrase " << r.id << " voice " << int(r.tts);
    }
    EXPECT_EQ(std::u16string(gvm_snd_phrase_text(246)), u"p246");
    // The user point text keeps 20 characters.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(user_text)).size(), GVM_SND_USER_POINT_TEXT);
}

TEST_F(VoicePack, RefusesPacksWithoutTheDialect) {
    const std::vector<uint8_t> good = voicebuild::pack_bytes(full_pack());
    // Returns a changed copy, so each damaged pack differs from the good one in just the named
    // place.
    const auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    struct row {
        const char* what;
        std::vector<uint8_t> bytes;
        int dialect;
    };
    // A dialect record takes 24 bytes, so k_dialects_at + 24 is the second one, dialect 1. Its
    // phrase count is at + 8 and the offset of its phrase records at + 12. Offsets 48 and 52 lie
    // in the head of the file.
    const row rows[] = {
        {"no index", with([](auto& b) { gvm_put_u32(b.data() + 48, 0); }), 1},
        {"no dialect records", with([](auto& b) { gvm_put_u32(b.data() + 52, 0); }), 1},
        {"dialect absent", good, 2},
        {"no phrases", with([](auto& b) { gvm_put_u32(b.data() + voicebuild::k_dialects_at + 24 + 8, 0); }), 1},
        {"dialect records past the file", with([](auto& b) {
             // Giving dialect 1 the id 3 removes the only match, so the search runs on through the
             // 1000 claimed records, and must stop where the file ends.
             gvm_put_u32(b.data() + 52, 1000);
             gvm_put_u16(b.data() + voicebuild::k_dialects_at + 24, 3);
         }),
         1},
        {"phrase records past the file",
         with([](auto& b) { gvm_put_u32(b.data() + voicebuild::k_dialects_at + 24 + 12, 0xFFFFFF00u); }), 1},
        {"file cut in the head", std::vector<uint8_t>(good.begin(), good.begin() + 50), 1},
    };
    for (const row& r : rows) {
        write_file(GVM_VOICE_PACK_NAME, r.bytes);
        EXPECT_EQ(gvm_snd_load_phrase_index(nullptr, r.dialect), 0) << r.what;
        EXPECT_EQ(gvm_snd_phrase_count(), 0) << r.what;
        // Without a table an id comes back unchanged, not as the empty prompt that an unknown id
        // gives when a table is loaded.
        EXPECT_EQ(gvm_snd_resolve_phrase(3), 3u) << r.what;
    }
    std::filesystem::remove(root / GVM_VOICE_PACK_NAME);
    EXPECT_EQ(gvm_snd_load_phrase_index(nullptr, 1), 0);
}

TEST_F(VoicePack, KeepsOnlyRecordsInsideTheFile) {
    std::vector<uint8_t> b = voicebuild::pack_bytes(full_pack());
    // Records of dialect 1 start after the one record of dialect 7; cut the
    // file in the middle of the third.
    const uint32_t first = gvm_get_u32(b.data() + voicebuild::k_dialects_at + 24 + 12);
    // Two whole records and 30 bytes of the third remain. The load still succeeds, with a count of
    // 2 in place of the 247 the dialect record claims.
    b.resize(first + 2 * voicebuild::k_phrase_size + 30);
    write_file(GVM_VOICE_PACK_NAME, b);
    ASSERT_EQ(gvm_snd_load_phrase_index(nullptr, 1), 1);
    EXPECT_EQ(gvm_snd_phrase_count(), 2);
}

TEST_F(VoicePack, KeepsAFullTextTerminated) {
    std::vector<uint8_t> b = voicebuild::pack_bytes(full_pack());
    const uint32_t first = gvm_get_u32(b.data() + voicebuild::k_dialects_at + 24 + 12);
    // The text begins 12 bytes into a record. Writing 32 characters leaves no room for a closing
    // zero, so the loader has to supply one of its own; otherwise reading phrase 5 would run on
    // into what follows.
    for (int i = 0; i < 32; ++i) gvm_put_u16(b.data() + first + 5 * voicebuild::k_phrase_size + 12 + 2 * i, u'字');
    write_file(GVM_VOICE_PACK_NAME, b);
    ASSERT_EQ(gvm_snd_load_phrase_index(nullptr, 1), 1);
    EXPECT_EQ(std::u16string(gvm_snd_phrase_text(5)), std::u16string(32, u'字'));
    // The neighbour shows that ending the long text did not damage the next phrase.
    EXPECT_EQ(std::u16string(gvm_snd_phrase_text(6)), u"p6");
}

}  // namespace
