/*
 * Projects geographic coordinates to plane metres and converts between metres and other units. The
 * two ground distances scale integer map units to angles, take the mean longitude as central
 * meridian, run both points through one shared Gauss-Kruger series and measure the straight line
 * between the results. The ellipsoid is passed in as a record of constants with its own meridian
 * arc function. The Mercator pair works on a sphere instead. Nothing keeps state between calls.
 */
#include "engine/base/projections.h"

#include <cmath>

namespace {

struct gk_ellipsoid {
    double second_ecc2;   // e'^2
    double polar_radius;  // c = a^2 / b
    // Takes the latitude in radians and returns metres along the meridian from the equator.
    double (*meridian_arc)(double b);
};

double krasovsky_arc(double b) {
    return 6335552.7170003 *
           (1.0050515675483 * b - 0.0025310339959723 * std::sin(2 * b) + 2.6251109193157e-6 * std::sin(4 * b));
}

// Same series as the Krasovsky arc, but with its coefficients written out in powers of e2 up to
// e4; 1.0050207887496976 is 1 + 3/4 e2.
double xian80_arc(double b) {
    constexpr double e2 = 0.006694384999596808;
    constexpr double e4 = e2 * e2;
    return 6335442.2752586715 *
           ((1.0050207887496976 + 0.703125 * e4) * b - 0.5 * (0.005020788749697606 + 0.9375 * e4) * std::sin(2 * b) +
            0.25 * (0.234375 * e4) * std::sin(4 * b));
}

constexpr gk_ellipsoid kKrasovsky{0.0067385254146986, 6399698.9017828, krasovsky_arc};
constexpr gk_ellipsoid kXian80{0.0067395018194819035, 6399596.651988039, xian80_arc};

// l is the longitude measured from the central meridian, b the latitude, both in radians. x is the
// northing and y the easting. x has only even powers of l and y only odd ones, so on the central
// meridian y is 0 and x is the bare arc. The series is cut off after the sixth power, so l must
// stay small.
void gk_forward(const gk_ellipsoid& e, double l, double b, double* y, double* x) {
    const double t = std::tan(b);
    const double t2 = t * t;
    const double cb = std::cos(b);
    const double eta2 = e.second_ecc2 * cb * cb;
    // Radius of curvature across the meridian, which grows from the equator to the pole.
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

void gvm_geo_gk_forward_krasovsky(double l, double b, double* y, double* x) { gk_forward(kKrasovsky, l, b, y, x); }

int32_t gvm_geo_gk_distance_krasovsky(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    constexpr double kRadiansPerUnit = 4.84813681109536e-9;
    const double lon0 = x0 * kRadiansPerUnit;
    const double lon1 = x1 * kRadiansPerUnit;
    // The midpoint keeps both offsets small and equal: longitudes of 116 and 117 degrees are
    // projected at -0.5 and +0.5.
    const double central = (lon0 + lon1) / 2;
    double ea = 0, na = 0, eb = 0, nb = 0;
    gvm_geo_gk_forward_krasovsky(lon0 - central, y0 * kRadiansPerUnit, &ea, &na);
    gvm_geo_gk_forward_krasovsky(lon1 - central, y1 * kRadiansPerUnit, &eb, &nb);
    // The cast drops the fraction of a metre.
    return static_cast<int32_t>(std::sqrt((nb - na) * (nb - na) + (eb - ea) * (eb - ea)));
}

// Takes degrees, and the easting comes out first. The longitude is absolute here; the central
// meridian is subtracted inside.
void gvm_geo_gk_forward_xian80(double longitude, double latitude, double* y, double* x, double central_meridian) {
    constexpr double kLatitudeRadians = 0.017453292519944444;
    constexpr double kLongitudeRadians = 0.017453292519944447;
    gk_forward(kXian80, (longitude - central_meridian) * kLongitudeRadians, latitude * kLatitudeRadians, y, x);
}

double gvm_geo_gk_distance_xian80(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // One map unit is 1/3600000 of a degree, the same unit the Krasovsky distance turns straight
    // into radians.
    constexpr double kDegreesPerUnit = 2.7777777777777776e-7;
    const double lon0 = x0 * kDegreesPerUnit;
    const double lon1 = x1 * kDegreesPerUnit;
    const double central = (lon0 + lon1) / 2;
    double ea = 0, na = 0, eb = 0, nb = 0;
    gvm_geo_gk_forward_xian80(lon0, y0 * kDegreesPerUnit, &ea, &na, central);
    gvm_geo_gk_forward_xian80(lon1, y1 * kDegreesPerUnit, &eb, &nb, central);
    return std::sqrt((nb - na) * (nb - na) + (eb - ea) * (eb - ea));
}

namespace {

// The inverse radius and the metres per degree below are derived from this value, so the three
// must change together.
constexpr double kEarthRadius = 6378137.0;
constexpr double kInverseRadius = 1.567855942887398e-7;
constexpr double kMetersPerDegree = 111319.49079327357;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kPiOver360 = 0.008726646259971648;
constexpr double kPiOver4 = 0.7853981633974483;
constexpr double kPiOver2 = 1.5707963267948966;

}  // namespace

void gvm_geo_degrees_to_mercator(double longitude, double latitude, double* x, double* y) {
    if (x != nullptr) {
        *x = longitude * kMetersPerDegree;
    }
    // The factor halves the latitude and turns it into radians in one step. The equator gives
    // tan(pi/4) = 1 and so y = 0, while y grows without bound towards the poles.
    if (y != nullptr) {
        *y = std::log(std::tan(latitude * kPiOver360 + kPiOver4)) * kEarthRadius;
    }
}

// Inverse of the function above; y = 0 gives atan(1) = pi/4 and so latitude 0. Either out may be
// null.
void gvm_geo_mercator_to_degrees(double x, double y, double* longitude, double* latitude) {
    if (longitude != nullptr) {
        *longitude = x * kInverseRadius * kDegreesPerRadian;
    }
    if (latitude != nullptr) {
        *latitude = (kPiOver2 - 2 * std::atan(std::exp(-y * kInverseRadius))) * kDegreesPerRadian;
    }
}

// An inch is 0.0254 m, so 96 pixels at 96 dpi give 0.0254. A dpi of zero or less yields 0 instead
// of dividing. Both outs must be valid.
void gvm_geo_pixels_to_meters(int32_t dpi_x, int32_t dpi_y, int32_t pixels_x, int32_t pixels_y, double* meters_x,
                              double* meters_y) {
    *meters_x = dpi_x > 0 ? pixels_x * 0.0254 / dpi_x : 0.0;
    *meters_y = dpi_y > 0 ? pixels_y * 0.0254 / dpi_y : 0.0;
}

// Returns how many of the unit make one metre, so metres are multiplied by it. dpi matters only
// for pixels: 96 dpi gives about 3779.5 per metre. An unknown unit gives 1, leaving metres as they
// are.
double gvm_geo_unit_factor(int16_t dpi, uint16_t unit) {
    constexpr double kInchesPerMeter = 39.37007874015748;
    switch (unit) {
        case GVM_UNIT_INCHES:
            return kInchesPerMeter;
        case GVM_UNIT_PIXELS:
            return dpi * kInchesPerMeter;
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
        default:
            return 1.0;
    }
}
