#include "tools/say/lib/say.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "device/customer/customer.h"
#include "device/voice/voice_output.h"
#include "platform/platform.h"

namespace say {

namespace {

std::vector<uint8_t>* g_heard = nullptr;

int32_t keep_sound(const gvm_cus_sound_request* r) {
    if (g_heard && r && r->wav) {
        const auto* b = static_cast<const uint8_t*>(r->wav);
        g_heard->assign(b, b + r->length);
    }
    return 1;
}

int32_t never_playing(int32_t) { return 0; }

// The platform, the hooks and the customer procedures for one run; all
// undone at the end.
class session {
  public:
    session(const std::string& kit, uint8_t* tts_voice, int16_t* choice) {
        plat_config c;
        c.backend = "headless";
        c.data_dir = plat_absolute_path(kit);
        started_ = plat_init(&c) == 0;
        gvm_snd_set_voice_buffers(buffers_[0].data(), buffers_[1].data());
        gvm_snd_hooks h;
        h.install_folder = "\\Storage Card";
        h.data_folder = "\\Storage Card";
        h.tts_voice = tts_voice;
        h.mute = &mute_;
        h.speaker_choice = choice;
        h.sim_repeat = &sim_repeat_;
        gvm_snd_set_hooks(h);
        saved_ = gvm_hmi_customer();
        gvm_hmi_customer().play_sound = keep_sound;
        gvm_hmi_customer().get_playing_status = never_playing;
    }
    ~session() {
        gvm_snd_close_voice_output(0);
        gvm_snd_close_voice_pack();
        gvm_hmi_customer() = saved_;
        gvm_snd_set_hooks({});
        gvm_snd_set_voice_buffers(nullptr, nullptr);
        if (started_) plat_shutdown();
    }
    session(const session&) = delete;
    session& operator=(const session&) = delete;
    bool started() const { return started_; }

  private:
    bool started_ = false;
    std::vector<uint8_t> buffers_[2] = {std::vector<uint8_t>(GVM_SND_VOICE_BUFFER_SIZE),
                                        std::vector<uint8_t>(GVM_SND_VOICE_BUFFER_SIZE)};
    uint8_t mute_ = 0;
    uint16_t sim_repeat_ = 0;
    gvm_customer_procs saved_;
};

// The kit's voice pack file (its name in any letter case), or "".
std::string pack_in(const std::string& kit) {
    std::error_code ec;
    std::string want = GVM_VOICE_PACK_NAME;
    for (const auto& e : std::filesystem::directory_iterator(kit, ec)) {
        std::string name = e.path().filename().string();
        if (name.size() != want.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(name[i])) == static_cast<unsigned char>(want[i]);
        if (same) return e.path().string();
    }
    return "";
}

}  // namespace

bool run(const request& r, result* out, std::string* error) {
    uint8_t tts_voice = r.text.empty() ? 0 : 1;
    int16_t choice = static_cast<int16_t>(r.speaker);
    session s(r.kit, &tts_voice, &choice);
    if (!s.started()) {
        *error = "cannot start the platform on " + r.kit;
        return false;
    }
    out->wav.clear();
    g_heard = &out->wav;
    if (!r.text.empty()) {
        gvm_snd_start_tts(choice);
        if (!gvm_tts_ready()) {
            g_heard = nullptr;
            *error = "the speech engine does not start (no speech resource in " + r.kit + "?)";
            return false;
        }
        gvm_snd_speak_text(r.text.c_str());
    } else {
        if (!gvm_snd_load_phrase_index(nullptr, r.dialect)) {
            g_heard = nullptr;
            const std::string pack = pack_in(r.kit);
            *error = pack.empty() ? "no voice pack in " + r.kit + " (" + GVM_VOICE_PACK_NAME + " is missing)"
                                  : "the voice pack " + pack + " is damaged or holds no phrases of dialect " +
                                        std::to_string(r.dialect);
            return false;
        }
        std::vector<gvm_prompt_item> items;
        for (int id : r.phrases) items.push_back({GVM_PROMPT_PHRASE, gvm_snd_resolve_phrase(id)});
        gvm_snd_play_prompt_list(static_cast<int>(items.size()), items.data());
    }
    g_heard = nullptr;
    gvm_wav_memory bytes{out->wav.data(), out->wav.size()};
    if (out->wav.empty() || !gvm_wav_locate(gvm_wav_memory_source(&bytes), &out->layout)) {
        *error = "nothing was spoken";
        return false;
    }
    return true;
}

std::string describe(const result& r) {
    const gvm_wav_format& f = r.layout.format;
    char line[160];
    std::snprintf(line, sizeof line, "%u Hz, %u-bit, %s, %.2f s, %zu bytes", f.rate, f.bits,
                  f.channels == 1 ? "mono" : "stereo", f.byte_rate ? double(r.layout.data_size) / f.byte_rate : 0.0,
                  r.wav.size());
    return line;
}

}  // namespace say
