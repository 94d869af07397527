/*
 * Walks the chunks of a RIFF image once, testing each size before the bytes behind it are read.
 * format_ok fills the channels, rate and bits from which the duration is worked out at the end.
 * Facts gather in a local record, so a refused image leaves the caller's untouched.
 */
#include "stubs/customer/core/wav_check.h"

#include <cstring>

namespace {

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr size_t k_header = 12;
constexpr size_t k_chunk_header = 8;
constexpr uint32_t k_fmt_min = 16;

bool format_ok(const uint8_t* body, uint32_t size, stub_wav_info* w) {
    // The size test comes first: it keeps the fixed-offset reads below inside the chunk.
    if (size < k_fmt_min || le16(body) != 1) return false;
    w->channels = le16(body + 2);
    w->rate = le32(body + 4);
    const uint32_t byte_rate = le32(body + 8);
    const uint16_t align = le16(body + 12);
    w->bits = le16(body + 14);
    if ((w->channels != 1 && w->channels != 2) || (w->bits != 8 && w->bits != 16)) return false;
    if (w->rate < 1000 || w->rate > 192000) return false;
    // 2 channels of 16 bits give align 4, and at 44100 Hz a byte rate of 176400.
    return align == w->channels * w->bits / 8 && byte_rate == w->rate * align;
}

}  // namespace

bool stub_wav_check(const uint8_t* image, size_t length, stub_wav_info* info) {
    if (!image || !info || length < k_header) return false;
    if (std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) return false;
    const uint32_t riff = le32(image + 4);
    // length is at least 12 here, so the subtraction cannot wrap.
    if (riff < 4 || riff > length - 8) return false;
    stub_wav_info w;
    w.image_size = riff + 8;
    bool have_format = false, have_data = false;
    size_t off = k_header;
    while (off + k_chunk_header <= w.image_size) {
        const uint8_t* chunk = image + off;
        const uint32_t size = le32(chunk + 4);
        // The loop condition leaves room for the chunk header, so this cannot wrap either.
        if (size > w.image_size - off - k_chunk_header) return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (have_format || !format_ok(chunk + k_chunk_header, size, &w)) return false;
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format || have_data) return false;
            w.data_offset = static_cast<uint32_t>(off + k_chunk_header);
            w.data_size = size;
            have_data = true;
        }
        // Chunks are padded to even sizes: size 5 advances 14 bytes.
        off += k_chunk_header + size + (size & 1u);
    }
    if (!have_data) return false;
    const uint64_t byte_rate = static_cast<uint64_t>(w.rate) * w.channels * (w.bits / 8);
    // Widened because data_size * 1000 overflows 32 bits past about 4.29 MB; the result rounds
    // down.
    w.duration_ms = static_cast<uint32_t>(static_cast<uint64_t>(w.data_size) * 1000 / byte_rate);
    *info = w;
    return true;
}
