#pragma once
// The host parameter block handed to GVM_DLL_MAIN: an array of words owned by
// the host, read once on entry.  Words are pointer-sized (on the handheld they
// were 32 bits, like its pointers).
#include <cstddef>
#include <cstdint>

#include "engine/base/records/host_transform.h"

constexpr int GVM_HOST_BLOCK_WORDS = 16;
constexpr int GVM_HOST_TRANSFORM = 0;      // gvm_host_transform_fn
constexpr int GVM_HOST_INSTANCE = 1;       // instance handle (an opaque non-zero value)
constexpr int GVM_HOST_SECOND_HANDLE = 2;  // not read
constexpr int GVM_HOST_COMMAND_LINE = 3;   // not read (the launcher's options travel in GVM_ variables)
constexpr int GVM_HOST_SHOW_COMMAND = 4;   // passed to plat_show_window
constexpr int GVM_HOST_VOICE_A = 14;       // voice buffer A, GVM_HOST_VOICE_BUFFER_SIZE bytes
constexpr int GVM_HOST_VOICE_B = 15;       // voice buffer B
constexpr size_t GVM_HOST_VOICE_BUFFER_SIZE = 0x60000;
