#pragma once
// Thin wrappers over the platform for the screens and the shell: files (large transfers in
// pieces), folders, sleeping, message boxes, the foreground test and the
// input poll of press-and-hold loops.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/base/sys_port.h"
#include "hmi/toolkit/screens/window.h"

// Files.  Paths are the program's own ("\" separators, narrow GBK).
FILE* gvm_hmi_fopen(const char* path, const char* mode);
int gvm_hmi_fseek(FILE* file, long offset, int origin);
size_t gvm_hmi_fread(void* buffer, size_t item_size, size_t count, FILE* file);
size_t gvm_hmi_fwrite(const void* buffer, size_t item_size, size_t count, FILE* file);
int gvm_hmi_fclose(FILE* file);
int gvm_hmi_create_directory(const char* path);
int gvm_hmi_delete_file(const char* path);
const char* gvm_hmi_get_program_folder();

// Transfers above this size go in pieces of GVM_FILE_PIECE bytes.
constexpr int32_t GVM_FILE_WHOLE_LIMIT = 51200;
constexpr int32_t GVM_FILE_PIECE = 4096;

// Large transfers are split so that each file-system call stays small on the
// storage-card driver.  piece(offset, size, n) moves n items of size bytes
// at byte offset and returns the items moved.  The total is taken as a
// signed 32-bit count, as the stored formats size their records; a total
// that does not fit is refused.  Returns count, or 0 when a piece failed.
template <typename Piece>
size_t gvm_hmi_piecewise(size_t item_size, size_t count, Piece piece) {
    unsigned long long total_u = static_cast<unsigned long long>(item_size) * count;
    if ((item_size != 0 && total_u / item_size != count) || total_u > 0x7FFFFFFFull) return 0;
    auto total = static_cast<int32_t>(total_u);
    if (total < GVM_FILE_WHOLE_LIMIT + 1) return piece(0, item_size, count);
    int32_t offset = 0;
    for (; offset < total - GVM_FILE_PIECE; offset += GVM_FILE_PIECE)
        if (piece(offset, GVM_FILE_PIECE, 1) != 1) return 0;
    return piece(offset, static_cast<size_t>(total - offset), 1) == 1 ? count : 0;
}

void gvm_hmi_sleep(uint32_t ms);
int gvm_hmi_message_box(gvm_hwnd owner, const char16_t* text, const char16_t* caption, uint32_t style);
gvm_hwnd gvm_hmi_foreground_window();
int gvm_hmi_is_foreground();

// Input: the global input event of the window procedure, and the poll.
struct gvm_input_event {
    uint16_t type;  // GVM_INPUT_*
    uint16_t key;   // key index 0..62, 0xFFFF none
    int16_t x;
    int16_t y;
};
static_assert(sizeof(gvm_input_event) == 8);
constexpr uint16_t GVM_INPUT_KEY = 0;
constexpr uint16_t GVM_INPUT_PEN_DOWN = 1;
constexpr uint16_t GVM_INPUT_PEN_UP = 2;
constexpr uint16_t GVM_INPUT_PEN_MOVE = 3;
constexpr uint16_t GVM_INPUT_NONE = 0xFFFF;
constexpr uint16_t GVM_KEY_NONE = 0xFFFF;

using gvm_polled_event = gvm_sys_polled_event;
static_assert(sizeof(gvm_polled_event) == 8);

gvm_input_event* gvm_hmi_get_input_event();
int gvm_hmi_poll_input(gvm_polled_event* ev);
// 1 when the program was asked to quit (a close or quit message waits, or
// the main window is gone): press-and-hold loops end on it.
int gvm_hmi_quit_requested();
