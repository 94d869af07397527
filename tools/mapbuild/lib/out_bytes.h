#pragma once
// A growing byte image for the index writers: room reserved at the end,
// little-endian values and texts placed at given offsets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/byte_order.h"

struct mapbuild_out_bytes {
    std::vector<uint8_t>& b;
    // n zero bytes at the end; their offset.
    size_t reserve(size_t n) {
        const size_t at = b.size();
        b.resize(at + n, 0);
        return at;
    }
    void u8(size_t at, uint32_t v) { b[at] = static_cast<uint8_t>(v); }
    void u16(size_t at, uint32_t v) { gvm_put_u16(&b[at], v); }
    void u32(size_t at, uint32_t v) { gvm_put_u32(&b[at], v); }
    // A UTF-16 text and its terminator at the end; its offset.
    size_t wide(const std::u16string& t) {
        const size_t at = reserve(2 * (t.size() + 1));
        for (size_t i = 0; i < t.size(); ++i) u16(at + 2 * i, t[i]);
        return at;
    }
    // A narrow text and its terminator at the end; its offset.
    size_t narrow(const std::string& t) {
        const size_t at = reserve(t.size() + 1);
        for (size_t i = 0; i < t.size(); ++i) b[at + i] = static_cast<uint8_t>(t[i]);
        return at;
    }
    // A UTF-16 text at an offset, cut to the given number of units.
    void text(size_t at, const std::u16string& t, size_t units) {
        for (size_t i = 0; i < t.size() && i < units; ++i) u16(at + 2 * i, t[i]);
    }
    void append(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
};
