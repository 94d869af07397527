// The 16.16 matrices against double-precision references: products,
// rotations, look-at and perspective, the conversions and the degenerate
// arguments that must leave a matrix alone.
#include "engine/render/3d/matrices.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

namespace {

using dmat = std::array<double, 16>;

constexpr double k_pi = 3.14159265358979323846;

// Every int32_t fits a double exactly and dividing by 65536 only changes the exponent, so the
// conversion adds no error of its own to the references.
dmat to_double(const gvm_fx_mat4& m) {
    dmat d{};
    for (int i = 0; i < 16; ++i) d[i] = m.m[i] / 65536.0;
    return d;
}

// Column-major product a x b: row i of column j sits at 4 * j + i, the layout the fixed matrices
// use. With column vectors b acts first, then a.
dmat dmul(const dmat& a, const dmat& b) {
    dmat r{};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k) r[4 * j + i] += a[4 * k + i] * b[4 * j + k];
    return r;
}

dmat didentity() {
    dmat r{};
    r[0] = r[5] = r[10] = r[15] = 1;
    return r;
}

// Largest difference in 16.16 units.
double units_apart(const gvm_fx_mat4& m, const dmat& want) {
    double worst = 0;
    // The reference is scaled but not rounded to a whole unit, so even a correctly truncated entry
    // can count as almost one unit apart. The limits in the tests allow for that.
    for (int i = 0; i < 16; ++i) worst = std::max(worst, std::fabs(m.m[i] - want[i] * 65536.0));
    return worst;
}

gvm_fx_mat4 identity() {
    gvm_fx_mat4 m{};
    gvm_3d_mat_identity(&m);
    return m;
}

// The range is in raw 16.16 units and includes both ends: 40 * 65536 gives entries from -40.0 to
// 40.0. The caller owns the generator, so its fixed seed makes a failing round repeatable.
gvm_fx_mat4 random_matrix(std::mt19937& rng, int32_t range) {
    std::uniform_int_distribution<int32_t> d(-range, range);
    gvm_fx_mat4 m{};
    for (int32_t& v : m.m) v = d(rng);
    return m;
}

// The look-at normalises through the 3D side's unit factor.
class BoundFactor : public ::testing::Test {
  protected:
    // Static, so the address handed to the binding stays valid however long it is held. TearDown
    // binds null again, which keeps this factor from leaking into tests outside the fixture.
    static constexpr float k_factor = GVM_3D_FX_UNIT;
    void SetUp() override { gvm_geo_fx_bind_unit_factor(&k_factor); }
    void TearDown() override { gvm_geo_fx_bind_unit_factor(nullptr); }
};

TEST(Matrices, EdgeCasesOfTheOperations) {
    gvm_fx_mat4 m = identity();
    // A quarter turn about +z takes x to y and y to -x: column 0 becomes (0, 1, 0) and column 1
    // (-1, 0, 0), hence 65536 at index 1 and -65536 at index 4.
    gvm_3d_mat_rotate(90.0f, 0, 0, 65536, &m);
    const int32_t want[16] = {0, 65536, 0, 0, -65536, 0, 0, 0, 0, 0, 65536, 0, 0, 0, 0, 65536};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], want[i], 2) << i;

    m = identity();
    // The odd entry makes the matrix differ from the identity. A zero axis has no direction to
    // turn about, and a rotate that reset the matrix instead of leaving it alone would lose the
    // 77.
    m.m[3] = 77;
    const gvm_fx_mat4 before = m;
    gvm_3d_mat_rotate(33.0f, 0, 0, 0, &m);
    EXPECT_EQ(0, std::memcmp(&m, &before, sizeof m));

    // Each case makes one divisor of the projection vanish: far - near is 0, the aspect is 0, or
    // the tangent of half of fovy is 0. The arrays list near, far, aspect, fovy, while the call
    // takes fovy and aspect first.
    for (const auto& [near_plane, far_plane, aspect, fovy] :
         {std::array<float, 4>{10, 10, 1, 60}, {1, 100, 0, 60}, {1, 100, 1, 0}}) {
        m = identity();
        gvm_3d_mat_perspective(&m, fovy, aspect, near_plane, far_plane);
        const gvm_fx_mat4 id = identity();
        EXPECT_EQ(0, std::memcmp(&m, &id, sizeof m)) << near_plane << " " << far_plane << " " << aspect;
    }

    m = identity();
    gvm_3d_mat_translate({65536, 131072, 196608}, &m);
    EXPECT_EQ(m.m[12], 65536);
    EXPECT_EQ(m.m[13], 131072);
    EXPECT_EQ(m.m[14], 196608);
    EXPECT_EQ(m.m[15], 65536);

    m = identity();
    gvm_3d_mat_scale({2 * 65536, 3 * 65536, 32768}, &m);
    EXPECT_EQ(m.m[0], 131072);
    EXPECT_EQ(m.m[5], 196608);
    EXPECT_EQ(m.m[10], 32768);
    EXPECT_EQ(m.m[15], 65536);

    gvm_fx_mat4 z{};
    // Filled with a nonzero value first, because a matrix that started at zero would pass even if
    // the call wrote nothing.
    std::fill(std::begin(z.m), std::end(z.m), 5);
    gvm_3d_mat_zero(&z);
    for (int32_t v : z.m) EXPECT_EQ(v, 0);
    gvm_fx_mat4 copy{};
    gvm_3d_mat_copy(m, &copy);
    EXPECT_EQ(0, std::memcmp(&m, &copy, sizeof m));
}

TEST(Matrices, FloatConversionsTruncateClampAndScale) {
    // In range the result is the value times 65536 cut toward zero: 1.5 gives 98304, and -1e-6
    // gives -0.066, which becomes 0 where a floor would give -1. From 32768 up there is no 16.16
    // value, so 1e9 stops at INT32_MAX.
    const struct {
        float in;
        int32_t out;
    } cases[] = {{1.5f, 98304},     {-1.5f, -98304},    {1e-6f, 0}, {-1e-6f, 0},           {32767.0f, 32767 * 65536},
                 {1e9f, INT32_MAX}, {-1e9f, INT32_MIN}, {NAN, 0},   {INFINITY, INT32_MAX}, {-INFINITY, INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(gvm_3d_fx_from_float(c.in), c.out) << c.in;

    gvm_fx_mat4 m{};
    // Runs from -4.0 to about 3.5 in half steps, with i extra units on top, so both signs and the
    // low fraction bits take part.
    for (int i = 0; i < 16; ++i) m.m[i] = (i - 8) * 32768 + i;
    float f[16];
    gvm_3d_mat_to_float(m, f);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(f[i], static_cast<float>(m.m[i] / 65536.0)) << i;
}

TEST(Matrices, ProductsShiftEachTermAndMatchDoubles) {
    std::mt19937 rng(53);
    for (int round = 0; round < 200; ++round) {
        // Entries of at most 40 keep each sum within 4 * 40 * 40 = 6400, well inside the 16.16
        // limit of 32768. The exact comparison with the 64-bit sum below therefore never meets a
        // wrap.
        const gvm_fx_mat4 a = random_matrix(rng, 40 * 65536);
        const gvm_fx_mat4 b = random_matrix(rng, 40 * 65536);
        gvm_fx_mat4 m = a;
        gvm_3d_mat_mul(b, &m);
        for (int j = 0; j < 4; ++j) {
            for (int r = 0; r < 4; ++r) {
                int64_t sum = 0;
                // The shift belongs to each term, not to the sum. Four terms that each lose 0.9 of
                // a unit come out 3.6 low, where one shift at the end would lose less than 1, so
                // moving it changes the expected bits.
                for (int k = 0; k < 4; ++k) sum += (static_cast<int64_t>(a.m[4 * k + r]) * b.m[4 * j + k]) >> 16;
                ASSERT_EQ(m.m[4 * j + r], sum) << round;
            }
        }
        // Each of the four terms is floored on its own: at most 4 units below.
        EXPECT_LE(units_apart(m, dmul(to_double(a), to_double(b))), 4.0) << round;
    }
    // m x m reads the old m throughout.
    gvm_fx_mat4 m = random_matrix(rng, 4 * 65536);
    // Taken before the call, since m is both factor and result and its old values are gone
    // afterwards.
    const dmat want = dmul(to_double(m), to_double(m));
    gvm_3d_mat_mul(m, &m);
    EXPECT_LE(units_apart(m, want), 4.0);
}

TEST(Matrices, SumsPastTheRangeWrapAsThe32BitCut) {
    gvm_fx_mat4 a{};
    gvm_fx_mat4 b{};
    std::fill(std::begin(a.m), std::end(a.m), INT32_MAX);
    std::fill(std::begin(b.m), std::end(b.m), INT32_MAX);
    gvm_3d_mat_mul(b, &a);
    // The square of INT32_MAX shifted by 16 is 2^46 - 65536. Four of these make 2^48 - 262144,
    // whose low 32 bits read as -262144, so every entry is expected to be -4.0 in 16.16. The
    // unsigned casts take those bits without signed overflow.
    const int64_t term = (static_cast<int64_t>(INT32_MAX) * INT32_MAX) >> 16;
    const auto want = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(term) * 4));
    for (int32_t v : a.m) EXPECT_EQ(v, want);
    gvm_fx_mat4 t{};
    std::fill(std::begin(t.m), std::end(t.m), INT32_MAX);
    gvm_3d_mat_translate({INT32_MAX, INT32_MIN, INT32_MAX}, &t);  // no overflow trap
}

// Axis and angle to a column-major matrix, each group of four values being one column. The axis is
// brought to length 1 here, so any length will do except zero, which would divide by zero.
dmat drotation(double degrees, double x, double y, double z) {
    const double l = std::sqrt(x * x + y * y + z * z);
    x /= l, y /= l, z /= l;
    const double c = std::cos(degrees * k_pi / 180), s = std::sin(degrees * k_pi / 180), t = 1 - c;
    return {x * x * t + c,
            y * x * t + z * s,
            x * z * t - y * s,
            0,
            x * y * t - z * s,
            y * y * t + c,
            y * z * t + x * s,
            0,
            x * z * t + y * s,
            y * z * t - x * s,
            z * z * t + c,
            0,
            0,
            0,
            0,
            1};
}

TEST(Matrices, RotationsMatchDoubles) {
    std::mt19937 rng(1400);
    std::uniform_real_distribution<float> angle(-720.0f, 720.0f);
    std::uniform_int_distribution<int32_t> axis(-3 * 65536, 3 * 65536);
    double worst = 0;
    for (int round = 0; round < 300; ++round) {
        const float a = angle(rng);
        const int32_t x = axis(rng), y = axis(rng), z = axis(rng);
        gvm_fx_mat4 m = identity();
        gvm_3d_mat_rotate(a, x, y, z, &m);
        worst = std::max(worst, units_apart(m, drotation(a, x, y, z)));
    }
    // The axis goes through 16.16 and every entry is two floored products:
    // a few units, never more.
    EXPECT_LE(worst, 6.0);
    // On a matrix that is not the identity: m x R.
    gvm_fx_mat4 m = identity();
    // The order of the factors shows in the translation column. In m x R it stays (10, -5, 1); in
    // R x m the 30 degree turn would move x to about 9.16, some 55000 units off and far past the
    // limit of 40.
    gvm_3d_mat_translate({10 * 65536, -5 * 65536, 65536}, &m);
    const dmat start = to_double(m);
    gvm_3d_mat_rotate(30.0f, 0, 65536, 0, &m);
    EXPECT_LE(units_apart(m, dmul(start, drotation(30, 0, 1, 0))), 40.0);
}

dmat dlook_at(std::array<double, 3> e, std::array<double, 3> c, std::array<double, 3> up) {
    auto norm = [](std::array<double, 3> v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<double, 3>{v[0] / l, v[1] / l, v[2] / l};
    };
    auto cross = [](std::array<double, 3> a, std::array<double, 3> b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    // f looks from the eye to the centre and s points to the side. Both are unit length and
    // perpendicular, so u needs no normalising. An up vector parallel to f would make s a division
    // by zero.
    const auto f = norm({c[0] - e[0], c[1] - e[1], c[2] - e[2]});
    const auto s = norm(cross(f, up));
    const auto u = cross(s, f);
    dmat l = didentity();
    for (int i = 0; i < 3; ++i) {
        // Index 4 * i + row puts s, u and -f into the rows of the rotation. The product below then
        // moves the eye to the origin before turning.
        l[4 * i] = s[i];
        l[4 * i + 1] = u[i];
        l[4 * i + 2] = -f[i];
    }
    dmat t = didentity();
    t[12] = -e[0], t[13] = -e[1], t[14] = -e[2];
    return dmul(l, t);
}

TEST_F(BoundFactor, LookAtMatchesDoubles) {
    // Eyes within a few units of the centre: the 16.16 reciprocal of the
    // distance keeps enough digits for the normalisations.
    std::mt19937 rng(4142);
    std::uniform_int_distribution<int32_t> coord(-65536, 65536);
    for (int round = 0; round < 200; ++round) {
        const std::array<int32_t, 3> e{coord(rng), coord(rng), coord(rng)};
        const std::array<int32_t, 3> c{coord(rng) / 4, coord(rng) / 4, coord(rng) / 4};
        const std::array<double, 3> de{e[0] / 65536.0, e[1] / 65536.0, e[2] / 65536.0};
        const std::array<double, 3> dc{c[0] / 65536.0, c[1] / 65536.0, c[2] / 65536.0};
        const double d = std::hypot(de[0] - dc[0], de[1] - dc[1], de[2] - dc[2]);
        // Left out are eyes too close to the centre for a precise direction, and views almost
        // along the y axis, where the cross product with the up vector (0, 1, 0) nearly vanishes.
        if (d < 0.25 || std::fabs(de[0] - dc[0]) + std::fabs(de[2] - dc[2]) < 0.1) continue;
        gvm_fx_mat4 m = identity();
        gvm_3d_mat_look_at(&m, e[0], e[1], e[2], c[0], c[1], c[2], 0, 65536, 0);
        EXPECT_LE(units_apart(m, dlook_at(de, dc, {0, 1, 0})), 6.0) << round;
    }
    // The box transition's camera, 400 units out on +z: the reciprocal of
    // 400 in 16.16 is 163 (not 163.84), so the view direction and the up
    // row come out 0.5 % short while the side row stays whole.
    gvm_fx_mat4 m = identity();
    gvm_3d_mat_look_at(&m, 0, 0, 400 * 65536, 0, 0, 0, 0, 65536, 0);
    const dmat want = dlook_at({0, 0, 400}, {0, 0, 0}, {0, 1, 0});
    EXPECT_NEAR(m.m[0], 65536, 2);
    // With that reciprocal 400 * 163 = 65200, which is 336 units short of 65536. The limit of
    // 0.006 * 65536 is about 393 units, and entry 14 gets the same share of 400.
    EXPECT_NEAR(m.m[5], 65536, 0.006 * 65536);
    EXPECT_NEAR(m.m[10], 65536, 0.006 * 65536);
    EXPECT_NEAR(m.m[14], want[14] * 65536, 0.006 * 400 * 65536);
    // The camera sits on the z axis and looks along it, so these entries are made of zero factors
    // and must be exact, with no tolerance.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13}) EXPECT_EQ(m.m[i], 0) << i;
    EXPECT_EQ(m.m[15], 65536);
}

TEST(Matrices, PerspectiveMatchesDoubles) {
    const std::array<float, 4> cases[] = {{90, 1, 20, 5000}, {35, 800.0f / 480, 1, 1000}, {60, 0.5f, 0.1f, 10}};
    for (const auto& [fovy, aspect, near_plane, far_plane] : cases) {
        gvm_fx_mat4 m = identity();
        gvm_3d_mat_perspective(&m, fovy, aspect, near_plane, far_plane);
        // Dividing by 360 rather than 180 halves the angle and turns it into radians in one step;
        // fovy 90 gives a cotangent of 1.
        const double cot = 1 / std::tan(fovy * k_pi / 360);
        dmat want{};
        want[0] = cot / aspect;
        want[5] = cot;
        // The casts keep sum and difference in double instead of float. For near 20 and far 5000
        // the entry is -5020 / 4980, about -1.008, and entry 14 about -40.16.
        want[10] = -(double(far_plane) + near_plane) / (double(far_plane) - near_plane);
        want[11] = -1;
        want[14] = -2.0 * far_plane * near_plane / (double(far_plane) - near_plane);
        EXPECT_LE(units_apart(m, want), 2.0) << fovy;
    }
}

}  // namespace
