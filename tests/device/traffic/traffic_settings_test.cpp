// The traffic settings in the zone table: the switch, the steps through the
// zone list with their answers, the zone name copied within its bounds, the
// interval and the route option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_settings.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "tools/trafficbuild/lib/traffic_feed.h"

namespace {

// Runs the settings functions, which take no context argument, against a context of the test's own
// that is installed as the application's. Until zones() is called the context has no table. After
// it, a test calls the functions and reads the table's words back to see what they wrote.
class TrafficSettings : public ::testing::Test {
  protected:
    gvm_app_context ctx{};
    gvm_app_context* kept = nullptr;
    std::vector<uint8_t> table;

    void SetUp() override {
        // The context found here goes back in TearDown, since ctx ends with the fixture and must
        // not stay installed.
        kept = gvm_sys_app_context();
        gvm_sys_set_app_context(&ctx);
        gvm_tmc_reset_download_module();
    }
    void TearDown() override {
        gvm_tmc_reset_download_module();
        gvm_sys_set_app_context(kept);
    }
    // Zone ids run upward from 500 and the interval is 5. The index is written without a range
    // check, so a row can place -1 or 7 in a list of three. Assigning the vector may move its
    // storage, so the context gets the pointer anew each time.
    void zones(uint32_t count, int32_t current) {
        table = trafficbuild_zone_table(500, 5, count);
        gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE_INDEX, static_cast<uint32_t>(current));
        ctx.traffic_service = table.data();
    }
    uint32_t word(uint32_t at) const { return gvm_get_u32(table.data() + at); }
};

TEST_F(TrafficSettings, WithoutATableNothingIsOnOrPossible) {
    EXPECT_FALSE(gvm_tmc_is_on());
    EXPECT_FALSE(gvm_tmc_switch(true));
    EXPECT_EQ(gvm_tmc_zone_count(), 0);
    EXPECT_EQ(gvm_tmc_current_zone_index(), -1);
    EXPECT_EQ(gvm_tmc_possible_steps(), 0u);
    EXPECT_EQ(gvm_tmc_step_zone(1), GVM_TMC_STEP_NOT_POSSIBLE);
    // The buffer starts non-empty to show that a failed call still writes an empty string.
    char name[8] = "x";
    EXPECT_FALSE(gvm_tmc_current_zone_name(name, sizeof name));
    EXPECT_STREQ(name, "");
}

// Each step from each place in lists of one to three zones: the answer, the
// index and zone id it leaves; a step not possible changes nothing.
TEST_F(TrafficSettings, StepsAnswerFirstLastMovedOrNotPossible) {
    struct row {
        uint32_t count;
        int32_t from;
        int direction;
        gvm_tmc_step_answer answer;
        int32_t to;
    };
    // An answer names where the step ends: with three zones, 0 to 1 is a plain move and 1 to 2
    // reaches the last zone. With two zones each possible step ends at one end of the list. From
    // -1 or 7 no step is possible, even one that leads back towards the list.
    const row rows[] = {
        {1, 0, 1, GVM_TMC_STEP_NOT_POSSIBLE, 0},  {1, 0, -1, GVM_TMC_STEP_NOT_POSSIBLE, 0},
        {2, 0, 1, GVM_TMC_STEP_LAST_ZONE, 1},     {2, 1, -1, GVM_TMC_STEP_FIRST_ZONE, 0},
        {3, 0, 1, GVM_TMC_STEP_MOVED, 1},         {3, 1, 1, GVM_TMC_STEP_LAST_ZONE, 2},
        {3, 2, 1, GVM_TMC_STEP_NOT_POSSIBLE, 2},  {3, 2, -1, GVM_TMC_STEP_MOVED, 1},
        {3, 0, -1, GVM_TMC_STEP_NOT_POSSIBLE, 0}, {3, -1, 1, GVM_TMC_STEP_NOT_POSSIBLE, -1},
        {3, 7, -1, GVM_TMC_STEP_NOT_POSSIBLE, 7},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.count << " zones, from " << r.from << " by " << r.direction);
        zones(r.count, r.from);
        const uint32_t zone_before = word(GVM_TMC_ZT_AT_ZONE);
        EXPECT_EQ(gvm_tmc_step_zone(r.direction), r.answer);
        EXPECT_EQ(static_cast<int32_t>(word(GVM_TMC_ZT_AT_ZONE_INDEX)), r.to);
        if (r.answer == GVM_TMC_STEP_NOT_POSSIBLE) {
            EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE), zone_before);
        } else {
            // Index and zone id must move together: index 2 goes with zone 502.
            EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE), 500u + static_cast<uint32_t>(r.to));
        }
    }
    zones(3, 1);
    EXPECT_EQ(gvm_tmc_possible_steps(), GVM_TMC_CAN_STEP_PREVIOUS | GVM_TMC_CAN_STEP_NEXT);
    zones(3, 0);
    EXPECT_EQ(gvm_tmc_possible_steps(), GVM_TMC_CAN_STEP_NEXT);
    zones(1, 0);
    EXPECT_EQ(gvm_tmc_possible_steps(), 0u);
}

// The name of the current zone, cut to the room given; a name field filled
// to its end still ends within the copy.
TEST_F(TrafficSettings, ZoneNameIsCopiedWithinBounds) {
    zones(3, 2);
    char name[16];
    ASSERT_TRUE(gvm_tmc_current_zone_name(name, sizeof name));
    EXPECT_STREQ(name, "CITY-3");
    char small[4];
    // Room for four bytes gives three characters and the terminator.
    ASSERT_TRUE(gvm_tmc_current_zone_name(small, sizeof small));
    EXPECT_STREQ(small, "CIT");
    // The name field of the third entry: past the table's head, two whole entries and the entry's
    // own leading fields.
    uint8_t* field = table.data() + GVM_TMC_ZT_AT_ENTRIES + 2 * GVM_TMC_ZONE_ENTRY_SIZE + GVM_TMC_ZE_AT_NAME;
    std::fill(field, field + 64, 'Z');
    // The buffer is larger than the 64 bytes filled, so only the field's own length can end the
    // copy at 64.
    char whole[80];
    ASSERT_TRUE(gvm_tmc_current_zone_name(whole, sizeof whole));
    EXPECT_EQ(std::string(whole), std::string(64, 'Z'));
}

TEST_F(TrafficSettings, SwitchIntervalAndRouteOptionLiveInTheTable) {
    zones(2, 0);
    EXPECT_TRUE(gvm_tmc_is_on());
    EXPECT_TRUE(gvm_tmc_switch(false));
    // The word is stored inverted: 1 means off.
    EXPECT_EQ(word(GVM_TMC_ZT_AT_OFF), 1u);
    EXPECT_FALSE(gvm_tmc_is_on());
    EXPECT_EQ(gvm_tmc_get_state(), GVM_TMC_UNAVAILABLE);
    EXPECT_FALSE(gvm_tmc_download_started());
    EXPECT_TRUE(gvm_tmc_switch(true));
    EXPECT_TRUE(gvm_tmc_is_on());
    EXPECT_EQ(gvm_tmc_update_interval(), 5u);
    gvm_tmc_set_update_interval(15);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_PERIOD), 15u);
    EXPECT_FALSE(gvm_tmc_route_option());
    gvm_tmc_set_route_option(true);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ROUTE_SWITCH), 1u);
    EXPECT_TRUE(gvm_tmc_route_option());
    EXPECT_FALSE(gvm_tmc_works_without_fix());
    gvm_tmc_set_works_without_fix(true);
    EXPECT_TRUE(gvm_tmc_works_without_fix());
    // The table is in place, but no car was set in this context, and the selection finds no zone.
    EXPECT_EQ(gvm_tmc_select_zone(), -1);
}

}  // namespace
