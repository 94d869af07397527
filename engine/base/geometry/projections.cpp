/*
 * Converts between angles, projected metres, pixels and length units. Both Gauss-Krueger variants
 * run the same series in gk_forward and differ in the ellipsoid constants and meridian arc they
 * pass. The distance functions project their two points about a shared central meridian and take
 * the straight line between the results. The Mercator pair uses a sphere and inverts one another
 * up to rounding. Nothing is kept between calls.
 */
#include "engine/base/geometry/projections.h"

#include <cmath>

namespace {

struct gk_ellipsoid {
    double second_ecc2;   // e'^2
    double polar_radius;  // c = a^2 / b
    // Length in metres along the meridian from the equator to latitude b in radians; negative for
    // southern latitudes.
    double (*meridian_arc)(double b);
};

double krasovsky_arc(double b) {
    return 6335552.7170003 *
           (1.0050515675483 * b - 0.0025310339959723 * std::sin(2 * b) + 2.6251109193157e-6 * std::sin(4 * b));
}

// The coefficients are series in e2 cut after e2 squared: 1 + 3/4 e2 + 45/64 e4, 3/4 e2 + 15/16 e4
// and 15/64 e4. The literal 0.005020788749697606 is 3/4 e2 already multiplied out.
double xian80_arc(double b) {
    constexpr double e2 = 0.006694384999596808;
    constexpr double e4 = e2 * e2;
    return 6335442.2752586715 *
           ((1.0050207887496976 + 0.703125 * e4) * b - 0.5 * (0.005020788749697606 + 0.9375 * e4) * std::sin(2 * b) +
            0.25 * (0.234375 * e4) * std::sin(4 * b));
}

constexpr gk_ellipsoid k_krasovsky{0.0067385254146986, 6399698.9017828, krasovsky_arc};
constexpr gk_ellipsoid k_xian80{0.0067395018194819035, 6399596.651988039, xian80_arc};

// A power series in m, the longitude offset times the cosine of the latitude. Even powers build
// the northing on top of the meridian arc and odd powers the easting, so a change of sign in l
// flips only y. On the central meridian m is 0 and x is the arc itself. The series is cut after
// the sixth power, so l has to stay small.
void gk_forward(const gk_ellipsoid& e, double l, double b, double* y, double* x) {
    const double t = std::tan(b);
    const double t2 = t * t;
    const double cb = std::cos(b);
    const double eta2 = e.second_ecc2 * cb * cb;
    const double n = e.polar_radius / std::sqrt(1 + eta2);
    const double m = l * cb;
    const double m2 = m * m;
    const double m3 = m2 * m;
    const double m4 = m2 * m2;
    *x = e.meridian_arc(b) + n * t * m2 / 2 + n * t * (5 - t2 + 9 * eta2 + 4 * eta2 * eta2) * m4 / 24 +
         n * t * (61 - 58 * t2 + t2 * t2) * m4 * m2 / 720;
    *y =
        n * m + n * (1 - t2 + eta2) * m3 / 6 + n * (5 - 18 * t2 + t2 * t2 + 14 * eta2 - 58 * t2 * eta2) * m3 * m2 / 120;
}

}  // namespace

void gvm_geo_gk_forward_krasovsky(double l, double b, double* y, double* x) { gk_forward(k_krasovsky, l, b, y, x); }

int32_t gvm_geo_gk_distance_krasovsky(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // One degree is 3600000 map units: 3600000 times this factor is 0.01745, one degree in
    // radians.
    constexpr double k_radians_per_unit = 4.84813681109536e-9;
    const double lon0 = x0 * k_radians_per_unit;
    const double lon1 = x1 * k_radians_per_unit;
    // The mean longitude keeps both offsets as small as possible, where the series is most
    // accurate. Both points must use the same meridian or their eastings could not be subtracted.
    const double central = (lon0 + lon1) / 2;
    double ea = 0, na = 0, eb = 0, nb = 0;
    gvm_geo_gk_forward_krasovsky(lon0 - central, y0 * k_radians_per_unit, &ea, &na);
    gvm_geo_gk_forward_krasovsky(lon1 - central, y1 * k_radians_per_unit, &eb, &nb);
    return static_cast<int32_t>(std::sqrt((nb - na) * (nb - na) + (eb - ea) * (eb - ea)));
}

// The offset from the central meridian is taken in degrees and converted afterwards; gk_forward
// expects radians.
void gvm_geo_gk_forward_xian80(double longitude, double latitude, double* y, double* x, double central_meridian) {
    constexpr double k_latitude_radians = 0.017453292519944444;
    constexpr double k_longitude_radians = 0.017453292519944447;
    gk_forward(k_xian80, (longitude - central_meridian) * k_longitude_radians, latitude * k_latitude_radians, y, x);
}

double gvm_geo_gk_distance_xian80(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Map units to degrees, 1/3600000, as the Xi'an projection takes degrees and converts them
    // itself.
    constexpr double k_degrees_per_unit = 2.7777777777777776e-7;
    const double lon0 = x0 * k_degrees_per_unit;
    const double lon1 = x1 * k_degrees_per_unit;
    const double central = (lon0 + lon1) / 2;
    double ea = 0, na = 0, eb = 0, nb = 0;
    gvm_geo_gk_forward_xian80(lon0, y0 * k_degrees_per_unit, &ea, &na, central);
    gvm_geo_gk_forward_xian80(lon1, y1 * k_degrees_per_unit, &eb, &nb, central);
    return std::sqrt((nb - na) * (nb - na) + (eb - ea) * (eb - ea));
}

namespace {

constexpr double k_earth_radius = 6378137.0;
constexpr double k_inverse_radius = 1.567855942887398e-7;
constexpr double k_meters_per_degree = 111319.49079327357;
constexpr double k_degrees_per_radian = 57.29577951308232;
constexpr double k_pi_over360 = 0.008726646259971648;
constexpr double k_pi_over4 = 0.7853981633974483;
constexpr double k_pi_over2 = 1.5707963267948966;

}  // namespace

// Half the latitude in radians is latitude * pi / 360, so the equator gives log(tan(pi/4)), about
// 0. Latitude is not limited here, and y grows without bound towards the poles. Longitude is
// linear: 2 degrees give about 222639 metres.
void gvm_geo_degrees_to_mercator(double longitude, double latitude, double* x, double* y) {
    if (x != nullptr) {
        *x = longitude * k_meters_per_degree;
    }
    if (y != nullptr) {
        *y = std::log(std::tan(latitude * k_pi_over360 + k_pi_over4)) * k_earth_radius;
    }
}

// Solves the forward formula for the latitude. At y = 0 the arctangent is pi/4 and the result 0;
// large positive or negative y approaches 90 or -90 degrees.
void gvm_geo_mercator_to_degrees(double x, double y, double* longitude, double* latitude) {
    if (longitude != nullptr) {
        *longitude = x * k_inverse_radius * k_degrees_per_radian;
    }
    if (latitude != nullptr) {
        *latitude = (k_pi_over2 - 2 * std::atan(std::exp(-y * k_inverse_radius))) * k_degrees_per_radian;
    }
}

// An inch is 0.0254 metres, so 96 pixels at 96 dpi give 0.0254. The product is a double before the
// division, so no fraction is lost.
void gvm_geo_pixels_to_meters(int32_t dpi_x, int32_t dpi_y, int32_t pixels_x, int32_t pixels_y, double* meters_x,
                              double* meters_y) {
    *meters_x = dpi_x > 0 ? pixels_x * 0.0254 / dpi_x : 0.0;
    *meters_y = dpi_y > 0 ? pixels_y * 0.0254 / dpi_y : 0.0;
}

// Multiply metres by the result to get the unit, or divide to go back. At 96 dpi the pixel factor
// is about 3779.5. The dpi is not checked, so 0 gives a factor of 0 that must not be divided by.
double gvm_geo_unit_factor(int16_t dpi, uint16_t unit) {
    constexpr double k_inches_per_meter = 39.37007874015748;
    switch (unit) {
        case GVM_UNIT_INCHES:
            return k_inches_per_meter;
        case GVM_UNIT_PIXELS:
            return dpi * k_inches_per_meter;
        case GVM_UNIT_MILES:
            return 0.0006213711922373339;
        case GVM_UNIT_MILLIMETERS:
            return 1000.0;
        case GVM_UNIT_CENTIMETERS:
            return 100.0;
        case GVM_UNIT_FEET:
            return 3.280839895013123;
        case GVM_UNIT_KILOMETERS:
            return 0.001;
        case GVM_UNIT_YARDS:
            return 1.0936132983377078;
        // GVM_UNIT_METERS comes here too.
        default:
            return 1.0;
    }
}
