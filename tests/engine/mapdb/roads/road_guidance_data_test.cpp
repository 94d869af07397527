// The road data guidance reads, built by the road-network builder and read
// back through the engine: link kinds, the class-3 flag, class nibbles and
// the headings of the link topology record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tests/engine/mapdb/roads/guidance_data_check.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

struct grid {
    int32_t x0 = 0, y0 = 0;
    grid() {
        gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, MAPBUILD_CITY_X, MAPBUILD_CITY_Y)),
                                 &x0, &y0, nullptr, nullptr);
    }
    mapbuild_xy at(int32_t dx, int32_t dy) const { return {x0 + dx, y0 + dy}; }
};

mapbuild_road road(std::vector<mapbuild_xy> pts, uint8_t link_kind, bool class3, uint8_t nibble) {
    mapbuild_road r;
    r.points = std::move(pts);
    r.kind = 1;
    r.road_class = 1;
    r.speed = 60;
    r.name = std::u16string{u"路"};
    r.link_flags = static_cast<uint8_t>(link_kind | (class3 ? 0x10 : 0));
    r.link_type = nibble;
    return r;
}

// A main road east, a ramp leaving it north-east at about 30 degrees, a
// street south and a road a little south of east (heading about 359).
std::vector<mapbuild_road> model(const grid& g) {
    return {road({g.at(10000, 40000), g.at(50000, 40000), g.at(90000, 40000)}, 1, true, 2),
            road({g.at(50000, 40000), g.at(60000, 46000)}, 3, false, 3),
            road({g.at(50000, 40000), g.at(50000, 10000)}, 6, false, 0),
            road({g.at(90000, 40000), g.at(100000, 39800)}, 10, false, 15)};
}

class GuidanceData : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        roads = new std::vector<mapbuild_road>(model(grid{}));
        net = new mapbuild_road_network(mapbuild_build_road_network(*roads));
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        ASSERT_EQ(mapbuild_add_road_network(*roads, *net, &m, &error), 0) << error;
        set = new blocks_test::blocks_set("guidance_data", m);
    }
    static void TearDownTestSuite() {
        delete set;
        delete net;
        delete roads;
    }
    static std::vector<mapbuild_road>* roads;
    static mapbuild_road_network* net;
    static blocks_test::blocks_set* set;
};
std::vector<mapbuild_road>* GuidanceData::roads = nullptr;
mapbuild_road_network* GuidanceData::net = nullptr;
blocks_test::blocks_set* GuidanceData::set = nullptr;

TEST_F(GuidanceData, EveryLinkReadsBackAsModelled) {
    ASSERT_TRUE(net->error.empty()) << net->error;
    guidance_data::expect_network_reads_back(*roads, *net);
}

// Headings point from each node into the link, counter-clockwise from east.
TEST_F(GuidanceData, HeadingsKnownAnswers) {
    ASSERT_EQ(net->parcels.size(), 1u);
    const mapbuild_net_parcel& P = net->parcels[0];
    struct want {
        int32_t road, start, end;
    };
    // The ramp's start heading: atan of 6000 units north over 10000 east,
    // the east units shortened by the cosine of the latitude.
    const double lat = (P.nodes[1].at.y / 3600000.0) * 3.14159265358979 / 180.0;
    const auto ramp = static_cast<int32_t>(std::lround(std::atan2(6000.0, 10000.0 * std::cos(lat)) * 180 / 3.14159265));
    for (const want& w : {want{0, 0, 180}, want{1, ramp, ramp + 180}, want{2, 270, 90}}) {
        int32_t seen = 0;
        for (size_t k = 1; k < P.links.size(); ++k) {
            if (P.links[k].road != w.road) continue;
            gvm_mdb_link_attr a{};
            ASSERT_EQ(gvm_mdb_read_link_attributes(P.parcel, static_cast<int32_t>(k), &a), 0);
            EXPECT_EQ(a.start_value, w.start) << "road " << w.road;
            EXPECT_EQ(a.end_value, w.end) << "road " << w.road;
            ++seen;
        }
        EXPECT_GT(seen, 0) << w.road;
    }
    // Just south of east: 359 degrees, one side of north-east's 0.
    for (size_t k = 1; k < P.links.size(); ++k) {
        if (P.links[k].road != 3) continue;
        gvm_mdb_link_attr a{};
        ASSERT_EQ(gvm_mdb_read_link_attributes(P.parcel, static_cast<int32_t>(k), &a), 0);
        EXPECT_EQ(a.start_value, 359);
        EXPECT_EQ(a.end_value, 179);
    }
}

}  // namespace

namespace {

TEST(GuidanceDataCity, EveryLinkReadsBackAsModelled) {
    mapbuild_model m;
    mapbuild_road_network net;
    std::string error;
    ASSERT_EQ(mapbuild_demo_city_model(&m, &error, 7.5, &net), 0) << error;
    const blocks_test::blocks_set set("guidance_city", m, 4u << 20);
    guidance_data::expect_network_reads_back(mapbuild_demo_city(7.5), net);
}

}  // namespace
