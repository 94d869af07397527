#pragma once
// Program-wide state of the entry, the window procedure and start-up.
#include <cstdint>

#include "hmi/toolkit/window.h"

extern uint16_t gvm_hmi_first_paint;
extern uint16_t gvm_hmi_startup_complete;  // 1 once start-up reached the 3D set-up
extern uint32_t gvm_hmi_tick_period;       // main tick in ms: 3000, or 1000 with the fast tick
extern char gvm_hmi_install_folder[200];

constexpr uint32_t GVM_MAIN_TIMER = 10;
constexpr uint32_t GVM_APP_REQUEST = 1124;  // WM_USER + 100

// Window class and title (UTF-16, 40 characters each), defaulted by the main
// routine when the configuration leaves them empty.
char16_t* gvm_hmi_window_class();
char16_t* gvm_hmi_window_title();

// Host parameter block as the entry keeps it.
struct gvm_host_words {
    uintptr_t transform;
    uintptr_t instance;
    uintptr_t voice_a;
    uintptr_t voice_b;
    uintptr_t show_command;
};
const gvm_host_words& gvm_hmi_host_words();
void* gvm_hmi_get_instance();

// Runs the program with the platform already started (GVM_DLL_MAIN starts it).
#include <cstdint>
int gvm_hmi_dll_main(const uintptr_t* host);
int gvm_hmi_win_main(void* instance, void* second, const char* command_line, int show_command);
int gvm_hmi_create_instance_mutex();
int gvm_hmi_system_init();
// Hands the screen table and the hook records to the lower layers (done at
// the start of every run; tests that drive screens without a run call it).
void gvm_hmi_install_layer_hooks();
int gvm_hmi_wants_landscape();
int gvm_hmi_select_image_set();
int gvm_hmi_note_map_patch();
extern int gvm_hmi_map_patch_number;  // shown as "(SP%d)" by the version text
int gvm_hmi_register_draw_hook();
struct gvm_app_context;
void gvm_hmi_enter_data_subfolder(gvm_app_context* ctx, const char* sub);
void gvm_hmi_restore_data_folder(gvm_app_context* ctx);

// The window procedure and what it runs.
intptr_t gvm_hmi_window_proc(gvm_hwnd win, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t gvm_hmi_send_ui_request(uint16_t code, void* record);
void gvm_hmi_handle_ui_request(uint16_t code, void* record);
void gvm_hmi_main_tick(uint16_t timer, intptr_t lparam);
void gvm_hmi_on_copydata(uintptr_t wparam, intptr_t copydata);
void gvm_hmi_on_paint();
void gvm_hmi_shutdown();
// What WM_CLOSE does: the shutdown, the graphics shutdown, the window's end
// and the quit.
void gvm_hmi_close_main_window(gvm_hwnd win);
int gvm_hmi_map_key_code(uintptr_t vk);
int gvm_hmi_not_on_map_browse();
int gvm_hmi_not_on_track_replay();
void gvm_hmi_clear_route_highlight();
void gvm_hmi_move_window_to_config();

// Worker request record, answered on the user-interface thread.
struct gvm_worker_request {
    int32_t x;
    int32_t y;
    int32_t aux;
    int32_t result;
};
static_assert(sizeof(gvm_worker_request) == 16);
