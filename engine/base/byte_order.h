#pragma once
// Byte order.  Every stored record of the program is little-endian; its
// fields are read and written through the one set of helpers below, at any
// alignment, whatever the host's own order.  The swaps serve the readers'
// conversion paths for data flagged as big-endian; the target is
// little-endian, so those paths stay idle.
#include <cstdint>

constexpr uint16_t gvm_get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
constexpr int16_t gvm_get_i16(const uint8_t* p) { return static_cast<int16_t>(gvm_get_u16(p)); }
constexpr uint32_t gvm_get_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
constexpr int32_t gvm_get_i32(const uint8_t* p) { return static_cast<int32_t>(gvm_get_u32(p)); }
constexpr void gvm_put_u16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void gvm_put_u32(uint8_t* p, uint32_t v) {
    gvm_put_u16(p, v & 0xFFFF);
    gvm_put_u16(p + 2, v >> 16);
}

int32_t gvm_sys_is_little_endian();
void gvm_sys_swap16(void* p);
void gvm_sys_swap32(void* p);
