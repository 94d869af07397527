// The skin image tables index the record's series the way their users
// draw them: the builder stamps each image's name into its pixels, so each
// case reads which image an entry holds.
#include "hmi/toolkit/text/ui_text.h"
#include "pack_fixture.h"

namespace pack_test {
namespace {

// Loads skin 1 of the demo pack and then builds the four tables, so each test starts with entries
// that hold that skin's images.
class SkinTables : public PackTest {
  protected:
    void SetUp() override {
        PackTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the pack would be written on a half-built fixture.
        if (HasFatalFailure()) return;
        gvm_hmi_init_text_table();
        write_pack(demo_pack());
        // The load comes before the builders, because the entries they fill are handles of the
        // loaded skin's images.
        ASSERT_EQ(load(1, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
        gvm_hmi_build_car_arrow_table();
        gvm_hmi_build_shield_digit_tables();
        gvm_hmi_build_user_point_icon_table();
        gvm_hmi_build_user_point_sound_table();
    }
    static const gvm_skin_tables& t() { return gvm_hmi_skin_tables(); }
};

TEST_F(SkinTables, CarArrowsByHeading) {
    struct arrow {
        int entry;
        const char* name;
    };
    // The names fit (90 + 2 * entry) mod 360: entry 45 gives 180, entry 135 wraps to 0, and entry
    // 179 gives 448 - 360 = 88.
    for (const arrow& a : {arrow{0, "90"}, arrow{45, "180"}, arrow{135, "0"}, arrow{179, "88"}, arrow{1, "92"}}) {
        const packbuild::stamp s = stamp_at(t().car_arrow[size_t(a.entry)], GVM_CAR_ARROW_SIZE_IMAGE);
        EXPECT_EQ(s.name, a.name) << "entry " << a.entry;
        EXPECT_EQ(s.skin, 1);
    }
    EXPECT_EQ(t().car_arrow[0], gvm_hmi_skin_image(1408).handle);
    EXPECT_EQ(t().car_arrow[45], gvm_hmi_skin_image(376).handle);
}

TEST_F(SkinTables, DirectionsCompassAndScale) {
    struct entry {
        uint32_t handle;
        int size_at;
        const char* name;
    };
    // The second field goes to stamp_at and need not be the offset of the expected image:
    // scale[11][2] passes 1856 but expects 1872, two steps of 8 further on. Compass rows lie 24
    // apart, so row 35 starts at 13928 + 26 * 24 = 14552.
    const entry cases[] = {
        {t().direction[0], GVM_DIRECTION_FIRST, "1"},
        {t().direction[1], GVM_DIRECTION_FIRST, "2"},
        {t().direction[9], GVM_DIRECTION_FIRST, "10"},
        {t().direction[71], GVM_DIRECTION_FIRST, "72"},
        {t().compass[9][0], GVM_COMPASS_FIRST, "13928"},
        {t().compass[9][2], GVM_COMPASS_FIRST, "13944"},
        {t().compass[35][0], GVM_COMPASS_FIRST, "14552"},
        {t().compass[35][2], GVM_COMPASS_FIRST, "14568"},
        {t().scale[2][0], 11600, "11600"},
        {t().scale[11][2], 1856, "1872"},
        {t().scale[12][1], 13688, "13696"},
    };
    for (const entry& c : cases) EXPECT_EQ(stamp_at(c.handle, c.size_at).name, c.name);
    EXPECT_EQ(t().direction[9], gvm_hmi_skin_image(21208).handle);
    // Built before the unpacking: pack offsets even where the record now
    // names the cache (11600 is pre-unpacked).
    EXPECT_FALSE(gvm_hmi_is_layout_bitmap(t().scale[2][0]));
    EXPECT_TRUE(gvm_hmi_is_layout_bitmap(gvm_hmi_skin_image(11600).handle));
}

TEST_F(SkinTables, ShieldDigits) {
    // Zero lies behind the one, not before it: 1960 is 1888 plus nine steps of 8.
    const gvm_shield_digit& zero = t().shield[0][0];
    const gvm_shield_digit& one = t().shield[0][1];
    EXPECT_EQ(stamp_at(zero.handle, 1960).offset, 1960);
    EXPECT_EQ(stamp_at(zero.handle, 1960).name, "0");
    EXPECT_EQ(stamp_at(one.handle, 1888).offset, 1888);
    EXPECT_EQ(one.width, gvm_hmi_skin_image(1888).width);
    EXPECT_EQ(stamp_at(t().shield[2][5].handle, 2104).name, "5");
}

TEST_F(SkinTables, UserPointIconsAndSounds) {
    // Entry 20 fits 5064 + 8 * 20 = 5224, but entry 21 jumps to 5296 instead of 5232; from there
    // entry 23 is two steps of 8 further, 5312.
    EXPECT_EQ(stamp_at(t().user_point_icon[20], 5064).offset, 5224);
    EXPECT_EQ(stamp_at(t().user_point_icon[21], 5064).offset, 5296);
    EXPECT_EQ(stamp_at(t().user_point_icon[23], 5064).offset, 5312);
    EXPECT_TRUE(gvm_hmi_is_layout_bitmap(t().user_point_icon[0]));
    EXPECT_EQ(t().user_point_sound[0].sound_id, -1);
    EXPECT_EQ(t().user_point_sound[15].sound_id, 999);
    EXPECT_EQ(t().user_point_sound[1].sound_id, 1);
    EXPECT_EQ(std::u16string(t().user_point_sound[1].label), u"无声");
    EXPECT_EQ(std::u16string(t().user_point_sound[16].label), u"播放当前地址");
    EXPECT_EQ(stamp_at(t().user_point_sound[3].image2, 4872).offset, 4872);
}

TEST_F(SkinTables, ArrowsKeepTheStartUpSkinWhileTheCompassFollows) {
    // No builder is called after this load, so what changes below was refreshed by the load
    // itself, and the car arrows still show skin 1.
    ASSERT_EQ(load(2, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
    EXPECT_EQ(stamp_at(t().car_arrow[0], GVM_CAR_ARROW_SIZE_IMAGE).skin, 1);
    EXPECT_EQ(stamp_at(t().compass[0][0], GVM_COMPASS_FIRST).skin, 2);
    EXPECT_EQ(stamp_at(t().direction[0], GVM_DIRECTION_FIRST).skin, 2);
}

}  // namespace
}  // namespace pack_test
