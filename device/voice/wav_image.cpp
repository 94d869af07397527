/*
 * Finds the PCM samples of a RIFF file and gathers the samples of several such files behind one
 * 44-byte header. A source pairs a read function with its context and size, so the same chunk walk
 * serves memory and an open file. Appending locates the samples, reads them in at the end of the
 * image and only then commits them, which writes or updates the header. No state is kept between
 * calls: the caller carries the image's length, and its format is read back from the header.
 */
#include "device/voice/wav_image.h"

#include <cstdio>
#include <cstring>

#include "engine/base/byte_order.h"

namespace {

constexpr uint32_t k_riff_head = 12;
constexpr uint32_t k_chunk_head = 8;
constexpr uint32_t k_fmt_size = 16;

bool read_memory(void* ctx, uint64_t offset, void* dst, size_t n) {
    const auto* m = static_cast<const gvm_wav_memory*>(ctx);
    // The offset is tested first so that the subtraction cannot wrap.
    if (offset > m->size || n > m->size - offset) return false;
    std::memcpy(dst, m->bytes + offset, n);
    return true;
}

bool read_file_part(void* ctx, uint64_t offset, void* dst, size_t n) {
    const auto* part = static_cast<const gvm_wav_file_part*>(ctx);
    auto* f = static_cast<std::FILE*>(part->file);
    const uint64_t at = part->base + offset;
    if (!f || at > static_cast<uint64_t>(INT64_MAX)) return false;
    if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0) return false;
    return std::fread(dst, 1, n, f) == n;
}

gvm_wav_format parse_format(const uint8_t* p) {
    gvm_wav_format f;
    f.tag = gvm_get_u16(p);
    f.channels = gvm_get_u16(p + 2);
    f.rate = gvm_get_u32(p + 4);
    f.byte_rate = gvm_get_u32(p + 8);
    f.block_align = gvm_get_u16(p + 12);
    f.bits = gvm_get_u16(p + 14);
    return f;
}

bool format_ok(const gvm_wav_format& f) {
    if (f.tag != 1 || (f.channels != 1 && f.channels != 2) || (f.bits != 8 && f.bits != 16)) return false;
    if (f.rate < 1000 || f.rate > 192000) return false;
    // Both values must follow from the other fields: 16000 Hz, 16-bit mono gives 2 and 32000. This
    // also keeps block_align above zero for the remainder taken in gvm_wav_locate.
    return f.block_align == f.channels * f.bits / 8 && f.byte_rate == f.rate * f.block_align;
}

}  // namespace

gvm_wav_source gvm_wav_memory_source(const gvm_wav_memory* bytes) {
    // A record with null bytes gets size 0, which gvm_wav_locate refuses before reading.
    return {read_memory, const_cast<gvm_wav_memory*>(bytes), bytes->bytes ? bytes->size : 0};
}

gvm_wav_source gvm_wav_file_source(gvm_wav_file_part* part, uint64_t size) { return {read_file_part, part, size}; }

bool gvm_wav_locate(const gvm_wav_source& src, gvm_wav_layout* out) {
    if (!src.read || !out || src.size < k_riff_head) return false;
    uint8_t head[k_riff_head];
    if (!src.read(src.ctx, 0, head, sizeof head)) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    bool have_format = false;
    gvm_wav_layout layout;
    uint64_t at = k_riff_head;
    while (src.size - at >= k_chunk_head) {
        uint8_t chunk[k_chunk_head];
        if (!src.read(src.ctx, at, chunk, sizeof chunk)) return false;
        const uint32_t size = gvm_get_u32(chunk + 4);
        const uint64_t body = at + k_chunk_head;
        if (size > src.size - body) return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[k_fmt_size];
            if (have_format || size < k_fmt_size || !src.read(src.ctx, body, fmt, sizeof fmt)) return false;
            layout.format = parse_format(fmt);
            if (!format_ok(layout.format)) return false;
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format) return false;
            layout.data_offset = body;
            // A trailing partial frame is dropped: 1027 bytes in 4-byte frames give 1024.
            layout.data_size = size - size % layout.format.block_align;
            *out = layout;
            return true;
        }
        // Chunks are padded to an even length: a 5-byte chunk at 12 has its body at 20 and its
        // successor at 26.
        at = body + size + (size & 1u);
        // When the last pad byte is absent, at lands one past the end, and the loop's unsigned
        // subtraction would wrap.
        if (at > src.size) return false;
    }
    return false;
}

void gvm_wav_write_header(uint8_t* image, const gvm_wav_format& f, uint32_t data_bytes) {
    std::memcpy(image, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 100 sample bytes give 136.
    gvm_put_u32(image + GVM_WAV_RIFF_SIZE_AT, GVM_WAV_HEADER_SIZE - 8 + data_bytes);
    std::memcpy(image + 8, "WAVEfmt ", 8);
    gvm_put_u32(image + 16, k_fmt_size);
    gvm_put_u16(image + 20, f.tag);
    gvm_put_u16(image + 22, f.channels);
    gvm_put_u32(image + 24, f.rate);
    gvm_put_u32(image + 28, f.byte_rate);
    gvm_put_u16(image + 32, f.block_align);
    gvm_put_u16(image + 34, f.bits);
    std::memcpy(image + 36, "data", 4);
    gvm_put_u32(image + GVM_WAV_DATA_SIZE_AT, data_bytes);
}

gvm_wav_format gvm_wav_header_format(const uint8_t* image) { return parse_format(image + 20); }

uint32_t gvm_wav_commit(uint8_t* buffer, uint32_t length, const gvm_wav_format& format, uint32_t added) {
    if (added == 0) return length;
    if (length == 0) {
        gvm_wav_write_header(buffer, format, added);
        return GVM_WAV_HEADER_SIZE + added;
    }
    if (!(gvm_wav_header_format(buffer) == format)) return length;
    const uint32_t grown = length + added;
    gvm_put_u32(buffer + GVM_WAV_RIFF_SIZE_AT, grown - 8);
    gvm_put_u32(buffer + GVM_WAV_DATA_SIZE_AT, grown - GVM_WAV_HEADER_SIZE);
    return grown;
}

uint32_t gvm_wav_append(uint8_t* buffer, uint32_t capacity, uint32_t length, const gvm_wav_source& src) {
    gvm_wav_layout layout;
    if (!buffer || !gvm_wav_locate(src, &layout)) return length;
    if (length && !(gvm_wav_header_format(buffer) == layout.format)) return length;
    const uint32_t end = gvm_wav_image_end(length);
    // The grown image must stay below capacity: with 1000 and no image yet, 955 bytes fit and 956
    // do not.
    if (end >= capacity || layout.data_size >= capacity - end) return length;
    // The header is still untouched here, so a failed read leaves the old image valid at its old
    // length.
    if (!src.read(src.ctx, layout.data_offset, buffer + end, layout.data_size)) return length;
    return gvm_wav_commit(buffer, length, layout.format, layout.data_size);
}
