#pragma once
// The customer library: a device maker's optional library, found by name at
// start-up, that reads the GPS receiver, plays the prompts, keeps the volume
// and the clock, and gets hooks before and after initialisation, on every
// window message, on the main tick and at exit.  Every call is skipped when
// the library or the procedure is missing.  All calls are made on the
// user-interface thread; the library's own threads only use the callbacks
// of the start block (customer_abi.h).
#include <cstddef>
#include <cstdint>

#include "device/customer/customer_abi.h"
#include "engine/base/records/app_records.h"

struct plat_window;
struct plat_library;

// The bound procedures, in table order (null: missing).
struct gvm_customer_procs {
    gvm_cus_block_fn before_sys_init = nullptr;
    gvm_cus_word_fn after_sys_init = nullptr;
    gvm_cus_block_fn rest_gps_com = nullptr;
    gvm_cus_word_fn exit_navi = nullptr;
    gvm_cus_word_fn startup_gps_thread = nullptr;
    gvm_cus_word_fn shutdown_gps_thread = nullptr;
    gvm_cus_proc_mess_fn proc_mess = nullptr;
    gvm_cus_mode_init_fn mode_init = nullptr;
    gvm_cus_mode_exit_fn mode_exit = nullptr;
    gvm_cus_set_volume_fn set_volume = nullptr;
    gvm_cus_get_volume_fn get_volume = nullptr;
    gvm_cus_play_sound_fn play_sound = nullptr;
    gvm_cus_unused_fn is_play_sound = nullptr;
    gvm_cus_word_fn get_playing_status = nullptr;
    gvm_cus_set_sys_time_fn set_sys_time = nullptr;
    gvm_cus_timer_fn gvm_timer = nullptr;
    gvm_cus_word_fn quit_new = nullptr;
    gvm_cus_unused_fn get_dll_version = nullptr;
    gvm_cus_unused_fn get_sys_rom_version = nullptr;
    gvm_cus_word_fn set_minimize = nullptr;
    gvm_cus_word_fn if_need_exit_interface = nullptr;
    gvm_cus_calibrate_fn touch_calibrate = nullptr;
    gvm_cus_unused_fn hmi_reserve1 = nullptr;
    gvm_cus_traffic_fn hmi_reserve2 = nullptr;
    gvm_cus_key_fn hmi_reserve3 = nullptr;
    gvm_cus_unused_fn hmi_reserve4 = nullptr;
    gvm_cus_unused_fn hmi_reserve5 = nullptr;
};

// The bound procedures (all null while no library is bound).
gvm_customer_procs& gvm_hmi_customer();

// What the adapter takes from the configuration and the shell's records.
// The shell hands it over once the configuration is applied; the adapter
// never reads the layers above it.
struct gvm_customer_setup {
    int32_t device_behaviour = 0;  // configuration field 1 (V)
    int32_t sound_variant = 0;     // field 2: 3 keeps the volume in the program, 2 restores it at exit
    int32_t config8 = 0;
    int32_t config14 = 0;
    int32_t config15 = 0;
    int32_t config40 = 0;
    int32_t config41 = 0;
    int32_t config42 = 0;
    int32_t config89 = 0;
    int32_t feed_mode = 0;  // from fields 18 and 17
    uint16_t config74 = 0;
    char16_t config39[64] = {};
    const char* install_folder = nullptr;     // the shell's buffer (filled during start-up)
    int32_t* volume_word = nullptr;           // settings record + 128
    const gvm_gps_connection* gps = nullptr;  // its first 16 bytes go out
    gvm_cus_widen_fn widen = nullptr;         // the shell's string helpers
    gvm_cus_narrow_fn narrow = nullptr;
};
void gvm_hmi_set_customer_setup(const gvm_customer_setup& setup);
const gvm_customer_setup& gvm_hmi_customer_setup();

// The volume the library reported at start-up; the exit of sound variant 2
// and the disclaimer's decline hand it back.
extern uint32_t gvm_hmi_device_volume;

// Finding the library.
// The resolution id of the library name from the screen size, larger side
// first: 320x240 1, 400x234 2, 480x234 3, 640x480 4, 800x480 5, 480x272 6,
// 400x240 7, 292x240 8, 480x240 11; any other size 1.
int gvm_hmi_resolution_id_from_screen();
// A scheme id names a library file: 1 to 23 letters, digits or underscores
// (what the start block's scheme id holds); a longer one is refused with its
// reason on stderr.
constexpr size_t GVM_SCHEME_ID_MAX = sizeof(gvm_cus_start_block::scheme_id) - 1;
bool gvm_hmi_scheme_id_ok(const char16_t* id);
// The scheme id of the first line of "\WINDOWS\SYSINFO.TXT" ("SID = 12"):
// `text` holds the file's first bytes.  1 with the id (at most 63 units)
// when the key is "SID" and the value is a usable scheme id, else 0.
int gvm_hmi_parse_sysinfo(const char* text, size_t size, char16_t id[64]);
int gvm_hmi_read_sysinfo(char16_t id[64]);
// The scheme library's answer; 1 with the id, the library kept loaded.
int gvm_hmi_scheme_id_from_library(char16_t id[64]);
// Looks for the library in the order the device makers rely on: the scheme
// library's id, the system information file's id ("N%d%sSCH.DLL" of the
// resolution id and the scheme id), then the program's own name with
// "SCH.DLL" ("\Storage Card\navi.exe" gives "naviSCH.DLL").  Libraries load
// from the program folder only.  Null when there is none.
plat_library* gvm_hmi_load_customer_library();
// The narrow scheme id kept by the last load ("" when none was found).
const char* gvm_hmi_customer_scheme_id();
int gvm_hmi_bind_customer_library();
// Frees the library and the scheme library and clears the table.
int gvm_hmi_unload_customer_library();
void gvm_hmi_release_scheme_library();

// Start-up and the GPS port.
void gvm_hmi_build_start_block(gvm_cus_start_block* block);
void gvm_hmi_build_gps_reset_block(gvm_cus_start_block* block);
void gvm_hmi_customer_before_init();
void gvm_hmi_customer_after_init();
void gvm_hmi_cus_reset_gps_com();

// The start-up disclaimer: its entry, and its decline (the device volume at
// start goes back).
void gvm_hmi_customer_mode_init(int32_t screen, int32_t arg);
void gvm_hmi_customer_mode_exit(int32_t screen);

// Volume 0..65535 (outside that 65535).
void gvm_hmi_set_volume(int32_t volume);
uint32_t gvm_hmi_get_volume();

// Device variant: (field 1 / 10000) mod 100.
int gvm_hmi_device_variant();
// The exit sequence of the device variant, ending in WM_CLOSE to `win`;
// returns what the send returned.  User-interface thread.
intptr_t gvm_hmi_device_exit(plat_window* win);
// Plays "empty.wav" of the install folder.
void gvm_hmi_play_empty_sound();
// Message 2128 and the registered message that tell the device's own shell
// that the program has ended.
constexpr uint32_t GVM_EXIT_BROADCAST = 2128;
inline constexpr const char* GVM_EXIT_MESSAGE_NAME = "CAR_NAVI_REQ_SHELL_EXIT_SUCCESS";
