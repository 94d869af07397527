// The re-route that rejoins the old route: with the next target far from
// the car, the new leg runs only to the last old item within reach and the
// old leg's items after it follow.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/base/geometry/trigonometry.h"
#include "grid_fixture.h"
#include "platform/platform.h"

namespace {

// A straight two-way road east over 1,100,000 units with a short side road
// every 50,000, so that each stretch is a link of its own.
struct long_place : planner_test::place {
    static constexpr const char* k_name = "planner_rejoin";
    mapbuild_xy along(int32_t dx) const { return at(10000 + dx, 40000); }
    std::vector<mapbuild_road> roads() const {
        std::vector<mapbuild_xy> points;
        std::vector<mapbuild_road> out;
        for (int32_t dx = 0; dx <= 1100000; dx += 50000) {
            points.push_back(along(dx));
            const mapbuild_xy side = along(dx);
            out.push_back(road({side, {side.x, side.y + 5000}}, 4, 1, 0));
        }
        out.insert(out.begin(), road(points, 2, 1, 0));
        return out;
    }
    mapbuild_road_options options() const {
        mapbuild_road_options o;
        o.split_links = 1000;
        return o;
    }
};

class Rejoin : public planner_test::route_on<long_place> {
  protected:
    void SetUp() override {
        route_on::SetUp();
        // Memory class 2: a rejoin reach of 750,000 units and the backup in
        // a file of the data folder.
        start(2000000);
        dir_ = std::filesystem::temp_directory_path() / ("route_rejoin_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        plat_config cfg;
        cfg.backend = "headless";
        cfg.data_dir = dir_.string();
        ASSERT_EQ(plat_init(&cfg), 0);
        std::strncpy(ctx_.data_folder, "\\Storage Card", sizeof ctx_.data_folder - 1);
        ctx_.car = &car_;
    }
    void TearDown() override {
        route_on::TearDown();
        plat_shutdown();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    gvm_car_state car_{};
};

TEST_F(Rejoin, AFarTargetIsReachedThroughTheOldRoute) {
    ASSERT_EQ(st().memory_class, 2);
    const mapbuild_xy from = k_.along(0), to = k_.along(1000000);
    ASSERT_EQ(plan(from, to), 0);
    const std::vector<gvm_rp_item> old = items();
    ASSERT_GT(old.size(), 10u);
    // The car on the road 75,000 units along, 1,000,000 - 75,000 from the
    // destination: past the reach, so the route is rejoined.
    car_ = {};
    car_.x = k_.along(75000).x;
    car_.y = k_.along(75000).y;
    car_.link = 65535;
    size_t rejoin = old.size();
    for (size_t i = 0; i < old.size(); ++i)
        if (gvm_geo_planar_distance(car_.x, car_.y, old[i].x, old[i].y) <= 750000) rejoin = i;
    ASSERT_LT(rejoin + 1, old.size()) << "an old item within reach, with items after it";
    ASSERT_EQ(gvm_rp_reroute_to_rejoin(), 0);
    EXPECT_EQ(st().reroute_mode, 2u);
    ASSERT_EQ(header().leg_count, 1u);
    EXPECT_EQ(header().legs[0].request_start_x, car_.x);
    EXPECT_EQ(header().legs[0].request_end_x, to.x) << "the leg still ends at the destination";
    const std::vector<gvm_rp_item> now = items();
    const size_t tail = old.size() - rejoin - 1;
    ASSERT_GT(now.size(), tail);
    for (size_t k = 0; k < tail; ++k) {
        const gvm_rp_item& a = now[now.size() - tail + k];
        const gvm_rp_item& b = old[rejoin + 1 + k];
        EXPECT_EQ(a.x, b.x) << k;
        EXPECT_EQ(a.y, b.y) << k;
    }
    const gvm_rp_item& joined = now[now.size() - tail - 1];
    EXPECT_EQ(joined.x, old[rejoin].x) << "the new part ends where the old route is rejoined";
    EXPECT_EQ(joined.y, old[rejoin].y);
    EXPECT_LT(now.front().x, old[rejoin].x);
    EXPECT_GE(now.front().x, car_.x - 50000) << "the new part starts at the car";
}

// Within reach of the destination the re-route plans afresh from the car
// to it, on the route first planned and on one already rejoined.
TEST_F(Rejoin, ANearTargetIsPlannedAfreshFromTheCar) {
    const mapbuild_xy from = k_.along(0), to = k_.along(1000000);
    for (const bool rejoined_first : {false, true}) {
        SCOPED_TRACE(rejoined_first ? "after a rejoin" : "on the first route");
        ASSERT_EQ(plan(from, to), 0);
        car_ = {};
        car_.link = 65535;
        if (rejoined_first) {
            car_.x = k_.along(75000).x;
            car_.y = k_.along(75000).y;
            ASSERT_EQ(gvm_rp_reroute_to_rejoin(), 0);
            ASSERT_EQ(st().reroute_mode, 2u);
        }
        // 390,000 from the destination, between two junctions, and matched
        // to no road.
        car_.x = k_.along(610000).x;
        car_.y = k_.along(610000).y;
        ASSERT_EQ(gvm_rp_reroute_to_rejoin(), 0);
        EXPECT_EQ(st().reroute_mode, 1u) << "a plain re-plan";
        ASSERT_EQ(header().leg_count, 1u);
        EXPECT_EQ(header().legs[0].request_start_x, car_.x);
        EXPECT_EQ(header().legs[0].request_end_x, to.x);
        ASSERT_FALSE(items().empty());
        EXPECT_EQ(nodes().back().x, to.x) << "the new leg reaches the destination";
        EXPECT_LE(std::abs(nodes().front().x - car_.x), 50000) << "and starts at an end of the car's stretch";
    }
}

}  // namespace
