/*
 * Checks the button rules on the records alone, without looking at pixels: hit testing, state
 * changes, focus groups and the redraw cache, then the request behind the message box. Button
 * records, special images, focus groups and the cache are global, so a test first puts the parts
 * it relies on into a known state. State changes act on a list, while the redraw check takes a
 * bare index and no list.
 */
#include <gtest/gtest.h>

#include <string>

#include "hmi/screens/placeholder_screen.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "shell/start/records.h"

namespace {

// Four buttons in a row, each 80 wide and 50 high with a gap of 20 between them. The list starts
// at record 10 of the array, so a list position is never equal to its array index, and mixing up
// the two shows as a failure.
class Buttons : public ::testing::Test {
  protected:
    gvm_button_list list{};
    void SetUp() override {
        gvm_hmi_clear_buttons();
        // These outlive a test, and one below sets them to 77 and 78.
        gvm_hmi_set_special_button_images(0, 0);
        list = {4, gvm_hmi_button(10)};
        for (int i = 0; i < 4; ++i) {
            gvm_button* b = gvm_hmi_button(10 + i);
            gvm_hmi_init_button(b, 100 + i, 200 + i, 300 + i, 400 + i);
            b->left = static_cast<int16_t>(i * 100);
            b->top = 0;
            b->right = static_cast<int16_t>(i * 100 + 80);
            b->bottom = 50;
        }
    }
    void TearDown() override { gvm_hmi_clear_buttons(); }
    // Takes the position in the list: at(0) is array record 10.
    gvm_button& at(int i) { return list.first[i]; }
};

// Builds a pen-down event; a release is made from it by changing the type.
gvm_input_event pen(int x, int y) {
    return {GVM_INPUT_PEN_DOWN, 0xFFFF, static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

TEST_F(Buttons, HitTestIsStrictOnTheBorder) {
    struct row {
        int x, y, hit;
    };
    // A hit needs a point strictly inside the edges. Button 0 spans x 0 to 80 and y 0 to 50, so 1
    // to 79 and 1 to 49 hit, while x 90 falls in the gap and x 380 is the right edge of button 3.
    constexpr row k_rows[] = {{0, 25, -1}, {1, 25, 0},   {79, 25, 0},  {80, 25, -1}, {40, 0, -1},   {40, 1, 0},
                              {40, 49, 0}, {40, 50, -1}, {90, 25, -1}, {150, 25, 1}, {100, 25, -1}, {380, 49, -1}};
    for (const row& r : k_rows) {
        const gvm_input_event ev = pen(r.x, r.y);
        EXPECT_EQ(gvm_hmi_hit_test_buttons(&list, &ev), r.hit) << r.x << "," << r.y;
    }
    const gvm_input_event ev = pen(150, 25);
    // The disabled state and a cleared enabled byte each block the hit on their own, so the state
    // is put back before the byte is tried.
    at(1).state = GVM_BUTTON_DISABLED;
    EXPECT_EQ(gvm_hmi_hit_test_buttons(&list, &ev), -1);
    at(1).state = GVM_BUTTON_NORMAL;
    at(1).enabled = 0;
    EXPECT_EQ(gvm_hmi_hit_test_buttons(&list, &ev), -1);
    EXPECT_EQ(gvm_hmi_hit_test_buttons(nullptr, &ev), -1);
}

TEST_F(Buttons, PressAndFocusRules) {
    gvm_hmi_focus_button(1, &list);
    EXPECT_EQ(at(1).state, GVM_BUTTON_FOCUSED);
    gvm_hmi_press_button(3, &list);  // the focus lets go
    EXPECT_EQ(at(1).state, GVM_BUTTON_NORMAL);
    EXPECT_EQ(at(3).state, GVM_BUTTON_PRESSED);
    gvm_hmi_focus_button(2, &list);  // focus moves: the pressed one lets go too
    EXPECT_EQ(at(3).state, GVM_BUTTON_NORMAL);
    EXPECT_EQ(at(2).state, GVM_BUTTON_FOCUSED);
    // Out of range, without picture, disabled or not enabled: nothing changes.
    gvm_hmi_press_button(4, &list);
    gvm_hmi_press_button(-1, &list);
    gvm_hmi_press_button(0, nullptr);
    // The picture is taken away for one press only, so the refusal has no other cause.
    at(0).images[0] = 0;
    gvm_hmi_press_button(0, &list);
    at(0).images[0] = 100;
    at(1).state = GVM_BUTTON_DISABLED;
    gvm_hmi_press_button(1, &list);
    at(3).enabled = 0;
    gvm_hmi_press_button(3, &list);
    EXPECT_EQ(at(0).state, GVM_BUTTON_NORMAL);
    EXPECT_EQ(at(1).state, GVM_BUTTON_DISABLED);
    // The focus is still on button 2: a refused press must not clear the other buttons' states
    // first.
    EXPECT_EQ(at(2).state, GVM_BUTTON_FOCUSED);
    EXPECT_EQ(at(3).state, GVM_BUTTON_NORMAL);
    // A reset lets go of focus and press but keeps disabled, so it cannot bring a blocked button
    // back to life.
    gvm_hmi_reset_button_states(&list);
    EXPECT_EQ(at(2).state, GVM_BUTTON_NORMAL);
    EXPECT_EQ(at(1).state, GVM_BUTTON_DISABLED);
}

TEST_F(Buttons, PressThenReleaseOutsideHitsNothing) {
    const gvm_input_event down = pen(150, 25);
    const int hit = gvm_hmi_hit_test_buttons(&list, &down);
    ASSERT_EQ(hit, 1);
    gvm_hmi_press_button(hit, &list);
    // Same x, but y 60 lies below the bottom edge at 50, so the release hits no button and the
    // reset undoes the press.
    gvm_input_event up = pen(150, 60);
    up.type = GVM_INPUT_PEN_UP;
    EXPECT_NE(gvm_hmi_hit_test_buttons(&list, &up), hit);
    gvm_hmi_reset_button_states(&list);
    EXPECT_EQ(at(1).state, GVM_BUTTON_NORMAL);
}

TEST_F(Buttons, SetStateAndBlankImage) {
    gvm_hmi_set_button_state(&list, 0, GVM_BUTTON_DISABLED);
    EXPECT_EQ(at(0).state, GVM_BUTTON_DISABLED);
    gvm_hmi_set_button_state(&list, 0, GVM_BUTTON_PRESSED);  // disabled: ignored
    EXPECT_EQ(at(0).state, GVM_BUTTON_DISABLED);
    at(2).state = GVM_BUTTON_FOCUSED;
    at(2).enabled = 0;
    gvm_hmi_set_button_state(&list, 1, GVM_BUTTON_PRESSED);
    EXPECT_EQ(at(1).state, GVM_BUTTON_PRESSED);
    EXPECT_EQ(at(2).state, GVM_BUTTON_NORMAL);  // focus cleared, enabled or not
    gvm_hmi_set_special_button_images(77, 78);
    gvm_button b{};
    // A normal picture equal to the first special image makes the button start disabled; 76
    // matches neither special image and starts normal.
    EXPECT_EQ(gvm_hmi_init_button(&b, 77, 1, 2, 3), GVM_BUTTON_DISABLED);
    EXPECT_EQ(gvm_hmi_init_button(&b, 76, 1, 2, 3), GVM_BUTTON_NORMAL);
    // The arguments come as normal, focused, pressed, but the array holds pressed before focused,
    // so 2 lands at index 1 and 1 at index 2.
    EXPECT_EQ(b.images[1], 2u);  // pressed
    EXPECT_EQ(b.images[2], 1u);  // focused
}

// The list keeps the address of the caller's index variable, not its value, as the comparisons
// with &b show. A null address is not registered.
TEST_F(Buttons, FocusGroups) {
    int16_t a = 0, b = 0;
    gvm_hmi_register_focus_group(&a, 0, &list);
    gvm_hmi_register_focus_group(&b, 3, &list);
    EXPECT_EQ(gvm_hmi_focus_groups().count, 2);
    gvm_hmi_register_focus_group(nullptr, 4, &list);
    EXPECT_EQ(gvm_hmi_focus_groups().count, 2);
    gvm_hmi_register_focus_group(&b, 0, &list);  // group 0 starts the list again
    EXPECT_EQ(gvm_hmi_focus_groups().count, 1);
    EXPECT_EQ(gvm_hmi_focus_groups().index[0], &b);
    // Repeats of one group are appended, not merged. The entry already there and these 25 would
    // make 26, but the count stops at the maximum.
    for (int i = 0; i < 25; ++i) gvm_hmi_register_focus_group(&a, 1, &list);
    EXPECT_EQ(gvm_hmi_focus_groups().count, GVM_FOCUS_GROUP_MAX);
    // The next screen's layout starts with group 0 even on a full list.
    gvm_hmi_register_focus_group(&b, 0, &list);
    EXPECT_EQ(gvm_hmi_focus_groups().count, 1);
    EXPECT_EQ(gvm_hmi_focus_groups().index[0], &b);
}

// Asking is not a pure query: a yes also remembers the image, which is why the same question asked
// again gives no.
TEST_F(Buttons, RedrawCache) {
    gvm_hmi_set_full_redraw(0);
    gvm_hmi_reset_button_cache();
    EXPECT_EQ(gvm_hmi_button_needs_redraw(0, 100, 1), 1);  // new image
    EXPECT_EQ(gvm_hmi_button_needs_redraw(0, 100, 1), 0);  // unchanged
    EXPECT_EQ(gvm_hmi_button_needs_redraw(0, 101, 1), 1);
    EXPECT_EQ(gvm_hmi_button_needs_redraw(0, 102, 0), 0);  // not enabled
    // Image 102 was refused while the button was not enabled and must not have been remembered, or
    // the button would stay undrawn once enabled.
    EXPECT_EQ(gvm_hmi_button_needs_redraw(0, 102, 1), 1);  // enabled again
    // The flag is read from array record 0, the index passed in, and it overrides the unchanged
    // image.
    gvm_hmi_button(0)->always_redraw = 1;
    EXPECT_EQ(gvm_hmi_button_needs_redraw(0, 102, 1), 1);
    gvm_hmi_button(0)->always_redraw = 0;
    gvm_hmi_set_full_redraw(1);
    EXPECT_EQ(gvm_hmi_button_needs_redraw(0, 102, 1), 1);
    gvm_hmi_set_full_redraw(0);
    EXPECT_EQ(gvm_hmi_button_needs_redraw(0, 102, 1), 0);
    // Past the cache: drawn every time while enabled, nothing stored.
    EXPECT_EQ(gvm_hmi_button_needs_redraw(200, 1, 1), 1);
    EXPECT_EQ(gvm_hmi_button_needs_redraw(200, 1, 1), 1);
    EXPECT_EQ(gvm_hmi_button_needs_redraw(250, 1, 0), 0);
    // A negative index is refused even when enabled.
    EXPECT_EQ(gvm_hmi_button_needs_redraw(-1, 1, 1), 0);
}

TEST(MessageBox, RequestAndResult) {
    gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    // 120 characters, of which the request keeps the first 79.
    const std::u16string long_text(120, u'字');
    EXPECT_EQ(gvm_hmi_show_message(long_text.c_str()), GVM_SCREEN_MESSAGE_BOX);
    // A reference to the one shared request: the confirm below overwrites it, and the later checks
    // read the new values through r.
    const gvm_message_request& r = gvm_hmi_message_request();
    EXPECT_EQ(std::u16string(r.title), u"提示");
    EXPECT_EQ(std::u16string(r.text), std::u16string(79, u'字'));
    EXPECT_EQ(r.icon_kind, 0);
    EXPECT_EQ(r.button_style, 0);
    EXPECT_EQ(r.ok_callback, nullptr);
    // The view's kind follows from the request: 1 for a plain message, 3 once a confirm has been
    // asked for.
    EXPECT_EQ(gvm_hmi_dialog_view(GVM_SCREEN_MESSAGE_BOX).kind, 1);
    // Captures nothing, so it converts to a plain function pointer; the test only checks that it
    // is stored with its argument 7.
    auto cb = [](uint16_t) {};
    EXPECT_EQ(gvm_hmi_show_confirm(u"删除?", cb, 7), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(gvm_hmi_dialog_view(GVM_SCREEN_MESSAGE_BOX).kind, 3);
    EXPECT_EQ(r.ok_argument, 7);
    EXPECT_NE(r.ok_callback, nullptr);
    EXPECT_EQ(std::u16string(r.text), u"删除?");
}

}  // namespace
