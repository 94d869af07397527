// The drive check: its rules on small hand-made drives, each breaking one
// rule (or silencing a maneuver by one of guidance's own rules), and the
// check passing on the demo route's simulated drive, recorded and with
// text-to-speech.
#include "tools/routeplan/lib/route_drive_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/geometry/trigonometry.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/routeplan/lib/route_guide.h"
#include "tools/voicebuild/lib/voicebuild.h"

namespace {

// A drive north along a straight road, 10 m a step, 3 km: a right turn
// at 1500 m (road class 1) and the destination at 2900 m.
constexpr int32_t k_x = 410600000, k_y = 80000000;
constexpr int32_t k_units_per_step = 323;  // about 10 m north
// Both are indexes of track points, not metres: at about 10 m a step, 150 is 1500 m and 290 is
// 2900 m.
constexpr int32_t k_turn = 150, k_arrival = 290;

// Builds the input of routeplan_check_drive piece by piece. The track has to be filled first,
// because maneuver() and prompt() take their position and odometer from it by index. Both return a
// reference into a vector, which the next call of the same method may leave dangling.
struct drive {
    routeplan_check_input in;
    int64_t odometer(int32_t index) const { return in.track[static_cast<size_t>(index)].odometer; }
    // Index of the track point `metres` before point `index`.
    int32_t before(int32_t index, int32_t metres) const {
        // Walks back until at least the asked metres lie between the two points, or stops at the
        // first point. With steps of about 10 m, 540 m before index 150 gives an index near 96.
        int32_t k = index;
        while (k > 0 && odometer(index) - odometer(k) < metres) --k;
        return k;
    }
    routeplan_check_maneuver& maneuver(int32_t index, uint32_t type, uint32_t sub_type, uint32_t turn) {
        routeplan_check_maneuver m;
        m.x = in.track[static_cast<size_t>(index)].x;
        m.y = in.track[static_cast<size_t>(index)].y;
        m.type = type;
        m.sub_type = sub_type;
        m.turn_class = turn;
        // Seen at odometer 0 with the point's own odometer as distance, so the sum of the two is
        // where the maneuver lies.
        m.seen_at = 0;
        m.distance = static_cast<int32_t>(odometer(index));
        // Room equals the whole distance by default; the roundabout exit cases override it, since
        // room decides whether silence is allowed there.
        m.room = m.distance;
        in.maneuvers.push_back(m);
        return in.maneuvers.back();
    }
    // A prompt for maneuver `id` at track point `at`, consuming a stage
    // entry of road class 1 (kind 1: a first announcement).
    routeplan_check_prompt& prompt(int32_t at, int32_t id, std::vector<int32_t> phrases, int32_t announce,
                                   int32_t trigger, uint32_t kind = 0, int32_t stage = 0) {
        routeplan_check_prompt p;
        // Steps count from one where track points count from zero.
        p.step = at + 1;
        p.x = in.track[static_cast<size_t>(at)].x;
        p.y = in.track[static_cast<size_t>(at)].y;
        p.odometer = odometer(at);
        p.speed_kmh = 50;
        p.slot = 0;
        // The id is the index in in.maneuvers, so the order in which maneuvers are added matters
        // to the callers.
        p.maneuver = id;
        p.has_entry = true;
        p.entry.kind = kind;
        p.entry.stage = stage;
        p.entry.announce = announce;
        p.entry.trigger = trigger;
        p.entry.road_class = 1;
        p.phrases = std::move(phrases);
        in.prompts.push_back(p);
        return in.prompts.back();
    }
};

// The drive that keeps all the rules, which each case then changes in one respect. Cases address
// its parts by index: maneuver 0 is the turn and 1 the destination, prompts 0 to 2 belong to the
// turn and prompt 3 to the destination, and step 0 is the turn's junction.
drive base_drive() {
    drive d;
    double odometer = 0;
    // Points 0 to 299 reach about 2990 m, so the track goes on a little beyond the destination at
    // index 290.
    for (int32_t i = 0; i < 300; ++i) {
        routeplan_check_track_point t;
        t.x = k_x;
        t.y = k_y + i * k_units_per_step;
        if (i > 0) odometer += gvm_geo_distance_double(t.x, t.y - k_units_per_step, t.x, t.y);
        // The sum is kept as a double and rounded just for storing, so rounding errors do not add
        // up over 300 steps.
        t.odometer = static_cast<int64_t>(odometer + 0.5);
        t.speed_kmh = 50;
        d.in.track.push_back(t);
    }
    d.in.step_m = 10;
    d.in.arrived = true;
    // This reference is good only until the next maneuver is added, so the entries are filled in
    // before the destination follows.
    routeplan_check_maneuver& turn = d.maneuver(k_turn, 0, 0, 2);
    // Each window opens at the first distance and closes at the second, in metres before the turn.
    // The prompts below fall inside three of them: 540 in 550/500, 340 in 350/300 and 40 in 45/25.
    // The 150/100 window stays unspoken, which breaks no rule.
    for (const routeplan_check_window w : {routeplan_check_window{550, 500}, {350, 300}, {150, 100}, {45, 25}}) {
        routeplan_check_entry e;
        e.announce = w.announce;
        e.trigger = w.trigger;
        // Stage 3 marks the final announcement, the one at 45 m.
        e.stage = w.announce == 45 ? 3 : 0;
        turn.entries.push_back(e);
    }
    d.maneuver(k_arrival, 7, 0, 7);
    // The first phrase tells the distance and must fit the window: 136 for 550 m here, 134 for 350
    // m in the next prompt. The final prompt at 45 m has no distance phrase.
    d.prompt(d.before(k_turn, 540), 0, {136, 96}, 550, 500);
    d.prompt(d.before(k_turn, 340), 0, {134, 96}, 350, 300);
    d.prompt(d.before(k_turn, 40), 0, {96}, 45, 25, 0, 3);
    d.prompt(d.before(k_arrival, 60), 1, {165}, 75, 0, 0, 3);
    // The turn's itinerary step at a junction of three arms, turning right.
    routeplan_check_step s;
    s.index = 1;
    // The step shares the turn's position, which is how the check matches the two; cases that move
    // the step break the match.
    s.x = d.in.maneuvers[0].x;
    s.y = d.in.maneuvers[0].y;
    s.distance = 1500;
    s.turn_class = 2;
    s.name = "north street";
    s.junction = true;
    // Exit is an index from zero into the arms below, so the route leaves by the east arm at 270
    // degrees, of turn class 2 like the maneuver.
    s.exit = 1;
    s.arms = {{0, 0, 1, "south"}, {270, 2, 1, "east"}, {0, 0, 1, "north"}};
    d.in.steps.push_back(s);
    return d;
}

// A straight maneuver at 1000 m with one stage of the given kind and stage.
routeplan_check_maneuver& quiet(drive& d, uint32_t kind, int32_t stage) {
    // Added to the base drive it is maneuver index 2, printed as #3. It gets no prompt, so the
    // check has to find a rule that allows the silence or fail.
    routeplan_check_maneuver& m = d.maneuver(100, 0, 0, 0);
    routeplan_check_entry e;
    e.kind = kind;
    e.stage = stage;
    // A final stage gets the 45/25 window as in the base drive, other stages one from 25 m down to
    // the point.
    e.announce = stage == 3 ? 45 : 25;
    e.trigger = stage == 3 ? 25 : 0;
    m.entries.push_back(e);
    return m;
}

// The base drive's turn judged from the road geometry: the route turns
// by `turn` degrees at the turn maneuver's point, beside the other roads.
routeplan_turn_junction& geometry(drive& d, double turn, std::vector<routeplan_turn_arm> others) {
    // Each call adds one more junction and leaves earlier ones in place, so a case can set up two
    // nodes close together. Positive degrees turn right, negative ones left; the maneuver itself
    // is not changed.
    routeplan_turn_junction j;
    j.x = d.in.maneuvers[0].x;
    j.y = d.in.maneuvers[0].y;
    j.turn = turn;
    // Both road parts get class 5, the class of the other roads in the cases, so that class gives
    // no reason to leave out a maneuver.
    j.class_in = j.class_out = 5;
    j.others = std::move(others);
    d.in.junctions.push_back(j);
    return d.in.junctions.back();
}

// The base drive's turn made a roundabout entry left by exit `exit`.
void roundabout(drive& d, int32_t exit) {
    routeplan_turn_junction& j = geometry(d, 90, {});
    j.roundabout = true;
    j.exit_number = exit;
    j.exit_x = j.x;
    // The exit lies three steps, about 30 m, north of the entry.
    j.exit_y = j.y + 3 * k_units_per_step;
    // Type 4 makes the heard maneuver a roundabout entry. The case that sets just the junction's
    // roundabout flag leaves this out and must fail.
    d.in.maneuvers[0].type = 4;
    d.in.maneuvers[0].sub_type = 4;
}

// One change to a fresh base drive, the verdict expected and a piece of text that must appear
// somewhere in the output.
struct rule_case {
    const char* name;
    std::function<void(drive&)> change;
    bool ok;
    const char* says;  // a line the check prints
};

// The cases are grouped by the rule they test. Many come in pairs that differ in one value, so
// that this value alone decides the verdict.
TEST(DriveCheck, EachRuleOnAHandMadeDrive) {
    const std::vector<rule_case> cases = {
        {"all kept", [](drive&) {}, true,
         "maneuvers 2 heard 2 silenced-by-rule 0 order ok bands ok passed 0 turns 1 "
         "matched 1"},
        // Rule 1.
        {"a maneuver never heard", [](drive& d) { quiet(d, 0, 0); }, false, "maneuver #3 type 0/0 turn 0"},
        {"heard only after its point",
         [](drive& d) {
             // The new prompt lies one step, about 10 m, past the turn. The erase then takes away
             // the turn's three earlier prompts, which stand first in the list, leaving the late
             // one as the turn's sole prompt.
             d.prompt(k_turn + 1, 0, {96}, 45, 25, 0, 3);
             d.in.prompts.erase(d.in.prompts.begin(), d.in.prompts.begin() + 3);
         },
         false, "after its point"},
        {"merged into the one before", [](drive& d) { d.maneuver(100, 0, 0, 0).fate = routeplan_check_fate::merged; },
         true, "silenced: merged into the maneuver before it"},
        {"dropped before the destination",
         [](drive& d) { d.maneuver(280, 0, 0, 2).fate = routeplan_check_fate::dropped_before_arrival; }, true,
         "silenced: dropped before the via point or destination"},
        {"an immediate announcement no chain carried", [](drive& d) { quiet(d, 4, 0); }, true,
         "silenced: only an immediate announcement"},
        {"only a final stage at 60 km/h",
         [](drive& d) {
             // The same maneuver fails two cases further down at the base drive's 50 km/h, so the
             // speed alone makes the silence acceptable here.
             quiet(d, 0, 3);
             for (routeplan_check_track_point& t : d.in.track) t.speed_kmh = 60;
         },
         true, "silenced: only its final stage"},
        {"only a final stage at 50 km/h", [](drive& d) { quiet(d, 0, 3); }, false, "never heard"},
        {"a roundabout's exit with no room",
         [](drive& d) {
             routeplan_check_maneuver& m = d.maneuver(160, 5, 4, 2);
             // With no room the exit may stay silent; the next case gives the same exit 100 m and
             // must fail.
             m.room = 0;
         },
         true, "silenced: a roundabout's exit with no room"},
        {"a roundabout's exit with room", [](drive& d) { d.maneuver(160, 5, 4, 2).room = 100; }, false, "never heard"},
        {"heard after phrase 152",
         [](drive& d) {
             // The new maneuver has stages but no prompt of its own. It counts as heard because
             // the turn's final prompt goes on with phrase 152 and a further phrase, and names
             // index 2 as chained.
             routeplan_check_maneuver& m = d.maneuver(170, 0, 0, 5);
             m.entries = d.in.maneuvers[0].entries;
             d.in.prompts[2].phrases = {96, 152, 95};
             d.in.prompts[2].chained = 2;
         },
         true, "maneuvers 3 heard 3 silenced-by-rule 0"},
        // Rule 2.
        {"first heard out of route order",
         [](drive& d) {
             // A straight maneuver 500 m before the turn, heard only at its
             // final stage, after the turn's first announcement.
             quiet(d, 0, 3);
             // The prompt comes at about 970 m, while the turn 500 m further on was first
             // announced at about 960 m, so the later maneuver is heard first.
             d.prompt(d.before(100, 30), 2, {99}, 45, 25, 0, 3);
             // Moves the appended prompt to second place, so the list stays in the order in which
             // the drive speaks the prompts.
             std::rotate(d.in.prompts.begin() + 1, d.in.prompts.end() - 1, d.in.prompts.end());
         },
         false, "order wrong"},
        // Rule 3.
        {"a distance phrase of no stage", [](drive& d) { d.in.prompts[0].phrases[0] = 137; }, false,
         "is no stage's of road class 1"},
        {"spoken before the window opens",
         [](drive& d) { d.in.prompts[0].odometer = d.odometer(d.before(k_turn, 620)); }, false, "outside 550/500"},
        {"spoken after the window closes",
         [](drive& d) { d.in.prompts[1].odometer = d.odometer(d.before(k_turn, 270)); }, false, "outside 350/300"},
        {"inside the window widened by the tolerances",
         [](drive& d) { d.in.prompts[0].odometer = d.odometer(d.before(k_turn, 580)); }, true, "bands ok"},
        {"a first announcement in its planned window",
         [](drive& d) {
             // At 760 m the prompt lies inside its own 775/725 window, which is none of the turn's
             // listed stages. Kind 1 marks a first announcement, checked against its own entry,
             // and phrase 138 fits 775 m.
             d.prompt(d.before(k_turn, 760), 0, {138, 96}, 775, 725, 1, 5);
         },
         true, "bands ok"},
        {"a first announcement with another phrase",
         [](drive& d) {
             // Same place and window as the case before, with 137 in place of 138: the position is
             // right and just the phrase is wrong.
             d.prompt(d.before(k_turn, 760), 0, {137, 96}, 775, 725, 1, 5);
         },
         false, "is not the phrase of its first announcement at 775 m"},
        // Rule 4.
        {"a maneuver named after its point", [](drive& d) { d.prompt(k_turn + 3, 0, {96}, 45, 25, 0, 3); }, false,
         "passed 1"},
        // Rule 5.
        {"a turn with no maneuver heard near it", [](drive& d) { d.in.steps[0].y += 20 * k_units_per_step; }, false,
         "arm 1 out angle 270 class 2 kind 1 east"},
        {"a turn the junction makes a slight one",
         [](drive& d) {
             // Moving the step 20 points, about 200 m, takes it away from the turn's maneuver.
             // Class 6 on the arm taken then makes the missing maneuver acceptable, where class 2
             // in the case before did not.
             d.in.steps[0].y += 20 * k_units_per_step;
             d.in.steps[0].arms[1].turn_class = 6;
         },
         true, "(no maneuver needed)"},
        {"a turn at a junction of two arms",
         [](drive& d) {
             d.in.steps[0].y += 20 * k_units_per_step;
             // Two arms are no choice of road, so the junction is not counted as a turn and there
             // is nothing to match.
             d.in.steps[0].arms.pop_back();
         },
         true, "turns 0 matched 0"},
        // Rule 7: the turn of the base drive judged from the geometry.
        {"a needed turn heard on its side",
         [](drive& d) {
             // The other road goes on at 0 degrees and can be entered, so a driver without a
             // prompt could miss the 90 degree turn. The maneuver's right turn agrees with the
             // positive angle.
             geometry(d, 90, {{0, true, 5}});
         },
         true, "needed 1 heard-needed 1 wrong 0 missing 0 unneeded 0"},
        {"a turn heard on the other side",
         [](drive& d) {
             // The route now turns left while the maneuver still says right.
             geometry(d, -90, {{0, true, 5}});
         },
         false, "wrong: the other side"},
        {"straight on heard where the route turns",
         [](drive& d) {
             geometry(d, 70, {{0, true, 5}});
             // Class 0 is straight on, which contradicts a bend of 70 degrees.
             d.in.maneuvers[0].turn_class = 0;
         },
         false, "wrong: straight on where the route turns"},
        {"a turn heard where the road goes on",
         [](drive& d) {
             // At 4 degrees, with the other road at -90, the route simply goes on, so a right turn
             // is wrong.
             geometry(d, 4, {{-90, true, 5}});
         },
         false, "wrong: a turn where the route goes straight on"},
        {"a slight turn heard at a fork",
         [](drive& d) {
             // The same 4 degrees as before, but the other road leaves at -25 and not -90. The two
             // ways are 29 degrees apart, which makes a fork where a turn to the right is
             // accepted.
             geometry(d, 4, {{-25, true, 5}});
         },
         true, "needed 1 heard-needed 1 wrong 0"},
        // Guidance makes one maneuver of two nodes a few metres apart, at
        // the first: "keep right" where a road forks off 5 m past a node
        // where the road only goes on is judged at the fork.
        {"a fork a few metres past a node where the road goes on",
         [](drive& d) {
             geometry(d, 0, {{-142, false, 5}});
             // The second node lies half a step, 161 units or about 5 m, beyond the first. The
             // first has no other road that can be entered and would need nothing by itself.
             geometry(d, 0, {{-34, true, 5}}).y += k_units_per_step / 2;
             d.in.maneuvers[0].turn_class = 1;
         },
         true, "needed 1 heard-needed 1 wrong 0"},
        {"a needed turn with nothing heard near it",
         [](drive& d) {
             geometry(d, 90, {{0, true, 5}});
             // The junction moves about 200 m from the turn's maneuver, so the needed turn finds
             // no prompt near it.
             d.in.junctions[0].y += 20 * k_units_per_step;
         },
         false, "missing 1"},
        {"a prompt where nothing is needed",
         [](drive& d) {
             // The other road cannot be entered, so no maneuver is needed. A prompt too many is
             // counted as unneeded but does not fail the check.
             geometry(d, 30, {{-60, false, 5}});
         },
         true, "needed 0 heard-needed 0 wrong 0 missing 0 unneeded 1"},
        {"a roundabout heard with its exit",
         [](drive& d) {
             roundabout(d, 3);
             // The junction's exit number comes from the geometry and this one from guidance; the
             // check wants them equal, and the next case with 2 against 3 fails.
             d.in.maneuvers[0].exit_number = 3;
         },
         true, "roundabouts 1 with-exit 1"},
        {"a roundabout heard with another exit",
         [](drive& d) {
             roundabout(d, 3);
             d.in.maneuvers[0].exit_number = 2;
         },
         false, "announced with another exit"},
        {"a roundabout heard as a turn", [](drive& d) { geometry(d, 90, {}).roundabout = true; }, false,
         "not announced as a roundabout"},
        // Rule 6.
        {"the destination not announced",
         [](drive& d) {
             // The destination and its prompt are the last of their lists. Both must go, or the
             // prompt would name a maneuver that is no longer there.
             d.in.maneuvers.pop_back();
             d.in.prompts.pop_back();
         },
         false, "the destination was not announced"},
        {"the drive not at its end", [](drive& d) { d.in.arrived = false; }, false,
         "the drive did not reach the destination"},
    };
    for (const rule_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new drive for each case keeps one change from reaching the next.
        drive d = base_drive();
        c.change(d);
        std::ostringstream out;
        const routeplan_check_result r = routeplan_check_drive(d.in, out);
        EXPECT_EQ(r.ok(), c.ok) << out.str();
        EXPECT_NE(out.str().find(c.says), std::string::npos) << out.str();
        // The summary comes last.
        const std::string text = out.str();
        // The text ends in a newline, so the search starts one character before it and finds the
        // end of the line above. For "a\nb\n" it starts at index 2, finds index 1 and the last
        // line begins at 2. With a single line nothing is found and the comparison starts at 0.
        const size_t last = text.rfind('\n', text.size() - 2);
        EXPECT_EQ(text.compare(last == std::string::npos ? 0 : last + 1, 10, "maneuvers "), 0) << text;
    }
}

// Which junctions need a maneuver, judged from their geometry alone.
TEST(DriveCheck, TurnsNeededFromTheRoadGeometry) {
    // Fork is expected separately from needed, since a junction can need a maneuver without being
    // a fork, as a plain right turn does.
    struct junction_case {
        const char* name;
        double turn;
        std::vector<routeplan_turn_arm> others;
        bool needed, fork;
    };
    // The first and last cases differ just in whether the road straight on can be entered: without
    // another way to go, even a 90 degree turn needs nothing. A route at 30 degrees beside a road
    // at 5 is a fork too, as the straighter road is the one a driver would follow.
    const std::vector<junction_case> cases = {
        {"a right turn off a straight road", 90, {{0, true, 5}}, true, false},
        {"a fork, bearing right", 20, {{-20, true, 5}}, true, true},
        {"a branch straighter than the route", 30, {{5, true, 5}}, true, true},
        {"a road that becomes divided (the other carriageway no entry)", 3, {{-175, false, 5}}, false, false},
        {"straight on across a crossing", -2, {{90, true, 5}, {-90, true, 5}}, false, false},
        {"a U-turn where a road goes on", 178, {{0, true, 5}}, true, false},
        {"a turn where nothing else can be entered", 90, {{0, false, 5}}, false, false},
    };
    for (const junction_case& c : cases) {
        SCOPED_TRACE(c.name);
        routeplan_turn_junction j;
        j.turn = c.turn;
        j.class_in = j.class_out = 5;
        j.others = c.others;
        const routeplan_turn_need n = routeplan_judge_turn(j);
        EXPECT_EQ(n.needed, c.needed);
        EXPECT_EQ(n.fork, c.fork);
    }
    // The same named road of the same class bending away from a lesser road
    // needs nothing; from a road of its own class it does.
    routeplan_turn_junction bend;
    bend.turn = 60;
    bend.name_in = bend.name_out = "main street";
    bend.class_in = bend.class_out = 2;
    bend.others = {{0, true, 5}};
    EXPECT_FALSE(routeplan_judge_turn(bend).needed);
    // A higher class number is a lesser road. Changing the other road from class 5 to class 2, the
    // route's own, is the single difference between the two results.
    bend.others = {{0, true, 2}};
    EXPECT_TRUE(routeplan_judge_turn(bend).needed);
    // Staying on a motorway past its exit ramp (of the motorway's class).
    routeplan_turn_junction exit;
    exit.turn = -2;
    exit.name_in = exit.name_out = "A1";
    // The last value marks the arm as a ramp. The angles, -2 and 12 degrees, are close enough to
    // look like a fork, but the unchanged name A1 settles that the route stays on its road.
    exit.others = {{12, true, 0, true}};
    EXPECT_FALSE(routeplan_judge_turn(exit).needed);
    // With the same angles, the change of name alone makes the maneuver needed.
    exit.name_out = "A2";
    EXPECT_TRUE(routeplan_judge_turn(exit).needed) << "a fork between two motorways";
    // A roundabout always does.
    routeplan_turn_junction ring;
    // No angle, name or other road is set: the flag is enough.
    ring.roundabout = true;
    EXPECT_TRUE(routeplan_judge_turn(ring).needed);
}

TEST(DriveCheck, DistancePhrasesAndSpeedTolerances) {
    // Pairs of a distance in metres and its phrase number, -1 where no phrase is spoken. The step
    // between 100 and 101 shows that a limit belongs to the lower phrase, while 2050 and 2250
    // share one.
    const std::pair<int32_t, int32_t> phrases[] = {{0, -1},     {100, 131},  {101, 132},  {350, 134},
                                                   {1050, 141}, {2050, 151}, {2250, 151}, {2301, 184}};
    for (const auto& [d, p] : phrases) EXPECT_EQ(routeplan_check_distance_phrase(d), p) << d;
    // Tolerances do not simply grow with speed: 30 gives 8 but 54 gives 5.
    const std::pair<int32_t, int32_t> tolerances[] = {{0, 5}, {30, 8}, {54, 5}, {90, 15}, {200, 35}};
    for (const auto& [v, t] : tolerances) EXPECT_EQ(routeplan_check_speed_tolerance(v), t) << v;
}

TEST(DriveCheck, APointsOdometerIsWhereTheTrackPassesIt) {
    drive d = base_drive();
    // A point 3 m east of the track between two of its points.
    const int32_t x = k_x + 100, y = k_y + 50 * k_units_per_step + k_units_per_step / 2;
    // The last two arguments are the odometer where the maneuver was seen and its distance then,
    // here 0 and 400. The point really lies near 505 m, so the track's own pass wins over an
    // estimate about 100 m off.
    const int64_t at = routeplan_check_point_odometer(d.in.track, x, y, 0, 400);
    // Half a step past point 50 adds 5 m; the 3 m to the side add nothing.
    EXPECT_NEAR(static_cast<double>(at), static_cast<double>(d.odometer(50)) + 5, 1.5);
    // Far from the track: where guidance put it.
    EXPECT_EQ(routeplan_check_point_odometer(d.in.track, k_x + 100000, y, 100, 400), 500);
    // A route that comes back through a junction 3 m beside its first way:
    // the pass where guidance put the maneuver, not the nearer first one.
    std::vector<routeplan_check_track_point> loop;
    int64_t odometer = 0;
    // Points 0 to 30 go north, 31 to 60 come back south 100 units, about 3 m, further east. Row 10
    // is thus passed twice, at point 10 and at point 50.
    for (int32_t i = 0; i <= 60; ++i) {
        // Used as a number as well: 0 or 1 times the sideways shift.
        const int32_t back = i > 30;
        const int32_t row = back ? 60 - i : i;
        routeplan_check_track_point t;
        t.x = k_x + back * 100;
        t.y = k_y + row * k_units_per_step;
        if (i > 0)
            odometer +=
                static_cast<int64_t>(std::lround(gvm_geo_distance_double(loop.back().x, loop.back().y, t.x, t.y)));
        t.odometer = odometer;
        loop.push_back(t);
    }
    const int32_t junction_y = k_y + 10 * k_units_per_step;
    // The junction lies exactly on the first way, so nearness would choose point 10. The estimate
    // of 500 m has to lead to the second pass at point 50, and 100 m in the next check to the
    // first.
    EXPECT_NEAR(static_cast<double>(routeplan_check_point_odometer(loop, k_x, junction_y, 0, 500)),
                static_cast<double>(loop[50].odometer), 2);
    EXPECT_NEAR(static_cast<double>(routeplan_check_point_odometer(loop, k_x, junction_y, 0, 100)),
                static_cast<double>(loop[10].odometer), 2);
}

// The demo route driven as navi-route --drive drives it.
class DemoDrive : public ::testing::Test {
  protected:
    // Map and voice pack are written once into one folder, which run() passes as the map. The map
    // comes first, because opening the pack's file cannot create the folder.
    static void SetUpTestSuite() {
        const char* env = std::getenv("GVM_TEST_OUT");
        dir_ = (env ? std::filesystem::path(env) : std::filesystem::temp_directory_path()) /
               ("drive_check_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::string error;
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write_city_set(dir_.string(), &report, &error), 0) << error;
        // A voice pack whose phrase i speaks "p<i>".
        voicebuild::pack p;
        p.dialects.resize(1);
        p.dialects[0].id = 1;
        // A phrase's place in the list is its number, so a spoken text such as "p141" can be
        // traced back to phrase 141.
        for (int i = 0; i < 247; ++i) {
            std::u16string text = u"p";
            for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
            p.dialects[0].phrases.push_back({0, text, {}});
        }
        const std::vector<uint8_t> bytes = voicebuild::pack_bytes(p);
        std::ofstream(dir_ / "VOICEWAVH.VPK", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

    // Plans the demo route through its via point, drives it at the given speed and step with the
    // check on, and returns both output streams joined, errors last. The exit code goes to *code.
    static std::string run(int32_t speed, int32_t step, bool tts, int32_t* code) {
        routeplan_guide_options o;
        o.map = dir_.string();
        const mapbuild_demo_route_points d = mapbuild_demo_route();
        o.plan = true;
        o.start_x = d.start.x;
        o.start_y = d.start.y;
        o.vias = {{d.via.x, d.via.y}};
        o.dest_x = d.destination.x;
        o.dest_y = d.destination.y;
        o.drive = true;
        o.tts = tts;
        o.drive_options.speed = speed;
        o.drive_options.step = step;
        o.drive_options.check = true;
        std::ostringstream out, err;
        *code = routeplan_guide(o, out, err);
        return out.str() + err.str();
    }
    static std::filesystem::path dir_;
};
// The static member needs this definition outside the class; the folder name is set in
// SetUpTestSuite.
std::filesystem::path DemoDrive::dir_;

TEST_F(DemoDrive, TheCheckPassesRecordedAndSpoken) {
    // The fixed words already demand order, bands, passed, wrong and missing to be right, so a
    // drive breaking one of these does not match at all. The groups are numbered in order: 1
    // distance phrases, 2 to 4 maneuvers, heard and silenced, 5 and 6 turns and matched, 7 and 8
    // needed and heard, 9 and 10 roundabouts and with exit.
    static const std::regex summary(
        R"(\ndistance phrases (\d+) measured\nmaneuvers (\d+) heard (\d+) silenced-by-rule (\d+) order ok bands ok passed 0 turns (\d+) matched (\d+) needed (\d+) heard-needed (\d+) wrong 0 missing 0 unneeded \d+ roundabouts (\d+) with-exit (\d+)\n$)");
    struct run_case {
        int32_t speed, step;
        bool tts;
    };
    // Two pairs of speed and step, each run with recorded phrases and with text-to-speech.
    for (const run_case c : {run_case{30, 10, false}, {90, 25, false}, {30, 10, true}, {90, 25, true}}) {
        SCOPED_TRACE(std::to_string(c.speed) + " km/h, " + std::to_string(c.step) + " m" + (c.tts ? ", spoken" : ""));
        int32_t code = -1;
        const std::string text = run(c.speed, c.step, c.tts, &code);
        // On failure just the last 4000 characters are shown, the part that holds the summary.
        EXPECT_EQ(code, 0) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, summary)) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
        const int32_t n = std::stoi(m[2]), heard = std::stoi(m[3]), silenced = std::stoi(m[4]);
        EXPECT_GE(n, 10);
        // Each maneuver is either heard or silenced by a rule; none may be left over.
        EXPECT_EQ(heard + silenced, n);
        EXPECT_LE(silenced, 1) << "the roundabout's exit, named by its entry's prompt";
        EXPECT_GE(std::stoi(m[5]), 5) << "turns at junctions of three arms or more";
        EXPECT_EQ(m[5], m[6]);
        // Judged from the road geometry: every needed turn heard, the
        // roundabout with its exit.
        EXPECT_GE(std::stoi(m[7]), 5);
        EXPECT_EQ(m[7], m[8]);
        EXPECT_EQ(m[9], "1");
        EXPECT_EQ(m[10], "1");
        // With text-to-speech the prompts are texts, read back as the
        // phrases they speak, so their distances are measured too.
        EXPECT_GE(std::stoi(m[1]), 20);
        if (c.tts) {
            // The quoted text comes from the test's own voice pack, which shows that a distance
            // phrase was really spoken as text.
            EXPECT_NE(text.find("\"p141\""), std::string::npos);
        }
    }
}

}  // namespace
