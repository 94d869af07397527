/*
 * Hands window messages, timer ticks and worker requests straight to the window procedure, or
 * calls the handlers beneath it, and then reads what they left in the shared records, the draw and
 * input counters and the seam trace. Nearly all tests share a fixture that puts a counting screen
 * in front, so a redraw or a dispatched input shows as a number. Larger cases are tables of rows,
 * each of which first sets the state it depends on, because an earlier row may have changed it.
 * The configuration, screen table, layouts and hooks belong to the whole process, so whatever a
 * test changes beyond the fixture's own clean-up it has to put back itself.
 */
#include <gtest/gtest.h>

#include "shell/events/external_commands.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "device/card/card_watch.h"
#include "device/customer/customer.h"
#include "device/gps/gps_receiver.h"
#include "device/traffic/traffic_download.h"
#include "device/voice/announcements.h"
#include "engine/base/raster/surface.h"
#include "engine/base/seam_trace.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/render_hooks.h"
#include "engine/render/render_results.h"
#include "engine/render/view/view_convert.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/skin_images.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/dpad.h"
#include "platform/platform.h"
#include "shell/events/dispatch.h"
#include "shell/events/screen_table.h"
#include "shell/params/config.h"
#include "shell/params/params.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"
#include "tests/device/gps/nmea_fixture.h"
#include "tests/shell/shell_fixture.h"

// The window procedure and the main tick driven directly, on a headless
// platform, with one screen whose handlers count what reached them.
namespace {
// Plain globals, since the screen record and the customer hook take bare function pointers that
// carry no state. SetUp sets them to zero, so a count belongs to one test.
int g_draws = 0;
int g_inputs = 0;
void count_draw(const gvm_screen*) { ++g_draws; }
// Answers with the id of the screen that is already current, so the handler itself asks for no
// change of screen.
int32_t count_input(gvm_input_event*) {
    ++g_inputs;
    return gvm_hmi_get_current_screen();
}
int g_taken = 0;
// A non-zero answer claims the message: the window procedure then neither draws, dispatches nor
// runs the tick for it.
int take_everything(uint32_t, uintptr_t, intptr_t, int) {
    ++g_taken;
    return 1;
}

// Adds the counting screen to the headless platform and records of the base fixture. Its own state
// is set after the base SetUp and undone before the base TearDown, because both steps need the
// allocated records.
class WindowProc : public ShellOnHeadless {
  protected:
    static constexpr int32_t k_screen = 770707;

    void SetUp() override {
        // A fatal assertion in the base SetUp returns only from that function. Without this
        // wrapper the lines below would go on with records that were never allocated.
        ASSERT_NO_FATAL_FAILURE(ShellOnHeadless::SetUp());
        // Starting from the default record leaves the fields that are not replaced here at their
        // usual values.
        gvm_screen r = gvm_hmi_default_screen_record(k_screen);
        r.draw = count_draw;
        r.input = count_input;
        gvm_hmi_install_screen(r);
        gvm_hmi_set_current_screen(k_screen);
        g_draws = g_inputs = g_taken = 0;
        // Every test begins with the pen counted as lifted, whatever an earlier test left in this
        // global.
        gvm_hmi_pen_up_seen = 1;
        // Leaves start-up marked as not complete and no save pending. A test that needs either
        // sets it itself.
        gvm_hmi_shell() = gvm_shell_state{};
    }
    // Puts the process-wide state back, including the GPS status screen, whose draw one test
    // replaces. The base TearDown comes last because it frees the records and shuts the platform
    // down.
    void TearDown() override {
        gvm_hmi_install_screen(gvm_hmi_default_screen_record(k_screen));
        gvm_hmi_install_screen(gvm_hmi_default_screen_record(GVM_SCREEN_GPS_STATUS));
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_customer() = {};
        gvm_hmi_input_suspend = 0;
        ShellOnHeadless::TearDown();
    }
    // The data folder is new for each test, so the file exists only once something has saved.
    // After the first save this stays true for the rest of the test.
    bool settings_saved() const { return std::filesystem::exists(root_ + "/NaviParamsDH/NaviParams.brv"); }
    // A direct call, not a posted message: everything the procedure does has happened by the time
    // it returns. The window handle is null, so these tests need no window.
    intptr_t send(uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0) {
        return gvm_hmi_window_proc(nullptr, msg, wparam, lparam);
    }
    // Compares whole trace entries. A step that is traced together with its arguments is found
    // only by its full text.
    bool traced(const std::string& name) {
        for (const std::string& t : gvm_seam().trace)
            if (t == name) return true;
        return false;
    }
};
}  // namespace

// The counters run on through the test: F1 brings the draws to 1 with no input, and return adds
// two more draws and one input, which gives 3 and 1.
TEST_F(WindowProc, KeysOutsideTheTableRedrawButDoNotDispatch) {
    send(PLAT_WM_KEYDOWN, PLAT_VK_F1);
    EXPECT_EQ(g_draws, 1);
    EXPECT_EQ(g_inputs, 0);
    send(PLAT_WM_KEYDOWN, PLAT_VK_RETURN);
    EXPECT_EQ(g_inputs, 1);
    EXPECT_EQ(g_draws, 3) << "once before the dispatch, once after the input handler";
    EXPECT_EQ(gvm_hmi_get_input_event()->key, 0) << "return is key index 0";
    send(PLAT_WM_KEYUP, PLAT_VK_RETURN);
    EXPECT_EQ(g_inputs, 1) << "key-up is not an input event";
}

// A key, a pen-down and a close are sent in turn, so the flag is shown to work ahead of the choice
// by message kind. TearDown lifts the suspension again.
TEST_F(WindowProc, SuspendedInputDropsEveryMessage) {
    gvm_hmi_input_suspend = 1;
    send(PLAT_WM_KEYDOWN, PLAT_VK_RETURN);
    send(PLAT_WM_LBUTTONDOWN, 0, plat_make_lparam(5, 5));
    send(PLAT_WM_CLOSE);
    EXPECT_EQ(g_draws + g_inputs, 0);
    EXPECT_FALSE(traced("free_work_buffers")) << "not even the shutdown runs";
}

// The hook sees a message before the procedure does: the key and the timer each count once, and
// the absent traffic ageing step shows that the tick never began.
TEST_F(WindowProc, CustomerLibraryMayTakeMessages) {
    gvm_hmi_customer().proc_mess = take_everything;
    send(PLAT_WM_KEYDOWN, PLAT_VK_RETURN);
    send(PLAT_WM_TIMER, GVM_MAIN_TIMER);
    EXPECT_EQ(g_taken, 2);
    EXPECT_EQ(g_draws + g_inputs, 0);
    EXPECT_FALSE(traced("tmc_age_tick"));
}

// The same message is sent twice with only the start-up flag changed between. The redraw flag is
// cleared first, so that a 1 afterwards can come only from the second message.
TEST_F(WindowProc, RotationNoticeWaitsForStartUp) {
    gvm_hmi_set_full_redraw(0);
    send(PLAT_WM_SETTINGCHANGE);
    EXPECT_EQ(gvm_hmi_is_full_redraw(), 0);
    EXPECT_FALSE(traced("rotate_display"));
    gvm_hmi_shell().startup_complete = 1;
    send(PLAT_WM_SETTINGCHANGE);
    EXPECT_EQ(gvm_hmi_is_full_redraw(), 1);
    EXPECT_TRUE(traced("rotate_display")) << "orientation already right: ask for the present shape";
}

TEST_F(WindowProc, CopyDataOnlyWithExternalControl) {
    const std::u16string text = u"(TNC,002,0,x)";
    // The length is in bytes and leaves out a terminator: 13 UTF-16 units make 26.
    plat_copydata cd{1, static_cast<uint32_t>(2 * text.size()), text.data()};
    gvm_hmi_nav_command_pending() = GVM_NAV_PENDING_NONE;
    send(PLAT_WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&cd));
    EXPECT_EQ(gvm_hmi_nav_command_pending(), GVM_NAV_PENDING_NONE) << "external control off";
    gvm_hmi_config().external_control = 1;
    send(PLAT_WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&cd));
    EXPECT_EQ(gvm_hmi_nav_command_pending(), GVM_NAV_PENDING_COPYDATA) << "kept until the disclaimer is accepted";
    // Neither SetUp nor TearDown touches the pending command, so it is put back here for the tests
    // that follow.
    gvm_hmi_nav_command_pending() = GVM_NAV_PENDING_NONE;
    // Two messages were sent but only one redraw is counted.
    EXPECT_EQ(g_draws, 1);
}

TEST_F(WindowProc, GpsStatusScreenOnTheFastTick) {
    // Only the draw is replaced. The tick picks this screen out by its id, so the test has to use
    // the real one and count its draws; TearDown restores the record.
    gvm_screen r = gvm_hmi_default_screen_record(GVM_SCREEN_GPS_STATUS);
    r.draw = count_draw;
    gvm_hmi_install_screen(r);
    gvm_hmi_set_current_screen(GVM_SCREEN_GPS_STATUS);
    gvm_hmi_config().fast_tick = 1;
    // Cleared so that the 1 read after the tick is known to come from it.
    gvm_hmi_gps_status_fresh() = 0;
    // The volume bar is due to hide: it stays while the tick ends early.
    gvm_hmi_map_bars() = {1, 0, plat_tick_ms() - 4000, 0};
    send(PLAT_WM_TIMER, GVM_MAIN_TIMER);
    EXPECT_EQ(g_draws, 1);
    EXPECT_EQ(gvm_hmi_gps_status_fresh(), 1);
    EXPECT_EQ(gvm_hmi_map_bars().volume_shown, 1) << "the tick ends at the status screen";
    // Screen and overdue bar stay as they were; only the setting changes. The second tick
    // therefore shows that the fast tick, not the status screen alone, is what ends the duties
    // early.
    gvm_hmi_config().fast_tick = 0;
    send(PLAT_WM_TIMER, GVM_MAIN_TIMER);
    EXPECT_EQ(gvm_hmi_map_bars().volume_shown, 0);
}

TEST_F(WindowProc, DeferredSavesRunOnTheTick) {
    gvm_hmi_config().deferred_saving = 1;
    // Mask 5 has bits 0 and 2 set. A busy tick must leave both bits for a later one, and the tick
    // that saves clears the whole mask.
    gvm_hmi_shell().pending_save_mask = 5;
    gvm_hmi_shell().save_busy = 1;
    send(PLAT_WM_TIMER, GVM_MAIN_TIMER);
    EXPECT_FALSE(settings_saved());
    EXPECT_EQ(gvm_hmi_shell().pending_save_mask, 5u) << "still busy: deferred again";
    gvm_hmi_shell().save_busy = 0;
    send(PLAT_WM_TIMER, GVM_MAIN_TIMER);
    EXPECT_TRUE(settings_saved());
    EXPECT_EQ(gvm_hmi_shell().pending_save_mask, 0u);
}

TEST_F(WindowProc, VolumeControlOnTheSlider) {
    // Cleared first so that every area not set below is empty and cannot claim a tap. The layouts
    // are process-wide and are cleared again at the end.
    gvm_hmi_layout_set() = {};
    auto& L = gvm_hmi_layout_set().MapHotAreasLayout;
    L.knob_top = 100;
    L.knob_bottom = 300;
    L.knob_height = 12;
    L.mute_left = 0;
    L.mute_top = 400;
    L.mute_right = 50;
    L.mute_bottom = 450;
    gvm_settings* s = gvm_hmi_get_settings();
    // The starting volume is chosen to differ from the expected one, so a tap that is ignored
    // fails its row.
    struct row {
        int32_t volume_before;
        int16_t x, y;
        int32_t volume_after;
    };
    // Unit 65535 / 200 = 327; the knob of volume 0 sits at 300, of 65535 at 100.
    const row rows[] = {
        {65535, 100, 300, 0},      // tap at the bottom
        {0, 100, 100, 65535},      // tap at the top
        {0, 100, 200, 100 * 327},  // half-way
        {0, 100, 98, 65535},       // two pixels above the top still counts
    };
    // With the travel from 300 up to 100, a tap at y 200 is 100 steps above the bottom and gives
    // 100 * 327 = 32700. The top is expected to give the full 65535, not the product 200 * 327 =
    // 65400, which integer division leaves short.
    for (const row& r : rows) {
        s->volume = r.volume_before;
        gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, r.x, r.y};
        gvm_hmi_volume_control(&ev);
        EXPECT_EQ(s->volume, r.volume_after) << "y " << r.y;
    }
    s->mute = 0;
    // The point (10, 420) lies in the mute area, 0 to 50 across and 400 to 450 down, away from the
    // slider taps at x 100. The same event sent twice switches the mute on and off again.
    gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, 10, 420};
    gvm_hmi_volume_control(&ev);
    EXPECT_EQ(s->mute, 1);
    EXPECT_TRUE(settings_saved());
    gvm_hmi_volume_control(&ev);
    EXPECT_EQ(s->mute, 0);
    gvm_hmi_layout_set() = {};
}

// One 16-bit picture is presented at each colour depth and read back from the platform; the result
// must be the same pixels every time.
TEST_F(WindowProc, FramesAt32BitsShowTheSamePicture) {
    plat_window* win = plat_create_window("T", "T", gvm_hmi_window_proc);
    ASSERT_NE(win, nullptr);
    gvm_gdi_set_display(64, 48, win);
    gvm_gdi_startup();
    uint16_t* px = gvm_gdi_get_surface_pixels(2);
    ASSERT_NE(px, nullptr);
    // The product wraps at 32 bits and its upper half becomes the pixel: 0, 40503, 15470 and so
    // on. Neighbours differ widely, so a shifted row or a lost colour bit shows in the comparison.
    for (int i = 0; i < 64 * 48; ++i) px[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    std::vector<uint16_t> want(px, px + 64 * 48);
    for (int depth : {32, 24, 16}) {
        gvm_hmi_config().colour_depth = depth;
        // Black is shown between rounds. Without it a depth that presented nothing would pass on
        // the picture left by the round before.
        std::vector<uint16_t> black(64 * 48, 0);
        // The last argument is the row length in bytes: 64 pixels of 2 bytes are 128.
        plat_present(win, 0, 0, 64, 48, black.data(), 128);
        gvm_hmi_present_frame(2, 0);
        std::vector<uint16_t> got;
        int w = 0, h = 0;
        ASSERT_TRUE(plat_get_frame(&got, &w, &h));
        ASSERT_GE(w, 64);
        std::vector<uint16_t> top_left;
        // The frame may be wider than the surface, so rows are stepped by the frame's own width w
        // and only the first 64 pixels of each are kept.
        for (int y = 0; y < 48; ++y) top_left.insert(top_left.end(), got.begin() + y * w, got.begin() + y * w + 64);
        EXPECT_EQ(top_left, want) << depth << " bits";
    }
    // The graphics were given this window as their display, so they are shut down while it still
    // exists.
    gvm_gdi_shutdown();
    plat_destroy_window(win);
}

// Holding the pen on the lower arrow of the 3D map's pad moves the map
// centre down a step every 300 ms until the pen is lifted.
TEST(DirectionPadHold, PansWhileHeld) {
    // The input script has to be in the configuration handed to plat_init, and the shared fixture
    // sets none. This test therefore starts and stops the platform itself and repeats the
    // fixture's clean-up by hand.
    char tmpl[] = "/tmp/gvm-dpad-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string script = std::string(tmpl) + "/s.txt";
    FILE* f = std::fopen(script.c_str(), "w");
    // The pen is lifted 1000 ms in, at the point where it was pressed. This line is what ends the
    // hold.
    std::fputs("1000 up 120 100\n", f);
    std::fclose(f);
    plat_config cfg;
    cfg.backend = "headless";
    cfg.script = script;
    ASSERT_EQ(plat_init(&cfg), 0);
    plat_window* win = plat_create_window("T", "T", gvm_hmi_window_proc);
    gvm_hmi_config() = gvm_config{};
    gvm_hmi_config().arrow_step = 5;
    gvm_hmi_alloc_app_context();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    ctx->screen_width = 800;
    ctx->screen_height = 480;
    // Every level gets the same scale, so the pad's steps agree with the scale of 11000 used for
    // the expected step below, whichever level the settings select.
    for (int i = 0; i < GVM_SCALE_LEVELS; ++i) ctx->scale_table[i] = 11000;
    gvm_settings* s = gvm_hmi_get_settings();
    s->map_centre_x = 410600000;
    s->map_centre_y = 81160000;
    s->view_mode = GVM_VIEW_MODE_3D;
    gvm_hmi_get_nav_state()->car.heading = 90;  // north ahead: the map is not turned
    gvm_hmi_set_current_screen(660001);         // one of the screens that draw the map in 3D
    // Only the pad moves the centre here: the screen's own frame draws nothing.
    gvm_screen still = gvm_hmi_default_screen_record(660001);
    still.draw = [](const gvm_screen*) {};
    gvm_hmi_install_screen(still);
    // One pixel of the map screen's flat view, in map units.
    gvm_md_view_args view{};
    // Fills the arguments the way the map screen does; the centre and scale are then fixed by hand
    // so that the expected step does not depend on the settings' scale level.
    gvm_hmi_map_view_args(&view);
    view.centre_x = s->map_centre_x;
    view.centre_y = s->map_centre_y;
    view.scale = 11000;
    gvm_view_record record{};
    gvm_md_view_of_args(&view, &record);
    // Five pixels, the arrow_step set above, times the map units one pixel covers vertically.
    const int32_t step = 5 * record.units_y;
    // This test runs no start-up of the 3D renderer, so its ready flag and context are set
    // directly. Both are taken back below, before the context is freed.
    gvm_3d_state().ready = 1;
    gvm_3d_state().ctx = ctx;
    gvm_md_set_ui_hooks({.current_screen_id = gvm_hmi_get_current_screen});
    gvm_hmi_layout_set() = {};
    gvm_hmi_dpad_button_slot() = 7;
    *gvm_hmi_button(7) = gvm_button{0, 0, 239, 119, 1, 0, {}, {}, {}, 0, 0, 1, 0};
    // The button covers 240 x 120 pixels from the corner. The point (120, 100) is in the middle
    // across and near the lower edge, which is the down arrow, zone 4.
    gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, 120, 100};
    // The call returns only when the pen is up. It repeats the step in the meantime, so all the
    // movement can be read straight after it.
    EXPECT_EQ(gvm_hmi_dpad_press(&ev), 1);
    EXPECT_EQ(gvm_hmi_dpad_zone(), 4u);
    EXPECT_EQ(s->map_centre_x, 410600000);
    // Moving down lowers the y of the centre, so the difference is taken from the starting value
    // to come out positive.
    int32_t moved = 81160000 - s->map_centre_y;
    EXPECT_EQ(moved % step, 0) << "whole steps of 5 pixels";
    // Over 1000 ms the steps fall at 300, 600 and 900, which makes three, or four when one is also
    // made at the press. The two bounds allow either.
    EXPECT_GE(moved / step, 3) << "a step every 300 ms for a second";
    EXPECT_LE(moved / step, 4);
    EXPECT_EQ(gvm_hmi_button(7)->state, GVM_BUTTON_FOCUSED);
    gvm_3d_state().ready = 0;
    gvm_3d_state().ctx = nullptr;
    gvm_md_set_ui_hooks({});
    gvm_hmi_dpad_button_slot() = -1;
    gvm_hmi_install_screen(gvm_hmi_default_screen_record(660001));
    gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    // The records go first, then the window, then the platform, the same order as in the fixture.
    gvm_hmi_free_module_blocks();
    gvm_hmi_free_settings();
    plat_destroy_window(win);
    plat_shutdown();
    // rmdir removes only an empty folder, so the script has to be deleted before it.
    std::remove(script.c_str());
    rmdir(tmpl);
}

TEST_F(WindowProc, CommonKeysMuteAndNearbyShortcut) {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    // A position that can be recognised later: it has to turn up as the centre of the nearby
    // search.
    nav->car.x = 410000000;
    nav->car.y = 81000000;
    gvm_input_event mute{GVM_INPUT_KEY, 60, 0, 0};
    // Sent through the whole dispatch, to show that the common keys are tried before the screen's
    // own input handler.
    EXPECT_EQ(gvm_hmi_dispatch_input(&mute), 0);
    EXPECT_EQ(s->mute, 1);
    EXPECT_EQ(g_inputs, 0) << "the common key took the event";
    // The same key number in a pen event. The type is part of the match, since a pen event may
    // carry any value in its key field.
    gvm_input_event pen_on_60{GVM_INPUT_PEN_DOWN, 60, 0, 0};
    EXPECT_EQ(gvm_hmi_handle_common_keys(&pen_on_60), 0) << "the mute key counts only as a key";

    gvm_input_event nearby{GVM_INPUT_KEY, 61, 0, 0};
    // The refusals come first, while no request has been made. Each of the next steps removes one
    // obstacle: first the screen, then the 3D view.
    EXPECT_EQ(gvm_hmi_open_nearby_shortcut(1920, &nearby), -1) << "not on a map screen";
    gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_MAP);
    gvm_hmi_map_follows_car_flag() = 1;  // as the track map's enter leaves it
    s->view_mode = GVM_VIEW_MODE_3D;
    EXPECT_EQ(gvm_hmi_open_nearby_shortcut(1920, &nearby), -1) << "not in the 3D view";
    s->view_mode = GVM_VIEW_MODE_NORTH_UP;
    // This time the event goes through the dispatch, which must link key 61 to the same category
    // 1920 that the direct calls named.
    EXPECT_EQ(gvm_hmi_dispatch_input(&nearby), 0);
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_NEARBY_RESULTS);
    EXPECT_EQ(gvm_hmi_nearby_request().category, 1920);
    EXPECT_EQ(gvm_hmi_nearby_request().centre.x, 410000000) << "the map follows the car";
    // The list keeps the screen it was opened from.
    EXPECT_EQ(gvm_hmi_nearby_list_view().caller, GVM_SCREEN_TRACK_MAP);
    EXPECT_EQ(gvm_hmi_nearby_list_view().current_kind, 1920u) << "the list of that kind";
}

// The end request is sent three times: with no drive, with a drive but no record, and with both.
// Only the last may change anything.
TEST_F(WindowProc, EndOfTheDemonstrationDrive) {
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_worker_request rec{0, 0, 0, 0};
    send(GVM_APP_REQUEST, 4025, reinterpret_cast<intptr_t>(&rec));
    EXPECT_EQ(gvm_hmi_get_current_screen(), k_screen) << "no drive runs: nothing happens";
    // The state a running replay leaves behind. Status and satellite count are set away from their
    // resting values so that the reset can be seen.
    nav->simulation = GVM_SIM_REPLAY;
    s->fix_status = GVM_GPS_STATUS_REPLAYED;
    nav->gps_fix.satellites = 6;
    send(GVM_APP_REQUEST, 4025, 0);
    EXPECT_EQ(nav->simulation, 1) << "the record is required";
    // A main map that only counts its draws keeps the map-changed flag (the
    // map's own draw takes it).
    gvm_screen map = gvm_hmi_default_screen_record(GVM_SCREEN_MAIN_MAP);
    map.draw = count_draw;
    gvm_hmi_install_screen(map);
    send(GVM_APP_REQUEST, 4025, reinterpret_cast<intptr_t>(&rec));
    // Put back directly after the request, since TearDown restores only the fixture's screen and
    // the GPS status screen.
    gvm_hmi_install_screen(gvm_hmi_default_screen_record(GVM_SCREEN_MAIN_MAP));
    EXPECT_EQ(nav->simulation, GVM_SIM_LIVE);
    EXPECT_EQ(s->fix_status, GVM_GPS_STATUS_NO_FIX);
    EXPECT_EQ(nav->gps_fix.satellites, 0);
    EXPECT_EQ(s->map_changed, 1);
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_MAIN_MAP);
}

// The first request copies the saved position into the start position. The second begins with a
// refilled record, so aux going from 9 to 0 and result from 10 to 1 are its own answers.
TEST_F(WindowProc, ReplayStepFromAPointAndRestoredStart) {
    gvm_settings* s = gvm_hmi_get_settings();
    s->saved_x = 123;
    s->saved_y = 456;
    gvm_worker_request rec{7, 8, 9, 10};
    send(GVM_APP_REQUEST, 4030, reinterpret_cast<intptr_t>(&rec));
    EXPECT_EQ(gvm_hmi_get_app_context()->start_x, 123);
    EXPECT_EQ(gvm_hmi_get_app_context()->start_y, 456);
    rec = {7, 8, 9, 10};
    send(GVM_APP_REQUEST, 4027, reinterpret_cast<intptr_t>(&rec));
    EXPECT_EQ(rec.aux, 0);
    EXPECT_EQ(rec.result, 1) << "the seam's track has ended";
}

// Input polling variants: when a key counts, and how long a held key waits.
TEST_F(WindowProc, InputPollVariants) {
    plat_window* win = plat_create_window("T", "T", gvm_hmi_window_proc);
    ASSERT_NE(win, nullptr);
    struct row {
        int16_t variant;
        uint32_t msg;
        int result;
        uint16_t type, key;
    };
    // The units digit picks the polling scheme, a tens digit of 1 makes a key count at key-down,
    // and the hundreds digit admits the private key messages. So 11 takes the key-down that 1
    // leaves for the key-up.
    const row rows[] = {
        {11, PLAT_WM_KEYDOWN, 1, 0, 0},  // units 1, tens 1: at key-down
        {11, PLAT_WM_KEYUP, 0, 0xFFFF, 0xFFFF},
        {1, PLAT_WM_KEYDOWN, 0, 0xFFFF, 0xFFFF},
        {1, PLAT_WM_KEYUP, 1, 0, 0},  // variant 1: at key-up
        {2, PLAT_WM_LBUTTONDOWN, 1, 1, 0},
        {2, PLAT_WM_MOUSEMOVE, 0, 1, 0},
        {12, PLAT_WM_KEYDOWN, 1, 0, 0},
        {3, PLAT_WM_KEYDOWN, 0, 1, 0},
        {301, 0x8629, 1, 0, 0},            // a private key release
        {301, 0x8625, 0, 0xFFFF, 0xFFFF},  // ... only with wParam 9
        {1, 0x8629, 0, 0xFFFF, 0xFFFF},    // and only when the hundreds digit asks
    };
    for (const row& r : rows) {
        gvm_hmi_config().input_variant = r.variant;
        // Every message carries the return key as its wParam, pen messages too. That is why
        // 0x8625, which needs wParam 9, is not taken.
        plat_post_message(win, r.msg, PLAT_VK_RETURN, plat_make_lparam(3, 4));
        // Filled with 0xFFFF so that a field the poll did not write can be told from a written 0.
        // The pen move needs this: it answers 0 and yet sets the type to 1.
        gvm_polled_event ev{0xFFFF, 0xFFFF, 0, 0};
        EXPECT_EQ(gvm_hmi_poll_input(&ev), r.result) << r.variant << " msg " << r.msg;
        EXPECT_EQ(ev.type, r.type) << r.variant << " msg " << r.msg;
        EXPECT_EQ(ev.key, r.key) << r.variant << " msg " << r.msg;
        plat_msg m{};
        // Empties the queue, so that a message the poll left behind is not read by the next row.
        while (plat_peek_message(&m, 0, 0, true)) {}
    }
    // With an empty queue this variant waits at least 350 ms and still answers 1. The result alone
    // does not prove that an event was filled in.
    gvm_hmi_config().input_variant = 3;
    gvm_polled_event ev{7, 7, 7, 7};
    uint32_t start = plat_tick_ms();
    EXPECT_EQ(gvm_hmi_poll_input(&ev), 1);
    EXPECT_GE(plat_tick_ms() - start, 350u);
    EXPECT_EQ(ev.type, 7) << "no input: the event is untouched";
    plat_destroy_window(win);
}

// The drawing calls are judged by their traced bitmaps: x, y, width, height, image, surface slot.
// Calls that must draw nothing are mixed in, and each shows by having no entry.
TEST_F(WindowProc, SharedDrawingOperations) {
    gvm_layout_set& L = gvm_hmi_layout_set();
    L = {};
    L.DisplayLayout.width = 800;
    L.DisplayLayout.height = 480;
    L.TitleBarLayout.bar_height = 32;
    L.BottomHintLayout.strip_height = 40;
    // The images come from the skin value record.
    gvm_hmi_put_skin_image(GVM_SKIN_BODY_BACKGROUND, {800, 448, 11});
    gvm_hmi_put_skin_image(GVM_SKIN_BOTTOM_STRIP, {800, 40, 22});
    gvm_hmi_put_skin_image(GVM_SKIN_MANEUVER_FLAGS[0], {20, 30, 44});
    // The slot for calls that are given none: it is the final 2 in the expected entries.
    gvm_hmi_get_app_context()->display_slot = 2;
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
    gvm_hmi_set_full_redraw(0);
    // Only what the next block draws is compared, so earlier entries are dropped.
    gvm_seam().trace.clear();
    gvm_hmi_draw_title_bar(77, 2);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_bottom_bar();  // the main menu draws its strip on every redraw
    gvm_hmi_draw_bottom_hint(u"");
    // Without a full redraw the title bar and body are skipped, and an empty hint draws nothing.
    // The strip remains, at y = 480 - 40 = 440.
    EXPECT_EQ(gvm_seam().trace, (std::vector<std::string>{"draw_bitmap 0 440 800 40 22 2"}));
    gvm_hmi_set_current_screen(k_screen);
    // With a full redraw the body starts below the 32-pixel title bar and fills the other 448
    // lines.
    gvm_hmi_set_full_redraw(1);
    gvm_seam().trace.clear();
    gvm_hmi_draw_title_bar(0, 2);
    gvm_hmi_draw_title_bar(77, 3);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_bottom_hint(u"提示");
    gvm_hmi_draw_maneuver_flag(3, 100, 200, 4);
    gvm_hmi_draw_maneuver_flag(3, 100, 200, 1);
    // The flag stands on its point: 20 x 30 pixels at (100, 200) start at x = 100 - 10 = 90 and y
    // = 200 - 30 = 170. Title image 0, the hint with text and the flag call ending in 1 leave no
    // entry.
    EXPECT_EQ(gvm_seam().trace,
              (std::vector<std::string>{"draw_bitmap 0 0 800 32 77 3", "draw_bitmap 0 32 800 448 11 2",
                                        "draw_bitmap 90 170 20 30 44 3"}));
    L = {};
    // The image table outlives the test, so the three entries are emptied again.
    for (int at : {GVM_SKIN_BODY_BACKGROUND, GVM_SKIN_BOTTOM_STRIP, GVM_SKIN_MANEUVER_FLAGS[0]})
        gvm_hmi_put_skin_image(at, {});
}

// The worker requests: each runs only with what it requires (the
// demonstration drive active, its record) and answers in the record.
TEST_F(WindowProc, WorkerRequests) {
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    // Four different non-zero values, so that any field a request writes shows, even one it sets
    // to 0.
    constexpr gvm_worker_request k_untouched{7, 8, 9, 10};
    struct row {
        const char* what;
        uint16_t code;
        uint8_t simulation;
        bool record;
        std::map<std::string, int> answers;
        gvm_worker_request answer;  // the record afterwards
        bool start_restored;
        int32_t screen;
        uint16_t fix_status;
        uint8_t simulation_after;
    };
    // The drive and replay steps need their record, but the replay end runs without one. A step
    // from the start answers {0, 0, 0, 1} and restores the start position; a step from a point
    // keeps 7 and 8 and leaves the start alone.
    const row rows[] = {
        {"drive start, no drive", 2025, GVM_SIM_LIVE, true, {}, k_untouched, false, k_screen, 1, GVM_SIM_LIVE},
        {"drive start, no record", 2025, GVM_SIM_DRIVE, false, {}, k_untouched, false, k_screen, 1, GVM_SIM_DRIVE},
        // A refused start leaves the state of a failed start (255) for the
        // end request the worker sends next.
        {"drive start without a route", 2025, GVM_SIM_DRIVE, true, {}, {7, 8, 9, 13}, true, k_screen, 1, GVM_SIM_PAUSED},
        // Guidance restarted without a route holds none in its ring.
        {"drive start", 2025, GVM_SIM_DRIVE, true, {}, {7, 8, 9, 13}, true, k_screen, 1, GVM_SIM_PAUSED},
        {"drive step, no drive", 2026, GVM_SIM_LIVE, true, {}, k_untouched, false, k_screen, 1, GVM_SIM_LIVE},
        // The map screens' stand-in speed 0 is refused by the drive.
        {"drive step", 2026, GVM_SIM_DRIVE, true, {}, {7, 8, 9, -1}, false, k_screen, 1, GVM_SIM_DRIVE},
        // No track is replayed: a replay step finds the end at once, from
        // the start or from a point, which it hands back.
        {"replay step at the end", 4026, GVM_SIM_REPLAY, true, {}, {0, 0, 0, 1}, true, k_screen, 1, GVM_SIM_REPLAY},
        {"replay step from a point", 4027, GVM_SIM_REPLAY, true, {}, {7, 8, 0, 1}, false, k_screen, 1, GVM_SIM_REPLAY},
        {"replay step, no record", 4026, GVM_SIM_REPLAY, false, {}, k_untouched, false, k_screen, 1, GVM_SIM_REPLAY},
        {"replay fix",
         4028,
         GVM_SIM_REPLAY,
         true,
         {},
         {7, 8, 9, 0},
         false,
         k_screen,
         GVM_GPS_STATUS_REPLAYED,
         GVM_SIM_REPLAY},
        {"replay fix, no record", 4028, GVM_SIM_REPLAY, false, {}, k_untouched, false, k_screen, 1, GVM_SIM_REPLAY},
        {"replay end", 4029, GVM_SIM_REPLAY, false, {}, k_untouched, false, GVM_SCREEN_TRACK_LIST, 1, GVM_SIM_LIVE},
        {"unknown", 4031, GVM_SIM_DRIVE, true, {}, k_untouched, false, k_screen, 1, GVM_SIM_DRIVE},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        // All the state a request can change is set anew for each row, because earlier rows switch
        // the screen, the simulation and the fix status.
        gvm_hmi_set_current_screen(k_screen);
        nav->simulation = c.simulation;
        nav->gps_fix.satellites = 3;
        s->fix_status = GVM_GPS_STATUS_NO_FIX;
        s->saved_x = 123;
        s->saved_y = 456;
        // Zeroed so that 123 and 456 can get here only by being restored from the saved position.
        ctx->start_x = ctx->start_y = 0;
        gvm_hmi_replay_interpolation_counter() = 9;
        gvm_seam().answers = c.answers;
        gvm_worker_request rec = k_untouched;
        // A row without a record sends 0 in its place; the local record must then still hold its
        // first values.
        send(GVM_APP_REQUEST, c.code, c.record ? reinterpret_cast<intptr_t>(&rec) : 0);
        EXPECT_EQ(std::vector<int32_t>({rec.x, rec.y, rec.aux, rec.result}),
                  std::vector<int32_t>({c.answer.x, c.answer.y, c.answer.aux, c.answer.result}));
        EXPECT_EQ(ctx->start_x, c.start_restored ? 123 : 0);
        EXPECT_EQ(ctx->start_y, c.start_restored ? 456 : 0);
        EXPECT_EQ(gvm_hmi_get_current_screen(), c.screen);
        EXPECT_EQ(s->fix_status, c.fix_status);
        EXPECT_EQ(nav->simulation, c.simulation_after);
        const bool replay_fix = c.fix_status == GVM_GPS_STATUS_REPLAYED, ended = c.code == 4029;
        // Three satellites are set beforehand: a replayed fix makes them 6, the replay end makes
        // them 0, and other requests leave them.
        EXPECT_EQ(nav->gps_fix.satellites, replay_fix ? 6 : ended ? 0 : 3);
        // Only the step from the start, when it has its record, resets the counter from 9. The
        // step from a point keeps it.
        EXPECT_EQ(gvm_hmi_replay_interpolation_counter(), c.code == 4026 && c.record ? 0u : 9u);
    }
}

// The main tick ends early when the day and night mode switched, on the
// GPS status screen of the fast tick and when the volume bar hid itself;
// the traffic state is announced only with a receiver fix.
TEST_F(WindowProc, MainTickDuties) {
    struct row {
        const char* what;
        // Besides being handed to the seam, the names act as switches for the loop below, which
        // looks only at whether a name is present.
        std::map<std::string, int> answers;
        int32_t traffic_state;  // -1: traffic off (no zone table)
        int32_t screen;
        uint16_t fix_status;
        std::vector<std::string> ran;  // the duties that ran, in order, from the day and night check on
        int redraws;
        int32_t screen_after;
    };
    // A row that names a bar's auto-hide has that bar shown and touched
    // 4 s ago; the name stands in `ran` when the tick hid it.
    // A row that names the idle return has the user's last input 61 s ago
    // with the car at 60 km/h.
    const std::vector<std::string> all = {"day_night_check"};
    // In the volume row both bars are overdue but only the volume bar may hide, since the tick
    // ends there. The zoom row shows the next duty running when the volume bar has nothing to do.
    const row rows[] = {
        {"nothing due", {}, -1, k_screen, GVM_GPS_STATUS_VALID, all, 0, k_screen},
        {"day and night switched",
         {{"switch_to_day", 1}},
         -1,
         k_screen,
         GVM_GPS_STATUS_VALID,
         {"day_night_check"},
         1,
         k_screen},
        {"volume bar hid",
         {{"volume_bar_auto_hide", 1}, {"zoom_bar_auto_hide", 1}},
         -1,
         k_screen,
         GVM_GPS_STATUS_VALID,
         {"day_night_check", "volume_bar_auto_hide"},
         1,
         k_screen},
        {"zoom bar hid",
         {{"zoom_bar_auto_hide", 1}},
         -1,
         k_screen,
         GVM_GPS_STATUS_VALID,
         {"day_night_check", "zoom_bar_auto_hide"},
         1,
         k_screen},
        {"idle on a menu",
         {{"idle_return_to_map_due", 1}},
         -1,
         k_screen,
         GVM_GPS_STATUS_VALID,
         all,
         0,
         GVM_SCREEN_MAIN_MAP},
        {"idle on the map browse",
         {{"idle_return_to_map_due", 1}},
         -1,
         GVM_SCREEN_MAP_BROWSE,
         GVM_GPS_STATUS_VALID,
         all,
         0,
         GVM_SCREEN_MAP_BROWSE},
        {"traffic state 3",
         {},
         3,
         k_screen,
         GVM_GPS_STATUS_VALID,
         {"day_night_check", "traffic status 0 said"},
         0,
         k_screen},
        {"traffic state 8",
         {},
         8,
         k_screen,
         GVM_GPS_STATUS_VALID,
         {"day_night_check", "traffic status 1 said"},
         0,
         k_screen},
        {"traffic state 4 of another zone",
         {},
         4,
         k_screen,
         GVM_GPS_STATUS_VALID,
         {"day_night_check", "traffic status 2 said"},
         0,
         k_screen},
        {"traffic state 3 without a fix", {}, 3, k_screen, GVM_GPS_STATUS_NO_FIX, all, 0, k_screen},
        {"traffic state 7 without a fix", {}, 7, k_screen, GVM_GPS_STATUS_NO_FIX, all, 1, k_screen},
        {"traffic state 7 with a fix", {}, 7, k_screen, GVM_GPS_STATUS_VALID, all, 0, k_screen},
    };
    // Only this step is read from the trace. Bars and spoken sentences are added to the list
    // afterwards, from the state the tick left, so their place in it follows the code below.
    const std::vector<std::string> watched = {"day_night_check"};
    // A zone table (no zone known, so another zone is asked for) turns
    // traffic on for the rows that give a state.
    std::vector<uint8_t> zone_table(GVM_TMC_ZONE_TABLE_SIZE, 0);
    gvm_put_u32(zone_table.data() + GVM_TMC_ZT_AT_ZONE_INDEX, UINT32_MAX);
    // Counts draws on the map browse as well, for the idle row that has to stay there without a
    // redraw.
    gvm_screen browse = gvm_hmi_default_screen_record(GVM_SCREEN_MAP_BROWSE);
    browse.draw = count_draw;
    gvm_hmi_install_screen(browse);
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        gvm_hmi_set_current_screen(c.screen);
        // The day window 7:00-19:00 at 12:00 local time of a fix, with the
        // night colours on, switches to day.
        gvm_settings* s = gvm_hmi_get_settings();
        const bool day = c.answers.count("switch_to_day") != 0;
        s->auto_day_night = day;
        if (day) {
            // Clears the receiver's state before it is given the addresses of this test's records.
            gvm_gps_reset_module();
            gvm_gps_set_ui_hooks({nullptr, nullptr, nullptr});
            gvm_gps_set_date_word(&s->last_gps_date);
            gvm_gps_start_receiver(&gvm_hmi_get_nav_state()->gps_fix, &s->fix_status);
            // The sentence gives 04:00:00 in UTC. Eight hours on it is 12:00 local time, well
            // inside the day window, so the night colours must go.
            const std::string rmc = nmea("$GPRMC,040000,A,2232.1234,N,11402.5000,E,5.2,084.4,311211,,");
            gvm_gps_feed_nmea(rmc.data(), static_cast<int32_t>(rmc.size()));
            s->day_start_hour = 7;
            s->day_start_minute = 0;
            s->night_start_hour = 19;
            s->night_start_minute = 0;
            s->night_mode = 1;
        }
        // Set after the sentence is fed, because the receiver was given the address of this same
        // field. The row's value has to be the one that stands at the tick.
        s->fix_status = c.fix_status;
        gvm_hmi_get_app_context()->traffic_service = c.traffic_state >= 0 ? zone_table.data() : nullptr;
        if (c.traffic_state >= 0) gvm_tmc_set_state(c.traffic_state);
        gvm_seam().answers = c.answers;
        gvm_seam().trace.clear();
        // Forgets sentences said in earlier rows; otherwise their flags would be read as this
        // row's.
        gvm_snd_reset_announcements();
        gvm_hmi_clear_user_activity();
        if (c.answers.count("idle_return_to_map_due") != 0) {
            gvm_gps_fix& fix = gvm_hmi_get_nav_state()->gps_fix;
            fix.flags = GVM_FIX_SOURCE_ACTIVE;
            fix.satellites = 5;
            // 60 km/h is 60 * 1000 / 1852 = 32.4 knots, and times 3600 that is 116630 in the fix's
            // unit. Multiplying first keeps the fraction until the one division.
            fix.speed = 60 * 3600 * 1000 / 1852;
            // The mark has to come before the sleep, which then makes it 61 s old.
            gvm_hmi_mark_user_activity();
            plat_sleep(61000);
        }
        const bool volume_due = c.answers.count("volume_bar_auto_hide") != 0;
        const bool zoom_due = c.answers.count("zoom_bar_auto_hide") != 0;
        gvm_map_bars& bars = gvm_hmi_map_bars();
        // Taken after the sleep, so the bar is 4 s old at the tick. The arithmetic is unsigned, so
        // the age comes out right even if the subtraction wraps below zero.
        const uint32_t long_ago = plat_tick_ms() - 4000;
        bars = {static_cast<uint16_t>(volume_due), static_cast<uint16_t>(zoom_due), volume_due ? long_ago : 0,
                zoom_due ? long_ago : 0};
        g_draws = 0;
        send(PLAT_WM_TIMER, GVM_MAIN_TIMER);
        std::vector<std::string> ran;
        for (const std::string& t : gvm_seam().trace)
            if (std::find(watched.begin(), watched.end(), t) != watched.end()) ran.push_back(t);
        if (volume_due && !bars.volume_shown) ran.push_back("volume_bar_auto_hide");
        if (zoom_due && !bars.zoom_shown) ran.push_back("zoom_bar_auto_hide");
        // The status sentence said is told by the flag it set.
        const std::map<uint32_t, std::string> said = {
            {1, "traffic status 0 said"}, {3, "traffic status 1 said"}, {4, "traffic status 2 said"}};
        // The whole flag word is looked up, so no sentence, or more than the one expected, finds
        // no entry and adds nothing.
        if (auto it = said.find(gvm_snd_traffic_status_flags()); it != said.end()) ran.push_back(it->second);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(gvm_hmi_get_current_screen(), c.screen_after);
        // After a change of screen the new screen's draw need not be the counting one, so the
        // count is compared only when the screen stayed.
        if (c.screen_after == c.screen) {
            EXPECT_EQ(g_draws, c.redraws);
        }
        if (day) {
            EXPECT_EQ(s->night_mode, 0);
            // The receiver module still holds the addresses of the settings and the fix, so it is
            // reset before other rows set those by hand.
            gvm_gps_reset_module();
            s->auto_day_night = 0;
        }
    }
    // The context holds a bare pointer into the local zone table, which ends with this function.
    gvm_hmi_get_app_context()->traffic_service = nullptr;
    gvm_hmi_get_nav_state()->gps_fix = {};
    gvm_hmi_clear_user_activity();
    gvm_tmc_reset_download_module();
    gvm_hmi_install_screen(gvm_hmi_default_screen_record(GVM_SCREEN_MAP_BROWSE));
}

// The rotation request of a complete start on the 800 x 480 display: a
// display that already has the orientation the settings ask for is asked
// for its present shape; a landscape one turned portrait turns back with
// the landscape skin; portrait, which no layout family serves on 800 x 480,
// is refused with the warning: the flag goes back, the landscape layouts
// and surfaces stay, and a display the system turned already goes back.
TEST_F(WindowProc, RotationRequestTogglesTheOrientation) {
    struct row {
        int16_t orientation;  // the orientation setting: 0 portrait, 1 landscape, -1 the display's
        int turned;           // the display's orientation before the request
        uint8_t portrait_before;
        bool toggled, refused;
    };
    // The second row is a display left in portrait that turns back without trouble. The last two
    // would end in portrait, one by the setting and one by following the turned display, and both
    // are refused.
    const row rows[] = {{1, PLAT_DMDO_0, 0, false, false},
                        {1, PLAT_DMDO_90, 1, true, false},
                        {0, PLAT_DMDO_0, 0, true, true},
                        {-1, PLAT_DMDO_90, 0, true, true}};
    gvm_settings* s = gvm_hmi_get_settings();
    // The display's surfaces, as the graphics start-up makes them.
    struct surfaces {
        // Tied to a local object so that the surfaces are freed even when a failed ASSERT leaves
        // the test early, and before TearDown shuts the platform down.
        surfaces() { gvm_gdi_create_surfaces(800, 480); }
        ~surfaces() { gvm_gdi_free_surfaces(); }
    } made;
    ASSERT_NE(gvm_gdi_surface_table_get(), nullptr);
    gvm_hmi_init_text_table();  // the warning's text
    gvm_hmi_reset_layout_selection();
    // The size has to be known before the landscape skin is loaded, and the skin before the
    // surface sizes are stored.
    gvm_hmi_detect_resolution_class(0, 0);  // the display's size, as start-up stores it
    ASSERT_EQ(gvm_hmi_load_landscape_skin(s->skin), 1);
    gvm_hmi_store_surface_sizes();
    gvm_hmi_shell().startup_complete = 1;
    for (const row& c : rows) {
        SCOPED_TRACE(std::to_string(c.orientation) + " turned " + std::to_string(c.turned));
        gvm_hmi_config().orientation = c.orientation;
        gvm_hmi_config().auto_rotation = c.orientation == -1 ? 1 : 0;
        ASSERT_TRUE(plat_set_display_orientation(c.turned));
        gvm_seam().trace.clear();
        s->portrait = c.portrait_before;
        // Cleared together with the redraw flag, so that what is read afterwards comes from this
        // request.
        s->map_changed = 0;
        gvm_hmi_set_full_redraw(0);
        // Captures just the one request, so a warning from setting up the row cannot be taken for
        // its own.
        testing::internal::CaptureStderr();
        gvm_hmi_handle_ui_request(12290, nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s->portrait, 0);
        EXPECT_EQ(gvm_hmi_is_full_redraw(), 1);
        // A refused turn counts as well: it is carried out and then taken back, and the map is
        // still marked as changed.
        EXPECT_EQ(s->map_changed, c.toggled ? 1 : 0);
        EXPECT_EQ(gvm_hmi_orientation_change_flag(), c.refused ? 1 : 0);
        EXPECT_EQ(said.find("System don't support the operation!(100)") != std::string::npos, c.refused) << said;
        // Cleared by hand, or the flag of a refused row would still be up in the next.
        gvm_hmi_clear_orientation_change_flag();
        int w = 0, h = 0;
        plat_screen_size(&w, &h);
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 480);
        // Platform, context, layouts and surface each keep a size of their own. All four are
        // checked, since a turn that is only partly undone would leave them in disagreement.
        EXPECT_EQ(gvm_hmi_get_app_context()->screen_width, 800);
        EXPECT_EQ(gvm_hmi_layout_set().DisplayLayout.width, 800);
        EXPECT_EQ(gvm_hmi_layout_set().DisplayLayout.height, 480);
        gvm_rect16 r{};
        gvm_gdi_get_surface_rect(&r, 2);
        // The rectangle's right and bottom are the last pixels inside it, so 799 and 479 mean 800
        // x 480.
        EXPECT_EQ(r.right + 1, 800);
        EXPECT_EQ(r.bottom + 1, 480);
    }
    gvm_hmi_config().auto_rotation = 0;
}
