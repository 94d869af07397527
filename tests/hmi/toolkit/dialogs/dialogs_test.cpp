// The five dialogs at 800x480 and 480x272 over the fixture skin (every skin
// image one colour naming its record offset, so a pixel tells which image
// and which button state stands there): opening, focus, keys and pen,
// callbacks, where each answer goes, the countdown and the check box.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "tests/hmi/toolkit/skins/skins_fixture.h"
#include "tools/packbuild/lib/art.h"

namespace {

constexpr int32_t k_asker = 770400;  // a screen of the table, run by the placeholder

// The display size with the resolution class that selects its layout and its skin pack.
struct dialog_size {
    int w, h, cls;
};

// Points at the running test's call list between SetUp and TearDown. Outside that span it is null
// and note() drops the text.
std::vector<std::string>* g_calls = nullptr;
void note(const std::string& s) {
    if (g_calls) g_calls->push_back(s);
}
// Notes the screen current at the moment of the call, which shows whether the dialog had already
// gone back: "on 770400" means the asking screen was current again, "on 800001" that the confirm
// dialog still was.
void ok_callback(uint16_t a) {
    note("ok " + std::to_string(a) + " on " + std::to_string(gvm_hmi_get_current_screen()));
}
void cancel_callback(uint16_t a) { note("cancel " + std::to_string(a)); }
void after_callback() { note("after"); }
// Chooses the next screen itself and raises the switched flag, which tells the closing dialog to
// keep that screen instead of going back to the asking one.
void switching_callback(uint16_t) {
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
    gvm_hmi_dialog_switched_flag() = 1;
}

// Each test runs once per size. The open helpers make a dialog current and draw it; input() then
// passes events to the current screen and draws the result, so the checks can read the dialog's
// view, the frame's pixels and the noted callbacks after every step.
class Dialogs : public skins_test::SkinsTest, public testing::WithParamInterface<dialog_size> {
  protected:
    int screen_w() const override { return GetParam().w; }
    int screen_h() const override { return GetParam().h; }

    void SetUp() override {
        SkinsTest::SetUp();
        // A failed assertion in the base SetUp leaves only that function, so this one has to stop
        // by itself.
        if (HasFatalFailure()) return;
        saved_hooks_ = gvm_hmi_toolkit_hooks();
        saved_dialog_hooks_ = gvm_hmi_dialog_hooks();
        gvm_hmi_set_toolkit_hooks({});
        ctx_.backup_slot = 1;
        // Layout values and the selected class are process-wide and may come from the other size's
        // run, so they are reset before the skin is loaded.
        gvm_hmi_layout_set() = {};
        gvm_hmi_set_resolution_class(GetParam().cls);
        gvm_hmi_reset_layout_selection();
        gvm_hmi_config().orientation = 1;
        // The pack has to be in the test's folder before the skin load below reads it.
        write_fixture_pack();
        ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
        g_calls = &calls_;
        gvm_dialog_hooks h = saved_dialog_hooks_;
        h.save_params = [](uint32_t mask) {
            note("save " + std::to_string(mask));
            return 0;
        };
        h.main_map_enter = [] { note("main map"); };
        gvm_hmi_set_dialog_hooks(h);
        // Gives the asking screen a known caller, so a test can check that the closing dialog did
        // not replace it.
        gvm_placeholder_set_caller(k_asker, GVM_SCREEN_MAIN_MENU);
    }
    void TearDown() override {
        // Cleared first, so a callback that runs during the rest of the clean-up does not write to
        // the list.
        g_calls = nullptr;
        gvm_hmi_set_dialog_hooks(saved_dialog_hooks_);
        gvm_hmi_set_toolkit_hooks(saved_hooks_);
        // Stops a countdown that a test left running, so it cannot tick into the next one.
        gvm_hmi_kill_timer(GVM_SCREEN_COUNTDOWN_POPUP);
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_clear_buttons();
        gvm_hmi_set_resolution_class(100);
        gvm_hmi_reset_layout_selection();
        gvm_hmi_clear_orientation_change_flag();
        gvm_hmi_set_current_skin_index(0);
        SkinsTest::TearDown();
    }

    // The fixture skin of the display's class, built once per class.
    void write_fixture_pack() {
        // Kept for the whole process and keyed by resolution class, because building a pack is
        // repeated work. The file itself is written again for every test.
        static std::map<int, std::vector<uint8_t>> built;
        std::vector<uint8_t>& bytes = built[GetParam().cls];
        if (bytes.empty()) {
            std::vector<packbuild::manifest_entry> m;
            std::string error;
            packbuild::pack p;
            packbuild::build_options o;
            o.resolution_class = GetParam().cls;
            o.skin_ids = {0, 1};
            o.kinds = {GVM_SKIN_KIND_LANDSCAPE};
            o.fixture = true;
            ASSERT_TRUE(packbuild::parse_manifest(packbuild::demo_manifest(), &m, &error)) << error;
            ASSERT_TRUE(packbuild::build_pack(m, o, &p, &error)) << error;
            packbuild::write_options w;
            w.compression_level = 1;
            ASSERT_TRUE(packbuild::write_pack(p, w, &bytes, &error)) << error;
        }
        write_at(folder() / GVM_PACK_FILE_NAME, bytes);
    }

    // The asking screen opens a dialog as its input handler would; the
    // dispatcher then makes it current and draws it.
    void show(int32_t next) {
        gvm_hmi_set_current_screen(next);
        const gvm_screen* s = gvm_hmi_get_screen_record(next);
        s->draw(s);
    }
    // cb is used only for the confirm form. The 7 is the callback argument and returns in the
    // notes as "ok 7" or "cancel 7". The cancel and after callbacks are put into the request once
    // the show call has returned, and must be there before an answer is given.
    void open_message(int32_t asker, bool confirm, gvm_message_callback cb = ok_callback) {
        gvm_hmi_set_current_screen(asker);
        const int32_t next =
            confirm ? gvm_hmi_show_confirm(u"确定删除选择的项?", cb, 7) : gvm_hmi_show_message(u"文本");
        ASSERT_EQ(next, GVM_SCREEN_MESSAGE_BOX);
        gvm_hmi_message_request().cancel_callback = cancel_callback;
        gvm_hmi_message_request().after_callback = after_callback;
        show(next);
    }
    // A request with its style and icon, opening `id` (800002, 800001 or
    // 800011) with kind or code.
    void open_styled(int32_t id, int32_t asker, int kind, uint16_t style = 0, uint16_t icon = 0) {
        // Unlike open_message, this fills the request before the dialog opens, because style and
        // icon have to be known when it is laid out. Its callback argument is 5, which tells its
        // notes apart from those of open_message. An id other than the three leaves next at 0 and
        // fails the assertion.
        gvm_hmi_set_current_screen(asker);
        gvm_message_request& r = gvm_hmi_message_request();
        r = {};
        r.return_screen = static_cast<uint32_t>(asker);
        r.ok_argument = 5;
        r.button_style = style;
        r.icon_kind = icon;
        r.ok_callback = ok_callback;
        r.cancel_callback = cancel_callback;
        r.after_callback = after_callback;
        int32_t next = 0;
        if (id == GVM_SCREEN_MESSAGE_BOX) next = gvm_hmi_show_message_box(asker, 0, kind);
        if (id == GVM_SCREEN_CONFIRM_BOX) next = gvm_hmi_show_confirm_box(asker, 0, kind);
        if (id == GVM_SCREEN_FOLLOWUP_DIALOG) next = gvm_hmi_show_followup_dialog(asker, kind);
        ASSERT_EQ(next, id);
        show(next);
    }

    gvm_dialog_view view() const { return gvm_hmi_dialog_view(gvm_hmi_get_current_screen()); }
    // A reference into the dialog's live button list, so its state and images change with later
    // input. Copy the button where the old values are needed.
    const gvm_button& element(int i) const { return view().list->first[i]; }
    // Plays the dispatcher's part: the current screen's record handles the event, the screen it
    // returns becomes current, and that one is drawn. The returned screen may have no record or no
    // draw function, so both are checked first.
    int32_t input(uint16_t type, uint16_t key, int x, int y) {
        const gvm_screen* r = gvm_hmi_get_screen_record(gvm_hmi_get_current_screen());
        gvm_input_event ev{type, key, static_cast<int16_t>(x), static_cast<int16_t>(y)};
        const int32_t next = r->input(&ev);
        gvm_hmi_set_current_screen(next);
        if (const gvm_screen* n = gvm_hmi_get_screen_record(next); n && n->draw) n->draw(n);
        return next;
    }
    int32_t key(uint16_t k) { return input(GVM_INPUT_KEY, k, 0, 0); }
    int32_t pen(uint16_t type, const gvm_button& b) {
        // Aims at the middle of the button: edges 100 and 179 give 139.
        return input(type, 0, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    int32_t tap(int i) {
        // Copied before the press, so pen down and pen up hit the same point even if the list
        // changes in between.
        const gvm_button b = element(i);
        if (pen(GVM_INPUT_PEN_DOWN, b) != gvm_hmi_get_current_screen()) return gvm_hmi_get_current_screen();
        return pen(GVM_INPUT_PEN_UP, b);
    }
    static uint16_t px(int x, int y) { return gvm_gdi_get_surface_pixels(2)[y * 800 + x]; }
    // The surface is stored row by row at the display's width: at 480x272 the pixel (10, 2) is at
    // index 970.
    uint16_t pixel(int x, int y) const { return gvm_gdi_get_surface_pixels(2)[y * screen_w() + x]; }
    // The image the frame shows at the centre of element i.
    int image_at(int i) const {
        const gvm_button& b = element(i);
        return packbuild::fixture_offset(pixel((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    }
    // Joins the notes in call order, so one string comparison checks which callbacks ran, how
    // often and in what order.
    std::string calls() const {
        std::string s;
        for (const std::string& c : calls_) s += (s.empty() ? "" : "; ") + c;
        return s;
    }

    std::vector<std::string> calls_;
    gvm_toolkit_hooks saved_hooks_;
    gvm_dialog_hooks saved_dialog_hooks_;
};

// With a single answer, that answer has the focus from the start and the second button is disabled
// and without images. Back and arrow keys therefore leave the box open, and only confirming closes
// it.
TEST_P(Dialogs, MessageBoxWithOneAnswer) {
    open_message(k_asker, false);
    const auto& L = gvm_hmi_layout_set().DialogLayout;
    EXPECT_EQ(view().caller, k_asker);
    EXPECT_EQ(view().kind, 1);
    EXPECT_EQ(view().focus, GVM_DIALOG_FIRST);
    const gvm_button& ok = element(GVM_DIALOG_FIRST);
    EXPECT_EQ(ok.left, L.single_answer_x);
    // The right edge is inclusive, hence the - 1: an 80 pixel image placed at 100 ends at 179.
    EXPECT_EQ(ok.right, L.single_answer_x + gvm_hmi_skin_image(18488).width - 1);
    EXPECT_EQ(ok.top, L.answer_y[0]);
    EXPECT_EQ(element(GVM_DIALOG_SECOND).enabled, 0);
    EXPECT_EQ(element(GVM_DIALOG_SECOND).images[0], 0u);
    // The frame: background, icon kind 0, OK focused, no second answer.
    EXPECT_EQ(image_at(GVM_DIALOG_FIRST), 18488 + 16);
    EXPECT_EQ(image_at(GVM_DIALOG_ICON), 7112);
    const gvm_button& panel = element(GVM_DIALOG_PANEL);
    // Sampled near the lower left corner, since other elements can cover the panel's centre.
    EXPECT_EQ(packbuild::fixture_offset(pixel(panel.left + 2, panel.bottom - 2)), 18696);
    EXPECT_EQ(key(GVM_KEY_BACK), GVM_SCREEN_MESSAGE_BOX) << "one answer: nothing to go back with";
    EXPECT_EQ(key(5), GVM_SCREEN_MESSAGE_BOX) << "no other answer to move to";
    EXPECT_EQ(view().focus, GVM_DIALOG_FIRST);
    EXPECT_EQ(key(GVM_KEY_CONFIRM), k_asker);
    EXPECT_EQ(gvm_placeholder_caller(k_asker), GVM_SCREEN_MAIN_MENU) << "the closing box is not its caller";
}

// Opens the same question three times: confirmed on the initial focus, confirmed after moving to
// OK, and left with the back key. Back has the same effect as Cancel, and the after callback
// follows either answer.
TEST_P(Dialogs, ConfirmThroughTheMessageBox) {
    open_message(k_asker, true);
    EXPECT_EQ(view().kind, 3);
    EXPECT_EQ(view().focus, GVM_DIALOG_SECOND) << "the focus on Cancel";
    EXPECT_EQ(image_at(GVM_DIALOG_SECOND), 18704 + 16);
    EXPECT_EQ(image_at(GVM_DIALOG_FIRST), 18488);
    EXPECT_EQ(key(GVM_KEY_CONFIRM), k_asker);
    EXPECT_EQ(calls(), "cancel 7; after") << "key 0 on Cancel: no OK callback";

    calls_.clear();
    open_message(k_asker, true);
    // Key 4 moves the focus from Cancel to OK, so the same confirm key now gives the other answer.
    EXPECT_EQ(key(4), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(view().focus, GVM_DIALOG_FIRST);
    EXPECT_EQ(image_at(GVM_DIALOG_FIRST), 18488 + 16);
    EXPECT_EQ(key(GVM_KEY_CONFIRM), k_asker);
    EXPECT_EQ(calls(), "ok 7 on 770400; after") << "OK runs with the asking screen current again";

    calls_.clear();
    open_message(k_asker, true);
    EXPECT_EQ(key(GVM_KEY_BACK), k_asker);
    EXPECT_EQ(calls(), "cancel 7; after");
}

// An answer counts only when pen down and pen up hit the same button. The press still moves the
// focus to OK, and the release elsewhere turns OK from pressed to focused, so the box stays usable
// and the following tap works.
TEST_P(Dialogs, PenDownOnOneAnswerAndUpOnTheOtherChoosesNothing) {
    open_message(k_asker, true);
    const gvm_button ok = element(GVM_DIALOG_FIRST);
    EXPECT_EQ(pen(GVM_INPUT_PEN_DOWN, ok), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(element(GVM_DIALOG_FIRST).state, GVM_BUTTON_PRESSED);
    EXPECT_EQ(image_at(GVM_DIALOG_FIRST), 18488 + 8);
    EXPECT_EQ(pen(GVM_INPUT_PEN_UP, element(GVM_DIALOG_SECOND)), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(view().focus, GVM_DIALOG_FIRST);
    EXPECT_EQ(element(GVM_DIALOG_FIRST).state, GVM_BUTTON_FOCUSED);
    EXPECT_EQ(tap(GVM_DIALOG_FIRST), k_asker);
    EXPECT_EQ(calls(), "ok 7 on 770400; after");
}

TEST_P(Dialogs, MessageBoxAnswersGoBack) {
    struct row {
        const char* what;
        int32_t asker;
        // Where OK should lead. It can differ from the asker, and a screen that cannot be returned
        // to sends the answer to the main map.
        uint32_t return_screen;
        uint16_t style;
        int action;  // 0 OK tapped, 1 back key, 2 Cancel tapped
        int32_t next;
        const char* calls;
    };
    // In the rows that end on the map, the OK note says "on 650100": the message box changes the
    // screen first and runs the callback after that.
    const row rows[] = {
        {"style 1 from the main menu: back cancels", GVM_SCREEN_MAIN_MENU, 770000, 1, 1, GVM_SCREEN_MAIN_MENU,
         "cancel 5; after"},
        {"style 1 from elsewhere: back is ignored", k_asker, k_asker, 1, 1, GVM_SCREEN_MESSAGE_BOX, ""},
        {"style 0: back cancels", k_asker, k_asker, 0, 1, k_asker, "cancel 5; after"},
        {"a return to the closed confirm dialog: the map", k_asker, 800001, 0, 0, GVM_SCREEN_MAIN_MAP,
         "ok 5 on 650100; after"},
        {"a return screen not in the table: the map", k_asker, 424242, 0, 0, GVM_SCREEN_MAIN_MAP,
         "ok 5 on 650100; after"},
        {"a caller not in the table: the map", 424242, 424242, 0, 2, GVM_SCREEN_MAIN_MAP, "cancel 5; after"},
    };
    for (const row& r : rows) {
        calls_.clear();
        open_styled(GVM_SCREEN_MESSAGE_BOX, r.asker, 3, r.style);
        // Set after opening, because open_styled has already written the asker into this field.
        gvm_hmi_message_request().return_screen = r.return_screen;
        // The style picks the pair of answer images. Kind 3 starts with the focus on the second
        // answer, so that one is expected 16 higher: 18720 for style 0 and 16464 for style 1.
        const int first = r.style == 0 ? 18488 : 16416, second = r.style == 0 ? 18704 : 16448;
        EXPECT_EQ(image_at(GVM_DIALOG_FIRST), first) << r.what;
        EXPECT_EQ(image_at(GVM_DIALOG_SECOND), second + 16) << r.what;
        // 3 and 4 are the list positions of the first and second answer.
        const int32_t next = r.action == 1 ? key(GVM_KEY_BACK) : tap(r.action == 0 ? 3 : 4);
        EXPECT_EQ(next, r.next) << r.what;
        EXPECT_EQ(calls(), r.calls) << r.what;
        // The row where back is ignored leaves its box open, so the current screen is cleared
        // before the next row.
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    }
}

// Without the flag the answer would lead back to the asking screen; with it the callback's main
// menu stays. The flag must be down again afterwards, or the next dialog's answer would be taken
// for a switch too.
TEST_P(Dialogs, AnOkCallbackThatSwitchesKeepsItsScreen) {
    open_message(k_asker, true, switching_callback);
    EXPECT_EQ(tap(GVM_DIALOG_FIRST), GVM_SCREEN_MAIN_MENU);
    EXPECT_EQ(gvm_hmi_dialog_switched_flag(), 0) << "cleared once used";
}

TEST_P(Dialogs, IconKindsAndOtherButtonStyles) {
    // Pairs of icon kind and expected image. The kinds 0, 1 and 2 each have their own image, and
    // 9, beyond those, is drawn like 2.
    const int icons[][2] = {{0, 7112}, {1, 7120}, {2, 7128}, {9, 7128}};
    for (const auto& [kind, image] : icons) {
        open_styled(GVM_SCREEN_MESSAGE_BOX, k_asker, 3, 0, static_cast<uint16_t>(kind));
        EXPECT_EQ(image_at(GVM_DIALOG_ICON), image) << kind;
    }
    open_styled(GVM_SCREEN_MESSAGE_BOX, k_asker, 3, 2);
    EXPECT_EQ(element(GVM_DIALOG_FIRST).images[0], 0u) << "style 2 lays out no answers";
    EXPECT_EQ(element(GVM_DIALOG_SECOND).right, 0);
    // With no answers laid out, the confirm key has nothing to choose and the box stays open.
    EXPECT_EQ(key(GVM_KEY_CONFIRM), GVM_SCREEN_MESSAGE_BOX);
}

// Unlike the message box, this dialog runs the OK callback while it is still the current screen,
// so the note names 800001 and not the asker. The last part opens it with one answer and no
// caller.
TEST_P(Dialogs, ConfirmDialog) {
    open_styled(GVM_SCREEN_CONFIRM_BOX, k_asker, 3);
    EXPECT_EQ(view().focus, GVM_DIALOG_SECOND);
    // Its second answer stands on a filled box of the dialog colour.
    EXPECT_EQ(image_at(GVM_DIALOG_SECOND), 18704 + 16);
    EXPECT_EQ(key(GVM_KEY_BACK), k_asker);
    EXPECT_EQ(calls(), "cancel 5; after");

    calls_.clear();
    open_styled(GVM_SCREEN_CONFIRM_BOX, k_asker, 3);
    EXPECT_EQ(tap(GVM_DIALOG_FIRST), k_asker);
    EXPECT_EQ(calls(), "ok 5 on 800001; after") << "the confirm dialog answers before it goes back";

    calls_.clear();
    open_styled(GVM_SCREEN_CONFIRM_BOX, 0, 1);
    // open_styled stored caller 0 as the return screen, so the real one is set here before the
    // answer is given.
    gvm_hmi_message_request().return_screen = k_asker;
    EXPECT_EQ(view().focus, GVM_DIALOG_FIRST);
    EXPECT_EQ(element(GVM_DIALOG_SECOND).enabled, 0);
    EXPECT_NE(element(GVM_DIALOG_SECOND).images[0], 0u) << "only the message box clears it";
    EXPECT_EQ(key(GVM_KEY_CONFIRM), k_asker) << "caller 0: the request's return screen";
}

// The code decides where Yes leads, and some callers and codes change what No does. The after
// callback runs only when the dialog goes back to the asking screen; rows that open another screen
// leave it out.
TEST_P(Dialogs, FollowUpTargets) {
    std::vector<std::string> opened;
    struct row {
        int32_t caller;
        int code;
        int answer;  // 3 Yes, 4 No
        int32_t next;
        const char* calls;
    };
    // The point detail rows below expect 770500, the screen named here as its caller, for Yes and
    // for No alike.
    gvm_hmi_point_edit_enter_from(770500, 0);  // the point detail opened from the list
    // Codes 1 and 4 share a target, and code 7 has none, so Yes returns to the caller. Code 3
    // leads to the main map for both answers and runs the map's enter hook; its No does not run
    // the cancel callback.
    const row rows[] = {
        {k_asker, 1, 3, 680600, "ok 5 on 800011"},
        {k_asker, 4, 3, 680600, "ok 5 on 800011"},
        {k_asker, 2, 3, 770602, "ok 5 on 800011"},
        {k_asker, 3, 3, 650100, "ok 5 on 800011; main map"},
        {k_asker, 5, 3, 770401, "ok 5 on 800011"},
        {k_asker, 7, 3, k_asker, "ok 5 on 800011; after"},
        {GVM_SCREEN_POINT_DETAIL, 1, 3, 770500, "ok 5 on 800011"},
        {GVM_SCREEN_POINT_DETAIL, 1, 4, 770500, ""},
        {k_asker, 3, 4, 650100, "main map"},
        {k_asker, 1, 4, k_asker, "cancel 5; after"},
    };
    for (const row& r : rows) {
        calls_.clear();
        open_styled(GVM_SCREEN_FOLLOWUP_DIALOG, r.caller, r.code);
        EXPECT_EQ(view().focus, GVM_DIALOG_SECOND);
        EXPECT_EQ(image_at(GVM_DIALOG_SECOND), 18408 + 16) << "its own No images";
        EXPECT_EQ(tap(r.answer), r.next) << r.caller << " code " << r.code << " answer " << r.answer;
        EXPECT_EQ(calls(), r.calls) << r.caller << " code " << r.code << " answer " << r.answer;
    }
}

// Lets the captureless choice callbacks reach the test's local list. choice_cb does not check for
// null, so it must be set before a choice is made.
std::vector<std::string>* g_choices = nullptr;
void choice_cb(int k, uint16_t p) { g_choices->push_back(std::to_string(k) + ":" + std::to_string(p)); }

TEST_P(Dialogs, FourChoices) {
    std::vector<std::string> chosen;
    g_choices = &chosen;
    gvm_choice4_request& r = gvm_hmi_choice4_request();
    r = {};
    // A choice callback receives only the shared parameter, so each lambda carries its own index
    // to show which button was answered.
    r.choices[0] = [](uint16_t p) { choice_cb(0, p); };
    r.choices[1] = [](uint16_t p) { choice_cb(1, p); };
    r.choices[2] = [](uint16_t p) { choice_cb(2, p); };
    r.choices[3] = [](uint16_t p) { choice_cb(3, p); };
    r.parameter = 42;
    const int groups[] = {16416, 16448, 19296, 18704};
    // Rounds 0 to 3 tap each choice in turn. Round 4 presses back instead, which answers as the
    // fourth choice and so notes "3:42".
    for (int k = 0; k <= 4; ++k) {
        gvm_hmi_set_current_screen(k_asker);
        gvm_hmi_choice4_enter_from(k_asker, 9);
        show(GVM_SCREEN_CHOICE4_DIALOG);
        EXPECT_EQ(view().focus, GVM_CHOICE4_FIRST + 3);
        EXPECT_EQ(view().kind, 9);
        // Only the fourth choice has the focus on opening, so it alone is expected 16 higher:
        // 18704 + 16 = 18720.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(image_at(GVM_CHOICE4_FIRST + c), groups[c] + (c == 3 ? 16 : 0)) << c;
        EXPECT_EQ(image_at(GVM_CHOICE4_ICON), 7120);
        const int32_t next = k < 4 ? tap(GVM_CHOICE4_FIRST + k) : key(GVM_KEY_BACK);
        EXPECT_EQ(next, k_asker);
        EXPECT_EQ(chosen.back(), std::to_string(k < 4 ? k : 3) + ":42");
    }
    // The list is local to this test, so the pointer is dropped before the list goes away.
    g_choices = nullptr;
}

std::vector<int>* g_ticks = nullptr;

// Calls the timer function directly instead of waiting, so ten seconds pass in ten calls.
TEST_P(Dialogs, CountdownClosesAfterItsSeconds) {
    std::vector<int> ticks;
    g_ticks = &ticks;
    gvm_countdown_request r{};
    r.seconds = 10;
    r.return_screen = k_asker;
    const std::u16string text = u"即将开始模拟导航";
    // Copies no terminator; the zeroed request supplies it.
    std::copy(text.begin(), text.end(), r.text);
    r.ok_callback = [] { note("ok"); };
    r.cancel_callback = [] { note("cancel"); };
    r.tick_callback = [](int left) { g_ticks->push_back(left); };
    gvm_hmi_set_current_screen(k_asker);
    // The popup makes itself the current screen and draws itself, so show() is not needed here.
    EXPECT_EQ(gvm_hmi_show_countdown_popup(r), GVM_SCREEN_COUNTDOWN_POPUP);
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_COUNTDOWN_POPUP);
    EXPECT_EQ(view().focus, GVM_DIALOG_FIRST);
    EXPECT_EQ(image_at(GVM_DIALOG_FIRST), 16416 + 16);
    EXPECT_EQ(image_at(GVM_DIALOG_SECOND), 16448);
    EXPECT_EQ(image_at(GVM_COUNTDOWN_CHECK_BOX), 20672) << "ticked while the settings word is 0";
    EXPECT_EQ(image_at(GVM_COUNTDOWN_CHECK_LABEL), 20688);
    EXPECT_EQ(key(GVM_KEY_BACK), GVM_SCREEN_COUNTDOWN_POPUP) << "the back key is ignored";
    gvm_hmi_countdown_tick(nullptr, 0, 12345, 0);  // another timer
    // The kind holds the seconds left, so 10 shows that the other timer's tick was not counted.
    EXPECT_EQ(view().kind, 10);
    // The first nine ticks report 9 down to 1. The tenth reaches 0 and closes the popup without a
    // tick callback, which is why the list has nine entries.
    for (int i = 0; i < 10; ++i) gvm_hmi_countdown_tick(nullptr, 0, GVM_SCREEN_COUNTDOWN_POPUP, 0);
    EXPECT_EQ(gvm_hmi_get_current_screen(), k_asker);
    EXPECT_EQ(ticks, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(calls(), "") << "expiry runs neither OK nor Cancel";
    gvm_hmi_countdown_tick(nullptr, 0, GVM_SCREEN_COUNTDOWN_POPUP, 0);  // late
    // Once the popup has closed, a tick still on its way neither reports a second nor changes the
    // screen.
    EXPECT_EQ(ticks.size(), 9u);
    EXPECT_EQ(gvm_hmi_get_current_screen(), k_asker);
    g_ticks = nullptr;
}

TEST_P(Dialogs, CountdownCheckBoxAndAnswers) {
    gvm_countdown_request r{};
    r.seconds = 5;
    r.return_screen = k_asker;
    r.ok_callback = [] { note("ok"); };
    r.cancel_callback = [] { note("cancel"); };
    gvm_hmi_set_current_screen(k_asker);
    gvm_hmi_show_countdown_popup(r);
    // The label and the box toggle the same setting. The first tap takes the word from 0 to 1 and
    // the image from 20672 to 20680, and the second takes both back. Each tap saves with mask 1
    // and leaves the popup open.
    for (int i : {GVM_COUNTDOWN_CHECK_LABEL, GVM_COUNTDOWN_CHECK_BOX}) {
        const uint32_t before = gvm_hmi_countdown_check_word();
        EXPECT_EQ(tap(i), GVM_SCREEN_COUNTDOWN_POPUP);
        EXPECT_EQ(gvm_hmi_countdown_check_word(), before ? 0u : 1u);
        EXPECT_EQ(image_at(GVM_COUNTDOWN_CHECK_BOX), before ? 20672 : 20680);
    }
    EXPECT_EQ(calls(), "save 1; save 1");
    EXPECT_EQ(tap(GVM_DIALOG_SECOND), k_asker);
    EXPECT_EQ(calls(), "save 1; save 1; cancel");
    // The timer stopped with the answer: a tick changes nothing.
    gvm_hmi_set_current_screen(GVM_SCREEN_COUNTDOWN_POPUP);
    gvm_hmi_countdown_tick(nullptr, 0, GVM_SCREEN_COUNTDOWN_POPUP, 0);
    calls_.clear();
    gvm_hmi_set_current_screen(k_asker);
    // Opens the same request a second time, which shows that answering did not use it up. The
    // focus starts on OK, so the confirm key runs that callback and not Cancel.
    gvm_hmi_show_countdown_popup(r);
    EXPECT_EQ(key(GVM_KEY_CONFIRM), k_asker);
    EXPECT_EQ(calls(), "ok");
}

// The names come from the size, such as 480x272, so a failure shows which display it belongs to.
// They must be unique and made of letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Sizes, Dialogs, testing::Values(dialog_size{800, 480, 5}, dialog_size{480, 272, 6}),
                         [](const testing::TestParamInfo<dialog_size>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
