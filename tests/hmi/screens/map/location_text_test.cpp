// Location descriptions (the district lookup, the label and announcement
// caches) and the text services of the list screens: full-width folding,
// the upper-case copy, the list focus fix and the edit box's reset rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "tests/engine/mapdb/search/districts_fixture.h"

namespace {

using district_test::at;
using district_test::box;
using district_test::district;
using district_test::S;
using district_test::X0;
using district_test::Y0;

// Two provinces: 广东 over [0,40] with the cities 广州市 [0,20] (districts
// 中心区 [0,10] and 北岸区 [10,20]) and 深圳市 [20,40] (its one district
// 深圳市南山区 holds the city's name); 广西 over [40,60] with 南宁市 and its
// 兴宁区.  All 20 high.
std::vector<mapbuild_category> location_districts() {
    // Each entry gives its code, its parent's code and its level, 1 for a province down to 3 for a
    // district, so 440103 hangs below 440100, which hangs below 440000. The tests rely on these
    // boxes: x = 5 and x = 15 share a city, 25 is another city of the same province, 45 another
    // province, and 80 lies outside them all.
    return {
        district(440000, 0, 1, u"广东", "GD", "guangdong", {box(0, 0, 40, 20)}),
        district(450000, 0, 1, u"广西", "GX", "guangxi", {box(40, 0, 60, 20)}),
        district(440100, 440000, 2, u"广州市", "GZS", "guangzhoushi", {box(0, 0, 20, 20)}),
        district(440300, 440000, 2, u"深圳市", "SZS", "shenzhenshi", {box(20, 0, 40, 20)}),
        district(450100, 450000, 2, u"南宁市", "NNS", "nanningshi", {box(40, 0, 60, 20)}),
        district(440103, 440100, 3, u"中心区", "ZXQ", "zhongxinqu", {box(0, 0, 10, 20)}),
        district(440104, 440100, 3, u"北岸区", "BAQ", "beianqu", {box(10, 0, 20, 20)}),
        district(440305, 440300, 3, u"深圳市南山区", "SZSNSQ", "shenzhenshinanshanqu", {box(20, 0, 40, 20)}),
        district(450102, 450100, 3, u"兴宁区", "XNQ", "xingningqu", {box(40, 0, 60, 20)}),
    };
}

// The label and announcement caches are global and outlive a test. They are cleared once the
// district set is open and again at the end, so no test gets an answer remembered from another
// one.
class LocationTexts : public ::testing::Test {
  protected:
    std::unique_ptr<district_test::district_set> set;
    void SetUp() override {
        set = std::make_unique<district_test::district_set>("location_texts", location_districts());
        ASSERT_EQ(set->open(), 0);
        gvm_hmi_clear_location_caches();
    }
    void TearDown() override { gvm_hmi_clear_location_caches(); }
    // Turns box units into map coordinates, so a test can name a place by the numbers used in the
    // district boxes.
    static int32_t mx(double sx) { return X0 + static_cast<int32_t>(sx * S); }
    // Half the height of the boxes, which are 20 high, so x alone decides which district a point
    // is in.
    static int32_t my() { return Y0 + 10 * S; }
};

TEST_F(LocationTexts, TheLookupNamesDistrictCityAndProvince) {
    char16_t p[GVM_LOCATION_NAME_UNITS], c[GVM_LOCATION_NAME_UNITS], d[GVM_LOCATION_NAME_UNITS];
    int32_t levels = 0;
    EXPECT_EQ(gvm_hmi_district_names_at_point(mx(5), my(), p, c, d, &levels), 440103);
    EXPECT_EQ(std::u16string(p), u"广东");
    EXPECT_EQ(std::u16string(c), u"广州市");
    EXPECT_EQ(std::u16string(d), u"中心区");
    EXPECT_EQ(levels, 3);
    // The levels argument is read as well as written: city mode goes in, the city's code comes
    // back instead of the district's, and levels becomes 2. The three name buffers may be null.
    levels = GVM_DISTRICT_CITY_MODE;
    EXPECT_EQ(gvm_hmi_district_names_at_point(mx(15), my(), nullptr, nullptr, nullptr, &levels), 440100);
    EXPECT_EQ(levels, 2);
    // Set back to 0 because the call before left 2 in it, and the value is an input too.
    levels = 0;
    EXPECT_EQ(gvm_hmi_district_names_at_point(mx(80), my(), p, c, d, &levels), -1);
    EXPECT_EQ(levels, 0);
    // The buffer still held the name from the first lookup, so this shows that a miss empties it.
    EXPECT_EQ(std::u16string(d), u"");
}

TEST_F(LocationTexts, AnnouncementsFollowTheDistrictsEntered) {
    struct step {
        const char* what;
        double x;
        int announce;
        int32_t entered;
        const char16_t* text;
    };
    // The steps are one journey and their order matters, since each result depends on the place
    // remembered from the steps before. The text grows with the highest level that changed: a new
    // district gives its name alone, a new province gives province, city and district. The last
    // step returns the text of x = 45, so the display request at x = 55 did not replace the stored
    // announcement.
    const step steps[] = {
        {"the first lookup only remembers the place", 9.6, 1, 0, u""},
        {"across the border but within 8000 units: nothing", 10.3, 1, 0, u""},
        {"far into the next district of the same city", 15, 1, 1, u"您已进入北岸区"},
        {"further in the same district: no new announcement", 17, 1, 0, u"您已进入北岸区"},
        {"another city whose district holds its name", 25, 1, 1, u"您已进入深圳市南山区"},
        {"another province: all three", 45, 1, 1, u"您已进入广西南宁市兴宁区"},
        {"the display text asks for no announcement", 55, 0, 1, u"兴宁区"},
        {"outside every district", 80, 1, 0, u"您已进入广西南宁市兴宁区"},
    };
    for (const step& s : steps) {
        // No step expects -7, so a call that left the flag unwritten would fail.
        int32_t entered = -7;
        const char16_t* text = gvm_hmi_describe_location(mx(s.x), my(), s.announce, &entered);
        ASSERT_NE(text, nullptr) << s.what;
        EXPECT_EQ(std::u16string(text), s.text) << s.what;
        EXPECT_EQ(entered, s.entered) << s.what;
    }
}

TEST_F(LocationTexts, LabelsJoinCityAndDistrictOnceAndAreCachedNearby) {
    int32_t found = 0;
    EXPECT_EQ(std::u16string(gvm_hmi_location_label(mx(5), my(), &found)), u"广州市中心区");
    EXPECT_EQ(found, 1);
    // The district's name already contains the city's, so the label is not 深圳市深圳市南山区.
    EXPECT_EQ(std::u16string(gvm_hmi_location_label(mx(25), my(), &found)), u"深圳市南山区");
    // Within 3000 units the cache answers, even across the border.
    EXPECT_EQ(std::u16string(gvm_hmi_location_label(mx(25) + 2999, my() - 2999, &found)), u"深圳市南山区");
    // The cache still names the district of the first lookup at x = 25, not one found for the
    // shifted point.
    EXPECT_EQ(gvm_hmi_label_cache().code, 440305u);
    // A miss also marks the cache invalid, so the old label cannot answer for a later point.
    gvm_hmi_location_label(mx(80), my(), &found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(gvm_hmi_label_cache().valid, 0u);
}

TEST(FullWidth, TheTableFoldsWhatItHoldsAndKeepsTheRest) {
    const gvm_fullwidth_entry* t = gvm_hmi_fullwidth_table();
    // Strictly ascending, so no wide character is listed twice. The checks of the first and last
    // index at the end of the test build on this order.
    for (int i = 1; i < GVM_FULLWIDTH_ENTRIES; ++i) ASSERT_LT(t[i - 1].wide, t[i].wide) << i;
    struct row {
        char16_t wide;
        int32_t found;
        char16_t narrow;
    };
    // 0x00B6 and 0xFF5F lie just outside the table, which runs from 0x00B7 to 0xFF5E, while 0xFF0A
    // and 0xFE53 lie within that range but have no entry. All four stay as they are. Two wide
    // characters may share a narrow one, as 0x00F7 and 0x3001 do, so the folding cannot be undone.
    const row rows[] = {{0xFF10, 1, u'0'},  {0xFF0A, -1, 0xFF0A}, {0x00F7, 1, u'\\'},   {0x3001, 1, u'\\'},
                        {0xFF40, 1, u'\''}, {0x00B6, -1, 0x00B6}, {0xFF5F, -1, 0xFF5F}, {0xFE6B, 1, u'@'},
                        {0xFF21, 1, u'A'},  {0xFE53, -1, 0xFE53}};
    for (const row& r : rows) {
        const int32_t i = gvm_hmi_find_fullwidth(r.wide);
        // The index itself varies from row to row, so it is reduced to found or not found.
        EXPECT_EQ(i >= 0 ? 1 : -1, r.found) << std::hex << int(r.wide);
        char16_t text[2] = {r.wide, 0};
        EXPECT_EQ(gvm_hmi_to_halfwidth(text)[0], r.narrow) << std::hex << int(r.wide);
    }
    EXPECT_EQ(gvm_hmi_find_fullwidth(0x00B7), 0);
    EXPECT_EQ(gvm_hmi_find_fullwidth(0xFF5E), GVM_FULLWIDTH_ENTRIES - 1);
}

TEST(UpperCopy, CutsAt39UnitsAndUpperCasesLetters) {
    // The lengths stand at the limit and just past it: 39 units are kept whole, 40 and 41 are both
    // cut to 39.
    for (size_t n : {size_t{39}, size_t{40}, size_t{41}}) {
        std::u16string text(n, u'a');
        // A character without an upper case comes through unchanged and counts as one unit towards
        // the limit.
        text[0] = u'中';
        const std::u16string copy = gvm_hmi_upper_copy(text.c_str());
        EXPECT_EQ(copy.size(), std::min<size_t>(n, GVM_UPPER_COPY_UNITS - 1)) << n;
        EXPECT_EQ(copy, u"中" + std::u16string(copy.size() - 1, u'A')) << n;
    }
    EXPECT_EQ(std::u16string(gvm_hmi_upper_copy(u"g105x")), u"G105X");
    EXPECT_EQ(std::u16string(gvm_hmi_upper_copy(nullptr)), u"");
}

TEST(ListFocus, RowsPastTheItemsMoveToTheFirstRowOrBeforeTheList) {
    gvm_list list{};
    list.first_button = 10;
    list.visible_rows = 5;  // row buttons 12..16 show rows 1..5
    struct row {
        int32_t items, button, want;
    };
    // With 3 items the filled rows are buttons 12 to 14, so button 16 goes back to 12 while 13 and
    // 14 stay. With no items the focus goes to 9, the button before first_button. Buttons 11 and
    // 17 are not rows and are left alone.
    const row rows[] = {{3, 16, 12}, {3, 14, 14}, {3, 13, 13}, {0, 12, 9},
                        {0, 16, 9},  {3, 11, 11}, {3, 17, 17}, {5, 16, 16}};
    for (const row& r : rows) {
        list.item_count = r.items;
        EXPECT_EQ(gvm_hmi_list_fix_focus(&list, r.button), r.want) << r.items << " items, button " << r.button;
    }
    // Without a list the button comes back unchanged.
    EXPECT_EQ(gvm_hmi_list_fix_focus(nullptr, 4), 4);
}

TEST(EditReset, TheNameSearchKeepsItsTextUntilTheCityChanged) {
    gvm_hmi_set_current_screen(GVM_SCREEN_NAME_SEARCH);
    gvm_hmi_city_changed_flag() = 0;
    EXPECT_EQ(gvm_hmi_edit_reset_wanted(), 0);
    // Asking uses the flag up: the first call answers 1 and clears it, so the second answers 0. A
    // caller that asks twice loses the reset.
    gvm_hmi_city_changed_flag() = 1;
    EXPECT_EQ(gvm_hmi_edit_reset_wanted(), 1);
    EXPECT_EQ(gvm_hmi_city_changed_flag(), 0);
    EXPECT_EQ(gvm_hmi_edit_reset_wanted(), 0);
    // On this other screen a reset is wanted even though the flag is already 0.
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
    EXPECT_EQ(gvm_hmi_edit_reset_wanted(), 1);
    gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
}

}  // namespace
