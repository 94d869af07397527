#pragma once
// navi-route --queue: maneuvers put into the guidance slots and their
// announcements planned, the queue printed entry by entry with the phrases
// each stage speaks.
#include <ostream>
#include <string>
#include <vector>

#include "engine/nav/guidance/guidance_state.h"

struct gvm_app_context;

// Puts the maneuvers (at most three, distances from the car) into slots
// 0-2 after a restart, plans each and prints the queue.  With voice_folder
// not empty the prompts are composed for text-to-speech from the voice
// pack there.  0; 1 with the reason on err.
int32_t routeplan_print_queue(std::ostream& out, gvm_app_context* ctx, const std::vector<gvm_rg_maneuver>& maneuvers,
                              const std::string& voice_folder, std::ostream& err);
