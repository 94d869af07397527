// End to end: the demo data kit built at test time, navi run headless at
// 800 x 480 with a tap script, and the frames it writes: the start-up
// disclaimer's buttons react to taps, the main map opens the
// main menu and the menu goes back to the map, and the disclaimer's decline
// shows the message box when the configuration asks for it.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/headless_run.h"

namespace {

// At 800 x 480 on the demo kit: decline beside accept; the main map's menu
// button at the lower left corner; the menu's map button in
// the title bar's right corner; the message box's one answer in the middle
// of its background.
constexpr int k_decline_x = 720, k_decline_y = 454;
constexpr int k_map_menu_x = 50, k_map_menu_y = 450;
constexpr int k_menu_map_x = 750, k_menu_map_y = 32;
constexpr int k_ok_x = 400, k_ok_y = 328;

using headless_run::frame;
using headless_run::k_accept_x;
using headless_run::k_accept_y;

class PlaceholderFrames : public headless_run::HeadlessRun {
  protected:
    PlaceholderFrames() : HeadlessRun("placeholder") {}
};

std::string tap(int x, int y) { return "+100 tap " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

TEST_F(PlaceholderFrames, ButtonsReactToTapsAndScreensSwitch) {
    const std::string script = "+2000 frame start\n+100 down " + std::to_string(k_accept_x) + " " +
                               std::to_string(k_accept_y) + "\n+50 frame pressed\n+50 move 590 300\n+50 up 590 300\n" +
                               "+50 frame released\n" + tap(k_accept_x, k_accept_y) + "+100 frame map\n" +
                               tap(k_map_menu_x, k_map_menu_y) + "+100 frame menu\n" + tap(k_menu_map_x, k_menu_map_y) +
                               "+100 frame back\n+100 quit\n";
    ASSERT_EQ(run(script), 0);
    const frame start = shot("start"), pressed = shot("pressed"), released = shot("released");
    const frame map = shot("map"), menu = shot("menu"), back = shot("back");
    if (HasFailure()) return;
    EXPECT_NE(pressed.at(k_accept_x, k_accept_y - 15), start.at(k_accept_x, k_accept_y - 15))
        << "pressed picture on pen down";
    EXPECT_EQ(pressed.at(k_decline_x, k_decline_y - 15), start.at(k_decline_x, k_decline_y - 15));
    EXPECT_TRUE(released == start) << "released outside: nothing happened";
    EXPECT_NE(map.at(k_accept_x, k_accept_y - 15), start.at(k_accept_x, k_accept_y - 15)) << "the map, no accept";
    EXPECT_FALSE(menu == map) << "the main menu";
    EXPECT_TRUE(back == map) << "back on the map, drawn as before";
}

TEST_F(PlaceholderFrames, DecliningWithField30Equal2ShowsTheMessageBoxAndStays) {
    configure(30, "2");
    const std::string script = "+2000 frame start\n" + tap(k_decline_x, k_decline_y) + "+100 frame box\n" +
                               "+100 key ESCAPE\n+100 frame box-escape\n" + tap(k_ok_x, k_ok_y) +
                               "+100 frame after-ok\n" + tap(k_accept_x, k_accept_y) + "+100 frame map\n+100 quit\n";
    ASSERT_EQ(run(script), 0);
    const frame start = shot("start"), box = shot("box"), escape = shot("box-escape");
    const frame after = shot("after-ok"), map = shot("map");
    if (HasFailure()) return;
    // The box over the disclaimer, which stays as it was around it.
    EXPECT_EQ(box.at(20, 300), start.at(20, 300));
    EXPECT_NE(box.at(400, 250), start.at(400, 250));
    EXPECT_TRUE(escape == box) << "a one-button box stays on escape";
    EXPECT_EQ(after.at(400, 250), start.at(400, 250)) << "OK brings the disclaimer back";
    EXPECT_NE(after.at(k_decline_x, k_decline_y - 15), start.at(k_decline_x, k_decline_y - 15))
        << "the focus stays on decline";
    EXPECT_NE(map.at(k_accept_x, k_accept_y - 15), start.at(k_accept_x, k_accept_y - 15)) << "accept still works";
}

}  // namespace
