// The map rotation screen: the heading stepped per tick by the configured
// step either way (wrapping below 0), any input ending it at its caller,
// and the view a demonstration page kept put back for that page only.
#include <gtest/gtest.h>

#include <memory>

#include "engine/base/records/app_records.h"
#include "hmi/screens/map/extras/map_extras.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/sys_wrappers.h"

namespace {

// Each test works on its own context, settings and navigation state, and takes the screen through
// one order of calls: enter with a caller and a direction, draw any number of times, then feed one
// input. The draw call is the tick, and the result is read back from nav->car.heading and the
// settings. The rotation step and the pending view lie outside the fixture's own objects, so SetUp
// saves and sets the step and empties the pending view, and TearDown puts the step back.
class Rotation : public ::testing::Test {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    gvm_app_context* before = nullptr;
    uint16_t step_before = 0;

    void SetUp() override {
        before = gvm_hmi_get_app_context();
        ctx->settings = settings.get();
        ctx->nav = nav.get();
        ctx->car = &nav->car;
        gvm_hmi_set_app_context(ctx.get());
        step_before = gvm_hmi_display_values_record()->rotation_step;
        // The headings expected below count on this step: ten ticks turn the map by 20 degrees.
        gvm_hmi_display_values_record()->rotation_step = 2;
        // -1 stands for nothing kept, separately for the view mode and the scale level.
        gvm_hmi_set_pending_rotation_view(-1, -1);
    }
    void TearDown() override {
        gvm_hmi_display_values_record()->rotation_step = step_before;
        gvm_hmi_set_app_context(before);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) gvm_hmi_rotate_screen_draw(nullptr);
    }
};

TEST_F(Rotation, TheHeadingStepsEachTick) {
    struct row {
        int32_t direction;
        uint16_t from;
        int n;
        uint16_t to;
    };
    // Direction 0 turns down and any other value here turns up, 7 as well as 1. With step 2, ten
    // ticks take 90 to 70 or 110, while 1 - 2 wraps to 359 and 359 + 2 wraps to 1.
    const row rows[] = {{0, 90, 10, 70}, {1, 90, 10, 110}, {0, 1, 1, 359}, {7, 359, 1, 1}};
    for (const row& r : rows) {
        nav->car.heading = r.from;
        gvm_hmi_rotate_screen_enter_from(GVM_SCREEN_MAIN_MAP, r.direction);
        ticks(r.n);
        EXPECT_EQ(nav->car.heading, r.to) << r.direction << " from " << r.from;
    }
}

TEST_F(Rotation, AnyInputEndsItAtItsCaller) {
    const gvm_input_event key{GVM_INPUT_KEY, 0, 0, 0}, pen{GVM_INPUT_PEN_DOWN, 0, 100, 100};
    gvm_hmi_rotate_screen_enter_from(650200, 0);
    // The input function takes a non-const event, hence the cast; its result is the screen to go
    // to, the caller given on entry.
    EXPECT_EQ(gvm_hmi_rotate_screen_input(const_cast<gvm_input_event*>(&key)), 650200);
    gvm_hmi_rotate_screen_enter_from(GVM_SCREEN_MAIN_MAP, 1);
    EXPECT_EQ(gvm_hmi_rotate_screen_input(const_cast<gvm_input_event*>(&pen)), GVM_SCREEN_MAIN_MAP);
}

TEST_F(Rotation, DemonstrationPagesGetTheirViewBack) {
    const gvm_input_event key{GVM_INPUT_KEY, 0, 0, 0};
    struct row {
        int32_t caller;
        bool restored;
    };
    const row rows[] = {{771830, true}, {771930, true}, {772030, true}, {772130, true}, {GVM_SCREEN_MAIN_MAP, false}};
    for (const row& r : rows) {
        settings->view_mode = GVM_VIEW_MODE_NORTH_UP;
        settings->scale_level = 6;
        // The view is kept before the settings change, as it is copied from them; 3D at level 2
        // then plays the page's own view, which the restore has to replace.
        gvm_hmi_set_pending_rotation_view(static_cast<int16_t>(settings->view_mode), settings->scale_level);
        settings->view_mode = GVM_VIEW_MODE_3D;
        settings->scale_level = 2;
        gvm_hmi_rotate_screen_enter_from(r.caller, 0);
        EXPECT_EQ(gvm_hmi_rotate_screen_input(const_cast<gvm_input_event*>(&key)), r.caller);
        EXPECT_EQ(settings->view_mode, r.restored ? GVM_VIEW_MODE_NORTH_UP : GVM_VIEW_MODE_3D) << r.caller;
        EXPECT_EQ(settings->scale_level, r.restored ? 6 : 2) << r.caller;
        // Putting the view back uses it up, so the pending mode returns to -1; for the main map it
        // stays pending, and the call below empties it before the next row.
        EXPECT_EQ(gvm_hmi_rotation_view().pending_view_mode, r.restored ? -1 : GVM_VIEW_MODE_NORTH_UP) << r.caller;
        gvm_hmi_set_pending_rotation_view(-1, -1);
    }
    // Only what was kept comes back.
    settings->scale_level = 3;
    // A kept scale level of -1 leaves the current level 3 alone while the view mode is still put
    // back.
    gvm_hmi_set_pending_rotation_view(GVM_VIEW_MODE_HEADING_UP, -1);
    gvm_hmi_restore_pending_rotation_view();
    EXPECT_EQ(settings->view_mode, GVM_VIEW_MODE_HEADING_UP);
    EXPECT_EQ(settings->scale_level, 3);
}

}  // namespace
