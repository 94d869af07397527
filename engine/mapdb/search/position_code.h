#pragma once
// The position code: nine characters that name a map position to within 100
// map units.  The first character is the quadrant (family A '1'-'4' with
// base-35 digits, family B '5'-'8' with base-34 digits, written in lower
// case); then the u and v offsets in the quadrant, four digits each, least
// significant first.  Both families are read; map points are written in
// family B.
#include <cstdint>

// The code of a position outside the coverage.
constexpr const char* GVM_SRCH_INVALID_POSITION_CODE = "100000000";
constexpr int32_t GVM_SRCH_POSITION_CODE_LENGTH = 9;

// Code units from map units and back (100 map units a unit, offset origin).
// Divisions truncate towards zero.
constexpr int32_t gvm_srch_code_unit_x(int32_t x) { return static_cast<int32_t>((int64_t{x} - 333700) / 100); }
constexpr int32_t gvm_srch_code_unit_y(int32_t y) { return static_cast<int32_t>((int64_t{y} - 237300) / 100); }

// out holds at least 10 bytes; returns out.
char* gvm_srch_map_to_position_code(int32_t x, int32_t y, char* out);
char* gvm_srch_encode_family_a(int32_t u, int32_t v, char* out);
char* gvm_srch_encode_family_b(int32_t u, int32_t v, char* out);

// 0 and the map point; -1 a text not 9 characters long; -2 a first
// character none of '1'-'8', or a family A code with a character that is not
// a letter or digit; -3 such a character in a family B code.  The outputs
// are written only on success.
int32_t gvm_srch_position_code_to_map(const char* code, int32_t* x, int32_t* y);
int32_t gvm_srch_decode_family_a(const char* code, int32_t* u, int32_t* v);
int32_t gvm_srch_decode_family_b(const char* code, int32_t* u, int32_t* v);
