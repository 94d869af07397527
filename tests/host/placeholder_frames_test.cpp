// End to end: the demo data kit built at test time, navi run headless at
// 800 x 480 with a tap script, and the frames it writes: the placeholder
// screens' buttons react to taps, and the disclaimer's decline shows the
// message box when the configuration asks for it.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/raster/raster.h"
#include "hmi/toolkit/widgets/text_buttons.h"
#include "tests/host/headless_run.h"

namespace {

// The placeholder's layout at 800 x 480: the disclaimer's accept and
// decline side by side at the bottom right; elsewhere one button where
// decline is.  The message box's background (480 x 300 in the demo packs)
// is centred, its one answer (120 x 44) centred on it.
constexpr int k_right_x = 705, k_right_y = 440;
constexpr int k_accept_left = 441, k_accept_top = 417;
constexpr int k_right_left = 625;
constexpr int k_panel_left = 160, k_panel_top = 90;
constexpr int k_ok_left = 340, k_ok_top = 306;
constexpr uint32_t k_background = 0x302820;

using headless_run::frame;
using headless_run::k_accept_x;
using headless_run::k_accept_y;

uint16_t c565(uint32_t colour) { return gvm_gdi_rgb_to_565(colour); }
uint16_t fill(int state) { return c565(gvm_hmi_text_button_look(state).fill); }

class PlaceholderFrames : public headless_run::HeadlessRun {
  protected:
    PlaceholderFrames() : HeadlessRun("placeholder") {}
};

// The main map's menu button (at the lower left corner).
constexpr int k_map_menu_x = 50, k_map_menu_y = 450;

std::string tap(int x, int y) { return "+100 tap " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

TEST_F(PlaceholderFrames, ButtonsReactToTapsAndScreensSwitch) {
    const std::string script =
        "+2000 frame start\n"
        "+100 down 520 440\n+50 frame pressed\n"
        "+50 move 520 300\n+50 up 520 300\n+50 frame released\n" +
        tap(k_accept_x, k_accept_y) + "+100 frame map\n" + tap(k_map_menu_x, k_map_menu_y) + "+100 frame menu\n" +
        tap(k_right_x, k_right_y) + "+100 frame back\n+100 quit\n";
    ASSERT_EQ(run(script), 0);
    const frame start = shot("start"), pressed = shot("pressed"), released = shot("released");
    const frame map = shot("map"), menu = shot("menu"), back = shot("back");
    if (HasFailure()) return;
    EXPECT_EQ(start.at(k_accept_left + 8, k_accept_top + 6), fill(0));
    EXPECT_EQ(start.at(k_right_left + 8, k_accept_top + 6), fill(0)) << "decline shown (field 30 = 1)";
    EXPECT_EQ(pressed.at(k_accept_left + 8, k_accept_top + 6), fill(1)) << "pressed picture on pen down";
    EXPECT_EQ(pressed.at(k_right_left + 8, k_accept_top + 6), fill(0));
    EXPECT_TRUE(released == start) << "released outside: nothing happened";
    // The map: the city where accept was.
    EXPECT_NE(map.at(k_accept_left + 8, k_accept_top + 6), fill(0));
    EXPECT_NE(map.at(k_accept_left + 8, k_accept_top + 6), c565(k_background)) << "the renderer's frame, not the page";
    EXPECT_FALSE(menu == map) << "the menu shows its own id and label";
    EXPECT_TRUE(back == map) << "back on the map, drawn as before";
}

TEST_F(PlaceholderFrames, DecliningWithField30Equal2ShowsTheMessageBoxAndStays) {
    configure(30, "2");
    const std::string script = "+2000 frame start\n" + tap(k_right_x, k_right_y) + "+100 frame box\n" +
                               "+100 key ESCAPE\n+100 frame box-escape\n" + tap(400, 335) + "+100 frame after-ok\n" +
                               tap(k_accept_x, k_accept_y) + "+100 frame map\n+100 quit\n";
    ASSERT_EQ(run(script), 0);
    const frame start = shot("start"), box = shot("box"), escape = shot("box-escape");
    const frame after = shot("after-ok"), map = shot("map");
    if (HasFailure()) return;
    // The box over the disclaimer, which stays as it was around it; its one
    // answer at the middle of the background.
    EXPECT_EQ(box.at(20, 300), start.at(20, 300));
    EXPECT_NE(box.at(k_panel_left + 20, k_panel_top + 150), start.at(k_panel_left + 20, k_panel_top + 150));
    EXPECT_NE(box.at(k_ok_left + 60, k_ok_top + 22), box.at(k_ok_left - 10, k_ok_top + 22)) << "the answer on it";
    EXPECT_TRUE(escape == box) << "a one-button box stays on escape";
    EXPECT_TRUE(after == start) << "OK brings the disclaimer back";
    EXPECT_FALSE(map == start) << "and accept still works";
    EXPECT_NE(map.at(k_accept_left + 8, k_accept_top + 6), fill(0)) << "the map, no accept button";
}

}  // namespace
