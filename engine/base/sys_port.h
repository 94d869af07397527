#pragma once
// The porting layer: the only way the engine reaches the machine (time,
// the program folder, sound volume, the cursor, the debug message box, the
// new-fix notification, the demonstration worker thread, input polling and
// binary files).  Everything here is a thin wrapper over platform/.
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct plat_window;

// Polled input event: type 0 key, 1 pen down or moving, 2 pen up, 0xFFFF
// nothing; key index 0..62, 0xFFFF for a key not in the table, 0 for pen
// events; pen position in window pixels (not written for key events).
struct gvm_sys_polled_event {
    uint16_t type;
    uint16_t key;
    uint16_t x;
    uint16_t y;
};
static_assert(sizeof(gvm_sys_polled_event) == 8);

constexpr uint16_t GVM_POLL_KEY = 0;
constexpr uint16_t GVM_POLL_PEN_DOWN = 1;
constexpr uint16_t GVM_POLL_PEN_UP = 2;
constexpr uint16_t GVM_POLL_NONE = 0xFFFF;
constexpr int GVM_KEY_TABLE_SIZE = 63;
// Key indexes of the built-in key table (a configuration's table keeps
// them): the backspace key, the digits 0 to 9 and the letters A to Z.  The
// on-screen keyboard and multi-tap read hardware keys by these.
constexpr int GVM_KEY_INDEX_BACKSPACE = 21;
constexpr int GVM_KEY_INDEX_DIGIT_0 = 22;   // .. 31 the digit 9
constexpr int GVM_KEY_INDEX_LETTER_A = 32;  // .. 57 the letter Z
constexpr size_t GVM_PROGRAM_FOLDER_SIZE = 200;
constexpr size_t GVM_DEBUG_TEXT_MAX = 768;
constexpr uint32_t GVM_NEW_FIX_TIMEOUT_MS = 1500;
// How long stopping the worker waits for it to leave its loop (it cannot be
// ended by force).
constexpr uint32_t GVM_WORKER_JOIN_MS = 3000;

// Time, folder, sound and cursor.
uint32_t gvm_sys_get_tick_count();
void gvm_sys_sleep(uint32_t ms);
// year, month, day of week, day, hour, minute, second, milliseconds
void gvm_sys_get_local_time(uint16_t out[8]);
// The program folder without the trailing backslash, in a static buffer
// valid until the next call.
const char* gvm_sys_get_program_folder();
// The folder part of a program file name (up to the last backslash; a name
// without one stays whole), at most 199 bytes, into out (200 bytes).
void gvm_sys_folder_of(const char* program_file, char* out);
// dst (capacity bytes) := the program folder, separator := "\" (2 bytes).
// Returns dst; a folder that does not fit leaves dst empty and returns null,
// so that no path is built on a cut folder.
char* gvm_sys_get_folder_and_separator(char* dst, size_t capacity, char* separator);
char* gvm_sys_copy_program_folder(char* dst, size_t capacity);
void gvm_sys_set_volume(uint32_t value);
uint32_t gvm_sys_get_volume();
// Plays the WAV image at `sound` without waiting.  Its length comes from its
// RIFF header, bounded by GVM_SOUND_IMAGE_MAX (the size of a voice buffer).
void gvm_sys_play_sound(const void* sound);
constexpr size_t GVM_SOUND_IMAGE_MAX = 0x60000;
void gvm_sys_show_wait_cursor();
void gvm_sys_hide_cursor();

// Memory: the shell's arena once it installs it (gvm_sys_set_allocator),
// the C heap before.
using gvm_sys_alloc_fn = void* (*)(size_t size);
using gvm_sys_free_fn = void (*)(void* block);
void gvm_sys_set_allocator(gvm_sys_alloc_fn alloc, gvm_sys_free_fn release);
void* gvm_sys_alloc(size_t size);
void gvm_sys_free(void* block);

// Messages, threads and input.
// The window polled and notified (set by the graphics start-up; null: the
// platform's main window).
void gvm_sys_set_main_window(plat_window* win);
// Shows the first 768 bytes of a GBK text in a box captioned
// "DEBUG POPUP MESSAGE".
void gvm_sys_debug_message(const char* gbk_text);
// WM_COMMAND 777 to the main window, waiting at most 1500 ms; 1 when it was
// handled, 0 otherwise.
int32_t gvm_sys_notify_new_fix();

// The worker routine of the demonstration drive and track replay (the map
// screens install it); it polls gvm_sys_worker_stop_flag().
using gvm_sys_worker_routine = uint32_t (*)();
void gvm_sys_set_worker_routine(gvm_sys_worker_routine routine);
// Keeps the two parameters, clears the first stop flag, starts the routine
// on its own thread.  Returns an opaque handle, null when it cannot start.
void* gvm_sys_start_worker_thread(uintptr_t ignored, void* param1, void* param2);
void* gvm_sys_worker_param1();
void* gvm_sys_worker_param2();
// The first stop flag (polled by the routine) and the second.
uint32_t* gvm_sys_worker_stop_flag();
uint32_t* gvm_sys_worker_stop_flag2();
// Sets a stop flag and waits (bounded) for the worker to end; the UI
// thread keeps answering the worker's requests meanwhile.
void gvm_sys_stop_worker_thread(int32_t polite);

int32_t gvm_sys_poll_input(gvm_sys_polled_event* event);
// Index of a virtual-key code in the key table (first match), -1 when absent.
int32_t gvm_sys_key_index(int32_t vk);
// Replaces the 63 entries (configuration fields 128-190); null restores the
// built-in table.
void gvm_sys_set_key_table(const int16_t* table);
const int16_t* gvm_sys_key_table();

// Files.  mode != 0: read only.  mode 0: read and write, created empty when
// missing.  *size gets the file size (0 on failure).
FILE* gvm_sys_file_open(const char* path, int32_t mode, uint32_t* size);
uint32_t gvm_sys_file_read(void* buffer, uint32_t n, FILE* file);
uint32_t gvm_sys_file_write(const void* buffer, uint32_t n, FILE* file);
int32_t gvm_sys_file_seek(FILE* file, int32_t offset);
void gvm_sys_file_close(FILE* file);

// One-call zlib inflate; zlib's result codes (0 Z_OK, -5 Z_BUF_ERROR,
// -3 Z_DATA_ERROR...).  *dst_len: room in, bytes written out.
int32_t gvm_sys_uncompress(uint8_t* dst, uint32_t* dst_len, const uint8_t* src, uint32_t src_len);
