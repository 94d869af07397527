// The road data guidance reads, built by the road-network builder and read
// back through the engine: link kinds, the class-3 flag, class nibbles and
// the headings of the link topology record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/nav/positioning/positioning.h"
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

// A main road east, a ramp leaving it north-east at about 30 degrees (a
// two-part sign and sign values), a street south (a branch number, sign
// values of its own) and a road a little south of east (heading about 359).
std::vector<mapbuild_road> model(const grid& g) {
    std::vector<mapbuild_road> r = {road({g.at(10000, 40000), g.at(50000, 40000), g.at(90000, 40000)}, 1, true, 2),
                                    road({g.at(50000, 40000), g.at(60000, 46000)}, 3, false, 3),
                                    road({g.at(50000, 40000), g.at(50000, 10000)}, 6, false, 0),
                                    road({g.at(90000, 40000), g.at(100000, 39800)}, 10, false, 15)};
    r[1].sign = {u"京港澳高速(北京,广州);北京", u"京港澳高速(广州,北京);广州"};
    r[1].sign_value_start = 12;
    r[2].sign_value_end = -3;
    r[2].branch_no = 5;
    return r;
}

// A service area where the ramp leaves, a toll station at the far junction.
mapbuild_road_options options(const grid& g) {
    mapbuild_road_options o;
    o.node_kinds = {{g.at(50000, 40000), MAPBUILD_NODE_FACILITY, u"北山服务区"},
                    {g.at(90000, 40000), MAPBUILD_NODE_SPECIAL, u"南口收费站"}};
    return o;
}

class GuidanceData : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        roads = new std::vector<mapbuild_road>(model(grid{}));
        net = new mapbuild_road_network(mapbuild_build_road_network(*roads, options(grid{})));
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

// The road grade is what map matching hands on as the car's road kind: 0
// (an expressway, which puts the map into its highway view) only for the
// expressway's main line, never for the ramp, the street or the roundabout
// beside it; the side road reads as its link kind.
TEST_F(GuidanceData, RoadGradesReadAsTheCarsRoadKind) {
    ASSERT_EQ(net->parcels.size(), 1u);
    const mapbuild_net_parcel& P = net->parcels[0];
    const uint16_t want[] = {MAPBUILD_GRADE_EXPRESSWAY, MAPBUILD_GRADE_SLOW, MAPBUILD_GRADE_SIDE_ROAD,
                             MAPBUILD_GRADE_SLOW};
    for (size_t k = 1; k < P.links.size(); ++k) {
        uint16_t kind = 0xFFFF, form = 0xFFFF;
        ASSERT_EQ(gvm_loc_get_link_kind(static_cast<int16_t>(k), P.parcel, &kind, &form), 0) << k;
        EXPECT_EQ(kind, want[P.links[k].road]) << "road " << P.links[k].road;
    }
}

// The grade by link kind, class-3 flag, class and speed; a side road keeps
// its link kind.
TEST(RoadGrade, ExpresswayMainLinesAloneAreZeroTheOthersGoBySpeed) {
    struct grade_case {
        const char* what;
        uint8_t link_flags, road_class, speed, grade;
    };
    const grade_case cases[] = {
        {"expressway main line", MAPBUILD_LINK_MAIN | MAPBUILD_LINK_CLASS3, 0, 120, MAPBUILD_GRADE_EXPRESSWAY},
        {"expressway of the second rank", MAPBUILD_LINK_MAIN_OTHER | MAPBUILD_LINK_CLASS3, 0, 80,
         MAPBUILD_GRADE_EXPRESSWAY},
        {"class 0 without link flags (synthetic country)", 0, 0, 120, MAPBUILD_GRADE_EXPRESSWAY},
        {"exit ramp off the expressway", MAPBUILD_LINK_EXIT_RAMP, 0, 60, MAPBUILD_GRADE_SLOW},
        {"entry ramp", MAPBUILD_LINK_RAMP, 1, 80, MAPBUILD_GRADE_MIDDLE},
        {"trunk road at 100", MAPBUILD_LINK_MAIN, 1, 100, MAPBUILD_GRADE_FAST},
        {"arterial at 60", MAPBUILD_LINK_MAIN, 1, 60, MAPBUILD_GRADE_SLOW},
        {"primary at 80", MAPBUILD_LINK_MAIN, 2, 80, MAPBUILD_GRADE_MIDDLE},
        {"roundabout", MAPBUILD_LINK_ROUNDABOUT, 3, 20, MAPBUILD_GRADE_SLOW},
        {"class 3 without link flags", 0, 3, 50, MAPBUILD_GRADE_SLOW},
        {"road without a speed", MAPBUILD_LINK_MAIN_OTHER, 5, 0, MAPBUILD_GRADE_SLOW},
        {"side road at 40", MAPBUILD_LINK_SIDE_ROAD, 2, 40, MAPBUILD_GRADE_SIDE_ROAD},
        {"side road at 100", MAPBUILD_LINK_SIDE_ROAD, 1, 100, MAPBUILD_GRADE_SIDE_ROAD},
    };
    for (const grade_case& c : cases) {
        mapbuild_road r;
        r.link_flags = c.link_flags;
        r.road_class = c.road_class;
        r.speed = c.speed;
        EXPECT_EQ(mapbuild_road_grade(r), c.grade) << c.what;
    }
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

// Imported maps measure headings along a road's first 20 m and more: a
// road east whose first stretch is 3 m long at 70 degrees off its course
// (a junction drawn askew) gets the course's heading at that end, where
// the first stretch alone gives 70 degrees; a road shorter than the reach
// takes its far end.
TEST(GuidanceDataHeadings, MeasuredAlongTheRoadsFirstMetresOnImportedMaps) {
    const grid g;
    const double lat = (g.y0 + 4000) / 3600000.0 * 3.14159265358979 / 180.0;
    const double units_per_m_y = 3600000.0 / 111319.49, units_per_m_x = units_per_m_y / std::cos(lat);
    const auto off = [&](mapbuild_xy p, double east_m, double north_m) {
        return mapbuild_xy{p.x + static_cast<int32_t>(std::lround(east_m * units_per_m_x)),
                           p.y + static_cast<int32_t>(std::lround(north_m * units_per_m_y))};
    };
    const mapbuild_xy a = g.at(2000, 4000);
    const mapbuild_xy askew =
        off(a, 3 * std::cos(70 * 3.14159265358979 / 180), 3 * std::sin(70 * 3.14159265358979 / 180));
    const mapbuild_xy far = off(askew, 300, 0);
    const mapbuild_xy short_end = off(far, 2, -12);  // a 12 m road on from the far end, heading south
    const std::vector<mapbuild_road> roads = {road({a, askew, far}, 1, false, 0), road({far, short_end}, 2, false, 0)};
    for (const double reach : {0.0, MAPBUILD_IMPORT_HEADING_M}) {
        mapbuild_road_options o;
        o.heading_m = reach;
        const mapbuild_road_network net = mapbuild_build_road_network(roads, o);
        ASSERT_TRUE(net.error.empty()) << net.error;
        ASSERT_EQ(net.parcels.size(), 1u);
        for (const mapbuild_net_link& l : net.parcels[0].links) {
            if (l.points.empty()) continue;
            const double start = l.heading64_start / 64.0, end = l.heading64_end / 64.0;
            if (l.road == 0) {
                EXPECT_NEAR(start, reach > 0 ? 0.5 : 70, 0.6) << "reach " << reach;
                EXPECT_NEAR(end, 180, 0.6) << "reach " << reach;
                EXPECT_EQ(l.heading_start, static_cast<int32_t>(std::lround(start / 2)) % 180);
            } else {
                // Shorter than the reach: towards its far end either way.
                const double south = std::atan2(-12.0, 2.0) * 180 / 3.14159265358979 + 360;
                EXPECT_NEAR(start, south, 0.6) << "reach " << reach;
                EXPECT_NEAR(end, south - 180, 0.6) << "reach " << reach;
            }
        }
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
    guidance_data::expect_network_reads_back(mapbuild_demo_city(7.5), net, false);
}

}  // namespace

namespace {

// Damaged sign and node-text data: the set is refused by the check, or the
// field reads empty while the rest of the link or node reads as built;
// nothing is read outside the set (the sanitizer's part).
struct guidance_damage {
    const char* what;
    int32_t slot;  // 1 the network set, 2 the link topology set
    bool refused;  // the block does not open (211)
    std::function<void(std::vector<uint8_t>&, int32_t link, int32_t node)> apply;
};

uint32_t get32(const std::vector<uint8_t>& b, size_t at) { return gvm_get_u32(&b[at]); }
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) { gvm_put_u16(&b[at], v); }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { gvm_put_u32(&b[at], v); }
constexpr size_t k_ext = 52;  // the extension, in both sets
size_t node_entry(const std::vector<uint8_t>& b, int32_t node) {
    return get32(b, k_ext + 4 * GVM_NODE_TEXT_TABLE) + GVM_NODE_TEXT_ENTRY_SIZE * static_cast<size_t>(node);
}
size_t topology_record(const std::vector<uint8_t>& b, int32_t link) {
    return get32(b, k_ext) + GVM_TOPOLOGY_RECORD_SIZE * static_cast<size_t>(link);
}
size_t sign_entry(const std::vector<uint8_t>& b, int32_t link) {
    const auto d = static_cast<size_t>(gvm_get_u16(&b[topology_record(b, link) + GVM_TOPOLOGY_AT_DETAIL]));
    return get32(b, k_ext + 16) + GVM_LINK_DETAIL_SIZE * d;
}
// The start of the topology text area (after count + 1 records).
size_t sign_texts(const std::vector<uint8_t>& b) {
    return get32(b, k_ext) + GVM_TOPOLOGY_RECORD_SIZE * (static_cast<size_t>(gvm_get_u16(&b[k_ext + 28])) + 1);
}

const guidance_damage k_guidance_damages[] = {
    {"node-text table past its data set", 1, true,
     [](auto& b, int32_t, int32_t) { put32(b, k_ext + 4 * GVM_NODE_TEXT_TABLE, static_cast<uint32_t>(b.size() - 8)); }},
    {"node text offset past the text area", 1, false,
     [](auto& b, int32_t, int32_t node) { put32(b, node_entry(b, node), 0x7FFFFFF0); }},
    {"node text offset just before the set's end", 1, false,
     [](auto& b, int32_t, int32_t node) {
         b[b.size() - 1] = b[b.size() - 2] = 'x';
         put32(b, node_entry(b, node), static_cast<uint32_t>(b.size() - 2 - get32(b, 36)));
     }},
    {"sign index past the sign table", 2, false,
     [](auto& b, int32_t link, int32_t) { put16(b, topology_record(b, link) + GVM_TOPOLOGY_AT_DETAIL, 30000); }},
    {"sign text offset past the text area", 2, false,
     [](auto& b, int32_t link, int32_t) { put32(b, sign_entry(b, link), 0xFFFFFFu << 8); }},
    {"sign text without its end", 2, false,
     [](auto& b, int32_t link, int32_t) {
         b[b.size() - 1] = b[b.size() - 2] = 'x';
         put32(b, sign_entry(b, link), static_cast<uint32_t>(b.size() - 2 - sign_texts(b)) << 8);
     }},
};

TEST(GuidanceDataDamage, SignsAndNodeTextsOutsideTheirSetsReadEmpty) {
    const grid g;
    const std::vector<mapbuild_road> roads = model(g);
    const mapbuild_road_network net = mapbuild_build_road_network(roads, options(g));
    ASSERT_TRUE(net.error.empty()) << net.error;
    const mapbuild_net_parcel& P = net.parcels[0];
    // The ramp's link and the service area's node.
    int32_t link = 0, node = 0;
    for (size_t k = 1; k < P.links.size(); ++k)
        if (P.links[k].road == 1) link = static_cast<int32_t>(k);
    for (size_t n = 1; n < P.nodes.size(); ++n)
        if (P.nodes[n].kind == MAPBUILD_NODE_FACILITY) node = static_cast<int32_t>(n);
    ASSERT_GT(link, 0);
    ASSERT_GT(node, 0);
    for (const guidance_damage& d : k_guidance_damages) {
        SCOPED_TRACE(d.what);
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        ASSERT_EQ(mapbuild_add_road_network(roads, net, &m, &error), 0) << error;
        auto& bytes = m.classes[1].parcels[P.parcel][static_cast<size_t>(d.slot)];
        d.apply(bytes, link, node);
        const blocks_test::blocks_set set("guidance_damage", m);
        gvm_road_net_view v;
        if (d.refused) {
            EXPECT_EQ(v.open(P.parcel), GVM_MDB_INDEX_BAD);
            continue;
        }
        ASSERT_EQ(v.open(P.parcel), 0);
        int32_t units = -1;
        gvm_mdb_link_attr a{};
        ASSERT_EQ(gvm_mdb_read_link_attributes(P.parcel, link, &a), 0);
        if (d.slot == 1) {
            EXPECT_EQ(v.node_text_at(node, &units), nullptr);
            EXPECT_EQ(units, 0);
            EXPECT_EQ(a.detail4, 12) << "the link reads as built";
        } else {
            EXPECT_EQ(v.sign_text_at(link, &units), nullptr);
            EXPECT_EQ(units, 0);
            gvm_mdb_node_pos pos{};
            ASSERT_EQ(gvm_rg_get_node(P.parcel, node, &pos), 0);
            EXPECT_EQ(gvm_node_kind(pos.attr), MAPBUILD_NODE_FACILITY);
            EXPECT_NE(v.node_text_at(node, &units), nullptr) << "the node reads as built";
        }
    }
}

}  // namespace
