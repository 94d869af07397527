// Voice packs and WAV files come from the storage card: whatever their
// bytes, the phrase index keeps terminated texts, and every image built from
// them is a 44-byte header with sizes that agree, within the voice buffer.
// The first input byte picks the reader: the WAV walk over memory, or the
// pack (index and clips) over a memory stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "device/voice/voice_output.h"
#include "device/voice/wav_image.h"
#include "engine/base/byte_order.h"
#include "engine/base/text/text_encoding.h"

namespace {

std::vector<uint8_t>& buffer(int i) {
    static std::vector<uint8_t> b[2] = {std::vector<uint8_t>(GVM_SND_VOICE_BUFFER_SIZE),
                                        std::vector<uint8_t>(GVM_SND_VOICE_BUFFER_SIZE)};
    return b[i];
}

void check_image(const uint8_t* image, uint32_t length, uint32_t capacity) {
    if (length == 0) return;
    if (length < GVM_WAV_HEADER_SIZE || length >= capacity) std::abort();
    if (gvm_get_u32(image + 4) != length - 8 || gvm_get_u32(image + 40) != length - 44) std::abort();
    const gvm_wav_format f = gvm_wav_header_format(image);
    if (f.tag != 1 || f.block_align == 0 || (length - 44) % f.block_align != 0) std::abort();
}

void wav(const uint8_t* data, size_t size) {
    gvm_wav_memory bytes{data, size};
    const gvm_wav_source src = gvm_wav_memory_source(&bytes);
    gvm_wav_layout layout;
    if (gvm_wav_locate(src, &layout) && layout.data_offset + layout.data_size > size) std::abort();
    // Twice into a small image: the second must match the first's format.
    static uint8_t image[4096];
    uint32_t length = gvm_wav_append(image, sizeof image, 0, src);
    check_image(image, length, sizeof image);
    length = gvm_wav_append(image, sizeof image, length, src);
    check_image(image, length, sizeof image);
}

void pack(const uint8_t* data, size_t size) {
    if (size == 0) return;
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) return;
    gvm_snd_set_voice_buffers(buffer(0).data(), buffer(1).data());
    const int loaded = gvm_snd_read_phrase_index(f, 1);
    const int count = gvm_snd_phrase_count();
    if ((loaded == 1) != (count > 0) || count > GVM_SND_PHRASE_COUNT) std::abort();
    uint32_t length = 0;
    for (int id = 0; id < count; ++id) {
        if (gvm_sys_wcslen(gvm_snd_phrase_text(id)) > 32) std::abort();
        if (id == 0) gvm_snd_use_voice_pack(f);
        length = gvm_snd_append_phrase(id, length);
        check_image(buffer(0).data(), length, GVM_SND_VOICE_BUFFER_SIZE);
    }
    if (count > 0)
        gvm_snd_close_voice_pack();
    else
        std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1)
        wav(data + 1, size - 1);
    else
        pack(data + 1, size - 1);
    return 0;
}
