#pragma once
// The global button array and the busy indicator, as far as the shell core
// uses them.
#include <cstdint>

#pragma pack(push, 1)
struct gvm_button {
    int16_t left, top, right, bottom;
    uint8_t enabled;
    uint8_t state;          // GVM_BUTTON_*
    uint8_t reserved0[2];
    uint32_t images[4];     // normal, pressed, focused, disabled
    uint8_t reserved1[4];
    uint8_t memory_picture;
    uint8_t memory_picture2;
    uint8_t always_redraw;
    uint8_t flags;
};
#pragma pack(pop)
static_assert(sizeof(gvm_button) == 36);

constexpr uint8_t GVM_BUTTON_NORMAL = 0;
constexpr uint8_t GVM_BUTTON_PRESSED = 1;
constexpr uint8_t GVM_BUTTON_FOCUSED = 2;
constexpr uint8_t GVM_BUTTON_DISABLED = 3;
constexpr int GVM_BUTTON_COUNT = 200;

gvm_button* gvm_hmi_button(int index);
void gvm_hmi_set_first_focus(int index);
