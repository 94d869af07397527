#pragma once
// The storage-card watch and the required files.
#include <cstdint>

// Above 0 while the storage card is gone: the window procedure drops every
// message.
extern int32_t gvm_hmi_input_suspend;

void gvm_hmi_card_watch_control(int start);
void gvm_hmi_on_device_change(uintptr_t wparam, intptr_t lparam);
int gvm_hmi_check_required_files();
