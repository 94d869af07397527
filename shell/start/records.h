#pragma once
// The shell's instances of the shared records (engine/base/records/app_records.h):
// the application context, the navigation state block, the settings record
// and the GPS connection block; the module state blocks and the HMI work
// buffers.  The context goes to the screens and widgets through
// gvm_hmi_set_app_context when it is made.
#include <cstdint>

#include "engine/base/records/app_records.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"

gvm_gps_connection* gvm_hmi_get_gps_connection();
uint32_t gvm_hmi_settings_size();

int gvm_hmi_alloc_app_context();
void gvm_hmi_free_module_blocks();
void gvm_hmi_alloc_work_buffers();
void gvm_hmi_free_work_buffers();
uint8_t* gvm_hmi_get_result_buffer();
void gvm_hmi_free_settings();
int gvm_hmi_store_surface_sizes();

void gvm_hmi_open_ptdata();
void gvm_hmi_close_ptdata();
int gvm_hmi_open_ptdata_package(int n);
bool gvm_hmi_ptdata_is_open();

// The HMI work buffers (their record is the screens', hmi/screens/screen_hooks.h).
const gvm_work_buffers& gvm_hmi_work_buffers();
