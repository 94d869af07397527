// Candidate choice and the direction tests over candidate lists set up by
// hand (no map: links that cannot be read add nothing to a road shape).
#include <gtest/gtest.h>

#include "engine/nav/positioning/map_matcher.h"
#include "tests/engine/nav/positioning/positioning_fixture.h"

namespace {

// Fills the positioning state with segments, near links and candidates by hand, then asks the
// matcher's choice functions for an index into the candidate list, or -1 when nothing qualifies.
// The choices are steered through the fix source, the matching state, the current road and the
// recent track, which the tests write straight into the same state. Candidate indices follow the
// order of adding, so expected values count from 0 after a clear. Later tests leave the choosers
// and check the shape score and the direction functions, which answer 1 for along the road, 0 for
// against it and -1 for neither.
class Choice : public Positioning {
  protected:
    // A candidate on near link `link` (its own segment), off the route
    // unless a route item is given.
    int32_t add(int16_t link, double distance, int16_t heading, int16_t route_item = -1, uint16_t travel = 1) {
        // Segment and candidate are appended, while the near link is written at index `link`. Two
        // calls with the same link therefore give two candidates on one road, which the tests for
        // duplicates and for route preference rely on.
        gvm_loc_state& s = st();
        const int32_t k = ++s.segment_last;
        s.segments[k] = {0, link, 0, 1, 0, 0, 1000, 0};
        s.near_links[link] = {static_cast<uint16_t>(100 + link), 0, 0, 77};
        // The count is raised but not lowered, so links may be added in any order and each index
        // used stays below the count.
        if (s.near_link_count <= link) s.near_link_count = link + 1;
        gvm_loc_add_candidate(&ctx_, static_cast<uint16_t>(k), heading, 1000, static_cast<int32_t>(distance), 1, 3,
                              distance, travel, route_item);
        return s.candidate_last;
    }
    // Resetting the last indices and the count is enough, as the next add overwrites the old
    // entries. Table tests need this before each row because their expected indices start at 0.
    void clear() {
        st().segment_last = -1;
        st().candidate_last = -1;
        st().near_link_count = 0;
    }
};

TEST_F(Choice, RoutePreferenceAllowsAFartherWorseOnRouteCandidate) {
    struct row {
        const char* what;
        double farther;
        int16_t worse;
        uint32_t source;
        bool on_route_wins;
    };
    // The rows bracket the allowance from both sides. With GPS, 340 farther tolerates a heading 30
    // worse but not 31, and at 400 farther 15 still passes while 30 fails. With the sensor source,
    // 340 farther tolerates 15 but not 30.
    const row rows[] = {
        {"340 farther, 30 worse, GPS", 340, 30, GVM_LOC_KIND_GPS, true},
        {"340 farther, 31 worse, GPS", 340, 31, GVM_LOC_KIND_GPS, false},
        {"340 farther, 30 worse, dead reckoning", 340, 30, GVM_LOC_KIND_SENSOR, false},
        {"340 farther, 15 worse, dead reckoning", 340, 15, GVM_LOC_KIND_SENSOR, true},
        {"400 farther, 30 worse, GPS", 400, 30, GVM_LOC_KIND_GPS, false},
        {"400 farther, 15 worse, GPS", 400, 15, GVM_LOC_KIND_GPS, true},
        {"600 farther, no worse", 600, 0, GVM_LOC_KIND_GPS, false},
    };
    for (const row& r : rows) {
        clear();
        st().source = r.source;
        const int32_t off = add(0, 100, 10);
        // For the first row this gives distance 440 and heading difference 40, against 100 and 10
        // for the candidate off the route. Both sit on link 0, so the route item, distance and
        // heading are what tell them apart.
        const int32_t on = add(0, 100 + r.farther, static_cast<int16_t>(10 + r.worse), 3);
        EXPECT_EQ(gvm_loc_choose_on_one_road(&ctx_), r.on_route_wins ? on : off) << r.what;
    }
}

TEST_F(Choice, DistancesWithinTheTieBandAreDecidedByHeadingExceptWithGps) {
    for (uint32_t source : {GVM_LOC_KIND_GPS, GVM_LOC_KIND_SENSOR}) {
        clear();
        st().source = source;
        // The two are 100 apart in distance and 35 degrees apart in heading. GPS keeps the nearer
        // at 200, the other source takes the better heading at 300.
        const int32_t near = add(0, 200, 40);
        const int32_t far = add(0, 300, 5);
        EXPECT_EQ(gvm_loc_choose_on_one_road(&ctx_), source == GVM_LOC_KIND_GPS ? near : far) << source;
        add(0, 500, 0);  // beyond the band: distance decides
        EXPECT_EQ(gvm_loc_choose_on_one_road(&ctx_), source == GVM_LOC_KIND_GPS ? near : far) << source;
    }
}

TEST_F(Choice, IneligibleCandidatesAreNeverChosen) {
    st().source = GVM_LOC_KIND_GPS;
    add(0, 2001, 0);  // beyond the road distance limit
    add(1, 10, 60);   // at the heading tolerance
    const int32_t ok = add(2, 1500, 59);
    EXPECT_EQ(gvm_loc_choose_on_one_road(&ctx_), ok);
    EXPECT_EQ(gvm_loc_choose_on_current_road(&ctx_), ok);
    clear();
    // Two ineligible candidates are needed to get -1, because a lone candidate is returned without
    // these limits being applied.
    add(0, 2001, 0);
    add(1, 10, 60);
    EXPECT_EQ(gvm_loc_choose_on_one_road(&ctx_), -1);
    EXPECT_EQ(gvm_loc_choose_on_current_road(&ctx_), -1);
}

TEST_F(Choice, OnTheCurrentRoadOtherSourcesKeepToTheCurrentLink) {
    const int32_t other = add(0, 50, 5);
    const int32_t own = add(1, 400, 5);
    // The current road is made equal to the entry of link 1, so the candidate at 400 counts as the
    // car's own link and beats the one at 50 unless the source is GPS.
    st().current_road = st().near_links[1];
    st().source = GVM_LOC_KIND_SENSOR;
    EXPECT_EQ(gvm_loc_choose_on_current_road(&ctx_), own);
    st().source = GVM_LOC_KIND_GPS;
    EXPECT_EQ(gvm_loc_choose_on_current_road(&ctx_), other);
}

TEST_F(Choice, AtANodeWithGpsTheEarlierRouteItemWins) {
    st().source = GVM_LOC_KIND_GPS;
    st().matching_state = GVM_LOC_AT_NODE;
    // Route items 7, 4 and 9 lie at 100, 300 and 90. At a node item 4 wins although it is the
    // farthest; in tracking the candidate at 90 wins, which is index 2.
    add(0, 100, 5, 7);
    const int32_t earlier = add(1, 300, 5, 4);
    add(2, 90, 5, 9);
    EXPECT_EQ(gvm_loc_choose_on_one_road(&ctx_), earlier);
    st().matching_state = GVM_LOC_TRACKING;
    EXPECT_EQ(gvm_loc_choose_on_one_road(&ctx_), 2) << "elsewhere the nearest on the route";
}

TEST_F(Choice, TheNodeChoiceDropsDuplicatesAndPrefersABetterHeadingNearby) {
    struct row {
        const char* what;
        std::vector<std::tuple<int16_t, double, int16_t>> candidates;  // link, distance, heading difference
        // An index into the row's own list, counted before duplicates are dropped: removal marks a
        // candidate with -1 and leaves the others in place.
        int32_t chosen;
        std::vector<int16_t> removed;
    };
    // The heading rule measures from the first candidate kept. In the reference row the second
    // lies 290 beyond it and takes over, while the third is 11 from the second but 301 from the
    // first, so it stays out despite the best heading.
    const std::vector<row> rows = {
        {"the nearer of one link stays", {{0, 300, 5}, {0, 100, 20}}, 1, {-1, 0}},
        {"an exact tie removes the earlier", {{0, 100, 5}, {0, 100, 20}}, 1, {-1, 0}},
        {"a better heading within 300 of the first", {{0, 100, 20}, {1, 400, 10}}, 1, {0, 0}},
        {"a better heading beyond 300 of the first", {{0, 100, 20}, {1, 401, 10}}, 0, {0, 0}},
        {"the reference stays the first's distance", {{0, 100, 30}, {1, 390, 20}, {2, 401, 10}}, 1, {0, 0, 0}},
        {"three on one link", {{0, 300, 5}, {0, 100, 5}, {0, 200, 5}}, 1, {-1, 0, -1}},
    };
    for (const row& r : rows) {
        clear();
        for (const auto& [link, d, h] : r.candidates) add(link, d, h);
        EXPECT_EQ(gvm_loc_choose_at_node(&ctx_), r.chosen) << r.what;
        for (size_t i = 0; i < r.removed.size(); ++i) EXPECT_EQ(st().candidates[i].removed, r.removed[i]) << r.what;
    }
}

TEST_F(Choice, ASingleCandidateIsTheAnswerOfEveryChoice) {
    // Distance 2500 and heading difference 170 would both rule this candidate out if it had a
    // rival.
    add(0, 2500, 170);
    EXPECT_EQ(gvm_loc_choose_candidate(&ctx_), 0);
    EXPECT_EQ(gvm_loc_choose_on_one_road(&ctx_), 0);
    EXPECT_EQ(gvm_loc_choose_on_current_road(&ctx_), 0);
    EXPECT_EQ(gvm_loc_choose_at_node(&ctx_), 0);
}

// The recent track went north, then turned east; the candidate whose road
// turned the same way behind it scores 2, a straight one 1, so only the
// first takes part although it is farther.
TEST_F(Choice, OnlyTheBestShapedCandidatesTakePart) {
    gvm_loc_state& s = st();
    s.source = GVM_LOC_KIND_GPS;
    s.dr_fit = {};
    s.dr_fit.first = 0;
    s.dr_fit.start_x = 0;
    s.dr_fit.end_x = 500;
    s.dr_fit.direction = 0;
    s.dr_segment_seq = 0;
    // This earlier piece runs north from (0, -500) to (0, 0), where the current fit starts east.
    // The corner falls exactly on the bend of link 0.
    s.dr_segments.entries[0] = {0, 1, 0, -500, 0, 0, 90};
    // Link 0 turns: a piece north then a piece east; link 1 runs straight east.
    s.near_links[0] = {10, 0, 0, 5};
    s.near_links[1] = {11, 0, 0, 5};
    s.near_link_count = 2;
    s.segments[0] = {90, 0, 0, 1, 0, -500, 0, 0};
    s.segments[1] = {0, 0, 1, 2, 0, 0, 1000, 0};
    s.segments[2] = {0, 1, 0, 1, 0, 300, 1000, 300};
    s.segment_last = 2;
    // This candidate is on the east piece of link 0, so the road behind it holds the bend. Its
    // distance of 250 against 50 for the other shows that the shape score outranks nearness.
    gvm_loc_add_candidate(&ctx_, 1, 5, 500, 0, 1, 3, 250, 1, -1);
    gvm_loc_add_candidate(&ctx_, 2, 5, 500, 300, 1, 3, 50, 1, -1);
    EXPECT_EQ(gvm_loc_choose_candidate(&ctx_), 0);
    EXPECT_EQ(s.candidates[0].shape_score, 2);
    EXPECT_EQ(s.candidates[1].shape_score, 1);
    // Without a turn in the track both score 1 and the nearer wins.
    s.dr_segment_seq = -1;
    EXPECT_EQ(gvm_loc_choose_candidate(&ctx_), 1);
}

TEST_F(Choice, ShapeComparison) {
    using P = gvm_loc_shape_piece;
    struct row {
        const char* what;
        std::vector<P> track, road;
        int32_t score;
    };
    // Each piece is a length and a direction, and what is compared is the change of direction, not
    // the direction itself: 0 to 90 matches 30 to 120. A difference of 4 degrees still matches and
    // 5 does not. Changes are plain subtractions, so 350 to 10 is -340 and does not match 0 to 20,
    // which is +20, though both turn by 20 degrees.
    const std::vector<row> rows = {
        {"one piece each", {{300, 10}}, {{900, 200}}, 1},
        {"the same turn", {{500, 0}, {500, 90}}, {{500, 30}, {500, 120}}, 2},
        {"a turn the other way", {{500, 0}, {500, 90}}, {{500, 0}, {500, 270}}, 1},
        {"the turn 4 degrees off", {{500, 0}, {500, 90}}, {{500, 0}, {500, 94}}, 2},
        {"the turn 5 degrees off", {{500, 0}, {500, 90}}, {{500, 0}, {500, 95}}, 1},
        {"the road's turn one piece later within 600", {{500, 0}, {500, 90}}, {{400, 0}, {200, 0}, {500, 90}}, 2},
        {"a long straight road piece", {{300, 0}, {300, 0}, {300, 0}}, {{2000, 0}}, 3},
        {"the road runs out after 1000", {{500, 0}, {500, 0}, {500, 0}}, {{500, 0}}, 2},
        {"no road", {{500, 0}}, {}, 0},
        {"relative directions are not folded", {{500, 350}, {500, 10}}, {{500, 350}, {500, 10}}, 2},
        {"a fold the road does not share", {{500, 350}, {500, 10}}, {{500, 0}, {500, 20}}, 1},
    };
    for (const row& r : rows)
        EXPECT_EQ(gvm_loc_compare_shapes(&ctx_, static_cast<int32_t>(r.track.size()), r.track.data(),
                                         static_cast<int32_t>(r.road.size()), r.road.data()),
                  r.score)
            << r.what;
}

TEST_F(Choice, DirectionTests) {
    struct row {
        const char* what;
        int16_t tolerance, heading, segment;
        // As the rows use them, 0 is open both ways, 1 along the segment, 2 against it and 3
        // closed.
        uint8_t bits;
        int16_t last_travel;  // -1 no candidate yet
        int32_t answer;
        int16_t difference;
    };
    // The difference is folded across 0/360, so 355 against 2 gives 7, and for travel against the
    // road it is taken from the opposite direction, so 100 against 0 gives 80. The tolerance
    // itself is already too much. Rows where both directions must fit use a tolerance above 90,
    // since the two differences add up to 180.
    const row rows[] = {
        {"one-way along, fits", 60, 10, 0, 1, -1, 1, 10},
        {"one-way along, driven against", 60, 180, 0, 1, -1, -1, 0},
        {"one-way against, fits", 60, 175, 0, 2, -1, 0, 5},
        {"one-way against, driven along", 60, 0, 0, 2, -1, -1, 0},
        {"closed", 60, 0, 0, 3, -1, -1, 0},
        {"at the tolerance", 60, 60, 0, 1, -1, -1, 0},
        {"across 0/360", 60, 355, 2, 1, -1, 1, 7},
        {"two-way, exactly between: along", 100, 90, 0, 0, -1, 1, 90},
        {"two-way, against fits better", 120, 100, 0, 0, -1, 0, 80},
        {"two-way, the last candidate went along", 120, 100, 0, 0, 1, 1, 100},
        {"two-way, the last candidate went against", 120, 80, 0, 0, 0, 0, 100},
        {"two-way, the last direction does not fit", 60, 170, 0, 0, 1, 0, 10},
    };
    for (const row& r : rows) {
        st().candidate_last = -1;
        st().limits.heading_tolerance = r.tolerance;
        // The held candidate's travel decides between two fitting directions: at heading 100 along
        // wins with 100 over 80. When that direction does not fit, as at 170 with tolerance 60,
        // the other one is taken.
        if (r.last_travel >= 0)
            gvm_loc_add_candidate(&ctx_, 0, 0, 0, 0, 0, 3, 0, static_cast<uint16_t>(r.last_travel), -1);
        int16_t d = -1;
        EXPECT_EQ(gvm_loc_candidate_direction(&ctx_, r.heading, r.segment, r.bits, &d), r.answer) << r.what;
        // Rows answering -1 carry a 0 as filler, so their difference is not compared.
        if (r.answer >= 0) {
            EXPECT_EQ(d, r.difference) << r.what;
        }
    }
    // With 50 candidates held a two-way road gives none; a one-way road still answers.
    st().candidate_last = -1;
    // The list is emptied first so that this loop fills it exactly. Heading and segment are both 0
    // in the calls below, so the -1 comes from the full list and not from a poor heading.
    for (int i = 0; i < GVM_LOC_CANDIDATES; ++i) gvm_loc_add_candidate(&ctx_, 0, 0, 0, 0, 0, 3, 0, 1, -1);
    EXPECT_EQ(gvm_loc_candidate_direction(&ctx_, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(gvm_loc_candidate_direction(&ctx_, 0, 0, 1, nullptr), 1);
}

TEST_F(Choice, DirectionTestsAtANode) {
    struct row {
        const char* what;
        int16_t heading;
        uint8_t bits;
        int32_t leaves_along;
        int32_t answer;
    };
    // At a node the side on which the road leaves fixes the direction, so the better fitting one
    // is not looked for. Heading 170 fits travel against the road by 10 degrees, yet a road
    // leaving along gives -1. The one-way bits can refuse a heading that fits, as for the road
    // into the node.
    const row rows[] = {
        {"two-way leaving along", 10, 0, 1, 1},
        {"two-way leaving against", 170, 0, 0, 0},
        {"heading against, leaving along", 170, 0, 1, -1},
        {"one-way along, leaving along", 10, 1, 1, 1},
        {"one-way into the node", 170, 1, 0, -1},
        {"one-way against, leaving against", 170, 2, 0, 0},
        {"one-way against, leaving along", 10, 2, 1, -1},
        {"closed", 10, 3, 1, -1},
    };
    for (const row& r : rows)
        EXPECT_EQ(gvm_loc_candidate_direction_at_node(&ctx_, r.heading, 0, r.bits, r.leaves_along, nullptr), r.answer)
            << r.what;
}

}  // namespace
