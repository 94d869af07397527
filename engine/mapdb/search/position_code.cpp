/*
 * Converts positions to nine-character codes and back. The covered square is cut into four
 * quadrants; the first character names the quadrant and the digit family, 1 to 4 for family A in
 * base 35 and 5 to 8 for family B in base 34. Two groups of four digits follow, the offsets of u
 * and v from the quadrant's corner, lowest digit first. Encoding and decoding share the quadrant
 * table and the digit lists, so a change to either alters the meaning of existing codes.
 */
#include "engine/mapdb/search/position_code.h"

#include <cstring>

namespace {

constexpr int32_t k_min_u = 2520000;
constexpr int32_t k_max_u = 5040000;
constexpr int32_t k_min_v = 180000;
constexpr int32_t k_max_v = 2700000;
constexpr int32_t k_half = 1260000;
// Four digits are enough for a quadrant's largest offset, 1260000: 34^4 is 1336336 and 35^4 is
// 1500625.
constexpr int32_t k_digits = 4;

// Digit lists: family A has no letter O, family B neither L nor O.
constexpr char k_family_a[] = "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ";
constexpr char k_family_b[] = "0123456789ABCDEFGHIJKMNPQRSTUVWXYZ";
static_assert(sizeof k_family_a - 1 == 35 && sizeof k_family_b - 1 == 34);

struct quadrant {
    int32_t u0, v0;
};
// Quadrants 1 (north-east) to 4 (south-east).
constexpr quadrant k_quadrants[4] = {{3780000, 1440000}, {2520000, 1440000}, {2520000, 180000}, {3780000, 180000}};

char* write_invalid(char* out) {
    std::memcpy(out, GVM_SRCH_INVALID_POSITION_CODE, GVM_SRCH_POSITION_CODE_LENGTH + 1);
    return out;
}

// Needs room for nine characters and the terminator. In family A, u 3780037 and v 1440001 lie in
// quadrant 1 with offsets 37 and 1; 37 is 2 + 1 * 35, so the code is 121001000.
char* encode(int32_t u, int32_t v, const char* digits, int32_t base, char first_digit, char* out) {
    if (!out) return out;
    if (u < k_min_u || u > k_max_u || v < k_min_v || v > k_max_v) return write_invalid(out);
    // A point on the middle line counts as west or south, so its offset is the full 1260000 rather
    // than 0 in the next quadrant.
    const bool west = u - k_min_u <= k_half;
    const bool south = v - k_min_v <= k_half;
    const int32_t q = west ? (south ? 2 : 1) : (south ? 3 : 0);
    out[0] = static_cast<char>(first_digit + q);
    int32_t offsets[2] = {u - k_quadrants[q].u0, v - k_quadrants[q].v0};
    char* p = out + 1;
    for (int32_t offset : offsets) {
        int32_t written = 0;
        for (; offset > 0 && written < k_digits; ++written, offset /= base) *p++ = digits[offset % base];
        for (; written < k_digits; ++written) *p++ = '0';
    }
    *p = 0;
    return out;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool letter_or_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// Value of a digit; a character not in the family's list counts as 0.
int32_t digit_value(const char* digits, char c) {
    const char* at = std::strchr(digits, c);
    // strchr also finds the terminator, so a zero character needs its own test to count as 0.
    return at && c ? static_cast<int32_t>(at - digits) : 0;
}

// Reverses encode: 2100 in base 35 is 2 * 1 + 1 * 35 = 37, added to the quadrant's corner. The
// text must be upper case already, as the lists are.
void decode_digits(const char* text, const char* digits, int32_t base, int32_t quadrant_index, int32_t* u, int32_t* v) {
    int32_t sums[2] = {0, 0};
    for (int32_t half = 0; half < 2; ++half) {
        int32_t weight = 1;
        for (int32_t k = 0; k < k_digits; ++k, weight *= base)
            sums[half] += digit_value(digits, text[1 + half * k_digits + k]) * weight;
    }
    *u = sums[0] + k_quadrants[quadrant_index].u0;
    *v = sums[1] + k_quadrants[quadrant_index].v0;
}

bool nine_long(const char* code) { return code && std::strlen(code) == GVM_SRCH_POSITION_CODE_LENGTH; }

}  // namespace

char* gvm_srch_encode_family_a(int32_t u, int32_t v, char* out) { return encode(u, v, k_family_a, 35, '1', out); }

char* gvm_srch_encode_family_b(int32_t u, int32_t v, char* out) {
    if (!encode(u, v, k_family_b, 34, '5', out)) return out;
    for (char* p = out; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
    return out;
}

char* gvm_srch_map_to_position_code(int32_t x, int32_t y, char* out) {
    return gvm_srch_encode_family_b(gvm_srch_code_unit_x(x), gvm_srch_code_unit_y(y), out);
}

// Returns -1 for a null code or a wrong length and -2 for a bad character; u and v, which may be
// null, are written only on success.
int32_t gvm_srch_decode_family_a(const char* code, int32_t* u, int32_t* v) {
    if (!nine_long(code)) return -1;
    if (code[0] < '1' || code[0] > '4') return -2;
    char text[GVM_SRCH_POSITION_CODE_LENGTH + 1];
    for (int32_t i = 0; i <= GVM_SRCH_POSITION_CODE_LENGTH; ++i) text[i] = upper(code[i]);
    for (int32_t i = 0; i < GVM_SRCH_POSITION_CODE_LENGTH; ++i) {
        if (!letter_or_digit(text[i])) return -2;
        // Family A has no O, so one typed for a zero is read as zero.
        if (text[i] == 'O') text[i] = '0';
    }
    int32_t du = 0, dv = 0;
    decode_digits(text, k_family_a, 35, code[0] - '1', &du, &dv);
    if (u) *u = du;
    if (v) *v = dv;
    return 0;
}

// Unlike family A, a bad character after the first gives -3. L and O pass the check and count as 0
// through digit_value.
int32_t gvm_srch_decode_family_b(const char* code, int32_t* u, int32_t* v) {
    if (!nine_long(code)) return -1;
    if (code[0] < '5' || code[0] > '8') return -2;
    char text[GVM_SRCH_POSITION_CODE_LENGTH + 1];
    for (int32_t i = 0; i <= GVM_SRCH_POSITION_CODE_LENGTH; ++i) text[i] = upper(code[i]);
    for (int32_t i = 0; i < GVM_SRCH_POSITION_CODE_LENGTH; ++i)
        if (!letter_or_digit(text[i])) return -3;
    int32_t du = 0, dv = 0;
    decode_digits(text, k_family_b, 34, code[0] - '5', &du, &dv);
    if (u) *u = du;
    if (v) *v = dv;
    return 0;
}

int32_t gvm_srch_position_code_to_map(const char* code, int32_t* x, int32_t* y) {
    if (!nine_long(code)) return -1;
    int32_t u = 0, v = 0;
    // Anything but 1 to 4 goes to family B, which itself refuses a first character outside 5 to 8.
    const int32_t r = code[0] >= '1' && code[0] <= '4' ? gvm_srch_decode_family_a(code, &u, &v)
                                                       : gvm_srch_decode_family_b(code, &u, &v);
    if (r != 0) return r;
    // One code unit is 100 map units, after a fixed shift: u 3780037 gives x 378337400.
    if (x) *x = (u + 3337) * 100;
    if (y) *y = (v + 2373) * 100;
    return 0;
}
