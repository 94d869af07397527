#pragma once
// Device services that the shell calls: the position-fix handler, voice
// output and text-to-speech, and traffic.
#include <cstdint>

#include "device/traffic/traffic_overlay.h"
#include "device/voice/voice_output.h"

struct gvm_app_context;

// The per-fix work on the user-interface thread (WM_COMMAND 777).
void gvm_gps_on_fix();

// The announcements (voice output and text-to-speech: voice_output.h).
extern uint16_t gvm_snd_guidance_hold;  // guidance announcement hold flag
void gvm_snd_play_startup_prompt();
void gvm_snd_announce_traffic_status(int status);
int gvm_snd_build_camera_alert(void* prompt, int kind, int value);

// Traffic.  The traffic service record that the shell keeps beside the
// application context and stores in the traffic state file.
constexpr uint32_t GVM_TRAFFIC_SERVICE_SIZE = 18424;
void gvm_tmc_age_tick(int extra_seconds);
int gvm_tmc_get_state();
void gvm_tmc_notify_customer_tick();
void gvm_tmc_clear_events();
// Copies the traffic display option into the engine context and the traffic
// layer block; called before every save of the main parameter file.
void gvm_tmc_apply_display_mode();
