#pragma once
// Program-wide state of the entry, the window procedure, start-up and the
// parameter files, and the routines of the program's top.
#include <cstdint>

#include "hmi/screens/map/demo/demo_drive.h"  // gvm_worker_request
#include "hmi/toolkit/screens/window.h"

constexpr uint32_t GVM_MAIN_TIMER = 10;
constexpr uint32_t GVM_APP_REQUEST = 1124;  // WM_USER + 100
constexpr uint32_t GVM_TICK_MS = 3000;
constexpr uint32_t GVM_FAST_TICK_MS = 1000;  // configuration field 91 = 1

// Host parameter block as the entry keeps it.
struct gvm_host_words {
    uintptr_t transform;
    uintptr_t instance;
    uintptr_t voice_a;
    uintptr_t voice_b;
    uintptr_t show_command;
};

// How far the last start got.  Each start step that takes something the
// shutdown gives back moves it on (gvm_hmi_start_reached); a start that ends
// early gives back exactly what the steps up to it took, the last first
// (gvm_hmi_release_start), so that no thread, file or block outlives it.
enum class gvm_start_step : uint8_t {
    none,
    records,       // context, module blocks, settings, bitmap buffers, configuration
    card_watch,    // the storage-card watch
    window,        // the main window
    recognizer,    // the handwriting recogniser
    graphics,      // the drawing surfaces
    backlight,     // the back-light power requirement
    work_buffers,  // the HMI work buffers
    gesture,       // the gesture recogniser
    customer,      // the customer library
    jpeg_thread,   // the JPEG decoder's events and thread
    map_buffer,    // the map-data buffer
    engine,        // the map data set and the route planner
    params,        // the parameter and user-data files
    speech,        // text-to-speech and the voice output
    skin,          // the resource pack and the skin's pictures
    running,       // start-up complete: WM_CLOSE's shutdown gives everything back
};

// The shell's mutable program-wide state, in one record.  A run starts by
// resetting what belongs to a run (gvm_hmi_win_main); tests reset the whole
// record with gvm_hmi_shell() = gvm_shell_state{}.
struct gvm_shell_state {
    gvm_host_words host{};  // as the host handed it to gvm_hmi_dll_main
    void* instance = nullptr;
    // Window class and title (UTF-16, 40 characters each), defaulted by the
    // main routine when the configuration leaves them empty.
    char16_t window_class[40] = {};
    char16_t window_title[40] = {};
    char install_folder[200] = {};  // the program folder ("\Storage Card" when unknown)
    uint16_t first_paint = 0;       // 1 once the first WM_PAINT presented the start-up frame
    uint16_t startup_complete = 0;  // 1 once start-up reached the 3D set-up
    gvm_start_step start_reached = gvm_start_step::none;
    uint32_t tick_period = GVM_TICK_MS;
    int map_patch_number = 0;  // shown as "(SP%d)" by the version text
    // Parameter saves: the mask whose saving was deferred to the main tick
    // (deferred requests combine), the busy word that defers it, and the
    // route-present flag (1 while the planner holds a route the main file
    // keeps).
    uint32_t pending_save_mask = 0;
    uint16_t save_busy = 0;
    int16_t route_present = 0;
    // After a deferred save failed: the ticks still to wait before the next
    // try, and the wait that try will set should it fail too.
    uint16_t save_retry_wait = 0;
    uint16_t save_retry_ticks = 0;
};
gvm_shell_state& gvm_hmi_shell();

// The host block as the shell reads it: GVM_HMI_HOST_WORDS words, the show
// command (handed to the main window's show) in GVM_HMI_HOST_SHOW_COMMAND.
// The hosts name every word (host/host_block.h).
constexpr int GVM_HMI_HOST_WORDS = 16;
constexpr int GVM_HMI_HOST_SHOW_COMMAND = 4;

// Runs the program with the platform already started (GVM_DLL_MAIN starts it).
int gvm_hmi_dll_main(const uintptr_t* host);
int gvm_hmi_win_main(void* instance, void* second, const char* command_line, int show_command);
int gvm_hmi_create_instance_mutex();
int gvm_hmi_system_init();
void gvm_hmi_start_reached(gvm_start_step step);
// Gives back what a start that ended early took, the last step first (a
// complete start is given back by the shutdown, which ends at none).
void gvm_hmi_release_start();
// Hands the screen table and the hook records to the lower layers (done at
// the start of every run; tests that drive screens without a run call it).
void gvm_hmi_install_layer_hooks();
int gvm_hmi_wants_landscape();
int gvm_hmi_select_image_set();
int gvm_hmi_note_map_patch();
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
void gvm_hmi_move_window_to_config();
