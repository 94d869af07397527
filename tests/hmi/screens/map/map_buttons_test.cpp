// The common map buttons' zoom and bars: the zoom steps at their limits
// and the beep, the volume keys of the volume bar, the zoom bar's steps
// while an automatic zoom holds the level, the bars' auto-hide, and the
// on-map hot areas in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "device/voice/voice_output.h"
#include "engine/base/records/app_records.h"
#include "engine/base/seam_trace.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/auto_zoom.h"
#include "hmi/screens/map/map_buttons.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"

namespace {

// The bars, the automatic zoom, the buttons, the layout and the current screen are global state.
// SetUp brings them to a known start and TearDown undoes it, so the tests can run in any order.
class MapButtons : public ::testing::Test {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    gvm_app_context* before = nullptr;
    // A full copy of the layout, because the hot area test writes its own positions into the
    // global set.
    gvm_layout_set layout_before{};

    void SetUp() override {
        before = gvm_hmi_get_app_context();
        layout_before = gvm_hmi_layout_set();
        ctx->settings = settings.get();
        ctx->nav = nav.get();
        ctx->screen_width = 800;
        ctx->screen_height = 480;
        gvm_hmi_set_app_context(ctx.get());
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
        gvm_hmi_auto_zoom_state() = {};
        gvm_hmi_map_bars() = {};
        gvm_hmi_clear_buttons();
        gvm_seam().tracing = true;
        gvm_seam().trace.clear();
        // The count is static and carries over from the test before, so it has to start again
        // here.
        heard() = 0;
        // The observer captures nothing and reaches the count through the static function. Prompts
        // of several items, or of another phrase, are not counted.
        gvm_snd_set_prompt_observer([](int count, const gvm_prompt_item* items) {
            if (count == 1 && items[0].value == gvm_snd_resolve_phrase(1)) ++heard();
        });
    }
    // The observer goes first, so nothing is counted during the cleanup. The context goes back
    // last, while ctx, settings and nav still exist.
    void TearDown() override {
        gvm_snd_set_prompt_observer(nullptr);
        gvm_seam().tracing = false;
        gvm_seam().trace.clear();
        gvm_hmi_map_bars() = {};
        gvm_hmi_auto_zoom_state() = {};
        gvm_hmi_clear_buttons();
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_layout_set() = layout_before;
        gvm_hmi_set_app_context(before);
    }
    // The beeps played: one-item prompt lists of the beep's phrase, as the
    // voice output is handed them.
    static int& heard() {
        static int n = 0;
        return n;
    }
    int beeps() const { return heard(); }
};

TEST_F(MapButtons, ZoomButtonsStopAtTheirLimitsAndBeepOnArriving) {
    struct row {
        int16_t level;
        int button;  // zoom in 7, zoom out 8
        int16_t level_after;
        int beeped;
        uint8_t state_after;
    };
    // Zooming in lowers the level and zooming out raises it, between 0 and 12. The button is
    // disabled as soon as the level reaches its limit, so the step from 1 to 0 both beeps and
    // disables it.
    const row rows[] = {
        {0, GVM_MAP_BUTTON_ZOOM_IN, 0, 0, GVM_BUTTON_DISABLED},     // at the limit: silent
        {1, GVM_MAP_BUTTON_ZOOM_IN, 0, 1, GVM_BUTTON_DISABLED},     // arriving: the beep
        {5, GVM_MAP_BUTTON_ZOOM_IN, 4, 0, GVM_BUTTON_NORMAL},       //
        {11, GVM_MAP_BUTTON_ZOOM_OUT, 12, 1, GVM_BUTTON_DISABLED},  //
        {12, GVM_MAP_BUTTON_ZOOM_OUT, 12, 0, GVM_BUTTON_DISABLED},  //
    };
    for (const row& r : rows) {
        gvm_hmi_clear_buttons();
        // Also puts saved_level back to -1, the value that shows below that a press recorded
        // nothing.
        gvm_hmi_auto_zoom_state() = {};
        settings->scale_level = r.level;
        heard() = 0;
        EXPECT_EQ(gvm_hmi_common_map_button_action(r.button, 0, GVM_SCREEN_MAIN_MAP), GVM_SCREEN_MAIN_MAP);
        EXPECT_EQ(settings->scale_level, r.level_after) << "from " << r.level;
        EXPECT_EQ(beeps(), r.beeped) << "from " << r.level;
        EXPECT_EQ(gvm_hmi_button(r.button)->state, r.state_after) << "from " << r.level;
        // A press that changes the level records the new one as the level to restore: from 5 the
        // record is 4. A press at the limit, such as zooming in at 0, leaves it at -1.
        EXPECT_EQ(gvm_hmi_auto_zoom_state().saved_level,
                  r.level_after == r.level && r.beeped == 0 ? -1 : r.level_after);
    }
}

TEST_F(MapButtons, ZoomKeysBeepAtEveryLimitAndShowTheBar) {
    settings->scale_level = 0;
    // Argument 1 zooms in and 0 zooms out. Unlike the on-screen button, the key beeps even when
    // the level is already at its limit and cannot change.
    gvm_hmi_zoom_step_by_key(1);
    EXPECT_EQ(settings->scale_level, 0);
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(gvm_hmi_map_bars().zoom_shown, 1);
    gvm_hmi_zoom_step_by_key(0);
    EXPECT_EQ(settings->scale_level, 1);
    // Still one beep in all, since moving from 0 to 1 reaches no limit.
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(gvm_hmi_auto_zoom_state().saved_level, -1) << "the level to restore is not touched";
}

TEST_F(MapButtons, VolumeKeysOfTheVolumeBar) {
    struct row {
        int32_t volume;
        uint16_t key;
        int taken;
        int32_t volume_after;
        uint8_t mute_after;
    };
    // One key press moves the volume by 8191: 20000 becomes 28191. From 60000 the sum would be
    // 68191 and is held at 65535. From 5000 the result would be negative, so it is held at 0 and
    // mute is set. Keys 5 and 55 are left for others to handle, while key 40 is taken without
    // changing the volume.
    const row rows[] = {
        {60000, 2, 1, 65535, 0}, {60000, 16, 1, 65535, 0}, {5000, 3, 1, 0, 1},       {5000, 17, 1, 0, 1},
        {20000, 2, 1, 28191, 0}, {20000, 5, 0, 20000, 0},  {20000, 55, 0, 20000, 0}, {20000, 40, 1, 20000, 0},
    };
    for (const row& r : rows) {
        // Shown again for each row, because a hidden bar takes no key and the row would then test
        // nothing.
        gvm_hmi_set_volume_bar_visible(1);
        settings->volume = r.volume;
        // The rows that reach 0 switch mute on, so it is cleared before each row.
        settings->mute = 0;
        const gvm_input_event ev{GVM_INPUT_KEY, r.key, 0, 0};
        EXPECT_EQ(gvm_hmi_volume_bar_key(&ev), r.taken) << "key " << r.key;
        EXPECT_EQ(settings->volume, r.volume_after) << "key " << r.key;
        EXPECT_EQ(settings->mute, r.mute_after) << "key " << r.key;
    }
    // Key 1 closes the bar and counts as taken. The same key again is not taken, so it stays free
    // for the screen behind.
    const gvm_input_event back{GVM_INPUT_KEY, 1, 0, 0};
    EXPECT_EQ(gvm_hmi_volume_bar_key(&back), 1);
    EXPECT_EQ(gvm_hmi_map_bars().volume_shown, 0);
    EXPECT_EQ(gvm_hmi_volume_bar_key(&back), 0) << "a hidden bar takes no key";
}

TEST_F(MapButtons, AZoomBarStepDuringAnAutomaticZoomKeepsBothLevels) {
    settings->scale_level = 1;
    gvm_hmi_auto_zoom_state().active = 1;
    gvm_hmi_auto_zoom_state().saved_level = 6;
    // A value other than 0, so the check below can tell that the step clears the offset although
    // both levels stay.
    gvm_hmi_auto_zoom_state().scale_offset = -300;
    gvm_hmi_common_map_button_action(GVM_MAP_BUTTON_ZOOM_STEP + 1, 0, GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(settings->scale_level, 1);
    EXPECT_EQ(gvm_hmi_auto_zoom_state().saved_level, 6);
    EXPECT_EQ(gvm_hmi_auto_zoom_state().scale_offset, 0);
    EXPECT_EQ(gvm_hmi_map_bars().zoom_shown, 1);
    // Without it: step 1 records its own level, the others the level before.
    gvm_hmi_auto_zoom_state() = {};
    // The level was 1 before this press, so a saved 7 is the step's own level and not the one it
    // replaced.
    gvm_hmi_common_map_button_action(GVM_MAP_BUTTON_ZOOM_STEP, 0, GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(settings->scale_level, 7);
    EXPECT_EQ(gvm_hmi_auto_zoom_state().saved_level, 7);
    // Here the level moves on to 2, while the level to restore stays 7, the one in use before the
    // press.
    gvm_hmi_common_map_button_action(GVM_MAP_BUTTON_ZOOM_STEP + 2, 0, GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(settings->scale_level, 2);
    EXPECT_EQ(gvm_hmi_auto_zoom_state().saved_level, 7);
}

TEST_F(MapButtons, BarsHideOnceThreeSecondsAfterTheirLastTouch) {
    gvm_hmi_set_volume_bar_visible(1);
    EXPECT_EQ(gvm_hmi_volume_bar_auto_hide(), 0) << "just touched";
    // The time is set back instead of waiting. 3001 ms is just over the three seconds.
    gvm_hmi_map_bars().volume_time = plat_tick_ms() - 3001;
    EXPECT_EQ(gvm_hmi_volume_bar_auto_hide(), 1);
    // The answer is 1 only on the call that hides the bar, so a caller that acts on it does so
    // once.
    EXPECT_EQ(gvm_hmi_volume_bar_auto_hide(), 0) << "once";
    // The zoom bar's flag cleared alone (the back key): still one hide.
    gvm_hmi_show_zoom_bar(1);
    // The shown flag alone does not decide the hide: with it already 0 and the time run out, one
    // hide is still reported.
    gvm_hmi_map_bars().zoom_shown = 0;
    gvm_hmi_map_bars().zoom_time = plat_tick_ms() - 3001;
    EXPECT_EQ(gvm_hmi_zoom_bar_auto_hide(), 1);
    EXPECT_EQ(gvm_hmi_zoom_bar_auto_hide(), 0);
}

// The hot areas in their order: a point on an area's left edge lies
// outside, its right edge inside.
TEST_F(MapButtons, HotAreasInTableOrder) {
    // A reference to the global layout, so these positions take effect at once. TearDown puts the
    // saved copy back.
    gvm_layout_set& L = gvm_hmi_layout_set();
    L.MapButtonsLayout.zoom_bar_x = 700;
    L.MapButtonsLayout.zoom_bar_y = 200;
    L.MapButtonsLayout.zoom_step_x[0] = 600;
    L.MapButtonsLayout.zoom_step_y[0] = 100;
    L.MapButtonsLayout.volume_x = 500;
    L.MapButtonsLayout.volume_y = 0;
    L.MapHotAreasLayout.volume_zone_x = 300;
    L.MapHotAreasLayout.volume_zone_y = 60;
    L.MapWindowLayout.volume_bar_width = 80;
    L.MapWindowLayout.volume_bar_height = 200;
    L.MapWindowLayout.volume_strip_width = 40;
    // The areas take their size from the skin images. The zoom bar at 700,200 with a 56 x 32 image
    // ends at 756,232, the corner that a row below expects to be inside.
    gvm_hmi_put_skin_image(GVM_SCALE_FIRST[0], {56, 32, 0});
    gvm_hmi_put_skin_image(11680, {56, 32, 0});
    gvm_hmi_put_skin_image(1808, {60, 50, 0});
    struct row {
        int x, y;
        uint16_t volume_shown, zoom_shown;
        int code;
    };
    // The volume strip is 40 wide from x = 300, so 310 hits the strip and 350, past it, hits the
    // bar. The strip, the bar and the zoom steps answer only while their bar is shown, the zoom
    // bar and volume button even when it is not.
    const row rows[] = {
        {701, 201, 0, 0, GVM_HOT_ZOOM_BAR},     {700, 201, 0, 0, GVM_HOT_NONE},  // the left edge is outside
        {756, 232, 0, 0, GVM_HOT_ZOOM_BAR},     {610, 110, 0, 1, GVM_HOT_ZOOM_STEP_1},
        {610, 110, 0, 0, GVM_HOT_NONE},         {510, 10, 0, 0, GVM_HOT_VOLUME_BUTTON},
        {310, 100, 1, 0, GVM_HOT_VOLUME_STRIP}, {350, 100, 1, 0, GVM_HOT_VOLUME_BAR},
        {350, 100, 0, 0, GVM_HOT_NONE},
    };
    for (const row& r : rows) {
        // A shown bar also gets a time other than 0, and a hidden one gets 0 for both.
        gvm_hmi_map_bars() = {r.volume_shown, r.zoom_shown, r.volume_shown ? 1u : 0u, r.zoom_shown ? 1u : 0u};
        const gvm_input_event down{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>(r.x), static_cast<int16_t>(r.y)};
        EXPECT_EQ(gvm_hmi_hit_test_map_hot_areas(&down), r.code) << r.x << "," << r.y;
        const gvm_input_event up{GVM_INPUT_PEN_UP, 0, static_cast<int16_t>(r.x), static_cast<int16_t>(r.y)};
        EXPECT_EQ(gvm_hmi_hit_test_map_hot_areas(&up), GVM_HOT_NONE) << "pen-downs only";
    }
    // The volume time starts at 1, so any larger value afterwards must come from the touch on the
    // strip.
    gvm_hmi_map_bars() = {1, 0, 1, 0};
    const gvm_input_event strip{GVM_INPUT_PEN_DOWN, 0, 310, 100};
    gvm_hmi_hit_test_map_hot_areas(&strip);
    EXPECT_GT(gvm_hmi_map_bars().volume_time, 1u) << "the strip restarts the bar's time";
    // The same touch that hit the strip a moment ago now hits nothing, though the bar is still
    // marked as shown.
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
    EXPECT_EQ(gvm_hmi_hit_test_map_hot_areas(&strip), GVM_HOT_NONE) << "map screens only";
}

}  // namespace
