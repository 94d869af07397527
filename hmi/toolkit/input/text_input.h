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
// Multi-tap (multitap.cpp): 1 for the key codes 24 to 31.  For a key event
// of one of them, before it is dispatched: rewrites the event's key code
// and, for a quick repeat, dispatches an erase event first (through the
// dispatch set with gvm_hmi_set_multitap_dispatch, keypad_dictionary.h).
int gvm_hmi_is_multitap_key(uint16_t key);
void gvm_hmi_multitap_key(gvm_input_event* ev);
