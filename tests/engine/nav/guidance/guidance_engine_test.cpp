// The guidance engine on the junction kit's routes with scripted car
// states: the list a restart builds, fixes along the route moving it
// (maneuvers entering in route order and leaving once passed), the fixes
// that do no work, the merge rules, and the screens' queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_queries.h"
#include "engine/nav/guidance/maneuver_detectors.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"
#include "tools/routeplan/lib/route_follow.h"

namespace {

// Both fields must be set for a fix to count: phase 2 and match class 1. The tests clear one field
// at a time and expect the update to return -1, so a car state without these bits moves nothing.
constexpr uint32_t ge_matched_on_route = (2u << GVM_CAR_PHASE_SHIFT) | (1u << GVM_CAR_MATCH_CLASS_SHIFT);

// Each test starts with load, which plans a kit junction's route and restarts guidance on it. Then
// it either places the car with car_on and sends a fix, or writes records straight into the
// state's slots and calls the queries. g and ring read the state through the context, so they are
// for use after load has initialised it.
class GuidanceEngine : public guidance_test::kit_suite {
  protected:
    gvm_rg_state& g() { return *gvm_rg_state_of(rc.ctx()); }
    gvm_rg_ring& ring() { return g().ring; }
    // The order matters: the route is loaded first, then the guidance state is initialised, and
    // the restart comes last because it builds the list from both. The helper returns void because
    // the ASSERT macros require it, and a failed one leaves only this helper, not the test that
    // called it.
    void load(const mapbuild_kit_junction& j) {
        const tb_route r = mapbuild_kit_route(*kit, j, set->net());
        ASSERT_FALSE(r.legs.empty());
        ASSERT_TRUE(rc.load(r));
        ASSERT_EQ(gvm_rg_init(rc.ctx()), 0);
        // Several tests load one junction after another into the same context. Clearing the car
        // keeps the position and flags of the previous route from reaching the restart.
        rc.nav().car = {};
        ASSERT_EQ(gvm_rg_restart(rc.ctx()), 0) << j.name;
    }
    // The car matched and on the route, on the ring's entry i at its shape
    // point k from where the link is entered.
    void car_on(int16_t i, int32_t k = 0) {
        // The entry is used by reference and the shape is read from the map again, so the car gets
        // the same coordinates that the engine works with for this link. Entry i has to exist in
        // the ring.
        const gvm_rg_ring_entry& e = *gvm_rg_ring_at(&ring(), i);
        gvm_mdb_link_attr a{};
        ASSERT_EQ(gvm_mdb_read_link_attributes(e.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)), &a), 0);
        int32_t n = 0;
        int32_t* pts = gvm_rg_read_link_shape(&a, &n);
        ASSERT_NE(pts, nullptr);
        // Direction 0 means the link is driven in the order of its shape points. Otherwise the car
        // enters at the last point and k counts backwards: with 5 points, k = 1 is point 1 along
        // the shape but point 3 against it.
        const bool along = gvm_rg_ring_direction(e) == 0;
        // A k past the end stands for the link's last point, so callers need not know how many
        // points a link has.
        k = std::clamp(k, 0, n - 1);
        const int32_t p = along ? k : n - 1 - k;
        gvm_car_state& car = rc.nav().car;
        car.x = pts[2 * p];
        car.y = pts[2 * p + 1];
        // The shape buffer belongs to the caller, and the coordinates have been copied out by now.
        gvm_mdb_free(pts);
        car.parcel = a.parcel;
        car.link = a.link;
        car.flags = ge_matched_on_route | (along ? GVM_CAR_DIRECTION : 0);
        // The index names the lower-numbered point of the segment about to be driven, and the last
        // point starts no segment. With 5 points, a car at point 4 gets index 3 in either
        // direction. At point 3 it gets 3 along the shape and 2 against it, and at point 0 against
        // the shape the index is held at 0.
        car.shape_index = static_cast<int16_t>(along ? std::min(p, std::max(n - 2, 0)) : std::max(p - 1, 0));
    }
    // The list is well formed: at most 3, found ones nearest first.
    void expect_list(const std::string& where) {
        ASSERT_LE(g().valid_count, 3) << where;
        ASSERT_LE(g().found_count, g().valid_count) << where;
        // Only found entries are compared, since those between found_count and valid_count need
        // not be in distance order. Equal distances are allowed, and a list of none or one passes.
        for (int32_t i = 1; i < g().found_count; ++i)
            EXPECT_LE(g().slots[i - 1].head.distance, g().slots[i].head.distance) << where << " slot " << i;
    }

    // GoogleTest makes a new fixture object for each test, so no route or guidance state carries
    // over from one test to the next.
    guidance_test::route_context rc;
};

// Runs over the whole kit, so the rules for the list are checked on every junction shape and not
// on one chosen route.
TEST_F(GuidanceEngine, ARestartListsTheKitJunctionsManeuverAndTheDestinationLast) {
    int32_t checked = 0;
    for (const mapbuild_kit_junction& j : kit->junctions) {
        SCOPED_TRACE(j.name);
        load(j);
        expect_list(j.name);
        ASSERT_GE(g().found_count, 1);
        // With three entries found the list is full, and the destination may still lie beyond the
        // last one. With fewer, the last entry has to be the destination.
        EXPECT_TRUE(gvm_rg_is_destination_maneuver(&g().slots[g().found_count - 1]) || g().found_count == 3);
        EXPECT_EQ(gvm_rg_list_is_closed(rc.ctx()), -1);
        EXPECT_EQ(gvm_rg_get_maneuver_count(rc.ctx()), g().valid_count);
        int16_t next = -1;
        EXPECT_EQ(gvm_rg_get_next_maneuver_index(rc.ctx(), &next), 0);
        // The kit's maneuver is listed before the destination (the open
        // ring of kind-10 links makes no entry maneuver).
        if (j.maneuver.type >= 0 && j.via_after < 0 && g().found_count >= 2 && j.name != "roundabout-cut") {
            bool met = false;
            // The last entry is left out of the search, so a destination at the end cannot stand
            // in for the junction's maneuver.
            for (int32_t i = 0; i + 1 < g().found_count; ++i)
                met = met || g().slots[i].head.type == static_cast<uint32_t>(j.maneuver.type);
            EXPECT_TRUE(met) << "type " << j.maneuver.type << " not listed";
            ++checked;
        }
    }
    // Guards against a pass without any check, which would happen if the condition above skipped
    // every junction.
    EXPECT_GT(checked, 0);
}

TEST_F(GuidanceEngine, FixesAlongTheRouteMoveTheListAndPassedManeuversLeave) {
    for (const mapbuild_kit_junction& j : kit->junctions) {
        SCOPED_TRACE(j.name);
        load(j);
        // The types of the first list are kept because the slots are rewritten by the fixes. They
        // are compared with what is left at the end.
        std::vector<uint32_t> types;
        for (int32_t i = 0; i < g().found_count; ++i) types.push_back(g().slots[i].head.type);
        const int32_t first_distance = g().slots[g().found_count - 1].head.distance;
        // One fix per shape point of every link the ring holds, while the
        // car is not yet on the last link.
        int32_t fixes = 0;
        // Needs two live entries, as the car is put on entry 1 below. The step limit ends the loop
        // if the ring should stop shrinking.
        for (int32_t step = 0; step < 400 && ring().live_count > 1; ++step) {
            const gvm_rg_ring_entry& f = *gvm_rg_ring_front(&ring());
            gvm_mdb_link_attr a{};
            ASSERT_EQ(gvm_mdb_read_link_attributes(f.parcel, static_cast<int32_t>(gvm_rg_ring_link(f)), &a), 0);
            // Entry 1 is the link after the front, so each fix tells the engine that the car has
            // left the front link behind.
            car_on(1);
            int32_t r = gvm_rg_update_on_position(rc.ctx());
            if (r != 0) {
                // The next link starts where the car stands (a leg going on
                // on the same link): one shape point further.
                car_on(1, 1);
                r = gvm_rg_update_on_position(rc.ctx());
            }
            ASSERT_EQ(r, 0) << "fix " << step;
            ++fixes;
            expect_list(j.name);
            ASSERT_GE(g().found_count, 1) << "the destination stays listed";
        }
        EXPECT_GT(fixes, 0);
        EXPECT_TRUE(gvm_rg_is_destination_maneuver(&g().slots[g().found_count - 1]));
        // The added 1 makes this "no farther than at the start": a route with a single step may
        // leave the distance equal.
        EXPECT_LT(g().slots[g().found_count - 1].head.distance, first_distance + 1);
        // What is left is the tail of the first list: nothing came back.
        ASSERT_LE(static_cast<size_t>(g().found_count), types.size());
        // Compares from the end of the first list. If it had types A, B, C and two entries are
        // left, slot 0 must be B and slot 1 must be C. The size check before this keeps the
        // unsigned subtraction from wrapping below zero.
        for (int32_t i = 0; i < g().found_count; ++i)
            EXPECT_EQ(g().slots[i].head.type, types[types.size() - g().found_count + i]);
    }
}

// A car driven 10 m a fix through a via point in the middle of a link: the
// via arrival is listed, passed once with its leg, and the car goes on to
// the destination on the same link without being put back before the via.
TEST_F(GuidanceEngine, ACarDrivenThroughAViaPointPassesItAndReachesTheDestination) {
    int32_t routes = 0;
    for (const mapbuild_kit_junction& j : kit->junctions) {
        // Only routes with a via point are driven here, and the count at the end proves that there
        // was at least one.
        if (j.via_after < 0) continue;
        SCOPED_TRACE(j.name);
        load(j);
        ASSERT_EQ(rc.header().leg_count, 2u);
        bool via_listed = false;
        // The largest value lets the first fix pass the comparison. After that each fix sets the
        // limit for the next one.
        int32_t to_destination = INT32_MAX, fixes = 0;
        // The drive ends when the car cannot be moved ahead any more. The limit of 1000 fixes, 10
        // km at 10 m each, stops a car that never arrives.
        while (routeplan_car_ahead(rc.ctx(), 10) && fixes < 1000) {
            ++fixes;
            ASSERT_EQ(gvm_rg_update_on_position(rc.ctx()), 0) << "fix " << fixes;
            expect_list(j.name);
            ASSERT_GE(g().found_count, 1) << "fix " << fixes;
            for (int32_t i = 0; i < g().found_count; ++i)
                via_listed = via_listed || gvm_rg_is_via_arrival(&g().slots[i]);
            const gvm_rg_maneuver& last = g().slots[g().found_count - 1];
            ASSERT_TRUE(gvm_rg_is_destination_maneuver(&last)) << "fix " << fixes;
            // Never put back: the destination only comes closer.
            EXPECT_LE(last.head.distance, to_destination) << "fix " << fixes;
            to_destination = last.head.distance;
        }
        EXPECT_TRUE(via_listed);
        // The passing must show in three places: the first leg is marked as passed, the ring's
        // front belongs to leg 1, and no via arrival is left in the list.
        EXPECT_EQ(gvm_rp_leg_state(rc.header().legs[0]), GVM_RP_LEG_PASSED);
        EXPECT_EQ(gvm_rg_ring_leg(*gvm_rg_ring_front(&ring())), 1u);
        for (int32_t i = 0; i < g().found_count; ++i) EXPECT_FALSE(gvm_rg_is_via_arrival(&g().slots[i]));
        EXPECT_LE(to_destination, 10) << "the last fix lies within a step of the destination";
        // More than 50 fixes means over 500 m driven, so a drive that ended right after the start
        // cannot pass the test.
        EXPECT_GT(fixes, 50);
        ++routes;
    }
    EXPECT_GT(routes, 0) << "the kit has a route with a via point";
}

TEST_F(GuidanceEngine, AFixCloseToTheLastOneDoesNothingAndTheLookAheadIsRaised) {
    load(kit->junctions.front());
    // The option asks for less than the engine uses: 1000 is set, and after the first accepted fix
    // the look-ahead reads 3000.
    ASSERT_EQ(gvm_rg_set_option(rc.ctx(), 4, 1000), 0);
    car_on(0, 1);
    ASSERT_EQ(gvm_rg_update_on_position(rc.ctx()), 0);
    EXPECT_EQ(g().look_ahead, 3000);
    // The whole state is copied as bytes after an accepted fix. The small move must leave every
    // byte alone, including counters and stored positions that no query would show.
    std::vector<uint8_t> before(sizeof(gvm_rg_state));
    std::memcpy(before.data(), &g(), before.size());
    rc.nav().car.x += 30;
    rc.nav().car.y -= 30;
    EXPECT_EQ(gvm_rg_update_on_position(rc.ctx()), -1);
    EXPECT_EQ(std::memcmp(before.data(), &g(), before.size()), 0) << "a 30-unit move changed the state";
    // Not matched, or off every route: nothing.
    rc.nav().car.x += 500;
    // The car has now moved far enough from the last accepted fix, so the refusals below come from
    // the flags and not from the distance. Each case starts from the saved flags and lacks just
    // one field.
    const uint32_t flags = rc.nav().car.flags;
    rc.nav().car.flags = flags & ~GVM_CAR_PHASE;
    EXPECT_EQ(gvm_rg_update_on_position(rc.ctx()), -1);
    rc.nav().car.flags = flags & ~GVM_CAR_MATCH_CLASS;
    EXPECT_EQ(gvm_rg_update_on_position(rc.ctx()), -1);
    EXPECT_EQ(gvm_rg_update_on_position(nullptr), -1);
}

TEST_F(GuidanceEngine, ACarOffTheRingsLinksRefillsTheRingFromTheCarAndRebuilds) {
    const mapbuild_kit_junction* j = nullptr;
    for (const mapbuild_kit_junction& k : kit->junctions) {
        load(k);
        // At least three live entries leave room to move on to the second link and still have
        // route ahead. Stopping at the first match matters too, as the junction loaded last is the
        // one that the test goes on with.
        if (ring().live_count >= 3 && k.via_after < 0) {
            j = &k;
            break;
        }
    }
    ASSERT_NE(j, nullptr);
    car_on(0, 0);
    // The position has to be saved before the fix below moves the ring, because entry 0 is a
    // different link afterwards.
    const gvm_car_state back = rc.nav().car;
    car_on(1, 1);
    ASSERT_EQ(gvm_rg_update_on_position(rc.ctx()), 0);
    // Back on the route's first link, behind the ring's front.
    rc.nav().car = back;
    std::vector<std::string> lines;
    // The trace callback is a lambda without captures, so it reaches the local vector through this
    // static pointer. The pointer is set again on each run of the test.
    static std::vector<std::string>* sink = nullptr;
    sink = &lines;
    gvm_rg_set_trace([](const char* l) { sink->push_back(l); });
    ASSERT_EQ(gvm_rg_update_on_position(rc.ctx()), 0);
    // The trace is taken off while the vector it writes to still exists.
    gvm_rg_set_trace(nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "car off the ring: refill");
    EXPECT_EQ(g().car_on_ring, 1);
    // After the refill the ring has to start at the link the car went back to, and not at the link
    // that was its front before.
    const gvm_rg_ring_entry& front = *gvm_rg_ring_front(&ring());
    EXPECT_EQ(front.parcel, back.parcel);
    EXPECT_EQ(gvm_rg_ring_link(front), back.link);
    expect_list(j->name);
    EXPECT_GE(g().found_count, 1);
    EXPECT_TRUE(gvm_rg_is_destination_maneuver(&g().slots[g().found_count - 1]));
}

TEST_F(GuidanceEngine, TheFollowRoadReminderLiesAt2400MetresWithTheDefaultOption) {
    load(kit->junctions.front());
    gvm_rg_maneuver m{};
    ASSERT_EQ(gvm_rg_make_follow_road_item(rc.ctx(), nullptr, &m), 0);
    EXPECT_EQ(m.head.type, GVM_RG_TYPE_SPECIAL);
    EXPECT_EQ(m.head.sub_type, 4u);
    EXPECT_EQ(m.head.distance, 2400);
    EXPECT_EQ(m.head.gap, 2400);
    // The same call is made again with only option 1 changed, so the move from 2400 to 5310 comes
    // from that option alone.
    ASSERT_EQ(gvm_rg_set_option(rc.ctx(), 1, 5), 0);
    ASSERT_EQ(gvm_rg_make_follow_road_item(rc.ctx(), nullptr, &m), 0);
    EXPECT_EQ(m.head.distance, 5310);
}

// The merge rules on hand-made records (no ring entries: class-1 spacing).
TEST_F(GuidanceEngine, MergeDecisions) {
    load(kit->junctions.front());
    gvm_rg_state& s = g();
    const auto record = [](uint32_t type, uint32_t sub, int32_t gap) {
        gvm_rg_maneuver m{};
        m.head.type = type;
        m.head.sub_type = sub;
        m.head.active = 1;
        m.head.on_ring = 1;
        m.head.gap = gap;
        m.tail.junction_index = m.tail.exit_index = 400;  // no ring entry
        return m;
    };
    // One plain turn stands in the list, and each candidate is judged against it by its type and
    // its gap to it.
    s.found_count = s.valid_count = 1;
    s.slots[0] = record(GVM_RG_TYPE_TURN, 0, 100);
    struct row {
        gvm_rg_maneuver m;
        int32_t expected;
    };
    // The expected results are 1 for a merge into the previous maneuver, 0 for an entry of its own
    // and -1 for an arrival too close behind it. The pairs of gaps enclose the limits: for the
    // destination between 60 and 80 m, for a via point between 20 and 30 m.
    const row rows[] = {
        {record(GVM_RG_TYPE_TURN, 0, 8), 1},       // 8 m after: merged
        {record(GVM_RG_TYPE_TURN, 0, 70), 0},      // far enough apart
        {record(GVM_RG_TYPE_TURN, 0, 30), 0},      // 11-60 m, links unknown
        {record(GVM_RG_TYPE_ARRIVAL, 0, 60), -1},  // the destination 60 m after
        {record(GVM_RG_TYPE_ARRIVAL, 0, 80), 0},  {record(GVM_RG_TYPE_ARRIVAL, 1, 20), -1},  // a via point 20 m after
        {record(GVM_RG_TYPE_ARRIVAL, 1, 30), 0},  {record(GVM_RG_TYPE_SPECIAL, 1, 8), 0},  // a compound maneuver stays
    };
    for (const row& r : rows)
        EXPECT_EQ(gvm_rg_check_merge(rc.ctx(), &r.m), r.expected)
            << "type " << r.m.head.type << " sub " << r.m.head.sub_type << " gap " << r.m.head.gap;
    // Uses the row that merged above, so the empty list is the only thing that can change the
    // answer.
    s.found_count = s.valid_count = 0;
    EXPECT_EQ(gvm_rg_check_merge(rc.ctx(), &rows[0].m), 0) << "nothing to merge into";
}

TEST_F(GuidanceEngine, SummariesCopyWholeSecondsAndTheInsideOfACompound) {
    load(kit->junctions.front());
    gvm_rg_state& s = g();
    struct row {
        int32_t tenths, seconds;
    };
    // Tenths are rounded to the nearest second, with a half going up: 14 gives 1 and 15 gives 2. A
    // time below zero is reported as 0.
    for (const row& r : {row{14, 1}, row{15, 2}, row{-14, 0}}) {
        s.slots[0].head.time = r.tenths;
        gvm_rg_maneuver_summary out{};
        ASSERT_EQ(gvm_rg_get_maneuver(rc.ctx(), 0, &out), 0);
        EXPECT_EQ(out.time, r.seconds) << r.tenths;
    }
    gvm_rg_maneuver& c = s.slots[1];
    c = {};
    c.head.type = GVM_RG_TYPE_SPECIAL;
    c.head.sub_type = 1;
    // A negative distance puts the car 20 m inside the compound. The summary then counts to its
    // end: -20 + 180 = 160 m, and its gap is the length of 180 and not the stored 5.
    c.head.distance = -20;
    c.head.gap = 5;
    c.tail.pending_length = 180;
    gvm_rg_maneuver_summary out{};
    ASSERT_EQ(gvm_rg_get_maneuver(rc.ctx(), 1, &out), 0);
    EXPECT_EQ(out.distance, 160);
    EXPECT_EQ(out.gap, 180);
    EXPECT_EQ(gvm_rg_get_maneuver(rc.ctx(), 7, &out), -1);
    EXPECT_EQ(gvm_rg_get_maneuver(rc.ctx(), -1, &out), -1);
    EXPECT_EQ(gvm_rg_get_maneuver(rc.ctx(), 0, nullptr), -1);
    EXPECT_EQ(gvm_rg_get_maneuver(nullptr, 0, &out), -1);
    // The heading is turned by 180 degrees and kept below 360: 90 gives 270, and 200 gives 380 -
    // 360 = 20.
    EXPECT_EQ(gvm_rg_arrival_heading(90), 270);
    EXPECT_EQ(gvm_rg_arrival_heading(200), 20);
    // A compound maneuver's parts: 10 asked, 3 given.
    c.sub_count = 3;
    for (int32_t i = 0; i < 3; ++i) c.subs[i].head.distance = 100 * i;
    s.found_count = s.valid_count = 2;
    gvm_rg_maneuver_summary parts[10]{};
    // The count works both ways: it passes in the room in the array and comes back as the number
    // of parts written. Room for none is refused.
    int32_t n = 10;
    ASSERT_EQ(gvm_rg_get_compound_maneuvers(rc.ctx(), 1, &n, parts), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(parts[2].distance, 200);
    n = 0;
    EXPECT_EQ(gvm_rg_get_compound_maneuvers(rc.ctx(), 1, &n, parts), -1);
    // Room is given again, so the refusals that follow are due to the index.
    n = 10;
    EXPECT_EQ(gvm_rg_get_compound_maneuvers(rc.ctx(), 0, &n, parts), -1) << "not a compound maneuver";
    EXPECT_EQ(gvm_rg_get_compound_maneuvers(rc.ctx(), 2, &n, parts), -1) << "beyond the valid count";
    EXPECT_EQ(gvm_rg_get_compound_maneuvers(rc.ctx(), 4, &n, parts), -1);
    int32_t first = -1, last = -1;
    EXPECT_EQ(gvm_rg_get_compound_range(rc.ctx(), 1, &first, &last), 0);
    EXPECT_EQ(gvm_rg_get_compound_range(rc.ctx(), 0, &first, &last), -1);
    EXPECT_EQ(gvm_rg_get_road_after_maneuver(rc.ctx(), 2, nullptr, nullptr), -1);
    EXPECT_EQ(gvm_rg_get_maneuver_picture(nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(gvm_rg_get_maneuver_sign_choice(&s.slots[0], nullptr, nullptr), -1);
    char16_t buffer[8];
    EXPECT_EQ(gvm_rg_get_maneuver_sign_name(&s.slots[0], 0, 0, buffer), -1);
    // A fork picture: code 3 takes sign 1.
    s.slots[0].head.sub_type = 1u << 31 | 3u << 23;
    // The picture code sits in the subtype from bit 23 up, with bit 31 set beside it. Two signs
    // are needed here for sign 1 to exist.
    s.slots[0].sign_entry_count = 2;
    // The start value of 9 shows that the call really writes its choice.
    uint16_t count = 0, chosen = 9;
    EXPECT_EQ(gvm_rg_get_maneuver_sign_choice(&s.slots[0], &count, &chosen), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(chosen, 1);
    uint32_t code = 0;
    EXPECT_EQ(gvm_rg_get_maneuver_picture(&s.slots[0], nullptr, &code, nullptr), 0);
    EXPECT_EQ(code, 3u);
}

// The junction-view mode for a maneuver on the kit route's first entry, its
// road class set through the entry's speed.
TEST_F(GuidanceEngine, JunctionViewModes) {
    load(kit->junctions.front());
    gvm_rg_state& s = g();
    car_on(0, 1);
    // A reference into the ring, so the speeds set below reach the engine directly and stay until
    // they are changed.
    gvm_rg_ring_entry& e = *gvm_rg_ring_at(&ring(), 0);
    // The speed lies in the top 8 bits of the word. The lower 24 bits are kept, so only the road
    // class changes and the entry's length does not.
    const auto speed = [&](uint32_t kmh) { e.length_word = (e.length_word & 0x00FFFFFF) | kmh << 24; };
    const auto plain = [](uint32_t type, uint32_t sub, int32_t distance) {
        gvm_rg_maneuver m{};
        m.head.type = type;
        m.head.sub_type = sub;
        m.head.turn_class = 2;
        m.head.active = 1;
        m.head.on_ring = 1;
        m.head.distance = distance;
        return m;
    };
    // Puts the records into the slots from 0 on and sets both counts to match. Records of an
    // earlier, longer list may remain behind them, but they lie beyond the count.
    const auto mode = [&](std::vector<gvm_rg_maneuver> list) {
        for (size_t i = 0; i < list.size(); ++i) s.slots[i] = list[i];
        s.found_count = s.valid_count = static_cast<int8_t>(list.size());
        return gvm_rg_get_junction_view_mode(rc.ctx());
    };
    // At 50 the view opens somewhere between 350 and 250 m before the turn. At 90 it is already
    // open at 400 m, and picture code 2 then selects mode 2.
    speed(50);
    EXPECT_EQ(mode({plain(GVM_RG_TYPE_TURN, 0, 250)}), 1);
    EXPECT_EQ(mode({plain(GVM_RG_TYPE_TURN, 0, 350)}), 0);
    speed(90);
    EXPECT_EQ(mode({plain(GVM_RG_TYPE_TURN, 1u << 31 | 2u << 23, 400)}), 2);
    // The first part of a compound decides how early its view opens: at 800 m a facility gives
    // mode 4 and an ordinary turn gives none.
    gvm_rg_maneuver compound = plain(GVM_RG_TYPE_SPECIAL, 1, 800);
    compound.sub_count = 1;
    compound.subs[0].head.type = GVM_RG_TYPE_FACILITY;
    EXPECT_EQ(mode({compound}), 4);
    compound.subs[0].head.type = GVM_RG_TYPE_TURN;
    EXPECT_EQ(mode({compound}), 0) << "beyond 500 m for an ordinary first part";
    speed(50);
    // The compound follows the turn by 120 m (320 - 200), and the pair gives mode 5. With a plain
    // turn in its place, the first turn keeps its own mode 1.
    gvm_rg_maneuver after = plain(GVM_RG_TYPE_SPECIAL, 1, 320);
    after.head.gap = 120;
    EXPECT_EQ(mode({plain(GVM_RG_TYPE_TURN, 0, 200), after}), 5);
    after = plain(GVM_RG_TYPE_TURN, 0, 320);
    after.head.gap = 120;
    EXPECT_EQ(mode({plain(GVM_RG_TYPE_TURN, 0, 200), after}), 1);
    EXPECT_EQ(mode({plain(GVM_RG_TYPE_ARRIVAL, 0, 100)}), 0) << "an arrival has no junction view";
    gvm_rg_maneuver off = plain(GVM_RG_TYPE_TURN, 0, 100);
    off.head.on_ring = 0;
    EXPECT_EQ(mode({off}), 0);
    rc.nav().car.flags &= ~GVM_CAR_MATCH_CLASS;
    EXPECT_EQ(mode({plain(GVM_RG_TYPE_TURN, 0, 100)}), 0) << "not on the route";
    gvm_rg_incoming_road in{};
    EXPECT_EQ(gvm_rg_get_incoming_road(rc.ctx(), &in), -1);
    // The field was cleared above, so setting the bit gives exactly class 1 again, and the
    // incoming road can be read.
    rc.nav().car.flags |= 1u << GVM_CAR_MATCH_CLASS_SHIFT;
    ASSERT_EQ(gvm_rg_get_incoming_road(rc.ctx(), &in), 0);
    EXPECT_EQ(in.parcel, e.parcel);
    EXPECT_EQ(in.link, gvm_rg_ring_link(e));
    EXPECT_LT(in.heading, 360);
    EXPECT_GE(in.heading, 0);
    EXPECT_EQ(gvm_rg_get_junction_view_mode(nullptr), 0);
    EXPECT_EQ(gvm_rg_get_incoming_road(rc.ctx(), nullptr), -1);
    const void* next = nullptr;
    EXPECT_EQ(gvm_rg_get_next_maneuver(rc.ctx(), &next), 0);
    // The query hands out a pointer into the state's own slots, so what it points at changes with
    // the next update.
    EXPECT_EQ(next, &s.slots[0]);
    // The only entry in the list is now inactive. The query then fails and also sets the index to
    // 0, which the start value of 5 makes visible.
    s.slots[0].head.active = 0;
    int16_t index = 5;
    EXPECT_EQ(gvm_rg_get_next_maneuver_index(rc.ctx(), &index), -1);
    EXPECT_EQ(index, 0);
}

// An entry onto an expressway by a ramp with a toll station on it: the
// entry's region runs over the ramp's two links, and the search that goes on
// after the entry finds the toll station inside it (the search of the ring
// itself starts past the entry's exit).
class GuidanceEntryToll : public ::testing::Test {
  protected:
    // The start, the ramp's foot, the toll point and the junction with the expressway lie on one
    // line, and the expressway crosses that line at a right angle. The ramp is 250 m to the toll
    // point and 250 m on from it.
    static void SetUpTestSuite() {
        using guidance_test::ray;
        const guidance_test::cell_grid cells;
        const mapbuild_xy below = cells.centre(1, 1);
        toll = ray(below, 90, 250);
        const mapbuild_xy j2 = ray(toll, 90, 250), start = ray(below, 270, 500), end = ray(j2, 0, 800);
        std::vector<mapbuild_road> roads;
        roads.push_back(guidance_test::street({start, below}, u"人民路", MAPBUILD_LINK_MAIN));
        roads.push_back(guidance_test::street({below, ray(below, 0, 500)}, u"建设路", MAPBUILD_LINK_MAIN));
        mapbuild_road ramp = guidance_test::street({below, toll, j2}, u"", MAPBUILD_LINK_RAMP);
        ramp.kind = ramp.road_class = 2;
        ramp.speed = 60;
        ramp.oneway = 1;
        roads.push_back(ramp);
        // The toll office's one-way lane makes the toll station a node.
        mapbuild_road office = guidance_test::street({ray(toll, 180, 100), toll}, u"", MAPBUILD_LINK_MAIN);
        // The lane is drawn towards the toll point and is one-way, so it ends there and offers the
        // route no other way out.
        office.oneway = 1;
        roads.push_back(office);
        mapbuild_road expressway = guidance_test::street({ray(j2, 180, 800), j2, end}, u"京港澳高速",
                                                         MAPBUILD_LINK_MAIN | MAPBUILD_LINK_CLASS3);
        expressway.kind = expressway.road_class = 0;
        expressway.speed = 100;
        expressway.oneway = 1;
        roads.push_back(expressway);
        kit = new mapbuild_junction_kit;
        kit->roads = roads;
        kit->options.node_kinds.push_back({toll, MAPBUILD_NODE_SPECIAL, u"北山收费站"});
        mapbuild_kit_junction j;
        j.name = "entry-toll";
        j.at = below;
        // The path names the toll point too, because the node there splits the ramp into two
        // links.
        j.path = {start, below, toll, j2, end};
        kit->junctions.push_back(j);
        // The network is built from the kit, so the roads and the node kinds must be complete
        // before this.
        set = new guidance_test::network_set("GuidanceEntryToll", kit->roads, kit->options);
    }
    static void TearDownTestSuite() {
        delete set;
        delete kit;
    }
    // Static because the network is built once for the suite, while GoogleTest makes a new fixture
    // object for each test.
    static inline mapbuild_junction_kit* kit = nullptr;
    static inline guidance_test::network_set* set = nullptr;
    // Kept so that the test can compare the listed station's coordinates with the point the road
    // was drawn through.
    static inline mapbuild_xy toll{};
    guidance_test::route_context rc;
};

TEST_F(GuidanceEntryToll, TheTollStationInsideTheEntrysRegionFollowsTheEntry) {
    const tb_route r = mapbuild_kit_route(*kit, kit->junctions[0], set->net());
    ASSERT_FALSE(r.legs.empty());
    ASSERT_TRUE(rc.load(r));
    ASSERT_EQ(gvm_rg_init(rc.ctx()), 0);
    ASSERT_EQ(gvm_rg_restart(rc.ctx()), 0);
    gvm_rg_state& g = *gvm_rg_state_of(rc.ctx());
    ASSERT_GE(g.found_count, 3);
    const gvm_rg_maneuver& entry = g.slots[0];
    ASSERT_EQ(entry.head.type, GVM_RG_TYPE_ENTRY);
    // An exit more than two entries past the junction proves that the toll point lies inside the
    // region. Without this the test could pass on a station found by the ordinary search.
    ASSERT_GT(entry.tail.exit_index, entry.tail.junction_index + 2) << "the region holds both ramp links";
    const gvm_rg_maneuver& station = g.slots[1];
    EXPECT_EQ(station.head.type, GVM_RG_TYPE_FORK);
    EXPECT_EQ(station.head.sub_type & 0x1FF, 4u);
    EXPECT_EQ(station.head.x, toll.x);
    EXPECT_EQ(station.head.y, toll.y);
    // The toll point lies 250 m up the ramp from where the entry begins. The 5 m allow for
    // rounding in the link lengths.
    EXPECT_NEAR(station.head.distance, entry.head.distance + 250, 5);
    EXPECT_NE(station.head.text[0] | station.head.text[1], 0) << "the station's name";
    EXPECT_TRUE(gvm_rg_is_destination_maneuver(&g.slots[2]));
    // Found once: the search after the station goes on past the entry.
    int32_t stations = 0;
    for (int32_t i = 0; i < g.found_count; ++i) stations += g.slots[i].head.type == GVM_RG_TYPE_FORK ? 1 : 0;
    EXPECT_EQ(stations, 1);
}

}  // namespace
