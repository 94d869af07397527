#pragma once
// Drawing operations shared by many screens (into the screen surface slot,
// sizes and images from the layout values).
#include <cstdint>

void gvm_hmi_draw_body_background();
// The body background over the whole screen, for a screen without a title
// bar (the surface cleared, then the background and its top rows again in
// the title bar's band); on a full repaint only.
void gvm_hmi_draw_untitled_background();
void gvm_hmi_draw_title_bar(uint32_t image, int surface);
void gvm_hmi_draw_bottom_bar();
void gvm_hmi_draw_bottom_hint(const char16_t* text);
int gvm_hmi_draw_maneuver_flag(int surface, int x, int y, int kind);
