/*
 * Pins down vector and matrix results in 16.16 fixed point, where k_one stands for 1.0. The
 * fixture binds a float unit factor before each test and unbinds it afterwards; length and
 * normalisation depend on that binding, and without it one returns 0 and the other leaves its
 * vector alone. Expected values are mostly exact integers, so a change in truncation shows up as a
 * difference of a single unit.
 */
#include "engine/base/geometry/fixed_point3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int32_t k_one = 65536;

class FixedPoint3d : public ::testing::Test {
  protected:
    void SetUp() override { gvm_geo_fx_bind_unit_factor(&unit_); }
    void TearDown() override { gvm_geo_fx_bind_unit_factor(nullptr); }
    float unit_ = 1.0f / 65536.0f;  // what the 3D set-up stores
};

TEST_F(FixedPoint3d, CrossProduct) {
    gvm_fx_vec3 c{};
    gvm_geo_fx_cross({k_one, 0, 0}, {0, k_one, 0}, &c);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.z, k_one);
    gvm_geo_fx_cross({0, k_one, 0}, {k_one, 0, 0}, &c);
    EXPECT_EQ(c.z, -k_one);
    // In whole units x = 3*7 - 4*6 = -3, y = 4*5 - 2*7 = 6 and z = 2*6 - 3*5 = -3.
    gvm_geo_fx_cross({2 * k_one, 3 * k_one, 4 * k_one}, {5 * k_one, 6 * k_one, 7 * k_one}, &c);
    EXPECT_EQ(c.x, -3 * k_one);
    EXPECT_EQ(c.y, 6 * k_one);
    EXPECT_EQ(c.z, -3 * k_one);
}

TEST_F(FixedPoint3d, LengthAndNormalisation) {
    EXPECT_EQ(gvm_geo_fx_length({3 * k_one, 4 * k_one, 0}), 5 * k_one);
    EXPECT_EQ(gvm_geo_fx_length({0, 0, 0}), 0);

    struct Case {
        gvm_fx_vec3 in, out;
    } cases[] = {
        {{0, 0, 0}, {k_one, 0, 0}},  // the only vector below the threshold
        {{2 * k_one, 0, 0}, {k_one, 0, 0}}, {{0, -3 * k_one, 0}, {0, -65535, 0}},  // the reciprocal 1/3 is truncated
        {{1, 0, 0}, {k_one, 0, 0}},  // one unit: the reciprocal needs more than 32 bits
        {{0, 0, 2}, {0, 0, k_one}},
    };
    // One third in 16.16 is 21845, and 3 * 21845 = 65535, hence the missing unit in the third
    // case.
    for (const auto& c : cases) {
        gvm_fx_vec3 v = c.in;
        gvm_geo_fx_normalize(&v);
        EXPECT_EQ(v.x, c.out.x);
        EXPECT_EQ(v.y, c.out.y);
        EXPECT_EQ(v.z, c.out.z);
    }
    // The length is 13. With 65536 / 13 cut to 5041, z becomes 60492 against the exact 60494.8,
    // which the tolerance of 4 allows.
    gvm_fx_vec3 v{3 * k_one, 4 * k_one, 12 * k_one};
    gvm_geo_fx_normalize(&v);
    EXPECT_NEAR(v.x, 3.0 / 13 * k_one, 4);
    EXPECT_NEAR(v.y, 4.0 / 13 * k_one, 4);
    EXPECT_NEAR(v.z, 12.0 / 13 * k_one, 4);
}

TEST_F(FixedPoint3d, NothingWithoutThe3dState) {
    gvm_geo_fx_bind_unit_factor(nullptr);
    EXPECT_EQ(gvm_geo_fx_length({3 * k_one, 4 * k_one, 0}), 0);
    gvm_fx_vec3 v{2 * k_one, 0, 0};
    gvm_geo_fx_normalize(&v);
    EXPECT_EQ(v.x, 2 * k_one);
}

TEST_F(FixedPoint3d, MatrixTimesVector) {
    gvm_fx_mat4 identity{};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = k_one;
    const gvm_fx_vec4 v{123456, -7, 3 * k_one, k_one};
    gvm_fx_vec4 out{};
    gvm_geo_fx_mat4_mul_vec4(identity, v, &out);
    EXPECT_EQ(out.x, v.x);
    EXPECT_EQ(out.y, v.y);
    EXPECT_EQ(out.z, v.z);
    EXPECT_EQ(out.w, v.w);
    // Translation by (10, 20, 30) sits in column 3 (entries 12, 13, 14).
    gvm_fx_mat4 t = identity;
    t.m[12] = 10 * k_one;
    t.m[13] = 20 * k_one;
    t.m[14] = 30 * k_one;
    // The point's w of k_one brings the translation in: x = 1 + 10 = 11. With w = 0 column 3 would
    // add nothing.
    gvm_geo_fx_mat4_mul_vec4(t, {k_one, 2 * k_one, 3 * k_one, k_one}, &out);
    EXPECT_EQ(out.x, 11 * k_one);
    EXPECT_EQ(out.y, 22 * k_one);
    EXPECT_EQ(out.z, 33 * k_one);
    EXPECT_EQ(out.w, k_one);
}

}  // namespace
