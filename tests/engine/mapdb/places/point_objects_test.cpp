/*
 * Places point objects at chosen metre offsets around one fixed centre, builds a map set from them
 * and checks what the nearby search returns: order, fields, radius limits and capacity. Metres
 * become map units through factors taken at a point, and the finished objects are added to the
 * demo model that the set is built from. Each test opens its set before it searches. The last test
 * compares the search with a plain scan over the same objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/places/parcel_distance.h"
#include "engine/mapdb/places/point_objects.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tools/mapbuild/lib/point_object_builder.h"

namespace {

constexpr int32_t OBJECTS_CX = 410600000;
constexpr int32_t OBJECTS_CY = 81160000;

// Map units per metre along x and y, scaled by 1024: a ky of 32768 means 32 units to the metre.
struct factors {
    int32_t kx, ky;
};
factors at_point(int32_t x, int32_t y) {
    double mx = 0, my = 0;
    gvm_geo_latitude_factors(x, y, &mx, &my);
    return {static_cast<int32_t>(1024.0 / mx), static_cast<int32_t>(1024.0 / my)};
}

// An object east_m and north_m metres from the centre.
mapbuild_point_object object(uint32_t id, int32_t east_m, int32_t north_m, const std::u16string& name) {
    const factors f = at_point(OBJECTS_CX, OBJECTS_CY);
    mapbuild_point_object o;
    // The division drops the fraction, so an object can lie slightly nearer the centre than the
    // metres asked for.
    o.kind = id;
    o.at = {OBJECTS_CX + static_cast<int32_t>(int64_t{east_m} * f.kx / 1024),
            OBJECTS_CY + static_cast<int32_t>(int64_t{north_m} * f.ky / 1024)};
    o.attributes = 0xC0000000u | id;
    // Id 1 gives 0, id 2 gives 90, and id 3 is the one without a direction.
    o.direction = id == 3 ? -1 : static_cast<int32_t>(id * 90 - 90);
    o.value = static_cast<int32_t>(id * 10);
    o.name = name;
    return o;
}

struct object_set : mapdb_test::map_set {
    explicit object_set(const std::string& name, const std::vector<mapbuild_point_object>& objects)
        : map_set(name, model_of(objects)) {}
    // Static because it runs before the base class is constructed. It returns a value, which rules
    // out ASSERT_EQ, so a failed build is reported and the test goes on.
    static mapbuild_model model_of(const std::vector<mapbuild_point_object>& objects) {
        mapbuild_model m = mapbuild_demo_model();
        std::string error;
        EXPECT_EQ(mapbuild_add_point_objects(objects, &m, &error), 0) << error;
        return m;
    }
};

std::vector<std::u16string> names(const std::vector<gvm_point_object>& r, int32_t n) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(r[static_cast<size_t>(i)].name);
    return out;
}

TEST(PointObjects, NearestFirstWithTheirFields) {
    // Given out of order, so the expected order must come from the search. Object 5, at 20000 m,
    // is outside the 5000 m radius, which leaves four.
    object_set set("objects_near",
                   {object(3, 900, 0, u"测速三"), object(1, 0, 0, u"测速一"), object(2, 0, 500, u"测速二"),
                    object(4, -3000, 0, std::u16string(40, u'长')), object(5, 20000, 0, u"远处")});
    ASSERT_EQ(set.open(), 0);
    std::vector<gvm_point_object> r(8);
    const int32_t n = gvm_mdb_point_objects_nearby(OBJECTS_CX, OBJECTS_CY, 5000, r.data(), 8);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(names(r, 3), (std::vector<std::u16string>{u"测速一", u"测速二", u"测速三"}));
    EXPECT_EQ(std::u16string(r[3].name).size(), 31u) << "cut to 31 characters";
    EXPECT_EQ(r[0].distance, 0);
    EXPECT_EQ(r[1].kind, 2u);
    EXPECT_EQ(r[1].attributes, 0xC0000002u);
    EXPECT_EQ(r[1].direction, 90);
    EXPECT_EQ(r[1].value, 20);
    EXPECT_EQ(r[2].direction, -1) << "a stored 0xFFFF is any direction";
    const factors f = at_point(OBJECTS_CX, OBJECTS_CY);
    // Recomputed from the returned position instead of expecting 500, because the stored position
    // was cut to whole units.
    EXPECT_EQ(r[1].distance, gvm_mdb_dist_metres(OBJECTS_CX, OBJECTS_CY, r[1].x, r[1].y, f.kx, f.ky));
    EXPECT_EQ(r[4].kind, 0u) << "records past the count are cleared";

    // A capacity of 2 keeps the nearest two.
    std::fill(r.begin(), r.end(), gvm_point_object{});
    EXPECT_EQ(gvm_mdb_point_objects_nearby(OBJECTS_CX, OBJECTS_CY, 5000, r.data(), 2), 2);
    EXPECT_EQ(names(r, 2), (std::vector<std::u16string>{u"测速一", u"测速二"}));
}

// Radius 0 searches one metre, 50000 searches 10000 metres.
TEST(PointObjects, RadiusIsClamped) {
    // The distances straddle both limits: 0 and 3 m around one metre, 9500 and 10600 m around
    // 10000.
    object_set set("objects_radius", {object(1, 0, 0, u"这里"), object(2, 3, 0, u"三米"),
                                      object(3, 9500, 0, u"九公里半"), object(4, 10600, 0, u"十公里外")});
    ASSERT_EQ(set.open(), 0);
    std::vector<gvm_point_object> r(8);
    EXPECT_EQ(gvm_mdb_point_objects_nearby(OBJECTS_CX, OBJECTS_CY, 0, r.data(), 8), 1);
    EXPECT_EQ(std::u16string(r[0].name), u"这里");
    EXPECT_EQ(gvm_mdb_point_objects_nearby(OBJECTS_CX, OBJECTS_CY, 50000, r.data(), 8), 3);
    EXPECT_EQ(std::u16string(r[2].name), u"九公里半");
    // Two objects lie within 5000 m, so the zero comes from the capacity alone.
    EXPECT_EQ(gvm_mdb_point_objects_nearby(OBJECTS_CX, OBJECTS_CY, 5000, r.data(), 0), 0);
}

TEST(PointObjects, AgreesWithBruteForce) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int32_t> metres(-12000, 12000);
    std::vector<mapbuild_point_object> objects;
    for (uint32_t i = 0; i < 300; ++i) objects.push_back(object(i + 1, metres(rng), metres(rng), u"点"));
    object_set set("objects_brute", objects);
    ASSERT_EQ(set.open(), 0);
    std::uniform_int_distribution<int32_t> near(-8000, 8000), rad(1, 10000), cap(1, 20);
    const factors f0 = at_point(OBJECTS_CX, OBJECTS_CY);
    for (int32_t trial = 0; trial < 30; ++trial) {
        const int32_t x = OBJECTS_CX + static_cast<int32_t>(int64_t{near(rng)} * f0.kx / 1024);
        const int32_t y = OBJECTS_CY + static_cast<int32_t>(int64_t{near(rng)} * f0.ky / 1024);
        const int32_t radius = rad(rng) / (trial % 3 + 1);
        const int32_t capacity = cap(rng);
        // Taken at the search point, not the centre, because the factors change with latitude.
        const factors f = at_point(x, y);
        // Half the width of the search box in map units: a kx of 32768 and a radius of 1000 give
        // 32000. An object must pass both the box and the distance test to be expected.
        const int32_t hx = static_cast<int32_t>((int64_t{f.kx} * radius) >> 10);
        const int32_t hy = static_cast<int32_t>((int64_t{f.ky} * radius) >> 10);
        std::vector<int32_t> want;
        for (const auto& o : objects) {
            if (std::abs(o.at.x - x) > hx || std::abs(o.at.y - y) > hy) continue;
            const int32_t d = gvm_mdb_dist_metres(x, y, o.at.x, o.at.y, f.kx, f.ky);
            if (d <= radius) want.push_back(d);
        }
        // Sorting has to come before the cut, or the list would keep the first objects built
        // instead of the nearest.
        std::sort(want.begin(), want.end());
        if (want.size() > static_cast<size_t>(capacity)) want.resize(static_cast<size_t>(capacity));
        std::vector<gvm_point_object> r(static_cast<size_t>(capacity));
        const int32_t n = gvm_mdb_point_objects_nearby(x, y, radius, r.data(), capacity);
        // Only distances are compared, so objects equally far away may come back in either order.
        std::vector<int32_t> got;
        for (int32_t i = 0; i < n; ++i) got.push_back(r[static_cast<size_t>(i)].distance);
        EXPECT_EQ(got, want) << "trial " << trial << " radius " << radius;
    }
}

}  // namespace
