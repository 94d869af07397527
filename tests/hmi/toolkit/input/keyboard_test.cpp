// The on-screen keyboard: images and enabled flags per visibility and
// method, the method key's cycles and where the method is kept, the pen's
// press and release, hardware keys, the character and function keys in both
// field kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/sys_port.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/edit_field.h"
#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/input/handwriting.h"
#include "hmi/toolkit/input/keyboard.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "tests/hmi/toolkit/widgets/widget_surfaces.h"

namespace {

constexpr int32_t k_kb_screen = 770017;
constexpr uint32_t k_handle_tag = 0x6D000000;  // handles the tests read back as offsets

uint32_t handle_of(int offset) { return k_handle_tag | static_cast<uint32_t>(offset); }

struct kb_heard {
    std::vector<std::u16string> changed;
    std::vector<uint32_t> saves;
    std::vector<int> pressed;
    int keyboard_changes = 0;
    std::vector<uint8_t> backspace_states;  // the backspace key's state at each draw
};
kb_heard g_kb_heard;

void kb_changed(const char16_t* t) { g_kb_heard.changed.emplace_back(t); }
constexpr int k_kb_first = 2;  // the keyboard's first slot, as on the name input
// The screen's keyboard-changed callback sets the keyboard's images.
void kb_keyboard_changed(int hidden, int method) {
    ++g_kb_heard.keyboard_changes;
    gvm_hmi_set_keyboard_button_images(gvm_hmi_button(0), hidden, method, k_kb_first);
}
void kb_key_pressed(int slot) { g_kb_heard.pressed.push_back(slot); }
int g_kb_focus = -1;
void kb_focused(int* slot) { *slot = g_kb_focus; }

void kb_draw(const gvm_screen*) {
    const gvm_input_field_desc* d = gvm_hmi_text_input().field_desc;
    if (d) g_kb_heard.backspace_states.push_back(gvm_hmi_button(d->function_first + GVM_FKEY_BACKSPACE)->state);
}

gvm_screen g_kb_screens[2];

// Skin images of known sizes whose handles name their offsets, and the
// text-entry values of a small landscape display (a grid of 8 columns).
void kb_skin_and_layout() {
    auto put = [](int offset, int w, int h) {
        gvm_hmi_put_skin_image(offset, {int16_t(w), int16_t(h), handle_of(offset)});
    };
    put(GVM_KB_IMAGE_BACKGROUND, 320, 90);
    for (int off : GVM_KB_IMAGE_FUNCTIONS)
        for (int k = 0; k < 4; ++k) put(off + 8 * k, 40, 28);
    for (int off : GVM_KB_IMAGE_METHOD_SETS)
        for (int k = 0; k < 3; ++k) put(off + 8 * k, 40, 28);
    for (int k = 0; k < 3; ++k) put(GVM_KB_IMAGE_WIDE_BACKSPACE + 8 * k, 80, 28);
    for (int k = 0; k < 3; ++k) put(GVM_KB_IMAGE_KEYBOARD_HIDDEN + 8 * k, 40, 28);
    for (int k = 0; k < 26 * 3; ++k) {
        put(GVM_KB_IMAGE_LETTERS + 8 * k, 40, 28);
        put(GVM_KB_IMAGE_DIGITS + 8 * k, 40, 28);
    }
    put(GVM_KB_IMAGE_CANDIDATE, 20, 20);
    put(GVM_KB_IMAGE_CANDIDATE + 8, 20, 20);
    put(GVM_KB_IMAGE_STROKE_DECORATION, 300, 50);
    put(GVM_KB_IMAGE_STROKE_AREA, 128, 24);
    for (int k = 0; k < 15; ++k) put(GVM_KB_IMAGE_STROKE_KEYS + 8 * k, 40, 27);
    put(GVM_KB_IMAGE_STROKE_CANDIDATE, 30, 27);
    for (int k = 0; k < 8; ++k) put(GVM_KB_IMAGE_PREVIOUS_PAGE + 8 * k, 20, 27);

    auto& L = gvm_hmi_layout_set().TextEntryLayout;
    L.backdrop_x = 0, L.backdrop_y = 126;
    L.panel_x = 160, L.panel_y = 90, L.panel_width = 160, L.panel_height = 120;
    for (int i = 0; i < 2; ++i)
        L.writing_box_x[i] = 160, L.writing_box_y[i] = 90, L.writing_box_width[i] = 160, L.writing_box_height[i] = 120;
    const int fx[7] = {120, 160, 80, 200, 280, 1, 240};
    for (int i = 0; i < 7; ++i) L.function_key_x[i] = int16_t(fx[i]), L.function_key_y[i] = 210;
    L.keys_space_x = 80, L.keys_space_y = 210;
    L.letter_key_width = L.digit_key_width = L.symbol_key_width = 40;
    L.letter_key_height = L.digit_key_height = L.symbol_key_height = 28;
    for (int i = 0; i < 26; ++i)
        L.letter_key_x[i] = int16_t(40 * (i % 8)), L.letter_key_y[i] = int16_t(98 + 28 * (i / 8));
    for (int i = 0; i < 10; ++i) L.digit_key_x[i] = L.letter_key_x[i], L.digit_key_y[i] = L.letter_key_y[i];
    for (int i = 0; i < 16; ++i) L.symbol_key_x[i] = L.letter_key_x[i + 10], L.symbol_key_y[i] = L.letter_key_y[i + 10];
    for (int i = 0; i < 8; ++i) L.candidate_x[i] = int16_t(160 + 20 * i), L.candidate_y[i] = 68;
    L.candidate_width = L.candidate_height = 20;
    L.candidate_count = 8;
    L.stroke_panel_x = 0, L.stroke_panel_y = 126;
    for (int i = 0; i < 5; ++i) L.stroke_key_x[i] = int16_t(40 * i), L.stroke_key_y[i] = 180;
    L.stroke_key_count = 5;
    for (int i = 0; i < 18; ++i)
        L.stroke_cell_x[i] = int16_t(30 * (i % 9)), L.stroke_cell_y[i] = int16_t(126 + 27 * (i / 9));
    L.stroke_per_page = 18;
    L.stroke_box_x = 200, L.stroke_box_y = 180;
    L.stroke_page_up_x = 290, L.stroke_page_up_y = 126, L.stroke_page_down_x = 290, L.stroke_page_down_y = 153;
    L.backdrop_count = L.panel_count = L.field_count = 1;
    L.writing_box_count = 2;
    L.function_key_count = 7;
    L.letter_key_count = 26;
    L.digit_key_count = 10;
    L.symbol_key_count = 16;
}

class Keyboard : public widget_test::WidgetSurfaces {
  protected:
    void SetUp() override {
        widget_test::WidgetSurfaces::SetUp();
        if (HasFatalFailure()) return;
        g_kb_heard = {};
        g_kb_focus = -1;
        gvm_hmi_text_input().typed_length = 0;
        gvm_hmi_set_main_window(window_);
        settings_ = {};
        settings_.cfg46 = 1;
        settings_.search_city = 4321;
        ctx_ = {};
        ctx_.settings = &settings_;
        gvm_hmi_set_app_context(&ctx_);
        kb_skin_and_layout();
        for (int i = 0; i < 2; ++i) g_kb_screens[i] = gvm_screen{};
        g_kb_screens[0].id = k_kb_screen;
        g_kb_screens[0].draw = kb_draw;
        g_kb_screens[1].id = GVM_SCREEN_KEYBOARD;
        g_kb_screens[1].draw = kb_draw;
        gvm_hmi_set_screen_table(g_kb_screens, 2);
        gvm_text_input_hooks hooks{};
        hooks.edit_reset_wanted = [] { return 1; };
        hooks.save_params = [](uint32_t mask) {
            g_kb_heard.saves.push_back(mask);
            return 0;
        };
        gvm_hmi_set_text_input_hooks(hooks);
    }
    void TearDown() override {
        gvm_hmi_end_text_input();
        gvm_hmi_close_handwriting_window();
        gvm_hmi_clear_stroke_input();
        gvm_hmi_set_text_input_hooks({});
        gvm_hmi_set_stroke_slots({});
        gvm_hmi_keyboard() = {};
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_set_screen_table(nullptr, 0);
        gvm_hmi_set_app_context(nullptr);
        gvm_hmi_set_main_window(nullptr);
        widget_test::WidgetSurfaces::TearDown();
    }
    // A text screen with the keyboard from slot 2 in the method and field
    // kind asked for.
    void begin(int method, int edit_kind = 0, int32_t screen = k_kb_screen, int variant = 2) {
        gvm_hmi_config().text_input_variant = static_cast<int16_t>(variant);
        gvm_hmi_set_current_screen(screen);
        gvm_hmi_clear_buttons();
        end_ = gvm_hmi_layout_keyboard_buttons(gvm_hmi_button(0), k_kb_first, 10, 40, 200, 30);
        desc_ = {};
        desc_.input_method = static_cast<int16_t>(method);
        desc_.edit_kind = static_cast<int16_t>(edit_kind);
        gvm_hmi_init_entry_field_spec(&desc_, end_, k_kb_first);
        gvm_hmi_begin_text_input(gvm_hmi_button(0), &desc_, kb_changed, kb_keyboard_changed, kb_key_pressed, kb_focused,
                                 nullptr, widget_test::k_slot);
        gvm_hmi_set_keyboard_button_images(gvm_hmi_button(0), desc_.keyboard_hidden, desc_.input_method, k_kb_first);
    }
    static gvm_button* key(int offset) { return gvm_hmi_button(k_kb_first + offset); }
    static gvm_button* fkey(int index) { return key(GVM_KB_FUNCTIONS + index); }
    // Pen down and up at the middle of a slot.
    static int tap(int offset) {
        const gvm_button* b = key(offset);
        const int x = (b->left + b->right) / 2, y = (b->top + b->bottom) / 2;
        gvm_hmi_input_pen_down(x, y);
        return gvm_hmi_input_pen_up(x, y);
    }
    std::u16string field() const {
        char16_t buf[GVM_INPUT_TEXT_ROOM + 1];
        gvm_hmi_read_input_text(buf, GVM_INPUT_TEXT_ROOM + 1);
        return buf;
    }
    static int enabled_count(int first, int count) {
        int n = 0;
        for (int i = 0; i < count; ++i) n += key(first + i)->enabled;
        return n;
    }
    gvm_settings settings_{};
    gvm_app_context ctx_{};
    gvm_input_field_desc desc_{};
    int end_ = 0;
};

// One row per visibility and method: what the keys show and which take
// the pen.
TEST_F(Keyboard, ImagesAndEnabledFlagsByStateAndMethod) {
    struct row {
        int hidden, method, variant;
        bool background;
        int method_set;  // index into the four sets
        int backspace_width;
        int keyboard_face;
        bool key5, ok, letters, digits;
        int candidates;
        bool strokes;
    };
    const row rows[] = {
        {1, 0, 2, false, 0, 80, GVM_KB_IMAGE_KEYBOARD_HIDDEN, true, true, false, false, 0, false},
        {1, 1, 2, false, 1, 40, GVM_KB_IMAGE_KEYBOARD_HIDDEN, true, false, false, false, 0, false},
        {1, 1, 0, false, 0, 40, GVM_KB_IMAGE_KEYBOARD_HIDDEN, true, false, false, false, 0, false},
        {1, 3, 8, false, 3, 40, GVM_KB_IMAGE_KEYBOARD_HIDDEN, true, false, false, false, 0, false},
        {1, 2, 8, false, 2, 40, GVM_KB_IMAGE_KEYBOARD_HIDDEN, true, false, false, false, 0, false},
        {0, 0, 2, false, 0, 80, GVM_KB_IMAGE_KEYBOARD_SHOWN, true, true, false, false, 8, false},
        {0, 1, 2, true, 1, 40, GVM_KB_IMAGE_KEYBOARD_SHOWN, false, false, true, false, 0, false},
        {0, 1, 8, true, 0, 40, GVM_KB_IMAGE_KEYBOARD_SHOWN, false, false, true, false, 0, false},
        {0, 2, 2, true, 2, 40, GVM_KB_IMAGE_KEYBOARD_SHOWN, false, false, false, true, 0, false},
        {0, 3, 2, false, 3, 40, GVM_KB_IMAGE_KEYBOARD_SHOWN, true, false, false, false, 0, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("hidden " + std::to_string(r.hidden) + " method " + std::to_string(r.method) + " variant " +
                     std::to_string(r.variant));
        begin(r.method == 0 && (r.variant == 0 || r.variant == 8) ? 1 : r.method, 0, k_kb_screen, r.variant);
        gvm_hmi_set_keyboard_button_images(gvm_hmi_button(0), r.hidden, r.method, k_kb_first);
        EXPECT_EQ(key(GVM_KB_BACKGROUND)->enabled, r.background);
        EXPECT_EQ(fkey(GVM_FKEY_METHOD)->images[0], handle_of(GVM_KB_IMAGE_METHOD_SETS[r.method_set]));
        EXPECT_EQ(fkey(GVM_FKEY_METHOD)->images[2], handle_of(GVM_KB_IMAGE_METHOD_SETS[r.method_set] + 8))
            << "focused face";
        EXPECT_EQ(fkey(GVM_FKEY_METHOD)->images[1], handle_of(GVM_KB_IMAGE_METHOD_SETS[r.method_set] + 16))
            << "pressed face";
        const gvm_button* bs = fkey(GVM_FKEY_BACKSPACE);
        EXPECT_EQ(bs->right - bs->left + 1, r.backspace_width);
        EXPECT_EQ(fkey(GVM_FKEY_KEYBOARD)->images[0], handle_of(r.keyboard_face));
        EXPECT_EQ(fkey(GVM_FKEY_NONE)->enabled, r.key5);
        EXPECT_EQ(fkey(GVM_FKEY_OK)->enabled, r.ok);
        if (r.ok) {
            EXPECT_EQ(fkey(GVM_FKEY_OK)->state, GVM_BUTTON_DISABLED) << "below two characters";
        }
        EXPECT_EQ(enabled_count(GVM_KB_LETTERS, 26), r.letters ? 26 : 0);
        EXPECT_EQ(enabled_count(GVM_KB_DIGITS, 26), r.digits ? 26 : 0);
        EXPECT_EQ(enabled_count(GVM_KB_CANDIDATES, 14), r.candidates);
        EXPECT_EQ(enabled_count(GVM_KB_STROKE_KEYS, 5), r.strokes ? 5 : 0);
        EXPECT_EQ(enabled_count(GVM_KB_STROKE_CANDIDATES, 26), r.strokes ? 18 : 0);
        EXPECT_EQ(key(GVM_KB_NO_KEY)->enabled, 0);
        EXPECT_EQ(enabled_count(GVM_KB_PREVIOUS_PAGE, 2), r.strokes ? 2 : 0);
        if (r.letters) {
            EXPECT_EQ(key(GVM_KB_LETTERS + 2)->images[0], handle_of(GVM_KB_IMAGE_LETTERS + 48)) << "C";
            EXPECT_EQ(key(GVM_KB_LETTERS + 2)->images[3], handle_of(GVM_KB_IMAGE_LETTERS + 48)) << "disabled = normal";
        }
        if (r.digits) {
            EXPECT_EQ(key(GVM_KB_SYMBOLS + 1)->images[0], handle_of(GVM_KB_IMAGE_SYMBOLS + 24)) << "the comma";
        }
        gvm_hmi_end_text_input();
    }
}

// The space key stands at its handwriting place in method 0, over the key
// grid otherwise, and keeps its place while the keyboard is hidden.
TEST_F(Keyboard, SpaceKeyPlaces) {
    auto& L = gvm_hmi_layout_set().TextEntryLayout;
    L.keys_space_x = 60;
    L.keys_space_y = 200;
    begin(1);
    EXPECT_EQ(fkey(GVM_FKEY_SPACE)->left, 60);
    gvm_hmi_set_keyboard_button_images(gvm_hmi_button(0), 0, 0, k_kb_first);
    EXPECT_EQ(fkey(GVM_FKEY_SPACE)->left, 80);
    EXPECT_EQ(fkey(GVM_FKEY_SPACE)->top, 210);
    gvm_hmi_set_keyboard_button_images(gvm_hmi_button(0), 1, 2, k_kb_first);
    EXPECT_EQ(fkey(GVM_FKEY_SPACE)->left, 80) << "hidden: where it was";
}

// The five-stroke area's two static images stand where the layout puts
// them, each as large as its image: the decoration at the stroke panel's
// place, the box of the typed strokes at its own beside the stroke keys.
TEST_F(Keyboard, StrokeAreaFromTheLayout) {
    begin(3);
    const gvm_button* decoration = key(GVM_KB_STROKE_DECORATION);
    EXPECT_EQ(decoration->left, 0);
    EXPECT_EQ(decoration->top, 126);
    EXPECT_EQ(decoration->right, 299);
    EXPECT_EQ(decoration->bottom, 175);
    const gvm_button* box = key(GVM_KB_STROKE_AREA);
    EXPECT_EQ(box->left, 200);
    EXPECT_EQ(box->top, 180);
    EXPECT_EQ(box->right, 327);
    EXPECT_EQ(box->bottom, 203);
    EXPECT_EQ(box->images[0], handle_of(GVM_KB_IMAGE_STROKE_AREA));
    EXPECT_EQ(box->enabled, 1) << "shown in method 3";
}

// The method key cycles and keeps the method: the shared settings word
// elsewhere, the name input's own word on 800008; the settings group is
// saved and the search city stays.
TEST_F(Keyboard, MethodCyclesAndWhereTheMethodIsKept) {
    struct row {
        int variant, start;
        std::vector<int> cycle;
    };
    const row rows[] = {{0, 3, {2, 1, 3}}, {8, 3, {2, 1, 3}}, {2, 0, {3, 2, 1, 0}}, {1, 0, {3, 2, 1, 0}}};
    for (const row& r : rows) {
        SCOPED_TRACE("variant " + std::to_string(r.variant));
        for (int32_t screen : {k_kb_screen, GVM_SCREEN_KEYBOARD}) {
            settings_.cfg46 = 7;
            settings_.name_input_method = 7;
            g_kb_heard.saves.clear();
            begin(r.start, 0, screen, r.variant);
            for (int m : r.cycle) {
                EXPECT_EQ(tap(GVM_KB_FUNCTIONS + GVM_FKEY_METHOD), 1);
                EXPECT_EQ(desc_.input_method, m);
                EXPECT_EQ(gvm_hmi_handwriting().window != nullptr, m == 0) << "the handwriting window in method 0";
            }
            const uint32_t last = static_cast<uint32_t>(r.cycle.back());
            EXPECT_EQ(settings_.cfg46, screen == GVM_SCREEN_KEYBOARD ? 7u : last);
            EXPECT_EQ(settings_.name_input_method, screen == GVM_SCREEN_KEYBOARD ? last : 7u);
            EXPECT_EQ(settings_.search_city, 4321u);
            EXPECT_EQ(g_kb_heard.saves, std::vector<uint32_t>(r.cycle.size(), 2u));
            gvm_hmi_end_text_input();
        }
    }
    // Method 0 stays with the variants that have no handwriting.
    begin(1, 0, k_kb_screen, 0);
    desc_.input_method = 0;
    tap(GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
    EXPECT_EQ(desc_.input_method, 0);
    // The name input's word out of range reads as letters.
    settings_.name_input_method = 9;
    gvm_hmi_set_current_screen(GVM_SCREEN_KEYBOARD);
    EXPECT_EQ(gvm_hmi_stored_input_method(), 1);
}

// Leaving method 3 forgets the typed strokes.
TEST_F(Keyboard, LeavingStrokesClearsThem) {
    begin(3);
    tap(GVM_KB_STROKE_KEYS + 0);
    tap(GVM_KB_STROKE_KEYS + 1);
    EXPECT_EQ(gvm_hmi_candidates().stroke_count, 2);
    tap(GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
    EXPECT_EQ(desc_.input_method, 2);
    EXPECT_EQ(gvm_hmi_candidates().stroke_count, 0);
    EXPECT_EQ(gvm_hmi_candidates().page, 1);
}

// A pen lifted on another key than it went down on enters nothing; the
// key pressed shows pressed until the pen lifts.
TEST_F(Keyboard, PenLiftedOnAnotherKeyEntersNothing) {
    begin(1);
    const gvm_button* a = key(GVM_KB_LETTERS + 0);
    const gvm_button* b = key(GVM_KB_LETTERS + 1);
    gvm_hmi_input_pen_down(a->left + 5, a->top + 5);
    EXPECT_EQ(a->state, GVM_BUTTON_PRESSED);
    EXPECT_EQ(gvm_hmi_input_pen_up(b->left + 5, b->top + 5), 1) << "the pen went down on a key";
    EXPECT_EQ(field(), u"");
    EXPECT_TRUE(g_kb_heard.changed.empty());
    EXPECT_EQ(a->state, GVM_BUTTON_FOCUSED);
    // Down outside the keyboard: not taken.
    EXPECT_EQ(gvm_hmi_input_pen_down(300, 5), 0);
    EXPECT_EQ(gvm_hmi_input_pen_up(300, 5), 0);
    // A disabled key is not under the pen: the digits in method 1.
    const gvm_button* d0 = key(GVM_KB_DIGITS + 0);
    EXPECT_EQ(gvm_hmi_keyboard_slot_at(d0->left + 5, d0->top + 5), k_kb_first + GVM_KB_LETTERS + 0);
    // A key's right column is outside it; the bottom row inside.
    EXPECT_EQ(gvm_hmi_keyboard_slot_at(a->right, a->top), -1);
    EXPECT_EQ(gvm_hmi_keyboard_slot_at(a->right + 1, a->bottom), k_kb_first + GVM_KB_LETTERS + 1);
}

// Letters, digits and symbols into both field kinds, each followed by the
// change step, with the key-pressed callback on press and release.
TEST_F(Keyboard, CharacterKeysIntoBothFieldKinds) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE("edit kind " + std::to_string(kind));
        g_kb_heard.changed.clear();
        begin(1, kind);
        for (int i : {17, 14, 20, 19, 4}) EXPECT_EQ(tap(GVM_KB_LETTERS + i), 1);  // R O U T E
        EXPECT_EQ(field(), u"ROUTE");
        EXPECT_EQ(g_kb_heard.changed.size(), 5u);
        tap(GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
        tap(GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
        tap(GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
        ASSERT_EQ(desc_.input_method, 2);
        tap(GVM_KB_DIGITS + 1);
        tap(GVM_KB_DIGITS + 2);
        EXPECT_EQ(field(), u"ROUTE12");
        tap(GVM_KB_FUNCTIONS + GVM_FKEY_CLEAR);
        EXPECT_EQ(field(), u"");
        for (int j = 0; j < 16; ++j) tap(GVM_KB_SYMBOLS + j);
        EXPECT_EQ(field(), u".,:-\"+_;()/@#*%&");
        tap(GVM_KB_FUNCTIONS + GVM_FKEY_CLEAR);
        tap(GVM_KB_DIGITS + 7);
        tap(GVM_KB_FUNCTIONS + GVM_FKEY_SPACE);
        tap(GVM_KB_DIGITS + 0);
        EXPECT_EQ(field(), u"7 0");
        tap(GVM_KB_FUNCTIONS + GVM_FKEY_BACKSPACE);
        EXPECT_EQ(field(), u"7 ");
        EXPECT_EQ(g_kb_heard.changed.back(), u"7 ");
        gvm_hmi_end_text_input();
    }
}

// Hardware keys by method, each pressed as the device's key table names it
// (virtual key -> key index): outside method 3 every digit and letter key
// types its own character and backspace is the backspace key, drawn
// pressed, then released; in method 3 the digit keys 1 to 5 are the five
// strokes; other keys are left to the screen.
TEST_F(Keyboard, HardwareKeysByMethod) {
    gvm_sys_set_key_table(nullptr);  // the built-in table
    const auto press = [](int vk) { return gvm_hmi_keyboard_key(gvm_sys_key_index(static_cast<int16_t>(vk))); };
    constexpr int vk_backspace = 8;
    for (int method : {1, 2}) {
        SCOPED_TRACE("method " + std::to_string(method));
        begin(method);
        struct key_case {
            int vk;
            char16_t typed;
        };
        std::vector<key_case> cases;
        for (int d = 0; d < 10; ++d) cases.push_back({'0' + d, static_cast<char16_t>(u'0' + d)});
        for (int l = 0; l < 26; ++l) cases.push_back({'A' + l, static_cast<char16_t>(u'A' + l)});
        for (const key_case& c : cases) {
            EXPECT_EQ(press(c.vk), 1) << c.vk;
            EXPECT_EQ(field(), std::u16string(1, c.typed)) << "virtual key " << c.vk;
            EXPECT_EQ(press(vk_backspace), 1);
            EXPECT_EQ(field(), u"") << "backspace after virtual key " << c.vk;
        }
        EXPECT_EQ(press('5'), 1);
        EXPECT_EQ(press('6'), 1);
        EXPECT_EQ(field(), u"56");
        g_kb_heard.backspace_states.clear();
        EXPECT_EQ(press(vk_backspace), 1);
        EXPECT_EQ(field(), u"5");
        ASSERT_FALSE(g_kb_heard.backspace_states.empty());
        EXPECT_EQ(g_kb_heard.backspace_states.front(), GVM_BUTTON_PRESSED);
        EXPECT_EQ(fkey(GVM_FKEY_BACKSPACE)->state, GVM_BUTTON_FOCUSED);
        // Escape, the arrows, the function keys: the screen's.
        for (int vk : {27, 37, 38, 39, 40, 121, 122, 123, 124}) EXPECT_EQ(press(vk), 0) << vk;
        EXPECT_EQ(field(), u"5");
        gvm_hmi_end_text_input();
    }

    begin(3);
    EXPECT_EQ(press('1'), 1);
    EXPECT_EQ(press('5'), 1);
    EXPECT_EQ(press('3'), 1);
    EXPECT_STREQ(gvm_hmi_candidates().strokes, "hlj");
    for (int vk : {'0', '6', '9', 'A', 'M'}) EXPECT_EQ(press(vk), 0) << vk;
    // Backspace with strokes typed takes the last stroke.
    EXPECT_EQ(press(vk_backspace), 1);
    EXPECT_STREQ(gvm_hmi_candidates().strokes, "hl");
    // Key 0 releases the key the screen has focused.
    g_kb_focus = k_kb_first + GVM_KB_STROKE_KEYS + 3;
    EXPECT_EQ(gvm_hmi_keyboard_key(0), 1);
    EXPECT_STREQ(gvm_hmi_candidates().strokes, "hlk");
    g_kb_focus = -1;
    EXPECT_EQ(gvm_hmi_keyboard_key(0), 0) << "no focus";
}

// The keyboard key hides and shows the keys; the screen hears of it.
TEST_F(Keyboard, HideAndShow) {
    begin(0);
    ASSERT_NE(gvm_hmi_handwriting().window, nullptr);
    tap(GVM_KB_FUNCTIONS + GVM_FKEY_KEYBOARD);
    EXPECT_EQ(desc_.keyboard_hidden, 1);
    EXPECT_EQ(gvm_hmi_handwriting().window, nullptr);
    EXPECT_EQ(g_kb_heard.keyboard_changes, 1);
    gvm_hmi_set_keyboard_button_images(gvm_hmi_button(0), 1, 0, k_kb_first);
    EXPECT_EQ(enabled_count(GVM_KB_CANDIDATES, 14), 0);
    tap(GVM_KB_FUNCTIONS + GVM_FKEY_KEYBOARD);
    EXPECT_EQ(desc_.keyboard_hidden, 0);
    EXPECT_NE(gvm_hmi_handwriting().window, nullptr);
    EXPECT_EQ(g_kb_heard.keyboard_changes, 2);
    // The key-pressed callback heard each tap twice (press and release).
    EXPECT_EQ(g_kb_heard.pressed.size(), 4u);
}

// Field 16 makes the fourth letter and digit keys always redrawn.
TEST_F(Keyboard, FourthKeyAlwaysRedrawnWithField16) {
    gvm_hmi_config().hourglass = 1;
    begin(1);
    gvm_hmi_config().hourglass = 1;
    gvm_hmi_set_keyboard_button_images(gvm_hmi_button(0), 0, 1, k_kb_first);
    EXPECT_EQ(key(GVM_KB_LETTERS + 3)->always_redraw, 1);
    EXPECT_EQ(key(GVM_KB_DIGITS + 3)->always_redraw, 1);
    EXPECT_EQ(key(GVM_KB_LETTERS + 4)->always_redraw, 0);
}

}  // namespace
