/*
 * Checks nine-character position codes in both directions: code units to text, map coordinates to
 * text, and text back to map coordinates. Coverage runs from 2520000 to 5040000 in u and from
 * 180000 to 2700000 in v; a point outside it yields 100000000. The first character gives the
 * family and quadrant, then come four digits for u and four for v, least significant first. Fixed
 * examples pin the format before random points test the round trip.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "engine/mapdb/search/position_code.h"

namespace {

// Ten bytes hold the nine characters and the terminator. The returned text is copied into the
// string before the local buffer goes out of scope.
std::string code_a(int32_t u, int32_t v) {
    char out[10];
    return gvm_srch_encode_family_a(u, v, out);
}
std::string code_b(int32_t u, int32_t v) {
    char out[10];
    return gvm_srch_encode_family_b(u, v, out);
}

TEST(PositionCode, EncodesQuadrantsAndOffsets) {
    struct encode_case {
        const char* what;
        int32_t u, v;
        const char* a;
        const char* b;
    };
    const encode_case cases[] = {
        {"south-west corner", 2520000, 180000, "300000000", "700000000"},
        {"u below the coverage", 2519999, 180000, "100000000", "100000000"},
        {"v above the coverage", 3000000, 2700001, "100000000", "100000000"},
        // 1260000 is 29 13 20 0 in base 35 and 32 1 32 28 in base 34,
        // written least significant digit first.
        {"u = 3780000 is still west", 3780000, 180000, "30KDU0000", "7uy1y0000"},
        {"one more is east, offset 1", 3780001, 180000, "410000000", "810000000"},
        {"north-east", 3780035, 1440036, "101001100", "511002100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code_a(c.u, c.v), c.a) << c.what;
        EXPECT_EQ(code_b(c.u, c.v), c.b) << c.what;
    }
}

TEST(PositionCode, MapPointsUseFamilyB) {
    // 252333700 / 100 - 3337 = 2520000 and 18237300 / 100 - 2373 = 180000, the south-west corner
    // itself.
    char out[10];
    EXPECT_STREQ(gvm_srch_map_to_position_code(252333700, 18237300, out), "700000000");
    // The division truncates before the range test.
    EXPECT_STREQ(gvm_srch_map_to_position_code(252333600, 18237300, out), "100000000");
}

TEST(PositionCode, DecodesBothFamiliesAndRefusesBadTexts) {
    int32_t x = 0, y = 0;
    ASSERT_EQ(gvm_srch_position_code_to_map("700000000", &x, &y), 0);
    EXPECT_EQ(x, 252333700);
    EXPECT_EQ(y, 18237300);
    char code[10];
    gvm_srch_map_to_position_code(410600000, 81160000, code);
    int32_t lx = 0, ly = 0, ux = 0, uy = 0;
    // The code here is 83478pa0g: u offset 322663 gives the digits 3 4 7 8 and v offset 629227
    // gives 23 10 0 16 in base 34. Its upper-case form must still be read as family B, which the
    // leading 8 selects.
    std::string upper = code;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(gvm_srch_position_code_to_map(code, &lx, &ly), 0);
    ASSERT_EQ(gvm_srch_position_code_to_map(upper.c_str(), &ux, &uy), 0);
    EXPECT_EQ(lx, ux);
    EXPECT_EQ(ly, uy);
    // L and O in family B, O in family A read as 0.
    int32_t u1 = 0, v1 = 0, u2 = 0, v2 = 0;
    ASSERT_EQ(gvm_srch_decode_family_b("7l0o00000", &u1, &v1), 0);
    ASSERT_EQ(gvm_srch_decode_family_b("700000000", &u2, &v2), 0);
    EXPECT_EQ(u1, u2);
    ASSERT_EQ(gvm_srch_decode_family_a("3O1O0000O", &u1, &v1), 0);
    ASSERT_EQ(gvm_srch_decode_family_a("301000000", &u2, &v2), 0);
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(v1, v2);
    struct bad_case {
        const char* text;
        int32_t result;
    };
    const bad_case bad[] = {{"70000000", -1},  {"7000000000", -1}, {"900000000", -2}, {"0abcdefgh", -2},
                            {"7000-0000", -3}, {"3000 0000", -2},  {nullptr, -1}};
    // The preset 77s show that a refused text leaves both outputs untouched.
    for (const auto& b : bad) {
        x = y = 77;
        EXPECT_EQ(gvm_srch_position_code_to_map(b.text, &x, &y), b.result) << (b.text ? b.text : "null");
        EXPECT_EQ(x, 77);
        EXPECT_EQ(y, 77);
    }
}

TEST(PositionCode, RandomPointsRoundTrip) {
    std::mt19937 rng(19);
    std::uniform_int_distribution<int32_t> ux(2520000, 5040000), uy(180000, 2700000), sub(0, 99);
    for (int i = 0; i < 10000; ++i) {
        // The last two decimal digits are lost in the encoding, so a decoded point may differ by
        // up to 99 on each axis.
        const int32_t x = (ux(rng) + 3337) * 100 + sub(rng);
        const int32_t y = (uy(rng) + 2373) * 100 + sub(rng);
        char code[10];
        gvm_srch_map_to_position_code(x, y, code);
        // Family A uses 1 for its north-east quadrant too, but u offset 0 there counts as west, so
        // the refusal text never equals a real code.
        ASSERT_STRNE(code, "100000000");
        int32_t bx = 0, by = 0;
        ASSERT_EQ(gvm_srch_position_code_to_map(code, &bx, &by), 0) << code;
        EXPECT_LT(std::abs(bx - x), 100);
        EXPECT_LT(std::abs(by - y), 100);
        char again[10];
        EXPECT_STREQ(gvm_srch_map_to_position_code(bx, by, again), code);
        // Family A decodes the same position.
        char a[10];
        gvm_srch_encode_family_a(gvm_srch_code_unit_x(x), gvm_srch_code_unit_y(y), a);
        int32_t ax = 0, ay = 0;
        ASSERT_EQ(gvm_srch_position_code_to_map(a, &ax, &ay), 0);
        EXPECT_EQ(ax, bx);
        EXPECT_EQ(ay, by);
    }
}

}  // namespace
