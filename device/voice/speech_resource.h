#pragma once
// "Resourch4_8.irf", the text-to-speech resource of the install folder.  The
// handheld's closed speech engine read its voice data from it; the kit
// stand-in (eSpeak NG, stubs/ttskit) brings its own, so the file only names
// the eSpeak voice of each speaker the program selects.  The kit reads it
// through the adapter's read callback only.  A short text: the first line
// GVM_SPEECH_RESOURCE_MAGIC, then "speaker<N>=<voice>" lines (other lines
// are skipped):
//
//   GVM speech resource 1
//   speaker3=cmn
//   ...
//
// Start-up requires the file (device/card/card_watch.h); navi-datakit writes it.
#include <cstdint>

inline constexpr const char* GVM_SPEECH_RESOURCE_NAME = "Resourch4_8.irf";
inline constexpr const char* GVM_SPEECH_RESOURCE_MAGIC = "GVM speech resource 1";

// The kit's speakers as the data kit writes them: the dialect choices 0..3
// select speakers 3, 15, 14 and 22 (device/voice/voice_output.h).  Mandarin, its
// two variants, and Cantonese.
struct gvm_speech_speaker_voice {
    int32_t speaker;
    const char* voice;
};
inline constexpr gvm_speech_speaker_voice GVM_SPEECH_KIT_VOICES[] = {
    {3, "cmn"},
    {14, "cmn+f3"},
    {15, "yue"},
    {22, "cmn+m3"},
};
// The speaker whose voice stands in for one the resource does not name.
constexpr int32_t GVM_SPEECH_DEFAULT_SPEAKER = 3;
