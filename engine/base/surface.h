#pragma once
// The drawing surfaces: five slots (slot 0 the display, slots 1..4 RGB565
// off-screen buffers) and the display set-up.
#include <cstdint>

// A rectangle of four u16, both bounds included.
struct gvm_rect16 {
    uint16_t left;
    uint16_t top;
    uint16_t right;
    uint16_t bottom;
};

void gvm_gdi_set_display(uint16_t width, uint16_t height, void* window);
void gvm_gdi_startup();
void gvm_gdi_shutdown();
void gvm_gdi_set_orientation(int landscape);
void gvm_gdi_get_surface_rect(gvm_rect16* rect, int slot);
uint16_t* gvm_gdi_get_surface_pixels(int slot);
void gvm_gdi_present_surface(int slot, int mode);
