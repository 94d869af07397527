#pragma once
// "Resourch4_8.irf", the text-to-speech resource of the install folder.  The
// handheld's closed speech engine read its voice data from it; ours
// (eSpeak NG) brings its own, so the file only names the voices the speech
// adapter uses.  A short text: the first line GVM_SPEECH_RESOURCE_MAGIC,
// then "key=value" lines (unknown keys are skipped):
//
//   GVM speech resource 1
//   voice=cmn
//   cantonese=yue
//
// Start-up requires the file (device/card_watch.h); navi-datakit writes it.
inline constexpr const char* GVM_SPEECH_RESOURCE_NAME = "Resourch4_8.irf";
inline constexpr const char* GVM_SPEECH_RESOURCE_MAGIC = "GVM speech resource 1";
inline constexpr const char* GVM_SPEECH_KEY_VOICE = "voice";          // Mandarin prompts
inline constexpr const char* GVM_SPEECH_KEY_CANTONESE = "cantonese";  // the Cantonese prompt choice
inline constexpr const char* GVM_SPEECH_DEFAULT_VOICE = "cmn";
inline constexpr const char* GVM_SPEECH_DEFAULT_CANTONESE = "yue";
