#pragma once
// Drawing operations shared by many screens (into the screen surface slot,
// sizes and images from the layout values).
#include <cstdint>

void gvm_hmi_draw_body_background();
void gvm_hmi_draw_title_bar(uint32_t image, int surface);
void gvm_hmi_draw_bottom_bar();
void gvm_hmi_draw_bottom_hint(const char16_t* text);
int gvm_hmi_draw_maneuver_flag(int surface, int x, int y, int kind);
