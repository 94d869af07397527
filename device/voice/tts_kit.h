#pragma once
// The speech kit: a text-to-speech engine behind four entry points, which
// reads its resource only through the caller's read callback and delivers
// PCM through an output callback during one blocking synthesis call.  Types
// only: the kit stand-in (stubs/ttskit, over eSpeak NG) includes this header
// and nothing else of the program; tests put a recording kit in its place.
#include <cstdint>

// Reads `size` bytes at `offset` from the start of the resource file into
// buffer; the bytes read.
using gvm_tts_read_fn = int32_t (*)(void* file, void* buffer, uint32_t offset, uint32_t size);
// One piece of PCM samples.  The format code's low byte is the sample rate
// in whole kilohertz, its high byte 2 for 16-bit samples (else 8-bit).
using gvm_tts_output_fn = int32_t (*)(uint32_t format, const void* data, uint32_t size);
// The callbacks that only answer (progress, events).
using gvm_tts_answer_fn = int32_t (*)();

// The resource descriptor handed over at creation.
struct gvm_tts_resource {
    void* file;  // the open resource file
    gvm_tts_read_fn read;
    uint32_t zero[2];
    uint8_t* cache_head;  // GVM_TTS_CACHE_HEAD bytes
    uint8_t* cache;       // GVM_TTS_CACHE_BLOCKS x GVM_TTS_CACHE_HEAD bytes
    uint32_t cache_blocks;
    uint32_t cache_block_size;
    uint32_t cache_ways;
};
constexpr uint32_t GVM_TTS_CACHE_HEAD = 1032;
constexpr uint32_t GVM_TTS_CACHE_BLOCKS = 1024;
constexpr uint32_t GVM_TTS_CACHE_BLOCK_SIZE = 1024;
constexpr uint32_t GVM_TTS_CACHE_WAYS = 8;
// The engine works in one heap of this size, handed over cleared.
constexpr uint32_t GVM_TTS_HEAP_SIZE = 128000;

// Parameter ids the program sets.  A value is a number or a callback.
enum gvm_tts_param : uint32_t {
    GVM_TTS_PARAM_0 = 0,
    GVM_TTS_PARAM_INPUT_CODEPAGE = 257,  // 1200: UTF-16 little-endian
    GVM_TTS_PARAM_256 = 256,
    GVM_TTS_PARAM_258 = 258,
    GVM_TTS_PARAM_259 = 259,
    GVM_TTS_PARAM_512 = 512,
    GVM_TTS_PARAM_515 = 515,
    GVM_TTS_PARAM_518 = 518,
    GVM_TTS_PARAM_OUTPUT = 1025,  // the PCM output callback
    GVM_TTS_PARAM_1026 = 1026,
    GVM_TTS_PARAM_1027 = 1027,
    GVM_TTS_PARAM_SPEAKER = 1280,
    GVM_TTS_PARAM_1281 = 1281,
    GVM_TTS_PARAM_RATE = 1282,    // 0 natural speed, -32768..32767
    GVM_TTS_PARAM_VOLUME = 1284,  // 32767 full
    GVM_TTS_PARAM_1536 = 1536,
};
constexpr intptr_t GVM_TTS_CODEPAGE_UTF16LE = 1200;

// The entry points: 0 for success, else an error code of the kit.
struct gvm_tts_kit {
    int32_t (*create)(void** instance, void* heap, uint32_t heap_size, uint32_t* work, const gvm_tts_resource* resource,
                      int32_t one);
    int32_t (*set_param)(void* instance, uint32_t id, intptr_t value);
    // A zero-terminated UTF-16 text with length -1.
    int32_t (*synthesize)(void* instance, const char16_t* text, int32_t length);
    int32_t (*destroy)(void* instance);
};

// The kit linked into the program (stubs/ttskit).
const gvm_tts_kit* gvm_tts_stand_in_kit();
