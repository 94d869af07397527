/*
 * Checks the positioning arithmetic against values worked out by hand: calendar, directions,
 * angles and rounding, then the projection of a point onto a segment and onto a polyline.
 * Directions run counter-clockwise from east, courses clockwise from north. The segment's result
 * code (1 first end, 2 second end, 3 between them) returns as the polyline's kind, so a change to
 * one projection touches both tests. Each test keeps its data in locals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/nav/positioning/geometry.h"
#include "engine/nav/positioning/positioning.h"

TEST(PositioningCalendar, GpsWeeksAndMonthLengths) {
    // Weeks count from 1 at Sunday 6 January 1980 and turn over on Sundays: the 12th is still week
    // 1, the 13th is week 2. 29 February 2000 lies 7359 days after the start, which is 1051 whole
    // weeks, plus 1 gives 1052. Earlier dates and dates that do not exist, such as month 13, give
    // 0.
    struct week {
        int y, m, d, w;
    };
    for (const week& c : {week{1980, 1, 6, 1},
                          {1980, 1, 12, 1},
                          {1980, 1, 13, 2},
                          {1980, 1, 5, 0},
                          {2000, 2, 30, 0},
                          {1900, 1, 1, 0},
                          {2000, 2, 29, 1052},
                          {2008, 3, 15, 1471},
                          {2024, 13, 1, 0},
                          {2024, 1, 0, 0}})
        EXPECT_EQ(gvm_loc_gps_week(c.y, c.m, c.d), c.w) << c.y << "-" << c.m << "-" << c.d;
    // 1900 divides by 100 but not by 400, so its February has 28 days, while that of 2000 has 29.
    // Months 0 and 13 give 31, not an error value.
    struct days {
        int y, m, n;
    };
    for (const days& c : {days{1900, 2, 28},
                          {2000, 2, 29},
                          {2004, 2, 29},
                          {2023, 2, 28},
                          {2023, 13, 31},
                          {2023, 0, 31},
                          {2023, 8, 31},
                          {2023, 9, 30},
                          {2023, 1, 31}})
        EXPECT_EQ(gvm_loc_days_in_month(c.y, c.m), c.n) << c.y << "/" << c.m;
}

TEST(PositioningGeometry, DirectionsOfDifferencesAndRatios) {
    // No difference gives 0, the same as due east, so a caller has to tell the two apart itself.
    EXPECT_EQ(gvm_loc_direction_of_delta(0, 0), 0.0);
    EXPECT_EQ(gvm_loc_direction_of_delta(0, -5), GVM_LOC_THREE_HALF_PI);
    EXPECT_EQ(gvm_loc_direction_of_delta(0, 5), GVM_LOC_HALF_PI);
    EXPECT_EQ(gvm_loc_direction_of_delta(-3, 0), GVM_LOC_PI);
    EXPECT_EQ(gvm_loc_direction_of_delta(3, 0), 0.0);
    // South of the axis the result stays positive, unlike std::atan2: 225 here, not -135.
    EXPECT_NEAR(gvm_loc_direction_of_delta(-1, -1) * GVM_LOC_DEGREES_PER_RADIAN, 225, 1e-6);
    EXPECT_NEAR(gvm_loc_direction_of_delta(1, -1) * GVM_LOC_DEGREES_PER_RADIAN, 315, 1e-6);
    // A flat denominator ignores the numerator: the sign sources decide.
    EXPECT_EQ(gvm_loc_direction_of_ratio(0, 0.000001, 0, 1), GVM_LOC_HALF_PI);
    EXPECT_EQ(gvm_loc_direction_of_ratio(5, 0, 0, -1), GVM_LOC_THREE_HALF_PI);
    EXPECT_EQ(gvm_loc_direction_of_ratio(5, 0, -1, 0), GVM_LOC_PI);
    EXPECT_EQ(gvm_loc_direction_of_ratio(5, 0, 1, 0), 0.0);
    // The quadrant comes from the sign sources, not from num and den; x 0 counts as west.
    EXPECT_NEAR(gvm_loc_direction_of_ratio(1, 1, -7, -7), GVM_LOC_PI + GVM_LOC_PI / 4, 1e-9);
    EXPECT_NEAR(gvm_loc_direction_of_ratio(1, 1, 0, 3), GVM_LOC_PI - GVM_LOC_PI / 4, 1e-9);
}

// The arguments fit a point count, sums over the points and the chord's x and y. Points (0,0) and
// (1,1) make the sums 1 and the slope (2*1 - 1*1) / (2*1 - 1*1) = 1, so 45 degrees. The result is
// truncated: the chord 1000, 1732 points at 59.9993 degrees and gives 59.
TEST(PositioningGeometry, RegressionDirection) {
    // Points along a horizontal line with a chord a little below the axis
    // to the right: the line's direction, 2*pi, which reads 360.
    EXPECT_EQ(gvm_loc_regression_direction(2, 0.1, 0.0, 0.01, 0.0, 0.0, 100, -1), 360);
    // The line (45 degrees) and a chord of 60 degrees differ by more than 5: the chord.
    EXPECT_EQ(gvm_loc_regression_direction(2, 1.0, 1.0, 1.0, 1.0, 1.0, 1000, 1732), 59);
    // Within 5 degrees the line wins; with the fixed constants pi/4 reads
    // 44.999... and truncates to 44.
    EXPECT_EQ(gvm_loc_regression_direction(2, 1.0, 1.0, 1.0, 1.0, 1.0, 1000, 1100), 44);
    // West and south: the chord orients the line.
    EXPECT_EQ(gvm_loc_regression_direction(2, -1.0, -1.0, 1.0, 1.0, 1.0, -1000, -1000), 225);
}

TEST(PositioningGeometry, AnglesAndRounding) {
    // The shorter way round counts: 350 to 10 is 20, not 340.
    EXPECT_EQ(gvm_loc_angle_difference(350, 10), 20);
    EXPECT_EQ(gvm_loc_angle_difference(0, 180), 180);
    EXPECT_EQ(gvm_loc_angle_difference(10, 350), 20);
    EXPECT_EQ(gvm_loc_angle_difference(0, 360), 0);
    // One heading has two normalized forms: 360 and -360 give 360, but 720 and 0 give 0. Comparing
    // results for equality has to allow for that.
    for (auto [in, out] :
         {std::pair{360, 360}, {-360, 360}, {-1, 359}, {721, 1}, {720, 0}, {361, 1}, {-361, 359}, {0, 0}})
        EXPECT_EQ(gvm_loc_normalize_angle(static_cast<int16_t>(in)), out) << in;
    EXPECT_EQ(gvm_loc_normalize_angle_double(-0.5), 359.5);
    EXPECT_EQ(gvm_loc_normalize_angle_double(-360.0), 360.0);
    EXPECT_EQ(gvm_loc_normalize_angle_double(360.0), 360.0);
    EXPECT_EQ(gvm_loc_normalize_angle_double(725.5), 5.5);
    // The direction is 90 minus the course, wrapped into a full turn: 91 gives -1, so 359. This is
    // its own inverse, so one function serves both ways.
    for (auto [course, dir] : {std::pair{0, 90}, {90, 0}, {180, 270}, {270, 180}, {91, 359}, {359, 91}, {45, 45}}) {
        EXPECT_EQ(gvm_loc_course_to_direction(static_cast<int16_t>(course)), dir) << course;
        EXPECT_EQ(gvm_loc_course_to_direction(static_cast<int16_t>(dir)), course) << "both ways";
    }
    // Differs from std::lround, which gives 3 for 2.5 and -3 for -2.7: here an exact positive half
    // goes down and negative values lose their fraction.
    EXPECT_EQ(gvm_loc_round(2.5), 2);
    EXPECT_EQ(gvm_loc_round(2.51), 3);
    EXPECT_EQ(gvm_loc_round(-2.7), -2);
    EXPECT_EQ(gvm_loc_round(-2.2), -2);
    EXPECT_EQ(gvm_loc_point_distance(0, 0, 3, 4), 5.0);
    // The difference of 4e9 does not fit int32_t, and its square, 1.6e19, exceeds even a signed
    // 64-bit integer.
    EXPECT_EQ(gvm_loc_point_distance(-2000000000, 0, 2000000000, 0), 4e9) << "no 32-bit overflow";
}

TEST(PositioningGeometry, SegmentProjections) {
    struct row {
        const char* what;
        int32_t px, py, ax, ay, bx, by;
        // Expected result code, foot and distance. The class c is 1 for a point beyond an end, 2
        // when the foot falls on an end or the segment is a single point, and 3 for a foot between
        // the ends.
        int32_t r, fx, fy;
        uint16_t c;
        double d;
    };
    const row rows[] = {
        {"on the first end", 0, 0, 0, 0, 10, 0, 1, 0, 0, 2, 0},
        {"on the second end", 10, 0, 0, 0, 10, 0, 2, 10, 0, 2, 0},
        {"single point", 3, 4, 0, 0, 0, 0, 1, 0, 0, 2, 5},
        {"beyond the first end", -3, 4, 0, 0, 10, 0, 1, 0, 0, 1, 5},
        {"beyond the second end", 13, 4, 0, 0, 10, 0, 2, 10, 0, 1, 5},
        {"right angle at the second end", 10, 7, 0, 0, 10, 0, 2, 10, 0, 2, 7},
        {"inside, horizontal", 4, 3, 0, 0, 10, 0, 3, 4, 0, 3, 3},
        {"inside, vertical", 3, 4, 0, 0, 0, 10, 3, 0, 4, 3, 3},
        {"equal distances go to the second end", 5, 0, 0, 0, 10, 0, 3, 5, 0, 3, 0},
    };
    for (const row& r : rows) {
        // Start values that no row expects, so an output left unwritten fails the comparison.
        int32_t fx = -1, fy = -1;
        double d = -1;
        uint16_t c = 0;
        EXPECT_EQ(gvm_loc_project_on_segment(r.px, r.py, r.ax, r.ay, r.bx, r.by, &fx, &fy, &d, &c), r.r) << r.what;
        EXPECT_EQ(fx, r.fx) << r.what;
        EXPECT_EQ(fy, r.fy) << r.what;
        EXPECT_EQ(c, r.c) << r.what;
        EXPECT_NEAR(d, r.d, 1e-9) << r.what;
    }
    // Sloped: the foot (2.5, 2.5) rounds half up, whichever end is nearer;
    // the distance is from the unrounded foot.
    for (auto [px, py] : {std::pair{0, 5}, {5, 0}}) {
        int32_t fx = 0, fy = 0;
        double d = 0;
        uint16_t c = 0;
        EXPECT_EQ(gvm_loc_project_on_segment(px, py, 0, 0, 10, 10, &fx, &fy, &d, &c), 3);
        EXPECT_EQ(fx, 3);
        EXPECT_EQ(fy, 3);
        // From the foot (2.5, 2.5) the distance is 3.54; from the rounded (3, 3) it would be 3.61.
        EXPECT_NEAR(d, std::sqrt(12.5), 1e-9);
        EXPECT_EQ(gvm_loc_project_on_segment(px, py, 10, 10, 0, 0, &fx, &fy, &d, &c), 3);
        EXPECT_EQ(fx, 3);
        EXPECT_EQ(fy, 3);
    }
}

TEST(PositioningGeometry, PolylineProjection) {
    // Three sides of a square, open on the left: four points make three segments.
    const std::vector<gvm_point> pts = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    int32_t fx = 0, fy = 0;
    uint16_t index = 0, kind = 0, inside = 9;
    double d = 0;
    // On a vertex: distance 0, the vertex's index.
    ASSERT_EQ(gvm_loc_project_on_polyline(nullptr, 4, pts.data(), 0, 3, 10, 0, &fx, &fy, &index, &kind, &d, &inside),
              1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(inside, 0);
    // The vertex ends segment 0 and starts segment 1, so either end code is right.
    EXPECT_TRUE(kind == 1 || kind == 2);
    // The centre is 5 from the first three segments: the earliest wins.
    ASSERT_EQ(gvm_loc_project_on_polyline(nullptr, 4, pts.data(), 0, 3, 5, 5, &fx, &fy, &index, &kind, &d, &inside), 1);
    EXPECT_EQ(fx, 5);
    EXPECT_EQ(fy, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(d, 5.0);
    // Beyond the last vertex: kind 2, the index of that vertex.
    ASSERT_EQ(gvm_loc_project_on_polyline(nullptr, 4, pts.data(), 1, 3, -4, 12, &fx, &fy, &index, &kind, &d, &inside),
              1);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(kind, 2);
    // No segment, or a last index beyond the points: nothing.
    inside = 9;
    // Equal first and last indices span no segment; inside is still written, replacing the 9.
    EXPECT_EQ(gvm_loc_project_on_polyline(nullptr, 4, pts.data(), 2, 2, 0, 0, &fx, &fy, &index, &kind, &d, &inside), 0);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(gvm_loc_project_on_polyline(nullptr, 3, pts.data(), 0, 3, 0, 0, &fx, &fy, &index, &kind, &d, &inside), 0);
}
