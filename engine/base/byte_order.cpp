/*
 * Reports the host's byte order and reverses 2 or 4 bytes in place, bytewise, so the pointer needs
 * no alignment.
 */
#include "engine/base/byte_order.h"

#include <bit>
#include <utility>

int32_t gvm_sys_is_little_endian() { return std::endian::native == std::endian::little ? 1 : 0; }

void gvm_sys_swap16(void* p) {
    auto* b = static_cast<unsigned char*>(p);
    std::swap(b[0], b[1]);
}

void gvm_sys_swap32(void* p) {
    auto* b = static_cast<unsigned char*>(p);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}
