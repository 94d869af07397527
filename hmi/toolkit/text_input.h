#pragma once
// The text-input state of the current screen, as far as the shell writes it.
#include <cstdint>

struct gvm_input_event;

struct gvm_text_input_state {
    uint16_t typed_length;
    uint8_t skip_once;
};

gvm_text_input_state& gvm_hmi_text_input();
void gvm_hmi_end_text_input();
void gvm_hmi_show_input_windows();
void gvm_hmi_edit_ctlcolor(void* window, uint32_t msg, uintptr_t wparam, intptr_t lparam);
int gvm_hmi_is_multitap_key(uint16_t key);
void gvm_hmi_multitap_key(gvm_input_event* ev);
