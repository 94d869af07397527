#pragma once
// Services of the settings and information screens that the shell calls.
#include <cstdint>

void gvm_hmi_disclaimer_enter();
void gvm_hmi_sound_screen_set_mute(int flag);
uint16_t& gvm_hmi_gps_status_fresh();
// Whether the button guide page 99999908 shows its masked layout; the page
// is not built yet and sets it through the stand-in setter.
int gvm_hmi_demo_page_uses_hit_mask();
void gvm_hmi_set_demo_page_hit_mask(int on);
