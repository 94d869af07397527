// The message box 800002 on real surfaces: the asking screen dimmed under a
// panel with the title, the text and the answers; OK runs the callback with
// the asking screen current again; Cancel and escape go back.
#include <gtest/gtest.h>

#include <string>

#include "hmi/screens/placeholder_screen.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/message_box.h"
#include "widget_surfaces.h"

using namespace widget_test;

namespace {

constexpr int32_t k_asker = 770400;  // a screen of the table, run by the placeholder

int32_t g_current_at_callback = 0;
int g_callback_argument = -1;
void record_callback(uint16_t argument) {
    g_current_at_callback = gvm_hmi_get_current_screen();
    g_callback_argument = argument;
}
void switching_callback(uint16_t) {
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
    gvm_hmi_dialog_switched_flag() = 1;
}

class MessageBoxScreen : public WidgetSurfaces {
  protected:
    void SetUp() override {
        WidgetSurfaces::SetUp();
        g_current_at_callback = 0;
        g_callback_argument = -1;
        gvm_placeholder_set_caller(k_asker, GVM_SCREEN_MAIN_MENU);
    }
    // The asking screen opens the box as its input handler would; the
    // dispatcher then makes the box current and draws it.
    void open(int32_t asker, bool confirm, gvm_message_callback cb = record_callback) {
        gvm_hmi_set_current_screen(asker);
        const int32_t next = confirm ? gvm_hmi_show_confirm(u"确定删除选择的项?", cb, 7)
                                     : gvm_hmi_show_message(u"选择接受才能正确进入导航系统!");
        ASSERT_EQ(next, GVM_SCREEN_MESSAGE_BOX);
        gvm_hmi_set_current_screen(next);
        gvm_hmi_message_box_draw(nullptr);
    }
    const gvm_button& element(int i) { return gvm_hmi_message_box_buttons()->first[i]; }
    int32_t pen(uint16_t type, const gvm_button& b) {
        gvm_input_event ev{type, 0, static_cast<int16_t>((b.left + b.right) / 2),
                           static_cast<int16_t>((b.top + b.bottom) / 2)};
        return gvm_hmi_message_box_input(&ev);
    }
    int32_t pen_at(uint16_t type, int x, int y) {
        gvm_input_event ev{type, 0, static_cast<int16_t>(x), static_cast<int16_t>(y)};
        return gvm_hmi_message_box_input(&ev);
    }
    int32_t key(uint16_t k) {
        gvm_input_event ev{GVM_INPUT_KEY, k, 0, 0};
        return gvm_hmi_message_box_input(&ev);
    }
    // A tap as the dispatcher hands it over: each result becomes current.
    int32_t tap(const gvm_button& b) {
        gvm_hmi_set_current_screen(pen(GVM_INPUT_PEN_DOWN, b));
        gvm_hmi_set_current_screen(pen(GVM_INPUT_PEN_UP, b));
        return gvm_hmi_get_current_screen();
    }
};

TEST_F(MessageBoxScreen, DimsTheAskingScreenUnderAPanelWithTheAnswers) {
    open(k_asker, true);
    EXPECT_EQ(gvm_hmi_message_box_caller(), k_asker);
    EXPECT_EQ(gvm_hmi_message_box_kind(), 3);
    EXPECT_EQ(gvm_hmi_message_box_focus(), GVM_BOX_CANCEL);
    // Outside the panel the screen is the asking one, dimmed.
    const gvm_button& panel = element(GVM_BOX_PANEL);
    EXPECT_EQ(px(2, 2), gvm_gdi_blend_565(c565(k_ground), 0, 14));
    EXPECT_EQ(px(panel.left - 1, panel.top), px(2, 2));
    EXPECT_EQ(px(panel.left, panel.top), c565(gvm_hmi_text_button_look(0).border));
    // Both answers drawn, Cancel with the focus.
    const gvm_button& ok = element(GVM_BOX_OK);
    const gvm_button& cancel = element(GVM_BOX_CANCEL);
    EXPECT_EQ(px(ok.left, ok.top), c565(gvm_hmi_text_button_look(GVM_BUTTON_NORMAL).border));
    EXPECT_EQ(px(cancel.left, cancel.top), c565(gvm_hmi_text_button_look(GVM_BUTTON_FOCUSED).border));
    // The title and the text are drawn in their boxes.
    const gvm_button& title = element(GVM_BOX_TITLE);
    const gvm_button& text = element(GVM_BOX_TEXT);
    EXPECT_GT(count(c565(0x30E0FF), title.left, title.top, title.right, title.bottom), 10);
    EXPECT_GT(count(c565(0xFFFFFF), text.left, text.top, text.right, text.bottom), 10);
    // Drawn again, the screen underneath does not get darker.
    const uint16_t dimmed = px(2, 2);
    gvm_hmi_message_box_draw(nullptr);
    EXPECT_EQ(px(2, 2), dimmed);
}

TEST_F(MessageBoxScreen, OneButtonVariantHasOnlyOkInTheMiddle) {
    open(k_asker, false);
    EXPECT_EQ(gvm_hmi_message_box_kind(), 1);
    EXPECT_EQ(gvm_hmi_message_box_focus(), GVM_BOX_OK);
    const gvm_button& ok = element(GVM_BOX_OK);
    const gvm_button& panel = element(GVM_BOX_PANEL);
    EXPECT_EQ((ok.left + ok.right) / 2, (panel.left + panel.right) / 2);
    EXPECT_EQ(element(GVM_BOX_CANCEL).images[0], 0u);
    EXPECT_EQ(key(1), GVM_SCREEN_MESSAGE_BOX) << "escape has nothing to cancel";
}

TEST_F(MessageBoxScreen, OkRunsTheCallbackWithTheAskerCurrentAgain) {
    open(k_asker, true);
    EXPECT_EQ(tap(element(GVM_BOX_OK)), k_asker);
    EXPECT_EQ(g_callback_argument, 7);
    EXPECT_EQ(g_current_at_callback, k_asker);
    EXPECT_EQ(gvm_placeholder_caller(k_asker), GVM_SCREEN_MAIN_MENU) << "the closing box is not its caller";
    EXPECT_EQ(gvm_hmi_busy_shown(), 0);
}

TEST_F(MessageBoxScreen, ReleasedOutsideTheButtonNothingHappens) {
    open(k_asker, true);
    const gvm_button& ok = element(GVM_BOX_OK);
    EXPECT_EQ(pen(GVM_INPUT_PEN_DOWN, ok), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(ok.state, GVM_BUTTON_PRESSED);
    gvm_hmi_message_box_draw(nullptr);
    EXPECT_EQ(px(ok.left + 2, ok.top + 2), c565(gvm_hmi_text_button_look(GVM_BUTTON_PRESSED).fill));
    EXPECT_EQ(pen_at(GVM_INPUT_PEN_UP, 2, 2), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(g_callback_argument, -1);
    EXPECT_EQ(ok.state, GVM_BUTTON_FOCUSED) << "the focus goes back to it";
    // A pen-up without a pen-down on a button does nothing either.
    EXPECT_EQ(pen(GVM_INPUT_PEN_UP, ok), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(g_callback_argument, -1);
}

TEST_F(MessageBoxScreen, CancelAndEscapeGoBackWithoutTheCallback) {
    struct row {
        int32_t asker;
        bool escape;
        int32_t back_to;
    };
    const row rows[] = {
        {k_asker, false, k_asker},
        {k_asker, true, k_asker},
        {GVM_SCREEN_NONE, false, GVM_SCREEN_MAIN_MAP},  // not in the table: the map
        {424242, true, GVM_SCREEN_MAIN_MAP},
    };
    for (const row& r : rows) {
        open(r.asker, true);
        const int32_t next = r.escape ? key(1) : tap(element(GVM_BOX_CANCEL));
        EXPECT_EQ(next, r.back_to) << r.asker << (r.escape ? " escape" : " cancel");
        EXPECT_EQ(g_callback_argument, -1);
    }
}

TEST_F(MessageBoxScreen, KeysMoveTheFocusAndConfirm) {
    open(k_asker, true);
    EXPECT_EQ(key(4), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(gvm_hmi_message_box_focus(), GVM_BOX_OK);
    EXPECT_EQ(element(GVM_BOX_OK).state, GVM_BUTTON_FOCUSED);
    EXPECT_EQ(key(0), k_asker);
    EXPECT_EQ(g_callback_argument, 7);
}

TEST_F(MessageBoxScreen, ACallbackThatSwitchesKeepsItsScreen) {
    open(k_asker, true, switching_callback);
    EXPECT_EQ(tap(element(GVM_BOX_OK)), GVM_SCREEN_MAIN_MENU);
    EXPECT_EQ(gvm_hmi_dialog_switched_flag(), 0) << "cleared once used";
}

TEST_F(MessageBoxScreen, ShownWithoutAScreenOkGoesToTheMap) {
    open(GVM_SCREEN_NONE, false);
    EXPECT_EQ(tap(element(GVM_BOX_OK)), GVM_SCREEN_MAIN_MAP) << "not -1, which would end the program";
}

}  // namespace
