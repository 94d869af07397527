#pragma once
// Output of finished frames to the main window at 24 and 32 bits.
#include <cstdint>

// Bits per pixel of the display (the platform shows RGB565 frames: 16).
int gvm_hmi_window_bits_per_pixel();
// Shows a frame of B, G, R(, 0) bytes, depth 24 or 32, at the window's origin.
void gvm_hmi_window_blit(const uint8_t* bytes, int width, int height, int depth);
void gvm_hmi_screen_metrics(int* width, int* height);
