// The prompt priority: a class from 0 (most important) to 12 for every
// list, compared with the level of the prompt still playing, so that a less
// important prompt never cuts into a more important one.
#include <cstdio>

#include "device/customer/customer.h"
#include "device/voice/voice_state.h"

namespace {

// A lower number is more important. gvm_snd_classify_prompt never returns class 2;
// gvm_snd_gate_class2_prompt handles it.
constexpr int k_class_user_point = 6;
constexpr int k_class_next_prompt = 8;
constexpr int k_class_overspeed = 5;
constexpr int k_class_facility = 2;
constexpr int k_class_default = 1;

constexpr int k_phrase_next_prompt = 184;
constexpr int k_phrase_overspeed = 162;
constexpr int k_phrase_overspeed_2 = 163;

int class_of_phrase(uintptr_t id) {
    if (id == k_phrase_next_prompt) return k_class_next_prompt;
    if (id == k_phrase_overspeed || id == k_phrase_overspeed_2) return k_class_overspeed;
    return -1;
}

int class_of_text(const char16_t* text) {
    if (gvm_voice_contains(text, u"听到下一条语音提示")) return k_class_next_prompt;
    // The second wording does not contain the first, so each needs its own search.
    if (gvm_voice_contains(text, u"您已超速") || gvm_voice_contains(text, u"您已严重超速")) return k_class_overspeed;
    return -1;
}

}  // namespace

void gvm_snd_set_prompt_level(int32_t level) { gvm_voice().level = level; }
int32_t gvm_snd_get_prompt_level() { return gvm_voice().level; }
void gvm_snd_set_user_point_flag(int flag) { gvm_voice().user_point_flag = flag; }
int gvm_snd_get_user_point_flag() { return gvm_voice().user_point_flag; }

// Without a bound status procedure nothing counts as playing, and the level then blocks no prompt.
int gvm_snd_customer_is_playing() {
    gvm_cus_word_fn status = gvm_hmi_customer().get_playing_status;
    return status && status(0) == 1 ? 1 : 0;
}

// The first item with a class of its own decides, not the most important one: phrases 184 then 162
// give 8. The user point flag comes before everything else and is cleared here, so it marks one
// list only, even if that list is then refused.
int gvm_snd_classify_prompt(int count, const gvm_prompt_item* items, int hint) {
    gvm_voice_state& v = gvm_voice();
    if (v.user_point_flag) {
        v.user_point_flag = 0;
        return k_class_user_point;
    }
    if (hint == k_class_next_prompt) return k_class_next_prompt;
    if (count < 1 || !items) return k_class_default;
    for (int i = 0; i < count; ++i) {
        const gvm_prompt_item& item = items[i];
        int c = -1;
        // A text value below the limit is a phrase id, not an address. Real text is searched only
        // when it is the sole item.
        if (item.kind == GVM_PROMPT_PHRASE || (item.kind == GVM_PROMPT_TEXT && item.value < GVM_PROMPT_ID_LIMIT))
            c = class_of_phrase(item.value);
        else if (const char16_t* text = gvm_prompt_item_text(item); text && count == 1)
            c = class_of_text(text);
        if (c >= 0) return c;
    }
    return k_class_default;
}

int gvm_snd_claim_prompt_level(int count, const gvm_prompt_item* items, int hint) {
    const int c = gvm_snd_classify_prompt(count, items, hint);
    // An equal class may interrupt: while level 5 plays, classes 1 and 5 pass and 8 is refused,
    // leaving the level at 5.
    if (gvm_snd_customer_is_playing() && c > gvm_voice().level) return 0;
    gvm_voice().level = c;
    return 1;
}

int gvm_snd_gate_class2_prompt(int prompt_class) {
    if (prompt_class != k_class_facility) return 1;
    gvm_voice_state& v = gvm_voice();
    if (gvm_snd_customer_is_playing()) {
        // Over a class 1 prompt the tone replaces the refused one. It uses the file prompt buffer,
        // so the level and the current voice buffer stay unchanged.
        if (v.level == k_class_default && v.hooks.camera_ahead && v.hooks.camera_ahead()) {
            char path[300];
            std::snprintf(path, sizeof path, "%s%svoice%s%s", v.hooks.data_folder ? v.hooks.data_folder : "", "\\",
                          "\\", GVM_WARNING_TONE_NAME);
            gvm_snd_play_wav_file(path);
            return 0;
        }
        // Levels 0 and 1 hold off class 2; level 2 and higher numbers give way.
        if (v.level < k_class_facility) return 0;
    }
    v.level = k_class_facility;
    return 1;
}
