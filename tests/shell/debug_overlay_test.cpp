// The debug overlay: with debug value 1x in the configuration every redraw
// ends with a boxed line of free memory near the bottom of the screen.
#include "headless_run.h"
#include "tests/tools/maprender/png_picture.h"

namespace {

// Counts of black and white pixels in row y from x0 to x1.
std::pair<int, int> black_white(const picture& p, int y, int x0, int x1) {
    int black = 0, white = 0;
    for (int x = x0; x <= x1; ++x) {
        if (near(p.at(x, y), 0x000000)) ++black;
        if (near(p.at(x, y), 0xFFFFFF)) ++white;
    }
    return {black, white};
}

TEST_F(HeadlessRun, DebugValueShowsTheMemoryLineOverEveryRedraw) {
    for (const char* debug : {"10", "0"}) {
        SCOPED_TRACE(std::string("debug ") + debug);
        data_present();
        set_field(11, debug);
        headless_result r = run("+3000 frame shown\n+200 quit\n");
        EXPECT_EQ(r.rc, 0);
        const picture p = read_png(dir_ + "/shown.png");
        ASSERT_EQ(p.width, 800);
        ASSERT_EQ(p.height, 480);
        // The box spans 20..780 from 80 to 60 pixels above the bottom: a
        // black frame round a white field with black text in it.
        const auto [top_black, top_white] = black_white(p, 400, 20, 780);
        const auto [mid_black, mid_white] = black_white(p, 410, 21, 779);
        if (std::string(debug) == "10") {
            EXPECT_EQ(top_black, 761) << "the top edge of the box";
            EXPECT_GT(mid_white, 500) << "the box's white field";
            EXPECT_GT(mid_black, 10) << "the text in it";
        } else {
            EXPECT_LT(top_black, 761) << "no box without the debug value";
        }
    }
}

}  // namespace
