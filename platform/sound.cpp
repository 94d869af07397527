// Master volume and playing WAV images: through SDL audio on a desktop, or
// written as numbered files into the sound folder when headless.
#include "platform/internal.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace gvm_plat {
namespace {
// Guards the device, its spec, the init flag and the file counter. The volume is atomic instead,
// so setting it never waits for a sound being prepared.
std::mutex g_mu;
std::atomic<uint32_t> g_volume{0xFFFFFFFFu};
// 0 means no open device.
SDL_AudioDeviceID g_dev = 0;
// Format of the open device, compared with the next sound's to decide whether it can be reused.
SDL_AudioSpec g_spec{};
bool g_audio_init = false;
unsigned g_sound_no = 0;

uint32_t le32(const uint8_t* p) {
    // Widened before shifting, because a top byte of 0x80 or more shifted by 24 would overflow an
    // int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct wav_info {
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    // Points into the caller's image and is valid only as long as that is.
    const uint8_t* data = nullptr;
    uint32_t data_size = 0;
};

// Walks the RIFF chunks with every size checked against the image.
bool parse_wav(const uint8_t* p, size_t n, wav_info* w) {
    if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
    size_t off = 12;
    bool fmt = false;
    while (off + 8 <= n) {
        uint32_t size = le32(p + off + 4);
        // The loop condition keeps this subtraction from wrapping. In a 100-byte image, a data
        // chunk at 36 that claims 1000 bytes is cut to 56.
        if (size > n - off - 8)
            size = static_cast<uint32_t>(n - off - 8);  // a truncated last chunk plays what is there
        const uint8_t* body = p + off + 8;
        if (std::memcmp(p + off, "fmt ", 4) == 0 && size >= 16) {
            if (le16(body) != 1) return false;  // PCM only
            w->channels = le16(body + 2);
            w->rate = le32(body + 4);
            w->bits = le16(body + 14);
            fmt = true;
        } else if (std::memcmp(p + off, "data", 4) == 0) {
            w->data = body;
            w->data_size = size;
        }
        // Chunks are padded to an even length: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        off += 8 + static_cast<size_t>(size) + (size & 1);
    }
    // Checked after the walk, so the two chunks may come in either order.
    return fmt && w->data && (w->bits == 8 || w->bits == 16) && (w->channels == 1 || w->channels == 2) &&
           w->rate >= 1000 && w->rate <= 192000;
}

// The caller must hold g_mu. A sound in the same format reuses the open device; another format
// closes it, along with what it was still playing.
bool open_device(const wav_info& w) {
    if (g_dev && g_spec.freq == static_cast<int>(w.rate) && g_spec.channels == w.channels &&
        g_spec.format == (w.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB))
        return true;
    if (g_dev) SDL_CloseAudioDevice(g_dev);
    g_dev = 0;
    if (!g_audio_init) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        g_audio_init = true;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(w.rate);
    want.format = w.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(w.channels);
    // A buffer of 2048 sample frames, about 93 ms at 22050 Hz.
    want.samples = 2048;
    // No changes are allowed, so SDL converts as needed and g_spec keeps the format asked for.
    g_dev = SDL_OpenAudioDevice(nullptr, 0, &want, &g_spec, 0);
    return g_dev != 0;
}

}  // namespace

// Playback can start again afterwards, since open_device restarts the audio subsystem on demand.
// File numbers begin at 1 again; the volume is kept.
void sound_reset() {
    std::lock_guard lk(g_mu);
    if (g_dev) SDL_CloseAudioDevice(g_dev);
    g_dev = 0;
    if (g_audio_init) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    g_audio_init = false;
    g_sound_no = 0;
}

}  // namespace gvm_plat

using namespace gvm_plat;

void plat_set_volume(uint32_t value) { g_volume = value; }
uint32_t plat_get_volume() { return g_volume; }

bool plat_play_wav(const void* image, size_t size) {
    if (!image) return false;
    auto p = static_cast<const uint8_t*>(image);
    wav_info w;
    // Comes before the headless branch, so an unusable image fails there too.
    if (!parse_wav(p, size, &w)) return false;
    std::lock_guard lk(g_mu);
    if (plat_is_headless()) {
        const std::string& dir = plat_get_config().sound_dir;
        // Without a sound folder a headless run counts the sound as played.
        if (dir.empty()) return true;
        std::string path = dir + "/sound" + std::to_string(++g_sound_no) + ".wav";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        bool ok = std::fwrite(p, 1, size, f) == size;
        // The file is closed even after a short write, and a failing close counts as failure
        // because buffered bytes may be written only then.
        return std::fclose(f) == 0 && ok;
    }
    if (!open_device(w)) return false;
    // The device plays one level; the left volume word scales the samples.
    std::vector<uint8_t> pcm(w.data, w.data + w.data_size);
    // Scales 0..0xFFFF to SDL's 0..128: 0x8000 gives 64.
    int vol = static_cast<int>((g_volume.load() & 0xFFFF) * SDL_MIX_MAXVOLUME / 0xFFFF);
    // Mixing adds to what is already there, so the buffer starts as silence, which is 0x80 for
    // unsigned 8-bit samples and 0 for 16-bit ones.
    std::vector<uint8_t> out(pcm.size(), w.bits == 8 ? 0x80 : 0);
    SDL_MixAudioFormat(out.data(), pcm.data(), g_spec.format, static_cast<Uint32>(pcm.size()), vol);
    // A new sound replaces whatever is still queued instead of following it.
    SDL_ClearQueuedAudio(g_dev);
    SDL_QueueAudio(g_dev, out.data(), static_cast<Uint32>(out.size()));
    // SDL opens devices paused, so nothing is heard without this.
    SDL_PauseAudioDevice(g_dev, 0);
    return true;
}

bool plat_play_wav_file(const char* program_path) {
    constexpr long k_largest = 16L << 20;
    FILE* f = plat_fopen(program_path, "rb");
    if (!f) return false;
    std::vector<uint8_t> image;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    // An empty file, one over 16 MiB or a failed seek leaves the image empty, which the last line
    // reports as failure.
    if (size > 0 && size <= k_largest && std::fseek(f, 0, SEEK_SET) == 0) {
        image.resize(static_cast<size_t>(size));
        if (std::fread(image.data(), 1, image.size(), f) != image.size()) image.clear();
    }
    std::fclose(f);
    // The image may go away on return, as the samples have been copied into SDL's queue or the
    // file has been written.
    return !image.empty() && plat_play_wav(image.data(), image.size());
}

bool plat_sound_playing() {
    std::lock_guard lk(g_mu);
    // Counts only bytes not yet handed to the device, so this can turn false while the last buffer
    // is still sounding.
    return g_dev && SDL_GetQueuedAudioSize(g_dev) > 0;
}
