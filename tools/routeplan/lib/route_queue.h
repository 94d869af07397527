#pragma once
// navi-route --queue: maneuvers put into the guidance slots and their
// announcements planned, the queue printed entry by entry with the phrases
// each stage speaks.
#include <ostream>
#include <string>
#include <vector>

#include "device/voice/voice_output.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_state.h"

struct gvm_app_context;

// Text-to-speech chosen, with the phrases of the voice pack in a folder,
// while it lives (once started).
class routeplan_tts_voice {
  public:
    routeplan_tts_voice() = default;
    ~routeplan_tts_voice();
    routeplan_tts_voice(const routeplan_tts_voice&) = delete;
    routeplan_tts_voice& operator=(const routeplan_tts_voice&) = delete;
    // False with the reason on err when the pack has no phrases.
    bool start(const std::string& folder, std::ostream& err);

  private:
    gvm_snd_hooks saved_voice_{};
    gvm_rg_hooks saved_guidance_{};
    bool on_ = false;
};

// Puts the maneuvers (at most three, distances from the car) into slots
// 0-2 after a restart, plans each and prints the queue.  With voice_folder
// not empty the prompts are composed for text-to-speech from the voice
// pack there.  0; 1 with the reason on err.
int32_t routeplan_print_queue(std::ostream& out, gvm_app_context* ctx, const std::vector<gvm_rg_maneuver>& maneuvers,
                              const std::string& voice_folder, std::ostream& err);
