// Distances over the map: the display units and their texts, the remaining
// time from the average speed, the guide line's label point, and the guide
// line drawn (or not) on the map screens.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "hmi/screens/map/guide_line.h"
#include "hmi/toolkit/app_context.h"

namespace {

// Each test runs against its own context and nav state. The average speed lives outside them in
// the global fix handler, so SetUp and TearDown both reset that handler, or a speed set by one
// test would reach the next.
class DisplayUnits : public ::testing::Test {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    gvm_app_context* before = nullptr;
    void SetUp() override {
        before = gvm_hmi_get_app_context();
        ctx->nav = nav.get();
        gvm_hmi_set_app_context(ctx.get());
        gvm_gps_reset_handler();
    }
    // The earlier context goes back before ctx and nav are destroyed with the fixture, so the
    // global pointer never outlives them.
    void TearDown() override {
        gvm_gps_reset_handler();
        gvm_hmi_set_app_context(before);
    }
    // The fix handling keeps the average speed; tests set it as a run of
    // fixes would.
    static void average_speed(double kmh) { const_cast<gvm_gps_handler_state&>(gvm_gps_handler()).average_kmh = kmh; }
};

TEST_F(DisplayUnits, TextsAndConversionsFollowTheUnitCode) {
    struct row {
        uint8_t code;
        int small_ok;
        std::u16string small, large;
        double metres, small_value, large_value;
    };
    // The value 1609.344 m is one mile, so codes 6 and 8 expect 5280 feet or 1760 yards and a
    // large value of 1.0. Codes 3 and 9 have no unit texts, yet they still convert as metres and
    // kilometres: 2000 gives 2000 and 2.0.
    const row rows[] = {
        {0, 1, u"m", u"km", 1500, 1500, 1.5},     {7, 1, u"m", u"km", 999, 999, 0.999},
        {6, 1, u"Ft", u"m", 1609.344, 5280, 1.0}, {8, 1, u"Yd", u"m", 1609.344, 1760, 1.0},
        {3, 0, u"", u"", 2000, 2000, 2.0},        {9, 0, u"", u"", 2000, 2000, 2.0},
    };
    for (const row& r : rows) {
        nav->display.distance_unit = r.code;
        // Both buffers start as "x", so an expected empty text passes only if the call wrote the
        // terminator itself.
        char16_t small[8] = u"x", large[8] = u"x";
        EXPECT_EQ(gvm_hmi_distance_unit_text(0, small, std::size(small)), r.small_ok) << int(r.code);
        gvm_hmi_distance_unit_text(1, large, std::size(large));
        EXPECT_EQ(std::u16string(small), r.small) << int(r.code);
        EXPECT_EQ(std::u16string(large), r.large) << int(r.code);
        EXPECT_NEAR(gvm_hmi_to_display_unit(0, r.metres), r.small_value, 0.01) << int(r.code);
        EXPECT_NEAR(gvm_hmi_to_display_unit(1, r.metres), r.large_value, 0.001) << int(r.code);
    }
}

TEST_F(DisplayUnits, RemainingTimeComesFromTheAverageSpeed) {
    EXPECT_EQ(gvm_hmi_remaining_time_seconds(12.5, u"km", 99), 360000) << "no speed: 100 hours";
    average_speed(50);
    // 12.5 km at 50 km/h is a quarter of an hour, 900 s. The unit text decides the scale: 500 with
    // "m" is 0.5 km, which gives 36 s.
    EXPECT_EQ(gvm_hmi_remaining_time_seconds(12.5, u"km", 99), 900);
    EXPECT_EQ(gvm_hmi_remaining_time_seconds(500, u"m", 99), 36);
    // A negative average counts as no speed and gives the same 100 hours, 360000 s.
    average_speed(-3);
    EXPECT_EQ(gvm_hmi_remaining_time_seconds(500, u"m", 99), 360000);
}

TEST(GuideLabel, ThePointThirtyPixelsAlongAndItsFourAnswers) {
    struct row {
        const char* what;
        double x1, y1, x2, y2;
        int32_t result;
        double x, y;
    };
    // The 30 pixels run along the longer axis, not along the line itself. In the steep row y goes
    // from 100 to 130, and x follows by 30 * 40 / 200 = 6 to 106.
    const row rows[] = {
        {"both ends meet: at the target end", 50, 60, 50, 60, -1, 50, 60},
        {"shorter than 30 pixels", 50, 60, 60, 70, -1, 50, 60},
        {"vertical, downwards", 50, 60, 50, 200, 0, 50, 90},
        {"vertical, upwards", 50, 200, 50, 60, 0, 50, 170},
        {"horizontal", 200, 60, 20, 60, 1, 170, 60},
        {"steep: x follows y", 100, 100, 140, 300, 2, 106, 130},
        {"flat: y follows x", 100, 100, 300, 140, 2, 130, 106},
    };
    for (const row& r : rows) {
        // Starting at -1 shows that the point is written even when the answer is -1, where it is
        // the first end of the line.
        double x = -1, y = -1;
        EXPECT_EQ(gvm_hmi_guide_label_point(r.x1, r.y1, r.x2, r.y2, &x, &y), r.result) << r.what;
        EXPECT_NEAR(x, r.x, 1e-9) << r.what;
        EXPECT_NEAR(y, r.y, 1e-9) << r.what;
    }
}

}  // namespace
