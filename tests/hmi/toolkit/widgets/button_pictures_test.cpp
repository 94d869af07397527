// Buttons on real surfaces: the stand-in pictures of each state, drawing
// through the redraw cache, the pan-loop skip, the busy picture, the
// direction-pad hit map and pictures in memory.
#include <gtest/gtest.h>

#include <vector>

#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/dpad.h"
#include "widget_surfaces.h"

using namespace widget_test;

namespace {

class ButtonPictures : public WidgetSurfaces {
  protected:
    void TearDown() override {
        gvm_hmi_pan_loop_flag() = 0;
        gvm_hmi_set_demo_page_hit_mask(0);
        gvm_hmi_set_dpad_zone(0);
        WidgetSurfaces::TearDown();
    }
    // Two labelled buttons side by side at the list's start.
    gvm_button_list two_buttons() {
        gvm_hmi_init_text_button(gvm_hmi_button(0), {20, 100, 119, 139}, u"确定");
        gvm_hmi_init_text_button(gvm_hmi_button(1), {180, 100, 279, 139}, u"取消");
        return {2, gvm_hmi_button(0)};
    }
    // The look of a button's state on the screen: its border and its fill.
    void expect_look(const gvm_button& b, int state, const char* what) {
        const gvm_text_button_look& look = gvm_hmi_text_button_look(state);
        EXPECT_EQ(px(b.left, b.top), c565(look.border)) << what;
        EXPECT_EQ(px(b.right, b.bottom), c565(look.border)) << what;
        EXPECT_EQ(px(b.left + look.border_width, b.top + look.border_width), c565(look.fill)) << what;
    }
};

TEST_F(ButtonPictures, EachStateHasItsPictureWithTheLabel) {
    const gvm_text_button_pictures p = gvm_hmi_text_button_pictures(u"确定", 100, 40);
    const uint32_t images[] = {p.normal, p.pressed, p.focused, p.disabled};
    for (int state = 0; state < 4; ++state) {
        int w = 0, h = 0;
        const uint16_t* pic = gvm_hmi_picture_pixels(images[state], &w, &h);
        ASSERT_NE(pic, nullptr) << state;
        ASSERT_EQ(w, 100);
        ASSERT_EQ(h, 40);
        const gvm_text_button_look& look = gvm_hmi_text_button_look(state);
        EXPECT_EQ(pic[0], c565(look.border)) << state;
        EXPECT_EQ(pic[look.border_width * w + look.border_width], c565(look.fill)) << state;
        // Inside the frame the label's ink lies in the middle half only.
        int middle = 0, outside = 0;
        const int b = look.border_width;
        for (int y = b; y < h - b; ++y)
            for (int x = b; x < w - b; ++x)
                if (pic[y * w + x] == c565(look.label))
                    (x > w / 4 && x < w * 3 / 4 && y > 4 && y < h - 4 ? middle : outside)++;
        EXPECT_GT(middle, 20) << "state " << state;
        EXPECT_EQ(outside, 0) << "state " << state;
    }
    // The same label and size are made once; another size is another set.
    EXPECT_EQ(gvm_hmi_text_button_pictures(u"确定", 100, 40).pressed, p.pressed);
    EXPECT_NE(gvm_hmi_text_button_pictures(u"确定", 90, 40).normal, p.normal);
    EXPECT_EQ(gvm_hmi_text_button_pictures(u"确定", 0, 40).normal, 0u);
}

TEST_F(ButtonPictures, StatesDrawnAndUnchangedButtonsLeftAlone) {
    gvm_button_list list = two_buttons();
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_draw_buttons(&list);
    gvm_hmi_set_full_redraw(0);
    expect_look(list.first[0], GVM_BUTTON_NORMAL, "first drawing");
    expect_look(list.first[1], GVM_BUTTON_NORMAL, "first drawing");

    // Paint over both; only the button whose picture changes is drawn again.
    ground();
    gvm_hmi_press_button(1, &list);
    gvm_hmi_draw_buttons(&list);
    EXPECT_EQ(px(20, 100), c565(k_ground)) << "unchanged: not drawn";
    expect_look(list.first[1], GVM_BUTTON_PRESSED, "pressed");

    gvm_hmi_focus_button(0, &list);
    gvm_hmi_draw_buttons(&list);
    expect_look(list.first[0], GVM_BUTTON_FOCUSED, "focused");
    expect_look(list.first[1], GVM_BUTTON_NORMAL, "the press let go");

    gvm_hmi_set_button_state(&list, 1, GVM_BUTTON_DISABLED);
    gvm_hmi_draw_buttons(&list);
    expect_look(list.first[1], GVM_BUTTON_DISABLED, "disabled");
}

TEST_F(ButtonPictures, PressThenReleaseOutsideDrawsTheNormalPictureAgain) {
    gvm_button_list list = two_buttons();
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_draw_buttons(&list);
    gvm_hmi_set_full_redraw(0);
    const gvm_input_event down{GVM_INPUT_PEN_DOWN, 0, 60, 120};
    const int hit = gvm_hmi_hit_test_buttons(&list, &down);
    ASSERT_EQ(hit, 0);
    gvm_hmi_press_button(hit, &list);
    gvm_hmi_draw_buttons(&list);
    expect_look(list.first[0], GVM_BUTTON_PRESSED, "pen down");
    const gvm_input_event up{GVM_INPUT_PEN_UP, 0, 60, 160};
    EXPECT_EQ(gvm_hmi_hit_test_buttons(&list, &up), -1);
    gvm_hmi_reset_button_states(&list);
    gvm_hmi_draw_buttons(&list);
    expect_look(list.first[0], GVM_BUTTON_NORMAL, "released outside");
    // The border row and column are outside the button.
    for (auto [x, y] : {std::pair{20, 120}, {119, 120}, {60, 100}, {60, 139}}) {
        const gvm_input_event on_border{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>(x), static_cast<int16_t>(y)};
        EXPECT_EQ(gvm_hmi_hit_test_buttons(&list, &on_border), -1) << x << "," << y;
    }
}

// A list that starts further into the button array: the always-redraw byte
// that counts is that of the list's own button, not of the record that has
// the list position's index in the array.
TEST_F(ButtonPictures, AlwaysRedrawIsTheByteOfTheListsOwnButton) {
    gvm_hmi_init_text_button(gvm_hmi_button(5), {20, 100, 119, 139}, u"确定");
    gvm_hmi_button(5)->always_redraw = 1;
    gvm_button_list list{1, gvm_hmi_button(5)};
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_draw_buttons(&list);
    gvm_hmi_set_full_redraw(0);
    ground();
    gvm_hmi_draw_buttons(&list);
    expect_look(list.first[0], GVM_BUTTON_NORMAL, "drawn on every redraw");

    gvm_hmi_button(5)->always_redraw = 0;
    gvm_hmi_button(0)->always_redraw = 1;  // the array's record 0 is no button of this list
    ground();
    gvm_hmi_draw_buttons(&list);
    EXPECT_EQ(px(20, 100), c565(k_ground)) << "unchanged and not always redrawn";
}

// A press the button refuses changes nothing, so the screen is not redrawn
// (a redraw would hide the busy cursor, which shows it).
TEST_F(ButtonPictures, RefusedPressDoesNotRedraw) {
    gvm_button_list list = two_buttons();
    gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    struct row {
        int index;
        uint8_t state;
        uint8_t enabled;
        bool redrawn;
    };
    const row rows[] = {{0, GVM_BUTTON_NORMAL, 1, true},
                        {0, GVM_BUTTON_DISABLED, 1, false},
                        {0, GVM_BUTTON_NORMAL, 0, false},
                        {2, GVM_BUTTON_NORMAL, 1, false}};
    for (const row& r : rows) {
        list.first[0].state = r.state;
        list.first[0].enabled = r.enabled;
        gvm_hmi_show_busy();
        ASSERT_EQ(gvm_hmi_busy_shown(), 1);
        gvm_hmi_press_button_redraw(r.index, &list);
        EXPECT_EQ(gvm_hmi_busy_shown(), r.redrawn ? 0 : 1) << r.index << " state " << int(r.state);
        gvm_hmi_hide_busy();
    }
}

TEST_F(ButtonPictures, PanLoopDrawsNothingUnlessField56AllowsIt) {
    struct row {
        uint8_t pan_loop;
        int16_t field56;
        bool drawn;
    };
    const row rows[] = {{0, 0, true}, {1, 0, false}, {1, 1, true}, {0, 1, true}};
    for (const row& r : rows) {
        ground();
        gvm_button_list list = two_buttons();
        gvm_hmi_pan_loop_flag() = r.pan_loop;
        gvm_hmi_config().draw_while_panning = r.field56;
        gvm_hmi_set_full_redraw(1);
        gvm_hmi_draw_buttons(&list);
        gvm_hmi_set_full_redraw(0);
        const uint16_t expected = r.drawn ? c565(gvm_hmi_text_button_look(0).border) : c565(k_ground);
        EXPECT_EQ(px(20, 100), expected) << "pan loop " << int(r.pan_loop) << ", field 56 " << r.field56;
    }
}

TEST_F(ButtonPictures, HourglassOfField16DrawnAtItsPlaceAndPresented) {
    gvm_hmi_config().hourglass = 1;
    gvm_hmi_show_busy();
    EXPECT_EQ(gvm_hmi_busy_shown(), 0) << "nothing to hide later";
    const gvm_busy_place at = gvm_hmi_busy_picture_place(k_w, k_h);
    EXPECT_EQ(at.x, (k_w - 13) / 2 - 8);
    EXPECT_EQ(at.y, (k_h - 22) / 2);
    // Its frame fills the top and bottom rows; the corners of the middle
    // rows are transparent.
    EXPECT_EQ(count(c565(k_ground), at.x, at.y, at.x + 12, at.y), 0);
    EXPECT_EQ(count(c565(k_ground), at.x, at.y + 21, at.x + 12, at.y + 21), 0);
    EXPECT_EQ(px(at.x, at.y + 10), c565(k_ground));
    EXPECT_NE(px(at.x + 6, at.y + 10), c565(k_ground));
    // Nothing outside its 13 x 22 pixels.
    EXPECT_EQ(count(c565(k_ground), 0, 0, k_w - 1, k_h - 1) - count(c565(k_ground), at.x, at.y, at.x + 12, at.y + 21),
              k_w * k_h - 13 * 22);
    // Presented at once: the window shows it.
    std::vector<uint16_t> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(plat_get_frame(&frame, &w, &h));
    ASSERT_EQ(w, k_w);
    EXPECT_EQ(frame[static_cast<size_t>(at.y * k_w + at.x)], px(at.x, at.y));
    EXPECT_NE(frame[static_cast<size_t>(at.y * k_w + at.x)], c565(k_ground));

    // Without field 16 the wait cursor shows and is hidden again.
    ground();
    gvm_hmi_config().hourglass = 0;
    gvm_hmi_show_busy();
    EXPECT_EQ(gvm_hmi_busy_shown(), 1);
    EXPECT_EQ(px(at.x, at.y), c565(k_ground));
    gvm_hmi_hide_busy();
    EXPECT_EQ(gvm_hmi_busy_shown(), 0);
}

// The pad picture is 240 x 120; its upper arrow is above the middle, the
// round buttons sit at the ends, the corners are no zone.
TEST_F(ButtonPictures, HitMaskOfTheDirectionPadAndTheDemoPage) {
    constexpr uint32_t k_pad = 0x6D00FFFF;  // any handle: hit testing reads no picture
    gvm_hmi_set_special_button_images(0, k_pad);
    gvm_button* pad = gvm_hmi_button(0);
    gvm_hmi_init_button(pad, k_pad, k_pad, k_pad, k_pad);
    *pad = {40, 60, 279, 179, 1, 0, {}, {k_pad, k_pad, k_pad, k_pad}, {}, 0, 0, 0, 0};
    gvm_button* plain = gvm_hmi_button(1);
    gvm_hmi_init_button(plain, 7, 7, 7, 7);
    plain->left = 0, plain->top = 0, plain->right = 239, plain->bottom = 119;
    const gvm_button_list pad_list{1, pad}, plain_list{1, plain};

    struct row {
        const gvm_button_list* list;
        int x, y;
        bool demo_mask;
        int hit;
        uint32_t zone;
    };
    const row rows[] = {
        {&pad_list, 40 + 120, 60 + 20, false, 0, 3},   // upper arrow
        {&pad_list, 40 + 120, 60 + 100, false, 0, 4},  // lower arrow
        {&pad_list, 40 + 70, 60 + 60, false, 0, 5},    // left arrow
        {&pad_list, 40 + 170, 60 + 60, false, 0, 6},   // right arrow
        {&pad_list, 40 + 25, 60 + 65, false, 0, 1},    // left round button
        {&pad_list, 40 + 5, 60 + 5, false, -1, 0},     // corner: no zone, no hit
        {&plain_list, 5, 5, false, 0, 0},              // a plain button: its rectangle
        {&plain_list, 5, 5, true, -1, 0},              // the demo page's mask: corner
        {&plain_list, 120, 100, true, 0, 4},           // the demo page's mask: lower arrow
    };
    for (const row& r : rows) {
        gvm_hmi_set_current_screen(r.demo_mask ? GVM_SCREEN_DEMO_BUTTON_GUIDE : GVM_SCREEN_MAIN_MAP);
        gvm_hmi_set_demo_page_hit_mask(r.demo_mask ? 1 : 0);
        gvm_hmi_set_dpad_zone(99);
        const gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>(r.x), static_cast<int16_t>(r.y)};
        EXPECT_EQ(gvm_hmi_hit_test_buttons(r.list, &ev), r.hit) << r.x << "," << r.y;
        if (r.list == &pad_list || r.demo_mask) {
            EXPECT_EQ(gvm_hmi_dpad_zone(), r.zone) << r.x << "," << r.y;
        }
    }
    // The masked layout needs both the page and its flag.
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    gvm_hmi_set_demo_page_hit_mask(1);
    const gvm_input_event corner{GVM_INPUT_PEN_DOWN, 0, 5, 5};
    EXPECT_EQ(gvm_hmi_hit_test_buttons(&plain_list, &corner), 0);
}

TEST_F(ButtonPictures, MemoryPicturesDrawClippedKeyedAndOnlyWhileTheyExist) {
    const uint32_t pic = gvm_hmi_picture_create(4, 3);
    ASSERT_NE(pic, 0u);
    int w = 0, h = 0;
    uint16_t* p = gvm_hmi_picture_pixels(pic, &w, &h);
    for (int i = 0; i < 12; ++i) p[i] = static_cast<uint16_t>(0x1000 + i);
    p[5] = c565(0xFF0000);  // row 1, column 1: the colour key

    EXPECT_EQ(gvm_hmi_draw_bitmap(10, 10, 4, 3, pic, 0xFF0000, k_slot, 0), 0);
    EXPECT_EQ(px(10, 10), 0x1000);
    EXPECT_EQ(px(13, 12), 0x100B);
    EXPECT_EQ(px(11, 11), c565(k_ground)) << "the key colour is left out";
    // Key 0: every pixel; a narrower width draws the left part only.
    EXPECT_EQ(gvm_hmi_draw_bitmap(20, 10, 2, 3, pic, 0, k_slot, 0), 0);
    EXPECT_EQ(px(21, 11), c565(0xFF0000));
    EXPECT_EQ(px(22, 11), c565(k_ground));
    // Clipped at the surface's edge, nothing written past it.
    EXPECT_EQ(gvm_hmi_draw_bitmap(k_w - 2, k_h - 1, 4, 3, pic, 0, k_slot, 0), 0);
    EXPECT_EQ(px(k_w - 1, k_h - 1), 0x1001);

    gvm_hmi_picture_free(pic);
    ground();
    EXPECT_EQ(gvm_hmi_draw_bitmap(10, 10, 4, 3, pic, 0, k_slot, 0), -1);
    EXPECT_EQ(gvm_hmi_draw_bitmap(10, 10, 4, 3, 12345, 0, k_slot, 0), -1) << "not a picture handle";
    EXPECT_EQ(count(c565(k_ground), 0, 0, k_w - 1, k_h - 1), k_w * k_h);
    EXPECT_EQ(gvm_hmi_picture_create(0, 5), 0u);
    EXPECT_EQ(gvm_hmi_picture_create(5, GVM_PICTURE_MAX_SIDE + 1), 0u);
}

TEST_F(ButtonPictures, APictureLentToTheGraphicsLayerComesBack) {
    const uint32_t pic = gvm_hmi_picture_create(30, 20);
    const int slot = gvm_hmi_picture_begin_drawing(pic);
    ASSERT_GE(slot, 1);
    EXPECT_EQ(gvm_hmi_picture_begin_drawing(pic), -1) << "one at a time";
    gvm_gdi_fill_surface(0, 0xFF, 0, slot);
    EXPECT_EQ(gvm_hmi_draw_bitmap(0, 0, 30, 20, pic, 0, slot, 0), -1) << "not into itself";
    gvm_hmi_picture_end_drawing(slot);
    EXPECT_EQ(gvm_gdi_drawable_slot(slot), nullptr) << "the slot is empty again";
    int w = 0, h = 0;
    const uint16_t* p = gvm_hmi_picture_pixels(pic, &w, &h);
    EXPECT_EQ(p[0], c565(0x00FF00));
    EXPECT_EQ(p[29 + 19 * 30], c565(0x00FF00));
    EXPECT_EQ(count(c565(k_ground), 0, 0, k_w - 1, k_h - 1), k_w * k_h) << "the screen untouched";
}

}  // namespace
