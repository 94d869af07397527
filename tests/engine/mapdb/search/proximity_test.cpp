/*
 * Checks the search for POIs within a radius, and the one that lists their kinds, first on a few
 * hand-placed POIs and then against an exhaustive scan. Each test builds and opens its own data
 * set before it searches. The count argument carries the room in the result array into a call and
 * the number found out of it, so it is set again before each search. Expected distances use the
 * latitude factors of the search centre, as the search's own must.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/base/geometry/trigonometry.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/places/parcel_distance.h"
#include "engine/mapdb/search/proximity.h"
#include "tests/engine/mapdb/search/poi_fixture.h"

namespace {

using poi_test::poi_set;

// Map units per metre along each axis, in 1024ths. They depend on the latitude, so they hold only
// near the point they were computed for.
struct kit {
    int32_t kx, ky;
};
kit factors(int32_t x, int32_t y) {
    // The factors come back as metres per map unit; dividing 1024 by them turns them round into
    // the fixed-point form that the distance function takes.
    double mx = 0, my = 0;
    gvm_geo_latitude_factors(x, y, &mx, &my);
    return {static_cast<int32_t>(1024.0 / mx), static_cast<int32_t>(1024.0 / my)};
}

// A POI east_m and north_m metres from the centre.
mapbuild_poi at(uint32_t kind, uint32_t district, int32_t east_m, int32_t north_m, const std::u16string& name) {
    const kit k = factors(poi_test::centre().x, poi_test::centre().y);
    mapbuild_poi p;
    p.kind = kind;
    p.district = district;
    // The product is formed in 64 bits before the division by 1024, so a long distance cannot
    // overflow it.
    p.at = {poi_test::centre().x + static_cast<int32_t>(int64_t{east_m} * k.kx / 1024),
            poi_test::centre().y + static_cast<int32_t>(int64_t{north_m} * k.ky / 1024)};
    p.name = name;
    return p;
}

// Five POIs east of the centre at growing distances (metres), two kinds, and a
// traditional name in a Hong Kong district beside the same name elsewhere.
std::vector<mapbuild_poi> five() {
    // The numbers in the names follow the distance (一号 at 100 m up to 五号 at 500 m), while the list
    // itself runs 5, 1, 3, 2, 4. A result in distance order therefore cannot come from the build
    // order by chance.
    return {at(1101, 110101, 500, 0, u"五号饭店"),   at(1504, 110101, 100, 0, u"一号酒店"),
            at(1101, 110102, 300, 0, u"三号饭店"),   at(1504, 110101, 200, 0, u"二号酒店"),
            at(1701, 110102, 400, 0, u"四号医院"),   at(1801, 810101, 2500, 0, u"長江銀行"),
            at(1801, 110101, 2500, 100, u"長江銀行")};
}

// Takes the count separately because the result array is sized for the capacity and may hold fewer
// valid entries.
std::vector<std::u16string> names(const std::vector<gvm_srch_result>& r, int32_t n) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(r[static_cast<size_t>(i)].name);
    return out;
}

TEST(Nearby, NearestFirstOrInTheOrderMet) {
    poi_set set("near_five", five(), {}, true, true);
    ASSERT_EQ(set.open_all(), 0);
    const mapbuild_xy c = poi_test::centre();
    std::vector<gvm_srch_result> r(5);
    int32_t n = 3;
    // Five POIs lie within 1000 m but there is room for three. With distances asked for, the
    // nearest three are kept and the call still succeeds, though two matches were dropped.
    ASSERT_EQ(gvm_srch_poi_nearby(c.x, c.y, 1000, 0, nullptr, nullptr, 2, 1, &n, r.data()), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(names(r, 3), (std::vector<std::u16string>{u"一号酒店", u"二号酒店", u"三号饭店"}));
    const kit k = factors(c.x, c.y);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(r[static_cast<size_t>(i)].distance, gvm_mdb_dist_metres(c.x, c.y, r[i].x, r[i].y, k.kx, k.ky));
    EXPECT_LT(r[0].distance, r[1].distance);
    EXPECT_EQ(r[0].id, 1504u);
    EXPECT_EQ(r[0].district, 110101u);
    // The low four bits of this locator word tell where the result came from; the bits above them
    // hold the record number.
    EXPECT_EQ(r[0].locator_b & 15u, GVM_SRCH_RESULT_MAP);
    // The result names its element: the detail call reads it back.
    gvm_srch_poi_descriptor d{};
    std::vector<uint8_t> buffer(512);
    const int32_t size = gvm_srch_poi_detail_size(&r[0]);
    ASSERT_GT(size, 0);
    ASSERT_EQ(gvm_srch_poi_detail(&r[0], &d, buffer.data(), static_cast<int32_t>(buffer.size())), 0);
    EXPECT_EQ(poi_test::wide_at(d.name, d.name_size), u"一号酒店");

    // Without distances: the list fills in the order met and the search ends with 208.
    n = 3;
    EXPECT_EQ(gvm_srch_poi_nearby(c.x, c.y, 1000, 0, nullptr, nullptr, 2, 0, &n, r.data()), GVM_MDB_NO_MEMORY);
    EXPECT_EQ(n, 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(r[static_cast<size_t>(i)].distance, 0);
    // Room for exactly the five matches is enough: the code for a full list comes only when a
    // further match finds no place.
    n = 5;
    ASSERT_EQ(gvm_srch_poi_nearby(c.x, c.y, 1000, 0, nullptr, nullptr, 2, 0, &n, r.data()), 0);
    EXPECT_EQ(n, 5);

    // Kinds and names filter.
    const uint32_t food = 1101;
    n = 5;
    // Kind 1101 matches the POIs at 300 m and 500 m, which come back nearest first although the
    // farther one was listed first.
    ASSERT_EQ(gvm_srch_poi_nearby(c.x, c.y, 1000, 1, &food, nullptr, 2, 1, &n, r.data()), 0);
    EXPECT_EQ(names(r, n), (std::vector<std::u16string>{u"三号饭店", u"五号饭店"}));
    n = 5;
    ASSERT_EQ(gvm_srch_poi_nearby(c.x, c.y, 1000, 0, nullptr, u"酒店", 2, 1, &n, r.data()), 0);
    EXPECT_EQ(names(r, n), (std::vector<std::u16string>{u"一号酒店", u"二号酒店"}));
}

TEST(Nearby, RadiusLimitsAndTraditionalNames) {
    poi_set set("near_limits", five(), {}, true, true);
    ASSERT_EQ(set.open_all(), 0);
    const mapbuild_xy c = poi_test::centre();
    std::vector<gvm_srch_result> r(8);
    int32_t n = 8;
    // 29000 m is the largest radius accepted. One metre more is refused, and the count is cleared
    // so that no caller reads stale results.
    EXPECT_EQ(gvm_srch_poi_nearby(c.x, c.y, 29001, 0, nullptr, nullptr, 2, 1, &n, r.data()), GVM_MDB_BAD_ARGUMENT);
    EXPECT_EQ(n, 0);
    n = 8;
    ASSERT_EQ(gvm_srch_poi_nearby(c.x, c.y, 29000, 0, nullptr, nullptr, 2, 1, &n, r.data()), 0);
    EXPECT_EQ(n, 7) << "the few parcels that hold the POIs of a wide square";
    n = 8;
    ASSERT_EQ(gvm_srch_poi_nearby(c.x, c.y, 3000, 0, nullptr, nullptr, 2, 1, &n, r.data()), 0);
    EXPECT_EQ(n, 7);
    // Only the Hong Kong POI's traditional name folds for a simplified keyword.
    n = 8;
    ASSERT_EQ(gvm_srch_poi_nearby(c.x, c.y, 3000, 0, nullptr, u"长江银行", 2, 1, &n, r.data()), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(r[0].district, 810101u);
    EXPECT_EQ(std::u16string(r[0].name), u"長江銀行");
    EXPECT_EQ(gvm_mdb_current_state()->search_fold, 0u) << "the data set's fold flag is not the nearby search's";
    // Narrow keywords match the GBK names.
    std::vector<char> gbk(16);
    // The keyword takes two bytes a character and a terminator, 7 bytes in all. The width argument
    // of 1 instead of 2 tells the search to read it as GBK; it matches 三号饭店 and 五号饭店.
    gvm_sys_utf16_to_gbk(u"号饭店", gbk.data());
    n = 8;
    ASSERT_EQ(gvm_srch_poi_nearby(c.x, c.y, 3000, 0, nullptr, gbk.data(), 1, 1, &n, r.data()), 0);
    EXPECT_EQ(n, 2);

    uint32_t kinds[8] = {};
    n = 8;
    EXPECT_EQ(gvm_srch_poi_kinds_nearby(c.x, c.y, 29001, &n, kinds), GVM_MDB_BAD_ARGUMENT);
    n = 8;
    // Each kind is reported once, in ascending order: five POIs within 1000 m give three kinds.
    // The wider search below adds 1801 from the banks about 2500 m away.
    ASSERT_EQ(gvm_srch_poi_kinds_nearby(c.x, c.y, 1000, &n, kinds), 0);
    EXPECT_EQ(std::vector<uint32_t>(kinds, kinds + n), (std::vector<uint32_t>{1101, 1504, 1701}));
    n = 8;
    ASSERT_EQ(gvm_srch_poi_kinds_nearby(c.x, c.y, 3000, &n, kinds), 0);
    EXPECT_EQ(std::vector<uint32_t>(kinds, kinds + n), (std::vector<uint32_t>{1101, 1504, 1701, 1801}));
    // Room for two of the three kinds fills the array, and the code reports that the list is
    // incomplete.
    n = 2;
    EXPECT_EQ(gvm_srch_poi_kinds_nearby(c.x, c.y, 1000, &n, kinds), GVM_MDB_NO_MEMORY);
    EXPECT_EQ(n, 2);
    // Far from every POI parcel.
    n = 8;
    EXPECT_EQ(gvm_srch_poi_nearby(c.x, c.y + 400000000, 100, 0, nullptr, nullptr, 2, 1, &n, r.data()),
              GVM_MDB_NOT_FOUND);
}

// Random points and radii against every POI of the model looked at one by one.
TEST(Nearby, AgreesWithBruteForce) {
    const std::vector<mapbuild_poi> pois = mapbuild_sample_pois(600, poi_test::k_city, poi_test::centre(), 60000, 11);
    poi_set set("near_brute", pois, {}, true, true);
    ASSERT_EQ(set.open_all(8u << 20), 0);
    // The fixed seed repeats the same trials on each run with the same standard library, so a
    // reported trial number can be reproduced.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> off(-60000, 60000), rad(0, 29000), cap(1, 12);
    for (int32_t trial = 0; trial < 40; ++trial) {
        const int32_t x = poi_test::centre().x + off(rng), y = poi_test::centre().y + off(rng);
        // Mixes the sizes: one trial in four stays within 1450 m, one uses the full range up to
        // 29000 m, and two stay within 3625 m.
        const int32_t radius = trial % 4 == 0 ? rad(rng) / 20 : trial % 4 == 1 ? rad(rng) : rad(rng) / 8;
        double mx = 0, my = 0;
        gvm_geo_latitude_factors(x, y, &mx, &my);
        const auto hx = static_cast<int32_t>(radius / mx), hy = static_cast<int32_t>(radius / my);
        // One entry more than the search's limit, so that a rectangle with too many parcels can be
        // told from one that just fits.
        std::vector<uint32_t> ids(GVM_SRCH_NEARBY_PARCELS + 1);
        int32_t parcels = static_cast<int32_t>(ids.size());
        gvm_mdb_parcels_in_rect(2, 1, x - hx, y - hy, x + hx, y + hy, &parcels, ids.data());
        const int32_t capacity = cap(rng);
        const kit k = factors(x, y);
        std::vector<int32_t> want;
        std::vector<uint32_t> want_kinds;
        for (const auto& p : pois) {
            // The rectangle test comes before the distance test because distances are whole
            // metres: a POI just outside the rectangle could still round to the radius.
            if (std::abs(p.at.x - x) > hx || std::abs(p.at.y - y) > hy) continue;
            const int32_t d = gvm_mdb_dist_metres(x, y, p.at.x, p.at.y, k.kx, k.ky);
            if (d > radius) continue;
            // Only distances are kept, not identities, since POIs at the same whole-metre distance
            // may be returned in either order.
            want.push_back(d);
            want_kinds.push_back(p.kind);
        }
        std::sort(want.begin(), want.end());
        std::sort(want_kinds.begin(), want_kinds.end());
        want_kinds.erase(std::unique(want_kinds.begin(), want_kinds.end()), want_kinds.end());
        // Cut only after sorting, so the nearest remain. The kinds are not cut, because their
        // search below has its own room of 32.
        if (want.size() > static_cast<size_t>(capacity)) want.resize(static_cast<size_t>(capacity));
        std::vector<gvm_srch_result> r(static_cast<size_t>(capacity));
        int32_t n = capacity;
        const int32_t code = gvm_srch_poi_nearby(x, y, radius, 0, nullptr, nullptr, 2, 1, &n, r.data());
        // Success depends on the parcel count alone. A rectangle with parcels but no POI in reach
        // must still return 0, with an empty list.
        ASSERT_EQ(code, parcels >= 1 && parcels <= GVM_SRCH_NEARBY_PARCELS ? 0 : GVM_MDB_NOT_FOUND) << trial;
        if (code != 0) continue;
        std::vector<int32_t> got;
        for (int32_t i = 0; i < n; ++i) got.push_back(r[static_cast<size_t>(i)].distance);
        EXPECT_EQ(got, want) << "trial " << trial << " radius " << radius;
        uint32_t kinds[32];
        n = 32;
        // Codes up to 1 pass here; the comparison of the kinds decides, also when the expected
        // list is empty.
        ASSERT_LE(gvm_srch_poi_kinds_nearby(x, y, radius, &n, kinds), 1);
        EXPECT_EQ(std::vector<uint32_t>(kinds, kinds + n), want_kinds) << trial;
    }
}

}  // namespace
