// The junction kit: its network read back as modelled (what guidance
// reads), and every expectation it states checked against the network, so
// that a wrong expectation fails here rather than in guidance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tests/engine/mapdb/roads/guidance_data_check.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"

namespace {

class JunctionKit : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        kit = new mapbuild_junction_kit(mapbuild_make_junction_kit());
        net = new mapbuild_road_network(mapbuild_build_road_network(kit->roads, kit->options));
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        ASSERT_EQ(mapbuild_add_road_network(kit->roads, *net, &m, &error), 0) << error;
        set = new blocks_test::blocks_set("junction_kit", m, 4u << 20);
    }
    static void TearDownTestSuite() {
        delete set;
        delete net;
        delete kit;
    }
    static mapbuild_junction_kit* kit;
    static mapbuild_road_network* net;
    static blocks_test::blocks_set* set;
};
mapbuild_junction_kit* JunctionKit::kit = nullptr;
mapbuild_road_network* JunctionKit::net = nullptr;
blocks_test::blocks_set* JunctionKit::set = nullptr;

// A stored level-1 link of a road between two nodes, and the end at the first.
struct arm_link {
    uint32_t parcel = 0;
    int32_t link = 0;
    bool at_end = false;  // the arm's node is the link's end node
};

arm_link find_arm(const mapbuild_road_network& net, int32_t road, const mapbuild_xy& at, const mapbuild_xy& toward) {
    for (const mapbuild_net_parcel& P : net.stored) {
        if (P.level != 1 && P.role != MAPBUILD_NET_COMBINED) continue;
        for (size_t k = 1; k < P.links.size(); ++k) {
            const mapbuild_net_link& l = P.links[k];
            if (l.road != road) continue;
            if (l.points.front() == at && l.points.back() == toward) return {P.parcel, static_cast<int32_t>(k), false};
            if (l.points.back() == at && l.points.front() == toward) return {P.parcel, static_cast<int32_t>(k), true};
        }
    }
    return {};
}

// The heading at the arm's node, pointing into the link, as guidance reads it.
int32_t heading_at(const arm_link& a) {
    gvm_mdb_link_attr r{};
    EXPECT_EQ(gvm_mdb_read_link_attributes(a.parcel, a.link, &r), 0);
    return a.at_end ? r.end_value : r.start_value;
}

int32_t turn_class(int32_t angle) {
    int32_t a = ((angle % 360) + 360) % 360;
    if (a > 180) a -= 360;
    if (a >= -10 && a <= 10) return 0;
    if (a > 10 && a <= 45) return 6;
    if (a > 45 && a <= 155) return 5;
    if (a > 155) return 4;
    if (a >= -45) return 1;
    if (a >= -155) return 2;
    return 3;
}

TEST_F(JunctionKit, NetworkReadsBackAsModelled) {
    ASSERT_TRUE(net->error.empty()) << net->error;
    guidance_data::expect_network_reads_back(kit->roads, *net);
}

TEST_F(JunctionKit, EveryJunctionIsWhereItSays) {
    ASSERT_TRUE(net->error.empty()) << net->error;
    std::set<std::string> names;
    for (const mapbuild_kit_junction& j : kit->junctions) {
        SCOPED_TRACE(j.name);
        EXPECT_TRUE(names.insert(j.name).second) << "names are unique";
        ASSERT_FALSE(j.arms.empty());
        // Every arm is a link of its road from its node, and turns as its headings say.
        std::vector<arm_link> found;
        for (const mapbuild_kit_arm& arm : j.arms) {
            const mapbuild_xy at = arm.from == mapbuild_xy{} ? j.at : arm.from;
            const arm_link a = find_arm(*net, arm.road, at, arm.toward);
            ASSERT_GT(a.link, 0) << "arm of road " << arm.road;
            found.push_back(a);
        }
        const int32_t arrival = heading_at(found[0]) - 180;
        for (size_t i = 0; i < j.arms.size(); ++i)
            EXPECT_EQ(turn_class(heading_at(found[i]) - arrival), j.arms[i].turn_class)
                << "arm " << i << " heading " << heading_at(found[i]) << " arrival " << arrival;
        // The route runs over the arrival and, unless it ends inside the
        // junction, over the exit.
        const tb_route r = mapbuild_kit_route(*kit, j, *net);
        ASSERT_FALSE(r.legs.empty());
        std::set<std::pair<uint32_t, int32_t>> on_route;
        for (const tb_route_leg& leg : r.legs)
            for (const tb_route_item& it : leg.items) on_route.insert({it.parcel, it.link});
        EXPECT_TRUE(on_route.count({found[0].parcel, found[0].link}));
        if (j.arms.size() > 1 && j.maneuver.analysis != 12) {
            EXPECT_TRUE(on_route.count({found[1].parcel, found[1].link})) << "the exit";
        }
    }
    for (const char* name : {"t-junction",
                             "cross",
                             "fork-0",
                             "fork-5",
                             "slight-right-345",
                             "divided-4",
                             "divided-10",
                             "connector",
                             "connector-branch",
                             "two-links",
                             "six-short-links",
                             "parcel-border",
                             "split-side",
                             "interchange-exit",
                             "interchange-entry",
                             "roundabout",
                             "roundabout-cut",
                             "side-road",
                             "nibble-3",
                             "sixteen-links",
                             "dead-end",
                             "destination-on-connector",
                             "via-mid-link"})
        EXPECT_NE(kit->find(name), nullptr) << name;
}

// Consecutive items of a route meet at a node; a leg's items end where
// the next begins, and the route writer takes them.
TEST_F(JunctionKit, RoutesAreConnectedAndWritten) {
    for (const mapbuild_kit_junction& j : kit->junctions) {
        SCOPED_TRACE(j.name);
        const tb_route r = mapbuild_kit_route(*kit, j, *net);
        ASSERT_EQ(r.legs.size(), j.via_after >= 0 ? 2u : 1u);
        size_t items = 0;
        for (const tb_route_leg& leg : r.legs) {
            ASSERT_FALSE(leg.items.empty());
            items += leg.items.size();
            for (const tb_route_item& it : leg.items) {
                gvm_mdb_node_pos pos{};
                ASSERT_EQ(gvm_rg_get_node(it.parcel, it.node, &pos), 0);
                EXPECT_EQ(pos.x, it.x);
                EXPECT_EQ(pos.y, it.y);
                EXPECT_EQ(gvm_node_link_count(pos.attr), it.connections);
                gvm_mdb_link_attr a{};
                ASSERT_EQ(gvm_mdb_read_link_attributes(it.parcel, it.link, &a), 0);
                EXPECT_EQ(it.direction ? a.start_node : a.end_node, it.node);
                EXPECT_EQ((a.word_b >> 4) & 0x7FFFF, it.length);
            }
        }
        EXPECT_EQ(items, j.path.size() - 1 + (j.via_after >= 0 ? 1 : 0));
        EXPECT_GT(tb_write_route(r).size(), 756u);
    }
    const mapbuild_kit_junction* via = kit->find("via-mid-link");
    ASSERT_NE(via, nullptr);
    const tb_route r = mapbuild_kit_route(*kit, *via, *net);
    ASSERT_EQ(r.legs.size(), 2u);
    EXPECT_EQ(r.legs[0].end_x, via->via.x);
    EXPECT_EQ(r.legs[1].start_x, via->via.x);
    EXPECT_EQ(r.legs[0].items.back().link, r.legs[1].items.front().link) << "both legs use the via point's link";
}

// The border junctions: the junction node has its twin across the border,
// and on the split side the neighbour is a combined parcel.
TEST_F(JunctionKit, BorderJunctionsLieOnTheirBorders) {
    for (const char* name : {"parcel-border", "split-side"}) {
        SCOPED_TRACE(name);
        const mapbuild_kit_junction* j = kit->find(name);
        ASSERT_NE(j, nullptr);
        int32_t border_nodes = 0;
        bool combined = false;
        for (const mapbuild_net_parcel& P : net->stored) {
            if (P.level != 1 && P.role != MAPBUILD_NET_COMBINED) continue;
            for (size_t n = 1; n < P.nodes.size(); ++n)
                if (P.nodes[n].at == j->at && P.nodes[n].border) {
                    ++border_nodes;
                    combined = combined || P.role == MAPBUILD_NET_COMBINED;
                }
        }
        EXPECT_EQ(border_nodes, 2);
        EXPECT_EQ(combined, std::string(name) == "split-side");
    }
}

}  // namespace
