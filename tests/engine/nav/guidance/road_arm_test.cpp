// Road-arm records built from the stored networks: chains of short links
// merged through nodes of two links and across parcel borders, and every
// arm of the junction kit with the turn class its expectations give.
#include <gtest/gtest.h>

#include <memory>

#include "engine/nav/guidance/road_classes.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"

namespace {

using guidance_test::ray;
using guidance_test::street;

// One link of a chain, listed in eastward travel order from J; the sign values default to 0, so
// most rows give only metres and kind.
struct chain_link {
    double metres;
    uint8_t kind;
    int16_t value_start = 0, value_end = 0;  // sign values
};

// One chain: from a junction J (an arrival from the south and a road to the
// west meet it) eastwards over links of their own roads, ending at a dead
// end or at a junction of three links.
struct chain_case {
    const char* name;
    std::vector<chain_link> links;
    bool ends_at_junction;
    // Expected record.
    int32_t link_count;
    // Sum of the metres of the merged links only: in the six-link case seven links of 5 m are
    // laid, but the record holds 6 * 5 = 30.
    uint32_t length;
    // The kind after merging, which can differ from the first link's: {10, 4} followed by {60, 2}
    // gives 2.
    uint32_t kind;
    int16_t start_value, end_value;
};

// The order matters: a row's index picks its grid cell and pairs it with its entry in starts.
// These 11 rows fill cells 0 to 10, grid rows 0 to 2; a 13th would land in grid row 3, which the
// border case uses.
const chain_case k_chains[] = {
    {"a first link of 50 m is continued, but merges no further link", {{50, 2}, {30, 2}}, false, 1, 50, 2, 0, 0},
    {"a record of 50 m merges a further link when both are of kind 4", {{50, 4}, {30, 4}}, false, 2, 80, 4, 0, 0},
    {"a longer link of kind 4 goes on too", {{70, 4}, {30, 4}}, false, 2, 100, 4, 0, 0},
    {"49 m and a link alike", {{49, 2}, {30, 2}}, false, 2, 79, 2, 0, 0},
    {"a link of kind 8 is never merged", {{10, 2}, {10, 8}}, false, 1, 10, 2, 0, 0},
    {"kind 4 takes the next link's kind", {{10, 4}, {60, 2}, {10, 2}}, false, 2, 70, 2, 0, 0},
    {"a junction of three links ends the chain", {{10, 2}}, true, 1, 10, 2, 0, 0},
    {"six links at most", {{5, 2}, {5, 2}, {5, 2}, {5, 2}, {5, 2}, {5, 2}, {5, 2}}, false, 6, 30, 2, 0, 0},
    {"the first link's sign values, one per side", {{10, 2, 7, 9}, {10, 2}}, false, 1, 10, 2, 7, 9},
    {"a merged link's value at its far end", {{10, 2}, {10, 2, -3, -5}, {10, 2}}, false, 3, 30, 2, 0, -5},
    {"a link with a positive sign value is not merged", {{10, 2}, {10, 2, 0, 4}}, false, 1, 10, 2, 0, 0},
};

class RoadArms : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const guidance_test::cell_grid g;
        std::vector<mapbuild_road> roads;
        mapbuild_road_options options;
        int32_t cell = 0;
        for (const chain_case& c : k_chains) {
            // Four cells to a grid row: case 9 goes to column 1, row 2.
            const mapbuild_xy j = g.centre(cell % 4, cell / 4);
            ++cell;
            // With the road to the west and the chain's first link this makes J a node of three
            // links, so the chain has a definite beginning there.
            roads.push_back(street({ray(j, 270, 500), j}, u"南来路", MAPBUILD_LINK_MAIN));
            roads.push_back(street({j, ray(j, 180, 500)}, u"西去路", MAPBUILD_LINK_MAIN));
            mapbuild_xy at = j;
            double east = 0;
            // Must come before the chain's roads are added: the size at this point is the index of
            // the first of them.
            starts.push_back({static_cast<int32_t>(roads.size()), j});
            for (const chain_link& l : c.links) {
                east += l.metres;
                // Measured from J with the running total rather than from the previous end, so the
                // links stay on one line and rounding cannot build up.
                const mapbuild_xy next = ray(j, 0, east);
                mapbuild_road r = street({at, next}, u"东行路", l.kind, {l.metres});
                r.sign_value_start = l.value_start;
                r.sign_value_end = l.value_end;
                roads.push_back(r);
                at = next;
            }
            if (c.ends_at_junction) {
                // Together with the chain's last link the two branches make a node of three links,
                // where merging has to stop.
                roads.push_back(street({at, ray(at, 90, 300)}, u"北支路", MAPBUILD_LINK_MAIN));
                roads.push_back(street({at, ray(at, 270, 300)}, u"南支路", MAPBUILD_LINK_MAIN));
            }
        }
        // Across a level-1 border: 5 m to the edge, 15 m beyond, a dead end.
        const mapbuild_xy edge{g.x0 + 2 * g.w, g.centre(1, 3).y};
        const mapbuild_xy j = ray(edge, 180, 5);
        // The index is taken before the two roads at J are added, hence + 2 for the crossing road
        // pushed third.
        border_start = {static_cast<int32_t>(roads.size()) + 2, j};
        roads.push_back(street({ray(j, 270, 500), j}, u"南来路", MAPBUILD_LINK_MAIN));
        roads.push_back(street({j, ray(j, 180, 500)}, u"西去路", MAPBUILD_LINK_MAIN));
        roads.push_back(street({j, ray(j, 0, 20)}, u"过界路", MAPBUILD_LINK_MAIN_OTHER, {20}));
        // The raw pointer owns the network from here until TearDownTestSuite deletes it.
        set = std::make_unique<guidance_test::network_set>("road_arms", roads, options).release();
    }
    static void TearDownTestSuite() {
        delete set;
        set = nullptr;
        // Without this a repeated run in the same process would append to the old entries and fail
        // the size check in ChainsOfShortLinks.
        starts.clear();
    }
    struct start {
        // Zero-based index into the roads vector; the records carry it plus 1 as road_id.
        int32_t road;
        mapbuild_xy at;
    };
    static guidance_test::network_set* set;
    static std::vector<start> starts;
    static start border_start;
};
guidance_test::network_set* RoadArms::set = nullptr;
std::vector<RoadArms::start> RoadArms::starts;
RoadArms::start RoadArms::border_start;

TEST_F(RoadArms, ChainsOfShortLinks) {
    ASSERT_EQ(starts.size(), std::size(k_chains));
    for (size_t i = 0; i < starts.size(); ++i) {
        const chain_case& c = k_chains[i];
        SCOPED_TRACE(c.name);
        const guidance_test::stored_link first = set->leaving(starts[i].road, starts[i].at);
        ASSERT_GT(first.link, 0);
        gvm_rg_road_arm arm{};
        gvm_rg_arm_node far{};
        ASSERT_EQ(gvm_rg_build_road_arm(&arm, first.parcel, first.link, first.direction, &far), 0);
        EXPECT_EQ(arm.link_count, c.link_count);
        EXPECT_EQ(gvm_rg_arm_length(arm), c.length);
        EXPECT_EQ(gvm_rg_arm_kind(arm), c.kind);
        EXPECT_EQ(arm.start_value, c.start_value);
        EXPECT_EQ(arm.end_value, c.end_value);
        EXPECT_EQ(arm.links[0].parcel, first.parcel);
        EXPECT_EQ(arm.links[0].link, first.link);
        EXPECT_EQ(gvm_rg_arm_direction(arm), first.direction);
        EXPECT_EQ(arm.road_id, static_cast<uint32_t>(starts[i].road + 1));
        // The chain runs east: both headings along the road, the far node the last link's.
        EXPECT_NEAR(arm.start_heading, first.direction ? 180 : 0, 2);
        EXPECT_EQ(far.parcel, arm.links[arm.link_count - 1].parcel);
        // The first link's direction decides which side grows: stored against the travel, the
        // record is extended at its start node, otherwise at its end node.
        const gvm_rg_arm_node& grown = first.direction ? arm.start_node : arm.end_node;
        EXPECT_EQ(far.node, grown.node);
        // The result is an index into arm.links, not a length.
        EXPECT_LT(gvm_rg_arm_longest(arm), static_cast<uint32_t>(arm.link_count));
    }
}

TEST_F(RoadArms, CrossingIntoTheNeighboursBlock) {
    const guidance_test::stored_link first = set->leaving(border_start.road, border_start.at);
    ASSERT_GT(first.link, 0);
    gvm_rg_road_arm arm{};
    gvm_rg_arm_node far{};
    ASSERT_EQ(gvm_rg_build_road_arm(&arm, first.parcel, first.link, first.direction, &far), 0);
    // The road was laid as one piece of 20 m; the parcel border splits it into two stored links,
    // which the record joins again.
    ASSERT_EQ(arm.link_count, 2);
    EXPECT_NE(arm.links[1].parcel, arm.links[0].parcel);
    EXPECT_NEAR(gvm_rg_arm_length(arm), 20, 1);
    EXPECT_EQ(gvm_rg_arm_kind(arm), 2u);
    EXPECT_EQ(gvm_rg_arm_longest(arm), 1u) << "the 15 m beyond the border";
    EXPECT_EQ(far.parcel, arm.links[1].parcel);
    EXPECT_NEAR(arm.start_heading, first.direction ? 180 : 0, 2);
}

TEST_F(RoadArms, BadArguments) {
    const guidance_test::stored_link first = set->leaving(starts[0].road, starts[0].at);
    gvm_rg_road_arm arm{};
    EXPECT_EQ(gvm_rg_build_road_arm(nullptr, first.parcel, first.link, 0), -1);
    EXPECT_EQ(gvm_rg_build_road_arm(&arm, first.parcel, 0, 0), -1);
    EXPECT_EQ(gvm_rg_build_road_arm(&arm, first.parcel, 30000, 0), -1);
    // Only a failure is required here, not a particular code, unlike the -1 of the cases above.
    EXPECT_NE(gvm_rg_build_road_arm(&arm, 0x7FFFFFF0u, 1, 0), 0) << "a parcel the data set lacks";
}

// Every arm of the kit's junctions, leaving the junction, turns as the kit says.
TEST(RoadArmsOfTheKit, EveryArmTurnsAsTheKitSays) {
    const mapbuild_junction_kit kit = mapbuild_make_junction_kit();
    const guidance_test::network_set set("kit_arms", kit.roads, kit.options);
    for (const mapbuild_kit_junction& j : kit.junctions) {
        SCOPED_TRACE(j.name);
        std::vector<gvm_rg_road_arm> arms;
        for (const mapbuild_kit_arm& a : j.arms) {
            // An arm with a default from point leaves at the junction's own position; the others
            // name the node they start at.
            const mapbuild_xy at = a.from == mapbuild_xy{} ? j.at : a.from;
            const guidance_test::stored_link l = set.find(a.road, at, a.toward);
            ASSERT_GT(l.link, 0);
            gvm_rg_road_arm arm{};
            ASSERT_EQ(gvm_rg_build_road_arm(&arm, l.parcel, l.link, l.direction), 0);
            EXPECT_EQ(arm.links[0].link, l.link);
            EXPECT_EQ(arm.road_id, static_cast<uint32_t>(a.road + 1));
            // A record of several links may have taken its kind from a later one, so only a single
            // link can be compared with the road's own flags.
            if (arm.link_count == 1) {
                EXPECT_EQ(gvm_rg_arm_kind(arm), kit.roads[static_cast<size_t>(a.road)].link_flags & 0xFu);
            }
            arms.push_back(arm);
        }
        // The heading at the junction side of each record against the arrival.
        const auto near_heading = [](const gvm_rg_road_arm& a) {
            return gvm_rg_arm_direction(a) ? a.end_heading : a.start_heading;
        };
        // The first arm is the arrival, and its heading points back the way the car came; less 180
        // it is the direction of travel. Arriving from the south gives 270 - 180 = 90, so an arm
        // to the west (180) turns by 90, class 5.
        const int32_t arrival = near_heading(arms[0]);
        for (size_t i = 1; i < arms.size(); ++i) {
            int32_t angle = near_heading(arms[i]) - (arrival - 180);
            // Wraps negative differences into 0 to 359, since gvm_rg_turn_class does not: an arm
            // to the east gives 0 - 90 = -90, which becomes 270, class 2.
            angle = ((angle % 360) + 360) % 360;
            EXPECT_EQ(static_cast<int32_t>(gvm_rg_turn_class(angle)), j.arms[i].turn_class) << "arm " << i;
        }
    }
}

}  // namespace
