/*
 * Converts map points to and from 22-digit hexadecimal texts: six digits of part, then eight each
 * for x and y. Both directions XOR the coordinates with one key made from part, caller and header,
 * so decoding undoes encoding only under the same caller and header values.
 */
#include "engine/mapdb/places/command_coords.h"

#include <cstdio>
#include <cstring>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/map_keys.h"

namespace {

int32_t hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A caller of 0 means none given; the header's own value then takes its place in the key.
uint32_t key_of(const uint8_t* header, uint32_t caller, uint32_t part) {
    return gvm_mdb_coord_key(part, caller ? caller : gvm_mdb_coord_header_a(header), gvm_mdb_coord_header_b(header));
}

}  // namespace

uint32_t gvm_mdb_hex_value(const char* text, int32_t digits) {
    uint32_t v = 0;
    for (int32_t i = 0; text && i < digits && text[i]; ++i) {
        const int32_t d = hex_digit(text[i]);
        if (d >= 0) v = v << 4 | static_cast<uint32_t>(d);
    }
    return v;
}

int32_t gvm_mdb_decode_coord_text(uint32_t caller, const char* text, int32_t* x, int32_t* y) {
    gvm_mdb_state* state = gvm_mdb_current_state();
    if (!state || !text || !x || !y || std::strlen(text) < GVM_MDB_COORD_TEXT_DIGITS) return GVM_MDB_BAD_ARGUMENT;
    const uint32_t key = key_of(state->header.data(), caller, gvm_mdb_hex_value(text, 6));
    *x = static_cast<int32_t>(gvm_mdb_hex_value(text + 6, 8) ^ key);
    *y = static_cast<int32_t>(gvm_mdb_hex_value(text + 14, 8) ^ key);
    return GVM_MDB_OK;
}

void gvm_mdb_encode_coord_text(const uint8_t* header, uint32_t caller, uint32_t part, int32_t x, int32_t y,
                               char out[23]) {
    // Masked before the key is made, because decoding sees only the six digits written: part
    // 0x1234567 is both keyed and written as 234567.
    part &= 0xFFFFFFu;
    const uint32_t key = key_of(header, caller, part);
    std::snprintf(out, 23, "%06X%08X%08X", part, static_cast<uint32_t>(x) ^ key, static_cast<uint32_t>(y) ^ key);
}
