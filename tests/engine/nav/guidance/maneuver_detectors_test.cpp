// The maneuver detectors over the junction kit: the chain in the engine's
// order makes at each kit junction the maneuver the kit states (type,
// sub-type, turn class, fork picture, the exit taken at a junction
// complex); options switch detectors off; the complex's exits one by one;
// arrivals at a via point and at the destination; the nibble-3 codes over
// arm tables; the predicates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/junction_analysis.h"
#include "engine/nav/guidance/maneuver_detectors.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"

namespace {

// Runs the detectors at one kit junction at a time. A test fills a route_context with the
// junction's route, then chain_at finds the ring entry that leads into the junction, analyses it
// and hands entry, exit and arms to the detector chain. The nibble-3 and turn-item tests go round
// the chain and call one detector with arms made by hand.
class ManeuverDetectors : public guidance_test::kit_suite {
  protected:
    // The hook set is installed without a route_context, so it outlives the test that set it. A
    // default-made set replaces the route_point_name hook of the arrival test, which would
    // otherwise still answer in later tests.
    void TearDown() override { gvm_rg_set_hooks(gvm_rg_hooks{}); }

    struct made {
        // -2 means the step never ran, 0 a match and -1 no match. When chain_at returns early,
        // result is still -2 and fails both a test that wants a maneuver and one that wants none.
        int32_t analysis = -2, result = -2;
        gvm_rg_maneuver m{};
        std::string which;
        // Ring index of the link into the junction. The tests measure from it: the maneuver's
        // junction_index equals it, and a ramp of one link puts the exit two entries further on.
        int16_t entry_index = -1;
    };
    // The junction analysed and the engine's chain run at it, as the
    // engine's search does: with no exit (or the route's end on a
    // connector), the arrival is tried on the links after the junction.
    static made chain_at(guidance_test::route_context& rc, const mapbuild_xy& at, int32_t kind = -1) {
        made out;
        const gvm_rg_ring_entry* e = guidance_test::entry_into(rc.ctx(), at, kind);
        EXPECT_NE(e, nullptr);
        // The ASSERT macros need a void function, so a missing entry is reported by EXPECT_NE and
        // the return here keeps the null pointer out of the ring calls below.
        if (!e) return out;
        gvm_rg_ring& ring = gvm_rg_state_of(rc.ctx())->ring;
        out.entry_index = gvm_rg_ring_index_of(&ring, e);
        gvm_rg_road_arm arms[GVM_RG_JUNCTION_ARMS]{};
        // count is the number of arms filled in, exit the index of the route's own way out among
        // them, and x the ring entry it leaves on. The chain needs all three from the same
        // analysis.
        uint16_t count = 0, exit = 0, close = 0;
        const gvm_rg_ring_entry* x = nullptr;
        out.analysis = gvm_rg_analyse_junction(rc.ctx(), e, GVM_RG_JUNCTION_ARMS, arms, &count, &exit, &x, &close);
        // Stored before any detector runs, so that the maneuver handed to the chain or to the
        // arrival detector already carries it.
        out.m.tail.close_branch = close;
        if (out.analysis == GVM_RG_JUNCTION_NO_EXIT || out.analysis == GVM_RG_JUNCTION_ROUTE_ENDS) {
            // The walk starts at the entry after e, so e itself is not tried. The first entry that
            // matches ends it; running off the ring gives -1.
            for (const gvm_rg_ring_entry* n = gvm_rg_ring_next(&ring, e); n; n = gvm_rg_ring_next(&ring, n)) {
                if (gvm_rg_detect_arrival(rc.ctx(), n, &out.m) == 0) {
                    out.result = 0;
                    out.which = "arrival";
                    return out;
                }
            }
            out.result = -1;
            return out;
        }
        // Any other analysis code leaves result at -2, so a test that expected a maneuver fails
        // here and does not mistake it for "no match".
        if (out.analysis != 0) return out;
        const char* which = nullptr;
        out.result =
            gvm_rg_run_detector_chain(rc.ctx(), GVM_RG_CHAIN_ENGINE, e, x, arms, count, exit, 0, &out.m, &which);
        // which is still null when the chain names no detector, and building a std::string from a
        // null pointer is undefined.
        out.which = which ? which : "";
        return out;
    }
    static made chain_at(guidance_test::route_context& rc, const mapbuild_kit_junction& j) {
        return chain_at(rc, j.at);
    }
};

// sub_type is packed: bits 0 to 8 hold the sub-type, 9 to 15 the exit number, 16 to 22 the exit
// count, and bit 31 marks a fork picture. For example 4 | 2 << 9 | 5 << 16 reads back as sub-type
// 4, exit number 2, count 5.
uint32_t md_sub_type(const gvm_rg_maneuver& m) { return m.head.sub_type & 0x1FF; }
// Counted from zero: the first exit reads 0, so the tests compare it with the exit's ordinal less
// one.
uint32_t md_exit_number(const gvm_rg_maneuver& m) { return (m.head.sub_type >> 9) & 0x7F; }
uint32_t md_exit_count(const gvm_rg_maneuver& m) { return (m.head.sub_type >> 16) & 0x7F; }

// Joins byte pairs, low byte first, up to a zero unit or the end of the field: 0x17 0x53 becomes
// 0x5317, "北". The test i + 1 < size keeps an odd last byte from being read as half a unit.
std::u16string md_text(const uint8_t* bytes, size_t size) {
    std::u16string s;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const auto c = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        if (!c) break;
        s += c;
    }
    return s;
}

// Every kit junction: the maneuver the kit states, made by the first
// detector that matches.
TEST_F(ManeuverDetectors, EveryKitJunctionMakesTheManeuverTheKitStates) {
    int checked = 0;
    for (const mapbuild_kit_junction& j : kit->junctions) {
        SCOPED_TRACE(j.name);
        if (j.name == "roundabout-cut") continue;  // below: an open ring
        guidance_test::route_context rc;
        fill(rc, j);
        const made r = chain_at(rc, j);
        EXPECT_EQ(r.analysis, j.maneuver.analysis);
        // A negative type in the kit means that no detector may match here. The chain must still
        // have run, so -1 is wanted and not the untouched -2.
        if (j.maneuver.type < 0) {
            EXPECT_EQ(r.result, -1) << r.which;
            continue;
        }
        ASSERT_EQ(r.result, 0) << r.which;
        ++checked;
        EXPECT_EQ(static_cast<int32_t>(r.m.head.type), j.maneuver.type) << r.which;
        EXPECT_EQ(static_cast<int32_t>(md_sub_type(r.m)), j.maneuver.sub_type) << r.which;
        // Negative means the kit does not state a turn class, so nothing is checked. The exit
        // ordinal below follows the same rule.
        if (j.maneuver.turn_class >= 0) {
            EXPECT_EQ(static_cast<int32_t>(r.m.head.turn_class), j.maneuver.turn_class) << r.which;
        }
        // The picture code and bit 31 go together: the bit must be set when the kit states a code
        // and clear when it does not.
        if (j.maneuver.fork_code >= 0) {
            EXPECT_EQ(r.m.fork_picture_code, j.maneuver.fork_code);
            EXPECT_EQ(r.m.head.sub_type >> 31, 1u);
        } else {
            EXPECT_EQ(r.m.head.sub_type >> 31, 0u) << "no fork picture";
        }
        if (j.maneuver.exit_ordinal >= 0) {
            // The kit counts exits from one and the maneuver from zero, so ordinal 2 is stored as
            // 1.
            EXPECT_EQ(static_cast<int32_t>(md_exit_number(r.m)), j.maneuver.exit_ordinal - 1);
            EXPECT_EQ(md_exit_count(r.m), 5u);
            EXPECT_EQ(r.m.tail.maneuver_code, 4u);
        }
        EXPECT_EQ(r.m.head.active, 1u);
        EXPECT_EQ(r.m.head.on_ring, 1u);
        // Arrivals are left out because chain_at may find them on an entry past the junction, and
        // because a destination's exit_index equals its junction_index, which would fail the
        // second check.
        if (r.m.head.type != GVM_RG_TYPE_ARRIVAL) {
            EXPECT_EQ(r.m.tail.junction_index, r.entry_index);
            EXPECT_GT(r.m.tail.exit_index, r.entry_index);
        }
    }
    // Without this floor the test would pass even if the kit stated no maneuvers at all and each
    // junction took the continue above.
    EXPECT_GT(checked, 20);
}

// The interchange's exit ramp: an exit off the class-3 road, with the ramp's
// sign text; the entry ramp's junction: an entry onto it.
TEST_F(ManeuverDetectors, TheInterchangeExitCarriesItsSignText) {
    guidance_test::route_context rc;
    fill(rc, *kit->find("interchange-exit"));
    const made r = chain_at(rc, *kit->find("interchange-exit"));
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.which, "class change");
    // find returning 0 asks only that the sign text begins with the road's name, as more may
    // follow it. The previous road's name below must match whole.
    EXPECT_EQ(md_text(r.m.head.text, sizeof r.m.head.text).find(u"京港澳高速"), 0u);
    EXPECT_EQ(md_text(r.m.tail.previous_road_name, GVM_RG_NAME_BYTES), u"京港澳高速");
}

// A roundabout left by each of its exits in turn, and by the way it came.
TEST_F(ManeuverDetectors, TheRoundaboutCountsItsExitsAndTheLeavingManeuver) {
    const mapbuild_kit_junction& base = *kit->find("roundabout");
    // The ring's nodes are the complex arms' `from` points in ring order:
    // arms 0 and 2..4 and 1 (the kit lists the exit taken second).
    const std::vector<mapbuild_xy> nodes = {base.arms[0].from, base.arms[2].from, base.arms[1].from, base.arms[3].from,
                                            base.arms[4].from};
    const std::vector<mapbuild_xy> fars = {base.arms[0].toward, base.arms[2].toward, base.arms[1].toward,
                                           base.arms[3].toward, base.arms[4].toward};
    for (int32_t exit = 1; exit <= 5; ++exit) {
        SCOPED_TRACE(exit);
        mapbuild_kit_junction j = base;
        // The route comes in from far point 0, passes ring positions 0 to exit and leaves by the
        // far point there. Exit 2 gives far 0, nodes 0, 1, 2, far 2. Exit 5 wraps round: nodes 0,
        // 1, 2, 3, 4, 0 and back out to far 0.
        j.path = {fars[0]};
        for (int32_t i = 0; i <= exit; ++i) j.path.push_back(nodes[static_cast<size_t>(i % 5)]);
        j.path.push_back(fars[static_cast<size_t>(exit % 5)]);
        guidance_test::route_context rc;
        fill(rc, j);
        const made r = chain_at(rc, j);
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(r.which, "complex junction");
        EXPECT_EQ(r.m.head.type, GVM_RG_TYPE_ENTRY);
        EXPECT_EQ(md_sub_type(r.m), 4u);
        EXPECT_EQ(md_exit_number(r.m), static_cast<uint32_t>(exit - 1));
        EXPECT_EQ(md_exit_count(r.m), 5u);
        // The maneuver exits onto the first link of the ring, right after the approach, whichever
        // exit is taken. The part driven round the ring shows up in pending_length.
        EXPECT_EQ(r.m.tail.exit_index, r.entry_index + 1);
        EXPECT_GT(r.m.tail.pending_length, 0);
        // Leaving the ring: an exit out of the complex.
        const made out = chain_at(rc, nodes[static_cast<size_t>(exit % 5)], 10);
        ASSERT_EQ(out.result, 0);
        EXPECT_EQ(out.m.head.type, GVM_RG_TYPE_EXIT);
        EXPECT_EQ(md_sub_type(out.m), 4u);
    }
}

// The cut roundabout never comes back to its start: no complex maneuver,
// but the chain ends with an answer.
TEST_F(ManeuverDetectors, AnOpenRingOfKind10LinksEndsTheWalk) {
    const mapbuild_kit_junction& j = *kit->find("roundabout-cut");
    guidance_test::route_context rc;
    fill(rc, j);
    const made r = chain_at(rc, j);
    EXPECT_EQ(r.analysis, 0);
    EXPECT_NE(r.which, "complex junction");
    // Either answer will do, a match by another detector or none. Only the untouched -2 is ruled
    // out, which would mean that the chain was not run.
    EXPECT_GE(r.result, -1);
}

// Options: the kind-1 entry needs option 103; the side road's detector
// takes the turn's place.
TEST_F(ManeuverDetectors, ArrivalsAtTheViaPointAndTheDestination) {
    const mapbuild_kit_junction& j = *kit->find("via-mid-link");
    guidance_test::route_context rc;
    fill(rc, j);
    gvm_rg_ring& ring = gvm_rg_state_of(rc.ctx())->ring;
    gvm_rg_hooks h;
    // size counts bytes. The buffer is zeroed first and at most size - 2 bytes are copied, so the
    // last unit stays zero and ends the text even when the name is cut.
    h.route_point_name = [](int32_t index, void* buffer, int32_t size) -> int32_t {
        const std::u16string name = index == 0 ? u"途经点" : u"终点";
        std::memset(buffer, 0, static_cast<size_t>(size));
        std::memcpy(buffer, name.data(), std::min<size_t>(name.size() * 2, static_cast<size_t>(size - 2)));
        return 0;
    };
    gvm_rg_set_hooks(h);
    int32_t arrivals = 0;
    for (int16_t i = 0; i < ring.live_count; ++i) {
        const gvm_rg_ring_entry* e = gvm_rg_ring_at(&ring, i);
        gvm_rg_maneuver m{};
        // Values to be seen again in the result: the detector must add the pending 5 and the
        // link's own length to the 100, then clear the pending length. A link of 50 would give
        // 155.
        m.head.distance = 100;
        m.tail.pending_length = 5;
        const int32_t r = gvm_rg_detect_arrival(rc.ctx(), e, &m);
        if (!gvm_rg_ring_leg_end(*e)) {
            EXPECT_EQ(r, -1);
            continue;
        }
        ASSERT_EQ(r, 0);
        ++arrivals;
        const bool destination = gvm_rg_ring_leg(*e) == 1;
        EXPECT_EQ(m.head.type, GVM_RG_TYPE_ARRIVAL);
        EXPECT_EQ(md_sub_type(m), destination ? 0u : 1u);
        // A via point's exit is the next entry, since the route goes on from there. The
        // destination has nothing after it and names its own entry.
        EXPECT_EQ(m.tail.exit_index, destination ? i : i + 1);
        EXPECT_EQ(m.tail.junction_index, i);
        EXPECT_EQ(m.head.distance, 105 + static_cast<int32_t>(gvm_rg_ring_length(*e)));
        EXPECT_EQ(m.tail.pending_length, 0);
        EXPECT_EQ(m.tail.maneuver_code, 7u);
        EXPECT_EQ(m.head.x, ring.legs[gvm_rg_ring_leg(*e)].end_x);
        EXPECT_EQ(md_text(m.head.next_road_name, GVM_RG_NAME_BYTES), destination ? u"终点" : u"途经点");
        EXPECT_EQ(gvm_rg_is_destination_maneuver(&m), destination ? 1 : 0);
        EXPECT_EQ(gvm_rg_is_via_arrival(&m), destination ? 0 : 1);
    }
    // Proves that both leg ends were met; otherwise a ring without them would pass by way of the
    // continue.
    EXPECT_EQ(arrivals, 2);
}

// Arms made for the nibble-3 table: nibble, angle, class.
gvm_rg_road_arm md_arm(uint32_t nibble, int32_t angle, bool passable = true) {
    gvm_rg_road_arm a{};
    a.word_a = nibble << 16;
    a.word_b = 1;
    a.word_c = passable ? 0u : (1u << 3 | 1u << 7);
    a.turn_angle = static_cast<int16_t>(angle);
    a.basic_turn_class = a.refined_turn_class = gvm_rg_turn_class(angle);
    return a;
}

// arms[0] is the arm the route arrives on, at 180 degrees, and arms[1] the one it leaves by.
// turn_class is not looked at when code is -1.
struct md_nibble_case {
    const char* what;
    std::vector<gvm_rg_road_arm> arms;
    int32_t code;  // -1 none
    uint32_t turn_class;
};

// Entry and exit links come from the kit junction and stay the same for all rows, so a difference
// between two rows comes from the arms alone.
TEST_F(ManeuverDetectors, Nibble3CodesByArrivalExitAndDirection) {
    const mapbuild_kit_junction& j = *kit->find("nibble-3");
    guidance_test::route_context rc;
    fill(rc, j);
    const gvm_rg_ring_entry* e = guidance_test::entry_into(rc.ctx(), j.at);
    ASSERT_NE(e, nullptr);
    const gvm_rg_ring_entry* x = gvm_rg_ring_next(&gvm_rg_state_of(rc.ctx())->ring, e);
    // Codes 16 to 18 are for an exit onto nibble 3, 19 to 21 for passing it, 25 to 27 for staying
    // on it, each in the order straight, left, right. Angles below 180 lie to the left: 90 is
    // class 5, and 270 on the right is class 2. Leaving nibble 3 compares the exit with the next
    // nibble-3 arm instead: with that arm at 0, an exit at 20 gives 23 and one at 340 gives 24.
    const md_nibble_case cases[] = {
        {"onto nibble 3, straight", {md_arm(0, 180), md_arm(3, 0), md_arm(0, 90)}, 16, 0},
        {"onto nibble 3, left", {md_arm(0, 180), md_arm(3, 90), md_arm(0, 0)}, 17, 5},
        {"onto nibble 3, right", {md_arm(0, 180), md_arm(3, 270), md_arm(0, 0)}, 18, 2},
        {"past nibble 3, straight", {md_arm(0, 180), md_arm(0, 0), md_arm(3, 90)}, 19, 0},
        {"past nibble 3, left", {md_arm(0, 180), md_arm(0, 30), md_arm(3, 270)}, 20, 6},
        {"past nibble 3, right", {md_arm(0, 180), md_arm(0, 300), md_arm(3, 90)}, 21, 2},
        // Off nibble 3: the exit's side against the next nibble-3 arm.
        {"off nibble 3, left of it", {md_arm(3, 180), md_arm(0, 20), md_arm(3, 0)}, 23, 6},
        {"off nibble 3, right of it", {md_arm(3, 180), md_arm(0, 340), md_arm(3, 0)}, 24, 1},
        {"off nibble 3, no nibble-3 arm after", {md_arm(3, 180), md_arm(0, 340), md_arm(0, 0)}, -1, 0},
        {"from nibble 3, one passable arm", {md_arm(3, 180, false), md_arm(3, 0), md_arm(0, 90, false)}, -1, 0},
        {"along nibble 3, straight", {md_arm(3, 180), md_arm(3, 0), md_arm(0, 90)}, 25, 0},
        {"along nibble 3, left", {md_arm(3, 180), md_arm(3, 90), md_arm(0, 0)}, 26, 5},
        {"along nibble 3, right", {md_arm(3, 180), md_arm(3, 270), md_arm(0, 0)}, 27, 2},
        {"a sharp exit", {md_arm(0, 180), md_arm(3, 200), md_arm(0, 0)}, -1, 0},
        {"no nibble-3 arm that counts", {md_arm(0, 180), md_arm(0, 0), md_arm(3, 170)}, -1, 0},
        {"nothing but nibble 3", {md_arm(3, 180), md_arm(3, 0), md_arm(3, 90)}, -1, 0},
    };
    for (const md_nibble_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because the detector writes its code into the exit arm's refined_turn_class, as
        // checked below, and the table is const.
        std::vector<gvm_rg_road_arm> arms = c.arms;
        gvm_rg_maneuver m{};
        const int32_t r =
            gvm_rg_detect_nibble3_junction(rc.ctx(), e, x, arms.data(), static_cast<int32_t>(arms.size()), 1, &m);
        if (c.code < 0) {
            EXPECT_EQ(r, -1);
            continue;
        }
        ASSERT_EQ(r, 0);
        EXPECT_EQ(m.head.type, GVM_RG_TYPE_NIBBLE3);
        EXPECT_EQ(md_sub_type(m), static_cast<uint32_t>(c.code));
        EXPECT_EQ(m.tail.maneuver_code, static_cast<uint32_t>(c.code));
        EXPECT_EQ(arms[1].refined_turn_class, static_cast<uint32_t>(c.code));
        EXPECT_EQ(m.head.turn_class, c.turn_class);
    }
}

// Checks both edges of the limit. 46 matches and 45 does not; on the other side 314 is 46 degrees
// off straight and matches, while 315 is 45 off and does not. A turn straight back, 180, matches
// too.
TEST_F(ManeuverDetectors, TurnItemsFrom46Degrees) {
    const mapbuild_kit_junction& j = *kit->find("two-links");
    guidance_test::route_context rc;
    fill(rc, j);
    const gvm_rg_ring_entry* e = guidance_test::entry_into(rc.ctx(), j.at);
    ASSERT_NE(e, nullptr);
    const gvm_rg_ring_entry* x = gvm_rg_ring_next(&gvm_rg_state_of(rc.ctx())->ring, e);
    const struct {
        int32_t angle;
        int32_t result;
    } cases[] = {{45, -1}, {46, 0}, {314, 0}, {315, -1}, {180, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        std::vector<gvm_rg_road_arm> arms = {md_arm(0, 180), md_arm(0, c.angle)};
        gvm_rg_maneuver m{};
        EXPECT_EQ(gvm_rg_detect_turn_item(rc.ctx(), e, x, arms.data(), 2, 1, &m), c.result);
        if (c.result == 0) {
            EXPECT_EQ(m.head.type, GVM_RG_TYPE_SPECIAL);
            EXPECT_EQ(m.head.turn_class, gvm_rg_turn_class(c.angle));
            EXPECT_EQ(gvm_rg_is_minor_item(&m), 1);
            EXPECT_EQ(gvm_rg_has_no_junction_view(&m), 1);
        }
    }
}

TEST(ManeuverPredicates, RecordsAndLinks) {
    // With 4 even 500 is skippable. With 1 the second argument decides, and the limit lies between
    // 9 and 10. With 10 a value as small as 5 does not help.
    EXPECT_EQ(gvm_rg_is_skippable_link(4, 500), 1);
    EXPECT_EQ(gvm_rg_is_skippable_link(1, 9), 1);
    EXPECT_EQ(gvm_rg_is_skippable_link(1, 10), 0);
    EXPECT_EQ(gvm_rg_is_skippable_link(10, 5), 0);
    EXPECT_EQ(gvm_rg_is_main_road_kind(2), 1);
    EXPECT_EQ(gvm_rg_is_main_road_kind(6), 0);
    gvm_rg_maneuver m{};
    m.head.type = GVM_RG_TYPE_SPECIAL;
    m.head.sub_type = 1;
    EXPECT_EQ(gvm_rg_is_compound_maneuver(&m), 1);
    EXPECT_EQ(gvm_rg_is_minor_item(&m), 0);
    // A compound of one sub-maneuver is judged on it.
    m.sub_count = 1;
    m.subs[0].head.type = GVM_RG_TYPE_SPECIAL;
    m.subs[0].head.sub_type = 2;
    EXPECT_EQ(gvm_rg_is_minor_item(&m), 1);
    m.head.sub_type = 3;
    EXPECT_EQ(gvm_rg_is_camera_item(&m), 1);
    m.head.sub_type = 2;
    EXPECT_EQ(gvm_rg_is_road_name_item(&m), 1);
    m.head.type = GVM_RG_TYPE_ARRIVAL;
    m.head.sub_type = 0;
    // Type and sub-type are those of a destination, but with on_ring at 0 the predicate refuses
    // it.
    m.head.on_ring = 0;
    EXPECT_EQ(gvm_rg_is_destination_maneuver(&m), 0) << "a far item";
    EXPECT_EQ(gvm_rg_has_no_junction_view(&m), 1);
}

}  // namespace

namespace {

struct md_option_case {
    const char* junction;
    int32_t option;  // set to 0; -1 none
    int32_t type;    // -1 no maneuver
    uint32_t sub_type;
    // 0 means the detector still matches and fills the record but leaves it inactive, which is not
    // the same as finding no maneuver.
    uint16_t active;
    const char16_t* text;  // null: not checked
};

// The options that switch detectors, and the node texts they carry.
TEST_F(ManeuverDetectors, OptionsSwitchTheFacilityKind1EntryAndSpecialNode) {
    // Switching an option off has different effects. 101 leaves the facility of sub-type 0 in
    // place but inactive, and does not touch sub-type 1. 103 lets the turn detector take the
    // kind-1 entry. 100 removes the toll station's maneuver, so the arrival behind it is found.
    const md_option_case cases[] = {
        {"service-area", -1, GVM_RG_TYPE_FACILITY, 0, 1, u"北山服务区"},
        {"service-area", 101, GVM_RG_TYPE_FACILITY, 0, 0, u"北山服务区"},
        {"service-area-access", 101, GVM_RG_TYPE_FACILITY, 1, 1, u"北山服务区"},
        {"kind-1-entry", -1, GVM_RG_TYPE_KIND1_ENTRY, 1, 1, nullptr},
        {"kind-1-entry", 103, GVM_RG_TYPE_TURN, 0, 1, nullptr},
        {"toll-station", -1, GVM_RG_TYPE_FORK, 4, 1, u"北山收费站"},
        // Without special nodes: the route's end just after it.
        {"toll-station", 100, GVM_RG_TYPE_ARRIVAL, 0, 1, nullptr},
    };
    for (const md_option_case& c : cases) {
        SCOPED_TRACE(std::string(c.junction) + " option " + std::to_string(c.option));
        const mapbuild_kit_junction& j = *kit->find(c.junction);
        guidance_test::route_context rc;
        fill(rc, j);
        // Set after the fill, so the route is built with the default options, and before chain_at,
        // so the detectors see the change. Each row has its own route_context, which keeps the
        // option from reaching the next row.
        if (c.option >= 0) {
            ASSERT_EQ(gvm_rg_set_option(rc.ctx(), c.option, 0), 0);
        }
        const made r = chain_at(rc, j);
        if (c.type < 0) {
            EXPECT_EQ(r.result, -1) << r.which;
            continue;
        }
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(r.m.head.type, static_cast<uint32_t>(c.type)) << r.which;
        EXPECT_EQ(md_sub_type(r.m), c.sub_type);
        EXPECT_EQ(r.m.head.active, c.active);
        if (c.text) {
            EXPECT_EQ(md_text(r.m.head.text, sizeof r.m.head.text), c.text);
        }
    }
}

// Onto a class-3 road through a ramp: the maneuver's exit is the class-3
// link reached, the ramp its pending length.
TEST_F(ManeuverDetectors, OntoTheClass3RoadThroughItsRamp) {
    const mapbuild_kit_junction& j = *kit->find("ramp-900");
    guidance_test::route_context rc;
    fill(rc, j);
    const made r = chain_at(rc, j);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.which, "class change");
    // The entry link is followed by the ramp at + 1 and the class-3 link at + 2. The ramp's 900 is
    // measured from its stored shape, hence the tolerance of 5.
    EXPECT_EQ(r.m.tail.exit_index, r.entry_index + 2);
    EXPECT_NEAR(r.m.tail.pending_length, 900, 5);
    EXPECT_GT(r.m.tail.pending_time, 0);
}

}  // namespace
