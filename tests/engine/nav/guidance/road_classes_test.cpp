// Road classes, turn angles and turn classes, and the headings of a merged
// road arm.
#include <gtest/gtest.h>

#include "engine/nav/guidance/road_classes.h"

namespace {

gvm_mdb_link_attr link_with(int16_t start_heading, int16_t end_heading, uint32_t speed = 50, bool class3 = false) {
    gvm_mdb_link_attr a{};
    a.start_value = start_heading;
    a.end_value = end_heading;
    a.word_b = speed << 24;
    a.word_a = class3 ? 1u << 16 : 0;
    return a;
}

TEST(RoadClasses, OfSpeedsLinksItemsAndRingEntries) {
    EXPECT_EQ(gvm_rg_road_class_of_speed(79), 1u);
    EXPECT_EQ(gvm_rg_road_class_of_speed(80), 2u);
    EXPECT_EQ(gvm_rg_road_class_of_speed(0x10000 + 79), 1u) << "the low 16 bits";
    // The class-3 flag decides before the speed.
    gvm_mdb_link_attr slow3 = link_with(0, 0, 20, true), fast = link_with(0, 0, 80), slow = link_with(0, 0, 79);
    EXPECT_EQ(gvm_rg_road_class_of_link(&slow3), 3u);
    EXPECT_EQ(gvm_rg_road_class_of_link(&fast), 2u);
    EXPECT_EQ(gvm_rg_road_class_of_link(&slow), 1u);
    gvm_rp_item item{};
    item.length_word = 1000u << 5;
    item.time_word = 450;  // 1000 m in 45 s: 80 km/h
    EXPECT_EQ(gvm_rg_road_class_of_item(&item), 2u);
    item.time_word = 456;  // 78.9 km/h
    EXPECT_EQ(gvm_rg_road_class_of_item(&item), 1u);
    item.time_word = 0;  // no time: 60 km/h
    EXPECT_EQ(gvm_rg_road_class_of_item(&item), 1u);
    item.time_word = 1u << 22;
    EXPECT_EQ(gvm_rg_road_class_of_item(&item), 3u);
    gvm_rg_ring_entry e{};
    e.length_word = 80u << 24;
    EXPECT_EQ(gvm_rg_road_class_of_ring_entry(&e), 2u);
    e.length_word = 79u << 24;
    EXPECT_EQ(gvm_rg_road_class_of_ring_entry(&e), 1u);
    e.kind_word = 1u << 12;
    EXPECT_EQ(gvm_rg_road_class_of_ring_entry(&e), 3u);
}

TEST(RoadClasses, TurnClassesOfAngles) {
    const struct {
        int32_t angle;
        uint32_t turn_class;
    } rows[] = {{0, 0},   {10, 0},  {11, 6},  {45, 6},  {46, 5},  {155, 5}, {156, 4}, {180, 4}, {181, 3}, {204, 3},
                {205, 2}, {314, 2}, {315, 1}, {349, 1}, {350, 0}, {359, 0}, {360, 0}, {361, 7}, {-1, 7}};
    for (const auto& r : rows) EXPECT_EQ(gvm_rg_turn_class(r.angle), r.turn_class) << "angle " << r.angle;
}

TEST(RoadClasses, TurnAnglesBetweenLinks) {
    // Arriving northwards on a link whose end heading points back south (270),
    // leaving to the west (180) from the leaving link's start: a left turn.
    const gvm_mdb_link_attr in = link_with(90, 270), west = link_with(180, 0), east = link_with(0, 180);
    EXPECT_EQ(gvm_rg_turn_angle(&in, 1, &west, 0), 90);
    EXPECT_EQ(gvm_rg_turn_angle(&in, 1, &east, 0), 270);
    EXPECT_EQ(gvm_rg_turn_angle(&in, 1, &in, 0), 0) << "straight on along the same heading";
    // Leaving by the end of a link: its end heading counts.
    EXPECT_EQ(gvm_rg_turn_angle(&in, 1, &east, 1), 90);
    uint16_t angle = 0, side = 9;
    uint32_t turn_class = 9;
    gvm_rg_turn_between_links(&in, 1, &east, 0, &angle, &turn_class, &side);
    EXPECT_EQ(angle, 270);
    EXPECT_EQ(turn_class, 2u);
    EXPECT_EQ(side, 1);
    gvm_rg_turn_between_links(&in, 1, &west, 0, nullptr, &turn_class, &side);
    EXPECT_EQ(turn_class, 5u);
    EXPECT_EQ(side, 0);
    gvm_rg_turn_between_links(&in, 1, &west, 0, nullptr, nullptr, nullptr);  // no outs: nothing to fill
}

gvm_rg_arm_link arm_link(uint32_t parcel, uint16_t length, uint16_t direction, int16_t start, int16_t end) {
    return {parcel, 1, static_cast<uint16_t>(length | (direction ? 0x8000 : 0)), start, end};
}

TEST(RoadArmHeadings, RunsInOtherParcelsTurnTheHeadingsByTheirShare) {
    // Equal lengths across north: 350 turned towards 10 by half gives 0, not 340.
    gvm_rg_road_arm a{};
    a.link_count = 2;
    a.links[0] = arm_link(100, 20, 0, 350, 170);
    a.links[1] = arm_link(200, 20, 0, 10, 190);
    gvm_rg_arm_recompute_headings(&a);
    EXPECT_EQ(a.start_heading, 0);
    EXPECT_EQ(a.end_heading, 180);
    // Links of the first link's parcel set the growing side's heading alone.
    gvm_rg_road_arm b{};
    b.link_count = 3;
    b.links[0] = arm_link(100, 10, 0, 90, 270);
    b.links[1] = arm_link(100, 10, 0, 80, 250);
    b.links[2] = arm_link(300, 20, 0, 60, 240);
    gvm_rg_arm_recompute_headings(&b);
    // Start: 90 turned towards 60 by 20 / 40; end: 250 towards 240 by half.
    EXPECT_EQ(b.start_heading, 75);
    EXPECT_EQ(b.end_heading, 245);
    // A chain travelled against its first link grows at the start side.
    gvm_rg_road_arm c{};
    c.link_count = 2;
    c.links[0] = arm_link(100, 30, 1, 0, 180);
    c.links[1] = arm_link(100, 30, 1, 10, 200);
    gvm_rg_arm_recompute_headings(&c);
    EXPECT_EQ(c.start_heading, 10) << "the far node of a link travelled backwards is its start";
    EXPECT_EQ(c.end_heading, 180);
}

}  // namespace
