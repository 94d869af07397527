#pragma once
// PCM WAV images for the sound tests: the RIFF header, a 16-byte fmt chunk
// and the data chunk, mono, written byte by byte in little-endian order.
#include <cstdint>
#include <vector>

struct test_wav_shape {
    uint32_t rate = 16000;
    uint16_t bits = 16;  // 8 (silence at 0x80) or 16 (a ramp)
    uint32_t samples = 0;
    uint32_t riff_extra = 0;    // the RIFF size claims this many bytes more than it holds
    uint32_t claimed_data = 0;  // non-zero: the data chunk claims this size instead
};

inline std::vector<uint8_t> test_wav_image(const test_wav_shape& s) {
    std::vector<uint8_t> w;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        w.push_back(static_cast<uint8_t>(v));
        w.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(t[i]));
    };
    const uint16_t block = static_cast<uint16_t>(s.bits / 8);
    const uint32_t data = s.samples * block;
    tag("RIFF");
    u32(36 + data + s.riff_extra);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(s.rate);
    u32(s.rate * block);
    u16(block);
    u16(s.bits);
    tag("data");
    u32(s.claimed_data ? s.claimed_data : data);
    for (uint32_t i = 0; i < s.samples; ++i) {
        if (block == 1)
            w.push_back(0x80);
        else
            u16(static_cast<uint16_t>(i * 37));
    }
    return w;
}
