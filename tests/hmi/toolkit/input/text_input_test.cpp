// Text input over the self-drawn field: the change step's rules, the
// callbacks and their guard, the text kept across an orientation switch,
// and the description builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/edit_field.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "tests/hmi/toolkit/widgets/widget_surfaces.h"

namespace {

// What the screen and the shell heard.
struct input_heard {
    std::vector<std::u16string> changed;
    int beeps = 0;
    std::u16string keys;
    int redraws = 0;
};
input_heard g_heard;

void heard_change(const char16_t* t) { g_heard.changed.emplace_back(t); }

constexpr int k_first = 100;  // the keyboard background's slot

class TextInput : public widget_test::WidgetSurfaces {
  protected:
    void SetUp() override {
        widget_test::WidgetSurfaces::SetUp();
        if (HasFatalFailure()) return;
        g_heard = {};
        auto& L = gvm_hmi_layout_set().TextEntryLayout;
        L.backdrop_count = 1;
        L.panel_count = 1;
        L.writing_box_count = 2;
        L.field_count = 1;
        L.function_key_count = 7;
        L.letter_key_count = 26;
        L.digit_key_count = 10;
        L.symbol_key_count = 16;
        L.candidate_count = 8;
        gvm_text_input_hooks hooks{};
        hooks.play_beep = [] { ++g_heard.beeps; };
        hooks.set_name_search_keys = [](const char16_t* t) { g_heard.keys = t; };
        hooks.edit_reset_wanted = [] { return 1; };
        gvm_hmi_set_text_input_hooks(hooks);
        field_desc_ = {};
        field_desc_.input_method = 1;
        gvm_hmi_init_entry_field_spec(&field_desc_, k_first + 114, k_first);
        set_rect(field_desc_.edit_index, 10, 20, 210, 50);
        set_rect(field_desc_.handwriting_area_index, 0, 100, 400, 200);
    }
    void TearDown() override {
        gvm_hmi_end_text_input();
        gvm_hmi_set_text_input_hooks({});
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_text_input().ok_pressed = gvm_hmi_text_input().backspace_pressed = 0;
        gvm_hmi_text_input().explicit_edit = 0;
        widget_test::WidgetSurfaces::TearDown();
    }
    static void set_rect(int slot, int l, int t, int r, int b) {
        gvm_button* x = gvm_hmi_button(slot);
        x->left = static_cast<int16_t>(l);
        x->top = static_cast<int16_t>(t);
        x->right = static_cast<int16_t>(r);
        x->bottom = static_cast<int16_t>(b);
    }
    void begin(int method, int32_t screen) {
        gvm_hmi_set_current_screen(screen);
        field_desc_.input_method = static_cast<int16_t>(method);
        field_desc_.handwriting_wanted = 1;
        gvm_hmi_begin_text_input(gvm_hmi_button(0), &field_desc_, heard_change, nullptr, nullptr, nullptr, nullptr,
                                 widget_test::k_slot);
    }
    // A key of the keyboard: the character into the field, then the change
    // step.
    static void type(const char16_t* t) {
        gvm_hmi_edit_insert(t);
        gvm_hmi_input_text_changed();
    }
    static std::u16string field() {
        char16_t buf[GVM_INPUT_TEXT_ROOM + 1];
        gvm_hmi_read_input_text(buf, GVM_INPUT_TEXT_ROOM + 1);
        return buf;
    }
    uint8_t ok_state() const { return gvm_hmi_button(field_desc_.function_first + GVM_INPUT_OK_KEY)->state; }
    gvm_input_field_desc field_desc_{};
};

// The name search in handwriting: up to eight characters go to its key
// buffer; a ninth beeps but stays; the screen hears nothing until OK,
// which hands on the first eight.
TEST_F(TextInput, NameSearchBeepsPastEightAndOkHandsOnEight) {
    begin(0, GVM_SCREEN_NAME_SEARCH);
    for (const char16_t* c : {u"北", u"京", u"市", u"海", u"淀", u"区", u"中", u"关"}) type(c);
    EXPECT_EQ(g_heard.keys, u"北京市海淀区中关");
    EXPECT_EQ(g_heard.beeps, 0);
    type(u"村");
    EXPECT_EQ(g_heard.beeps, 1);
    EXPECT_EQ(field(), u"北京市海淀区中关村") << "the ninth character stays";
    EXPECT_EQ(g_heard.keys, u"北京市海淀区中关");
    EXPECT_TRUE(g_heard.changed.empty());
    // A backspace press does not beep.
    gvm_hmi_text_input().backspace_pressed = 1;
    type(u"路");
    EXPECT_EQ(g_heard.beeps, 1);
    EXPECT_EQ(gvm_hmi_text_input().backspace_pressed, 0);
    gvm_hmi_text_input().ok_pressed = 1;
    gvm_hmi_input_text_changed();
    ASSERT_EQ(g_heard.changed.size(), 1u);
    EXPECT_EQ(g_heard.changed[0], u"北京市海淀区中关");
    EXPECT_EQ(gvm_hmi_text_input().ok_pressed, 0);
    EXPECT_EQ(gvm_hmi_text_input().typed_length, 10);
}

// Function key 6 (OK) is disabled below two characters in handwriting, and
// left alone in the other methods.
TEST_F(TextInput, OkKeyNeedsTwoCharactersInHandwriting) {
    begin(0, 770017);
    type(u"A");
    EXPECT_EQ(ok_state(), GVM_BUTTON_DISABLED);
    type(u"B");
    EXPECT_EQ(ok_state(), GVM_BUTTON_NORMAL);
    gvm_hmi_edit_backspace();
    gvm_hmi_input_text_changed();
    EXPECT_EQ(ok_state(), GVM_BUTTON_DISABLED);
    gvm_hmi_end_text_input();
    gvm_hmi_button(field_desc_.function_first + GVM_INPUT_OK_KEY)->state = GVM_BUTTON_PRESSED;
    begin(1, 770017);
    type(u"A");
    EXPECT_EQ(ok_state(), GVM_BUTTON_PRESSED);
    ASSERT_EQ(g_heard.changed.size(), 1u) << "letters: every change is heard";
    EXPECT_EQ(g_heard.changed[0], u"A");
}

// The road search in handwriting hears only explicit edits (the clear key);
// in the other methods every change.
TEST_F(TextInput, RoadSearchInHandwritingHearsOnlyExplicitEdits) {
    begin(0, 770018);
    type(u"A");
    type(u"B");
    EXPECT_TRUE(g_heard.changed.empty());
    gvm_hmi_text_input().explicit_edit = 1;
    gvm_hmi_edit_clear();
    gvm_hmi_input_text_changed();
    ASSERT_EQ(g_heard.changed.size(), 1u);
    EXPECT_EQ(g_heard.changed[0], u"");
    EXPECT_EQ(gvm_hmi_text_input().explicit_edit, 0);
    type(u"C");
    EXPECT_EQ(g_heard.changed.size(), 1u);
    gvm_hmi_end_text_input();
    begin(2, 770018);
    type(u"1");
    ASSERT_EQ(g_heard.changed.size(), 2u);
    EXPECT_EQ(g_heard.changed[1], u"1") << "a field created again starts empty";
}

// A callback that sets the text again (its own change step) is not entered
// a second time; nor are the redraw and keyboard callbacks from inside it.
TEST_F(TextInput, CallbacksAreNotEnteredAgain) {
    static int calls = 0, redraws = 0;
    calls = redraws = 0;
    gvm_hmi_set_current_screen(770017);
    field_desc_.input_method = 1;
    gvm_hmi_begin_text_input(
        gvm_hmi_button(0), &field_desc_,
        [](const char16_t*) {
            ++calls;
            gvm_hmi_set_input_text(u"again");
            gvm_hmi_notify_redraw();
        },
        nullptr, nullptr, nullptr, [] { ++redraws; }, widget_test::k_slot);
    type(u"A");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(field(), u"again");
    gvm_hmi_notify_redraw();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(gvm_hmi_query_focused_key(), -1) << "no focused-key callback";
}

// The traditional display: the field may hold traditional characters, the
// screen always hears simplified ones.
TEST_F(TextInput, ScreensHearSimplifiedCharacters) {
    gvm_hmi_config().traditional_input = 1;
    begin(1, 770017);
    type(u"國");
    ASSERT_EQ(g_heard.changed.size(), 1u);
    EXPECT_EQ(g_heard.changed[0], u"国");
}

TEST_F(TextInput, NoFieldNoText) {
    char16_t buf[4] = {u'x', 0};
    EXPECT_EQ(gvm_hmi_read_input_text(buf, 4), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(gvm_hmi_put_input_text(u"A"), 0);
    field_desc_.edit_count = 0;
    begin(1, 770017);
    EXPECT_EQ(gvm_hmi_put_input_text(u"A"), 0);
    EXPECT_EQ(gvm_hmi_end_text_input(), 1);
}

// Input variants 3 and 4 put the field 5 pixels right of its slot; the slot
// stays, so the field lands in the same place each time it is created.
TEST_F(TextInput, VariantThreeShiftsTheFieldNotTheSlot) {
    gvm_hmi_config().text_input_variant = 3;
    for (int i = 0; i < 3; ++i) {
        begin(1, 770017);
        EXPECT_EQ(gvm_hmi_edit_field().left, 15);
        EXPECT_EQ(gvm_hmi_button(field_desc_.edit_index)->left, 10);
        gvm_hmi_end_text_input();
    }
}

// The description builder: slots one group after the other from the first,
// the counts of the layout; variants 0 and 8 have no handwriting.
TEST_F(TextInput, DescriptionBuilder) {
    struct row {
        int variant;
        int method_in, method_out;
    };
    const row rows[] = {{0, 0, 1}, {8, 0, 1}, {2, 0, 0}, {0, 3, 3}};
    for (const row& r : rows) {
        gvm_hmi_config().text_input_variant = static_cast<int16_t>(r.variant);
        gvm_input_field_desc s{};
        s.input_method = static_cast<int16_t>(r.method_in);
        s.keyboard_hidden = 1;
        s.edit_kind = 1;
        gvm_hmi_init_entry_field_spec(&s, 90, 10);
        EXPECT_EQ(s.input_method, r.method_out) << "variant " << r.variant;
        EXPECT_EQ(s.keyboard_hidden, 1) << "left as the screen set it";
        EXPECT_EQ(s.edit_kind, 1);
    }
    gvm_input_field_desc s{};
    gvm_hmi_init_entry_field_spec(&s, 124, 10);
    const int16_t want[23] = {1, 0, 1, 1, 0, 124, 11, 14, 1, 15, 7, 48, 10, 58, 16, 22, 26, 0, 0, 12, 2, 74, 8};
    const auto* got = reinterpret_cast<const int16_t*>(&s);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
}

// The typed text survives an orientation switch: the switch ends text
// input (the text goes to the holding buffer) and the screen's resume
// begins it again and puts its own text, which the held text replaces.
gvm_input_field_desc g_resumed_field{};
void resume_text_screen(int32_t) {
    gvm_hmi_end_text_input();
    gvm_hmi_begin_text_input(gvm_hmi_button(0), &g_resumed_field, heard_change, nullptr, nullptr, nullptr, nullptr,
                             widget_test::k_slot);
    gvm_hmi_put_input_text(u"screen's own");
}

TEST_F(TextInput, TypedTextKeptAcrossAnOrientationSwitch) {
    gvm_settings settings{};
    gvm_app_context ctx{};
    ctx.settings = &settings;
    ctx.display_slot = widget_test::k_slot;
    gvm_hmi_set_app_context(&ctx);
    gvm_toolkit_hooks hooks = gvm_hmi_toolkit_hooks();
    const gvm_toolkit_hooks saved = hooks;
    hooks.rotate_display = [](int, int) { return 1; };
    gvm_hmi_set_toolkit_hooks(hooks);
    gvm_screen table[1] = {};
    table[0].id = 770017;
    table[0].resume = resume_text_screen;
    gvm_hmi_set_screen_table(table, 1);
    g_resumed_field = field_desc_;
    gvm_hmi_set_current_screen(770017);
    gvm_hmi_begin_text_input(gvm_hmi_button(0), &g_resumed_field, heard_change, nullptr, nullptr, nullptr, nullptr,
                             widget_test::k_slot);
    type(u"ROUTE");

    gvm_hmi_toggle_orientation(0);
    EXPECT_EQ(field(), u"ROUTE");
    EXPECT_EQ(gvm_hmi_orientation_change_flag(), 0);
    gvm_hmi_put_input_text(u"after");
    EXPECT_EQ(field(), u"after") << "outside a switch the screen's text is taken";

    gvm_hmi_set_screen_table(nullptr, 0);
    gvm_hmi_set_toolkit_hooks(saved);
    gvm_hmi_set_app_context(nullptr);
}

}  // namespace
