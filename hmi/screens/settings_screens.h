#pragma once
// Services of the settings and information screens that the shell calls.
#include <cstdint>

void gvm_hmi_disclaimer_enter();
void gvm_hmi_sound_screen_set_mute(int flag);
uint16_t& gvm_hmi_gps_status_fresh();
