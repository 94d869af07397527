/*
 * Tests look-ups, listings and point queries on the district file, the category table that is read
 * by similar calls, and the builder that writes both. Most tests build a small data set from the
 * fixture, in some cases damage its bytes, open it and then compare result codes and district
 * codes. Damage is written at offsets taken from the file's own header and records, before the set
 * is opened. Listing calls take the room of the output array in n and hand back the number of
 * entries there. Results recur throughout: 0 for success, 1 for a code that is not found, 202 for
 * a cut file, 205 for a missing table, 208 for a full list and 211 for a damaged record.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "districts_fixture.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/search/district_search.h"
#include "tools/mapbuild/lib/district_tables.h"
#include "tools/mapbuild/lib/reports/place_report.h"

namespace {

using namespace district_test;
using mapdb_test::le16;
using mapdb_test::le32;

// Converts a short literal for use as a GBK keyword or expected name. GBK needs up to two bytes a
// character, so the buffer has room for 127 characters and the closing zero.
std::string gbk(const char16_t* text) {
    char out[256];
    gvm_sys_utf16_to_gbk(text, out);
    return out;
}

TEST(Districts, LookUpsByCode) {
    district_set set("district_lookups");
    ASSERT_EQ(set.open(), 0);
    gvm_district_info info;
    ASSERT_EQ(gvm_mdb_district_info(110101, &info), 0);
    EXPECT_EQ(std::u16string(info.name), u"东城区");
    EXPECT_EQ(info.level, 3);
    EXPECT_EQ(info.parent, 110100u);
    EXPECT_EQ(info.child_count, 0);
    EXPECT_EQ(info.score, 0u);
    ASSERT_EQ(gvm_mdb_district_info(110100, &info), 0);
    EXPECT_EQ(info.child_count, 2);
    // The struct still holds 110100 from the look-up before; a miss has to clear it so that no
    // stale district is taken for an answer.
    EXPECT_EQ(gvm_mdb_district_info(999999, &info), 1);
    EXPECT_EQ(info.code, 0u);
    uint8_t raw[124];
    ASSERT_EQ(gvm_mdb_district_record(gvm_mdb_current_state(), 120101, raw), 0);
    EXPECT_EQ(gvm_get_u32(raw), 120101u);
    int32_t x = 5, y = 5;
    ASSERT_EQ(gvm_mdb_district_centre(110000, &x, &y), 0);
    // The fixture sets the centre to the first corner of the outer ring, which for 110000 is the
    // origin of the map.
    EXPECT_EQ(x, X0);
    EXPECT_EQ(y, Y0);
    // A miss also overwrites the coordinates with zeros, replacing the centre found just before.
    EXPECT_EQ(gvm_mdb_district_centre(999999, &x, &y), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The info keeps at most 31 characters of a longer name.
    std::vector<mapbuild_category> long_name = test_districts();
    long_name[0].name = std::u16string(40, u'长');
    district_set longer("district_long", long_name);
    ASSERT_EQ(longer.open(), 0);
    ASSERT_EQ(gvm_mdb_district_info(110000, &info), 0);
    EXPECT_EQ(std::u16string(info.name), std::u16string(31, u'长'));
}

TEST(Districts, Ancestors) {
    district_set set("district_ancestors");
    ASSERT_EQ(set.open(), 0);
    struct ancestor_case {
        uint32_t code;
        int32_t level;
        int32_t want;
    };
    // The search starts at the parent, so asking for a district's own level gives the parent and
    // not the district: 110101 at level 3 gives 110100. Level 0 ends above the province and gives
    // 0. Levels -1 and 255 and unknown codes give -1.
    const ancestor_case cases[] = {
        {110101, 2, 110100}, {110101, 1, 110000}, {110101, 3, 110100}, {110100, 1, 110000}, {110101, 0, 0},
        {110101, -1, -1},    {110101, 255, -1},   {999999, 2, -1},     {0, 2, -1},
    };
    for (const auto& c : cases) {
        // Starts at a value that no row expects, so the check below proves that the output is
        // written on failures as well.
        int32_t out = 7;
        EXPECT_EQ(gvm_mdb_district_ancestor(c.code, c.level, &out), c.want) << c.code << " " << c.level;
        EXPECT_EQ(out, c.want);
    }
    EXPECT_EQ(gvm_mdb_district_ancestor(110101, 2, nullptr), 110100);
}

TEST(Districts, ListingsByModeFilterAndMatch) {
    district_set set("district_lists");
    ASSERT_EQ(set.open(), 0);
    // The listing of provinces leaves out those whose bit is clear, so the bits are set here
    // before the table runs.
    gvm_mdb_current_state()->province_mask[0] = 0xFF;
    const std::string cheng = gbk(u"城");
    struct list_case {
        const char* what;
        int32_t code;
        // Untyped because the kind decides how it is read: 2 takes UTF-16 text, 1 takes GBK text
        // or pinyin, and 0 takes initials.
        const void* keyword;
        int32_t kind;
        int32_t filter;
        std::vector<uint32_t> want;
    };
    // Code -2 walks all records, -3 those without children, and -1 the leading provinces. The last
    // stops at 110100, so 220000 is not listed although it is at level 1. Filter 2 keeps levels 1
    // and 2, 100 keeps all three, and 1 or a negative value asks for a centre. 120101 has no
    // centre, which leaves the children of 120100 empty under filter -4.
    const list_case cases[] = {
        {"all", -2, nullptr, 1, 0, {110000, 120000, 110100, 120100, 110101, 110102, 120101, 220000}},
        {"childless", -3, nullptr, 1, 0, {110101, 110102, 120101, 220000}},
        {"provinces end at the first other level", -1, nullptr, 1, 0, {110000, 120000}},
        {"children of a city", 110100, nullptr, 2, 0, {110101, 110102}},
        {"children matched in UTF-16", 110100, u"东", 2, 0, {110101}},
        {"all matched in GBK", -2, cheng.c_str(), 1, 0, {110101, 110102}},
        {"pinyin form", -2, "tianjin", 1, 0, {120000, 120100}},
        {"initials of the children", 110100, "X", 0, 0, {110102}},
        {"levels up to 2", -2, nullptr, 2, 2, {110000, 120000, 110100, 120100, 220000}},
        {"levels up to 3", -2, nullptr, 2, 100, {110000, 120000, 110100, 120100, 110101, 110102, 120101, 220000}},
        {"with a centre", -2, nullptr, 2, 1, {110000, 120000, 110100, 120100, 110101, 110102, 220000}},
        {"negative filter: with a centre", 120100, nullptr, 2, -4, {}},
        {"another mode", -7, nullptr, 2, 0, {}},
    };
    for (const auto& c : cases) {
        gvm_district_info infos[20];
        // Holds the room on the way in and the count on the way out, so it has to be set again
        // before each call.
        int32_t n = 20;
        EXPECT_EQ(gvm_srch_districts_by_name(c.code, c.keyword, c.kind, c.filter, &n, infos), 0) << c.what;
        EXPECT_EQ(codes(infos, n), c.want) << c.what;
    }
    // Only provinces with data are listed.
    gvm_mdb_current_state()->province_mask[0] = 0x2;
    // Only bit 1 is left, which belongs to 120000, the second province.
    gvm_district_info infos[20];
    int32_t n = 20;
    ASSERT_EQ(gvm_srch_districts_by_name(-1, nullptr, 1, 0, &n, infos), 0);
    EXPECT_EQ(codes(infos, n), std::vector<uint32_t>{120000});
    n = 20;
    EXPECT_EQ(gvm_srch_districts_by_name(999999, nullptr, 1, 0, &n, infos), 1);
    EXPECT_EQ(n, 0);
}

TEST(Districts, RankedInitialsPutBBeforeJ) {
    district_set set("district_ranked");
    ASSERT_EQ(set.open(), 0);
    gvm_district_info infos[20];
    int32_t n = 20;
    // The order follows the letters, not the keyword.
    for (const char* keyword : {"JB", "BJ"}) {
        n = 20;
        ASSERT_EQ(gvm_srch_districts_by_name(-2, keyword, 0, 0, &n, infos), 0);
        // A letter counts when it begins the initials: BJ, BJS and JL are found, but TJ is not,
        // although it contains a J. Entries are sorted by that letter, so both B districts come
        // before the J one.
        EXPECT_EQ(codes(infos, n), (std::vector<uint32_t>{110000, 110100, 220000})) << keyword;
    }
    // The loop ended with BJ, so JB is searched once more to check the scores for the keyword
    // whose letters are not in sorted order.
    n = 20;
    ASSERT_EQ(gvm_srch_districts_by_name(-2, "JB", 0, 0, &n, infos), 0);
    EXPECT_EQ(codes(infos, n), (std::vector<uint32_t>{110000, 110100, 220000}));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(infos[0].score, static_cast<uint32_t>('B'));
    EXPECT_EQ(infos[1].score, static_cast<uint32_t>('B'));
    EXPECT_EQ(infos[2].score, static_cast<uint32_t>('J'));
    // Unranked with an empty keyword: every name, no scores.
    n = 20;
    // The one child of 110000 is 110100. An empty keyword matches it without giving it a score.
    ASSERT_EQ(gvm_srch_districts_by_name(110000, "", 0, 0, &n, infos), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(infos[0].score, 0u);
}

TEST(Districts, FullListsAnswer208OnlyWithRecordsLeft) {
    district_set set("district_full");
    ASSERT_EQ(set.open(), 0);
    gvm_district_info infos[8];
    // A mark behind the room given to the first call; it shows whether the call writes beyond the
    // two entries it was allowed.
    infos[7].code = 0xDEAD;
    int32_t n = 2;
    EXPECT_EQ(gvm_srch_districts_by_name(-2, nullptr, 1, 0, &n, infos), 208);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(infos[7].code, 0xDEADu);  // cleared only up to the capacity
    // Eight places for eight districts: the list is full, but no record is left over, so the
    // answer is 0 and not 208.
    n = 8;
    EXPECT_EQ(gvm_srch_districts_by_name(-2, nullptr, 1, 0, &n, infos), 0);
    EXPECT_EQ(n, 8);
    // No room at all is a valid request: it reports that records are left and stores none.
    n = 0;
    EXPECT_EQ(gvm_srch_districts_by_name(-2, nullptr, 1, 0, &n, infos), 208);
    EXPECT_EQ(n, 0);
}

TEST(Districts, InsertPositions) {
    gvm_district_info infos[5] = {};
    const uint32_t scores[5] = {2, 4, 4, 6, 9};
    for (int i = 0; i < 5; ++i) infos[i].score = scores[i];
    struct pos_case {
        uint32_t key;
        int32_t n;
        int32_t want;
    };
    // Scores are in ascending order. With all five entries, a key equal to one of them takes that
    // entry's place: 6 gives 3 and 9 gives 4. With a single entry an equal key goes behind it: 2
    // gives 1. Keys between two scores go before the larger one, so 7 gives 4.
    const pos_case cases[] = {{5, 0, 0},  {1, 1, 0}, {2, 1, 1}, {3, 1, 1}, {1, 5, 0},
                              {10, 5, 5}, {6, 5, 3}, {7, 5, 4}, {3, 5, 1}, {9, 5, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(gvm_srch_district_insert_pos(c.key, infos, c.n), c.want) << c.key << " of " << c.n;
}

TEST(Districts, DamagedRecordsAreLeftOutOrRefused) {
    district_set set("district_damage");
    // 东城区 (position 5): children beyond the records; 西城区 (6): its GBK name
    // starts past the name area; 和平区 (7): its name lies outside the file.
    set.patch("NAVIDIST.BRV", set.record_at(5) + 74, le16(3));
    set.patch("NAVIDIST.BRV", set.record_at(5) + 106, le16(7));
    set.patch("NAVIDIST.BRV", set.record_at(6) + 78, le16(70));
    // Byte 73 marks a name stored outside the record; 88 then holds its file offset and 92 its
    // length. The offset written here lies far beyond the end of the file.
    set.patch("NAVIDIST.BRV", set.record_at(7) + 73, {1});
    set.patch("NAVIDIST.BRV", set.record_at(7) + 88, le32(0x7FFFFF00));
    set.patch("NAVIDIST.BRV", set.record_at(7) + 92, le32(8));
    ASSERT_EQ(set.open(), 0);
    gvm_district_info infos[20];
    int32_t n = 20;
    // A listing goes on past damaged records and still answers 0, whereas asking for one of them
    // by code below gives 211.
    ASSERT_EQ(gvm_srch_districts_by_name(-2, nullptr, 2, 0, &n, infos), 0);
    EXPECT_EQ(codes(infos, n), (std::vector<uint32_t>{110000, 120000, 110100, 120100, 220000}));
    gvm_district_info info;
    EXPECT_EQ(gvm_mdb_district_info(110101, &info), 211);
    EXPECT_EQ(gvm_mdb_district_info(110102, &info), 211);
    EXPECT_EQ(gvm_mdb_district_info(120101, &info), 211);
    EXPECT_EQ(info.code, 0u);
    // Here the damaged record is the parent itself, so there is no child range to walk and the
    // listing fails as a whole.
    n = 20;
    EXPECT_EQ(gvm_srch_districts_by_name(110101, nullptr, 2, 0, &n, infos), 211);
    // A code table entry pointing past the records.
    district_set bad_position("district_position");
    const auto& f = bad_position.report.files.at("NAVIDIST.BRV");
    // The header holds the offset of the code table at byte 12. Its entries are 8 bytes: a code,
    // then the position of the record. Position 99 is far past the last one, 8.
    const uint32_t code_table = gvm_get_u32(f.data() + 12);
    bad_position.patch("NAVIDIST.BRV", code_table + 4, le32(99));
    ASSERT_EQ(bad_position.open(), 0);
    // The patch changed the position and left the code alone, so the code read from the built
    // bytes is still the one in the table.
    const uint32_t first_code = gvm_get_u32(f.data() + code_table);
    EXPECT_EQ(gvm_mdb_district_info(first_code, &info), 211);
}

// A code table entry that leads to another district's record: the code is
// not found (the record's own code is not the one asked), and a walk up the
// parents through it ends instead of going round for ever.
TEST(Districts, ACodeLeadingToAnotherRecordIsNotFound) {
    district_set set("district_redirected");
    const auto& f = set.report.files.at("NAVIDIST.BRV");
    const uint32_t code_table = gvm_get_u32(f.data() + 12);
    // Zero can stand for not found because the file begins with its header, so no table entry has
    // that offset.
    size_t entry = 0;
    for (size_t i = 0; i < 8; ++i)
        if (gvm_get_u32(f.data() + code_table + 8 * i) == 110100) entry = code_table + 8 * i;
    ASSERT_NE(entry, 0u);
    // 北京市's entry points at 东城区 (position 5), whose parent is 北京市.
    set.patch("NAVIDIST.BRV", entry + 4, le32(5));
    ASSERT_EQ(set.open(), 0);
    gvm_district_info info;
    // The position is valid and the record there reads well, so the answer is 1 and not 211; what
    // fails is the comparison of the record's code 110101 with the 110100 asked for.
    EXPECT_EQ(gvm_mdb_district_info(110100, &info), 1);
    EXPECT_EQ(info.code, 0u);
    int32_t x = 5, y = 5;
    EXPECT_EQ(gvm_mdb_district_centre(110100, &x, &y), 1);
    ASSERT_EQ(gvm_mdb_district_info(110101, &info), 0) << "the record itself still reads";
    EXPECT_EQ(std::u16string(info.name), u"东城区");
    EXPECT_EQ(gvm_mdb_district_ancestor(110101, 1, nullptr), -1) << "no level-1 ancestor through a missing parent";
    gvm_district_info infos[20];
    int32_t n = 20;
    // Children are reached through the record of their parent, so they cannot be listed by parent
    // while its code leads elsewhere.
    EXPECT_EQ(gvm_srch_districts_by_name(110100, nullptr, 2, 0, &n, infos), 1);
    std::ostringstream out;
    // The report on a point must go on as well: it returns 0, names the district found there and
    // notes the missing parent in its text.
    ASSERT_EQ(mapbuild_where_report(set.folder, at(1, 1).x, at(1, 1).y, out), 0);
    const std::string text = out.str();
    EXPECT_NE(text.find("district 110101  东城区"), std::string::npos) << text;
    EXPECT_NE(text.find("  in 110100: not found (1)"), std::string::npos) << text;
}

TEST(Districts, CutFileGives202) {
    district_set set("district_cut");
    auto f = mapdb_test::read_file(set.file("NAVIDIST.BRV"));
    // Positions count from 0, but the first district is at 1. Cutting at position 6 therefore
    // leaves the districts at 1 to 5, which are the five entries the listing returns together with
    // its error.
    f.resize(set.record_at(6));
    mapdb_test::write_file(set.file("NAVIDIST.BRV"), f);
    ASSERT_EQ(set.open(), 0);
    gvm_district_info infos[20];
    int32_t n = 20;
    EXPECT_EQ(gvm_srch_districts_by_name(-2, nullptr, 2, 0, &n, infos), 202);
    EXPECT_EQ(n, 5);
    int32_t code = 0;
    // The point look-up needs data from behind the cut, so it fails too, although the record of
    // 东城区 itself is still there.
    EXPECT_EQ(gvm_mdb_district_at_point(X0 + S, Y0 + S, &code), 202);
}

TEST(Districts, NoDistrictFile) {
    district_set set("district_none");
    // The district file is optional: opening succeeds without it, and each query reports 205 on
    // its own.
    std::filesystem::remove(set.file("NAVIDIST.BRV"));
    ASSERT_EQ(set.open(), 0);
    gvm_district_info infos[4];
    int32_t n = 4;
    EXPECT_EQ(gvm_srch_districts_by_name(-2, nullptr, 2, 0, &n, infos), 205);
    int32_t code = 0;
    EXPECT_EQ(gvm_mdb_district_at_point(X0, Y0, &code), 205);
    // The output was set to 0 before the call, so this shows that a failed look-up still stores
    // -1.
    EXPECT_EQ(code, -1);
    gvm_district_info info;
    EXPECT_EQ(gvm_mdb_district_info(110000, &info), 205);
}

// The model's own answer: the first district (deepest level first, then in
// model order) whose outer ring holds the point and none of whose holes do.
int32_t brute_force(const std::vector<mapbuild_category>& districts, int32_t x, int32_t y) {
    for (int level = 3; level >= 1; --level)
        for (const auto& d : districts) {
            if (d.level != level || d.rings.empty()) continue;
            bool inside = false;
            for (size_t k = 0; k < d.rings.size(); ++k) {
                std::vector<gvm_point> ring;
                for (const auto& p : d.rings[k]) ring.push_back({p.x, p.y});
                // The model leaves rings open, while the polygon test is given them closed, with
                // the first point repeated at the end.
                ring.push_back(ring.front());
                // A closed ring needs at least four points to enclose an area. The ring of 220000
                // has two points and three once closed, so it stops here with inside still false.
                if (ring.size() <= 3) break;
                const bool in = gvm_geo_point_in_polygon(x, y, static_cast<int32_t>(ring.size()), ring.data()) != 0;
                // Ring 0 is the outer boundary and decides whether the point is in at all; the
                // later rings are holes and can only take it out again.
                if (k == 0) inside = in;
                if (k > 0 && in) inside = false;
                if (!inside) break;
            }
            if (inside) return static_cast<int32_t>(d.code);
        }
    return -1;
}

TEST(Districts, AtPointMatchesTheRingsEverywhere) {
    district_set set("district_points");
    ASSERT_EQ(set.open(), 0);
    const auto districts = test_districts();
    std::mt19937 rng(40);
    // The range reaches two steps past the outermost coordinates on each side, so the points also
    // cover places outside all districts, where both answers must be -1.
    std::uniform_int_distribution<int32_t> dx(-2 * S, 42 * S), dy(-2 * S, 22 * S);
    for (int i = 0; i < 2000; ++i) {
        const int32_t x = X0 + dx(rng), y = Y0 + dy(rng);
        int32_t code = 0;
        ASSERT_EQ(gvm_mdb_district_at_point(x, y, &code), 0);
        ASSERT_EQ(code, brute_force(districts, x, y)) << x << "," << y;
    }
    struct point_case {
        const char* what;
        int32_t x, y;
        int32_t want;
    };
    // Exact spots that random points are unlikely to hit or that show one rule each. The hole
    // belongs to 110102 and not to the district around it. The notch at (12, 7) is outside the L,
    // so the answer moves up one level to 120100. At (5, 15) the city has ended at 10, which
    // leaves the province.
    const point_case cases[] = {
        {"on a vertical edge of the outer ring", X0, Y0 + 2 * S, 110101},
        {"in the hole: the enclave", X0 + 5 * S, Y0 + 5 * S, 110102},
        {"in the notch of the L", X0 + 12 * S, Y0 + 7 * S, 120100},
        {"in the L", X0 + 17 * S, Y0 + 7 * S, 120101},
        {"only a 3-point ring", X0 + 35 * S, Y0 + 5 * S, -1},
        {"north: the province", X0 + 5 * S, Y0 + 15 * S, 110000},
    };
    for (const auto& c : cases) {
        int32_t code = 0;
        ASSERT_EQ(gvm_mdb_district_at_point(c.x, c.y, &code), 0);
        EXPECT_EQ(code, c.want) << c.what;
    }
}

TEST(Districts, OversizedBoundaryIsPassedOver) {
    district_set set("district_oversized");
    const auto& f = set.report.files.at("NAVIDIST.BRV");
    // The header holds the offset of the box table at byte 44. The first entry belongs to 110101,
    // so the patch hits the district that would normally answer for the point tested below.
    const uint32_t boxes = gvm_get_u32(f.data() + 44);
    ASSERT_EQ(gvm_get_u32(f.data() + boxes), 110101u);  // deepest first
    // Byte 24 of an entry is the size of its boundary block. At 30000 it is above the 20480 bytes
    // the builder allows, so the district is skipped and the next level answers with 110100.
    set.patch("NAVIDIST.BRV", boxes + 24, le32(30000));
    ASSERT_EQ(set.open(), 0);
    int32_t code = 0;
    ASSERT_EQ(gvm_mdb_district_at_point(X0 + 2 * S, Y0 + 2 * S, &code), 0);
    EXPECT_EQ(code, 110100);
    // A block whose rings do not add up is passed over too.
    district_set uneven("district_uneven");
    // Byte 20 of the entry is the file offset of the boundary block. It is read from the first
    // set's bytes, which serves because both sets are built from the same model.
    const uint32_t block = gvm_get_u32(f.data() + boxes + 20);
    uneven.patch("NAVIDIST.BRV", block + 4, le32(3));
    ASSERT_EQ(uneven.open(), 0);
    ASSERT_EQ(gvm_mdb_district_at_point(X0 + 2 * S, Y0 + 2 * S, &code), 0);
    EXPECT_EQ(code, 110100);
}

TEST(Categories, LevelsChildrenAndExclusions) {
    district_set set("categories");
    ASSERT_EQ(set.open_all(), 0);
    struct category_case {
        const char* what;
        // Selects the call under test: by level, where the code column is a level, or by parent,
        // where it is a category code or a negative mode. The exclusion column is used by the
        // second call only.
        bool by_level;
        int32_t code;
        const void* keyword;
        int32_t kind;
        int32_t exclusion;
        int32_t result;
        std::vector<uint32_t> want;
    };
    const std::string zhan = gbk(u"站");
    // Mode -2 takes positions 0 to N - 1, so the blank record at position 0 appears as code 0 and
    // the last one, 2902, does not appear. Codes below -3 act like -2; with exclusion 2 that also
    // drops 1102, which exclusion 1 keeps. Code 0 gives an empty list with result 0, but an absent
    // code gives 1.
    const category_case cases[] = {
        {"level 2", true, 2, nullptr, 2, 0, 0, {1101, 1102, 1905, 1919, 1925}},
        {"level 1", true, 1, nullptr, 2, 0, 0, {20001, 20009}},
        {"level 2 matched", true, 2, u"站", 2, 0, 0, {1905, 1919}},
        {"level 3, a name outside its record", true, 3, "pinpaier", 1, 0, 0, {2902}},
        {"no such level", true, 7, nullptr, 2, 0, 0, {}},
        {"children", false, 20001, nullptr, 2, 0, 0, {1101, 1102}},
        {"children, exclusion 2", false, 20001, nullptr, 2, 2, 0, {1101}},
        {"children, exclusion 1", false, 20001, nullptr, 2, 1, 0, {1101, 1102}},
        {"children matched in GBK", false, 20009, zhan.c_str(), 1, 0, 0, {1905, 1919}},
        {"top level", false, -1, nullptr, 2, 2, 0, {20001, 20009}},
        {"positions 0 to N - 1", false, -2, nullptr, 2, 0, 0, {0, 20001, 20009, 1101, 1102, 1905, 1919, 1925, 2901}},
        {"below -3 as -2", false, -9, nullptr, 2, 2, 0, {0, 20001, 20009, 1101, 1905, 1919, 1925, 2901}},
        {"without children", false, -3, nullptr, 2, 0, 0, {0, 1101, 1102, 1905, 1919, 2901}},
        {"code 0", false, 0, nullptr, 2, 0, 0, {}},
        {"absent code", false, 4242, nullptr, 2, 0, 1, {}},
    };
    for (const auto& c : cases) {
        gvm_district_info infos[20];
        int32_t n = 20;
        const int32_t r = c.by_level ? gvm_srch_districts_by_level(c.code, c.keyword, c.kind, &n, infos)
                                     : gvm_srch_district_children(c.code, c.keyword, c.kind, c.exclusion, &n, infos);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(codes(infos, n), c.want) << c.what;
    }
    gvm_district_info info;
    ASSERT_EQ(gvm_mdb_map_district_info(1925, &info), 0);
    EXPECT_EQ(std::u16string(info.name), u"品牌");
    EXPECT_EQ(info.child_count, 2);
    EXPECT_EQ(gvm_mdb_map_district_info(4242, &info), 1);
    gvm_district_info infos[3];
    // Room for three of the nine entries that mode -2 would list, so the call stops early with 208
    // and keeps the three.
    int32_t n = 3;
    EXPECT_EQ(gvm_srch_district_children(-2, nullptr, 2, 0, &n, infos), 208);
    EXPECT_EQ(n, 3);
    // A table whose records are not 124 bytes is refused.
    gvm_mdb_current_state()->category_table[10] = 120;
    EXPECT_EQ(gvm_mdb_map_district_info(1925, &info), 211);
    n = 3;
    EXPECT_EQ(gvm_srch_districts_by_level(1, nullptr, 2, &n, infos), 211);
}

TEST(Categories, NoTable) {
    district_set set("categories_none");
    // Uses open() and not the fixture's open_all(), which would go on to load the categories.
    ASSERT_EQ(set.open(), 0);  // the category table comes with the second stage
    gvm_district_info infos[4];
    int32_t n = 4;
    // With a table, code 0 gives an empty list and result 0, as the test above shows. Here the
    // missing table is reported first.
    EXPECT_EQ(gvm_srch_district_children(0, nullptr, 2, 0, &n, infos), 205);
    EXPECT_EQ(gvm_srch_districts_by_level(1, nullptr, 2, &n, infos), 205);
    gvm_district_info info;
    EXPECT_EQ(gvm_mdb_map_district_info(1101, &info), 205);
}

}  // namespace

namespace {

TEST(DistrictTables, BuilderRefusesWhatTheFileCannotHold) {
    struct refusal {
        const char* what;
        std::vector<mapbuild_category> records;
    };
    std::vector<mapbuild_category> scattered = test_districts();
    // Swaps 110101 with 220000. A record stores the position of its first child and their number,
    // so children that are not next to each other cannot be described.
    std::swap(scattered[4], scattered[7]);  // 110101 and 110102 no longer follow one another
    std::vector<mapbuild_category> rings = test_districts();
    rings[0].rings.assign(17, box(0, 0, 1, 1));
    std::vector<mapbuild_category> large = test_districts();
    large[0].rings[0].clear();
    // 2600 points at 8 bytes each are 20800 bytes, just over the limit. They lie in rows of 50, so
    // no point repeats.
    for (int32_t i = 0; i < 2600; ++i) large[0].rings[0].push_back(at(i % 50, i / 50));
    const refusal cases[] = {
        {"children apart", scattered},
        {"17 rings", rings},
        {"a boundary over 20480 bytes", large},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(mapbuild_record_table(c.records, true, &out, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The forms of a GBK name, and a name too long for the record's name
    // area goes behind the records.
    mapbuild_category c{1, 0, 1, u"北京"};
    c.initials = "BJ";
    c.pinyin = "beijing";
    // Name, initials and pinyin are joined by tabs into one text, which is how a single stored
    // name can be matched in each of the three forms.
    EXPECT_EQ(mapbuild_gbk_forms(c), gbk(u"北京") + "\tBJ\tbeijing");
    // With 60 letters of pinyin the joined text is 4 + 1 + 2 + 1 + 60 = 68 bytes.
    c.pinyin = std::string(60, 'b');
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(mapbuild_record_table({c}, false, &out, &error)) << error;
    // The header holds the start of the records at byte 4. Adding 124 skips the record at position
    // 0, because the first category is written at position 1.
    const uint32_t record = gvm_get_u32(out.data() + 4) + 124;
    EXPECT_EQ(out[record + 73], 1);
    const uint32_t name = gvm_get_u32(out.data() + record + 88);
    // Read up to its closing zero, so this also checks that the builder ends a name stored behind
    // the records.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + name)), mapbuild_gbk_forms(c));
}

}  // namespace
