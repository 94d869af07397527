// The built-in style tables and the level groups derived from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/render/layers/render_frame.h"
#include "engine/render/style/style_defaults.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"
#include "style_fixture.h"

namespace style_test {
namespace {

// Checks the built-in style tables by sampling records, symbols and palette rows, then checks how
// each scale level is matched to a group of render records. Records name symbols by index and
// symbols name colours by index, so a changed row in one table can show up in the tests of
// another. The level groups depend on both the records and the scale levels, so those tests put
// the records in place first, then set the scales and read the groups. The last test covers the
// start-up order, where the styles load before any level exists.
bool same(const gvm_render_record& a, const gvm_render_record& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(StyleTest, BuiltInRecordsBindClassesToTheirSymbols) {
    const gvm_style_tables& t = tables();
    EXPECT_EQ(t.record_count, 213);
    EXPECT_EQ(t.point_class_count, 6);
    struct row {
        int index;
        gvm_render_record want;
    };
    // From record 21 on, the index is 21 + 16 * group + position, which gives 12 groups of 16 and
    // the total of 213. The symbol indexes follow the same pattern from bases 32, 224 and 416:
    // group 4, position 14 is record 99 with 110, 302 and 494. Group 5, position 9 departs from
    // it, taking 505 from the 416 block in place of 121.
    const row rows[] = {
        {0, {1, 0, 0, 0, 0, -1}},
        {3, {4, 0, 3, 3, 3, -1}},
        {5, {10001, 0, 10, 10, 0, -1}},
        {17, {10019, 0, 5, 5, 0, -1}},
        {20, {10018, 0, 27, 27, 0, -1}},
        {21, {151, 2500, 32, 224, 0, -1}},
        {30, {160, 2500, 41, 233, 1, 425}},  // outlined x60 in the near groups
        {36, {166, 2500, 47, 239, 1, 431}},
        {21 + 16 * 4 + 14, {265, 50000, 110, 302, 1, 494}},
        {21 + 16 * 5 + 9, {360, 100000, 505, 313, 0, -1}},  // the x60 alternative symbol
        {212, {666, 102400000, 223, 415, 0, -1}},
    };
    for (const row& r : rows) EXPECT_TRUE(same(t.records[r.index], r.want)) << "record " << r.index;
}

TEST_F(StyleTest, BuiltInSymbolsFollowTheRoadKindsAndGroups) {
    const gvm_style_tables& t = tables();
    struct row {
        int index;
        gvm_line_symbol want;
    };
    // Indexes from 416 up are written as 416 + 16 * group + position where that helps: 416 + 16 *
    // 7 + 15 is 543. Index 425 is group 0, position 9, the symbol that record 30 refers to.
    const row rows[] = {
        {0, {45, 2, 0, -1}},
        {1, {49, 3, 20, -1}},
        {4, {121, 2, 1, -1}},
        {6, {0, 0, 0, -1}},
        {17, {152, 6, 0, -1}},
        {27, {151, 13, 0, -1}},
        {32, {11, 2, 0, -1}},
        {41, {141, 2, 0, -1}},
        {47, {17, 3, 0, -1}},
        {233, {141, 2, 0, -1}},
        {425, {19, 4, 0, -1}},
        {431, {78, 6, 0, -1}},
        {430, {20, 4, 0, -1}},
        {511, {22, 6, 0, -1}},
        {505, {19, 2, 0, -1}},
        {416 + 16 * 7 + 15, {22, 4, 0, -1}},
        {416 + 16 * 9 + 2, {13, 1, 0, -1}},
        {639, {0, 0, 0, -1}},
    };
    for (const row& r : rows)
        EXPECT_EQ(std::memcmp(&t.lines[r.index], &r.want, sizeof r.want), 0) << "line symbol " << r.index;
    EXPECT_EQ(t.areas[13].fill, 187);
    EXPECT_EQ(t.areas[13].outline, 187);
    EXPECT_EQ(t.areas[0].fill, 46);
    EXPECT_EQ(t.areas[0].reserved2, -1);
    EXPECT_EQ(t.areas[14].reserved2, 0);
    EXPECT_EQ(t.points[0].second_colour, 182);
}

TEST_F(StyleTest, PalettesKeepTheConventionRows) {
    struct row {
        int index;
        uint32_t day, night;
    };
    const row rows[] = {{1, 0x000000, 0xFFFFFF},   {2, 0xFF0000, 0x00FFFF},   {8, 0x808080, 0x7F7F7F},
                        {13, 0x886677, 0x4C7F99},  {18, 0x227700, 0x32B054},  {45, 0xCCBB77, 0x442411},
                        {141, 0x40C0FF, 0x40C0FF}, {182, 0xC8C800, 0xC8C800}, {185, 0xFFFFFF, 0x000000},
                        {187, 0xE1B5AA, 0xE1B5AA}};
    for (const row& r : rows) {
        EXPECT_EQ(tables().day_palette[r.index], r.day) << r.index;
        EXPECT_EQ(tables().night_palette[r.index], r.night) << r.index;
    }
    // Rows 1 to 9 are exact inverses, as 0xFF0000 by day and 0x00FFFF by night in row 2. Later
    // rows need not be: 141 is the same in both palettes.
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(tables().night_palette[i], tables().day_palette[i] ^ 0xFFFFFFu) << i;
}

// Every colour a built-in symbol draws with must show on the map background
// (area key 20001) in both modes, halos and outlines aside.
TEST_F(StyleTest, BuiltInRoadColoursShowOnTheBackground) {
    const gvm_area_symbol* bg = gvm_md_area_symbol_for_key(ctx.get(), GVM_AREA_KEY_MAP_BACKGROUND);
    ASSERT_NE(bg, nullptr);
    const gvm_style_tables& t = tables();
    // Starts at 21, where the grouped records begin. The looked-up colours are compared, not their
    // indexes, since two different indexes may hold the same colour and the line would still
    // vanish.
    for (int i = 21; i < t.record_count; ++i) {
        const int c = t.lines[t.records[i].line_symbol].colour;
        EXPECT_NE(t.day_palette[c], t.day_palette[bg->fill]) << "record " << i;
        EXPECT_NE(t.night_palette[c], t.night_palette[bg->fill]) << "record " << i;
    }
}

// An empty groups list keeps the built-in records. want is indexed by level like scales, and an
// empty initialiser means 0 for all 13 levels.
struct group_case {
    const char* name;
    std::vector<uint32_t> groups;  // scale groups of the records, in order
    std::array<uint32_t, 13> scales;
    std::array<int32_t, 13> want;
};

class LevelGroups : public StyleTest, public ::testing::WithParamInterface<group_case> {};

TEST_P(LevelGroups, EachLevelTakesTheGroupThatServesIt) {
    const group_case& c = GetParam();
    // The records must be replaced before use_scales, since the groups are read right after it.
    // Only the scale group differs between the new records, and record_count keeps the remaining
    // built-in ones out.
    if (!c.groups.empty()) {
        gvm_style_tables& t = tables();
        t.record_count = static_cast<int16_t>(c.groups.size());
        for (size_t i = 0; i < c.groups.size(); ++i) t.records[i] = {151, c.groups[i], 32, 224, 0, -1};
    }
    use_scales(c.scales);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(tables().level_groups[i], c.want[i]) << "level " << i;
        EXPECT_EQ(gvm_md_level_group(ctx.get(), i), c.want[i]) << "level " << i;
    }
    // Levels just outside 0 to 12 give 0, the same answer as a level without a group.
    EXPECT_EQ(gvm_md_level_group(ctx.get(), -1), 0);
    EXPECT_EQ(gvm_md_level_group(ctx.get(), 13), 0);
}

// A scale between two groups takes the upper one. In the unordered case 1500 gives 8000, because
// the pair 1000 and 8000 comes before 2000 is reached. A scale below the first group takes the
// first, so 500 gives 1000, and one above them all takes the last, so 20000 gives 9000.
INSTANTIATE_TEST_SUITE_P(
    Scales, LevelGroups,
    ::testing::Values(group_case{"flat",
                                 {},
                                 k_flat_scales,
                                 {2500, 5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000, 5000000, 15000000,
                                  102400000, 102400000}},
                      group_case{
                          "perspective",
                          {},
                          k_perspective_scales,
                          {2500, 2500, 2500, 5000, 5000, 10000, 20000, 50000, 50000, 100000, 200000, 500000, 500000}},
                      // Out of order: the first pair that brackets the scale decides.
                      group_case{"not_ascending",
                                 {1000, 1000, 8000, 2000, 9000},
                                 {500, 1000, 5000, 8000, 8500, 9000, 20000, 1500, 2000, 7999, 8001, 3000, 100},
                                 {1000, 1000, 8000, 8000, 9000, 9000, 9000, 8000, 8000, 8000, 9000, 8000, 1000}},
                      group_case{"no_positive_group", {0, 0}, k_flat_scales, {}}),
    [](const ::testing::TestParamInfo<group_case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace style_test

namespace style_test {
namespace {

// Start-up initialises the view (and loads the styles) before it sets the
// scale levels: setting them derives the level groups again, so the
// arterial finds its own record at 1:20000 instead of the first record.
TEST_F(StyleTest, SettingTheLevelsAfterTheViewDerivesTheirGroups) {
    // Clears the count and the flat scales so that the initialisation below runs as it does at
    // start-up, with no levels to derive groups from.
    ctx->scale_level_count = 0;
    std::fill(std::begin(ctx->scale_table), std::end(ctx->scale_table), 0u);
    ASSERT_EQ(gvm_md_init_state(ctx.get()), 0);
    for (int i = 0; i < 13; ++i) ASSERT_EQ(gvm_md_level_group(ctx.get(), i), 0) << "no levels yet";
    ASSERT_EQ(gvm_md_set_scale_levels(ctx.get(), 13, k_flat_scales.data(), k_perspective_scales.data()), 0);
    EXPECT_EQ(ctx->scale_table[3], 20000u);
    EXPECT_EQ(ctx->scale_table_3d[3], 2700u);
    // The group follows the flat scale of level 3, 20000. Its perspective scale, 2700, would have
    // given 5000.
    EXPECT_EQ(gvm_md_level_group(ctx.get(), 3), 20000);
    const gvm_render_record* r =
        gvm_md_find_render_record(ctx.get(), gvm_md_first_render_record_of_level(ctx.get(), 3), 360, 3, 5);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->class_code, 260u) << "the arterial's own record of its group";
    // A null context must be refused with -1, even with a valid level count.
    EXPECT_EQ(gvm_md_set_scale_levels(nullptr, 13, nullptr, nullptr), -1);
}

}  // namespace
}  // namespace style_test
