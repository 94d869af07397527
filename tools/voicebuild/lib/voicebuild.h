#pragma once
// The voice pack builder: packs of any shape for the tests (synthetic
// clips), and the demo pack from a phrase list with clips spoken by the
// speech kit stand-in and tones generated here.
#include <cstdint>
#include <string>
#include <vector>

#include "device/voice/wav_image.h"

namespace voicebuild {

struct phrase {
    uint32_t kind = 0;          // 1 clip only (tones), 2 text only, else both
    std::u16string text;        // at most 32 units are stored (31 and a terminator when longer)
    std::vector<uint8_t> clip;  // a complete WAV file; empty: none
};
struct dialect {
    int16_t id = 1;
    std::vector<phrase> phrases;  // index = phrase id
};
struct pack {
    uint32_t index_flag = 1;
    std::vector<dialect> dialects;
};

// The pack's bytes: a 48-byte head, the index flag, the dialect count and
// records, each dialect's phrase records, then the clips.
std::vector<uint8_t> pack_bytes(const pack& p);
// Where pack_bytes put things, for tests that damage a pack.
constexpr uint32_t k_dialects_at = 56;
constexpr uint32_t k_dialect_size = 24;
constexpr uint32_t k_phrase_size = 76;

// A complete WAV file of the samples (a 44-byte header).
std::vector<uint8_t> wav_file(const gvm_wav_format& format, const void* samples, uint32_t bytes);
// A WAV file of `bytes` bytes of silence-free ramp samples in the voice
// format.
std::vector<uint8_t> test_clip(uint32_t bytes);
// A sine tone with 5 ms fades, 16-bit mono at `rate`.
std::vector<int16_t> tone(uint32_t hz, uint32_t ms, uint32_t rate = 16000, int16_t amplitude = 12000);
// Two short rising tones: the warning tone "FEDOG.wav".
std::vector<uint8_t> warning_tone_wav();

// The speech resource text naming the kit's voices.
std::string speech_resource_text();

// One line of a phrase list: "id<TAB>kind<TAB>text", '#' starts a comment.
struct list_entry {
    int id = 0;
    uint32_t kind = 0;
    std::u16string text;
};
// Reads a UTF-8 phrase list; false with a message naming the line.
bool read_phrase_list(const std::string& text, std::vector<list_entry>* out, std::string* error);
// The list of the demo pack: every id the program speaks, tones for the
// sounds ("tone HZ MS", "silence MS" as the text of a kind-1 line), every
// other id speaking its number.
std::string demo_phrase_list();

// Speaks a text with the kit stand-in (speaker 3 unless given) into 16000 Hz
// 16-bit mono samples; false when the kit cannot start.
bool speak(const std::u16string& text, std::vector<int16_t>* samples, int speaker = 3);

// A pack of the entries: dialect `dialect_id`, spoken clips for kinds other
// than 2, tones for kind 1.
bool build_dialect(const std::vector<list_entry>& entries, int16_t dialect_id, int speaker, dialect* out,
                   std::string* error);

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// The start-up sound "wav/dcv1001.wav": three rising tones.
std::vector<uint8_t> startup_sound_wav();
// The loose prompt files of the camera alert: "T10.wav" to "T13.wav" (the
// sentences of camera kinds 10 to 13) and "S040.wav" to "S160.wav" (the
// speed limit of each band), with the text each one speaks.
struct prompt_file {
    std::string name;
    std::u16string text;
};
std::vector<prompt_file> camera_prompt_files();

// The voice files of a data folder: "VOICEWAVH.VPK" of the entries (dialect
// 1 Mandarin, and dialect 2 Cantonese when `cantonese`), "voice/FEDOG.wav",
// the camera prompt files in "voice", the start-up sound "wav/dcv1001.wav"
// and the speech resource.
bool write_voice_files(const std::string& folder, const std::vector<list_entry>& entries, bool cantonese,
                       std::string* error);

}  // namespace voicebuild
