#pragma once
// Device services that the shell calls: the position-fix handler, voice
// output and text-to-speech, and traffic.
#include <cstdint>

#include "device/fix/fix_handling.h"  // the per-fix work (WM_COMMAND 777), track recording
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_overlay.h"
#include "device/voice/announcements.h"
#include "device/voice/voice_output.h"
#include "engine/base/records/prompt_item.h"
#include "engine/mapdb/places/point_objects.h"

struct gvm_app_context;

// The announcements: voice/announcements.h (voice output and text-to-speech:
// voice/voice_output.h).

// Traffic (traffic/traffic_download.h).  The traffic zone table that the
// shell keeps beside the application context and stores in the traffic
// state file.
constexpr uint32_t GVM_TRAFFIC_SERVICE_SIZE = GVM_TMC_ZONE_TABLE_SIZE;
