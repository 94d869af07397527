// Junction analysis over the junction kit: the arms each junction lists
// (connectors followed, divided roads merged), the exit, the turn classes
// and the refined class of the exit with its close-branch flag; then the
// refinement, the significance test and the fork picture over arm layouts
// made to reach each of their rules.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/junction_analysis.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"

namespace {

// Checks junction analysis on routes through the kit's junctions and its separate rules on
// hand-made arms. For a kit junction, fill loads the route and fills the ring, analyse starts from
// the ring entry that ends at the junction, and arm_of matches the resulting arms to the kit's by
// stored link. The kit and its data set are shared by the suite, while each junction gets its own
// route context, which must be filled before it is analysed. The hand-made arms go straight into
// the refinement, side and significance functions, with no route or ring.
class JunctionAnalysis : public guidance_test::kit_suite {
  protected:
    static const gvm_rg_ring_entry* entering(guidance_test::route_context& rc, const mapbuild_kit_junction& j) {
        return guidance_test::entry_into(rc.ctx(), j.at);
    }
    // The arm holding the kit arm's stored link, -1 when none.
    static int32_t arm_of(const std::vector<gvm_rg_road_arm>& arms, const mapbuild_kit_junction& j,
                          const mapbuild_kit_arm& a) {
        // A default `from` means that the arm starts at the junction point. Otherwise the kit
        // gives the arm's own start, and the link has to be looked up from there.
        const mapbuild_xy at = a.from == mapbuild_xy{} ? j.at : a.from;
        const guidance_test::stored_link l = set->find(a.road, at, a.toward);
        for (size_t k = 0; k < arms.size(); ++k)
            if (gvm_rg_arm_holds(arms[k], l.parcel, static_cast<uint32_t>(l.link))) return static_cast<int32_t>(k);
        // The caller must check for -1 before it uses the result as an index.
        return -1;
    }

    // The result stays -2 when the ring has no entry into the junction, which means the analysis
    // was not run.
    struct analysed {
        int32_t result = -2;
        std::vector<gvm_rg_road_arm> arms;
        uint16_t exit = 0, close = 0;
        int16_t exit_ring_index = -1, entry_ring_index = -1;
    };
    static analysed analyse(guidance_test::route_context& rc, const mapbuild_kit_junction& j) {
        analysed out;
        const gvm_rg_ring_entry* e = entering(rc, j);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded here and the next line leaves before the null entry is used.
        EXPECT_NE(e, nullptr);
        if (!e) return out;
        gvm_rg_road_arm arms[GVM_RG_JUNCTION_ARMS]{};
        uint16_t count = 0;
        const gvm_rg_ring_entry* x = nullptr;
        out.result =
            gvm_rg_analyse_junction(rc.ctx(), e, GVM_RG_JUNCTION_ARMS, arms, &count, &out.exit, &x, &out.close);
        // The array has a fixed capacity, which is passed to the call; only the first `count` arms
        // are results.
        out.arms.assign(arms, arms + count);
        // Ring entries are turned into indexes so that a test can measure how far the exit lies
        // behind the entry.
        out.exit_ring_index = gvm_rg_ring_index_of(&gvm_rg_state_of(rc.ctx())->ring, x);
        out.entry_ring_index = gvm_rg_ring_index_of(&gvm_rg_state_of(rc.ctx())->ring, e);
        return out;
    }
};

std::string ja_describe(const std::vector<gvm_rg_road_arm>& arms) {
    std::ostringstream os;
    for (const gvm_rg_road_arm& a : arms)
        os << " [" << a.links[0].link << " kind " << gvm_rg_arm_kind(a) << " angle " << a.turn_angle << " class "
           << a.basic_turn_class << "/" << a.refined_turn_class << " links " << a.link_count << "]";
    return os.str();
}

// Every kit junction outside the kind-10 complexes: its arms as the kit
// lists them, arrival first and exit second, the basic class of each.
TEST_F(JunctionAnalysis, EveryKitJunctionListsItsArmsWithTheirClasses) {
    int checked = 0;
    for (const mapbuild_kit_junction& j : kit->junctions) {
        SCOPED_TRACE(j.name);
        guidance_test::route_context rc;
        fill(rc, j);
        const analysed a = analyse(rc, j);
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a prefix test.
        if (j.name.rfind("roundabout", 0) == 0) {
            // At the ring's first node (whole or cut open): the approach and
            // two ring links, the route going on round the ring.
            ASSERT_EQ(a.result, 0);
            ASSERT_EQ(a.arms.size(), 3u);
            EXPECT_EQ(gvm_rg_arm_kind(a.arms[1]), 10u);
            continue;
        }
        // Where the kit expects a non-zero result, the result code is the whole check; the arms
        // are not looked at.
        if (j.maneuver.analysis != 0) {
            EXPECT_EQ(a.result, j.maneuver.analysis);
            continue;
        }
        ASSERT_EQ(a.result, 0) << ja_describe(a.arms);
        ++checked;
        EXPECT_EQ(a.arms.size(), j.arms.size()) << ja_describe(a.arms);
        for (size_t k = 0; k < j.arms.size(); ++k) {
            const int32_t at = arm_of(a.arms, j, j.arms[k]);
            // This one must be fatal, because `at` indexes the arms below. The count check above
            // is not, so a wrong count still gets a report of the kit arm that was not found.
            ASSERT_GE(at, 0) << "kit arm " << k << ja_describe(a.arms);
            if (k == 0) {
                EXPECT_EQ(at, 0) << "the arrival arm first";
            }
            // In "dead-end" the second kit arm may stand at another index; its class is still
            // compared below.
            if (k == 1 && j.name != "dead-end") {
                EXPECT_EQ(at, 1) << "the exit arm second";
            }
            if (k > 0) {
                EXPECT_EQ(static_cast<int32_t>(a.arms[at].basic_turn_class), j.arms[k].turn_class) << k;
            }
        }
        // The exit's refined class is the maneuver's turn class; only the
        // slight right beside another slight right and the divided road
        // whose carriageways stay apart are decided against a close arm.
        const int32_t type = j.maneuver.type;
        // Types 0 and 2 count, and types 4 and 5 unless their sub_type is 4. A negative turn_class
        // in the kit also switches the comparison off.
        const bool turn_of_exit = type == 0 || type == 2 || ((type == 4 || type == 5) && j.maneuver.sub_type != 4);
        if (turn_of_exit && j.maneuver.turn_class >= 0) {
            EXPECT_EQ(static_cast<int32_t>(a.arms[a.exit].refined_turn_class), j.maneuver.turn_class)
                << ja_describe(a.arms);
        }
        EXPECT_EQ(a.close, j.name == "slight-right-345" || j.name == "divided-10" ? 1 : 0);
        // The exit's ring entry is the first after the junction, or the
        // last of the links the exit arm merged.
        EXPECT_EQ(a.exit_ring_index, a.entry_ring_index + (j.name == "six-short-links" ? 6 : 1));
    }
    // Roundabouts and junctions with a non-zero expected result do not reach the counter. The
    // lower bound keeps the test from passing when too few junctions get the full arm check.
    EXPECT_GT(checked, 15);
}

TEST_F(JunctionAnalysis, ConnectorsAreFollowedUnlessTheyCarryABranchNumber) {
    guidance_test::route_context rc;
    const mapbuild_kit_junction& plain = *kit->find("connector");
    fill(rc, plain);
    const analysed a = analyse(rc, plain);
    ASSERT_EQ(a.result, 0);
    // The arms of the connector's far node are the junction's; the
    // connector itself is none of them.
    for (const gvm_rg_road_arm& arm : a.arms) EXPECT_NE(gvm_rg_arm_kind(arm), 8u);
    EXPECT_EQ(a.arms.size(), 4u);
    // The second context installs itself in place of the first. The calls from here on pass rc2,
    // so they work on its own route and ring.
    guidance_test::route_context rc2;
    const mapbuild_kit_junction& branch = *kit->find("connector-branch");
    fill(rc2, branch);
    const analysed b = analyse(rc2, branch);
    ASSERT_EQ(b.result, 0);
    // With a branch number the connector is not followed: it stays in the list as the third arm,
    // after the arrival and the exit.
    ASSERT_EQ(b.arms.size(), 3u);
    EXPECT_EQ(gvm_rg_arm_kind(b.arms[2]), 8u);
    EXPECT_EQ(gvm_rg_arm_branch(b.arms[2]), 7u);
}

TEST_F(JunctionAnalysis, EveryForkGetsItsPictureCodeAndTheChosenBranchItsSignEntry) {
    for (int32_t code = 0; code <= 5; ++code) {
        const mapbuild_kit_junction& j = *kit->find("fork-" + std::to_string(code));
        SCOPED_TRACE(j.name);
        guidance_test::route_context rc;
        fill(rc, j);
        const analysed a = analyse(rc, j);
        ASSERT_EQ(a.result, 0);
        gvm_rg_maneuver m{};
        // Bits 23 to 30 start all set and the low bits hold 3, to show that the picture code
        // replaces its field instead of being or-ed into it, and that the low bits survive. For
        // code 5 the expected word is 0x80000000 + 0x02800000 + 3 = 0x82800003.
        m.head.sub_type = 0x7F800000u | 3u;
        ASSERT_EQ(gvm_rg_set_fork_picture(a.arms.data(), static_cast<int32_t>(a.arms.size()), a.exit, &m), 0);
        EXPECT_EQ(m.fork_picture_code, j.maneuver.fork_code);
        EXPECT_EQ(m.head.sub_type, 0x80000000u | static_cast<uint32_t>(code) << 23 | 3u);
        EXPECT_EQ(m.sign_entry_count, 2u);
        // Odd codes choose the right-hand branch, sign entry 1.
        const gvm_rg_sign_entry& chosen = m.sign_entries[code % 2];
        const gvm_rg_sign_entry& other = m.sign_entries[1 - code % 2];
        EXPECT_EQ(chosen.link, a.arms[a.exit].links[0].link);
        EXPECT_EQ(chosen.parcel, a.arms[a.exit].links[0].parcel);
        // Arm 0 is the arrival and arm 1 the exit, so arm 2 is the branch not taken. It must fill
        // the other sign entry, whichever side was chosen.
        EXPECT_EQ(other.link, a.arms[2].links[0].link);
    }
    // Only junctions of three arms have a fork picture.
    const mapbuild_kit_junction& cross = *kit->find("cross");
    guidance_test::route_context rc;
    fill(rc, cross);
    const analysed a = analyse(rc, cross);
    gvm_rg_maneuver m{};
    EXPECT_EQ(gvm_rg_set_fork_picture(a.arms.data(), static_cast<int32_t>(a.arms.size()), a.exit, &m), -1);
    // A refused call must leave the maneuver as it was, here still zero.
    EXPECT_EQ(m.head.sub_type, 0u);
}

// Arms made for the rules: only angle, class, kind and one-way matter.
gvm_rg_road_arm ja_arm(int32_t angle, int32_t cls = -1, uint32_t kind = 1, bool passable = true) {
    // Zeroing leaves the arm without links or a name, so rules that compare road names see unnamed
    // roads.
    gvm_rg_road_arm a{};
    a.word_b = kind;
    // A one-way road entered against its direction is not passable.
    a.word_c = passable ? 0u : (1u << 3 | 1u << 7);
    a.turn_angle = static_cast<int16_t>(angle);
    // A negative class lets the angle decide; ja_arm(175, 5) forces class 5 whatever the angle
    // would give.
    a.basic_turn_class = cls < 0 ? gvm_rg_turn_class(angle) : static_cast<uint32_t>(cls);
    // The refined class starts as the basic one, so a rule that changes nothing shows up as the
    // basic class.
    a.refined_turn_class = a.basic_turn_class;
    return a;
}

// Angles run counter-clockwise from straight on: 90 is left, 180 the way back, 270 right. As the
// cases show, the classes go round the other way: 0 straight, 1 slight right, 2 right, 3 sharp
// right, 4 sharp left, 5 left, 6 slight left. The flag is the close-branch flag the refinement
// hands back.
struct ja_refine_case {
    const char* rule;
    std::vector<gvm_rg_road_arm> arms;  // arm 0 the arrival, arm 1 the exit
    uint32_t refined;
    uint16_t flag;
};

TEST(JunctionRefinement, EveryRuleOfTheExitRefinement) {
    // The number in a label is the rule that has to decide the case, so a change to an earlier
    // rule can take over cases meant for a later one. Distance to a neighbour matters: a slight
    // left at 30 beside one at 20 is 10 degrees off and raises the flag, while 40 beside 15 is 25
    // degrees off and does not.
    const ja_refine_case cases[] = {
        {"1: only sharp arms after the exit", {ja_arm(180), ja_arm(90), ja_arm(200)}, 5, 0},
        {"3: three arms, rightmost slight exit", {ja_arm(180), ja_arm(340), ja_arm(60)}, 1, 0},
        {"3: three arms, leftmost slight exit", {ja_arm(180), ja_arm(30), ja_arm(300)}, 6, 0},
        {"3: at 315 still slight", {ja_arm(180), ja_arm(315), ja_arm(60)}, 1, 0},
        {"3: at 314 a right turn", {ja_arm(180), ja_arm(314), ja_arm(60)}, 2, 0},
        {"4: slight left beside a slight left, not clear", {ja_arm(180), ja_arm(30), ja_arm(20), ja_arm(270)}, 6, 1},
        {"4: slight left below 21 goes straight", {ja_arm(180), ja_arm(15), ja_arm(25), ja_arm(270)}, 0, 1},
        {"4: slight right below 340", {ja_arm(180), ja_arm(320), ja_arm(330), ja_arm(90)}, 1, 0},
        {"4: slight right at 345 goes straight", {ja_arm(180), ja_arm(345), ja_arm(330), ja_arm(90)}, 0, 1},
        {"4: a left beside a left", {ja_arm(180), ja_arm(90), ja_arm(100), ja_arm(270)}, 5, 1},
        {"5: a close arm of another class", {ja_arm(180), ja_arm(50), ja_arm(40), ja_arm(270)}, 5, 1},
        {"6: slight right, the same class 25 degrees off", {ja_arm(180), ja_arm(320), ja_arm(345), ja_arm(90)}, 1, 0},
        {"6: left at 90", {ja_arm(180), ja_arm(90), ja_arm(140), ja_arm(270)}, 5, 0},
        {"6: leftmost left above 150", {ja_arm(180), ja_arm(152), ja_arm(100), ja_arm(270)}, 4, 1},
        {"6: left between arms", {ja_arm(180), ja_arm(120), ja_arm(60), ja_arm(155)}, 5, 1},
        {"6: rightmost left up to 150", {ja_arm(180), ja_arm(120), ja_arm(150)}, 5, 1},
        // Our choice for the case left open; reached only with a class
        // that its angle does not give (as the nibble-3 detector sets).
        {"6: rightmost left above 150", {ja_arm(180), ja_arm(152), ja_arm(175, 5)}, 5, 1},
        {"6: right at 270", {ja_arm(180), ja_arm(270), ja_arm(220), ja_arm(90)}, 2, 0},
        {"6: rightmost right above 310", {ja_arm(180), ja_arm(312), ja_arm(280)}, 1, 1},
        {"6: leftmost right below 210", {ja_arm(180), ja_arm(208), ja_arm(240)}, 3, 1},
        {"6: other rights", {ja_arm(180), ja_arm(240), ja_arm(280), ja_arm(90)}, 2, 1},
        {"6 then 7: slight left, the same class 25 off", {ja_arm(180), ja_arm(40), ja_arm(15), ja_arm(270)}, 6, 0},
        {"7: slight exit between arms keeps its class", {ja_arm(180), ja_arm(30), ja_arm(90), ja_arm(270)}, 6, 0},
        {"7: slight exit, rightmost", {ja_arm(180), ja_arm(340), ja_arm(60), ja_arm(100)}, 1, 0},
        {"7: slight exit, leftmost", {ja_arm(180), ja_arm(20), ja_arm(300), ja_arm(270)}, 6, 0},
        {"7: a plain turn", {ja_arm(180), ja_arm(270), ja_arm(0), ja_arm(90)}, 2, 0},
    };
    for (const ja_refine_case& c : cases) {
        SCOPED_TRACE(c.rule);
        // The refinement writes into the arms, so it works on a copy of the constant case.
        std::vector<gvm_rg_road_arm> arms = c.arms;
        // 9 is neither of the expected values, so a flag that the call fails to write is noticed.
        uint16_t flag = 9;
        // The context is null: for these arms the refinement has to reach its result from the arms
        // alone.
        ASSERT_EQ(gvm_rg_refine_exit_turn(nullptr, arms.data(), static_cast<int32_t>(arms.size()), 1, &flag), 0);
        EXPECT_EQ(arms[1].refined_turn_class, c.refined);
        EXPECT_EQ(flag, c.flag);
    }
}

TEST(JunctionRefinement, TheSlightTurnRefinementAlone) {
    uint16_t flag = 9;
    std::vector<gvm_rg_road_arm> clear = {ja_arm(180), ja_arm(30), ja_arm(300)};
    EXPECT_EQ(gvm_rg_refine_slight_turn(clear.data(), 3, 1, &flag), 0);
    EXPECT_EQ(clear[1].refined_turn_class, 6u);
    EXPECT_EQ(flag, 0);
    // A road less than 90 degrees to the left of the exit.
    std::vector<gvm_rg_road_arm> blocked = {ja_arm(180), ja_arm(30), ja_arm(119)};
    // 119 - 30 = 89 degrees lies inside the limit and the refinement declines with -1; at 120 the
    // gap is exactly 90 and it goes through.
    EXPECT_EQ(gvm_rg_refine_slight_turn(blocked.data(), 3, 1, &flag), -1);
    blocked[2].turn_angle = 120;
    EXPECT_EQ(gvm_rg_refine_slight_turn(blocked.data(), 3, 1, &flag), 0);
    std::vector<gvm_rg_road_arm> left = {ja_arm(180), ja_arm(90), ja_arm(300)};
    EXPECT_EQ(gvm_rg_refine_slight_turn(left.data(), 3, 1, &flag), -1) << "only for slight classes";
    std::vector<gvm_rg_road_arm> right = {ja_arm(180), ja_arm(339), ja_arm(60)};
    EXPECT_EQ(gvm_rg_refine_slight_turn(right.data(), 3, 1, &flag), 0);
    EXPECT_EQ(right[1].refined_turn_class, 1u);
    // Only the angle moves and the basic class stays that of 339, so the change to straight comes
    // from the angle test at 340. The full refinement gives these same three angles class 1 and
    // flag 0, because its rule 3 settles them differently.
    right[1].turn_angle = 340;
    EXPECT_EQ(gvm_rg_refine_slight_turn(right.data(), 3, 1, &flag), 0);
    EXPECT_EQ(right[1].refined_turn_class, 0u);
    EXPECT_EQ(flag, 1);
}

TEST(JunctionRefinement, ExitSideAmongTheArmsAfterIt) {
    const std::vector<gvm_rg_road_arm> arms = {ja_arm(180), ja_arm(0), ja_arm(90), ja_arm(270)};
    EXPECT_EQ(gvm_rg_exit_side_among_arms(arms.data(), 4, 1), 0);
    // The count of 3 hides the arm at 270, which leaves the one at 90, to the left of the exit.
    EXPECT_EQ(gvm_rg_exit_side_among_arms(arms.data(), 3, 1), 1) << "only an arm to its left";
    const std::vector<gvm_rg_road_arm> right = {ja_arm(180), ja_arm(0), ja_arm(270)};
    EXPECT_EQ(gvm_rg_exit_side_among_arms(right.data(), 3, 1), -1);
    // Arms before the exit's index are not considered. So -1 stands both for an exit with an arm
    // only to its right and for one with nothing after it.
    EXPECT_EQ(gvm_rg_exit_side_among_arms(arms.data(), 4, 3), -1) << "the last arm";
    // Sharp arms do not count.
    const std::vector<gvm_rg_road_arm> sharp = {ja_arm(180), ja_arm(0), ja_arm(170), ja_arm(270)};
    // If the arm at 170 counted, there would be arms on both sides and the result would be 0, as
    // with the arm at 90 above.
    EXPECT_EQ(gvm_rg_exit_side_among_arms(sharp.data(), 4, 1), -1);
}

// A result of -1 means that the exit is no turn worth a maneuver, 0 that it is. `close` is the
// close-branch flag from the analysis: the rows for rules 1.x pass 1, those for 2.x pass 0, except
// the one that shows the flag skipping 2.1.
struct ja_significance_case {
    const char* rule;
    uint16_t close;
    std::vector<gvm_rg_road_arm> arms;
    int32_t result;
};

TEST(JunctionSignificance, EachRuleJustInsideAndJustOutside) {
    // Distances are measured from the exit and folded at 360. For rule 1.5, 291 against 30 is 261,
    // folded to 99, beyond the limit of 90 for an arm that is not passable; 300 gives exactly 90
    // and counts. A passable arm has a limit of 120: 269 is 121 off, 270 is 120 off. In rules 2.x
    // the limit is 70, so 86 against 15 is 71 and out of reach, while 85 still counts.
    const ja_significance_case cases[] = {
        {"1.1 ramp onto a main road, only sharp left after", 1, {ja_arm(180, -1, 3), ja_arm(0), ja_arm(160)}, -1},
        {"1.1 ramp onto a main road, a road after", 1, {ja_arm(180, -1, 3), ja_arm(0), ja_arm(300)}, 0},
        {"1.2 main to main, only ramps after", 1, {ja_arm(180), ja_arm(0), ja_arm(300, -1, 5)}, -1},
        {"1.2 main to main, a main road after", 1, {ja_arm(180), ja_arm(0), ja_arm(300)}, 0},
        {"1.4 only sharp left after", 1, {ja_arm(180, -1, 6), ja_arm(30), ja_arm(170)}, -1},
        {"1.4 a right turn after", 1, {ja_arm(180, -1, 6), ja_arm(30), ja_arm(300)}, 0},
        {"1.5 no passable arm within 90", 1, {ja_arm(180, -1, 6), ja_arm(30), ja_arm(291, -1, 1, false)}, -1},
        {"1.5 an arm 90 off, not passable", 1, {ja_arm(180, -1, 6), ja_arm(30), ja_arm(300, -1, 1, false)}, 0},
        {"1.5 nothing within 120", 1, {ja_arm(180, -1, 6), ja_arm(30), ja_arm(269)}, -1},
        {"1.5 an arm 120 off", 1, {ja_arm(180, -1, 6), ja_arm(30), ja_arm(270)}, 0},
        {"2.1 nearly straight, nothing within 70", 0, {ja_arm(180, -1, 6), ja_arm(15), ja_arm(86)}, -1},
        {"2.1 nearly straight, an arm 70 off", 0, {ja_arm(180, -1, 6), ja_arm(15), ja_arm(85)}, 0},
        {"2.1 16 degrees is a turn", 0, {ja_arm(180, -1, 6), ja_arm(16), ja_arm(87)}, 0},
        {"2.1 the close-branch flag skips it", 1, {ja_arm(180, -1, 6), ja_arm(15), ja_arm(86)}, 0},
        {"2.2 unnamed main roads at 30, nothing within 70", 0, {ja_arm(180), ja_arm(30), ja_arm(101)}, -1},
        {"2.2 unnamed main roads at 30, an arm 70 off", 0, {ja_arm(180), ja_arm(30), ja_arm(100)}, 0},
        {"2.2 unnamed main roads at 31", 0, {ja_arm(180), ja_arm(31), ja_arm(102)}, 0},
        {"2.2 unnamed main roads at 329", 0, {ja_arm(180), ja_arm(329), ja_arm(258)}, 0},
        {"2.2 unnamed main roads at 330", 0, {ja_arm(180), ja_arm(330), ja_arm(259)}, -1},
    };
    for (const ja_significance_case& c : cases) {
        SCOPED_TRACE(c.rule);
        // The arms are passed as constant data, so unlike in the refinement cases no copy is
        // needed.
        EXPECT_EQ(gvm_rg_check_turn_significance(c.close, c.arms.data(), static_cast<int32_t>(c.arms.size()), 1),
                  c.result);
    }
}

// Rule 1.3 reads the names: the two halves of one named road straight on.
TEST_F(JunctionAnalysis, TheSameNamedRoadStraightOnIsNoTurn) {
    // Analysed arms are used here because their links lead to stored road names, which arms from
    // ja_arm do not have.
    const mapbuild_kit_junction& j = *kit->find("t-junction");
    guidance_test::route_context rc;
    fill(rc, j);
    const analysed a = analyse(rc, j);
    ASSERT_EQ(a.result, 0);
    // Arrive on the west half of the east-west road, leave by the east half.
    std::vector<gvm_rg_road_arm> arms = {a.arms[2], a.arms[1], a.arms[0]};
    // The analysed angles belong to the route's own arrival. With the arms reordered they are set
    // again: 180 for the new arrival and 0 for the exit.
    arms[0].turn_angle = 180;
    arms[1].turn_angle = 0;
    arms[1].basic_turn_class = 0;
    arms[2].turn_angle = 90;
    arms[2].basic_turn_class = 5;
    EXPECT_EQ(gvm_rg_check_turn_significance(1, arms.data(), 3, 1), -1);
    // Nothing but the arrival arm differs from the call before, so the change from -1 to 0 comes
    // from that arm.
    arms[0] = a.arms[0];  // the unnamed-alike south road instead
    arms[0].turn_angle = 180;
    EXPECT_EQ(gvm_rg_check_turn_significance(1, arms.data(), 3, 1), 0);
}

TEST(JunctionHeadings, MeanHeadingAndFold) {
    // A plain average of 350 and 10 would be 180, pointing backwards; the mean has to be taken
    // across north, the short way round.
    EXPECT_EQ(gvm_rg_mean_heading(350, 10), 0);
    EXPECT_EQ(gvm_rg_mean_heading(10, 350), 0);
    EXPECT_EQ(gvm_rg_mean_heading(0, 90), 45);
    EXPECT_EQ(gvm_rg_mean_heading(359, 1), 0);
    // Headings exactly 180 apart have two possible means, 91 and 271; the test fixes the choice as
    // 91.
    EXPECT_EQ(gvm_rg_mean_heading(181, 1), 91);
    // The difference of 340 is more than half a circle, so it folds to 360 - 340 = 20. The order
    // of the two angles does not matter, and 180 stays 180.
    EXPECT_EQ(gvm_rg_fold_angles(10, 350), 20);
    EXPECT_EQ(gvm_rg_fold_angles(350, 10), 20);
    EXPECT_EQ(gvm_rg_fold_angles(0, 180), 180);
    EXPECT_EQ(gvm_rg_fold_angles(90, 30), 60);
}

}  // namespace
