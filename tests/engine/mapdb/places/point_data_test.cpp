/*
 * Tests the point data reader against packages written by the builder. A test writes an index and
 * package files into its own folder, may damage them, and then opens them through a context that
 * carries the reader's state block. Opening the index also opens package 0; record, point and
 * nearest calls then work on whichever package is open. Refused switches must leave the earlier
 * package in use, and nearest queries are compared with a plain search over the model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/point_data.h"
#include "engine/mapdb/places/point_data_state.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tools/mapbuild/lib/point_data_builder.h"

namespace {

using mapdb_test::le16;
using mapdb_test::le32;

constexpr int32_t DATA_CX = 410600000;
constexpr int32_t DATA_CY = 81160000;
const char16_t* const k_names[] = {u"东门站", u"西湖公交站", u"南山地铁站", u"北站", u"东站公交站", u"中心广场"};

// Three packages: two in "pack.brv" (ids 110100 and 120100), one alone in
// "other.brv".  Package 0 holds a point with 12 links and two missing ones.
mapbuild_pt_set test_set(int32_t random_points = 0) {
    mapbuild_pt_set set;
    set.title = u"测试";
    set.packages.push_back({110100, u"城一", "pack.brv"});
    set.packages.push_back({120100, u"城二", "pack.brv"});
    set.packages.push_back({130100, u"城三", "other.brv"});
    auto& p = set.packages[0];
    // The values follow from the index, 1000 + i and i + 1, so a reader that mixes up links is
    // caught.
    for (uint16_t i = 0; i < 12; ++i) p.links.push_back({1, i, 1000u + i, i + 1u});
    mapbuild_pt_point hub{1, {DATA_CX, DATA_CY}, 7, u"换乘中心公交站"};
    for (uint16_t i = 0; i < 12; ++i) hub.links.push_back(i);
    p.points.push_back(hub);
    // Kinds -2 and -1 mark the missing points. They take up record numbers 1 and 2, so the numbers
    // of later points do not close up.
    p.points.push_back({-2, {DATA_CX + 100, DATA_CY}, 8, u"停用站"});
    p.points.push_back({-1, {DATA_CX - 100, DATA_CY}, 9, u"停用站"});
    // Longer than 21 units on purpose, to show where names are cut.
    p.points.push_back({2, {DATA_CX + 5000, DATA_CY + 5000}, 10, u"这是一个很长很长很长很长很长很长的站名地铁站"});
    // The fixed seed repeats the points from run to run, but the distributions may differ between
    // standard libraries. Expected results are therefore worked out from the model and not written
    // down.
    std::mt19937 rng(122);
    std::uniform_int_distribution<int32_t> d(-1500000, 1500000);
    // Both ends are included: kinds 1 and 2, and indexes 0 to 5 for the six names.
    std::uniform_int_distribution<int> kind(1, 2), name(0, 5);
    for (int32_t i = 0; i < random_points; ++i) {
        mapbuild_pt_point q{
            static_cast<int16_t>(kind(rng)), {DATA_CX + d(rng), DATA_CY + d(rng)}, static_cast<uint32_t>(i)};
        q.name = k_names[name(rng)];
        // Spreads missing points through the data: 31 of them for 3000 points, at 0, 97 and so on
        // up to 2910.
        if (i % 97 == 0) q.kind = -2;
        p.points.push_back(q);
    }
    set.packages[1].points.push_back({2, {DATA_CX, DATA_CY + 1000}, 1, u"城二地铁站"});
    set.packages[1].points.push_back({1, {DATA_CX, DATA_CY + 2000}, 2, u"城二公交站"});
    set.packages[2].points.push_back({1, {DATA_CX, DATA_CY}, 1, u"城三公交站"});
    return set;
}

// A map data set with point data in a subfolder. The map set is opened as well because the reader
// takes its read buffer from engine memory. Tests call gvm_mdb_pt_init themselves, so they can
// damage files before that.
struct point_set : mapdb_test::map_set {
    std::string pt_folder;
    // 103 x 8 = 824 bytes, enough for the 820 the reader asks for, and aligned for 64-bit fields.
    std::array<uint64_t, 103> block{};
    mapbuild_pt_set model;

    explicit point_set(const std::string& name, mapbuild_pt_set m = test_set())
        : map_set(name), pt_folder(folder + "/PT_DATA"), model(std::move(m)) {
        std::string error;
        EXPECT_EQ(mapbuild_write_point_data(model, pt_folder, &error), 0) << error;
        EXPECT_EQ(open(), 0);
    }
    // Runs before the base class is torn down, so the reader closes while the map set still
    // exists.
    ~point_set() { gvm_mdb_pt_close(&pt_context()); }
    // Refills the same member on each call, so references handed out earlier stay valid and see
    // the new values. The context points into this object's folder string and state block, so the
    // set has to outlive it.
    gvm_mdb_context& pt_context() {
        ctx_ = context();
        ctx_.data_folder = pt_folder.c_str();
        ctx_.ptdata_state = block.data();
        return ctx_;
    }
    std::filesystem::path pt_file(const std::string& name) const { return dir / "PT_DATA" / name; }
    // Overwrites bytes in place and keeps the file's length; the check stops a patch that would
    // run past the end.
    void patch_pt(const std::string& name, size_t at, const std::vector<uint8_t>& bytes) {
        auto f = mapdb_test::read_file(pt_file(name));
        ASSERT_LE(at + bytes.size(), f.size());
        std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<long>(at));
        mapdb_test::write_file(pt_file(name), f);
    }

  private:
    gvm_mdb_context ctx_{};
};

std::u16string name_of(int32_t n) {
    // 21 units of name and a closing zero. The size is passed in bytes, 44 here, not in units.
    char16_t name[22] = {};
    EXPECT_EQ(gvm_mdb_pt_read_record(n, name, sizeof name), 0);
    return name;
}

TEST(PointData, PackagesPointsAndLinks) {
    EXPECT_EQ(gvm_mdb_pt_state_size(), 820u);
    point_set set("pt_packages");
    auto& ctx = set.pt_context();
    ASSERT_EQ(gvm_mdb_pt_init(&ctx), 0);
    EXPECT_EQ(gvm_mdb_pt_package_count(&ctx), 3);
    // Four records without an explicit package open: init has already opened package 0.
    EXPECT_EQ(gvm_mdb_pt_record_count(&ctx), 4);
    gvm_mdb_pt_package info{};
    ASSERT_EQ(gvm_mdb_pt_package_info(&ctx, 1, &info), 0);
    EXPECT_EQ(info.id, 120100u);
    EXPECT_EQ(std::u16string(info.name, 2), u"城二");
    EXPECT_EQ(gvm_mdb_pt_package_info(&ctx, 3, &info), -1);
    EXPECT_EQ(gvm_mdb_pt_package_info(&ctx, -1, &info), -1);

    // A point with 12 links yields 8 entries.
    gvm_mdb_pt_result r{};
    ASSERT_EQ(gvm_mdb_pt_read_point(0, &r), 0);
    EXPECT_EQ(r.kind, 1);
    // The hub has 12 links, but a result has room for 8 entries, and these are the first 8 in
    // order.
    EXPECT_EQ(r.count, 8);
    EXPECT_EQ(r.number, 0u);
    EXPECT_EQ(r.x, DATA_CX);
    EXPECT_EQ(r.y, DATA_CY);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(r.entries[i].value_a, 1000u + static_cast<uint32_t>(i));
        EXPECT_EQ(r.entries[i].value_b, 1u + static_cast<uint32_t>(i));
        EXPECT_EQ(r.entries[i].link, i);
        EXPECT_EQ(r.entries[i].kind, 1);
    }
    EXPECT_EQ(name_of(0), u"换乘中心公交站");
    // Names end at their 21st unit; a smaller buffer gets the start.
    EXPECT_EQ(name_of(3).size(), 21u);
    char16_t two[2] = {u'x', u'x'};
    // Two bytes hold a single unit, so the second one keeps its 'x' and no closing zero is
    // written.
    ASSERT_EQ(gvm_mdb_pt_read_record(0, two, 2), 0);
    EXPECT_EQ(two[0], u'换');
    EXPECT_EQ(two[1], u'x');
    // Missing points are refused while they are filtered; no such points at all.
    EXPECT_EQ(gvm_mdb_pt_read_point(1, &r), -1);
    EXPECT_EQ(gvm_mdb_pt_read_point(2, &r), -1);
    // 4 is the record count and so the first number past the end.
    EXPECT_EQ(gvm_mdb_pt_read_point(4, &r), -1);
    EXPECT_EQ(gvm_mdb_pt_read_point(0xFFFF, &r), -1);
    EXPECT_EQ(gvm_mdb_pt_read_record(4, two, 2), -1);
    EXPECT_EQ(gvm_mdb_pt_read_record(0, nullptr, 2), -1);

    // The second package of the same file, then the one of another file.
    ASSERT_EQ(gvm_mdb_pt_open_package(1), 0);
    EXPECT_EQ(gvm_mdb_pt_record_count(&ctx), 2);
    EXPECT_EQ(name_of(1), u"城二公交站");
    ASSERT_EQ(gvm_mdb_pt_open_package(2), 0);
    EXPECT_EQ(name_of(0), u"城三公交站");
}

TEST(PointData, FailedSwitchesKeepTheOpenPackage) {
    struct bad_case {
        const char* what;
        size_t at;  // into the index entry of package 2
        std::vector<uint8_t> bytes;
    };
    // The index has a 160-byte header and 84 bytes per entry, so entry 2 starts at 328. Its file
    // name is at 328 + 52 = 380 and the header's offset in that file at 328 + 4 = 332.
    const size_t entry2 = 160 + 84 * 2;
    const bad_case cases[] = {
        {"a path out of the folder", entry2 + 52, {'.', '.', '/', 'x', 0}},
        {"a separator", entry2 + 52, {'a', '\\', 'b', 0}},
        {"a dot", entry2 + 52, {'.', 0}},
        {"two dots", entry2 + 52, {'.', '.', 0}},
        {"empty", entry2 + 52, {0}},
        {"a missing file", entry2 + 52, {'n', 'o', 'n', 'e', 0}},
        {"a header past the file's end", entry2 + 4, le32(1000000)},
    };
    for (const auto& c : cases) {
        point_set set("pt_switch");
        set.patch_pt(GVM_PT_INDEX_FILE, c.at, c.bytes);
        auto& ctx = set.pt_context();
        ASSERT_EQ(gvm_mdb_pt_init(&ctx), 0) << c.what;
        // Package 1 is opened first so that "kept" can be told from "fell back to package 0": it
        // has 2 records, package 0 has 4.
        ASSERT_EQ(gvm_mdb_pt_open_package(1), 0) << c.what;
        EXPECT_EQ(gvm_mdb_pt_open_package(2), -1) << c.what;
        EXPECT_EQ(gvm_mdb_pt_record_count(&ctx), 2) << c.what;
        EXPECT_EQ(name_of(0), u"城二地铁站") << c.what;
        EXPECT_EQ(gvm_mdb_pt_open_package(3), -1) << c.what;
        // Cut to 16 bits this would be package 1, which exists, so the number has to be checked at
        // full width.
        EXPECT_EQ(gvm_mdb_pt_open_package(0x10001), -1) << c.what;
    }
    // Record sizes below what is read refuse the package.
    for (size_t field : {240u, 242u}) {
        point_set set("pt_sizes");
        set.patch_pt("other.brv", field, le16(field == 240 ? 35 : 19));
        auto& ctx = set.pt_context();
        ASSERT_EQ(gvm_mdb_pt_init(&ctx), 0);
        EXPECT_EQ(gvm_mdb_pt_open_package(2), -1);
        // No package was opened by hand here, so the 4 records are those of package 0 from init.
        EXPECT_EQ(gvm_mdb_pt_record_count(&ctx), 4);
    }
}

// Package 2 ("other.brv", at offset 0) damaged in its header or cut short:
// the open refuses it with a line naming the file and the reason, and the
// package open before stays open.  Nothing is read outside the file.
TEST(PointData, DamagedPackagesAreRefusedAtOpen) {
    struct damaged {
        const char* what;
        // Header offsets serve directly as file offsets because this package starts at the
        // beginning of its file.
        int32_t header_field;  // patched with value (-1: none)
        std::vector<uint8_t> value;
        int64_t cut;  // the file's new length: >= 0 bytes, -1 none, -2 half, -3 one byte short of the link table
        const char* reason;
    };
    const damaged cases[] = {
        {"cut at half its length (inside its header)", -1, {}, -2, "has no whole package header"},
        {"cut inside its name records", -1, {}, -3, "its name records run past the end of the file"},
        {"cut inside its header", -1, {}, 200, "has no whole package header"},
        {"a point count past the file", GVM_PT_POINT_COUNT, le16(50), -1, "its point records run past"},
        {"a point table far out", GVM_PT_POINT_TABLE, le32(0xFFFFFFF0u), -1, "its point records run past"},
        {"a name table far out", GVM_PT_NAME_TABLE, le32(0xFFFFFFF0u), -1, "its name records run past"},
        {"a link table past the file", GVM_PT_LINK_TABLE, le32(100000), -1, "its link table starts past"},
        {"a point record size below 36", GVM_PT_RECORD_SIZES, le16(35), -1, "record sizes below"},
    };
    for (const auto& c : cases) {
        point_set set("pt_damaged");
        if (c.header_field >= 0) set.patch_pt("other.brv", static_cast<size_t>(c.header_field), c.value);
        if (c.cut != -1) {
            auto f = mapdb_test::read_file(set.pt_file("other.brv"));
            // The link table's offset is read from the file itself, so the cut follows the
            // builder's layout. One byte less than it takes away the end of the name records
            // before it.
            const size_t links = gvm_get_u32(f.data() + GVM_PT_LINK_TABLE);
            const size_t length = c.cut == -2 ? f.size() / 2 : c.cut == -3 ? links - 1 : static_cast<size_t>(c.cut);
            // Makes sure the resize below really shortens the file and does not pad it.
            ASSERT_LT(length, f.size()) << c.what;
            f.resize(length);
            mapdb_test::write_file(set.pt_file("other.brv"), f);
        }
        auto& ctx = set.pt_context();
        ASSERT_EQ(gvm_mdb_pt_init(&ctx), 0) << c.what;
        ASSERT_EQ(gvm_mdb_pt_open_package(1), 0) << c.what;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(gvm_mdb_pt_open_package(2), -1) << c.what;
        // Taken right after the call, so the text belongs to this one open and other output stays
        // visible.
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("the point data package "), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find("other.brv (package 2) is damaged: "), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(gvm_mdb_pt_record_count(&ctx), 2) << c.what;
        EXPECT_EQ(name_of(0), u"城二地铁站") << c.what;
    }
    // A damaged first package: the index still opens, no package is open.
    point_set set("pt_damaged_first");
    set.patch_pt("pack.brv", GVM_PT_POINT_TABLE, le32(0xFFFFFFF0u));
    auto& ctx = set.pt_context();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(gvm_mdb_pt_init(&ctx), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("pack.brv (package 0) is damaged"), std::string::npos);
    // With no earlier package to keep, the count is 0, and a search reports -2 instead of "nothing
    // found".
    EXPECT_EQ(gvm_mdb_pt_record_count(&ctx), 0);
    gvm_mdb_pt_result found[4];
    EXPECT_EQ(gvm_mdb_pt_nearest(DATA_CX, DATA_CY, 1000, nullptr, found, 4, 0), -2);
    EXPECT_EQ(gvm_mdb_pt_open_package(2), 0);
}

TEST(PointData, InitAndCloseEdges) {
    point_set set("pt_init");
    auto& ctx = set.pt_context();
    std::string deep(300, 'd');
    // A copy with another folder but the same state block, so a failed init can be seen to leave
    // that shared state closed.
    gvm_mdb_context long_folder = ctx;
    long_folder.data_folder = deep.c_str();
    EXPECT_EQ(gvm_mdb_pt_init(&long_folder), -1);
    gvm_mdb_context missing = ctx;
    const std::string nowhere = set.folder + "/NOWHERE";
    missing.data_folder = nowhere.c_str();
    EXPECT_EQ(gvm_mdb_pt_init(&missing), -1);
    gvm_mdb_pt_result r[2];
    EXPECT_EQ(gvm_mdb_pt_nearest(DATA_CX, DATA_CY, 100, nullptr, r, 2, 0), -2);
    EXPECT_EQ(gvm_mdb_pt_package_count(&missing), 0);
    EXPECT_EQ(gvm_mdb_pt_record_count(&missing), 0);
    gvm_mdb_pt_close(&missing);
    // Without engine memory (no data set open) there is no read buffer.
    gvm_mdb_release_buffer();
    // -2 tells missing memory from the -1 of a missing or overlong folder.
    EXPECT_EQ(gvm_mdb_pt_init(&ctx), -2);
    gvm_mdb_pt_close(&ctx);
    ASSERT_EQ(set.open(), 0);
    // The same state block can be opened after the failures above, and a second init on an open
    // reader is accepted without change.
    ASSERT_EQ(gvm_mdb_pt_init(&ctx), 0);
    EXPECT_EQ(gvm_mdb_pt_init(&ctx), 0);  // already open
    EXPECT_EQ(gvm_mdb_pt_record_count(&ctx), 4);
}

struct near_point {
    int32_t number;
    int64_t d2;
};

// Reference search over the builder's model, one point after another. It has to follow the
// reader's rules exactly, rounding and tie order included, because the test compares whole lists.
std::vector<int32_t> brute_nearest(const mapbuild_pt_package& p, int32_t x, int32_t y, int32_t radius,
                                   const char16_t* keyword, int32_t maximum, int32_t kind) {
    // A larger radius is cut to 30000 metres, so the test's 50000 behaves like 30000.
    radius = std::min(radius, 30000);
    int32_t ux = 0, uy = 0;
    gvm_geo_units_per_meter(x, y, &ux, &uy);
    // The larger of the two unit factors serves for both axes, so the box cannot cut off points
    // that the circle keeps. 64 bits carry over into the comparisons with x and y.
    const int64_t h = int64_t{std::max(ux, uy)} * radius;
    std::vector<near_point> v;
    for (size_t i = 0; i < p.points.size(); ++i) {
        const auto& q = p.points[i];
        if (q.kind == -1 || q.kind == -2) continue;
        if (kind && q.kind != kind) continue;
        if (!(x - h < q.at.x && q.at.x < x + h && y - h < q.at.y && q.at.y < y + h)) continue;
        // Each axis is cut to whole metres before squaring: with 35 units to a metre, a difference
        // of 99 counts as 2. Rounding any later would change distances and ties.
        const int64_t mx = (x - int64_t{q.at.x}) / ux, my = (y - int64_t{q.at.y}) / uy;
        const int64_t d2 = mx * mx + my * my;
        if (d2 > int64_t{radius} * radius) continue;
        // The keyword is looked for in the stored 21 units only, so a match beyond the cut does
        // not count.
        const std::u16string name = q.name.substr(0, 21);
        if (keyword && *keyword && name.find(keyword) == std::u16string::npos) continue;
        v.push_back({static_cast<int32_t>(i), d2});
    }
    // Stable, so points at equal distance stay in record order.
    std::stable_sort(v.begin(), v.end(), [](const near_point& a, const near_point& b) { return a.d2 < b.d2; });
    std::vector<int32_t> out;
    // At most 32 results come back, whatever maximum is asked for.
    for (size_t i = 0; i < v.size() && static_cast<int32_t>(i) < std::min(maximum, 32); ++i) out.push_back(v[i].number);
    return out;
}

TEST(PointData, NearestMatchesBruteForce) {
    point_set set("pt_nearest", test_set(3000));
    auto& ctx = set.pt_context();
    ASSERT_EQ(gvm_mdb_pt_init(&ctx), 0);
    const auto& package = set.model.packages[0];
    std::mt19937 rng(7);
    // Query points stay within 1000000 units of the centre while the data reaches 1500000, so most
    // searches lie among points.
    std::uniform_int_distribution<int32_t> d(-1000000, 1000000);
    const int32_t radii[] = {500, 5000, 30000, 50000};
    const char16_t* keywords[] = {nullptr, u"", u"公交站", u"东"};
    const int32_t maxima[] = {1, 32, 40};
    std::vector<gvm_mdb_pt_result> results(40);
    int32_t queries = 0;
    // 4 radii, 4 keywords, 3 kinds and 3 maxima make 144 queries, each at a new place. The null
    // and the empty keyword both mean no filter.
    for (int32_t radius : radii)
        for (const char16_t* keyword : keywords)
            for (int32_t kind : {0, 1, 2})
                for (int32_t maximum : maxima) {
                    const int32_t x = DATA_CX + d(rng), y = DATA_CY + d(rng);
                    const int32_t n = gvm_mdb_pt_nearest(x, y, radius, keyword, results.data(), maximum, kind);
                    const auto want = brute_nearest(package, x, y, radius, keyword, maximum, kind);
                    std::vector<int32_t> got;
                    for (int32_t i = 0; i < n; ++i)
                        got.push_back(static_cast<int32_t>(results[static_cast<size_t>(i)].number));
                    // Compares the record numbers in order, so sorting and the cap are checked
                    // along with the selection.
                    ASSERT_EQ(got, want) << "radius " << radius << " kind " << kind << " maximum " << maximum;
                    for (int32_t i = 0; i < n; ++i) {
                        const auto& q = package.points[static_cast<size_t>(got[static_cast<size_t>(i)])];
                        EXPECT_EQ(results[static_cast<size_t>(i)].x, q.at.x);
                        EXPECT_EQ(results[static_cast<size_t>(i)].kind, q.kind);
                    }
                    queries += n > 0;
                }
    EXPECT_GT(queries, 20);  // the queries found something to compare
    // The hub: nearest to its own position, missing neighbours left out.
    ASSERT_EQ(gvm_mdb_pt_nearest(DATA_CX, DATA_CY, 50, nullptr, results.data(), 40, 0), 1);
    EXPECT_EQ(results[0].number, 0u);
    EXPECT_EQ(results[0].count, 8);
    // No room for results, whether by a maximum of 0 or a null array, gives 0 and not an error.
    EXPECT_EQ(gvm_mdb_pt_nearest(DATA_CX, DATA_CY, 50, nullptr, results.data(), 0, 0), 0);
    EXPECT_EQ(gvm_mdb_pt_nearest(DATA_CX, DATA_CY, 50, nullptr, nullptr, 4, 0), 0);
}

}  // namespace
