#pragma once
// WAV images of the voice output: finding the samples of a RIFF file (a
// recorded clip of the voice pack, a loose prompt file) by walking its
// chunks, and the one 44-byte header that every image handed to the
// customer library carries.
//
// Every size read from a file is checked against the bytes the file (or
// the clip) really has, so a damaged or hostile file can only be left out.
#include <cstddef>
#include <cstdint>

// The header: "RIFF", size, "WAVE", a 16-byte "fmt " chunk, "data", size.
constexpr uint32_t GVM_WAV_HEADER_SIZE = 44;
constexpr uint32_t GVM_WAV_RIFF_SIZE_AT = 4;
constexpr uint32_t GVM_WAV_DATA_SIZE_AT = 40;

// The 16 bytes of a PCM format chunk.
struct gvm_wav_format {
    uint16_t tag = 0;  // 1: PCM
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t byte_rate = 0;
    uint16_t block_align = 0;
    uint16_t bits = 0;
    bool operator==(const gvm_wav_format&) const = default;
};

// The system's one sound format: 16000 Hz, 16-bit, mono.
constexpr gvm_wav_format GVM_WAV_VOICE_FORMAT = {1, 1, 16000, 32000, 2, 16};

// Where a file's samples are.
struct gvm_wav_layout {
    gvm_wav_format format;
    uint64_t data_offset = 0;  // from the start of the source
    uint32_t data_size = 0;    // whole sample frames only
};

// Bytes to read from: read(ctx, offset, dst, n) is true when all n bytes at
// offset (from the source's start) were read.  size bounds every chunk.
struct gvm_wav_source {
    bool (*read)(void* ctx, uint64_t offset, void* dst, size_t n) = nullptr;
    void* ctx = nullptr;
    uint64_t size = 0;
};
// A source over bytes in memory, and over a part of an open file; the
// record must live as long as the source is used.
struct gvm_wav_memory {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};
struct gvm_wav_file_part {
    void* file = nullptr;  // std::FILE*
    uint64_t base = 0;
};
gvm_wav_source gvm_wav_memory_source(const gvm_wav_memory* bytes);
gvm_wav_source gvm_wav_file_source(gvm_wav_file_part* part, uint64_t size);

// Walks the chunks of a RIFF WAVE source.  True with the layout when it has
// a PCM "fmt " chunk of at least 16 bytes (1 or 2 channels, 8 or 16 bits, a
// rate of 1000..192000 Hz, block align and byte rate that agree) followed by
// a "data" chunk lying wholly inside the source.
bool gvm_wav_locate(const gvm_wav_source& src, gvm_wav_layout* out);

// The 44-byte header of an image of data_bytes samples.
void gvm_wav_write_header(uint8_t* image, const gvm_wav_format& format, uint32_t data_bytes);
// The format of an image this module wrote (its first 44 bytes).
gvm_wav_format gvm_wav_header_format(const uint8_t* image);

// Appends the samples of src to the image in buffer, whose length is
// `length` (0: none yet, the image takes the source's format).  A source
// that is no WAV, has another format than the image, or whose samples would
// make the image reach `capacity` is left out.  Returns the new length.
uint32_t gvm_wav_append(uint8_t* buffer, uint32_t capacity, uint32_t length, const gvm_wav_source& src);
// Where the next samples of an image of `length` bytes go (44 for none).
constexpr uint32_t gvm_wav_image_end(uint32_t length) { return length ? length : GVM_WAV_HEADER_SIZE; }
// Takes `added` sample bytes of the given format that were written at
// gvm_wav_image_end(length) into the image: the header of a new image is
// written, or the sizes of the present one grow.  Samples of another format
// than the image's are not taken.  Returns the new length.
uint32_t gvm_wav_commit(uint8_t* buffer, uint32_t length, const gvm_wav_format& format, uint32_t added);
