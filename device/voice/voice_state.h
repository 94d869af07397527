#pragma once
// The voice output's module state, shared by its files (voice pack, prompt
// playing, priority, text-to-speech).  Not for other modules.
#include <array>
#include <cstdint>
#include <cstdio>

#include "device/voice/voice_output.h"

// One phrase of the selected dialect.  The text is kept terminated: the
// record's 32 units and a terminator.
struct gvm_voice_phrase {
    uint32_t kind = 0;
    uint32_t clip_offset = 0;
    uint32_t clip_size = 0;  // 0: the clip lies outside the pack
    char16_t text[33] = {};
};

struct gvm_voice_state {
    gvm_snd_hooks hooks;
    std::array<uint8_t*, 2> buffers = {};
    int current = 0;
    int32_t level = GVM_SND_LEVEL_IDLE;
    int user_point_flag = 0;
    std::array<char16_t, GVM_SND_USER_POINT_TEXT + 1> user_point_text = {};
    std::array<gvm_voice_phrase, GVM_SND_PHRASE_COUNT> phrases = {};
    int phrase_count = 0;
    std::FILE* pack = nullptr;
    uint64_t pack_size = 0;
    std::array<uint8_t, GVM_SND_FILE_PROMPT_SIZE> file_prompt = {};
};
gvm_voice_state& gvm_voice();

// A program path of a folder and a file name ("%s\%s"; the name alone
// without a folder).
void gvm_voice_path(char* out, size_t size, const char* folder, const char* name);
// Appends `add` to the text of `at` units in text (terminated within
// capacity units, the rest of add dropped); the new length.
size_t gvm_voice_join(char16_t* text, size_t capacity, size_t at, const char16_t* add);
// True when `part` occurs in the zero-terminated text.
bool gvm_voice_contains(const char16_t* text, const char16_t* part);
// The size of an open file (0 when unknown).
uint64_t gvm_voice_file_size(std::FILE* f);
