#pragma once
// navi-route --follow --prompts: at each fix of the follow run, the camera
// ahead (its kind, limit and distance, and the camera info window of the
// speed display) and every prompt due, as the voice output would ask for
// them: the slot, the phrase ids (texts with text-to-speech) and the car's
// distance to what it announces.
#include <cstdint>
#include <ostream>
#include <string>

#include "tools/routeplan/lib/route_queue.h"

struct gvm_app_context;

// The prompts of a follow run: the tool's camera alert builder installed
// (it says the camera in words), and with voice_folder not empty the voice
// pack there for text-to-speech.  Put back when it goes.
class routeplan_prompts {
  public:
    routeplan_prompts(gvm_app_context* ctx, const std::string& voice_folder, std::ostream& err);
    ~routeplan_prompts();
    routeplan_prompts(const routeplan_prompts&) = delete;
    routeplan_prompts& operator=(const routeplan_prompts&) = delete;
    // False when the voice pack could not be read.
    bool ready() const { return ready_; }
    // The camera ahead and the prompts due at this fix.
    void print_fix(std::ostream& out);
    int32_t prompts() const { return prompts_; }

  private:
    gvm_app_context* ctx_;
    routeplan_tts_voice voice_;
    bool ready_ = true;
    intptr_t saved_alert_ = 0;
    int32_t prompts_ = 0;
};
