#pragma once
// What the program and a customer library (a device maker's optional
// library, stubs/customer is ours) hand each other: the procedures the
// program looks up by name, the records it passes, and the callbacks in the
// start block.  Types only: the stand-in libraries include this header and
// nothing else of the program.
//
// The records keep their fields in the order the handheld's library expects;
// on a 64-bit build every address field is a native pointer, so the fields
// after one sit further on than on the handheld (the offsets below).
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Callbacks of the start block.  The library may call them from any thread
// once CusDLL_BeforSysInit has run.

// Received NMEA bytes into the program's GPS feed.
using gvm_cus_feed_fn = void (*)(const char* data, int32_t length);
// The program's tick count in milliseconds (the virtual clock of a headless
// run): a library that replays recorded fixes paces them by it.
using gvm_cus_tick_fn = uint32_t (*)();
// The volume as the program keeps it, 0..65535.
using gvm_cus_volume_fn = uint32_t (*)();
// Each byte of a narrow text widened with its sign into buffer (at most
// characters - 1 units, terminated).  Returns buffer.
using gvm_cus_widen_fn = char16_t* (*)(const char* text, char16_t* buffer, int32_t characters);
// The low byte of each unit of a UTF-16 text into buffer (at most bytes - 1,
// terminated).
using gvm_cus_narrow_fn = void (*)(const char16_t* text, char* buffer, int32_t bytes);
// "%d%02d%02d_%02d%02d%02d.log" of the local time into a buffer of at least
// GVM_CUS_LOG_NAME_SIZE bytes.  Returns buffer.
using gvm_cus_log_name_fn = char* (*)(char* buffer);
constexpr size_t GVM_CUS_LOG_NAME_SIZE = 32;
// The GPS local time of day (UTC+8) and whether it is valid (a fix).
using gvm_cus_gps_clock_fn = void (*)(int32_t* hour, int32_t* minute, int32_t* second, int32_t* valid);
using gvm_cus_zero_fn = int32_t (*)();

// ---------------------------------------------------------------------------
// Start block, handed to CusDLL_BeforSysInit; the GPS reset block, handed to
// CusDLL_RestGPSCom, has the same layout with only the GPS port bytes and the
// baud rate filled.  Built cleared; every unnamed field is 0.

struct gvm_cus_start_block {
    void* main_window;         // the program's main window
    uint32_t zero0;            //
    int32_t config40;          // configuration field 40
    int32_t config41;          // configuration field 41
    int32_t config42;          // configuration field 42
    uint8_t zero1[8];          //
    int32_t config14;          // configuration field 14
    uint32_t zero2;            //
    int32_t config15;          // configuration field 15
    int32_t sound_variant;     // configuration field 2
    int32_t config8;           // configuration field 8
    int32_t config89;          // configuration field 89 (NMEA feed parameter)
    int32_t gps_baud;          // the GPS connection block's baud rate
    int32_t feed_mode;         // 1 when field 18 is 1, else 2 when field 17 is 1, else 0
    uint32_t zero3;            //
    int32_t* volume_word;      // the program's volume word (settings record + 128)
    uint8_t zero4[8];          //
    uint8_t gps_port[16];      // the GPS connection block's first 16 bytes: port name "COM%d:", baud
    char16_t config39[64];     // configuration field 39
    char install_folder[132];  // narrow; left empty when the folder does not fit
    char scheme_id[24];        // narrow; empty when none was found
    uint16_t config74;         // configuration field 74
    uint8_t zero5[114];        //
    gvm_cus_feed_fn feed;
    gvm_cus_tick_fn tick;
    gvm_cus_volume_fn volume;
    gvm_cus_widen_fn widen;
    gvm_cus_narrow_fn narrow;
    gvm_cus_log_name_fn log_name;
    gvm_cus_gps_clock_fn gps_clock;
    gvm_cus_zero_fn zero;
};
static_assert(offsetof(gvm_cus_start_block, config40) == 12);
static_assert(offsetof(gvm_cus_start_block, config14) == 32);
static_assert(offsetof(gvm_cus_start_block, sound_variant) == 44);
static_assert(offsetof(gvm_cus_start_block, gps_baud) == 56);
static_assert(offsetof(gvm_cus_start_block, feed_mode) == 60);
static_assert(offsetof(gvm_cus_start_block, volume_word) == 72);
static_assert(offsetof(gvm_cus_start_block, gps_port) == 88);
static_assert(offsetof(gvm_cus_start_block, config39) == 104);
static_assert(offsetof(gvm_cus_start_block, install_folder) == 232);
static_assert(offsetof(gvm_cus_start_block, scheme_id) == 364);
static_assert(offsetof(gvm_cus_start_block, config74) == 388);
static_assert(offsetof(gvm_cus_start_block, feed) == 504);
static_assert(sizeof(gvm_cus_start_block) == 568);

// The port name within gps_port: "COM1:".."COM255:", zero-terminated within
// its first 8 bytes.
constexpr size_t GVM_CUS_PORT_NAME_SIZE = 8;

// ---------------------------------------------------------------------------
// Sound request, handed to CusDLL_PlaySound: one finished WAV image.

struct gvm_cus_sound_request {
    const void* wav;    // the RIFF image
    uint32_t length;    // its bytes
    uint32_t priority;  // 1 for a prompt of priority 3000, else 0
    uint32_t reserved;  // 0
};
static_assert(offsetof(gvm_cus_sound_request, length) == 8);
static_assert(sizeof(gvm_cus_sound_request) == 24);

// Traffic notice, handed to CusDLL_HMIReserve2: {1, status} or all zero.
struct gvm_cus_traffic_notice {
    uint32_t words[6];
};
static_assert(sizeof(gvm_cus_traffic_notice) == 24);

// ---------------------------------------------------------------------------
// Scheme library "NaviSchemID.DLL": GetSchemID takes the query by value and
// answers non-zero when it wrote the scheme id into the caller's buffer.

struct gvm_cus_scheme_query {
    uint8_t zero[512];
    uint32_t one;           // 1
    uint32_t buffer_bytes;  // 128
    char16_t* buffer;       // the caller's 64-character buffer
    uint32_t buffer_chars;  // 64
};
static_assert(offsetof(gvm_cus_scheme_query, buffer) == 520);
static_assert(offsetof(gvm_cus_scheme_query, buffer_chars) == 528);
using gvm_cus_get_scheme_id_fn = int32_t (*)(gvm_cus_scheme_query query);
inline constexpr const char* GVM_CUS_SCHEME_LIBRARY = "NaviSchemID.DLL";
inline constexpr const char* GVM_CUS_SCHEME_PROCEDURE = "GetSchemID";

// ---------------------------------------------------------------------------
// The procedures, in the order the program binds them.  Any may be missing.

using gvm_cus_block_fn = int32_t (*)(gvm_cus_start_block* block);  // BeforSysInit, RestGPSCom
using gvm_cus_word_fn = int32_t (*)(int32_t zero);                 // the calls with one argument 0
using gvm_cus_proc_mess_fn = int32_t (*)(uint32_t msg, uintptr_t wparam, intptr_t lparam, int32_t zero);
using gvm_cus_mode_init_fn = int32_t (*)(int32_t screen, int32_t zero);
using gvm_cus_mode_exit_fn = int32_t (*)(int32_t screen, uint32_t* start_volume, int32_t one);
using gvm_cus_set_volume_fn = int32_t (*)(uint32_t volume);
using gvm_cus_get_volume_fn = uint32_t (*)(int32_t zero);
using gvm_cus_play_sound_fn = int32_t (*)(const gvm_cus_sound_request* request);
// Seven zeros.  1 handled; 2 handled, stop trying; 3 handled, stop now;
// anything else: the program sets the clock itself.
using gvm_cus_set_sys_time_fn = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
using gvm_cus_timer_fn = int32_t (*)(uint32_t timer, intptr_t lparam, int32_t zero);
using gvm_cus_calibrate_fn = int32_t (*)(int16_t* calibration);
using gvm_cus_traffic_fn = int32_t (*)(gvm_cus_traffic_notice* notice);
// The virtual-key code of a key press in; the key code to use out.
using gvm_cus_key_fn = uint32_t (*)(uint32_t* key);
using gvm_cus_unused_fn = int32_t (*)();

constexpr int GVM_CUS_PROCEDURE_COUNT = 27;
inline constexpr const char* GVM_CUS_PROCEDURE_NAMES[GVM_CUS_PROCEDURE_COUNT] = {
    "CusDLL_BeforSysInit",     "CusDLL_AfterSysInit",     "CusDLL_RestGPSCom",
    "CusDLL_ExitNavi",         "CusDLL_StartUpGPSThread", "CusDLL_ShutDownGPSThread",
    "CusDLL_ProcMess",         "CusDLL_Mode_Init",        "CusDLL_Mode_Exit",
    "CusDLL_SetVolume",        "CusDLL_GetVolume",        "CusDLL_PlaySound",
    "CusDLL_IsPlaySound",      "CusDLL_GetPlayingStatus", "CusDLL_SetSysTime",
    "CusDLL_gvm_Timer",        "CusDLL_GVM_Quit_New",     "CusDLL_GetDLLVersion",
    "CusDLL_GetSysRomVersion", "CusDLL_SetMinimize",      "CusDLL_IfNeedExitInterfaceInMMode",
    "CusDLL_TouchCalibrate",   "CusDLL_HMIReserve1",      "CusDLL_HMIReserve2",
    "CusDLL_HMIReserve3",      "CusDLL_HMIReserve4",      "CusDLL_HMIReserve5",
};

// The screen whose entry and decline the mode hooks report.
constexpr int32_t GVM_CUS_DISCLAIMER_SCREEN = 870000;
