#pragma once
// The position texts of external navigation commands (22 hexadecimal
// digits, map_keys.h) and the hexadecimal reading they use.
#include <cstdint>

// The value of `digits` characters read as hexadecimal digits; other
// characters are passed over without a shift ("1g2" gives 0x12).
uint32_t gvm_mdb_hex_value(const char* text, int32_t digits);

// The map point of a position text of the open data set: 0, or 210 when
// there is no text, no data set, or fewer than 22 characters.
int32_t gvm_mdb_decode_coord_text(uint32_t caller, const char* text, int32_t* x, int32_t* y);

// The position text of a map point for a data set whose header is given
// (what a sending program writes): 22 digits and a terminator into out.
void gvm_mdb_encode_coord_text(const uint8_t* header2048, uint32_t caller, uint32_t part, int32_t x, int32_t y,
                               char out[23]);
