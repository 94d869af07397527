/*
 * Runs the headless backend from input scripts and checks what comes out: window messages, PNG
 * frames, parse errors and start-up failures. A window test writes its script to a file, starts
 * the layer with it, installs a recorder hook and runs the loop; the messages land in
 * recorder::log and a frame mark leaves a PNG that read_png loads back. The parser tests skip the
 * layer and call gvm_plat::parse_script on text.
 */
#include "plat_fixture.h"
#include "platform/script.h"

#include <png.h>

#include <cstdio>
#include <fstream>

using namespace plat_test;

namespace {

// Reads a PNG back as 8-bit RGB rows.
bool read_png(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    // The buffer size depends on the format, so the format is set first; width and height come
    // from the header that the begin call has read.
    rgb->resize(PNG_IMAGE_SIZE(img));
    bool ok = png_image_finish_read(&img, nullptr, rgb->data(), 0, nullptr) != 0;
    *w = static_cast<int>(img.width);
    *h = static_cast<int>(img.height);
    return ok;
}

// The window's answer to a pen-up: a 40 x 30 red box at the pen position on
// the white window; closing quits.
intptr_t red_box_on_pen_up(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (m == PLAT_WM_LBUTTONUP) {
        // 0xF800 is full red in RGB565. The last argument of plat_present is the row length in
        // bytes: 40 pixels of 2 bytes, 80.
        std::vector<uint16_t> box(40 * 30, 0xF800);
        plat_present(w, plat_lparam_x(lp), plat_lparam_y(lp), 40, 30, box.data(), 40 * 2);
    }
    if (m == PLAT_WM_CLOSE) plat_post_quit(0);
    return plat_def_window_proc(w, m, wp, lp);
}

class Headless : public headless_window {
  protected:
    // Left empty so that a test can write its script before it starts the layer with
    // start(script).
    void SetUp() override {}
};

// Pen and key events of a script reach the window at their virtual times; a
// frame presented on the pen-up comes out as PNG at the script's mark.
TEST_F(Headless, ScriptedPenAndKeysReachTheWindowAndAFrameIsWritten) {
    auto dir = out_dir("script");
    std::string script = (dir / "input.txt").string();
    // Plain times count from the start and a + adds to the line before: 100, 150 and 200 for the
    // pen.
    std::ofstream(script) << "# a tap with a drag, a key, a frame, the end\n"
                             "100 down 10 20\n"
                             "+50 move 15 25\n"
                             "+50 up 16 26\n"
                             "300 key RETURN\n"
                             "400 frame after_tap\n"
                             "500 quit\n";
    start(script);
    recorder::hook = red_box_on_pen_up;
    run_loop();

    struct expect {
        uint32_t msg;
        uintptr_t wparam;
        int x, y;
        uint32_t tick;
    };
    // One key line gives a down and an up at the same tick, and quit arrives as a close message.
    // -1 marks messages without a position to compare.
    const expect want[] = {
        {PLAT_WM_LBUTTONDOWN, 1, 10, 20, 100},        {PLAT_WM_MOUSEMOVE, 1, 15, 25, 150},
        {PLAT_WM_LBUTTONUP, 0, 16, 26, 200},          {PLAT_WM_KEYDOWN, PLAT_VK_RETURN, -1, -1, 300},
        {PLAT_WM_KEYUP, PLAT_VK_RETURN, -1, -1, 300}, {PLAT_WM_CLOSE, 0, -1, -1, 500},
    };
    std::vector<seen> got;
    for (const seen& s : recorder::log)
        if (s.msg != PLAT_WM_DESTROY) got.push_back(s);
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].msg, want[i].msg);
        EXPECT_EQ(got[i].wparam, want[i].wparam);
        EXPECT_EQ(got[i].tick, want[i].tick);
        if (want[i].x >= 0) {
            EXPECT_EQ(plat_lparam_x(got[i].lparam), want[i].x);
            EXPECT_EQ(plat_lparam_y(got[i].lparam), want[i].y);
        }
    }

    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png((frames / "after_tap.png").string(), &w, &h, &rgb));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    auto px = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; };
    // The box starts at the pen-up, 16,26, and covers x 16 to 55 and y 26 to 55. White has red 255
    // too, so a zero in green or blue is what proves the box.
    EXPECT_EQ(px(16, 26)[0], 255);
    EXPECT_EQ(px(16, 26)[1], 0);
    EXPECT_EQ(px(55, 55)[0], 255) << "inside the box";
    EXPECT_EQ(px(55, 55)[2], 0);
    EXPECT_EQ(px(57, 57)[2], 255) << "outside the box the window is white";
    EXPECT_EQ(px(15, 26)[1], 255);
}

// A program busy past the script's times (here it sleeps before its loop)
// finds the tap and the frame mark due together: the frame still shows what
// the tap drew, not the picture from before it.
TEST_F(Headless, FrameDueWithInputWaitsUntilTheInputIsHandled) {
    auto dir = out_dir("busy");
    std::string script = (dir / "input.txt").string();
    std::ofstream(script) << "100 down 30 40\n"
                             "100 up 30 40\n"
                             "100 frame after_busy\n"
                             "2000 quit\n";
    start(script);
    recorder::hook = red_box_on_pen_up;
    // At 1000 the tap and the mark, all set for 100, are overdue together, while quit at 2000 is
    // still to come.
    plat_sleep(1000);
    run_loop();

    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png((frames / "after_busy.png").string(), &w, &h, &rgb));
    const uint8_t* p = &rgb[(static_cast<size_t>(45) * w + 35) * 3];
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0) << "the tap's red box is in the frame";
}

TEST(Script, RejectsBadLinesWithTheirNumber) {
    struct bad {
        const char* text;
        const char* why;
    };
    const bad cases[] = {
        {"10 down 1\n", "line 1"},
        {"5 tap 1 2\n10 jump\n", "line 2"},
        {"x key A\n", "bad time"},
        {"1 frame ../../etc\n", "frame name"},
        {"1 key NOSUCHKEY\n", "key"},
        {"1 down 1 99999\n", "X Y"},
        {"1 rotate 45\n", "rotate 0, 90, 180 or 270"},
        {"1 rotate\n", "rotate 0, 90, 180 or 270"},
    };
    for (const bad& b : cases) {
        std::vector<gvm_plat::script_event> ev;
        std::string err;
        EXPECT_FALSE(gvm_plat::parse_script(b.text, &ev, &err)) << b.text;
        EXPECT_NE(err.find(b.why), std::string::npos) << b.text << " -> " << err;
    }
}

TEST(Script, RelativeTimesAndKeyNames) {
    std::vector<gvm_plat::script_event> ev;
    std::string err;
    // Events come back sorted by time, with +5 counted from the line above it in the text: 50,
    // 100, 200, 205. Keys are given by code: the digit 7 is 55, and z becomes capital Z, 90.
    ASSERT_TRUE(gvm_plat::parse_script("200 keydown F12\n+5 keyup z\n100 keydown 7\n50 quit\n", &ev, &err)) << err;
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].op, gvm_plat::script_op::quit);
    EXPECT_EQ(ev[1].time, 100u);
    EXPECT_EQ(ev[1].key, 55u);
    EXPECT_EQ(ev[2].key, 123u);
    EXPECT_EQ(ev[3].time, 205u);
    EXPECT_EQ(ev[3].key, 90u);
}

TEST(Script, RotateTakesTheFourAngles) {
    std::vector<gvm_plat::script_event> ev;
    std::string err;
    // The times 10, 20, 30 and 31 rise, so sorting keeps the order of the lines; the angle is
    // stored in x.
    ASSERT_TRUE(gvm_plat::parse_script("10 rotate 90\n+10 rotate 0\n+10 rotate 270\n+1 rotate 180\n", &ev, &err))
        << err;
    ASSERT_EQ(ev.size(), 4u);
    const int angles[] = {90, 0, 270, 180};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ev[i].op, gvm_plat::script_op::rotate);
        EXPECT_EQ(ev[i].x, angles[i]);
    }
}

// A folder named as the script would read as empty and run for ever: the
// layer does not start.  A script without quit starts, with a warning.
TEST(Script, OnlyARegularFileIsAScript) {
    auto dir = out_dir("script_kinds");
    std::filesystem::create_directories(dir / "folder");
    std::ofstream(dir / "empty.txt").close();
    auto run = out_dir("script_run");
    std::filesystem::permissions(run, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    plat_config c;
    c.backend = "headless";
    c.runtime_dir = run.string();
    c.script = (dir / "folder").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat_init(&c), -1);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is not a file"), std::string::npos) << said;
    // The failed start needs no plat_shutdown: the same config, with a new script, can start the
    // layer at once.
    c.script = (dir / "empty.txt").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat_init(&c), 0);
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("has no quit"), std::string::npos) << said;
    plat_shutdown();
}

TEST(Png, MissingFolderFailsCleanly) {
    uint16_t px[4] = {0, 0xFFFF, 0xF800, 0x001F};
    EXPECT_FALSE(plat_write_png_rgb565("/nonexistent-dir/x.png", px, 2, 2, 4));
    // A row is 2 pixels of 2 bytes, so the stride must be at least 4; 2 is refused.
    EXPECT_FALSE(plat_write_png_rgb565("/tmp/x.png", px, 2, 2, 2)) << "stride shorter than a row";
}

}  // namespace
