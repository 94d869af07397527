/*
 * Checks the Gauss-Krueger and Web Mercator projections against formulas computed here.
 * Reference::forward supplies eastings and northings on two ellipsoids, and the forward and
 * distance tests feed the same points to it and to the library. Web Mercator is held to the closed
 * spherical formula and then inverted to get back the starting degrees. The last test pins unit
 * factors and pixel sizes. Angles reach the calls as radians, degrees or integers of 1/3600000
 * degree, so each call needs its own scaling.
 */
#include "engine/base/geometry/projections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Independent reference: Krueger's series of the transverse Mercator
// projection (scale 1), accurate to well below a millimetre.
struct Reference {
    // Semi-major axis and flattening; the results of forward come out in the unit of a, here
    // metres.
    double a, f;

    // lambda is the offset from the central meridian in radians, and no false easting is added.
    // phi must stay short of the poles, where atanh(sin(phi)) is infinite.
    void forward(double lambda, double phi, double* easting, double* northing) const {
        const double n = f / (2 - f);
        // Radius of the sphere whose meridian is as long as the ellipsoid's, as a series in the
        // third flattening n.
        const double big_a = a / (1 + n) * (1 + n * n / 4 + n * n * n * n / 64);
        const double alpha[3] = {n / 2 - 2 * n * n / 3 + 5 * n * n * n / 16, 13 * n * n / 48 - 3 * n * n * n / 5,
                                 61 * n * n * n / 240};
        const double e = std::sqrt(f * (2 - f));
        // t is the tangent of the conformal latitude. xi and eta are the spherical transverse
        // Mercator coordinates, which the three alpha terms then correct for the ellipsoid. With
        // lambda 0, eta is 0 and so is the easting.
        const double t = std::sinh(std::atanh(std::sin(phi)) - e * std::atanh(e * std::sin(phi)));
        const double xi = std::atan2(t, std::cos(lambda));
        const double eta = std::atanh(std::sin(lambda) / std::sqrt(1 + t * t));
        double e_sum = eta;
        double n_sum = xi;
        for (int j = 1; j <= 3; ++j) {
            e_sum += alpha[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
            n_sum += alpha[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
        }
        *easting = big_a * e_sum;
        *northing = big_a * n_sum;
    }
};

constexpr Reference k_krasovsky{6378245.0, 1 / 298.3};
constexpr Reference k_xian80{6378140.0, 1 / 298.257};
constexpr double k_deg = M_PI / 180.0;

TEST(Projections, GaussKruegerForwardMatchesReferenceAtSeveralLatitudes) {
    // The meridian arc series stops at e^4: up to 0.2 m off at 53 degrees.
    for (double lat : {0.0, 18.0, 30.0, 40.0, 53.0}) {
        for (double dlon : {0.0, 0.4, -1.2, 3.0}) {
            double ref_e = 0, ref_n = 0;
            double y = 0, x = 0;
            k_krasovsky.forward(dlon * k_deg, lat * k_deg, &ref_e, &ref_n);
            // This call takes radians from the central meridian, while the Xian 80 one takes
            // longitude and latitude in degrees with the central meridian, 110, as its last
            // argument. Both write the easting to y and the northing to x.
            gvm_geo_gk_forward_krasovsky(dlon * k_deg, lat * k_deg, &y, &x);
            EXPECT_NEAR(y, ref_e, 0.05) << lat << " " << dlon;
            EXPECT_NEAR(x, ref_n, 0.25) << lat << " " << dlon;

            k_xian80.forward(dlon * k_deg, lat * k_deg, &ref_e, &ref_n);
            gvm_geo_gk_forward_xian80(110.0 + dlon, lat, &y, &x, 110.0);
            EXPECT_NEAR(y, ref_e, 0.05) << lat << " " << dlon;
            EXPECT_NEAR(x, ref_n, 0.25) << lat << " " << dlon;
            if (dlon == 0.0) {
                // On the central meridian the offset is exactly 0, so the easting needs no
                // tolerance.
                EXPECT_EQ(y, 0.0);
            }
        }
    }
}

TEST(Projections, GaussKruegerDistances) {
    // Longitude and latitude in units of 1/3600000 degree: 417600000 is 116 degrees and 143640000
    // is 39.9 degrees.
    struct Case {
        int32_t x0, y0, x1, y1;
    } cases[] = {
        {417600000, 143640000, 417636000, 143640000},  // 0.01 degree along a parallel near Beijing
        {417600000, 143640000, 417600000, 143676000},  // 0.01 degree along the meridian
        {407000000, 82000000, 409000000, 83500000},    // a few tens of km in the south
        {417600000, 143640000, 421200000, 147240000},  // one degree each way
    };
    for (const auto& c : cases) {
        const double unit = k_deg / 3600000.0;
        // Both ends are projected about their mean longitude, 116.005 degrees in the first case,
        // so that the scale error of the projection stays small.
        const double central = (c.x0 + c.x1) / 2.0 * unit;
        double e0 = 0, n0 = 0, e1 = 0, n1 = 0;
        k_krasovsky.forward(c.x0 * unit - central, c.y0 * unit, &e0, &n0);
        k_krasovsky.forward(c.x1 * unit - central, c.y1 * unit, &e1, &n1);
        const double want_k = std::hypot(e1 - e0, n1 - n0);
        EXPECT_NEAR(gvm_geo_gk_distance_krasovsky(c.x0, c.y0, c.x1, c.y1), want_k, 1.0);
        // The integer result is cut, not rounded. The added millimetre lets a reference of
        // 853.9995 count as 854 instead of failing on noise.
        EXPECT_EQ(gvm_geo_gk_distance_krasovsky(c.x0, c.y0, c.x1, c.y1), static_cast<int32_t>(want_k + 1e-3))
            << "truncated metres";
        k_xian80.forward(c.x0 * unit - central, c.y0 * unit, &e0, &n0);
        k_xian80.forward(c.x1 * unit - central, c.y1 * unit, &e1, &n1);
        // This form returns a double, so it can be held to 5 cm instead of whole metres.
        EXPECT_NEAR(gvm_geo_gk_distance_xian80(c.x0, c.y0, c.x1, c.y1), std::hypot(e1 - e0, n1 - n0), 0.05);
    }
    EXPECT_EQ(gvm_geo_gk_distance_krasovsky(417600000, 143640000, 417600000, 143640000), 0);
    EXPECT_EQ(gvm_geo_gk_distance_xian80(417600000, 143640000, 417600000, 143640000), 0.0);
}

TEST(Projections, WebMercatorBothWays) {
    // Both start at 1 so that the zeros below prove the outputs were written.
    double x = 1, y = 1;
    gvm_geo_degrees_to_mercator(0, 0, &x, &y);
    EXPECT_EQ(x, 0.0);
    EXPECT_NEAR(y, 0.0, 1e-9);
    // 180 degrees lies half an equator away, pi * 6378137 metres. Either output may be null, in
    // both directions.
    gvm_geo_degrees_to_mercator(180, 0, &x, nullptr);
    EXPECT_DOUBLE_EQ(x, 20037508.342789244);
    for (double lat : {-60.0, -10.5, 22.3, 39.9, 70.0}) {
        for (double lon : {-170.0, 0.5, 116.4}) {
            gvm_geo_degrees_to_mercator(lon, lat, &x, &y);
            // Spherical reference.
            EXPECT_NEAR(y, 6378137.0 * std::log(std::tan(M_PI / 4 + lat * k_deg / 2)), 1e-6);
            double lon2 = 0, lat2 = 0;
            gvm_geo_mercator_to_degrees(x, y, &lon2, &lat2);
            EXPECT_NEAR(lon2, lon, 1e-9);
            EXPECT_NEAR(lat2, lat, 1e-9);
        }
    }
    double lat_only = 0;
    gvm_geo_mercator_to_degrees(0, 0, nullptr, &lat_only);
    EXPECT_NEAR(lat_only, 0.0, 1e-12);
    gvm_geo_degrees_to_mercator(10, 10, nullptr, nullptr);
}

TEST(Projections, LengthUnitsAndPixelSizes) {
    // Factors are units per metre: 1 / 0.0254 for id 1, for instance. Ids 0, 9 and 0xFFFF give a
    // factor of 1.
    const struct {
        uint16_t id;
        double factor;
    } units[] = {{0, 1.0},
                 {1, 39.37007874015748},
                 {3, 0.0006213711922373339},
                 {4, 1000},
                 {5, 100},
                 {6, 3.280839895013123},
                 {7, 0.001},
                 {8, 1.0936132983377078},
                 {9, 1.0},
                 {0xFFFF, 1.0}};
    for (const auto& u : units) {
        EXPECT_DOUBLE_EQ(gvm_geo_unit_factor(96, u.id), u.factor) << u.id;
    }
    // Only the pixel unit is expected to use the resolution: 96 per inch times 39.37 inches per
    // metre.
    EXPECT_DOUBLE_EQ(gvm_geo_unit_factor(96, GVM_UNIT_PIXELS), 96 * 39.37007874015748);
    double mx = -1, my = -1;
    // The resolutions come first, then the pixel counts: 240 pixels at 120 per inch are 2 inches,
    // or 0.0508 m.
    gvm_geo_pixels_to_meters(96, 120, 96, 240, &mx, &my);
    EXPECT_DOUBLE_EQ(mx, 0.0254);
    EXPECT_DOUBLE_EQ(my, 0.0508);
    // A zero or negative resolution yields a size of 0 instead of a division.
    gvm_geo_pixels_to_meters(0, -3, 96, 96, &mx, &my);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(my, 0.0);
}

}  // namespace
