// Map texts in both encodings, bounded copies, and the names and sign texts
// of the road network as guidance reads them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/map_text.h"
#include "engine/nav/guidance/road_access.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"

namespace {

using guidance_test::ray;
using guidance_test::street;

// The encoding is one setting for the whole process, given without a context. TearDown puts back
// -1 after each test, so that a choice of GBK or UTF-16 does not leak into the next one.
class MapText : public ::testing::Test {
  protected:
    void TearDown() override { gvm_rg_set_map_text_encoding(-1); }
};

TEST_F(MapText, NarrowAndWideCopiesStopAtTheCapacity) {
    // Exactly n bytes: ASan reports a write past them.
    auto narrow = std::make_unique<char[]>(4);
    // The capacity includes the terminator, so 4 leaves room for three characters. The pointer
    // returned is the terminator's place, where a further append could start.
    char* end = gvm_rg_copy_narrow_text(narrow.get(), "abcdefghij", 4);
    EXPECT_STREQ(narrow.get(), "abc");
    EXPECT_EQ(end, narrow.get() + 3);
    // A mark that the call with capacity 0 must leave alone; not even a terminator may be written.
    narrow[0] = 'x';
    EXPECT_EQ(gvm_rg_copy_narrow_text(narrow.get(), "abc", 0), nullptr);
    EXPECT_EQ(narrow[0], 'x') << "n = 0 writes nothing";
    auto wide = std::make_unique<char16_t[]>(4);
    char16_t* wend = gvm_rg_copy_wide_text(wide.get(), u"一二三四五六七八九十", 4);
    EXPECT_EQ(std::u16string(wide.get()), u"一二三");
    EXPECT_EQ(wend, wide.get() + 3);
    EXPECT_EQ(gvm_rg_copy_wide_text(wide.get(), u"abc", 0), nullptr);
    EXPECT_EQ(*gvm_rg_copy_wide_text(wide.get(), nullptr, 4), 0) << "a missing source copies an empty text";
}

TEST_F(MapText, MapTextsFollowTheEncoding) {
    // GBK: bytes.
    gvm_rg_set_map_text_encoding(1);
    // Two bytes for each of the two Chinese characters and one for each of the other three, seven
    // in all. So "*" is at offset 4, and a character that is not there gives offset 7, the
    // terminator, and not null.
    const char gbk[] = "\xd6\xd0\xce\xc4*ab";  // 中文*ab
    // Five bytes hold exactly the two double-byte characters and the terminator, so the copy stops
    // in front of "*".
    auto n = std::make_unique<char[]>(5);
    gvm_rg_copy_map_text(n.get(), gbk, 5);
    EXPECT_STREQ(n.get(), "\xd6\xd0\xce\xc4");
    EXPECT_EQ(gvm_rg_is_map_text_empty(""), 1);
    EXPECT_EQ(gvm_rg_is_map_text_empty(gbk), 0);
    EXPECT_EQ(static_cast<const char*>(gvm_rg_find_char_in_map_text(gbk, '*')), gbk + 4);
    EXPECT_EQ(static_cast<const char*>(gvm_rg_find_char_in_map_text(gbk, '#')), gbk + 7);
    EXPECT_EQ(gvm_rg_compare_map_text("abc", "abc"), 0);
    EXPECT_LT(gvm_rg_compare_map_text("abc", "abd"), 0);
    EXPECT_GT(gvm_rg_compare_map_text("abd", "abc"), 0);
    char16_t w[8];
    ASSERT_NE(gvm_rg_map_text_to_wide(gbk, w, 8), nullptr);
    EXPECT_EQ(std::u16string(w), u"中文*ab");
    // Here the capacity counts wide units and not bytes: 3 is two characters and the terminator.
    ASSERT_NE(gvm_rg_map_text_to_wide(gbk, w, 3), nullptr);
    EXPECT_EQ(std::u16string(w), u"中文") << "cut at the capacity";
    // UTF-16: units; n bytes hold n / 2 units.
    gvm_rg_set_map_text_encoding(0);
    const char16_t utf16[] = u"中文*ab";
    auto u = std::make_unique<char16_t[]>(3);
    gvm_rg_copy_map_text(u.get(), utf16, 6);
    EXPECT_EQ(std::u16string(u.get()), u"中文");
    EXPECT_EQ(gvm_rg_is_map_text_empty(u""), 1);
    EXPECT_EQ(static_cast<const char16_t*>(gvm_rg_find_char_in_map_text(utf16, '*')), utf16 + 2);
    EXPECT_EQ(gvm_rg_compare_map_text(u"ab", u"ab"), 0);
    // The UTF-16 comparison answers with exactly -1, 0 or 1, and a null text sorts before any
    // other. For GBK only the sign of the result is checked.
    EXPECT_EQ(gvm_rg_compare_map_text(u"ab", u"ac"), -1);
    EXPECT_EQ(gvm_rg_compare_map_text(nullptr, u"ac"), -1);
    EXPECT_EQ(gvm_rg_compare_map_text(u"ab", nullptr), 1);
    ASSERT_NE(gvm_rg_map_text_to_wide(utf16, w, 8), nullptr);
    EXPECT_EQ(std::u16string(w), u"中文*ab");
    EXPECT_EQ(gvm_rg_map_text_to_wide(nullptr, w, 8), nullptr);
}

TEST_F(MapText, AppendAndCopyNeverPassTheCapacity) {
    auto d = std::make_unique<char16_t[]>(6);
    gvm_rg_wcscpy(d.get(), u"北京", 6);
    // The capacity is that of the whole buffer and not of what is left. Two units are in use, so
    // of the five appended three fit in front of the terminator.
    gvm_rg_wcscat(d.get(), u"西站南广场", 6);
    EXPECT_EQ(std::u16string(d.get()), u"北京西站南");
    EXPECT_EQ(gvm_rg_wcslen(d.get()), 5);
    gvm_rg_wcscat(d.get(), u"更多", 6);
    EXPECT_EQ(std::u16string(d.get()), u"北京西站南") << "full: nothing more";
    gvm_rg_wcscpy(d.get(), u"一二三四五六七", 6);
    EXPECT_EQ(std::u16string(d.get()), u"一二三四五");
    // A null source gives back the destination, while a null destination gives back null.
    EXPECT_EQ(gvm_rg_wcscpy(d.get(), nullptr, 6), d.get());
    EXPECT_EQ(gvm_rg_wcscat(nullptr, u"x", 6), nullptr);
    EXPECT_EQ(gvm_rg_wcslen(nullptr), 0);
}

TEST_F(MapText, SpecialPictureIds) {
    // The three ids follow one another, so the ids just below and just above them test both ends
    // of the range.
    for (uint32_t id : {315000213u, 315000214u, 315000215u}) EXPECT_EQ(gvm_rg_is_special_picture_id(id), 1);
    for (uint32_t id : {315000212u, 315000216u, 0u}) EXPECT_EQ(gvm_rg_is_special_picture_id(id), 0);
}

// Roads with signs and a named node.
class RoadTexts : public ::testing::Test {
  protected:
    // Builds one network for the whole suite: four roads meeting at j, from the west, then to the
    // east, north and south... as rays at 270, 0, 90 and 180. The tests name a road by its place
    // in this list, so the order must not change. TearDownTestSuite deletes the set.
    static void SetUpTestSuite() {
        const guidance_test::cell_grid g;
        j = g.centre(1, 1);
        std::vector<mapbuild_road> roads;
        roads.push_back(street({ray(j, 270, 400), j}, u"南来路", MAPBUILD_LINK_MAIN));
        mapbuild_road two_way = street({j, ray(j, 0, 400)}, u"东行路", MAPBUILD_LINK_MAIN);
        // Two sign parts, one for each direction of travel. They are stored as one text with "*"
        // between them, as the one-way link shows when it is read back.
        two_way.sign = {u"京港澳高速(广州);广州", u"京港澳高速(北京);北京"};
        roads.push_back(two_way);
        mapbuild_road one_way = street({j, ray(j, 90, 400)}, u"北行路", MAPBUILD_LINK_RAMP);
        one_way.oneway = 1;
        one_way.sign = {u"机场(东);机场", u"市区(西);市区"};
        roads.push_back(one_way);
        mapbuild_road single = street({j, ray(j, 180, 400)}, u"西行路", MAPBUILD_LINK_MAIN);
        single.sign = {u"西站"};
        roads.push_back(single);
        mapbuild_road_options options;
        options.node_kinds.push_back({j, MAPBUILD_NODE_FACILITY, u"北山服务区"});
        set = new guidance_test::network_set("road_texts", roads, options);
    }
    static void TearDownTestSuite() {
        delete set;
        set = nullptr;
    }
    // size is in bytes; the buffer has one unit more and is filled with "#" so that stray text
    // shows. A failure comes back as text as well, with the code's sign turned: -1 reads "(1)".
    static std::u16string sign(const guidance_test::stored_link& l, uint16_t part, int16_t size = 128) {
        std::vector<char16_t> b(static_cast<size_t>(size / 2) + 1, u'#');
        const int32_t r = gvm_rg_get_link_sign_text(l.parcel, l.link, part, b.data(), size);
        return r == 0 ? std::u16string(b.data()) : u"(" + std::u16string(1, static_cast<char16_t>(u'0' - r)) + u")";
    }
    static guidance_test::network_set* set;
    static mapbuild_xy j;
};
guidance_test::network_set* RoadTexts::set = nullptr;
mapbuild_xy RoadTexts::j;

TEST_F(RoadTexts, SignPartsByDirectionBits) {
    const guidance_test::stored_link two_way = set->leaving(1, j), one_way = set->leaving(2, j),
                                     single = set->leaving(3, j), none = set->leaving(0, j);
    ASSERT_GT(two_way.link, 0);
    EXPECT_EQ(sign(two_way, 0), u"京港澳高速(广州);广州");
    EXPECT_EQ(sign(two_way, 1), u"京港澳高速(北京);北京");
    // A one-way link gives its whole text for either part.
    EXPECT_EQ(sign(one_way, 0), u"机场(东);机场*市区(西);市区");
    EXPECT_EQ(sign(one_way, 1), u"机场(东);机场*市区(西);市区");
    // Without "*" the second part is empty.
    EXPECT_EQ(sign(single, 0), u"西站");
    EXPECT_EQ(sign(single, 1), u"");
    EXPECT_EQ(sign(none, 0), u"(1)") << "no sign text: -1";
    // Cut at the capacity in bytes: 8 bytes hold three units and the end.
    EXPECT_EQ(sign(two_way, 0, 8), u"京港澳");
    // Two bytes hold only the terminator: the call succeeds with an empty text.
    EXPECT_EQ(sign(two_way, 1, 2), u"");
    std::vector<char16_t> b(4, u'#');
    EXPECT_EQ(gvm_rg_get_link_sign_text(two_way.parcel, two_way.link, 0, b.data(), 1), -1);
    EXPECT_EQ(b[0], u'#') << "a size below 2 writes nothing";
    // A link number outside the parcel also gives -1, but unlike a size that is too small it
    // leaves the buffer cleared.
    EXPECT_EQ(gvm_rg_get_link_sign_text(two_way.parcel, 0, 0, b.data(), 8), -1);
    EXPECT_EQ(gvm_rg_get_link_sign_text(two_way.parcel, 30000, 0, b.data(), 8), -1);
    EXPECT_EQ(b[0], 0) << "cleared first";
    EXPECT_GT(gvm_rg_get_link_sign_text(0x7FFFFFF0u, 1, 0, b.data(), 8), 0) << "the block reader's code";
}

TEST_F(RoadTexts, NodeNamesAndRoadNames) {
    const guidance_test::stored_link in = set->find(0, ray(j, 270, 400), j);
    ASSERT_GT(in.link, 0);
    gvm_mdb_link_attr a{};
    ASSERT_EQ(gvm_mdb_read_link_attributes(in.parcel, in.link, &a), 0);
    gvm_mdb_node_pos node{};
    // A link may be stored against the way the route runs. With direction set, j is the start node
    // of the stored link, otherwise its end node.
    ASSERT_EQ(gvm_rg_get_node(in.parcel, in.direction ? a.start_node : a.end_node, &node), 0);
    EXPECT_EQ(gvm_node_kind(node.attr), MAPBUILD_NODE_FACILITY);
    char16_t name[32];
    auto* end = static_cast<char16_t*>(gvm_rg_get_node_name(&node, name, sizeof name));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::u16string(name), u"北山服务区");
    EXPECT_EQ(end, name + 5);
    // The size is in bytes, so 4 means two units: one character and the terminator. The block has
    // just that length, so a longer write would go past it.
    auto four = std::make_unique<char16_t[]>(2);
    ASSERT_NE(gvm_rg_get_node_name(&node, four.get(), 4), nullptr);
    EXPECT_EQ(std::u16string(four.get()), u"北");
    // Node numbers outside 1..count, and a node without text.
    gvm_mdb_node_pos bad = node;
    // The node number sits above the low 17 bits of attr. Masking leaves number 0, and the next
    // step sets 30000, so both sides of the valid range are tried.
    bad.attr &= 0x1FFFF;
    EXPECT_EQ(gvm_rg_get_node_name(&bad, name, sizeof name), nullptr);
    bad.attr |= 30000u << 17;
    EXPECT_EQ(gvm_rg_get_node_name(&bad, name, sizeof name), nullptr);
    gvm_mdb_node_pos far{};
    ASSERT_EQ(gvm_rg_get_node(in.parcel, in.direction ? a.end_node : a.start_node, &far), 0);
    EXPECT_EQ(gvm_rg_get_node_name(&far, name, sizeof name), nullptr);
    // Road names, bounded.
    char16_t road[16];
    ASSERT_EQ(gvm_rg_get_road_name(in.parcel, a.link, road, sizeof road), 0);
    EXPECT_EQ(std::u16string(road), u"南来路");
    auto small = std::make_unique<char16_t[]>(2);
    ASSERT_EQ(gvm_rg_get_road_name(in.parcel, a.link, small.get(), 4), 0);
    EXPECT_EQ(std::u16string(small.get()), u"南");
    EXPECT_EQ(gvm_rg_get_road_name(in.parcel, a.link, road, 0), -1);
    EXPECT_EQ(gvm_rg_get_road_name(in.parcel, a.link, nullptr, 8), -1);
}

TEST_F(RoadTexts, ItemHeadingsShapesAndLengths) {
    const guidance_test::stored_link east = set->leaving(1, j);
    gvm_mdb_link_attr a{};
    ASSERT_EQ(gvm_mdb_read_link_attributes(east.parcel, east.link, &a), 0);
    int32_t count = 0;
    int32_t* pts = gvm_rg_read_link_shape(&a, &count);
    ASSERT_NE(pts, nullptr);
    ASSERT_GE(count, 2);
    // An end index of -1 measures to the last point. A range that starts and ends at the same
    // point, or ends before it starts, has length 0.
    EXPECT_NEAR(gvm_rg_polyline_length(count, pts, 0, -1), 400, 2);
    EXPECT_EQ(gvm_rg_polyline_length(count, pts, 1, 1), 0);
    EXPECT_EQ(gvm_rg_polyline_length(count, pts, 1, 0), 0);
    // The points belong to the caller and go back through gvm_mdb_free.
    gvm_mdb_free(pts);
    gvm_mdb_link_attr none{};
    EXPECT_EQ(gvm_rg_read_link_shape(&none), nullptr);
    EXPECT_EQ(gvm_rg_read_link_shape(nullptr), nullptr);
    // Route-level headings (block type 4, 2-degree units): the link runs east.
    const int32_t h0 = gvm_rg_get_item_link_heading(east.parcel, east.link, 0);
    const int32_t h1 = gvm_rg_get_item_link_heading(east.parcel, east.link, 1);
    // The last argument picks one of the two ways along the stored link, and the two headings are
    // always half a turn apart. Which one points east depends on how the link was stored.
    EXPECT_EQ(h1, east.direction ? 180 : 0);
    EXPECT_EQ(h0, east.direction ? 0 : 180);
    // An unknown link also gives 0, so a caller cannot tell it from a true heading of 0.
    EXPECT_EQ(gvm_rg_get_item_link_heading(east.parcel, 30000, 0), 0);
}

}  // namespace
