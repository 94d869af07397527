#pragma once
// The stand-in customer library's check of a WAV image the program hands
// it: a RIFF "WAVE" image whose sizes all lie within what it was given, a
// PCM format chunk before its data, and the time the samples take to play.
#include <cstddef>
#include <cstdint>

struct stub_wav_info {
    uint32_t image_size = 0;  // RIFF size + 8: the bytes that are the image
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;
    uint32_t data_offset = 0;
    uint32_t data_size = 0;
    uint32_t duration_ms = 0;
};

// True when the image is one the stand-in plays, with its facts in *info.
// Refused: a short or foreign header, a RIFF size past the length, a chunk
// past the RIFF size, no or a non-PCM format chunk (1 or 2 channels, 8 or
// 16 bits, 1000..192000 Hz, consistent block align and byte rate), data
// before the format or none at all.
bool stub_wav_check(const uint8_t* image, size_t length, stub_wav_info* info);
