/*
 * Captures voice prompts as WAV images in memory instead of playing them, writes them out as
 * numbered files and checks an image's layout. start() points the sound code's process-wide hooks,
 * customer calls and voice buffers at one recorder. Prompts asked for with play() or speak() then
 * arrive at keep() through the play_sound call, and keep() finds the recorder through g_running.
 * stop() restores what start() saved, so only one recorder can run at a time.
 */
#include "tools/say/lib/recorder.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "device/voice/wav_image.h"
#include "platform/platform.h"

namespace say {

namespace {

// The installed callbacks get no recorder argument, so they find it here; null while none runs.
recorder* g_running = nullptr;

// The kit's voice pack file (its name in any letter case), or "".
std::string pack_in(const std::string& kit) {
    // With ec, a folder that cannot be opened gives an empty loop, and so "", instead of an
    // exception.
    std::error_code ec;
    const std::string want = GVM_VOICE_PACK_NAME;
    for (const auto& e : std::filesystem::directory_iterator(kit, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() != want.size()) continue;
        // Only the found name is raised to upper case, so a match relies on GVM_VOICE_PACK_NAME
        // having no lower-case letters.
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(name[i])) == static_cast<unsigned char>(want[i]);
        if (same) return e.path().string();
    }
    return "";
}

// Reads four bytes, lowest first: 10 00 00 00 in hex gives 16. There is no bounds check, so at + 3
// must lie inside b.
uint32_t word_at(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

}  // namespace

// Copies the bytes, so a kept image does not depend on the request's memory. Returns 0 and stores
// nothing without a recorder or data.
int32_t recorder::keep(const gvm_cus_sound_request* r) {
    if (!g_running || !r || !r->wav) return 0;
    const auto* b = static_cast<const uint8_t*>(r->wav);
    g_running->images_.emplace_back(b, b + r->length);
    return 1;
}

// Nothing is ever still playing: every prompt asked for is handed over.
int32_t recorder::idle(int32_t) { return 0; }

bool recorder::start(const recorder_setup& s, std::string* error) {
    if (running_ || g_running) {
        *error = "another recorder is running";
        return false;
    }
    if (s.start_platform) {
        plat_config c;
        c.backend = "headless";
        c.data_dir = plat_absolute_path(s.kit);
        if (plat_init(&c) != 0) {
            *error = "cannot start the platform on " + s.kit;
            return false;
        }
        platform_ = true;
    }
    // Set before the hooks change, because stop() does nothing while running_ is false and a
    // failure further down relies on it to undo the start.
    running_ = true;
    g_running = this;
    // Cleared here and not in stop(), so images can still be written after the recorder has
    // stopped.
    images_.clear();
    for (auto& b : buffers_) b.assign(GVM_SND_VOICE_BUFFER_SIZE, 0);
    gvm_snd_set_voice_buffers(buffers_[0].data(), buffers_[1].data());
    tts_ = s.tts ? 1 : 0;
    choice_ = static_cast<int16_t>(s.speaker);
    saved_hooks_ = gvm_snd_get_hooks();
    gvm_snd_hooks h = saved_hooks_;
    h.install_folder = "\\Storage Card";
    h.data_folder = "\\Storage Card";
    // The hooks hold addresses of members, so the recorder must not move while it runs.
    h.tts_voice = &tts_;
    h.mute = &mute_;
    h.speaker_choice = &choice_;
    h.demo_drive_repeat = &demo_drive_repeat_;
    gvm_snd_set_hooks(h);
    saved_procs_ = gvm_hmi_customer();
    gvm_hmi_customer().play_sound = keep;
    gvm_hmi_customer().get_playing_status = idle;
    // The phrase table serves both voices: clip ids for the recorded one,
    // the texts of the phrases for the speech voice (which can speak texts
    // without it).
    if (!gvm_snd_load_phrase_index(nullptr, s.dialect) && !s.tts) {
        // Looked up only to choose the message: no pack at all, or one that cannot be used.
        const std::string pack = pack_in(s.kit);
        *error = pack.empty() ? "no voice pack in " + s.kit + " (" + GVM_VOICE_PACK_NAME + " is missing)"
                              : "the voice pack " + pack + " is damaged or holds no phrases of dialect " +
                                    std::to_string(s.dialect);
        stop();
        return false;
    }
    if (s.tts) {
        gvm_snd_start_tts(choice_);
        if (!gvm_tts_ready()) {
            *error = "the speech engine does not start (no speech resource in " + s.kit + "?)";
            stop();
            return false;
        }
    }
    return true;
}

// Does nothing on a second call. The platform goes down last, and only if start() brought it up.
void recorder::stop() {
    if (!running_) return;
    gvm_snd_close_voice_output(0);
    gvm_snd_close_voice_pack();
    gvm_snd_read_phrase_index(nullptr, 1);
    gvm_hmi_customer() = saved_procs_;
    gvm_snd_set_hooks(saved_hooks_);
    gvm_snd_set_voice_buffers(nullptr, nullptr);
    if (platform_) plat_shutdown();
    platform_ = false;
    running_ = false;
    g_running = nullptr;
}

recorder::~recorder() { stop(); }

int recorder::play(int count, const gvm_prompt_item* items) {
    return running_ ? gvm_snd_play_prompt_list(count, items) : 0;
}

int recorder::speak(const char16_t* text) { return running_ && text ? gvm_snd_speak_text(text) : 0; }

// i picks the image, while number only forms the file name.
bool recorder::write(size_t i, const std::string& dir, size_t number, std::string* error) const {
    if (i >= images_.size()) {
        *error = "no image " + std::to_string(i);
        return false;
    }
    const std::filesystem::path path = std::filesystem::path(dir) / wav_name(number);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(images_[i].data()), static_cast<std::streamsize>(images_[i].size()));
    // A failed open or write leaves the stream in error too, so this one test covers them all.
    if (!f.flush()) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::string wav_name(size_t number) {
    char name[32];
    // Pads to four digits: 7 gives prompt-0007.wav, and 12345 keeps all five.
    std::snprintf(name, sizeof name, "prompt-%04zu.wav", number);
    return name;
}

bool voice_image_ok(const std::vector<uint8_t>& b, std::string* why) {
    const auto fail = [&](const std::string& reason) {
        *why = reason;
        return false;
    };
    // Comes first because the tests below read at fixed offsets.
    if (b.size() <= GVM_WAV_HEADER_SIZE) return fail("no samples (" + std::to_string(b.size()) + " bytes)");
    if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 ||
        std::memcmp(b.data() + 36, "data", 4) != 0)
        return fail("not a RIFF WAVE image with its format chunk first and its data second");
    // The RIFF size leaves out its own tag and size field, 8 bytes: an image of 1000 bytes must
    // say 992.
    if (word_at(b, GVM_WAV_RIFF_SIZE_AT) != b.size() - 8)
        return fail("RIFF size " + std::to_string(word_at(b, GVM_WAV_RIFF_SIZE_AT)) + ", not " +
                    std::to_string(b.size() - 8));
    // A 16-byte format chunk puts the data tag at 12 + 8 + 16 = 36, where it was tested above.
    if (word_at(b, 16) != 16) return fail("format chunk of " + std::to_string(word_at(b, 16)) + " bytes");
    if (!(gvm_wav_header_format(b.data()) == GVM_WAV_VOICE_FORMAT)) {
        const gvm_wav_format f = gvm_wav_header_format(b.data());
        return fail("format " + std::to_string(f.rate) + " Hz, " + std::to_string(f.bits) + "-bit, " +
                    std::to_string(f.channels) + " channels (tag " + std::to_string(f.tag) + ")");
    }
    const uint32_t data = word_at(b, GVM_WAV_DATA_SIZE_AT);
    // The samples must fill the rest exactly, so a chunk after them is refused.
    if (data != b.size() - GVM_WAV_HEADER_SIZE)
        return fail("data size " + std::to_string(data) + ", not " + std::to_string(b.size() - GVM_WAV_HEADER_SIZE));
    if (data % 2) return fail("an odd data size " + std::to_string(data));
    return true;
}

}  // namespace say
