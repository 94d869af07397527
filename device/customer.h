#pragma once
// The customer library: a device maker's optional library whose procedures
// are called where the program offers hooks; every call is skipped when the
// procedure is missing.
#include <cstdint>

struct plat_window;

struct gvm_customer_procs {
    int (*before_sys_init)(void* start_block) = nullptr;
    int (*after_sys_init)(int) = nullptr;
    int (*exit_navi)(int) = nullptr;
    int (*proc_mess)(uint32_t msg, uintptr_t wparam, intptr_t lparam, int) = nullptr;
    int (*mode_init)(int32_t screen, int) = nullptr;
    int (*set_volume)(uint32_t) = nullptr;
    uint32_t (*get_volume)(int) = nullptr;
    int (*gvm_timer)(uint32_t id, intptr_t lparam, int) = nullptr;
    int (*hmi_reserve3)(uint32_t* key) = nullptr;
    int (*startup_gps_thread)(int) = nullptr;
    int (*shutdown_gps_thread)(int) = nullptr;
};

// The bound procedures (all empty while no library is loaded).
gvm_customer_procs& gvm_hmi_customer();

void gvm_hmi_customer_before_init();
void gvm_hmi_customer_after_init();
void gvm_hmi_cus_reset_gps_com();
int gvm_hmi_unload_customer_library();
void gvm_hmi_customer_mode_init(int32_t screen, int arg);
void gvm_hmi_set_volume(int32_t volume);
uint32_t gvm_hmi_get_volume();
// Ends the program the general way: closes the main window.
intptr_t gvm_hmi_device_exit(plat_window* win);
