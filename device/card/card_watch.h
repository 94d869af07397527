#pragma once
// The storage card: the required files start-up checks, and the watch for
// the card's removal.  While the card is gone the input-suspend counter is
// above 0 and the user interface is frozen; by device variant the program
// then waits for the card to come back, tells the user and ends, or tells
// the device's own shell that it has ended.
//
// Threads: the watch thread (card-watch mode 2) only raises the counter and
// hands the removal to the user-interface thread (GVM_WM_CARD_REMOVED, which
// the window procedure takes before it tests the counter); every other step
// of the handling, files and speech included, runs on the user-interface
// thread.  Nothing ends the process from a thread: an ending program saves
// what it can still reach and leaves its message loop.
#include <atomic>
#include <cstdint>

#include "platform/platform.h"

struct gvm_app_context;

// Above 0 while the storage card is gone: the window procedure drops every
// message and bitmap drawing does nothing.
extern std::atomic<int16_t> gvm_hmi_input_suspend;

// The hand-over of a removal noticed by the watch thread.
constexpr uint32_t GVM_WM_CARD_REMOVED = PLAT_WM_USER + 2002;

// What the handling asks of the layers above, installed by the shell at the
// start of every run (null: nothing to do).
struct gvm_card_watch_hooks {
    void (*close_bitmap_file)() = nullptr;  // the resource pack's second bitmap file
    void (*close_params)() = nullptr;       // all parameter files (they reopen on the next save)
    // Ending after a removal: save what is still reachable (never on a
    // removed card), then leave the message loop so that the release order
    // runs and writes nothing.
    void (*end_program)() = nullptr;
};
void gvm_hmi_set_card_watch_hooks(const gvm_card_watch_hooks& hooks);

// The device behaviour value V (configuration field 1) and the folders the
// checks look in, handed over by the shell once the configuration is
// applied; also clears the counter and the guard for the run.
struct gvm_card_watch_setup {
    int32_t behaviour = 0;
    const char* install_folder = nullptr;      // the shell's buffer
    const gvm_app_context* context = nullptr;  // its data folder and screen size
};
void gvm_hmi_set_card_watch_setup(const gvm_card_watch_setup& setup);

// The parts of V: units digit the message style, tens digit the seconds to
// wait for the card, card-watch mode (V / 1000) mod 10; V = -1 switches the
// watch off.
int gvm_hmi_card_watch_mode();

// Required files and folders.  The resolution folder is "%s\RES_%dx%d_H"
// of the install folder and the screen size, larger side first.
inline constexpr const char* GVM_RESOLUTION_FOLDER_FORMAT = "RES_%dx%d_H";
// 1 when every required file and folder is there, else 0 after the message
// of the first one missing.
int gvm_hmi_check_required_files();
// 1 when folder\name exists (kind 1 a file, 0 a folder, 2 a library of the
// program folder); else a message naming it and 0.
constexpr int GVM_PATH_FOLDER = 0;
constexpr int GVM_PATH_FILE = 1;
constexpr int GVM_PATH_LIBRARY = 2;
int gvm_hmi_check_path(const char* folder, const char* name, int kind);
// The map test file "NAVIMAP.BRV" of the data folder.
int gvm_hmi_map_file_present();

// The watch.
void gvm_hmi_card_watch_control(int start);
// WM_DEVICECHANGE.
void gvm_hmi_on_device_change(uintptr_t wparam, intptr_t lparam);
// The hand-over message; 1 when it was one (the window procedure returns).
int gvm_hmi_card_watch_message(uint32_t msg, uintptr_t wparam, intptr_t lparam);

// The handling, on the user-interface thread.
void gvm_hmi_card_removed();
void gvm_hmi_card_removal_steps();
void gvm_hmi_card_wait_and_exit();
void gvm_hmi_card_removed_exit();
// 1 while a removal is being handled.
uint32_t gvm_hmi_card_guard();
