#pragma once
// A guidance state of its own for the announcement tests: the block, the
// navigation state it reads its options and display unit from, and the
// context that joins them, started as the shell starts guidance.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/voice/voice_output.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/map_text.h"
#include "tools/voicebuild/lib/voicebuild.h"

namespace announce_test {

struct guidance_context {
    std::vector<uint64_t> block;
    gvm_nav_state nav{};
    gvm_app_context ctx{};
    guidance_context() {
        block.assign(GVM_RG_STATE_SIZE / 8 + 1, 0);
        ctx.guidance_state = block.data();
        ctx.nav = &nav;
        gvm_rg_init(&ctx);
    }
    guidance_context(const guidance_context&) = delete;
    guidance_context& operator=(const guidance_context&) = delete;
    gvm_rg_state& st() { return *gvm_rg_state_of(&ctx); }
};

// A voice pack whose phrase i has the text "p<i>" (kind 0: a recording for
// the recorded voice, the text for text-to-speech), installed as guidance's
// phrase resolution with a voice switch the test sets; the hooks are put
// back when it goes.
struct spoken_pack {
    uint8_t tts = 0;
    gvm_snd_hooks saved_voice;
    gvm_rg_hooks saved_guidance;
    explicit spoken_pack(int phrases = 247) {
        saved_voice = gvm_snd_get_hooks();
        saved_guidance = gvm_rg_get_hooks();
        voicebuild::pack p;
        p.dialects.resize(1);
        p.dialects[0].id = 1;
        for (int i = 0; i < phrases; ++i) {
            std::u16string text = u"p";
            for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
            p.dialects[0].phrases.push_back({0, text, {}});
        }
        const std::vector<uint8_t> bytes = voicebuild::pack_bytes(p);
        std::FILE* f = std::tmpfile();
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fflush(f);
            gvm_snd_read_phrase_index(f, 1);
            std::fclose(f);
        }
        gvm_snd_hooks voice = saved_voice;
        voice.tts_voice = &tts;
        gvm_snd_set_hooks(voice);
        gvm_rg_hooks hooks = saved_guidance;
        hooks.is_tts_voice = gvm_snd_is_tts_voice;
        hooks.resolve_phrase = gvm_snd_resolve_phrase;
        gvm_rg_set_hooks(hooks);
        gvm_rg_set_map_text_encoding(0);
    }
    ~spoken_pack() {
        gvm_snd_set_hooks(saved_voice);
        gvm_rg_set_hooks(saved_guidance);
        gvm_snd_read_phrase_index(nullptr, 1);
        gvm_rg_set_map_text_encoding(-1);
    }
    spoken_pack(const spoken_pack&) = delete;
    spoken_pack& operator=(const spoken_pack&) = delete;
};

// A UTF-16 map text into a maneuver's text field.
template <size_t N>
void set_map_text(uint8_t (&field)[N], const std::u16string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size() * 2, N - 2));
}

}  // namespace announce_test
