/*
 * Drives screen switching, input dispatch and redraw with logging handlers in place of a screen's
 * own, then checks the pixel conversion and the direction pad's hit zones. A test installs a
 * logging screen under an id from the table, makes it current and sends an event or asks for a
 * redraw. The handlers append to one shared log, whose order shows which of them ran, while
 * globals set by the test decide what they return. The fixture clears the log before a test and
 * puts the default records back after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/dpad.h"
#include "shell/events/dispatch.h"
#include "shell/events/screen_table.h"
#include "shell/params/config.h"
#include "shell/start/shell_state.h"

// A screen whose handlers log what reached them, installed over a table
// record for one test and put back afterwards.
namespace {
std::vector<std::string> g_log;
// Returned by the input handler as the next screen: its own id to stay, another id to switch, -1
// to quit. SetUp does not reset it, so a test that reaches the handler sets it first.
int32_t g_next = 0;
int g_hook_result = 0;
int32_t g_resume_switch = 0;

void log_draw(const gvm_screen* r) { g_log.push_back("draw " + std::to_string(r->id)); }
int32_t log_input(gvm_input_event* ev) {
    g_log.push_back("input " + std::to_string(ev->type));
    return g_next;
}
void log_enter() { g_log.push_back("enter"); }
// A nonzero g_resume_switch changes the current screen from inside the handler, while the goto
// that called it is still running.
void log_resume(int32_t caller) {
    g_log.push_back("resume " + std::to_string(caller));
    if (g_resume_switch) gvm_hmi_set_current_screen(g_resume_switch);
}
int log_down(gvm_input_event*, const gvm_screen*) {
    g_log.push_back("down hook");
    return g_hook_result;
}
int log_up(gvm_input_event*, const gvm_screen*) {
    g_log.push_back("up hook");
    return g_hook_result;
}
int log_move(gvm_input_event*, const gvm_screen*) {
    g_log.push_back("move hook");
    return g_hook_result;
}

// Without resume the pointer stays null, which is what makes a goto call enter instead. The hooks
// are null too unless asked for.
gvm_screen logging_screen(uint32_t id, bool hooks, bool resume) {
    gvm_screen r{};
    r.id = id;
    r.draw = log_draw;
    r.input = log_input;
    r.enter = log_enter;
    r.resume = resume ? log_resume : nullptr;
    if (hooks) {
        r.pen_down_hook = log_down;
        r.pen_up_hook = log_up;
        r.pen_move_hook = log_move;
    }
    return r;
}

class Screens : public ::testing::Test {
  protected:
    // A failed ASSERT here leaves this helper but not the calling test. The id is noted after the
    // install succeeded, so TearDown restores just the records that were replaced.
    void install(uint32_t id, bool hooks = false, bool resume = true) {
        ASSERT_EQ(gvm_hmi_install_screen(logging_screen(id, hooks, resume)), 1);
        installed_.push_back(id);
    }
    // The cleared configuration turns strict press off and the pen counts as lifted, so no redraw
    // is held back unless a test asks for it.
    void SetUp() override {
        g_log.clear();
        g_hook_result = 0;
        g_resume_switch = 0;
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_pen_up_seen = 1;
    }
    // The table outlives the test, so a logging record left in it would reach later tests in the
    // process.
    void TearDown() override {
        for (uint32_t id : installed_) gvm_hmi_install_screen(gvm_hmi_default_screen_record(id));
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    }
    std::vector<uint32_t> installed_;
};

gvm_input_event event(uint16_t type, int16_t x = 10, int16_t y = 20, uint16_t key = 0) {
    return gvm_input_event{type, key, x, y};
}
}  // namespace

TEST_F(Screens, TableHoldsEveryScreenOnce) {
    ASSERT_EQ(gvm_hmi_screen_count(), 107);
    for (int i = 0; i < gvm_hmi_screen_count(); ++i) {
        const gvm_screen* r = gvm_hmi_screen_at(i);
        // Looking up the id must lead back to the same record. With a duplicate id, one lookup
        // result could not match both records, and one of them would fail here.
        EXPECT_EQ(gvm_hmi_get_screen_record(static_cast<int32_t>(r->id)), r) << r->id;
        EXPECT_TRUE(r->draw && r->input && r->enter && r->enter_from && r->resume) << r->id;
    }
    // The list screens fill the pen hooks, and a few records have no layout.
    EXPECT_NE(gvm_hmi_get_screen_record(770300)->pen_move_hook, nullptr);
    EXPECT_NE(gvm_hmi_get_screen_record(776655)->pen_down_hook, nullptr);
    EXPECT_EQ(gvm_hmi_get_screen_record(650100)->pen_move_hook, nullptr);
    EXPECT_EQ(gvm_hmi_get_screen_record(881111)->layout, nullptr);
    EXPECT_NE(gvm_hmi_get_screen_record(870000)->layout, nullptr);
    EXPECT_EQ(gvm_hmi_get_screen_record(123), nullptr);
}

// The first argument of goto is the screen being left, and resume receives it as the caller:
// 650100 in the log. The second screen has no resume, so enter runs, which gets no caller.
TEST_F(Screens, GotoResumesOrEnters) {
    install(770400, false, true);
    install(770401, false, false);
    gvm_hmi_set_current_screen(650100);
    EXPECT_EQ(gvm_hmi_goto_screen(650100, 770400), 770400);
    EXPECT_EQ(gvm_hmi_goto_screen(770400, 770401), 770401);
    EXPECT_EQ(g_log, (std::vector<std::string>{"resume 650100", "enter"}));
    EXPECT_EQ(gvm_hmi_get_current_screen(), 770401);
}

TEST_F(Screens, GotoZeroChangesNothing) {
    gvm_hmi_set_current_screen(650100);
    EXPECT_EQ(gvm_hmi_goto_screen(650100, 0), 0);
    EXPECT_EQ(gvm_hmi_get_current_screen(), 650100);
    EXPECT_EQ(gvm_hmi_goto_screen(650100, 424242), 650100) << "an unknown screen leaves the current one";
}

// The result is the screen that is current after resume ran, not the one requested: 770402 is
// asked for, its resume sets 770403, and 770403 comes back.
TEST_F(Screens, ResumeThatSwitchesOnChains) {
    install(770402);
    g_resume_switch = 770403;
    EXPECT_EQ(gvm_hmi_goto_screen(650100, 770402), 770403);
    EXPECT_EQ(gvm_hmi_get_current_screen(), 770403);
}

// For a pen move the hook's own result, 7 here, becomes the result of the dispatch.
TEST_F(Screens, PenMoveGoesOnlyToTheHook) {
    install(770300, true);
    gvm_hmi_set_current_screen(770300);
    gvm_input_event ev = event(GVM_INPUT_PEN_MOVE);
    g_hook_result = 7;
    EXPECT_EQ(gvm_hmi_dispatch_input(&ev), 7);
    EXPECT_EQ(g_log, (std::vector<std::string>{"move hook"})) << "no input handler, no redraw";
}

// The exception to the rule for pen moves: the move hook is installed, yet the log shows that it
// is passed over and the input handler gets the event as type 3.
TEST_F(Screens, PenMoveReachesInputOn881111) {
    install(881111, true);
    gvm_hmi_set_current_screen(881111);
    g_next = 881111;
    gvm_input_event ev = event(GVM_INPUT_PEN_MOVE);
    EXPECT_EQ(gvm_hmi_dispatch_input(&ev), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"input 3", "draw 881111"}));
}

TEST_F(Screens, HooksComeBeforeTheInputHandler) {
    install(770121, true);
    gvm_hmi_set_current_screen(770121);
    g_next = 770121;
    struct step {
        uint16_t type;
        int hook;
        std::vector<std::string> log;
    };
    // A hook that returns 1 ends the dispatch before input and redraw; 0 lets the event through.
    // Either way the dispatch returns 0, unlike for a pen move. A key event has no hook, so it
    // goes straight to the input handler.
    const step steps[] = {
        {GVM_INPUT_PEN_DOWN, 1, {"down hook"}},
        {GVM_INPUT_PEN_UP, 1, {"up hook"}},
        {GVM_INPUT_PEN_DOWN, 0, {"down hook", "input 1", "draw 770121"}},
        {GVM_INPUT_PEN_UP, 0, {"up hook", "input 2", "draw 770121"}},
        {GVM_INPUT_KEY, 0, {"input 0", "draw 770121"}},
    };
    for (const step& s : steps) {
        g_log.clear();
        g_hook_result = s.hook;
        gvm_input_event ev = event(s.type);
        EXPECT_EQ(gvm_hmi_dispatch_input(&ev), 0);
        EXPECT_EQ(g_log, s.log) << "type " << s.type << " hook " << s.hook;
    }
}

// Naming another screen switches to it and draws it within the same dispatch. The second event
// therefore reaches 770503, whose -1 makes the dispatch return 1, the sign to quit.
TEST_F(Screens, InputResultSwitchesOrQuits) {
    install(770500);
    install(770503);
    gvm_hmi_set_current_screen(770500);
    g_next = 770503;
    gvm_input_event ev = event(GVM_INPUT_PEN_UP);
    EXPECT_EQ(gvm_hmi_dispatch_input(&ev), 0);
    EXPECT_EQ(gvm_hmi_get_current_screen(), 770503);
    EXPECT_EQ(g_log.back(), "draw 770503");
    g_next = -1;
    g_log.clear();
    EXPECT_EQ(gvm_hmi_dispatch_input(&ev), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"input 2"})) << "a quit is not redrawn";
}

// An id without a record can be made current. The hook call then reports 1, the value with which a
// hook ends the dispatch, and the event changes nothing.
TEST_F(Screens, UnknownCurrentScreen) {
    gvm_hmi_set_current_screen(4242);
    gvm_input_event ev = event(GVM_INPUT_PEN_DOWN);
    EXPECT_EQ(gvm_hmi_call_pen_down_hook(&ev), 1);
    EXPECT_EQ(gvm_hmi_dispatch_input(&ev), 0);
    EXPECT_EQ(gvm_hmi_get_current_screen(), 4242);
}

// With strict press on, a redraw asked for before the pen is lifted draws nothing. The two calls
// give one draw in total, from the call made after the flag is set.
TEST_F(Screens, StrictPressHoldsRedrawsUntilPenUp) {
    install(770604);
    gvm_hmi_set_current_screen(770604);
    gvm_hmi_config().strict_press = 1;
    gvm_hmi_pen_up_seen = 0;
    gvm_hmi_redraw_screen();
    EXPECT_TRUE(g_log.empty());
    gvm_hmi_pen_up_seen = 1;
    gvm_hmi_redraw_screen();
    EXPECT_EQ(g_log, (std::vector<std::string>{"draw 770604"}));
}

// The first redraw makes 770605 the screen last drawn, and clearing the flag by hand then shows
// who sets it: a repeat leaves it 0, a changed screen raises it to 1.
TEST_F(Screens, RedrawOfANewScreenIsFull) {
    install(770605);
    install(770606);
    gvm_hmi_set_current_screen(770605);
    gvm_hmi_redraw_screen();
    gvm_hmi_set_full_redraw(0);
    gvm_hmi_redraw_screen();
    EXPECT_EQ(gvm_hmi_is_full_redraw(), 0) << "same screen again";
    gvm_hmi_set_current_screen(770606);
    gvm_hmi_redraw_screen();
    EXPECT_EQ(gvm_hmi_is_full_redraw(), 1);
}

TEST_F(Screens, MapScreenPredicates) {
    struct row {
        int32_t id;
        int map, position;
    };
    // The four rows cover every combination of the two answers, so neither predicate can be
    // derived from the other.
    for (const row& r : {row{650100, 1, 1}, row{770606, 0, 1}, row{660010, 1, 0}, row{870000, 0, 0}}) {
        gvm_hmi_set_current_screen(r.id);
        EXPECT_EQ(gvm_hmi_is_map_screen(), r.map) << r.id;
        EXPECT_EQ(gvm_hmi_is_position_screen(), r.position) << r.id;
    }
}

TEST(FramePresentation, Rgb565ToBgrKeepsHighBits) {
    // White, pure red and pure blue. Five bits shift up by 3 and six by 2, so 31 gives 0xF8 and 63
    // gives 0xFC, with the low bits left zero. Blue is written first, so red 0xF800 becomes 00 00
    // F8. The 32-bit form adds a zero byte, and the exact buffer sizes leave no room for row
    // padding.
    const uint16_t px[3] = {0xFFFF, 0xF800, 0x001F};
    uint8_t out24[9], out32[12];
    gvm_hmi_rgb565_to_rgb24(out24, px, 3, 1);
    gvm_hmi_rgb565_to_rgb32(out32, px, 3, 1);
    const uint8_t want24[9] = {0xF8, 0xFC, 0xF8, 0x00, 0x00, 0xF8, 0xF8, 0x00, 0x00};
    const uint8_t want32[12] = {0xF8, 0xFC, 0xF8, 0, 0x00, 0x00, 0xF8, 0, 0xF8, 0x00, 0x00, 0};
    EXPECT_EQ(std::vector<uint8_t>(out24, out24 + 9), std::vector<uint8_t>(want24, want24 + 9));
    EXPECT_EQ(std::vector<uint8_t>(out32, out32 + 12), std::vector<uint8_t>(want32, want32 + 12));
}

TEST(DirectionPad, ZonesOfTheHitMap) {
    // The pad lies at the layout's position (0, 0) here; a skin loaded by an
    // earlier test of the process put it elsewhere.
    gvm_hmi_layout_set() = {};
    // Zones 3 and 4 lie at the top and bottom, 5 and 6 left and right of the middle, 1 and 2 at
    // the far left and right. The corner point (5, 5) belongs to no zone and gives 0.
    EXPECT_EQ(gvm_hmi_dpad_hit(120, 10), 3);
    EXPECT_EQ(gvm_hmi_dpad_hit(120, 110), 4);
    EXPECT_EQ(gvm_hmi_dpad_hit(70, 60), 5);
    EXPECT_EQ(gvm_hmi_dpad_hit(170, 60), 6);
    EXPECT_EQ(gvm_hmi_dpad_hit(25, 65), 1);
    EXPECT_EQ(gvm_hmi_dpad_hit(215, 65), 2);
    EXPECT_EQ(gvm_hmi_dpad_hit(5, 5), 0);
    EXPECT_EQ(gvm_hmi_dpad_hit(240, 60), 0) << "outside the picture";
    gvm_hmi_layout_set().Map3DButtonsLayout.pad_x = 100;
    gvm_hmi_layout_set().Map3DButtonsLayout.pad_y = 200;
    // The pad's position is subtracted first: (220, 210) less (100, 200) is (120, 10), the point
    // that gave zone 3 above.
    EXPECT_EQ(gvm_hmi_dpad_hit(220, 210), 3) << "the pad follows the layout";
    gvm_hmi_layout_set() = {};
}
