// Announcement schedules by maneuver and the distance phrases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nav/guidance/announce/announce_schedule.h"
#include "tests/engine/nav/guidance/announce_fixture.h"

namespace {

using announce_test::guidance_context;

// Compares the engine's announcement schedules and distance phrases with tables of expected
// values. A row's road class, maneuver type, sub-type word and follow-road option go into the
// schedule builder, and the stages that come back are flattened into a vector, so one comparison
// covers their number, order and values. A stage's window opens at announce metres before the
// maneuver and closes at the smaller trigger. The other tests cover refused input, what
// initialisation writes or resets, and how a distance in metres becomes a phrase and bucket in the
// display unit.
struct schedule_stage {
    int spoken, stage, announce, trigger;
    bool operator==(const schedule_stage&) const = default;
};

// The schedule keeps its stages in parallel arrays of which only the first count elements are
// meaningful, so count must not exceed their size.
std::vector<schedule_stage> stages_of(const gvm_rg_schedule& s) {
    std::vector<schedule_stage> v;
    for (int i = 0; i < s.count; ++i) v.push_back({s.spoken[i], s.stage[i], s.announce[i], s.trigger[i]});
    return v;
}

// The struct has no stream operator, so gtest would print its raw bytes; here {0, 3, 45, 25} reads
// as (0,3,45/25).
std::string show(const std::vector<schedule_stage>& v) {
    std::string out;
    for (const auto& s : v)
        out += "(" + std::to_string(s.spoken) + "," + std::to_string(s.stage) + "," + std::to_string(s.announce) + "/" +
               std::to_string(s.trigger) + ")";
    return out;
}

TEST(AnnounceSchedule, StagesByManeuverTypeSubTypeAndRoadClass) {
    // Stages run from nearest to farthest. The 550 and 1050 windows share stage 2, so a stage
    // number alone does not identify an entry.
    const std::vector<schedule_stage> class1 = {
        {0, 3, 45, 25}, {1, 0, 150, 100}, {3, 1, 350, 300}, {5, 2, 550, 500}, {10, 2, 1050, 1000}};
    // The same stage numbers lie farther out here: stage 0 closes at 300 m instead of 100 m.
    const std::vector<schedule_stage> class23 = {
        {0, 3, 45, 25}, {3, 0, 350, 300}, {5, 1, 550, 500}, {10, 2, 1050, 1000}, {20, 2, 2050, 2000}};
    const struct {
        uint32_t type, sub;
        int16_t road_class;
        intptr_t option1;  // follow-road distance, km
        // Not simply the road class: class 2 gives 3 except for the camera (8/3), which gives 2,
        // and type 6 sub-type 0 gives 3 even on class 1.
        int key;
        std::vector<schedule_stage> want;
    } rows[] = {
        {0, 0, 1, 2, 1, class1},
        {0, 0, 2, 2, 3, class23},
        {0, 0, 3, 2, 3, class23},
        {2, 19, 2, 2, 3, {{3, 0, 350, 300}}},
        {2, 27, 1, 2, 1, {{3, 0, 350, 300}}},
        {2, 22, 1, 2, 1, class1},
        {3, 0, 1, 2, 1, {{5, 2, 550, 500}}},
        {3, 0, 3, 2, 3, {{10, 2, 1050, 1000}}},
        {5, 4, 2, 2, 3, {{0, 3, 45, 25}}},
        {5, 0, 2, 2, 3, class23},
        {6, 0, 1, 2, 3, {{10, 4, 1050, 1000}}},
        {6, 1, 1, 2, 1, class1},
        // Arrival: only the final window changes (option 2, 75 m by default).
        {7, 0, 2, 2, 3, {{0, 3, 75, 0}, {3, 0, 350, 300}, {5, 1, 550, 500}, {10, 2, 1050, 1000}, {20, 2, 2050, 2000}}},
        {8, 0, 1, 2, 1, {{1, 6, 150, 100}}},
        {8, 0, 3, 2, 3, {{3, 0, 350, 300}}},
        {8, 1, 1, 2, 1, {{1, 0, 150, 100}, {3, 1, 350, 300}, {5, 2, 550, 500}, {10, 2, 1050, 1000}}},
        {8, 2, 2, 2, 3, {{0, 6, 45, 25}}},
        {8, 3, 1, 2, 1, {{0, 3, 30, 0}, {3, 6, 310, 150}}},
        {8, 3, 2, 2, 2, {{0, 3, 30, 0}, {4, 6, 510, 150}}},
        {8, 3, 3, 2, 3, {{0, 3, 30, 0}, {9, 6, 960, 300}}},
        {8, 4, 2, 2, 3, {{22, 4, 2350, 2300}}},
        // 40 km lies past 16 bits: the stage stays ahead of the car.
        {8, 4, 2, 40, 3, {{22, 4, 40350, 40300}}},
        {8, 5, 1, 2, 1, {{5, 2, 550, 500}}},
        {8, 5, 2, 2, 3, {{10, 2, 1050, 1000}}},
        {10, 4, 2, 2, 3, {{10, 4, 1050, 1000}}},
        {10, 0, 2, 2, 3, class23},
        // Bits above the sub-type (exit number and count) do not count.
        {5, 4 | 3 << 9 | 6 << 16, 1, 2, 1, {{0, 3, 45, 25}}},
    };
    for (const auto& r : rows) {
        // A fresh context for each row keeps one row's option from reaching the next.
        guidance_context g;
        // Must precede the build, which reads it for the follow-road reminder (8/4): 2 km gives 2
        // * 1000 + 300 = 2300 as trigger and 50 more as announce, while the spoken index stays 22.
        gvm_rg_set_option(&g.ctx, 1, r.option1);
        gvm_rg_schedule s{};
        ASSERT_EQ(gvm_vg_adjust_schedule(&g.ctx, r.road_class, r.type, r.sub, &s), 0)
            << r.type << "/" << r.sub << " class " << r.road_class;
        EXPECT_EQ(s.key, r.key) << r.type << "/" << r.sub << " class " << r.road_class;
        EXPECT_EQ(stages_of(s), r.want) << r.type << "/" << r.sub << " class " << r.road_class << ": got "
                                        << show(stages_of(s));
    }
}

TEST(AnnounceSchedule, RefusesUnknownClassesSubTypesAndAMissingState) {
    guidance_context g;
    gvm_rg_schedule s{};
    // Classes 1 to 3 are accepted; 0 and 4 are the values just outside.
    EXPECT_EQ(gvm_vg_adjust_schedule(&g.ctx, 0, 0, 0, &s), -1);
    EXPECT_EQ(gvm_vg_adjust_schedule(&g.ctx, 4, 0, 0, &s), -1);
    // Sub-types 0 to 5 of type 8 have schedules in the table above; 6 is the first without one.
    EXPECT_EQ(gvm_vg_adjust_schedule(&g.ctx, 1, 8, 6, &s), -1);
    EXPECT_EQ(gvm_vg_adjust_schedule(nullptr, 1, 0, 0, &s), -1);
    gvm_app_context bare{};
    EXPECT_EQ(gvm_vg_init_schedule(&bare), -1);
    EXPECT_EQ(gvm_vg_distance_phrase(&bare, 300, nullptr), -1);
}

TEST(AnnounceSchedule, InitWritesTheRecordsTablesAndClearsTheTexts) {
    guidance_context g;
    // Non-zero values go in first, so the zeros checked below can only come from the
    // initialisation.
    g.st().texts.prompt_index = 1;
    g.st().texts.sign_index = 1;
    g.st().texts.prompt[0][0] = u'X';
    g.nav.display.distance_unit = GVM_DISTANCE_UNIT_KILOMETRES;
    ASSERT_EQ(gvm_vg_init_schedule(&g.ctx), 0);
    EXPECT_EQ(g.st().texts.prompt_index, 0);
    EXPECT_EQ(g.st().texts.sign_index, 0);
    EXPECT_EQ(g.st().texts.prompt[0][0], 0);
    EXPECT_EQ(g.nav.display.distance_unit, GVM_DISTANCE_UNIT_METRES);
    // Records 0 and 2 hold the defaults; 1 and 3 stay unused.
    EXPECT_EQ(g.st().schedules[0].key, 3);
    // A record's position is not its key, so a default schedule has to be found by key.
    EXPECT_EQ(g.st().schedules[2].key, 1);
    EXPECT_EQ(g.st().schedules[1].count, 0);
    EXPECT_EQ(g.st().schedules[3].count, 0);
    // Metres, feet and yards; kilometres (7) have no table of their own and use the metre phrases.
    const int keys[3] = {0, 6, 8};
    for (int i = 0; i < 3; ++i) {
        const gvm_rg_phrase_table& t = g.st().phrases[i];
        EXPECT_EQ(t.key, keys[i]);
        // Stops here on a wrong count, as the checks below index up to bucket 22.
        ASSERT_EQ(t.count, 23);
        // Neighbouring buckets share a bound: from is exclusive and to inclusive, so 100 falls in
        // bucket 0 and 101 in bucket 1.
        EXPECT_EQ(t.buckets[0].from, 0);
        EXPECT_EQ(t.buckets[0].to, 100);
        EXPECT_EQ(t.buckets[10].phrase, 141u);
        EXPECT_EQ(t.buckets[21].from, 2100);
        EXPECT_EQ(t.buckets[21].to, 2300);
        // The same phrase as bucket 20, so 2050 and 2250 m sound alike although their buckets
        // differ.
        EXPECT_EQ(t.buckets[21].phrase, 151u);
        // Not a cut-off for the lookup: 40000 m still gets this bucket's phrase.
        EXPECT_EQ(t.buckets[22].to, 32767);
        EXPECT_EQ(t.buckets[22].phrase, 184u);
    }
}

TEST(AnnounceSchedule, DistancePhrasesByUnit) {
    const struct {
        uint8_t unit;
        // Converted to the unit before the lookup: 2000 m is about 2187 yd, which lies between
        // 2100 and 2300 and so in bucket 21.
        int32_t metres;
        int32_t phrase, bucket;
    } rows[] = {
        {0, 0, -1, -1},
        {0, -20, -1, -1},
        {0, 1, 131, 0},
        {0, 100, 131, 0},
        {0, 101, 132, 1},
        {0, 350, 134, 3},
        {0, 1050, 141, 10},
        {0, 2050, 151, 20},
        {0, 2250, 151, 21},
        {0, 2301, 184, 22},
        {0, 40000, 184, 22},
        {0, 32767, 184, 22},
        // Feet: 100 m is 328 ft; yards: 100 m is 109 yd.
        {6, 100, 134, 3},
        {6, 30, 131, 0},
        {6, 1000, 184, 22},
        {8, 100, 132, 1},
        {8, 2000, 151, 21},
        {8, 2200, 184, 22},
        // Kilometres speak the metre phrases.
        {7, 350, 134, 3},
        {7, 100, 131, 0},
        {7, 0, -1, -1},
        // Units without a table have no phrase.
        {1, 350, -1, -1},
        {9, 350, -1, -1},
    };
    guidance_context g;
    for (const auto& r : rows) {
        g.nav.display.distance_unit = r.unit;
        // Neither a bucket nor -1, so a lookup that finds no phrase must still write -1 here.
        int32_t bucket = 99;
        EXPECT_EQ(gvm_vg_distance_phrase(&g.ctx, r.metres, &bucket), r.phrase)
            << r.metres << " m in unit " << int(r.unit);
        EXPECT_EQ(bucket, r.bucket) << r.metres << " m in unit " << int(r.unit);
        // The bucket pointer is optional, and leaving it out must not change the phrase.
        EXPECT_EQ(gvm_vg_distance_phrase(&g.ctx, r.metres, nullptr), r.phrase);
    }
}

}  // namespace
