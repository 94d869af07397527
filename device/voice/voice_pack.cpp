// The voice pack "VOICEWAVH.VPK": the phrase table of one dialect and the
// recorded clips appended to a prompt.
//
// Layout (little-endian): u32 index flag at 48, u32 dialect count at 52,
// 24-byte dialect records from 56 {i16 id; 6 unused; u32 phrase count;
// u32 offset of its first phrase record; 8 unused}, and anywhere the 76-byte
// phrase records {u32 kind; u32 clip offset; u32 clip size; 32 UTF-16
// units of text} and the clips (complete WAV files).  Every record and clip
// must lie inside the file: what does not is left out.
#include <cstring>

#include "device/voice/voice_state.h"
#include "device/voice/wav_image.h"
#include "engine/base/byte_order.h"
#include "platform/platform.h"

namespace {

constexpr uint64_t k_index_flag_at = 48;
constexpr uint64_t k_dialect_count_at = 52;
constexpr uint64_t k_dialects_at = 56;
constexpr uint64_t k_dialect_size = 24;
constexpr uint64_t k_phrase_size = 76;
constexpr int k_text_units = 32;

bool read_at(std::FILE* f, uint64_t size, uint64_t at, void* dst, size_t n) {
    if (at > size || n > size - at) return false;
    if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0) return false;
    return std::fread(dst, 1, n, f) == n;
}

std::FILE* open_pack(uint64_t* size) {
    char path[300];
    gvm_voice_path(path, sizeof path, gvm_voice().hooks.install_folder, GVM_VOICE_PACK_NAME);
    std::FILE* f = plat_fopen(path, "rb");
    *size = f ? gvm_voice_file_size(f) : 0;
    return f;
}

gvm_voice_phrase parse_phrase(const uint8_t* r, uint64_t pack_size) {
    gvm_voice_phrase p;
    p.kind = gvm_get_u32(r);
    p.clip_offset = gvm_get_u32(r + 4);
    p.clip_size = gvm_get_u32(r + 8);
    if (p.clip_offset > pack_size || p.clip_size > pack_size - p.clip_offset) p.clip_size = 0;
    for (int i = 0; i < k_text_units; ++i) p.text[i] = gvm_get_u16(r + 12 + 2 * i);
    p.text[k_text_units] = 0;
    return p;
}

// The phrase records of `dialect` into the table; their count.
int read_dialect(std::FILE* f, uint64_t size, int dialect) {
    uint8_t word[4];
    if (!read_at(f, size, k_index_flag_at, word, 4) || gvm_get_u32(word) == 0) return 0;
    if (!read_at(f, size, k_dialect_count_at, word, 4)) return 0;
    const uint32_t dialects = gvm_get_u32(word);
    for (uint32_t i = 0; i < dialects; ++i) {
        uint8_t d[k_dialect_size];
        if (!read_at(f, size, k_dialects_at + i * k_dialect_size, d, sizeof d)) return 0;
        if (gvm_get_i16(d) != static_cast<int16_t>(dialect)) continue;
        const uint32_t count = gvm_get_u32(d + 8);
        const uint64_t first = gvm_get_u32(d + 12);
        int kept = 0;
        auto& table = gvm_voice().phrases;
        for (uint32_t k = 0; k < count && k < table.size(); ++k) {
            uint8_t r[k_phrase_size];
            if (!read_at(f, size, first + k * k_phrase_size, r, sizeof r)) break;
            table[kept++] = parse_phrase(r, size);
        }
        return kept;
    }
    return 0;
}

}  // namespace

void gvm_snd_close_voice_pack() {
    gvm_voice_state& v = gvm_voice();
    if (v.pack) std::fclose(v.pack);
    v.pack = nullptr;
    v.pack_size = 0;
}

int gvm_snd_read_phrase_index(std::FILE* pack, int dialect) {
    gvm_voice_state& v = gvm_voice();
    v.phrases = {};
    v.phrase_count = pack ? read_dialect(pack, gvm_voice_file_size(pack), dialect) : 0;
    return v.phrase_count > 0 ? 1 : 0;
}

int gvm_snd_load_phrase_index(gvm_app_context*, int dialect) {
    gvm_snd_close_voice_pack();
    uint64_t size = 0;
    std::FILE* f = open_pack(&size);
    const int loaded = gvm_snd_read_phrase_index(f, dialect);
    if (f) std::fclose(f);
    return loaded;
}

void gvm_snd_use_voice_pack(std::FILE* pack) {
    gvm_snd_close_voice_pack();
    gvm_voice().pack = pack;
    gvm_voice().pack_size = pack ? gvm_voice_file_size(pack) : 0;
}

int gvm_snd_phrase_count() { return gvm_voice().phrase_count; }

uint32_t gvm_snd_phrase_kind(int id) {
    return id >= 0 && id < GVM_SND_PHRASE_COUNT ? gvm_voice().phrases[static_cast<size_t>(id)].kind : 0;
}

const char16_t* gvm_snd_phrase_text(int id) {
    return id >= 0 && id < GVM_SND_PHRASE_COUNT ? gvm_voice().phrases[static_cast<size_t>(id)].text : nullptr;
}

void gvm_snd_set_user_point_text(const char16_t* text) {
    auto& buf = gvm_voice().user_point_text;
    buf = {};
    for (size_t i = 0; text && i < GVM_SND_USER_POINT_TEXT && text[i]; ++i) buf[i] = text[i];
}

uintptr_t gvm_snd_resolve_phrase(int id) {
    gvm_voice_state& v = gvm_voice();
    if (id == GVM_SND_USER_POINT_PHRASE || id == GVM_SND_USER_POINT_PHRASE_2)
        return reinterpret_cast<uintptr_t>(v.user_point_text.data());
    if (id < 0 || id >= GVM_SND_PHRASE_COUNT) return GVM_PROMPT_EMPTY;
    const gvm_voice_phrase& p = v.phrases[static_cast<size_t>(id)];
    const bool text = gvm_snd_is_tts_voice() ? p.kind != 1 : p.kind == 2;
    return text ? reinterpret_cast<uintptr_t>(p.text) : static_cast<uintptr_t>(id);
}

uint32_t gvm_snd_append_phrase(int id, uint32_t length) {
    gvm_voice_state& v = gvm_voice();
    if (id < 0 || id >= v.phrase_count) return length;
    const gvm_voice_phrase& p = v.phrases[static_cast<size_t>(id)];
    if (p.clip_size == 0) return length;
    if (!v.pack) v.pack = open_pack(&v.pack_size);
    // A pack replaced since the index was read may be shorter.
    if (!v.pack || p.clip_offset > v.pack_size || p.clip_size > v.pack_size - p.clip_offset) return length;
    gvm_wav_file_part part{v.pack, p.clip_offset};
    return gvm_wav_append(gvm_snd_current_buffer(), GVM_SND_VOICE_BUFFER_SIZE, length,
                          gvm_wav_file_source(&part, p.clip_size));
}
