// The text-to-speech adapter: starts and stops the speech kit, chooses its
// speaker, and synthesises prepared texts into WAV images in the voice
// buffers.  The kit's PCM goes straight behind the image's header, so no
// second copy is made.
#include <algorithm>
#include <cstring>
#include <memory>

#include "device/voice/speech_resource.h"
#include "device/voice/tts_kit.h"
#include "device/voice/voice_state.h"
#include "device/voice/wav_image.h"
#include "platform/platform.h"

// Turns texts into WAV images with a speech kit and passes them to the sound output. Starting
// opens the resource file, gives the kit its memory and registers the callbacks; without an
// instance a synthesis adds nothing. To speak, the item texts are joined in the current voice
// buffer, prepared in place and copied into g_engine, because the kit's sound then overwrites that
// same buffer. The kit delivers its pieces to collect_pcm, which finds its target in g_engine, so
// one synthesis can run at a time.
uint16_t gvm_snd_tts_switch = 1;

namespace {

constexpr size_t k_text_copy = 512;
constexpr size_t k_spoken_limit = 75;
constexpr uint32_t k_mask_main_file = 5;
constexpr const char16_t* k_navigation_ended = u"本次导航结束";

int32_t answer_one() { return 1; }
int32_t answer_zero() { return 0; }
int32_t collect_pcm(uint32_t format, const void* data, uint32_t size);

struct engine {
    const gvm_tts_kit* kit = nullptr;  // null: the stand-in
    void* instance = nullptr;
    std::unique_ptr<uint8_t[]> heap;
    std::unique_ptr<uint8_t[]> cache_head;
    std::unique_ptr<uint8_t[]> cache;
    std::FILE* resource_file = nullptr;
    gvm_tts_resource resource = {};
    uint32_t work = 0;
    // The synthesis under way.
    uint8_t* target = nullptr;
    uint32_t room = 0;  // bytes the target may take
    uint32_t collected = 0;
    uint32_t format = 0;
    bool full = false;
    char16_t text[k_text_copy] = {};
};
engine g_engine;

const gvm_tts_kit* kit() { return g_engine.kit ? g_engine.kit : gvm_tts_stand_in_kit(); }

int32_t read_resource(void* file, void* buffer, uint32_t offset, uint32_t size) {
    auto* f = static_cast<std::FILE*>(file);
    if (!f || !buffer || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, size, f));
}

int32_t collect_pcm(uint32_t format, const void* data, uint32_t size) {
    engine& e = g_engine;
    if (!e.target || !data || size == 0 || e.full) return 0;
    // The first piece sets the format, and a later one in another format is skipped, since a
    // single header describes the whole image.
    if (e.collected && format != e.format) return 0;
    // A speech longer than the buffer ends at the last piece that fits.
    if (size > e.room - e.collected) {
        // With 900 of 1000 bytes collected, a piece of 200 sets full, and a later piece of 50 is
        // refused too, which keeps a gap out of the speech.
        e.full = true;
        return 0;
    }
    std::memcpy(e.target + e.collected, data, size);
    e.collected += size;
    e.format = format;
    return 0;
}

// The low byte is the rate in kHz and the next one the sample width in bytes: 0x0210 gives 16000
// Hz, 16 bits, a block of 2 and 32000 bytes a second. A width other than 2 is taken as 8 bits. Tag
// 1 is PCM.
gvm_wav_format format_of(uint32_t code) {
    gvm_wav_format f;
    f.tag = 1;
    f.channels = 1;
    f.rate = (code & 0xFF) * 1000;
    f.bits = (code >> 8 & 0xFF) == 2 ? 16 : 8;
    f.block_align = static_cast<uint16_t>(f.bits / 8);
    f.byte_rate = f.rate * f.block_align;
    return f;
}

// The text copy: at most 511 units, spoken up to its 75th; a cut never
// falls inside a pronunciation mark.
void copy_text(const char16_t* text) {
    size_t n = 0;
    while (n + 1 < k_text_copy && text[n]) ++n;
    std::copy(text, text + n, g_engine.text);
    if (n > k_spoken_limit) {
        size_t cut = k_spoken_limit;
        // Scans back from unit 74: meeting ']' first means the cut lies outside a mark, meeting
        // '[' first means it lies inside one. With '[' at 73 and ']' at 78 the cut moves to 73; a
        // long mark opened at 0 leaves an empty text.
        for (size_t i = cut; i-- > 0;) {
            if (g_engine.text[i] == u']') break;
            if (g_engine.text[i] == u'[') {
                cut = i;
                break;
            }
        }
        n = cut;
    }
    g_engine.text[n] = 0;
}

void set_params() {
    const gvm_snd_hooks& h = gvm_voice().hooks;
    // This amount is taken off the volume: 10000 gives 22767, while 32767 or more counts as 0 and
    // gives the full 32767 instead of silence.
    const int32_t field76 = h.speech_parameter >= 32767 ? 0 : h.speech_parameter;
    const struct {
        uint32_t id;
        intptr_t value;
    } params[] = {
        {GVM_TTS_PARAM_512, 1},
        {GVM_TTS_PARAM_515, reinterpret_cast<intptr_t>(&answer_one)},
        {GVM_TTS_PARAM_OUTPUT, reinterpret_cast<intptr_t>(&collect_pcm)},
        {GVM_TTS_PARAM_1026, 1},
        {GVM_TTS_PARAM_1027, reinterpret_cast<intptr_t>(&answer_zero)},
        {GVM_TTS_PARAM_518, reinterpret_cast<intptr_t>(&answer_zero)},
        {GVM_TTS_PARAM_0, reinterpret_cast<intptr_t>(&answer_zero)},
        {GVM_TTS_PARAM_INPUT_CODEPAGE, GVM_TTS_CODEPAGE_UTF16LE},
        {GVM_TTS_PARAM_256, 1},
        {GVM_TTS_PARAM_258, 1},
        {GVM_TTS_PARAM_259, 0},
        {GVM_TTS_PARAM_1281, 1},
        {GVM_TTS_PARAM_VOLUME, 32767 - field76},
        {GVM_TTS_PARAM_1536, 0},
        {GVM_TTS_PARAM_RATE, 6553},
    };
    for (const auto& p : params) kit()->set_param(g_engine.instance, p.id, p.value);
}

// Steps of synthesis before the kit: the switches, the save at the end of
// a navigation, the text's preparation.  False when nothing is to be said.
bool prepare(char16_t* text, size_t capacity) {
    const gvm_snd_hooks& h = gvm_voice().hooks;
    if (!gvm_snd_tts_switch && h.speech_available == 0) return false;
    if (h.mute && *h.mute) return false;
    // The search comes before gvm_snd_prepare_text, which works on the same buffer and could alter
    // the sentence looked for. A demonstration drive set to repeat does not save.
    if (gvm_voice_contains(text, k_navigation_ended) && !(h.demo_drive_repeat && *h.demo_drive_repeat == 1) &&
        h.save_params)
        h.save_params(k_mask_main_file);
    gvm_snd_prepare_text(text, capacity);
    return true;
}

}  // namespace

// Change the kit while no instance is open: create and destroy both go through the current kit,
// and an instance must be destroyed by the kit that made it.
void gvm_tts_set_kit(const gvm_tts_kit* k) { g_engine.kit = k; }

int gvm_tts_ready() { return g_engine.instance ? 1 : 0; }

// The instance goes first, because the kit was given the file, the caches and the heap at creation
// and may use them until it is destroyed. The pointers are cleared, so a second call finds nothing
// left to do.
void gvm_tts_release() {
    engine& e = g_engine;
    e.target = nullptr;
    if (e.instance) kit()->destroy(e.instance);
    e.instance = nullptr;
    if (e.resource_file) std::fclose(e.resource_file);
    e.resource_file = nullptr;
    e.cache_head.reset();
    e.cache.reset();
    e.heap.reset();
    e.resource = {};
}

// A null path gives -1 and leaves a running instance alone. In all other cases the result is 1,
// even on failure, so ask gvm_tts_ready whether an instance exists.
int gvm_tts_init(const char* resource_path) {
    if (!resource_path) return -1;
    gvm_tts_release();
    engine& e = g_engine;
    e.heap.reset(new (std::nothrow) uint8_t[GVM_TTS_HEAP_SIZE]());
    e.resource_file = plat_fopen(resource_path, "rb");
    e.cache_head.reset(new (std::nothrow) uint8_t[GVM_TTS_CACHE_HEAD]);
    e.cache.reset(new (std::nothrow) uint8_t[GVM_TTS_CACHE_BLOCKS * GVM_TTS_CACHE_HEAD]);
    if (!e.heap || !e.resource_file || !e.cache_head || !e.cache) {
        gvm_tts_release();
        return 1;
    }
    e.resource = {
        e.resource_file,          read_resource,      {0, 0}, e.cache_head.get(), e.cache.get(), GVM_TTS_CACHE_BLOCKS,
        GVM_TTS_CACHE_BLOCK_SIZE, GVM_TTS_CACHE_WAYS,
    };
    if (kit()->create(&e.instance, e.heap.get(), GVM_TTS_HEAP_SIZE, &e.work, &e.resource, 1) != 0 || !e.instance) {
        // Clearing the handle keeps gvm_tts_release from destroying an instance whose creation
        // failed.
        e.instance = nullptr;
        gvm_tts_release();
        return 1;
    }
    set_params();
    return 1;
}

void gvm_tts_set_speaker(int speaker) {
    if (g_engine.instance) kit()->set_param(g_engine.instance, GVM_TTS_PARAM_SPEAKER, speaker);
}

// length is that of the image already in the buffer, 0 for none, and comes back unchanged when
// there is no instance or no room behind it.
uint32_t gvm_tts_synthesize_into(const char16_t* text, uint8_t* buffer, uint32_t size, uint32_t length) {
    engine& e = g_engine;
    if (!buffer || !text || !e.instance || !e.cache) return length;
    const uint32_t end = gvm_wav_image_end(length);
    if (end >= size) return length;
    // This must come before the kit runs: the text may lie in the buffer itself, as in
    // gvm_tts_synthesize, and the sound would overwrite it.
    copy_text(text);
    e.target = buffer + end;
    e.room = size - end;
    e.collected = 0;
    e.format = 0;
    e.full = false;
    kit()->synthesize(e.instance, e.text, -1);
    // Closes the buffer to collect_pcm. The kit has to deliver its pieces before synthesize
    // returns, since the image is committed next.
    e.target = nullptr;
    return gvm_wav_commit(buffer, length, format_of(e.format), e.collected);
}

uint32_t gvm_tts_synthesize(uint8_t* buffer, uint32_t size) {
    return gvm_tts_synthesize_into(reinterpret_cast<const char16_t*>(buffer), buffer, size, 0);
}

uint32_t gvm_snd_synthesize_into(char16_t* text, size_t capacity, uint8_t* buffer, uint32_t length) {
    if (!text || !prepare(text, capacity)) return length;
    // The buffer must really have GVM_SND_VOICE_BUFFER_SIZE bytes, as the caller passes no size of
    // its own.
    return gvm_tts_synthesize_into(text, buffer, GVM_SND_VOICE_BUFFER_SIZE, length);
}

uint32_t gvm_snd_synthesize_buffer() {
    uint8_t* buffer = gvm_snd_current_buffer();
    if (!buffer) return 0;
    return gvm_snd_synthesize_into(reinterpret_cast<char16_t*>(buffer), GVM_SND_VOICE_BUFFER_SIZE / sizeof(char16_t),
                                   buffer, 0);
}

int gvm_snd_speaker_of_choice(int choice) {
    switch (choice) {
        case 1:
            return 15;
        case 2:
            return 14;
        case 3:
            return 22;
        default:
            return 3;
    }
}

void gvm_snd_set_tts_voice(int choice) { gvm_tts_set_speaker(gvm_snd_speaker_of_choice(choice)); }

int gvm_snd_start_tts(int choice) {
    if (!gvm_snd_tts_switch) return 1;
    char path[300];
    gvm_voice_path(path, sizeof path, gvm_voice().hooks.install_folder, GVM_SPEECH_RESOURCE_NAME);
    gvm_tts_init(path);
    // The speaker is set after gvm_tts_init because a choice made without an instance is not kept.
    // When the voice is not a TTS one, choice 0 selects speaker 3.
    gvm_snd_set_tts_voice(gvm_snd_is_tts_voice() ? choice : 0);
    return 1;
}

void gvm_snd_close_voice_output(int) {
    if (gvm_snd_tts_switch) gvm_tts_release();
}

void gvm_snd_restart_tts() {
    if (!gvm_snd_tts_switch) return;
    gvm_snd_close_voice_output(0);
    const int16_t* choice = gvm_voice().hooks.speaker_choice;
    gvm_snd_start_tts(choice ? *choice : 0);
}

void gvm_snd_shutdown_stub() {}

namespace {
// Copies the texts of the items into the current voice buffer; false when
// none was there.
bool join_item_texts(int count, const gvm_prompt_item* items, uint8_t* buffer) {
    auto* text = reinterpret_cast<char16_t*>(buffer);
    const size_t capacity = GVM_SND_VOICE_BUFFER_SIZE / sizeof(char16_t);
    size_t at = 0;
    bool any = false;
    text[0] = 0;
    for (int i = 0; items && i < count; ++i) {
        const char16_t* t = gvm_prompt_item_text(items[i]);
        if (!t) continue;
        any = true;
        at = gvm_voice_join(text, capacity, at, t);
    }
    return any;
}
}  // namespace

int gvm_snd_speak_text(const char16_t* text) {
    uint8_t* buffer = gvm_snd_current_buffer();
    if (!buffer) return 0;
    // The buffer is cleared before the text is read, so the caller's text must not lie in the
    // current voice buffer.
    std::memset(buffer, 0, GVM_SND_VOICE_BUFFER_SIZE);
    const gvm_prompt_item item = gvm_prompt_text(text);
    uint32_t length = 0;
    if (text && *text && join_item_texts(1, &item, buffer)) length = gvm_snd_synthesize_buffer();
    // The output is called even with length 0, as for an empty text; the list version skips it
    // then and answers 0.
    return gvm_snd_output(buffer, 1, 1, length);
}

int gvm_snd_speak_text_list(int count, const gvm_prompt_item* items) {
    uint8_t* buffer = gvm_snd_current_buffer();
    if (!buffer) return 0;
    std::memset(buffer, 0, GVM_SND_VOICE_BUFFER_SIZE);
    int handed = 0;
    if (join_item_texts(count, items, buffer)) {
        const uint32_t length = gvm_snd_synthesize_buffer();
        if (length > 0) handed = gvm_snd_output(buffer, 0, 1, length);
    }
    // Flips between 0 and 1 even when nothing was handed over, so the next text is built in the
    // other buffer and not over the image just passed to the output.
    gvm_voice().current ^= 1;
    return handed;
}
