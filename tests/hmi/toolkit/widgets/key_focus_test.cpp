// The key focus over small layouts: the best button in a direction, the
// fall-backs, the wrap-around to the next or previous row, buttons that
// never take the focus, scrolling groups and the mark images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

struct focus_box {
    int left, top, right, bottom;
    uint8_t enabled = 1;
    uint8_t state = GVM_BUTTON_NORMAL;
};

// A layout of buttons as a screen lays them into its list.
struct focus_layout {
    std::vector<gvm_button> buttons;
    gvm_button_list list{0, nullptr};
    explicit focus_layout(const std::vector<focus_box>& boxes) {
        for (const focus_box& b : boxes) {
            gvm_button r{};
            r.left = static_cast<int16_t>(b.left);
            r.top = static_cast<int16_t>(b.top);
            r.right = static_cast<int16_t>(b.right);
            r.bottom = static_cast<int16_t>(b.bottom);
            r.enabled = b.enabled;
            r.state = b.state;
            r.images[0] = 1;
            buttons.push_back(r);
        }
        list = {static_cast<int16_t>(buttons.size()), buttons.data()};
    }
};

class KeyFocus : public testing::Test {
  protected:
    void SetUp() override {
        saved_ = gvm_hmi_layout_set().DisplayLayout;
        gvm_hmi_layout_set().DisplayLayout.width = 800;
        gvm_hmi_layout_set().DisplayLayout.height = 480;
    }
    void TearDown() override { gvm_hmi_layout_set().DisplayLayout = saved_; }
    decltype(gvm_layout_set::DisplayLayout) saved_{};
};

TEST_F(KeyFocus, KeysMapToDirections) {
    const int want[] = {240, 240, 241, 242, 243, 244, 245, 246, 247, 248, 240, 240};
    for (int key = 0; key < 12; ++key) EXPECT_EQ(gvm_hmi_key_to_direction(key), want[key]) << key;
}

// Two rows of two: A B / C D, and a lone row E below them.
const std::vector<focus_box> k_rows = {
    {10, 10, 109, 49},   {130, 10, 229, 49},   // A 0, B 1
    {10, 70, 109, 109},  {130, 70, 229, 109},  // C 2, D 3
    {60, 130, 159, 169},                       // E 4
};

TEST_F(KeyFocus, NextFocusOverLayouts) {
    struct row {
        const char* what;
        std::vector<focus_box> boxes;
        int from;
        int key;
        int want;
    };
    // A button below but with no overlap either way, at a steep angle (in
    // the down sector) and at a flat one (down-right only).
    const focus_box s{0, 0, 39, 19};
    const row rows[] = {
        {"right in the row", k_rows, 0, 5, 1},
        {"right off the row's end wraps to the next row", k_rows, 1, 5, 2},
        {"right off the last row wraps to the first", k_rows, 4, 5, 0},
        {"left off the row's start wraps to the row above", k_rows, 2, 4, 1},
        {"left on the first row wraps to the last", k_rows, 0, 4, 4},
        {"left on a single-button row: the right-most above", k_rows, 4, 4, 3},
        {"down by overlap", k_rows, 0, 3, 2},
        {"down to the lone row", k_rows, 3, 3, 4},
        {"up by overlap", k_rows, 4, 2, 2},
        {"up from the top row finds nothing", k_rows, 0, 2, -1},
        {"diagonal down-right: the nearer of two", k_rows, 0, 9, 4},
        {"diagonal without candidate", k_rows, 1, 8, -1},
        {"no direction", k_rows, 0, 0, -1},
        {"focus outside the list", k_rows, 5, 5, -1},
        {"no focus", k_rows, -1, 3, -1},
        {"shifted 3 pixels below: overlap", {{100, 100, 139, 119}, {103, 140, 142, 159}}, 0, 3, 1},
        {"steep below, no overlap: the down sector", {s, {35, 300, 39, 319}}, 0, 3, 1},
        {"flat below right, no overlap: the down-right fall-back", {s, {60, 40, 99, 59}}, 0, 3, 1},
        {"down-right fall-back loses to a button below", {s, {60, 40, 99, 59}, {0, 200, 39, 219}}, 0, 3, 2},
        {"up fall-back: the closer diagonal", {{100, 100, 139, 119}, {0, 0, 39, 19}, {160, 60, 199, 79}}, 0, 2, 2},
        {"up fall-back, equal distances: up-left",
         {{100, 100, 139, 119}, {40, 60, 79, 79}, {160, 60, 199, 79}},
         0,
         2,
         1},
        {"equal distances: the lower index",
         {{100, 100, 139, 119}, {100, 140, 139, 159}, {100, 140, 139, 159}},
         0,
         3,
         1},
        {"right only in the same row (top equal)", {{0, 0, 39, 19}, {200, 0, 239, 19}, {60, 2, 99, 21}}, 0, 5, 1},
    };
    for (const row& r : rows) {
        focus_layout l(r.boxes);
        EXPECT_EQ(gvm_hmi_next_focus(r.from, gvm_hmi_key_to_direction(r.key), &l.list), r.want) << r.what;
    }
}

TEST_F(KeyFocus, UnusableButtonsNeverTakeTheFocus) {
    // Between the focused button and the usable one below lie a disabled, a
    // static, a zero-width and a zero-height button; the usable one wins,
    // and wrapping passes over them too.
    const std::vector<focus_box> boxes = {
        {100, 0, 139, 19},   {100, 30, 139, 49, 0}, {100, 60, 139, 79, 1, GVM_BUTTON_DISABLED},
        {100, 90, 100, 109}, {100, 120, 139, 120},  {100, 200, 139, 219},
    };
    focus_layout l(boxes);
    EXPECT_EQ(gvm_hmi_next_focus(0, GVM_DIR_DOWN, &l.list), 5);
    EXPECT_EQ(gvm_hmi_next_focus(0, GVM_DIR_RIGHT, &l.list), 5) << "wrap to the next usable row";
    EXPECT_EQ(gvm_hmi_next_focus(5, GVM_DIR_RIGHT, &l.list), 0) << "wrap to the first row";
    for (int i = 1; i <= 4; ++i)
        for (int d = GVM_DIR_UP; d <= GVM_DIR_DOWN_RIGHT; ++d) EXPECT_NE(gvm_hmi_next_focus(5, d, &l.list), i);
}

TEST_F(KeyFocus, WrapRightKeepsToRowsWithinTheLayout) {
    // A row below the layout's height is passed over: the wrap goes to the
    // top row.
    focus_layout l({{0, 0, 39, 19}, {60, 0, 99, 19}, {0, 500, 39, 519}});
    EXPECT_EQ(gvm_hmi_next_focus(1, GVM_DIR_RIGHT, &l.list), 0);
    gvm_hmi_layout_set().DisplayLayout.height = 600;
    EXPECT_EQ(gvm_hmi_next_focus(1, GVM_DIR_RIGHT, &l.list), 2);
}

// A group of 5 rows (buttons 0-4) stacked, beside it a button at the
// height of row 2 and, when asked, one beside the first row.
focus_layout group_layout(bool beside_first) {
    std::vector<focus_box> b;
    for (int r = 0; r < 5; ++r) b.push_back({0, 40 * r, 299, 40 * r + 35});
    b.push_back({320, 80, 379, 115});
    if (beside_first) b.push_back({320, 0, 379, 35});
    return focus_layout(b);
}

gvm_input_event key_event(uint16_t key) { return {GVM_INPUT_KEY, key, 0, 0}; }

TEST_F(KeyFocus, ScrollingGroupOfFiveRowsOverNineItems) {
    struct row {
        const char* what;
        int key;
        int16_t focus, offset;
        bool beside_first;
        int used;
        int16_t focus_after, offset_after;
    };
    const row rows[] = {
        {"down on the last row scrolls", 3, 4, 0, false, 1, 4, 1},
        {"down on the last row at the end: as usual", 3, 4, 4, false, 0, 4, 4},
        {"down on a middle row: as usual", 3, 2, 0, false, 0, 2, 0},
        {"up on the first row scrolls back", 2, 0, 1, false, 1, 0, 0},
        {"up on the first row at the top: as usual", 2, 0, 0, false, 0, 0, 0},
        {"right on the first row: the fall-back finds the side button", 5, 0, 0, false, 1, 5, 0},
        {"right on the first row with a button beside it: as usual", 5, 0, 0, true, 0, 0, 0},
        {"left on the last row without any: used, focus kept", 4, 4, 2, false, 1, 4, 2},
        {"right on a middle row: as usual", 5, 2, 0, false, 0, 2, 0},
        {"key 0: as usual", 0, 4, 0, false, 0, 4, 0},
    };
    for (const row& r : rows) {
        focus_layout l = group_layout(r.beside_first);
        const gvm_input_event ev = key_event(static_cast<uint16_t>(r.key));
        int16_t focus = r.focus, offset = r.offset;
        EXPECT_EQ(gvm_hmi_key_scroll_group(0, 5, 9, &focus, &offset, &ev, &l.list), r.used) << r.what;
        EXPECT_EQ(focus, r.focus_after) << r.what;
        EXPECT_EQ(offset, r.offset_after) << r.what;
        int16_t focus32 = r.focus;
        int32_t offset32 = r.offset;
        EXPECT_EQ(gvm_hmi_key_scroll_group32(0, 5, 9, &focus32, &offset32, &ev, &l.list), r.used) << r.what;
        EXPECT_EQ(focus32, r.focus_after) << r.what;
        EXPECT_EQ(offset32, r.offset_after) << r.what;
    }
    // Walking down from the top: the focus reaches the last row, then the
    // offset moves 1 at a time to 4 (items 4 to 8), and no further.
    focus_layout l = group_layout(false);
    int16_t focus = 0, offset = 0;
    const gvm_input_event down = key_event(3);
    int steps = 0;
    for (;;) {
        if (gvm_hmi_key_scroll_group(0, 5, 9, &focus, &offset, &down, &l.list) == 0) {
            const int next = gvm_hmi_next_focus(focus, GVM_DIR_DOWN, &l.list);
            if (next < 0 || next > 4) break;
            focus = static_cast<int16_t>(next);
        }
        ASSERT_LT(++steps, 20);
    }
    EXPECT_EQ(focus, 4);
    EXPECT_EQ(offset, 4);
}

TEST_F(KeyFocus, SetFocusLeavesPressedAndStaticButtons) {
    focus_layout l({{0, 0, 9, 9, 1, GVM_BUTTON_FOCUSED},
                    {20, 0, 29, 9, 1, GVM_BUTTON_PRESSED},
                    {40, 0, 49, 9, 1, GVM_BUTTON_DISABLED},
                    {60, 0, 69, 9},
                    {80, 0, 89, 9, 0, GVM_BUTTON_FOCUSED}});
    gvm_hmi_set_focus(&l.list, 3, 0);
    const uint8_t want[] = {0, 1, 3, 2, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(l.buttons[i].state, want[i]) << i;
    gvm_hmi_set_focus(&l.list, 2, 0);
    EXPECT_EQ(l.buttons[2].state, GVM_BUTTON_DISABLED) << "a static button takes no focus";
    EXPECT_EQ(l.buttons[3].state, GVM_BUTTON_NORMAL);
    gvm_hmi_set_focus(&l.list, 1, 0);
    EXPECT_EQ(l.buttons[1].state, GVM_BUTTON_PRESSED);
    gvm_hmi_set_focus(&l.list, 9, 0);  // outside: only the reset
}

TEST_F(KeyFocus, MarksFillAllFourImagesAndSetTheState) {
    struct row {
        bool select;
        int set;
        int on;
        int image;
        uint8_t state;
    };
    const row rows[] = {
        {false, 1, 1, 14864, GVM_BUTTON_DISABLED}, {false, 1, 0, 14872, GVM_BUTTON_DISABLED},
        {false, 2, 1, 19240, GVM_BUTTON_DISABLED}, {false, 2, 0, 19248, GVM_BUTTON_DISABLED},
        {true, 0, 1, 14888, GVM_BUTTON_DISABLED},  {true, 0, 0, 14896, GVM_BUTTON_DISABLED},
        {true, 1, 1, 18472, GVM_BUTTON_DISABLED},  {true, 1, 0, 18480, GVM_BUTTON_DISABLED},
        {true, 2, 1, 20672, GVM_BUTTON_NORMAL},    {true, 2, 0, 20680, GVM_BUTTON_NORMAL},
    };
    for (const row& r : rows) {
        gvm_hmi_clear_buttons();
        gvm_button* b = gvm_hmi_button(7);
        b->enabled = 1;
        b->images[0] = b->images[1] = b->images[2] = b->images[3] = 0xDEAD;
        if (r.select)
            gvm_hmi_set_select_mark(7, r.on, r.set);
        else
            gvm_hmi_set_switch_mark(7, r.on, r.set);
        const uint32_t h = gvm_hmi_skin_image(r.image).handle;
        for (uint32_t image : b->images) EXPECT_EQ(image, h) << r.image;
        EXPECT_EQ(b->state, r.state) << r.image;
        const gvm_mark_images m = r.select ? gvm_hmi_select_mark_images(r.set) : gvm_hmi_switch_mark_images(r.set);
        EXPECT_EQ(r.on ? m.on : m.off, r.image);
    }
    // An unknown set leaves the images but still makes the button static.
    gvm_hmi_clear_buttons();
    gvm_button* b = gvm_hmi_button(3);
    b->images[0] = 0xBEEF;
    gvm_hmi_set_switch_mark(3, 1, 0);
    EXPECT_EQ(b->images[0], 0xBEEFu);
    EXPECT_EQ(b->state, GVM_BUTTON_DISABLED);
    gvm_hmi_clear_buttons();
}

}  // namespace
