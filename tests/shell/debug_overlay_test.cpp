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
        // black frame round a white field that holds the line (the test's
        // fonts have blank glyphs, so only the box shows).
        const int field_white = black_white(p, 410, 21, 779).second;
        const int frame_black = black_white(p, 400, 20, 780).first;
        if (std::string(debug) == "10") {
            EXPECT_EQ(field_white, 759) << "the box's white field";
            EXPECT_EQ(frame_black, 761) << "its top edge";
            EXPECT_TRUE(near(p.at(20, 410), 0x000000)) << "its left edge";
            EXPECT_TRUE(near(p.at(780, 410), 0x000000)) << "its right edge";
        } else {
            EXPECT_EQ(field_white, 0) << "no box without the debug value";
        }
    }
}

}  // namespace
