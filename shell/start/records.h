#pragma once
// The shell's instances of the shared records (engine/base/records/app_records.h):
// the application context, the navigation state block, the settings record
// and the GPS connection block; the module state blocks and the HMI work
// buffers.  The context goes to the screens and widgets through
// gvm_hmi_set_app_context when it is made.
#include <cstdint>

#include "engine/base/records/app_records.h"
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

// The HMI work buffers, for the screens that use them.
struct gvm_work_buffers {
    uint8_t* jpeg;             // 512000
    uint8_t* tracks;           // 5 x 8044
    uint8_t* user_points;      // 2000 x 216
    uint8_t* preview_results;  // 19200
    uint8_t* districts;        // 16000
    uint8_t* categories;       // 19200
    uint8_t* result;           // 38240, two halves of 19120
    uint8_t* route_work;       // 262900
};
const gvm_work_buffers& gvm_hmi_work_buffers();
