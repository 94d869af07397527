/*
 * Pins integer trigonometry that works in whole degrees with values scaled by 1024, and the
 * distances built on it. The sine, tangent and latitude tables are first compared with their
 * formulas; later tests then use table entries as expected values for the functions. Positions are
 * integers of 1/3600000 degree, and the latitude table turns them into metres with factors scaled
 * by 131072. Many expectations fix truncation, saturation and special cases exactly, so a more
 * accurate result can fail here too.
 */
#include "engine/base/geometry/trigonometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/geometry/geo_tables.h"

namespace {

// Entries are cut down to whole numbers, so each lies within one below the exact value. The 1e-6
// covers rounding in the double, where 1024 * sin(30 degrees) may come out a hair under 512.
TEST(Trigonometry, TablesFollowTheirDefinition) {
    for (int d = 0; d <= 90; ++d) {
        const double exact = 1024.0 * std::sin(d * M_PI / 180.0);
        EXPECT_LE(gvm_geo_sine_table[d], exact + 1e-6) << d;
        EXPECT_GT(gvm_geo_sine_table[d], exact - 1.0) << d;
    }
    // Stops at 89, since 90 degrees has no finite tangent.
    for (int d = 0; d < 90; ++d) {
        const double exact = 1024.0 * std::tan(d * M_PI / 180.0);
        EXPECT_LE(gvm_geo_tangent_table[d], exact + 1e-6) << d;
        EXPECT_GT(gvm_geo_tangent_table[d], exact - 1.0) << d;
    }
    EXPECT_EQ(gvm_geo_tangent_table[88], 29323);
    EXPECT_EQ(gvm_geo_tangent_table[89], 58664);
}

// Angles fold into the first quadrant and the sign follows: 120 takes the sine of 60, 886, and the
// negated cosine of 60, -512.
TEST(Trigonometry, SineCosineTangentByQuadrant) {
    struct Case {
        int16_t angle;
        int32_t sin, cos;
    } cases[] = {
        {0, 0, 1024},
        {30, 512, 886},
        {90, 1024, 0},
        {120, 886, -512},
        {180, 0, -1024},
        {210, -512, -886},
        {270, -1024, 0},
        {300, -886, 512},
        {390, 512, 886},
        {-30, 512, 886},  // the sign is dropped
        {-32768, gvm_geo_sin_deg(32768 % 360), gvm_geo_cos_deg(32768 % 360)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gvm_geo_sin_deg(c.angle), c.sin) << c.angle;
        EXPECT_EQ(gvm_geo_cos_deg(c.angle), c.cos) << c.angle;
    }
    EXPECT_EQ(gvm_geo_tan_deg(45), 1024);
    // INT32_MIN marks the undefined tangent.
    EXPECT_EQ(gvm_geo_tan_deg(90), INT32_MIN);
    EXPECT_EQ(gvm_geo_tan_deg(-90), INT32_MIN);
    // The tangent carries no sign: angles repeat every 90 degrees, so 135 gives the same 1024 as
    // 45.
    EXPECT_EQ(gvm_geo_tan_deg(135), 1024);
    EXPECT_EQ(gvm_geo_tan_deg(100), gvm_geo_tan_deg(10));
    EXPECT_EQ(gvm_geo_tan_deg(180), 0);
}

// The angle comes from t = dy * 1024 / dx looked up in the tangent table. 17 over 1000 gives t =
// 17, the entry for 1 degree, while 16 stays at 0. 57290 over 1000 gives 58664, the entry for 89,
// yet the answer is 90: 89 is never returned. {3, 5} gives 90 although its t of 1706 belongs to 59
// degrees, so a dx that small counts as vertical. Equal arguments give 45, zeros included.
TEST(Trigonometry, ArcTangentAtTheAxesAndTableSteps) {
    struct Case {
        int32_t dx, dy, want;
    } cases[] = {
        {1000, 1000, 45},     {0, 0, 45},
        {3, 5, 90},           {1000, 10, 0},
        {1000, 17, 1},        {1000, 16, 0},
        {1000, 60000, 90},    {1000, 57000, 88},
        {1000, 57290, 90},    {100000, 0, 0},
        {1000, 577, 29},      {577, 1000, 60},
        {4, 0x7FFFFFFF, 90},                           // steep vector: no wrap-around in the quotient
        {1000, 0x1FFFFF, 90}, {100000, 0x200000, 87},  // quotient truncated before scaling: 20 x 1024,
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gvm_geo_atan_deg(c.dx, c.dy), c.want) << c.dx << "," << c.dy;
    }
}

TEST(Trigonometry, ArcTangentAgreesWithTheTableEverywhere) {
    // Whatever the ratio, the answer is the last table angle whose tangent
    // is at most t.
    for (int32_t dy = 0; dy < 40000; dy += 37) {
        const int32_t dx = 1000;
        const int32_t t = dy * 1024 / dx;
        int want = 90;
        // Stops before 89 because the test reads entry d + 1.
        for (int d = 0; d < 89; ++d) {
            if (gvm_geo_tangent_table[d] <= t && t < gvm_geo_tangent_table[d + 1]) {
                want = d;
                break;
            }
        }
        if (dy == dx) want = 45;
        ASSERT_EQ(gvm_geo_atan_deg(dx, dy), want) << dy;
    }
}

// dx points east and dy north. The first-quadrant angle has the tangent |dx| / |dy| and is then
// mirrored by quadrant: {1000, 577} gives 60, and the other signs give 180 - 60, 180 + 60 and 360
// - 60. A slight lean west of north therefore yields 360, not 0, and the zero vector is reported
// as due west.
TEST(Trigonometry, BearingsClockwiseFromNorth) {
    struct Case {
        int32_t dx, dy, want;
    } cases[] = {
        {0, 0, 270},         {1, 0, 90},
        {-1, 0, 270},        {0, 5, 0},
        {0, -5, 180},        {-1, 1000, 360},
        {100, 100, 45},      {100, -100, 135},
        {-100, -100, 225},   {-100, 100, 315},
        {1000, 577, 60},     {1000, -577, 120},
        {-1000, -577, 240},  {-1000, 577, 300},
        {1001, 1000, 45},    {999, -1000, 135},  // nearly diagonal snaps to 45 in every quadrant
        {INT32_MIN, 1, 270}, {INT32_MAX, INT32_MIN, 135},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gvm_geo_bearing_deg(c.dx, c.dy), c.want) << c.dx << "," << c.dy;
    }
}

TEST(Trigonometry, IntegerRootIsFloorExceptBelowASquare) {
    EXPECT_EQ(gvm_geo_isqrt(0), 0);
    // Negative input gives 0.
    EXPECT_EQ(gvm_geo_isqrt(-5), 0);
    EXPECT_EQ(gvm_geo_isqrt(INT32_MIN), 0);
    EXPECT_EQ(gvm_geo_isqrt(1), 1);
    EXPECT_EQ(gvm_geo_isqrt(2), 1);
    EXPECT_EQ(gvm_geo_isqrt(INT32_MAX), 46340);
    // Starts at 2 because k = 1 would make k * k - 1 zero, whose root is 0 and not k.
    for (int32_t k = 2; k < 3000; ++k) {
        ASSERT_EQ(gvm_geo_isqrt(k * k), k);
        ASSERT_EQ(gvm_geo_isqrt(k * k + 1), k);
        ASSERT_EQ(gvm_geo_isqrt(k * k - 1), k) << "the Newton steps stop one high at k^2 - 1";
        ASSERT_EQ(gvm_geo_isqrt(k * k - 2), k - 1);
    }
}

// The root as the Newton steps from n find it, against the steps
// themselves over the whole i32 range.
TEST(Trigonometry, IntegerRootAgreesWithTheNewtonStepsEverywhere) {
    // Works in 64 bits so that n / x + x cannot wrap, whatever the 32-bit n. Zero returns early,
    // as it would be the first divisor.
    const auto newton = [](uint32_t n) -> uint32_t {
        if (n == 0) return 0;
        uint64_t x = n;
        for (;;) {
            const uint64_t next = (n / x + x) / 2;
            // Returns the step that failed to shrink, not the x before it. For 8 the steps run 8,
            // 4, 3, 2 and then 3, so the result is 3 although the floor is 2.
            if (next >= x) return static_cast<uint32_t>(next);
            x = next;
        }
    };
    uint64_t state = 88172645463325252ull;  // xorshift
    for (int32_t i = 0; i < 200000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Shifting a 31-bit value by 0 to 30 places spreads the samples over every magnitude,
        // where unshifted values would nearly all be large.
        const auto n = static_cast<int32_t>(state & 0x7FFFFFFF) >> (i % 31);
        ASSERT_EQ(gvm_geo_isqrt(n), static_cast<int32_t>(newton(static_cast<uint32_t>(n)))) << n;
    }
    for (int32_t n = 0; n < 100000; ++n)
        ASSERT_EQ(gvm_geo_isqrt(n), static_cast<int32_t>(newton(static_cast<uint32_t>(n)))) << n;
}

TEST(Trigonometry, PlanarDistanceStaysWithinItsShiftError) {
    EXPECT_EQ(gvm_geo_planar_distance(0, 0, 3, 4), 5);
    EXPECT_EQ(gvm_geo_planar_distance(3, 4, 0, 0), 5);
    // 2 * 32768^2 is exactly 2^31, one more than a signed 32-bit sum of squares can hold.
    EXPECT_EQ(gvm_geo_planar_distance(0, 0, 32768, 32768), 46340);
    EXPECT_EQ(gvm_geo_planar_distance(5, 5, 5, 5), 0);
    const int32_t pts[][4] = {{0, 0, 100000, 1},
                              {-648000000, 0, 648000000, 0},
                              {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                              {123456, -987654, 4567890, 2345678},
                              {0, 0, 40000000, 30000000}};
    for (const auto& p : pts) {
        // Converts before subtracting, since the span from INT32_MIN to INT32_MAX overflows
        // int32_t.
        const double exact = std::hypot(double(p[0]) - p[2], double(p[1]) - p[3]);
        // The cast turns a wrapped, negative result into a huge number, which then misses the
        // expected value.
        const double got = static_cast<uint32_t>(gvm_geo_planar_distance(p[0], p[1], p[2], p[3]));
        // Distances beyond INT32_MAX must saturate there; the corner-to-corner case is about
        // 6.07e9.
        EXPECT_NEAR(got, std::min(exact, double(INT32_MAX)), exact * 0.002 + 2) << p[0] << "," << p[2];
        EXPECT_GE(gvm_geo_planar_distance(p[0], p[1], p[2], p[3]), 0);
    }
    EXPECT_DOUBLE_EQ(gvm_geo_planar_distance_double(0, 0, 3, 4), 5.0);
}

// Row i belongs to i / 2 degrees. x and y are the metres per coordinate unit along the parallel
// and the meridian, times 131072. At the equator a unit is 0.030922 m eastward, which gives 4053.
TEST(Trigonometry, LatitudeFactorsMatchReferenceRowsAndWgs84) {
    const struct {
        int index, x, y;
    } rows[] = {{0, 4053, 4026},  {20, 3992, 4027},  {40, 3810, 4031},  {60, 3512, 4036}, {80, 3108, 4043},
                {90, 2870, 4046}, {100, 2610, 4050}, {120, 2031, 4056}, {180, 1, 4067}};
    for (const auto& r : rows) {
        EXPECT_EQ(gvm_geo_latitude_table[r.index].x, r.x) << r.index;
        EXPECT_EQ(gvm_geo_latitude_table[r.index].y, r.y) << r.index;
    }
    const double a = 6378137.0;
    const double f = 1 / 298.257223563;
    const double e2 = f * (2 - f);
    // Radians in one coordinate unit, 1/3600000 degree, with the table's scale of 2^17 applied.
    const double unit = M_PI / 648000000.0 * 131072.0;
    for (int i = 0; i < GVM_GEO_LATITUDE_COUNT; ++i) {
        const double phi = i * 0.5 * M_PI / 180.0;
        const double w = 1 - e2 * std::sin(phi) * std::sin(phi);
        const double x = a / std::sqrt(w) * std::cos(phi) * unit;
        const double y = a * (1 - e2) / std::pow(w, 1.5) * unit;
        // At the pole the eastward length is 0, but the table keeps 1 so that dividing by x stays
        // possible.
        EXPECT_NEAR(gvm_geo_latitude_table[i].x, std::max(x, 1.0), 1.1) << i;
        EXPECT_NEAR(gvm_geo_latitude_table[i].y, y, 0.5) << i;
        EXPECT_GT(gvm_geo_latitude_table[i].x, 0);
    }
}

// The lookups return 0 on success and 1 for a latitude outside their range, in which case the
// outputs keep their old values.
TEST(Trigonometry, LatitudeLookupBoundsAndRounding) {
    int32_t fx = -7;
    int32_t fy = -7;
    // Integer look-up: north takes the half degree below, south the
    // nearest half degree of its magnitude.
    EXPECT_EQ(gvm_geo_latitude_factors_int(0, 1799999, &fx, &fy), 0);
    EXPECT_EQ(fx, gvm_geo_latitude_table[0].x);
    EXPECT_EQ(gvm_geo_latitude_factors_int(0, 1800000, &fx, &fy), 0);
    EXPECT_EQ(fx, gvm_geo_latitude_table[1].x);
    EXPECT_EQ(gvm_geo_latitude_factors_int(0, -900000, &fx, &fy), 0);
    EXPECT_EQ(fx, gvm_geo_latitude_table[1].x);
    // 325799999 / 1800000 cuts to 180, the last row, and one unit more reaches 181. Southward
    // rounding gets there sooner: 324900000 + 900000 is the same 325800000.
    EXPECT_EQ(gvm_geo_latitude_factors_int(0, 325799999, &fx, &fy), 0);
    // Reset to a value no row holds, so the checks after the failing calls can tell that nothing
    // was written.
    fx = fy = -7;
    EXPECT_EQ(gvm_geo_latitude_factors_int(0, 325800000, &fx, &fy), 1);
    EXPECT_EQ(gvm_geo_latitude_factors_int(0, -324900000, &fx, &fy), 1);
    EXPECT_EQ(gvm_geo_latitude_factors_int(0, INT32_MIN, &fx, &fy), 1);
    EXPECT_EQ(fx, -7);
    EXPECT_EQ(fy, -7);

    double dx = -1;
    double dy = -1;
    // Here north rounds to the nearest row: 899999 reads row 0 and 900000 row 1. The southern
    // limit fits the same sum, since -2699999 + 900000 divided by 1800000 truncates to 0, and one
    // unit farther gives -1.
    EXPECT_EQ(gvm_geo_latitude_factors(0, 899999, &dx, &dy), 0);
    EXPECT_DOUBLE_EQ(dx, 4053 * 7.62939453125e-6);
    EXPECT_EQ(gvm_geo_latitude_factors(0, 900000, &dx, &dy), 0);
    EXPECT_DOUBLE_EQ(dy, gvm_geo_latitude_table[1].y / 131072.0);
    EXPECT_EQ(gvm_geo_latitude_factors(0, -2699999, &dx, &dy), 0);
    dx = dy = -1;
    EXPECT_EQ(gvm_geo_latitude_factors(0, 324900000, &dx, &dy), 1);
    EXPECT_EQ(gvm_geo_latitude_factors(0, -2700000, &dx, &dy), 1);
    EXPECT_EQ(dx, -1);

    int32_t ux = 0;
    int32_t uy = 0;
    // Inverts the factors with an integer division: 131072 / 4053 is 32 units per metre.
    EXPECT_EQ(gvm_geo_units_per_meter(0, 0, &ux, &uy), 0);
    EXPECT_EQ(ux, 131072 / 4053);
    EXPECT_EQ(uy, 131072 / 4026);
    EXPECT_EQ(gvm_geo_units_per_meter(0, 324000000, &ux, &uy), 0);
    // The pole row holds x = 1, so the quotient is the full 131072.
    EXPECT_EQ(ux, 131072);
    EXPECT_EQ(gvm_geo_units_per_meter(0, 324900000, &ux, &uy), 1);
    EXPECT_EQ(gvm_geo_units_per_meter(0, -2700000, &ux, &uy), 1);
}

// Ground distance against a double-precision ellipsoid reference for
// short and long distances at several latitudes.
TEST(Trigonometry, GroundDistancesNearTheEllipsoid) {
    const double a = 6378137.0;
    const double f = 1 / 298.257223563;
    const double e2 = f * (2 - f);
    const double rad_per_unit = M_PI / 648000000.0;
    const int32_t lats[] = {36000000, 80000000, 144000000, 162000000};  // 10, 22.2, 40, 45 degrees
    const int32_t steps[] = {50, 3000, 400000, 3600000};                // about 1.5 m .. 110 km
    for (int32_t lat : lats) {
        for (int32_t step : steps) {
            const int32_t x0 = 420000000;
            const int32_t x1 = x0 + step;
            const int32_t y1 = lat + step / 2;
            const double phi = (lat + y1) / 2.0 * rad_per_unit;
            const double w = 1 - e2 * std::sin(phi) * std::sin(phi);
            const double ex = (x1 - x0) * rad_per_unit * a / std::sqrt(w) * std::cos(phi);
            const double ey = (y1 - lat) * rad_per_unit * a * (1 - e2) / std::pow(w, 1.5);
            const double want = std::hypot(ex, ey);
            const double got_d = gvm_geo_distance_double(x0, lat, x1, y1);
            const double got_i = gvm_geo_distance(x0, lat, x1, y1);
            // A half-degree table: up to 0.5% off; the integer path also
            // loses a few metres to its shifts.
            EXPECT_NEAR(got_d, want, want * 0.005 + 0.01) << lat << " " << step;
            EXPECT_NEAR(got_i, want, want * 0.006 + 2) << lat << " " << step;
        }
    }
    EXPECT_EQ(gvm_geo_distance(1, 2, 1, 2), 0);
    EXPECT_DOUBLE_EQ(gvm_geo_distance_double(1, 2, 1, 2), 0.0);
    // Off-table latitudes still measure (the nearest row of |latitude|).
    EXPECT_GT(gvm_geo_distance_double(0, -36000000, 36000, -36000000), 1000.0);
    // A latitude far past the pole uses the last row: 3600 * 4067 >> 17 is 111.
    EXPECT_EQ(gvm_geo_distance(0, INT32_MIN, 0, INT32_MIN + 3600), 3600 * 4067 >> 17);
}

// The longer side is divided by the table's sine or cosine of the direction angle, which is cut to
// whole degrees. An angle cut to 0 therefore returns dx itself.
TEST(Trigonometry, DistanceByAngle) {
    EXPECT_EQ(gvm_geo_distance_by_angle(0, 0, 1000, 10), 1000);  // flat: dx
    EXPECT_EQ(gvm_geo_distance_by_angle(0, 0, 10, 1000), 1000);  // steep: dy
    EXPECT_EQ(gvm_geo_distance_by_angle(0, 0, 1000, 1000), 1000 * 1024 / 724);
    // 3000000 * 1024 would overflow int32_t, so large sides divide first. That gives 4143 * 1024 =
    // 4242432 where the exact length is about 4242641.
    EXPECT_EQ(gvm_geo_distance_by_angle(0, 0, 3000000, 3000000), (3000000 / 724) * 1024);
    EXPECT_EQ(gvm_geo_distance_by_angle(7, 7, 7, 7), 0);
}

TEST(Trigonometry, GuardedArcTangent) {
    // Two tiny arguments count as no direction and give 0, where plain atan2 would give 3 * pi /
    // 4. An argument of 2e-4 is already large enough to be used.
    EXPECT_EQ(gvm_geo_atan2_guarded(5e-5, -5e-5), 0.0);
    EXPECT_DOUBLE_EQ(gvm_geo_atan2_guarded(1.0, 0.0), M_PI / 2);
    EXPECT_DOUBLE_EQ(gvm_geo_atan2_guarded(2e-4, 0.0), M_PI / 2);
}

}  // namespace
