// Opening blocks of every type from a built set and walking their layers and
// elements against the model they were built from.
#include <cstring>
#include <string>

#include "tests/engine/mapdb/blocks/blocks_fixture.h"

using namespace blocks_test;

namespace {

// Null becomes a marker string, so a missing text and an empty one compare as different.
std::u16string text(const char16_t* t) { return t ? std::u16string(t) : std::u16string(u"<null>"); }

// Independent form of the decoding: level scales worked out by hand for the
// levels the tests use (cell sizes 112500 x 75000 at level 1, 4 times that
// at level 2).
struct scale {
    // The multipliers and the right shift that turn a stored 16-bit coordinate into an offset from
    // the cell's lower corner.
    int64_t x, y, shift;
};
// For x at level 1, 112500 * 8192 / 65535 is 14062.7 and is cut to 14062. At level 2 the cell is
// four times as wide and the shift is two less, so the multiplier is the same. Any level other
// than 1 gets the level-2 values, so callers must pass 1 or 2.
scale scale_of_level(int32_t level) {
    if (level == 1) return {14062, 9375, 13};  // (112500 << 13) / 65535, (75000 << 13) / 65535
    return {14062, 9375, 11};                  // (450000 << 11) / 65535, (300000 << 11) / 65535
}

void expect_point(const gvm_mdb_block& b, mapbuild_spoint sp, int32_t x, int32_t y, int32_t level) {
    const scale s = scale_of_level(level);
    // 0xFFFF stands for the far edge itself. Scaling it would fall short because the multiplier is
    // cut: 65535 * 14062 >> 13 is 112494, not 112500.
    const int32_t ex = sp.x == 0xFFFF ? b.max_x : static_cast<int32_t>(b.min_x + ((sp.x * s.x) >> s.shift));
    const int32_t ey = sp.y == 0xFFFF ? b.max_y : static_cast<int32_t>(b.min_y + ((sp.y * s.y) >> s.shift));
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);
}

// Walks every layer and element of an open handle against the model.
void walk(gvm_mdb_block& b, const mapbuild_data_set& model, int32_t level) {
    // Starts at -1, so a call that writes nothing fails the comparison below.
    int32_t layers = -1;
    gvm_mdb_layer_count(&b, &layers);
    ASSERT_EQ(layers, static_cast<int32_t>(model.layers.size()));
    for (int32_t li = 0; li < layers; ++li) {
        const mapbuild_layer& ml = model.layers[static_cast<size_t>(li)];
        // Selecting a layer fills the layer fields and puts the cursor before the first element.
        // That is why the extra value is still -1 until the first step.
        ASSERT_EQ(gvm_mdb_select_layer(li, &b), 0);
        EXPECT_EQ(b.layer_id, ml.id);
        EXPECT_EQ(b.layer_kind, ml.kind);
        EXPECT_EQ(b.layer_value, ml.value);
        EXPECT_EQ(b.element_count, ml.elements.size());
        EXPECT_EQ(gvm_mdb_element_extra_value(&b), -1) << "no current element yet";
        size_t k = 0;
        for (uint8_t* e = gvm_mdb_next_element(&b); e; e = gvm_mdb_next_element(&b), ++k) {
            // Stops a walk that runs past the model before the index is used. The count check
            // after the loop catches one that ends too soon.
            ASSERT_LT(k, ml.elements.size()) << "layer " << li;
            const mapbuild_element& me = ml.elements[k];
            SCOPED_TRACE("layer " + std::to_string(li) + " element " + std::to_string(k));
            // The layer kind decides how the element bytes are laid out. Kinds without a case are
            // only counted.
            switch (ml.kind) {
                case 1:
                case 2:
                    // A line starts with its point count, and its points begin at byte 12 with
                    // four bytes each, so point 1 has x at 16 and y at 18.
                    ASSERT_EQ(gvm_get_u16(e), me.points.size());
                    for (size_t i = 0; i < me.points.size(); ++i) {
                        EXPECT_EQ(gvm_get_u16(e + 12 + 4 * i), me.points[i].x);
                        EXPECT_EQ(gvm_get_u16(e + 14 + 4 * i), me.points[i].y);
                    }
                    EXPECT_EQ(gvm_mdb_element_extra_value(&b), me.has_extra ? static_cast<int32_t>(me.extra) : -1);
                    break;
                case 3:
                    EXPECT_EQ(gvm_get_u32(e), me.code);
                    EXPECT_EQ(gvm_get_u16(e + 4), me.points[0].x);
                    EXPECT_EQ(gvm_get_u16(e + 6), me.points[0].y);
                    break;
                case 4: {
                    EXPECT_EQ(gvm_get_u32(e), me.code);
                    std::u16string name;
                    // The name is a run of 16-bit units from byte 12 up to a zero unit, read one
                    // unit at a time with the same helper as the other fields.
                    for (const uint8_t* p = e + 12; gvm_get_u16(p); p += 2)
                        name += static_cast<char16_t>(gvm_get_u16(p));
                    EXPECT_EQ(name, me.name);
                    EXPECT_EQ(gvm_mdb_element_extra_value(&b), static_cast<int32_t>(me.extra));
                    break;
                }
                case 5: {
                    int32_t pts[64];
                    // On entry n is the room in points, 32 for the 64 numbers of pts. On return it
                    // is the number of points written.
                    int32_t n = 32;
                    ASSERT_EQ(gvm_mdb_element_points(&b, &n, pts), static_cast<int32_t>(me.points.size()));
                    ASSERT_EQ(n, static_cast<int32_t>(me.points.size()));
                    for (int32_t i = 0; i < n; ++i)
                        expect_point(b, me.points[static_cast<size_t>(i)], pts[2 * i], pts[2 * i + 1], level);
                    // An element without a name or attribute text must give null, not an empty
                    // string.
                    EXPECT_EQ(text(gvm_mdb_element_name(&b)), me.name.empty() ? u"<null>" : me.name);
                    EXPECT_EQ(text(gvm_mdb_element_attr_text(&b)), me.attr_text.empty() ? u"<null>" : me.attr_text);
                    EXPECT_EQ(static_cast<int16_t>(gvm_get_u16(e)), me.attr_index);
                    EXPECT_EQ(gvm_get_u32(e + 12), me.flags);
                    break;
                }
                case 11:
                    EXPECT_EQ(gvm_get_u32(e), me.code);
                    // These coordinates are stored as full 32-bit values, so they are compared
                    // without any scaling.
                    EXPECT_EQ(static_cast<int32_t>(gvm_get_u32(e + 4)), me.x);
                    EXPECT_EQ(static_cast<int32_t>(gvm_get_u32(e + 8)), me.y);
                    EXPECT_EQ(gvm_mdb_element_extra_value(&b), me.has_item ? static_cast<int32_t>(me.extra) : -1);
                    break;
                default:
                    break;
            }
        }
        EXPECT_EQ(k, ml.elements.size()) << "layer " << li;
        EXPECT_EQ(gvm_mdb_next_element(&b), nullptr) << "stays at the end";
    }
}

class BlockWalk : public ::testing::Test {
  protected:
    // The test framework makes a new fixture object for each test, so every test begins with its
    // own set and no blocks open from another.
    blocks_set set{"walk", mapbuild_complete_model(0)};
};

}  // namespace

TEST_F(BlockWalk, EveryLayerAndElementMatchesTheModel) {
    struct type_case {
        uint32_t type;
        int32_t kind;
    };
    // The pairs are block type and data kind. They agree up to 2 and then part: type 3 reads kind
    // 6 and type 7 reads kind 8.
    for (const type_case c : {type_case{0, 0}, {1, 1}, {2, 2}, {3, 6}, {7, 8}}) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        gvm_mdb_block b{};
        ASSERT_EQ(gvm_mdb_open_block(centre(), c.type, &b), 0);
        EXPECT_EQ(b.parcel_id, centre());
        EXPECT_EQ(b.type, c.type);
        int32_t x0, y0, x1, y1;
        gvm_mdb_grid_parcel_rect(centre(), &x0, &y0, &x1, &y1);
        EXPECT_EQ(b.min_x, x0);
        EXPECT_EQ(b.max_y, y1);
        walk(b, mapbuild_sample_data_set(centre(), c.kind, 1), 2);
        EXPECT_EQ(gvm_mdb_close_block(&b), 0);
        // Closing clears the handle, so it can be used again or closed twice.
        EXPECT_EQ(b.data, nullptr);
    }
}

TEST_F(BlockWalk, RoadBlockOfALevelOneCellAndItsRoadTable) {
    const uint32_t id = east_level1(5);
    gvm_mdb_block b{};
    ASSERT_EQ(gvm_mdb_open_block(id, GVM_BLOCK_ROADS, &b), 0);
    EXPECT_EQ(b.parcel_id, id);
    EXPECT_EQ(b.x_scale, 14062u);
    EXPECT_EQ(b.shift, 13);
    const mapbuild_data_set model = mapbuild_sample_data_set(id, 2, 1);
    walk(b, model, 1);
    ASSERT_EQ(b.record_count, 5);
    // Road record r of the table is the r-th road of the layers, from 1.
    ASSERT_EQ(gvm_mdb_select_layer(1, &b), 0);
    // Record 0 of the table is not a road, and layer 0 holds roads 1 to 3. The first road of layer
    // 1 is therefore road 4, at byte 96.
    EXPECT_EQ(gvm_mdb_next_element(&b), b.road_table + 24 * 4);
    char16_t route[8];
    // The length counts bytes both ways: 16 go in as room and 6 come out for the three units of
    // "S12". Each call may overwrite it, so it is set again before the next.
    int32_t n = sizeof route;
    EXPECT_EQ(gvm_mdb_road_route_no(id, 3, route, &n), 0);
    EXPECT_EQ(std::u16string(route, static_cast<size_t>(n / 2)), u"S12");
    n = sizeof route;
    // Road 6 is past the five in the table and is a bad argument. Road 2 exists but has no route
    // number, so the answer is absent.
    EXPECT_EQ(gvm_mdb_road_route_no(id, 6, route, &n), GVM_MDB_BAD_ARGUMENT);
    n = sizeof route;
    EXPECT_EQ(gvm_mdb_road_route_no(id, 2, route, &n), GVM_MDB_ABSENT);
    EXPECT_EQ(gvm_mdb_close_block(&b), 0);
}

TEST_F(BlockWalk, RouteNumbersOfTheCurrentRoad) {
    gvm_mdb_block b{};
    ASSERT_EQ(gvm_mdb_open_block(centre(), GVM_BLOCK_ROADS, &b), 0);
    ASSERT_EQ(gvm_mdb_select_layer(0, &b), 0);
    char16_t buf[4];
    int32_t n = sizeof buf;
    // Selecting a layer gives no current element, so there is no road to ask about until the first
    // step.
    EXPECT_EQ(gvm_mdb_element_route_no(&b, buf, &n), GVM_MDB_ABSENT) << "no current element";
    ASSERT_NE(gvm_mdb_next_element(&b), nullptr);
    n = sizeof buf;
    ASSERT_EQ(gvm_mdb_element_route_no(&b, buf, &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::u16string(buf, 2), u"G4");
    n = 3;  // shorter than the value: cut to length - 2 bytes
    ASSERT_EQ(gvm_mdb_element_route_no(&b, buf, &n), 0);
    // The room of 3 less 2 leaves 1 byte, which is half a character. A caller that wants whole
    // characters must pass enough room for the value and two bytes more.
    EXPECT_EQ(n, 1);
    n = 0;
    EXPECT_EQ(gvm_mdb_element_route_no(&b, buf, &n), GVM_MDB_BAD_ARGUMENT);
    ASSERT_NE(gvm_mdb_next_element(&b), nullptr);
    n = sizeof buf;
    EXPECT_EQ(gvm_mdb_element_route_no(&b, buf, &n), GVM_MDB_ABSENT) << "road without attribute text";
    gvm_mdb_close_block(&b);
}

TEST_F(BlockWalk, NetworkAndRoadNetworkBlocks) {
    const uint32_t id = centre();
    gvm_mdb_block net{};
    ASSERT_EQ(gvm_mdb_open_block(id, GVM_BLOCK_NETWORK, &net), 0);
    EXPECT_EQ(net.record_count, 4);
    EXPECT_EQ(net.node_count, 3);
    // Slot 1 of the array goes with direction 2 of the grid call.
    EXPECT_EQ(net.neighbour[1], static_cast<uint32_t>(gvm_mdb_grid_neighbour(id, 2)));
    EXPECT_EQ(net.side_split[1], 1);
    EXPECT_EQ(net.split_start[1], 1);
    ASSERT_NE(net.link_table, nullptr);
    // Link records take 12 bytes, and record 0 is not a link. The first word keeps the link number
    // of the upper level in its top 15 bits, hence the shift by 17.
    EXPECT_EQ(gvm_get_u32(net.link_table + 12 * 3) >> 17, 3u);
    ASSERT_NE(net.node_table, nullptr);
    // Node records take 16 bytes and begin with x as a full 32-bit map coordinate, not as a scaled
    // 16-bit one.
    EXPECT_EQ(static_cast<int32_t>(gvm_get_u32(net.node_table + 16 * 2)), net.min_x + 200);
    EXPECT_EQ(net.layer_count, 0);

    gvm_mdb_block rn{};
    // The network block is still open at this point, so both handles must end up on one cached
    // network set.
    ASSERT_EQ(gvm_mdb_open_block(id, GVM_BLOCK_ROAD_NETWORK, &rn), 0);
    EXPECT_EQ(rn.link_table, net.link_table) << "the same cached network set";
    EXPECT_EQ(rn.layer_count, 3) << "layers of the road geometry set";
    EXPECT_EQ(rn.ext36, 9);
    ASSERT_NE(rn.topology_table, nullptr);
    // Topology records take 24 bytes, so this reads byte 60 of the table, which is field 12 of
    // link 2.
    EXPECT_EQ(gvm_get_u16(rn.topology_table + 24 * 2 + 12), 3) << "level-4 link number of link 2";
    // Four links and the unused record 0 make five records, so the texts begin at byte 120.
    EXPECT_EQ(rn.topology_text, rn.topology_table + 24 * 5);
    EXPECT_EQ(gvm_mdb_link_branch_no(id, 1), 77);
    // Link 2 exists without a branch number and link 9 is beyond the four links. Both give -1, so
    // a caller cannot tell the two apart.
    EXPECT_EQ(gvm_mdb_link_branch_no(id, 2), -1);
    EXPECT_EQ(gvm_mdb_link_branch_no(id, 9), -1);
    // The count is two for the two open handles, so the branch number lookups just made gave back
    // whatever they held.
    EXPECT_EQ(gvm_mdb_cache_find(set.state(), id, GVM_KIND_NETWORK)->refs, 2);
    gvm_mdb_close_block(&rn);
    gvm_mdb_close_block(&net);
    EXPECT_EQ(gvm_mdb_cache_find(set.state(), id, GVM_KIND_NETWORK)->refs, 0);
    EXPECT_EQ(gvm_mdb_cache_find(set.state(), id, GVM_KIND_TOPOLOGY)->refs, 0);
}

TEST_F(BlockWalk, ExpansionAndPictureBlocks) {
    gvm_mdb_block ex{};
    ASSERT_EQ(gvm_mdb_open_block(centre(3), GVM_BLOCK_EXPANSION, &ex), 0);
    EXPECT_EQ(ex.record_count, 3);
    // Three records and the unused head 0 make four heads of 8 bytes, so the entries start 32
    // bytes on.
    EXPECT_EQ(ex.expansion_entries, ex.expansion_heads + 8 * 4);
    EXPECT_EQ(gvm_get_u32(ex.expansion_entries + 4), centre(3));
    gvm_mdb_close_block(&ex);
    EXPECT_EQ(gvm_mdb_open_block(centre(2), GVM_BLOCK_EXPANSION, &ex), GVM_MDB_ABSENT) << "no expansion on level 2";

    gvm_mdb_block pic{};
    ASSERT_EQ(gvm_mdb_open_block(centre(), GVM_BLOCK_PICTURES, &pic), 0);
    EXPECT_EQ(pic.picture_count, 2);
    // Picture records take 16 bytes and count from 1, so picture 2 is at byte 32. With record 0
    // the table takes 48 bytes, and the picture data follows directly.
    EXPECT_EQ(gvm_get_u32(pic.picture_table + 16 * 2), 1002u);
    EXPECT_EQ(pic.picture_data, pic.picture_table + 16 * 3);
    gvm_mdb_close_block(&pic);
}

TEST_F(BlockWalk, TypesWithoutDataAndBadIds) {
    gvm_mdb_block b{};
    for (uint32_t type : {11u, 14u, 99u}) EXPECT_EQ(gvm_mdb_open_block(centre(), type, &b), GVM_MDB_ABSENT);
    EXPECT_EQ(gvm_mdb_open_block(centre(), GVM_BLOCK_LINK_MAP, &b), GVM_MDB_ABSENT) << "patch tables only";
    EXPECT_EQ(gvm_mdb_open_block(centre(), GVM_BLOCK_MODEL_INDEX, &b), GVM_MDB_ABSENT);
    // Ids that name no parcel are a bad argument, while a valid parcel that lacks the data is
    // absent.
    EXPECT_EQ(gvm_mdb_open_block(0, 0, &b), GVM_MDB_BAD_ARGUMENT);
    EXPECT_EQ(gvm_mdb_open_block(UINT32_MAX, 0, &b), GVM_MDB_BAD_ARGUMENT);
    EXPECT_EQ(gvm_mdb_open_block(centre(3), GVM_BLOCK_ROAD_NETWORK, &b), GVM_MDB_ABSENT) << "level 3";
    // Once a level-2 cell is split, its road network is found in its level-1 cells, so the cell
    // itself has none to give.
    EXPECT_EQ(gvm_mdb_open_block(east(), GVM_BLOCK_ROAD_NETWORK, &b), GVM_MDB_ABSENT) << "split level-2 cell";
    EXPECT_EQ(gvm_mdb_open_block(east_level1(3), GVM_BLOCK_ROADS, &b), GVM_MDB_ABSENT) << "cell with no data";
    // A failed open leaves the handle cleared, so the calls below can take it without a crash.
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.layer_count, 0);
    EXPECT_EQ(gvm_mdb_close_block(&b), 0) << "a cleared handle";
    // The start value of 5 shows that the count is really written as 0 for an empty handle.
    int32_t n = 5;
    gvm_mdb_layer_count(&b, &n);
    EXPECT_EQ(n, 0);
    // With no block open the answer is absent. A wrong index on an open block is a bad argument
    // instead.
    EXPECT_EQ(gvm_mdb_select_layer(0, &b), GVM_MDB_ABSENT);
    EXPECT_EQ(gvm_mdb_next_element(&b), nullptr);
}

TEST_F(BlockWalk, RoadNetworkOfALevelOneCell) {
    int32_t flag = -1;
    EXPECT_EQ(gvm_mdb_road_network_at_level(east_level1(0), &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(gvm_mdb_road_network_at_level(east(), &flag), 0);
    EXPECT_EQ(flag, 0);
    // The answer to the question is in flag and the return value only says whether the parcel
    // could be asked about. Level 3 is refused.
    EXPECT_EQ(gvm_mdb_road_network_at_level(centre(3), &flag), GVM_MDB_BAD_ARGUMENT);
    gvm_mdb_block b{};
    // A level-2 cell is four level-1 cells wide and four high, so 15 is the last of the 16.
    ASSERT_EQ(gvm_mdb_open_block(east_level1(15), GVM_BLOCK_ROAD_NETWORK, &b), 0);
    EXPECT_EQ(b.parcel_id, east_level1(15));
    // The layers come from the road geometry set, so they are compared with the model of kind 2 at
    // level-1 scale.
    walk(b, mapbuild_sample_data_set(east_level1(15), 2, 1), 1);
    gvm_mdb_close_block(&b);
}

TEST_F(BlockWalk, LayerSelectionAndTheElementCursor) {
    gvm_mdb_block b{};
    ASSERT_EQ(gvm_mdb_open_block(centre(), GVM_BLOCK_ROADS, &b), 0);
    // The block has three layers, so 3 is the first index out of range. A refused selection leaves
    // no layer selected, and stepping then gives null.
    EXPECT_EQ(gvm_mdb_select_layer(3, &b), GVM_MDB_BAD_ARGUMENT);
    EXPECT_EQ(b.layer_kind, GVM_ELEM_NONE);
    EXPECT_EQ(gvm_mdb_next_element(&b), nullptr);
    EXPECT_EQ(gvm_mdb_select_layer(-1, &b), GVM_MDB_BAD_ARGUMENT);
    // A layer of no elements yields none.
    ASSERT_EQ(gvm_mdb_select_layer(2, &b), 0);
    EXPECT_EQ(gvm_mdb_next_element(&b), nullptr);
    EXPECT_EQ(gvm_mdb_next_element(&b), nullptr);
    // Selecting again restarts the walk.
    ASSERT_EQ(gvm_mdb_select_layer(0, &b), 0);
    uint8_t* first = gvm_mdb_next_element(&b);
    gvm_mdb_next_element(&b);
    ASSERT_EQ(gvm_mdb_select_layer(0, &b), 0);
    // The same address must come back, since elements are pointers into the cached data and not
    // copies.
    EXPECT_EQ(gvm_mdb_next_element(&b), first);
    int32_t pts[8];
    // Without a length the call only counts and writes no points.
    EXPECT_EQ(gvm_mdb_element_points(&b, nullptr, pts), 4) << "count only";
    int32_t cap = 2;
    // With room for two, the return value is still the full count of 4, while cap tells how many
    // were written. Comparing the two shows that the list was cut.
    EXPECT_EQ(gvm_mdb_element_points(&b, &cap, pts), 4);
    EXPECT_EQ(cap, 2);
    gvm_mdb_close_block(&b);
}

TEST(BlockDecode, StoredPointsOfALevelOneCell) {
    // The handle is filled in by hand, because decoding needs nothing beyond the rectangle, the
    // multipliers and the shift.
    gvm_mdb_block b{};
    b.min_x = 1000;
    b.min_y = 2000;
    b.max_x = 1000 + 112500;
    b.max_y = 2000 + 75000;
    b.x_scale = 14062;
    b.y_scale = 9375;
    b.shift = 13;
    int32_t x = 0, y = 0;
    gvm_mdb_decode_point(&b, 0, 0, &x, &y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 2000);
    gvm_mdb_decode_point(&b, 0xFFFF, 0xFFFF, &x, &y);
    EXPECT_EQ(x, b.max_x);
    EXPECT_EQ(y, b.max_y);
    // One below the edge marker is scaled like any other value: 65534 * 14062 >> 13 is 112492, so
    // x is 113492 and max x is 113500.
    gvm_mdb_decode_point(&b, 0xFFFE, 0xFFFE, &x, &y);
    EXPECT_EQ(x, 1000 + (0xFFFE * 14062 >> 13));  // just short of max x
    EXPECT_LT(x, b.max_x);
    EXPECT_EQ(y, 2000 + (0xFFFE * 9375 >> 13));
    // 8192 is 1 << 13, so the shift cancels out and the offset is the multiplier itself. For y,
    // 9375 >> 13 is cut to 1.
    gvm_mdb_decode_point(&b, 8192, 1, &x, &y);
    EXPECT_EQ(x, 1000 + 14062);
    EXPECT_EQ(y, 2000 + 1);
}

TEST(BlockTexts, TagValuesAndBranchNumbers) {
    struct tag_case {
        const char16_t* text;
        const char* tag;
        const char16_t* value;  // null: none
    };
    // A value counts only inside square brackets, and the tag may stand anywhere in the text.
    // Empty brackets give an empty value, which is not the same as no value.
    const tag_case cases[] = {
        {u"RouteNo=[G4]", "RouteNo=", u"G4"}, {u"X=[1]RouteNo=[G107]BranchNo=[3]", "RouteNo=", u"G107"},
        {u"RouteNo=G4", "RouteNo=", nullptr}, {u"RouteNo=[]", "RouteNo=", u""},
        {u"Route", "RouteNo=", nullptr},      {u"", "RouteNo=", nullptr},
    };
    for (const auto& c : cases) {
        // Starts at -1 to show that a miss sets the length to 0 as well as returning null.
        int32_t bytes = -1;
        const char16_t* v = gvm_mdb_text_tag_value(c.text, c.tag, &bytes);
        if (!c.value) {
            EXPECT_EQ(v, nullptr);
            EXPECT_EQ(bytes, 0);
            continue;
        }
        ASSERT_NE(v, nullptr);
        // The length is in bytes and bounds the value, so "G107" gives 8 bytes and 4 units.
        EXPECT_EQ(std::u16string(v, static_cast<size_t>(bytes / 2)), c.value);
    }
    // Characters that are not digits are skipped, so 1a2 is read as 12. Empty brackets give 0, and
    // only a missing tag gives -1.
    EXPECT_EQ(gvm_mdb_branch_no_of_text(u"BranchNo=[1a2]"), 12);
    EXPECT_EQ(gvm_mdb_branch_no_of_text(u"BranchNo=[]"), 0);
    EXPECT_EQ(gvm_mdb_branch_no_of_text(u"RouteNo=[G4]"), -1);
}

// A data set laid out by hand, byte for byte: one line layer with one
// two-point line, no record table, no texts.
TEST(DataSetBytes, OneLineLayerByHand) {
    mapbuild_data_set d;
    // Four different bytes make the byte order visible: the low byte 04 comes first in the
    // expected data.
    d.min_x = 0x01020304;
    d.min_y = 5;
    d.max_x = 6;
    d.max_y = 7;
    mapbuild_layer l{0x11, 1, -2, 0, {}};
    mapbuild_element e;
    // The two points also fix the box in the element: lowest x and y are 1 and 2, highest are
    // 0xFFFF and 0x10.
    e.points = {{1, 2}, {0xFFFF, 0x10}};
    l.elements = {e};
    d.layers = {l};
    // The header takes 52 bytes and the layer record 20, so the line starts at 72. Its 12 bytes of
    // head and two points of 4 bytes bring the set to 92.
    const std::vector<uint8_t> expected = {
        0,    0, 0, 0, 4,    3,    2,    1,    5,    0,    0,    0, 6, 0, 0, 0, 7,  0, 0, 0,  // word 0, rectangle
        0,    0, 0, 0, 0,    0,    0,    0,                                                   // not read
        0,    0, 0, 0, 0,    0,    0,    0,    0,    0,    0,    0,  // record table, points, texts: none
        1,    0, 0, 0, 0,    0,    52,   0,                          // 1 layer, 0 records, no extension, table at 52
        0,    0, 0, 0,                                               // stamp
        0x11, 0, 0, 0, 1,    0,    0xFE, 0xFF, 1,    0,    0,    0, 0, 0, 0, 0, 72, 0, 0, 0,  // layer record
        2,    0, 0, 0, 1,    0,    2,    0,    0xFF, 0xFF, 0x10, 0,                           // n, flags, box
        1,    0, 2, 0, 0xFF, 0xFF, 0x10, 0,                                                   // points
    };
    EXPECT_EQ(mapbuild_data_set_bytes(d), expected);
}

// One road with a name: the road table, point area and text area by hand.
TEST(DataSetBytes, OneRoadByHand) {
    mapbuild_data_set d;
    mapbuild_layer l{9, 5, 0, 0, {}};
    mapbuild_element r;
    r.points = {{3, 4}};
    r.name = u"A";
    r.attr_index = 7;
    r.flags = 0x1234;
    l.elements = {r};
    d.layers = {l};
    const std::vector<uint8_t> b = mapbuild_data_set_bytes(d);
    // The parts are the header, one layer record, two road records of 24 bytes, one point and the
    // text area: 132 bytes in all. The first road record is not a road, as roads count from 1.
    ASSERT_EQ(b.size(), 52u + 20 + 48 + 4 + 8);
    EXPECT_EQ(gvm_get_u32(b.data() + 28), 72u) << "road table after the layer table";
    EXPECT_EQ(gvm_get_u16(b.data() + 42), 1) << "one road";
    EXPECT_EQ(gvm_get_u32(b.data() + 52 + 16), 72u + 24) << "the layer starts at road 1";
    EXPECT_EQ(gvm_get_u32(b.data() + 32), 120u) << "point area";
    EXPECT_EQ(gvm_get_u32(b.data() + 36), 124u) << "text area";
    // Road 1 is the second record of the table at 72, so it takes bytes 96 to 119.
    const std::vector<uint8_t> road(b.begin() + 96, b.begin() + 120);
    // In order these are the attribute index, the point count, the box, the flags and the point
    // offset. The name offset is 4, counted from the start of the text area.
    const std::vector<uint8_t> expected = {7,    0,    1, 0, 3, 0, 4, 0, 3, 0, 4,    0,
                                           0x34, 0x12, 0, 0, 0, 0, 0, 0, 4, 0, 0xFF, 0xFF};
    EXPECT_EQ(road, expected);
    // After the one point, the text area opens with four zero bytes. That puts the name at offset
    // 4, followed by its zero unit.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 120, b.end()),
              (std::vector<uint8_t>{3, 0, 4, 0, 0, 0, 0, 0, 'A', 0, 0, 0}));
}

TEST(BlockLock, BusyLockGivesTheLockCodeWithoutSleeping) {
    blocks_set set{"lock", mapbuild_complete_model(0)};
    // A static variable can be used by a lambda without a capture.
    static uint32_t slept = 0;
    // The clock stands still and the sleep callback only adds up what was asked for, so the wait
    // takes no real time.
    gvm_mdb_set_lock_clock([]() -> uint32_t { return 5000; }, [](uint32_t ms) { slept += ms; });
    // Setting the flag by hand plays the part of another holder that does not let go.
    set.state()->lock_flag = 1;
    gvm_mdb_block b{};
    EXPECT_EQ(gvm_mdb_open_block(centre(), 0, &b), GVM_MDB_LOCK_BUSY);
    EXPECT_GT(slept, 2000u);
    set.state()->lock_flag = 0;
    ASSERT_EQ(gvm_mdb_open_block(centre(), 0, &b), 0);
    set.state()->lock_flag = 1;
    // Closing needs the lock as well, so it can fail. The caller must keep the handle and close it
    // again, as is done below once the flag is cleared.
    EXPECT_EQ(gvm_mdb_close_block(&b), GVM_MDB_LOCK_BUSY);
    int32_t flag = 0;
    EXPECT_EQ(gvm_mdb_road_network_at_level(centre(), &flag), GVM_MDB_LOCK_BUSY);
    set.state()->lock_flag = 0;
    EXPECT_EQ(gvm_mdb_close_block(&b), 0);
    // The test callbacks are removed so that later tests do not wait on a clock that stands still.
    gvm_mdb_set_lock_clock(nullptr, nullptr);
}
