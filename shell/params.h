#pragma once
// Parameter and user-data files: saving by mask, loading at start-up.
#include <cstdint>

int gvm_hmi_save_params(uint32_t mask);
// The mask whose saving was deferred to the main tick, and the busy word
// that defers it.
extern uint32_t gvm_hmi_pending_save_mask;
extern uint16_t gvm_hmi_save_busy;
void gvm_hmi_param_write_test();
void gvm_hmi_load_all_params();
void gvm_hmi_close_all_params();
void gvm_hmi_default_place_names();
