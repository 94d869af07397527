// A link of 300 shape points is matched on its far bends, and a search box
// holding more than 100 links keeps the first 100 and counts the limit.
#include <cmath>

#include "match_fixture.h"

namespace {
using namespace match_test;

constexpr int32_t k_points = 300;

// East from x 5000 in steps of 300 units, waving 1500 units north and south.
gvm_point wave(int32_t i) {
    return {5000 + 300 * i, 30000 + static_cast<int32_t>(std::lround(1500 * std::sin(i / 12.0)))};
}

class LongLink : public Matching {
  protected:
    static void SetUpTestSuite() {
        std::vector<mapbuild_xy> pts;
        for (int32_t i = 0; i < k_points; ++i) pts.push_back(at(wave(i).x, wave(i).y));
        std::vector<mapbuild_road> r{road(pts)};
        // Dead-end streets 25 units apart south of the wave: 140 links in one box.
        for (int32_t i = 0; i < 140; ++i) r.push_back(road({at(20000 + 25 * i, 5000), at(20000 + 25 * i, 5600)}, 0, 3));
        map = new network_map("long_link", r);
    }
    static void TearDownTestSuite() { delete map; }
    void SetUp() override { start(*map); }
    static network_map* map;
};
network_map* LongLink::map = nullptr;

TEST_F(LongLink, TheWholeShapeIsRead) {
    const auto links = map->links_of(0);
    ASSERT_EQ(links.size(), 1u);
    const std::vector<gvm_point> pts = shape_of(links[0].first, links[0].second);
    ASSERT_EQ(pts.size(), static_cast<size_t>(k_points));
    // Stored points lie on the parcel's grid, a unit or two from the model's.
    EXPECT_NEAR(pts[200].x, origin().x + wave(200).x, 3);
    EXPECT_NEAR(pts[200].y, origin().y + wave(200).y, 3);
}

// Driving along the wave beyond its 128th point: every fix is matched onto
// the wave itself, within a few units, at the right shape point.
TEST_F(LongLink, TheCarIsMatchedOnTheFarBendsNotOnAChord) {
    const auto heading = [](int32_t i) {
        const gvm_point a = wave(i), b = wave(i + 1);
        return static_cast<int32_t>(std::lround(std::atan2(b.y - a.y, b.x - a.x) * 180 / 3.14159265358979 + 360)) % 360;
    };
    for (int32_t i = 180; i < 240; ++i) {
        // 60 units off the road, to its left.
        const gvm_point p = wave(i);
        const double r = (heading(i) + 90) * 3.14159265358979 / 180;
        drive(p.x + static_cast<int32_t>(std::lround(60 * std::cos(r))),
              p.y + static_cast<int32_t>(std::lround(60 * std::sin(r))), heading(i));
        if (i < 184) continue;  // the run of trusted fixes and the first search
        ASSERT_EQ(gvm_loc_last_verdict(&ctx_), gvm_loc_verdict::accepted) << i;
        EXPECT_EQ(st().matching_state, GVM_LOC_TRACKING) << i;
        EXPECT_EQ(car_road(), 0) << i;
        EXPECT_NEAR(nav_.car.shape_index, i, 1) << i;
        const gvm_point q = wave(nav_.car.shape_index);
        EXPECT_LT(std::hypot(nav_.car.x - origin().x - q.x, nav_.car.y - origin().y - q.y), 400) << i;
        EXPECT_LT(std::hypot(nav_.car.x - origin().x - p.x, nav_.car.y - origin().y - p.y), 70) << i;
    }
}

TEST_F(LongLink, AHundredNearLinksAreKeptAndTheLimitCounted) {
    gvm_loc_reset_match_statistics();
    // Driving north up the middle of the streets.
    drive(21760, 5300, 90);
    EXPECT_EQ(st().near_link_count, GVM_LOC_NEAR_LINKS);
    EXPECT_EQ(gvm_loc_match_statistics().near_links_full, 1u);
    EXPECT_EQ(st().matching_state, GVM_LOC_TRACKING);
    EXPECT_NE(car_road(), -1);
    EXPECT_GE(gvm_loc_match_statistics().candidates_full, 1u) << "more than 50 streets fit";
}

}  // namespace
