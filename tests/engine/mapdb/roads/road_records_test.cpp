// Field-by-field decoding of the road network records and the packing rules
// of the answer records, on hand-made bytes.
#include <gtest/gtest.h>

#include <array>

#include "engine/mapdb/roads/road_records.h"

namespace {

TEST(RoadRecords, DecodesEveryFieldAtItsOffset) {
    std::array<uint8_t, 24> r{};
    gvm_put_u16(&r[0], 7);
    gvm_put_u16(&r[2], 5);
    gvm_put_u16(&r[4], 10);
    gvm_put_u16(&r[6], 20);
    // Both this field and the one at offset 20 hold 0xFFFF, but they must decode differently. The
    // coordinate is unsigned and reads as 65535, while the name offset is signed and reads as -1.
    gvm_put_u16(&r[8], 0xFFFF);
    gvm_put_u16(&r[10], 40);
    // The expected kind 0xB and class 0xA are the lowest and third lowest hex digits of this word.
    gvm_put_u32(&r[12], 0xC8123A5Bu);
    gvm_put_u32(&r[16], 1234);
    gvm_put_u16(&r[20], 0xFFFF);
    gvm_put_u16(&r[22], 66);
    const gvm_road_record rr = gvm_read_road_record(r.data());
    EXPECT_EQ(rr.link, 7);
    EXPECT_EQ(rr.point_count, 5);
    EXPECT_EQ(rr.x1, 10);
    EXPECT_EQ(rr.y1, 20);
    EXPECT_EQ(rr.x2, 0xFFFF);
    EXPECT_EQ(rr.y2, 40);
    EXPECT_EQ(rr.first_point, 1234u);
    EXPECT_EQ(rr.name_offset, -1);
    EXPECT_EQ(rr.attr_text, 66);
    EXPECT_EQ(gvm_road_kind(rr.attr), 0xBu);
    EXPECT_EQ(gvm_road_direction(rr.attr), 1u);
    EXPECT_EQ(gvm_road_minor(rr.attr), 1u);
    EXPECT_EQ(gvm_road_class(rr.attr), 0xAu);

    std::array<uint8_t, 16> n{};
    gvm_put_u32(&n[0], static_cast<uint32_t>(-5));
    gvm_put_u32(&n[4], 81160000);
    // Each part gets a different value, so a wrong shift shows up: number 9 from bit 17, the
    // border flag at bit 16, link count 3 from bit 6 and side 2 in the lowest bits.
    gvm_put_u32(&n[8], (9u << 17) | (1u << 16) | (3u << 6) | 2u);
    // The upper half is filled with 0xABCD to prove that it is masked off; the connection index is
    // 0x12.
    gvm_put_u32(&n[12], 0xABCD0012u);
    const gvm_node_record nr = gvm_read_node_record(n.data());
    EXPECT_EQ(nr.x, -5);
    EXPECT_EQ(nr.y, 81160000);
    EXPECT_EQ(nr.first_connection, 0x12u);
    EXPECT_TRUE(gvm_node_is_border(nr.attr));
    EXPECT_EQ(gvm_node_side(nr.attr), 2u);
    EXPECT_EQ(gvm_node_link_count(nr.attr), 3u);
    EXPECT_EQ(gvm_node_number(nr.attr), 9u);

    std::array<uint8_t, 8> c{};
    gvm_put_u16(&c[2], 44);
    gvm_put_u16(&c[4], 3);  // only bit 0 is the end flag
    gvm_put_u16(&c[6], 17);
    const gvm_connection cr = gvm_read_connection(c.data());
    EXPECT_EQ(cr.far_node, 44);
    EXPECT_EQ(cr.end_flag, 1);
    EXPECT_EQ(cr.link, 17);

    std::array<uint8_t, 24> t{};
    gvm_put_u16(&t[0], 1);
    gvm_put_u16(&t[2], 2);
    gvm_put_u16(&t[4], 100);
    // Stored as 0xFF9C, so the reader has to sign-extend it to get -100 back instead of 65436.
    gvm_put_u16(&t[6], static_cast<uint16_t>(-100));
    gvm_put_u16(&t[8], 3);
    gvm_put_u16(&t[10], 4);
    gvm_put_u16(&t[12], 5);
    gvm_put_u16(&t[14], 6);
    gvm_put_u32(&t[16], 0x3005);
    gvm_put_u32(&t[20], 0xDEADBEEF);
    const gvm_topology_record tr = gvm_read_topology_record(t.data());
    EXPECT_EQ(tr.start_node, 1);
    EXPECT_EQ(tr.end_node, 2);
    EXPECT_EQ(tr.end_value, -100);
    EXPECT_EQ(tr.level2, 3);
    EXPECT_EQ(tr.detail, 4);
    EXPECT_EQ(tr.level4, 5);
    EXPECT_EQ(tr.level5, 6);
    EXPECT_EQ(tr.road_id, 0xDEADBEEFu);

    std::array<uint8_t, 8> x{};
    gvm_put_u16(&x[0], 300);
    x[3] = 1;
    gvm_put_u32(&x[4], 12345);
    const gvm_expansion_entry xe = gvm_read_expansion_entry(x.data());
    EXPECT_EQ(xe.link, 300);
    EXPECT_EQ(xe.end_flag, 1);
    EXPECT_EQ(xe.parcel, 12345u);
}

TEST(RoadRecords, LinkEntryFields) {
    // The three words carry distinct values, so each accessor can be traced to its bits. The
    // packed words below move some of them: 0xA goes from bit 6 to bit 0, while 1234 stays at bit
    // 17.
    const gvm_link_entry e{(1234u << 17) | (1u << 15) | (0xAu << 6) | 5u, (77u << 24) | (432u << 5) | (1u << 4) | 9u,
                           (200u << 24) | (45u << 16) | 2u};
    EXPECT_EQ(gvm_link_upper(e), 1234u);
    EXPECT_EQ(gvm_link_value19(e), 432u);
    EXPECT_EQ(gvm_link_direction(e), 2u);
    // Headings are stored halved in one byte each: 45 gives 90 and 200 gives 400. The second shows
    // that the result is not wrapped at 360.
    EXPECT_EQ(gvm_link_heading_start(e), 90);
    EXPECT_EQ(gvm_link_heading_end(e), 400);
    EXPECT_EQ(gvm_link_attr_word_a(e, 0x1003), 0xAu | (2u << 9) | (3u << 12) | (1u << 16) | (1234u << 17));
    // 432 moves down from bit 5 to bit 4, over the single flag that stood there, so that flag is
    // lost in the packed word.
    EXPECT_EQ(gvm_link_attr_word_b(e), 9u | (432u << 4) | (77u << 24));
    EXPECT_EQ(gvm_link_attr_word_c(e, 0x3000, 6), 2u | 4u | 64u | (6u << 10) | (5u << 26));
}

TEST(RoadRecords, SpeedZeroBecomes60AndTopByteClampsTo38) {
    const gvm_link_entry e{0, 432u << 5, 0};
    EXPECT_EQ(gvm_link_attr_word_b(e) >> 24, 60u);
    // The low half goes in as 0xCFFF. The result 0x7FFF keeps its lower 12 bits and holds the
    // second argument, 7, from bit 12 up, so the old top bits do not survive.
    const uint32_t w = gvm_road_link_attr_word((200u << 24) | (0x3Fu << 16) | 0xFFFu | 0xC000u, 0x7);
    EXPECT_EQ(w >> 24, 38u);
    EXPECT_EQ((w >> 16) & 0xFF, 0x3Fu);
    EXPECT_EQ(w & 0xFFFF, 0x7FFFu);
}

TEST(RoadRecords, TopologyValuesRoundTowardsZeroTwice) {
    // The wanted values agree with h / 32 followed by (that + 1) / 2, both cut towards zero: 100
    // gives 3, then 2; -100 gives -3, then -1. Results are therefore not mirrored around zero: 64
    // gives 1 but -64 gives 0.
    struct {
        int16_t h, want;
    } cases[] = {{100, 2}, {-100, -1}, {0, 0}, {64, 1}, {-64, 0}, {32000, 500}};
    for (const auto& c : cases) EXPECT_EQ(gvm_topology_whole_value(c.h), c.want) << c.h;
}

TEST(RoadRecords, LinkListAppendAndReverse) {
    std::array<gvm_mdb_link_ref, 3> list{};
    // A negative count is taken as an empty list: three appends bring it to 3, and the fourth is
    // refused with 0 and leaves it there.
    int32_t count = -4;
    EXPECT_EQ(gvm_mdb_link_list_append(3, list.data(), &count, 100, 1, 0), 1);
    EXPECT_EQ(gvm_mdb_link_list_append(3, list.data(), &count, 100, 2, 1), 1);
    EXPECT_EQ(gvm_mdb_link_list_append(3, list.data(), &count, 101, 3, 7), 1);
    EXPECT_EQ(gvm_mdb_link_list_append(3, list.data(), &count, 101, 4, 0), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0].direction, 255);
    // Reversing also renews the end flags, since the flag marks the last entry: link 1 moves to
    // the end and gets 1, the others 0.
    gvm_mdb_link_list_reverse(list.data(), count);
    EXPECT_EQ(list[0].link, 3);
    EXPECT_EQ(list[0].end_flag, 0);
    EXPECT_EQ(list[1].link, 2);
    EXPECT_EQ(list[1].end_flag, 0);
    EXPECT_EQ(list[2].link, 1);
    EXPECT_EQ(list[2].end_flag, 1);
    EXPECT_EQ(list[2].parcel, 100u);
    // With one entry there is nothing to swap, yet the flag is still set: link 3 had 0 and now
    // ends its own list.
    gvm_mdb_link_list_reverse(list.data(), 1);
    EXPECT_EQ(list[0].end_flag, 1);
}

}  // namespace
