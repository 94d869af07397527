#pragma once
// The porting layer: the engine's thin wrappers over the platform.
#include <cstdint>

// Polled input event: type 0 key, 1 pen down or moving, 2 pen up, 0xFFFF
// nothing; key index 0..62 or 0xFFFF; pen position.
struct gvm_sys_polled_event {
    uint16_t type;
    uint16_t key;
    uint16_t x;
    uint16_t y;
};

int gvm_sys_key_index(int vk);
void gvm_sys_set_key_table(const int16_t* codes);
int gvm_sys_poll_input(gvm_sys_polled_event* ev);
void gvm_sys_debug_message(const char* gbk_text);
const char* gvm_sys_get_program_folder();
