#pragma once
// What the kit stand-in reads: the speaker table of its resource, and the
// caller's text as eSpeak NG takes it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// "Resourch4_8.irf": the first line GVM_SPEECH_RESOURCE_MAGIC
// (device/voice/speech_resource.h), then "speaker<N>=<eSpeak voice>" lines; other
// lines are skipped.
struct stub_speaker_voice {
    int32_t speaker = 0;
    std::string voice;
};
// False when the text does not start with the magic line or names no
// speaker.
bool stub_parse_speech_resource(std::string_view text, std::vector<stub_speaker_voice>* out);

// UTF-16 (zero-terminated, or `length` units when not negative) into UTF-8,
// without the pronunciation marks "[=...]" (eSpeak would read them aloud;
// an unterminated one is dropped to the end).  Unpaired surrogates are
// dropped.
std::string stub_speech_text_utf8(const char16_t* text, int32_t length);
