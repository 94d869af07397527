#pragma once
// A recorder of the voice output for tools that run the program's pieces
// outside the program (a drive, a replayed log): it sets the voice output
// up on a data kit once, stays set up while it lives, and keeps every WAV
// image the customer library is handed, in order, as a recording customer
// library would.  Prompts reach it however the caller plays them (a prompt
// list, a text, the guidance announcement); the images can then be checked
// and written as numbered WAV files.
//
// One recorder at a time: it takes the customer library's sound procedures
// and the voice output's hooks and buffers, and gives them back when it
// ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/customer/customer.h"
#include "device/voice/voice_output.h"
#include "engine/base/records/prompt_item.h"

namespace say {

struct recorder_setup {
    std::string kit;             // the data folder: voice pack and speech resource (host path)
    bool tts = false;            // the speech voice selected (texts are spoken, not clips)
    int speaker = 0;             // the dialect choice 0..3 of the speech voice
    int dialect = 1;             // the voice pack's dialect of the recorded phrases
    bool start_platform = true;  // false: the caller runs the platform, its data folder the kit
};

class recorder {
  public:
    recorder() = default;
    ~recorder();
    recorder(const recorder&) = delete;
    recorder& operator=(const recorder&) = delete;

    // Sets the voice output up: the platform (unless the caller's), the two
    // voice buffers, the hooks' voice fields (the others stay as they are),
    // the pack's phrase table, the speech engine when tts, and the customer
    // library's sound procedures.  False with the reason when the kit
    // cannot be used or another recorder is running.
    bool start(const recorder_setup& setup, std::string* error);
    bool running() const { return running_; }

    // Plays a prompt list through the voice output (gvm_snd_play_prompt_list);
    // what the hand-over returned.
    int play(int count, const gvm_prompt_item* items);
    // Speaks one text with the speech voice; what the hand-over returned.
    int speak(const char16_t* text);

    // Every image handed over since the start (or the last clear).
    const std::vector<std::vector<uint8_t>>& images() const { return images_; }
    size_t count() const { return images_.size(); }
    void clear() { images_.clear(); }

    // Writes image i as dir/wav_name(number).  False with the reason.
    bool write(size_t i, const std::string& dir, size_t number, std::string* error) const;

  private:
    static int32_t keep(const gvm_cus_sound_request* request);
    static int32_t idle(int32_t);
    void stop();

    std::vector<std::vector<uint8_t>> images_;
    std::vector<uint8_t> buffers_[2];
    gvm_snd_hooks saved_hooks_{};
    gvm_customer_procs saved_procs_{};
    uint8_t tts_ = 0, mute_ = 0;
    int16_t choice_ = 0;
    uint16_t demo_drive_repeat_ = 0;
    bool running_ = false, platform_ = false;
};

// The file name of the numbered prompt WAV: "prompt-0001.wav".
std::string wav_name(size_t number);

// True when the image is one WAV of the system's sound format (16000 Hz,
// 16-bit, mono) whose RIFF and data sizes are those of its bytes: the
// 44-byte header, then the samples to the end.  Else the reason.
bool voice_image_ok(const std::vector<uint8_t>& image, std::string* why);

}  // namespace say
