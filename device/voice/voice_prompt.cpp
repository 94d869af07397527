// Prompt lists into WAV images, and the hand-over to the customer library.
//
// A list's items go into the current voice buffer in their order: recorded
// clips and loose files by their samples, consecutive texts as one
// synthesised run.  A list of texts only is the one synthesis of the whole
// buffer (the text is joined at the buffer's start and replaced by its
// speech).  The buffers alternate, so the customer library can still play
// the last prompt while the next is built.
#include <cstring>

#include "device/customer/customer.h"
#include "device/voice/voice_state.h"
#include "device/voice/wav_image.h"
#include "platform/platform.h"

gvm_voice_state& gvm_voice() {
    static gvm_voice_state state;
    return state;
}

void gvm_voice_path(char* out, size_t size, const char* folder, const char* name) {
    if (folder && *folder)
        std::snprintf(out, size, "%s\\%s", folder, name);
    else
        std::snprintf(out, size, "%s", name);
}

size_t gvm_voice_join(char16_t* text, size_t capacity, size_t at, const char16_t* add) {
    while (*add && at + 1 < capacity) text[at++] = *add++;
    text[at] = 0;
    return at;
}

bool gvm_voice_contains(const char16_t* text, const char16_t* part) {
    for (; text && *text; ++text) {
        size_t i = 0;
        while (part[i] && text[i] == part[i]) ++i;
        if (!part[i]) return true;
    }
    return false;
}

uint64_t gvm_voice_file_size(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(f);
    return end > 0 ? static_cast<uint64_t>(end) : 0;
}

void gvm_snd_set_hooks(const gvm_snd_hooks& hooks) { gvm_voice().hooks = hooks; }
const gvm_snd_hooks& gvm_snd_get_hooks() { return gvm_voice().hooks; }

void gvm_snd_set_voice_buffers(void* a, void* b) {
    gvm_voice().buffers = {static_cast<uint8_t*>(a), static_cast<uint8_t*>(b)};
    gvm_voice().current = 0;
}

int gvm_snd_current_buffer_index() { return gvm_voice().current; }
uint8_t* gvm_snd_current_buffer() { return gvm_voice().buffers[static_cast<size_t>(gvm_voice().current)]; }

int gvm_snd_is_tts_voice() {
    const uint8_t* flag = gvm_voice().hooks.tts_voice;
    return flag && *flag ? 1 : 0;
}

int gvm_snd_output(const uint8_t* image, int flip, int count, uint32_t length) {
    if (count < 1 || length < 1 || !image) return 0;
    const gvm_cus_sound_request request{image, length, count == GVM_SND_FILE_PROMPT_COUNT ? 1u : 0u, 0};
    if (gvm_cus_play_sound_fn play = gvm_hmi_customer().play_sound) play(&request);
    if (flip == 1) gvm_voice().current ^= 1;
    return 1;
}

namespace {

bool is_warning_tone(const char* path) { return path && std::strstr(path, GVM_WARNING_TONE_NAME) != nullptr; }

// Where an item's samples come from.
enum class item_sound { none, clip, text, file, tone };

item_sound sound_of(const gvm_prompt_item& item) {
    switch (item.kind) {
        case GVM_PROMPT_PHRASE:
            return item_sound::clip;
        case GVM_PROMPT_TEXT:
            if (item.value == GVM_PROMPT_EMPTY) return item_sound::none;
            return item.value < GVM_PROMPT_ID_LIMIT ? item_sound::clip : item_sound::text;
        case GVM_PROMPT_FILE:
            if (!item.value) return item_sound::none;
            return is_warning_tone(reinterpret_cast<const char*>(item.value)) ? item_sound::tone : item_sound::file;
        default:
            return item_sound::none;
    }
}

// The Part of a list that is recorded sound (clips, loose files) with the
// texts between them synthesised in place.
uint32_t build_mixed(int count, const gvm_prompt_item* items, uint8_t* buffer) {
    static char16_t run[1024];
    size_t run_at = 0;
    uint32_t length = 0;
    auto flush = [&] {
        if (run_at) length = gvm_snd_synthesize_into(run, std::size(run), buffer, length);
        run_at = 0;
        run[0] = 0;
    };
    for (int i = 0; i < count; ++i) {
        const gvm_prompt_item& item = items[i];
        const item_sound sound = sound_of(item);
        if (sound == item_sound::text) {
            run_at = gvm_voice_join(run, std::size(run), run_at, reinterpret_cast<const char16_t*>(item.value));
            continue;
        }
        if (sound == item_sound::none) continue;
        flush();
        if (sound == item_sound::clip) length = gvm_snd_append_phrase(static_cast<int>(item.value), length);
        if (sound == item_sound::file)
            length = gvm_snd_append_wav_file(reinterpret_cast<const char*>(item.value), length);
        if (sound == item_sound::tone) gvm_snd_play_wav_file(reinterpret_cast<const char*>(item.value));
    }
    flush();
    return length;
}

// A list of texts only: joined at the buffer's start, synthesised there.
uint32_t build_texts(int count, const gvm_prompt_item* items, uint8_t* buffer) {
    auto* text = reinterpret_cast<char16_t*>(buffer);
    const size_t capacity = GVM_SND_VOICE_BUFFER_SIZE / sizeof(char16_t);
    size_t at = 0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const item_sound sound = sound_of(items[i]);
        if (sound == item_sound::tone) gvm_snd_play_wav_file(reinterpret_cast<const char*>(items[i].value));
        if (sound != item_sound::text) continue;
        at = gvm_voice_join(text, capacity, at, reinterpret_cast<const char16_t*>(items[i].value));
        any = true;
    }
    return any ? gvm_snd_synthesize_buffer() : 0;
}

}  // namespace

namespace {
gvm_snd_prompt_observer g_prompt_observer = nullptr;
}  // namespace

void gvm_snd_set_prompt_observer(gvm_snd_prompt_observer observer) { g_prompt_observer = observer; }

int gvm_snd_play_prompt_list(int count, const gvm_prompt_item* items) {
    if (g_prompt_observer) g_prompt_observer(count, items);
    uint8_t* buffer = gvm_snd_current_buffer();
    if (!buffer) return 0;
    std::memset(buffer, 0, GVM_SND_VOICE_BUFFER_SIZE);
    bool recorded = false;
    for (int i = 0; items && i < count; ++i) {
        const item_sound sound = sound_of(items[i]);
        recorded = recorded || sound == item_sound::clip || sound == item_sound::file;
    }
    uint32_t length = 0;
    if (items && count > 0) length = recorded ? build_mixed(count, items, buffer) : build_texts(count, items, buffer);
    return gvm_snd_output(buffer, 1, count, length);
}

uint32_t gvm_snd_append_wav_file(const char* path, uint32_t length) {
    std::FILE* f = path ? plat_fopen(path, "rb") : nullptr;
    if (!f) return length;
    gvm_wav_file_part part{f, 0};
    const uint32_t grown = gvm_wav_append(gvm_snd_current_buffer(), GVM_SND_VOICE_BUFFER_SIZE, length,
                                          gvm_wav_file_source(&part, gvm_voice_file_size(f)));
    std::fclose(f);
    return grown;
}

void gvm_snd_play_wav_file(const char* path) {
    auto& image = gvm_voice().file_prompt;
    image.fill(0);
    std::FILE* f = path ? plat_fopen(path, "rb") : nullptr;
    if (!f) return;
    gvm_wav_file_part part{f, 0};
    const gvm_wav_source src = gvm_wav_file_source(&part, gvm_voice_file_size(f));
    gvm_wav_layout layout;
    uint32_t length = 0;
    if (gvm_wav_locate(src, &layout)) {
        // A longer file is played up to the buffer's end, in whole frames.
        uint32_t bytes = std::min<uint32_t>(layout.data_size, GVM_SND_FILE_PROMPT_SIZE - GVM_WAV_HEADER_SIZE);
        bytes -= bytes % layout.format.block_align;
        if (src.read(src.ctx, layout.data_offset, image.data() + GVM_WAV_HEADER_SIZE, bytes))
            length = gvm_wav_commit(image.data(), 0, layout.format, bytes);
    }
    std::fclose(f);
    gvm_snd_output(image.data(), 0, GVM_SND_FILE_PROMPT_COUNT, length);
}
