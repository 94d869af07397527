// The prompt priority against a recording customer library: the class of a
// list, the level claim while a prompt plays, and the gate of facility
// warnings with its warning tone.
#include <stdexcept>

#include "voice_fixture.h"

namespace {

using namespace voice_test;

const gvm_prompt_item k_plain[] = {gvm_prompt_phrase(40)};
const gvm_prompt_item k_overspeed[] = {gvm_prompt_phrase(30), {GVM_PROMPT_TEXT, 162}};
const gvm_prompt_item k_next[] = {gvm_prompt_phrase(184)};
const gvm_prompt_item k_overspeed_text[] = {gvm_prompt_text(u"注意,您已严重超速")};
const gvm_prompt_item k_next_text[] = {gvm_prompt_text(u"听到下一条语音提示后转弯")};
// This list mentions speeding too, but is expected to stay in class 1, unlike the single overspeed
// text above.
const gvm_prompt_item k_text_pair[] = {gvm_prompt_text(u"您已超速"), gvm_prompt_phrase(3)};

// A prompt list with the name that the tables below use for it. The hint is passed on as the last
// argument of the classify and claim calls; a hint of 8 lifts the plain list from class 1 to 8.
struct list {
    const char* name;
    int count;
    const gvm_prompt_item* items;
    int hint;
};
const list k_lists[] = {
    {"plain", 1, k_plain, 0},         {"overspeed", 2, k_overspeed, 0},
    {"next", 1, k_next, 0},           {"overspeed text", 1, k_overspeed_text, 0},
    {"next text", 1, k_next_text, 0}, {"text in a pair", 2, k_text_pair, 0},
    {"empty", 0, k_plain, 0},         {"hint 8", 1, k_plain, 8},
};
const list& named(const char* name) {
    for (const list& l : k_lists)
        if (std::string(l.name) == name) return l;
    // A misspelt name ends the test with an exception instead of quietly testing some other list.
    throw std::logic_error(name);
}

class VoicePriority : public Voice {};

TEST_F(VoicePriority, ClassifiesLists) {
    const std::pair<const char*, int> rows[] = {
        {"plain", 1},     {"overspeed", 5},      {"next", 8},  {"overspeed text", 5},
        {"next text", 8}, {"text in a pair", 1}, {"empty", 1}, {"hint 8", 8},
    };
    for (const auto& [name, want] : rows) {
        const list& l = named(name);
        EXPECT_EQ(gvm_snd_classify_prompt(l.count, l.items, l.hint), want) << name;
    }
    // The user point flag makes the next list class 6, once.
    gvm_snd_set_user_point_flag(1);
    // The flag wins over the hint of 8 and is used up by this call. The same list then gets class
    // 8 again, this time with a hint of 0, from its own content.
    EXPECT_EQ(gvm_snd_classify_prompt(1, k_next, 8), 6);
    EXPECT_EQ(gvm_snd_get_user_point_flag(), 0);
    EXPECT_EQ(gvm_snd_classify_prompt(1, k_next, 0), 8);
}

TEST_F(VoicePriority, ClaimsTheLevelOnlyOverLessImportantPrompts) {
    struct row {
        int playing;
        int32_t level;
        const char* list;
        int go;
        int32_t level_after;
    };
    // A list that goes ahead leaves its own class as the new level, even when that is lower, as
    // with plain over 8, which ends at 1. A dropped list leaves the level as it was. Level 0 holds
    // back a plain list while a prompt plays, but has no effect once nothing is playing.
    const row rows[] = {
        // While a class-1 prompt plays, overspeed and "next" lists are dropped.
        {1, 1, "overspeed", 0, 1},
        {1, 1, "next", 0, 1},
        {1, 1, "plain", 1, 1},
        // Once it has ended, both pass.
        {0, 1, "overspeed", 1, 5},
        {0, 1, "next", 1, 8},
        {1, 5, "overspeed", 1, 5},
        {1, 8, "plain", 1, 1},
        {1, 0, "plain", 0, 0},
        {1, 12, "hint 8", 1, 8},
        {0, 0, "hint 8", 1, 8},
    };
    for (const row& r : rows) {
        g_rec.playing = r.playing;
        // The level is set directly for each row, so no row depends on the one before it.
        gvm_snd_set_prompt_level(r.level);
        const list& l = named(r.list);
        EXPECT_EQ(gvm_snd_claim_prompt_level(l.count, l.items, l.hint), r.go)
            << r.list << " playing " << r.playing << " level " << r.level;
        EXPECT_EQ(gvm_snd_get_prompt_level(), r.level_after) << r.list;
    }
    // A library that reports nothing (procedure missing) never plays.
    gvm_hmi_customer().get_playing_status = nullptr;
    // Level 0 would block the list if a prompt were playing, so the successful claim below shows
    // that the missing procedure counts as silence.
    gvm_snd_set_prompt_level(0);
    EXPECT_EQ(gvm_snd_customer_is_playing(), 0);
    EXPECT_EQ(gvm_snd_claim_prompt_level(1, k_next, 0), 1);
}

TEST_F(VoicePriority, GatesFacilityWarnings) {
    // The tone is read from the data folder, so the file must be there before the first row with a
    // camera.
    write_file("voice/FEDOG.wav", voicebuild::warning_tone_wav());
    struct row {
        int playing;
        int32_t level;
        bool camera;
        int prompt_class;
        int go;
        int32_t level_after;
        bool tone;
    };
    // The gate acts on class 2. While a prompt plays, levels 0 and 1 drop the warning, and just
    // level 1 with a camera ahead sounds the tone. Levels 2 and 5 let it through, as does any
    // level in the rows where nothing plays, and the level becomes 2. Classes 1 and 5 pass and
    // leave the level alone.
    const row rows[] = {
        {1, 1, true, 2, 0, 1, true},    // a camera ahead: the tone at once, the list dropped
        {1, 1, false, 2, 0, 1, false},  // no camera: dropped
        {1, 0, true, 2, 0, 0, false},   {1, 2, true, 2, 1, 2, false},
        {1, 5, false, 2, 1, 2, false},  {0, 0, true, 2, 1, 2, false},
        {0, 12, false, 2, 1, 2, false}, {1, 1, true, 5, 1, 1, false},  // other classes pass unchanged
        {1, 0, false, 1, 1, 0, false},
    };
    for (const row& r : rows) {
        g_rec.playing = r.playing;
        g_rec.camera = r.camera;
        // Cleared so that the count below belongs to this row alone.
        g_rec.sounds.clear();
        gvm_snd_set_prompt_level(r.level);
        EXPECT_EQ(gvm_snd_gate_class2_prompt(r.prompt_class), r.go)
            << "class " << r.prompt_class << " level " << r.level << " playing " << r.playing;
        EXPECT_EQ(gvm_snd_get_prompt_level(), r.level_after) << r.level;
        ASSERT_EQ(g_rec.sounds.size(), r.tone ? 1u : 0u) << r.level;
        if (r.tone) {
            EXPECT_EQ(g_rec.sounds[0].flag, 1u);
            EXPECT_EQ(g_rec.sounds[0].image, voicebuild::warning_tone_wav());
        }
    }
    // The tone is handed over without turning the voice buffers, so the index is still at its
    // start.
    EXPECT_EQ(gvm_snd_current_buffer_index(), 0);
}

}  // namespace
