#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "engine/base/byte_order.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/command_coords.h"
#include "engine/mapdb/places/named_points.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/mapbuild/lib/point_object_builder.h"

namespace {

constexpr int32_t CX = 410600000;
constexpr int32_t CY = 81160000;

mapbuild_xy metres_from_centre(int32_t east_m, int32_t north_m) {
    double mx = 0, my = 0;
    gvm_geo_latitude_factors(CX, CY, &mx, &my);
    return {CX + static_cast<int32_t>(east_m / mx), CY + static_cast<int32_t>(north_m / my)};
}

// Named points on level 2 only (level 1 has none there).
struct named_set : mapdb_test::map_set {
    explicit named_set(const std::string& name, const std::vector<mapbuild_named_point>& points)
        : map_set(name, model_of(points)) {}
    static mapbuild_model model_of(const std::vector<mapbuild_named_point>& points) {
        mapbuild_model m = mapbuild_demo_model();
        std::string error;
        EXPECT_EQ(mapbuild_add_named_points(points, 2, &m, &error), 0) << error;
        return m;
    }
};

// Where the block puts a named point (its stored position decoded).
mapbuild_xy decoded(const mapbuild_xy& p) {
    gvm_mdb_block b{};
    const auto parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, p.x, p.y));
    mapbuild_xy out{-1, -1};
    if (gvm_mdb_open_block(parcel, GVM_BLOCK_BACKGROUND2, &b) != 0) return out;
    const mapbuild_spoint s = mapbuild_store_point(p.x, p.y, b.min_x, b.min_y, b.max_x, b.max_y);
    gvm_mdb_decode_point(&b, s.x, s.y, &out.x, &out.y);
    gvm_mdb_close_block(&b);
    return out;
}

// The nearest point, also when a farther one on an axis is met first.
TEST(NamedPoints, NearestWithItsDistance) {
    const std::vector<mapbuild_named_point> points = {{metres_from_centre(800, 0), u"东村", 1, 11},
                                                      {metres_from_centre(0, 300), u"北苑", 1, 22},
                                                      {metres_from_centre(-2000, -2000), u"西南庄", 1, 33}};
    named_set set("named_near", points);
    ASSERT_EQ(set.open(), 0);
    char16_t text[16];
    int32_t d = 0;
    ASSERT_EQ(gvm_mdb_nearest_road_point(CX, CY, 1000, 16, text, &d), 0);
    EXPECT_EQ(std::u16string(text), u"北苑");
    const mapbuild_xy at = decoded(points[1].at);
    EXPECT_EQ(d, static_cast<int32_t>(std::sqrt(std::pow(double(at.x) - CX, 2) + std::pow(double(at.y) - CY, 2))));
    // Exactly at a point: distance 0.
    ASSERT_EQ(gvm_mdb_nearest_road_point(at.x, at.y, 1000, 16, text, &d), 0);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(std::u16string(text), u"北苑");
    int32_t ox = 0, oy = 0;
    ASSERT_EQ(gvm_mdb_nearest_point_at_level(2, CX, CY, 5000, text, 32, &ox, &oy), 0);
    EXPECT_EQ(ox, at.x);
    EXPECT_EQ(oy, at.y);
    // Level 1 reads the level-2 parcel of an unsplit cell.
    ASSERT_EQ(gvm_mdb_nearest_point_at_level(1, CX, CY, 5000, text, 32, &ox, &oy), 0);
    EXPECT_EQ(std::u16string(text), u"北苑");
    EXPECT_EQ(gvm_mdb_nearest_point_at_level(2, CX, CY, 100, text, 32, &ox, &oy), GVM_MDB_NOT_FOUND);
    EXPECT_EQ(ox, -1);
    EXPECT_EQ(text[0], 0);
    // Beyond the radius, and radii outside 0 .. 29000.
    EXPECT_EQ(gvm_mdb_nearest_road_point(CX, CY, 100, 16, text, &d), GVM_MDB_NOT_FOUND);
    EXPECT_EQ(d, GVM_MDB_NO_DISTANCE);
    EXPECT_EQ(gvm_mdb_nearest_road_point(CX, CY, 29001, 16, text, &d), GVM_MDB_BAD_ARGUMENT);
    EXPECT_EQ(gvm_mdb_nearest_road_point(CX, CY, -1, 16, text, &d), GVM_MDB_BAD_ARGUMENT);
    EXPECT_EQ(d, GVM_MDB_NO_DISTANCE);
    // A radius of 0 looks one metre around: only a point there.
    EXPECT_EQ(gvm_mdb_nearest_road_point(CX, CY, 0, 16, text, &d), GVM_MDB_NOT_FOUND);
    EXPECT_EQ(gvm_mdb_nearest_road_point(at.x, at.y, 0, 16, text, &d), 0);
}

// Level 1 first; level 2 only when level 1 has no point within the radius,
// even when a level-2 point lies nearer than the level-1 answer.  Level-1
// points split their level-2 cell, whose last slot then holds the sub-page:
// with three slots the level-2 cell keeps its own named points in slot 1,
// which only the level-2 search reads.
TEST(NamedPoints, LevelTwoOnlyWhenLevelOneHasNone) {
    const std::vector<mapbuild_named_point> level1 = {{metres_from_centre(2000, 0), u"一级点", 1, 1}};
    const std::vector<mapbuild_named_point> level2 = {{metres_from_centre(0, 300), u"二级点", 1, 2}};
    ASSERT_EQ(gvm_mdb_grid_parcel_id(2, level1[0].at.x, level1[0].at.y),
              gvm_mdb_grid_parcel_id(2, level2[0].at.x, level2[0].at.y));
    mapbuild_model m = mapbuild_demo_model();
    m.classes[0].slots = 3;
    std::string error;
    ASSERT_EQ(mapbuild_add_named_points(level1, 1, &m, &error), 0) << error;
    ASSERT_EQ(mapbuild_add_named_points(level2, 2, &m, &error), 0) << error;
    mapdb_test::map_set set("named_levels", m);
    ASSERT_EQ(set.open(), 0);
    char16_t text[16];
    int32_t ox = 0, oy = 0;
    ASSERT_EQ(gvm_mdb_nearest_point_at_level(1, CX, CY, 5000, text, 32, &ox, &oy), 0);
    ASSERT_EQ(std::u16string(text), u"一级点") << "level 1 reads its own parcel";
    ASSERT_EQ(gvm_mdb_nearest_point_at_level(2, CX, CY, 5000, text, 32, &ox, &oy), 0);
    ASSERT_EQ(std::u16string(text), u"二级点") << "level 2 reads the split cell's own slot";
    int32_t d = 0;
    ASSERT_EQ(gvm_mdb_nearest_road_point(CX, CY, 5000, 16, text, &d), 0);
    EXPECT_EQ(std::u16string(text), u"一级点") << "level 1 answers first";
    const mapbuild_xy at1 = decoded(level1[0].at);
    EXPECT_GT(d, (at1.x - CX) / 2);
    ASSERT_EQ(gvm_mdb_nearest_road_point(CX, CY, 1000, 16, text, &d), 0);
    EXPECT_EQ(std::u16string(text), u"二级点") << "nothing on level 1 within 1000 m: level 2";
    const mapbuild_xy at = decoded(level2[0].at);
    EXPECT_EQ(d, static_cast<int32_t>(std::sqrt(std::pow(double(at.x) - CX, 2) + std::pow(double(at.y) - CY, 2))));
    d = 0;
    EXPECT_EQ(gvm_mdb_nearest_road_point(CX, CY, 100, 16, text, &d), GVM_MDB_NOT_FOUND) << "on neither level";
    EXPECT_EQ(d, 0x7f7f7f7f) << "no distance";
}

// A tail longer than the buffer is cut to its size - 2 bytes, the last unit staying 0.
TEST(NamedPoints, TailCutToTheBuffer) {
    named_set set("named_tail", {{metres_from_centre(0, 0), u"ABCDEFGH", 1, 7}});
    ASSERT_EQ(set.open(), 0);
    char16_t text[8];
    std::fill(std::begin(text), std::end(text), u'x');
    ASSERT_EQ(gvm_mdb_nearest_road_point(CX, CY, 100, 4, text, nullptr), 0);
    EXPECT_EQ(std::u16string(text, 4), std::u16string(u"ABC\0", 4));
    EXPECT_EQ(text[4], u'x') << "nothing past the buffer";
    // The element's extra value is the u32 at the end of its tail.
    gvm_mdb_block b{};
    ASSERT_EQ(gvm_mdb_open_block(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, CX, CY)), GVM_BLOCK_BACKGROUND2, &b),
              0);
    ASSERT_EQ(gvm_mdb_select_layer(0, &b), 0);
    EXPECT_EQ(gvm_mdb_element_extra_value(&b), -1) << "before the first element";
    ASSERT_NE(gvm_mdb_next_element(&b), nullptr);
    EXPECT_EQ(gvm_mdb_element_extra_value(&b), 7);
    gvm_mdb_close_block(&b);
}

TEST(CommandCoords, HexDigitsAndTheKeyOfTheDataSet) {
    struct hex_case {
        const char* text;
        int32_t digits;
        uint32_t want;
    };
    for (const hex_case& c : {hex_case{"1g2", 3, 0x12},
                              {"FFffA0", 6, 0xFFFFA0},
                              {"00000000", 8, 0},
                              {"12345678", 4, 0x1234},
                              {"zz", 2, 0},
                              {"ABC", 8, 0xABC}})
        EXPECT_EQ(gvm_mdb_hex_value(c.text, c.digits), c.want) << c.text;

    mapdb_test::map_set set("coords");
    ASSERT_EQ(set.open(), 0);
    const std::vector<uint8_t> header = mapdb_test::read_file(set.file("NAVIMAP.BRV"));
    ASSERT_GE(header.size(), 2048u);
    char text[23];
    for (const auto& [x, y, part] : {std::tuple{CX, CY, 0x123456u}, {CX + 77, CY - 5, 0u}, {-5, 7, 0xFFFFFFu}}) {
        gvm_mdb_encode_coord_text(header.data(), GVM_NAV_COMMAND_CALLER, part, x, y, text);
        ASSERT_EQ(std::string(text).size(), 22u);
        int32_t gx = 0, gy = 0;
        ASSERT_EQ(gvm_mdb_decode_coord_text(GVM_NAV_COMMAND_CALLER, text, &gx, &gy), 0);
        EXPECT_EQ(gx, x);
        EXPECT_EQ(gy, y);
        // Another caller value (0: the header's own) gives another point.
        ASSERT_EQ(gvm_mdb_decode_coord_text(0, text, &gx, &gy), 0);
        EXPECT_NE(std::pair(gx, gy), std::pair(x, y));
    }
    // A command made for another data set (another name) decodes elsewhere.
    std::vector<uint8_t> other = header;
    other[192] ^= 0x20;
    gvm_mdb_encode_coord_text(other.data(), GVM_NAV_COMMAND_CALLER, 42, CX, CY, text);
    int32_t gx = 0, gy = 0;
    ASSERT_EQ(gvm_mdb_decode_coord_text(GVM_NAV_COMMAND_CALLER, text, &gx, &gy), 0);
    EXPECT_NE(std::pair(gx, gy), std::pair(CX, CY));
    EXPECT_EQ(gvm_mdb_decode_coord_text(GVM_NAV_COMMAND_CALLER, "0123456789", &gx, &gy), GVM_MDB_BAD_ARGUMENT);
    EXPECT_EQ(gvm_mdb_decode_coord_text(GVM_NAV_COMMAND_CALLER, nullptr, &gx, &gy), GVM_MDB_BAD_ARGUMENT);
}

}  // namespace
