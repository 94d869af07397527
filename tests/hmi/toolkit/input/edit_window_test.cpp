// The edit window on the headless display: the class's text, limit, caret
// and selection (by request, typing and the pen), text input's backspace,
// the half-width folding of what text input reads, the key routing of its
// subclass, the font table and its grey paint through the parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/text/string_utils.h"
#include "tests/hmi/toolkit/widgets/widget_surfaces.h"

namespace {

std::vector<uint16_t> g_edit_dispatched;
int g_edit_activity = 0;

intptr_t edit_main_proc(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (m == PLAT_WM_CTLCOLOREDIT) return gvm_hmi_edit_ctlcolor(wp, lp);
    return plat_def_window_proc(w, m, wp, lp);
}

class EditWindow : public widget_test::WidgetSurfaces {
  protected:
    void SetUp() override {
        widget_test::WidgetSurfaces::SetUp();
        if (HasFatalFailure()) return;
        plat_set_window_proc(window_, edit_main_proc);
        gvm_hmi_set_main_window(window_);
        g_edit_dispatched.clear();
        g_edit_activity = 0;
        gvm_text_input_hooks hooks{};
        // RETURN is a key of the device's table, 'A' a multi-tap key,
        // anything else outside the table.
        hooks.map_key_code = [](uintptr_t vk) { return vk == PLAT_VK_RETURN ? 5 : vk == 'A' ? 24 : -1; };
        hooks.dispatch_input = [](gvm_input_event* ev) {
            g_edit_dispatched.push_back(ev->key);
            return 0;
        };
        hooks.mark_user_activity = [] { ++g_edit_activity; };
        gvm_hmi_set_text_input_hooks(hooks);
    }
    void TearDown() override {
        gvm_hmi_destroy_edit_window();
        gvm_hmi_set_text_input_hooks({});
        gvm_hmi_set_main_window(nullptr);
        widget_test::WidgetSurfaces::TearDown();
    }
    // Runs what is queued (paints, posted input).
    static void pump() {
        plat_msg m;
        while (plat_peek_message(&m, 0, 0, true)) plat_dispatch_message(&m);
    }
    static plat_window* edit() { return gvm_hmi_edit_window(); }
    static std::u16string text() {
        char16_t buf[64] = {};
        plat_send_message(edit(), PLAT_WM_GETTEXT, 64, reinterpret_cast<intptr_t>(buf));
        return buf;
    }
    static std::pair<uint32_t, uint32_t> selection() {
        uint32_t a = 0, b = 0;
        plat_send_message(edit(), GVM_EM_GETSEL, reinterpret_cast<uintptr_t>(&a), reinterpret_cast<intptr_t>(&b));
        return {a, b};
    }
    static void set(const char16_t* t) { plat_send_message(edit(), PLAT_WM_SETTEXT, 0, reinterpret_cast<intptr_t>(t)); }
    static void sel(intptr_t a, intptr_t b) { plat_send_message(edit(), GVM_EM_SETSEL, static_cast<uintptr_t>(a), b); }
    // Typed as the platform delivers it: posted, then dispatched.
    static void type(const std::u16string& t) {
        for (char16_t c : t) plat_post_message(edit(), PLAT_WM_CHAR, c, 1);
        pump();
    }
};

TEST_F(EditWindow, StartsEmptyHiddenFocusedAndKeepsNineteen) {
    gvm_hmi_create_edit_window(20, 30, 220, 60);
    ASSERT_NE(edit(), nullptr);
    EXPECT_EQ(text(), u"");
    EXPECT_FALSE(plat_window_visible(edit()));
    EXPECT_EQ(plat_get_focus(), edit());
    EXPECT_EQ(plat_get_window_class(edit()), GVM_EDIT_CLASS);
    EXPECT_EQ(plat_get_window_style(edit()), PLAT_WS_CHILD | PLAT_WS_BORDER | PLAT_ES_AUTOHSCROLL);
    type(u"ABCDEFGHIJKLMNOPQRSTUV");
    EXPECT_EQ(text(), u"ABCDEFGHIJKLMNOPQRS");
    // Created again: moved and hidden, the text stays.
    plat_show_window(edit(), 1);
    plat_window* before = edit();
    gvm_hmi_create_edit_window(40, 50, 240, 80);
    EXPECT_EQ(edit(), before);
    EXPECT_FALSE(plat_window_visible(edit()));
    int x = 0, y = 0, w = 0, h = 0;
    plat_get_window_rect(edit(), &x, &y, &w, &h);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(text(), u"ABCDEFGHIJKLMNOPQRS");
}

// EM_SETSEL and typing over a selection; the pen puts the caret and drags a
// selection.
TEST_F(EditWindow, SelectionByRequestAndByThePen) {
    gvm_hmi_create_edit_window(20, 30, 220, 60);
    set(u"ROUTE 12");
    sel(0, -1);
    EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{0, 8}));
    sel(-1, 100);
    EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{8, 8})) << "no selection, the caret at the end";
    sel(2, 5);
    type(u"X");
    EXPECT_EQ(text(), u"ROX 12");
    EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{3, 3}));

    // Where a tap puts the caret follows the width of the window's font.
    plat_show_window(edit(), 1);
    const int unit = [] {
        const gvm_gdi_font_choice f = gvm_gdi_pick_font(gvm_hmi_edit_font_size(14));
        return f.prf ? f.prf->width / 2 : f.bitmap_height * (f.doubled ? 2 : 1) / 2;
    }();
    const auto x_at = [unit](int k) { return 20 + 1 + 2 + unit * k; };
    EXPECT_EQ(gvm_hmi_edit_window_backspace(), 0);  // the caret at 3: deletes the 'X'
    EXPECT_EQ(text(), u"RO 12");
    // The pen: down between characters 1 and 2, drag to between 4 and 5.
    plat_set_focus(nullptr);
    plat_post_message(edit(), PLAT_WM_LBUTTONDOWN, 1, plat_make_lparam(x_at(2) - 20, 10));
    plat_post_message(edit(), PLAT_WM_MOUSEMOVE, 1, plat_make_lparam(x_at(4) - 20, 10));
    plat_post_message(edit(), PLAT_WM_LBUTTONUP, 0, plat_make_lparam(x_at(4) - 20, 10));
    pump();
    EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{2, 4}));
    EXPECT_EQ(plat_get_focus(), edit()) << "a tap takes the focus";
    EXPECT_EQ(plat_get_capture(), nullptr) << "the pen's up lets the capture go";
    EXPECT_EQ(g_edit_activity, 1) << "the pen's down is user activity";
}

// Text input's backspace: 1 with the caret at the end (the caller then
// types a backspace), nothing at the start, else one character (or the
// selection) before the caret.
TEST_F(EditWindow, BackspaceCases) {
    gvm_hmi_create_edit_window(20, 30, 220, 60);
    struct row {
        intptr_t from, to;
        int result;
        const char16_t* want;
        uint32_t caret;
    };
    const row rows[] = {
        {5, 5, 1, u"ABCDE", 5},   // at the end: the caller's job
        {0, 0, 0, u"ABCDE", 0},   // at the start: nothing
        {3, 3, 0, u"ABDE", 2},    // one before the caret
        {1, 3, 0, u"ADE", 1},     // the selection
        {0, -1, 1, u"ABCDE", 5},  // everything selected: the end is the text's
    };
    for (const row& r : rows) {
        set(u"ABCDE");
        sel(r.from, r.to);
        EXPECT_EQ(gvm_hmi_edit_window_backspace(), r.result) << r.from << "," << r.to;
        EXPECT_EQ(text(), r.want) << r.from << "," << r.to;
        if (r.result == 0) {
            EXPECT_EQ(selection().first, r.caret);
        }
    }
    // The caller's backspace at the end.
    set(u"ABC");
    sel(-1, 0);
    sel(3, 3);
    ASSERT_EQ(gvm_hmi_edit_window_backspace(), 1);
    plat_send_message(edit(), PLAT_WM_CHAR, 8, 0);
    EXPECT_EQ(text(), u"AB");
}

// What text input reads from the window comes folded to half-width forms.
TEST_F(EditWindow, ReadTextFoldsFullWidthForms) {
    static gvm_input_field_desc field_desc{};
    field_desc = {};
    field_desc.input_method = 1;
    field_desc.edit_kind = 1;
    field_desc.edit_count = 1;
    field_desc.edit_index = 5;
    gvm_button* slot = gvm_hmi_button(5);
    slot->left = 20;
    slot->top = 30;
    slot->right = 220;
    slot->bottom = 60;
    gvm_hmi_begin_text_input(gvm_hmi_button(0), &field_desc, nullptr, nullptr, nullptr, nullptr, nullptr,
                             widget_test::k_slot);
    ASSERT_NE(edit(), nullptr);
    EXPECT_EQ(gvm_hmi_put_input_text(u"ＲＯＵＴＥ１２路"), 1);
    EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{8, 8}));
    char16_t buf[21] = {};
    EXPECT_EQ(gvm_hmi_read_input_text(buf, 21), 1);
    EXPECT_EQ(std::u16string(buf), u"ROUTE12路");
    EXPECT_EQ(text(), u"ＲＯＵＴＥ１２路") << "the window keeps what it was given";
    char16_t folded[] = u"！～ａＺ　。";
    EXPECT_EQ(std::u16string(gvm_hmi_to_halfwidth(folded)), u"!~aZ　.");
    gvm_hmi_end_text_input();
    EXPECT_EQ(edit(), nullptr);
}

// Keys of the device's table reach the screens; multi-tap keys and keys
// outside the table stay with the window.  Typed characters run the change
// step; characters the keyboard keys send do not.
TEST_F(EditWindow, KeyRouting) {
    gvm_hmi_create_edit_window(20, 30, 220, 60);
    plat_post_message(edit(), PLAT_WM_KEYDOWN, PLAT_VK_RETURN, 1);
    plat_post_message(edit(), PLAT_WM_KEYDOWN, 'A', 1);
    plat_post_message(edit(), PLAT_WM_KEYDOWN, PLAT_VK_LEFT, 1);
    pump();
    EXPECT_EQ(g_edit_dispatched, (std::vector<uint16_t>{5}));
    EXPECT_EQ(g_edit_activity, 3);
    EXPECT_EQ(plat_send_message(edit(), PLAT_WM_KEYDOWN, PLAT_VK_RETURN, 1), 1);
}

TEST_F(EditWindow, TypedCharactersRunTheChangeStep) {
    static std::vector<std::u16string> heard;
    heard.clear();
    static gvm_input_field_desc field_desc{};
    field_desc = {};
    field_desc.input_method = 1;
    field_desc.edit_kind = 1;
    field_desc.edit_count = 1;
    field_desc.edit_index = 5;
    gvm_button* slot = gvm_hmi_button(5);
    slot->left = 20;
    slot->top = 30;
    slot->right = 220;
    slot->bottom = 60;
    gvm_hmi_begin_text_input(
        gvm_hmi_button(0), &field_desc, [](const char16_t* t) { heard.emplace_back(t); }, nullptr, nullptr, nullptr,
        nullptr, widget_test::k_slot);
    type(u"R1");
    EXPECT_EQ(heard, (std::vector<std::u16string>{u"R", u"R1"}));
    plat_send_message(edit(), PLAT_WM_CHAR, u'2', 0);
    EXPECT_EQ(heard.size(), 2u) << "a sent character is the keyboard's: it runs the change step itself";
    gvm_hmi_end_text_input();
}

TEST(EditFontTable, HeightsByFieldHeightAndClass) {
    struct row {
        int field, cls, want;
    };
    const row rows[] = {{18, 1, 14}, {20, 1, 14}, {21, 1, 16}, {25, 2, 16}, {26, 1, 18}, {30, 1, 18}, {31, 1, 20},
                        {35, 1, 20}, {36, 1, 24}, {60, 1, 24}, {20, 5, 28}, {40, 5, 48}, {20, 4, 37}, {60, 9, 37}};
    for (const row& r : rows)
        EXPECT_EQ(gvm_hmi_edit_font_height(r.field, r.cls), r.want) << r.field << " on class " << r.cls;
    EXPECT_EQ(gvm_hmi_edit_font_size(14), 2);
    EXPECT_EQ(gvm_hmi_edit_font_size(18), 3);
    EXPECT_EQ(gvm_hmi_edit_font_size(37), 30);
}

// Shown (input variant 1), the window paints itself grey with the brush the
// main window answers, inside a black frame, over the main picture.
TEST_F(EditWindow, ShownWindowPaintsGreyThroughItsParent) {
    std::vector<uint16_t> main_px(320 * 240, 0x001F);
    plat_present(window_, 0, 0, 320, 240, main_px.data(), 320 * 2);
    gvm_hmi_create_edit_window(20, 30, 220, 60);
    gvm_hmi_show_edit_window();
    pump();
    EXPECT_FALSE(plat_window_visible(edit())) << "only input variant 1 shows it";
    gvm_hmi_config().text_input_variant = 1;
    gvm_hmi_show_edit_window();
    pump();
    std::vector<uint16_t> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(plat_get_frame(&frame, &w, &h));
    auto at = [&](int x, int y) { return frame[static_cast<size_t>(y) * w + x]; };
    EXPECT_EQ(at(20, 30), 0x0000) << "frame";
    EXPECT_EQ(at(219, 59), 0x0000);
    EXPECT_EQ(at(200, 45), gvm_gdi_rgb_to_565(0xC8C8C8)) << "grey inside";
    EXPECT_EQ(at(10, 10), 0x001F) << "the main picture around it";
    EXPECT_EQ(at(221, 45), 0x001F);
    EXPECT_EQ(gvm_hmi_edit_ctlcolor(0, reinterpret_cast<intptr_t>(window_)), 0) << "not the edit window";
}

}  // namespace
