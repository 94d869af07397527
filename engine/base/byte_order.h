#pragma once
#include <cstdint>

// Byte order helpers of the file readers.  The target is little-endian,
// so callers' swap paths stay idle; the swaps work in place on any
// alignment.
int32_t gvm_sys_is_little_endian();
void gvm_sys_swap16(void* p);
void gvm_sys_swap32(void* p);
