// File reads and writes in pieces of 4096 bytes above 51200 bytes.
#include <cstdio>

#include "hmi/toolkit/sys_wrappers.h"

// Wraps C file calls with a test for a null file: reads and writes then return 0 items and a seek
// returns -1. The piecewise helper hands each lambda a byte offset, an item size and a count, and
// the lambda adds the offset to the buffer's start.
size_t gvm_hmi_fread(void* buffer, size_t item_size, size_t count, FILE* file) {
    auto* base = static_cast<uint8_t*>(buffer);
    if (!file) return 0;
    return gvm_hmi_piecewise(item_size, count,
                             [&](int32_t off, size_t size, size_t n) { return std::fread(base + off, size, n, file); });
}

size_t gvm_hmi_fwrite(const void* buffer, size_t item_size, size_t count, FILE* file) {
    auto* base = static_cast<const uint8_t*>(buffer);
    if (!file) return 0;
    return gvm_hmi_piecewise(
        item_size, count, [&](int32_t off, size_t size, size_t n) { return std::fwrite(base + off, size, n, file); });
}

int gvm_hmi_fseek(FILE* file, long offset, int origin) { return file ? std::fseek(file, offset, origin) : -1; }

int gvm_hmi_fclose(FILE* file) {
    if (file) std::fclose(file);
    return -1;
}
