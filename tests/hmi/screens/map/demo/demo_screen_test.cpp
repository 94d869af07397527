// The demonstration drive screen's own buttons without a run: the speed
// levels and their limits, the browse toggle (the drive held, the map
// cursor at the car, the main-menu key held), the junction panel switch,
// and the stop's return by caller.
#include <gtest/gtest.h>

#include <memory>

#include "engine/base/records/app_records.h"
#include "engine/base/seam_trace.h"
#include "hmi/screens/map/demo/demo_drive.h"
#include "hmi/screens/map/demo/demo_screen.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"

namespace {

// Presses the demonstration screen's buttons by calling its handler directly, with no worker
// running, and checks what each press leaves behind in the settings, the values shared with the
// worker and the button table. The fixture owns a fresh context, settings and navigation state for
// each test and installs them as the global application context. The screen state, the browse word
// and the current screen are globals outside the fixture, so SetUp puts them into a known state
// before each test presses anything.
class DemoScreen : public ::testing::Test {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    gvm_app_context* before = nullptr;

    void SetUp() override {
        before = gvm_hmi_get_app_context();
        ctx->settings = settings.get();
        ctx->nav = nav.get();
        // The car pointer refers into the navigation state, so writing nav->car in a test moves
        // the car that the screen sees.
        ctx->car = &nav->car;
        gvm_hmi_set_app_context(ctx.get());
        // The screen as its entry leaves it, without starting the worker.
        gvm_hmi_set_current_screen(GVM_SCREEN_MAP_BROWSE);
        gvm_hmi_map_browse_word() = 0;
        gvm_hmi_demo_screen_state() = {};
        // The interval has to be in the settings before the publish call, which passes it on to
        // the values shared with the worker.
        settings->sim_interval = GVM_DEMO_ENTRY_INTERVAL;
        gvm_hmi_publish_demo_settings();
        gvm_hmi_demo_drive_layout();
        gvm_seam().trace.clear();
    }
    void TearDown() override {
        gvm_hmi_map_browse_word() = 0;
        // The global must stop pointing at this context before the fixture's members are
        // destroyed.
        gvm_hmi_set_app_context(before);
    }
    int level() const { return gvm_hmi_demo_screen_state().level; }
    uint8_t state_of(int i) const { return gvm_hmi_button(i)->state; }
};

TEST_F(DemoScreen, SpeedLevelsAndTheirIntervals) {
    struct row {
        int button;
        int level;
        int16_t interval;
        bool slower_disabled, faster_disabled;
    };
    // From the entry level 3 up to 5, a press beyond it, down to 1, a press
    // beyond that.
    const row rows[] = {
        {GVM_DEMO_FASTER, 4, 40, false, false}, {GVM_DEMO_FASTER, 5, 8, false, true},
        {GVM_DEMO_FASTER, 5, 8, false, true},   {GVM_DEMO_SLOWER, 4, 40, false, false},
        {GVM_DEMO_SLOWER, 3, 200, false, false}, {GVM_DEMO_SLOWER, 2, 1000, false, false},
        {GVM_DEMO_SLOWER, 1, 5000, true, false}, {GVM_DEMO_SLOWER, 1, 5000, true, false},
    };
    // The rows are successive presses on one running state, so their order matters. Each level
    // changes the interval by a factor of five: 200 at level 3, 40 at level 4, 8 at level 5, and
    // the other way 1000 and 5000.
    for (const row& r : rows) {
        EXPECT_EQ(gvm_hmi_demo_drive_button(r.button), GVM_SCREEN_MAP_BROWSE);
        EXPECT_EQ(level(), r.level);
        EXPECT_EQ(settings->sim_interval, r.interval) << r.level;
        EXPECT_EQ(gvm_hmi_demo_shared().interval.load(), r.interval) << "the worker's copy";
        // Comparing with the disabled state gives a bool, so a button in whatever other state
        // counts as usable. Only the button that would go past an end is disabled.
        EXPECT_EQ(state_of(GVM_DEMO_SLOWER) == GVM_BUTTON_DISABLED, r.slower_disabled) << r.level;
        EXPECT_EQ(state_of(GVM_DEMO_FASTER) == GVM_BUTTON_DISABLED, r.faster_disabled) << r.level;
    }
}

TEST_F(DemoScreen, BrowsingHoldsTheDriveAndTheMapKeys) {
    nav->car.x = 410620950;
    nav->car.y = 81169564;
    // Zeroed so that the car's coordinates can only get here through the press below.
    settings->map_centre_x = settings->map_centre_y = 0;
    EXPECT_EQ(gvm_hmi_demo_drive_button(GVM_DEMO_BROWSE), GVM_SCREEN_MAP_BROWSE);
    EXPECT_EQ(gvm_hmi_map_browse_word().load(), 1);
    EXPECT_EQ(settings->map_centre_x, 410620950) << "the cursor starts at the car";
    EXPECT_EQ(settings->map_centre_y, 81169564);
    EXPECT_EQ(gvm_hmi_map_browse_held(), 1);
    // The main-menu key (10) of the common keys does nothing meanwhile.
    EXPECT_EQ(gvm_hmi_handle_common_key(GVM_SCREEN_MAP_BROWSE, 0, 10, nullptr), GVM_SCREEN_MAP_BROWSE);
    // The same key again, this time through the screen's own input handler; staying on this screen
    // is the sign that it was ignored.
    gvm_input_event menu{GVM_INPUT_KEY, 10, 0, 0};
    EXPECT_EQ(gvm_hmi_demo_drive_input(&menu), GVM_SCREEN_MAP_BROWSE);
    // The same button switches browsing off. Had one of the keys already cleared the word, this
    // press would set it again and the next check would fail.
    EXPECT_EQ(gvm_hmi_demo_drive_button(GVM_DEMO_BROWSE), GVM_SCREEN_MAP_BROWSE);
    EXPECT_EQ(gvm_hmi_map_browse_word().load(), 0);
}

TEST_F(DemoScreen, ThePanelSwitchClosesAndOpensThePanel) {
    auto& g = gvm_hmi_demo_screen_state();
    // The checks below follow a toggle from its starting value, so the test stops here if the
    // panel is not wanted at first.
    ASSERT_EQ(g.panel_wanted, 1);
    gvm_hmi_demo_drive_button(GVM_DEMO_PANEL);
    EXPECT_EQ(g.panel_wanted, 0);
    EXPECT_EQ(gvm_hmi_button(GVM_DEMO_VIEW)->enabled, 1) << "the first view button back while the panel is closed";
    gvm_hmi_demo_drive_button(GVM_DEMO_PANEL);
    EXPECT_EQ(g.panel_wanted, 1);
    EXPECT_EQ(gvm_hmi_button(GVM_DEMO_VIEW)->enabled, 0);
}

TEST_F(DemoScreen, StopReturnsByCaller) {
    struct row {
        int32_t caller;
        int32_t next;
        bool restores;  // the view the 3D demonstration kept comes back
    };
    // Two callers get their own screen back and the other four lead to the main map; only 771630
    // also restores the view.
    const row rows[] = {
        {99999906, 99999906, false}, {771630, 771630, true},
        {881112, GVM_SCREEN_MAIN_MAP, false}, {698068, GVM_SCREEN_MAIN_MAP, false},
        {701000, GVM_SCREEN_MAIN_MAP, false}, {836766, GVM_SCREEN_MAIN_MAP, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.caller);
        // Not the current screen: the drive itself is not stopped again.
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
        gvm_hmi_demo_screen_state().caller = r.caller;
        gvm_hmi_map_browse_word() = 1;
        // The live view and the kept one differ in both values, so a restore shows as north up at
        // level 7 and its absence as 3D at level 2.
        settings->view_mode = GVM_VIEW_MODE_3D;
        settings->scale_level = 2;
        gvm_hmi_set_pending_rotation_view(GVM_VIEW_MODE_NORTH_UP, 7);
        EXPECT_EQ(gvm_hmi_demo_drive_button(GVM_DEMO_STOP), r.next);
        EXPECT_EQ(gvm_hmi_map_browse_word().load(), 0);
        EXPECT_EQ(settings->view_mode, r.restores ? GVM_VIEW_MODE_NORTH_UP : GVM_VIEW_MODE_3D);
        EXPECT_EQ(settings->scale_level, r.restores ? 7 : 2);
        // The kept view is global and SetUp does not reset it, so it is cleared here to keep it
        // from reaching the next row or another test.
        gvm_hmi_set_pending_rotation_view(-1, -1);
    }
}

}  // namespace
