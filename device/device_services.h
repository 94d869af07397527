#pragma once
// Device services that the shell calls: the position-fix handler, voice
// output and text-to-speech, and traffic.
#include <cstdint>

#include "device/fix/fix_handling.h"  // the per-fix work (WM_COMMAND 777), track recording
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_overlay.h"
#include "device/voice/voice_output.h"
#include "engine/base/records/prompt_item.h"
#include "engine/mapdb/places/point_objects.h"

struct gvm_app_context;


// The announcements (voice output and text-to-speech: voice_output.h).
extern uint16_t gvm_snd_guidance_hold;  // guidance announcement hold flag
void gvm_snd_play_startup_prompt();
void gvm_snd_announce_traffic_status(int status);
// The prompt of the camera or facility ahead (guidance option 301): the
// camera record at an alert stage (1 final, 0 earlier, 2 late) into at most
// capacity items; the item count.
int32_t gvm_snd_build_camera_alert(const gvm_point_object* camera, int32_t stage, gvm_prompt_item* items,
                                   int32_t capacity);

// Traffic (traffic/traffic_download.h).  The traffic zone table that the
// shell keeps beside the application context and stores in the traffic
// state file.
constexpr uint32_t GVM_TRAFFIC_SERVICE_SIZE = GVM_TMC_ZONE_TABLE_SIZE;
