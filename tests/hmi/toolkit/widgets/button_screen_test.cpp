// The button-screen input pattern over a fixture screen of three buttons in
// a row, as one table of event sequences: what runs, what the screen
// returns, where the focus goes and which button shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"

namespace {

constexpr int32_t k_fixture = 771730;
// Button 2's action stays on the screen; the others leave for 1000 + i.
constexpr int k_staying = 2;
std::string g_ran;

int32_t fixture_action(int i) {
    g_ran += std::to_string(i);
    return i == k_staying ? k_fixture : 1000 + i;
}

// One event: a key, or the pen down, up or moved at a button's centre (-1:
// away from every button).
struct event {
    char kind;  // 'k' key, 'd' down, 'u' up, 'm' move
    int arg;    // key code or button
};

struct row {
    const char* what;
    std::vector<event> events;
    int focus_before;
    int32_t returns;  // of the last event
    const char* ran;
    int focus_after;
    int focused_button;  // the button in the focus state after (-1 none)
    bool key0_needs_enabled = false;
    int back_button = -1;
    bool second_disabled = false;  // button 1's enabled byte 0
};

class ButtonScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        gvm_hmi_clear_buttons();
        for (int i = 0; i < 3; ++i) {
            gvm_button* b = gvm_hmi_button(i);
            gvm_hmi_init_button(b, 100 + 4 * i, 101 + 4 * i, 102 + 4 * i, 103 + 4 * i);
            b->left = static_cast<int16_t>(10 + 60 * i);
            b->top = 10;
            b->right = static_cast<int16_t>(b->left + 49);
            b->bottom = 39;
        }
        list_ = {3, gvm_hmi_button(0)};
        g_ran.clear();
    }
    void TearDown() override { gvm_hmi_clear_buttons(); }

    int32_t send(const event& e, const gvm_button_screen_choices& c) {
        gvm_input_event ev{};
        ev.type = e.kind == 'k'   ? GVM_INPUT_KEY
                  : e.kind == 'd' ? GVM_INPUT_PEN_DOWN
                  : e.kind == 'u' ? GVM_INPUT_PEN_UP
                                  : GVM_INPUT_PEN_MOVE;
        if (e.kind == 'k') {
            ev.key = static_cast<uint16_t>(e.arg);
        } else if (e.arg < 0) {
            ev.x = 300;
            ev.y = 100;
        } else {
            ev.x = static_cast<int16_t>(35 + 60 * e.arg);
            ev.y = 25;
        }
        return gvm_hmi_button_screen_input({k_fixture, &list_, &focus_, &pressed_}, c, fixture_action, &ev);
    }
    int focused_button() const {
        for (int i = 0; i < 3; ++i)
            if (gvm_hmi_button(i)->state == GVM_BUTTON_FOCUSED) return i;
        return -1;
    }

    gvm_button_list list_{};
    int focus_ = -1, pressed_ = -1;
};

TEST_F(ButtonScreen, KeysAndPenAsTheScreensShareThem) {
    const row rows[] = {
        {"key 0 with no focus focuses the first entry, runs nothing", {{'k', 0}}, -1, k_fixture, "", 1, 1},
        {"a second key 0 runs it", {{'k', 0}, {'k', 0}}, -1, 1001, "1", 1, -1},
        {"pen down on one button, up on another: nothing, the focus stays on the first",
         {{'d', 0}, {'u', 1}},
         -1,
         k_fixture,
         "",
         0,
         0},
        {"pen down outside, up on a button: nothing", {{'d', -1}, {'u', 1}}, 2, k_fixture, "", 2, -1},
        {"down and up on one button runs it", {{'d', 0}, {'u', 0}}, -1, 1000, "0", 0, -1},
        {"an action that stays keeps the focus look (pen)", {{'d', 2}, {'u', 2}}, 0, k_fixture, "2", 2, 2},
        {"an action that stays keeps the focus look (key 0)", {{'k', 0}}, 2, k_fixture, "2", 2, 2},
        {"key 0 needs the enabled byte: nothing", {{'k', 0}}, 1, k_fixture, "", 1, -1, true, -1, true},
        {"key 0 without that choice runs it", {{'k', 0}}, 1, 1001, "1", 1, -1, false, -1, true},
        {"key 1 runs the back button", {{'k', 1}}, 2, 1000, "0", 2, -1, false, 0},
        {"key 1 without a back button: nothing", {{'k', 1}}, 2, k_fixture, "", 2, -1},
        {"a direction key moves the focus", {{'k', 5}}, 0, k_fixture, "", 1, 1},
        {"no button that way: the focus stays and shows", {{'k', 2}}, 0, k_fixture, "", 0, 0},
        {"keys outside the common set are ignored", {{'k', 55}}, 0, k_fixture, "", 0, -1},
        {"pen moves are ignored", {{'m', 1}}, 0, k_fixture, "", 0, -1},
    };
    for (const row& r : rows) {
        SetUp();
        if (r.second_disabled) gvm_hmi_button(1)->enabled = 0;
        focus_ = r.focus_before;
        pressed_ = -1;
        gvm_button_screen_choices c;
        c.first_entry = 1;
        c.back_button = r.back_button;
        c.key0_needs_enabled = r.key0_needs_enabled;
        c.common_keys = gvm_hmi_key_set({56});
        int32_t last = 0;
        for (const event& e : r.events) last = send(e, c);
        EXPECT_EQ(last, r.returns) << r.what;
        EXPECT_EQ(g_ran, r.ran) << r.what;
        EXPECT_EQ(focus_, r.focus_after) << r.what;
        if (last == k_fixture) {
            EXPECT_EQ(focused_button(), r.focused_button) << r.what;
        }
    }
}

// A key of the screen's common set goes to the common key commands: key 56
// opens the settings menu (whose caller is then the main menu).
TEST_F(ButtonScreen, CommonKeysOfTheSetGoToTheCommonCommands) {
    static int32_t caller = 0;
    const gvm_common_key_hooks saved = gvm_hmi_common_key_hooks();
    gvm_common_key_hooks h;
    h.settings_menu_enter_from = [](int32_t c, int32_t) { caller = c; };
    gvm_hmi_set_common_key_hooks(h);
    gvm_button_screen_choices c;
    c.common_keys = gvm_hmi_key_set({56});
    focus_ = 0;
    EXPECT_EQ(send({'k', 56}, c), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(caller, GVM_SCREEN_MAIN_MENU);
    c.common_keys = GVM_COMMON_KEYS_NONE;
    caller = 0;
    EXPECT_EQ(send({'k', 56}, c), k_fixture);
    EXPECT_EQ(caller, 0);
    gvm_hmi_set_common_key_hooks(saved);
}

}  // namespace
