// Cutting shapes into road segments, and the range of a shape in the box.
#include <gtest/gtest.h>

#include <vector>

#include "engine/nav/positioning/map_matcher.h"
#include "tests/engine/nav/positioning/positioning_fixture.h"

namespace {

using Segments = Positioning;

struct cut {
    int16_t direction, first, last;
};

std::vector<cut> cuts(const gvm_loc_state& s) {
    std::vector<cut> out;
    for (int32_t k = 0; k <= s.segment_last; ++k)
        out.push_back({s.segments[k].direction, s.segments[k].first, s.segments[k].last_index});
    return out;
}

void expect_cuts(const gvm_loc_state& s, const std::vector<cut>& want, const char* what) {
    const std::vector<cut> got = cuts(s);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].direction, want[i].direction) << what << " segment " << i;
        EXPECT_EQ(got[i].first, want[i].first) << what << " segment " << i;
        EXPECT_EQ(got[i].last, want[i].last) << what << " segment " << i;
    }
}

TEST_F(Segments, ShapesAreCutWhereTheyTurnMoreThanFiveDegrees) {
    struct row {
        const char* what;
        std::vector<gvm_point> points;
        std::vector<cut> segments;
    };
    const std::vector<row> rows = {
        {"straight east", {{0, 0}, {1000, 0}, {2000, 0}, {3000, 0}}, {{0, 0, 3}}},
        {"east then north", {{0, 0}, {1000, 0}, {2000, 0}, {2000, 1000}, {2000, 2000}}, {{0, 0, 2}, {90, 2, 4}}},
        {"a bend of 4 degrees stays one run", {{0, 0}, {1000, 0}, {2000, 70}}, {{2, 0, 2}}},
        {"a bend of 6 degrees is cut", {{0, 0}, {1000, 0}, {2000, 110}}, {{0, 0, 1}, {6, 1, 2}}},
        // Around east the directions step between 359 and 1: the plain
        // difference is 358, so every step is cut.
        {"a wobble across east", {{0, 0}, {1000, -17}, {2000, 0}, {3000, -17}}, {{359, 0, 1}, {0, 1, 2}, {359, 2, 3}}},
        {"a single step", {{5, 5}, {5, 905}}, {{90, 0, 1}}},
    };
    for (const row& r : rows) {
        st().segment_last = -1;
        EXPECT_EQ(gvm_loc_split_into_segments(&ctx_, 3, static_cast<int32_t>(r.points.size()), r.points.data(), 1, 0,
                                              static_cast<int32_t>(r.points.size()) - 1, 0, 0, 0, 0),
                  1)
            << r.what;
        expect_cuts(st(), r.segments, r.what);
        for (int32_t k = 0; k <= st().segment_last; ++k) EXPECT_EQ(st().segments[k].link, 3) << r.what;
    }
    const gvm_point one{0, 0};
    EXPECT_EQ(gvm_loc_split_into_segments(&ctx_, 3, 1, &one, 1, 0, 0, 0, 0, 0, 0), 0) << "fewer than 2 points";
}

// A road that leaves the box and comes back: the range runs from the first
// piece that touches to the end of the last run, the gap included; each
// segment is kept only when its own chord touches the box.
TEST_F(Segments, ALinkTouchingTheBoxTwice) {
    const std::vector<gvm_point> u = {{-3000, 500}, {0, 500},    {0, 5000},   {3000, 5000},
                                      {3000, 500},  {6000, 500}, {6000, 9000}};
    int32_t first = -2, last = -2;
    ASSERT_EQ(
        gvm_loc_points_in_box_range(static_cast<int32_t>(u.size()), u.data(), -1000, -1000, 4000, 1000, &first, &last),
        1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 5) << "the run that closes at the piece leaving the box northwards";
    st().segment_last = -1;
    gvm_loc_split_into_segments(&ctx_, 0, static_cast<int32_t>(u.size()), u.data(), 0, first, last, -1000, -1000, 4000,
                                1000);
    // The stretch across the top (1..2..3..4) is away from the box: only
    // its ends' chords are tested.
    expect_cuts(st(), {{0, 0, 1}, {90, 1, 2}, {270, 3, 4}, {0, 4, 5}}, "box twice");
    EXPECT_EQ(gvm_loc_points_in_box_range(static_cast<int32_t>(u.size()), u.data(), 10000, 10000, 12000, 12000, &first,
                                          &last),
              0);
    EXPECT_EQ(gvm_loc_points_in_box_range(1, u.data(), -1000, -1000, 4000, 1000, &first, &last), 0);
}

TEST_F(Segments, TheListHoldsAHundred) {
    std::vector<gvm_point> zigzag;
    for (int32_t i = 0; i < 150; ++i) zigzag.push_back({i * 1000, (i % 2) * 1000});
    st().segment_last = -1;
    gvm_loc_reset_match_statistics();
    gvm_loc_split_into_segments(&ctx_, 0, 150, zigzag.data(), 1, 0, 149, 0, 0, 0, 0);
    EXPECT_EQ(st().segment_last, GVM_LOC_ROAD_SEGMENTS - 1);
    EXPECT_EQ(gvm_loc_match_statistics().segments_full, 49u);
}

}  // namespace
