// The demonstration hub, its standard button placer, the 3D browse button
// help, the button guide page and the illustrated help pages, in process
// on the demo skin's image sizes (each image's handle is its record offset,
// so a button's images name their skin entries) laid out by the 800 x 480
// table.  Nothing is drawn; the screens' runs and frames are tested through
// the harness (tests/screens, demo_hub.steps).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/render/3d/renderer_3d.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/help/help_images.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/help/sample_routes.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/dpad.h"
#include "tools/packbuild/lib/manifest.h"

namespace {

// Passed as the caller on entry and expected back from the ways out, so a screen that returned a
// fixed id instead of the one it was entered with would fail.
constexpr int32_t k_caller = 770000;
// Turns an entry number into a record offset at 8 bytes a record: entry(2602) is 20816.
// put_demo_sizes stores that same offset as the image's handle, which is what lets a test compare
// a button's images with entry numbers.
constexpr uint32_t entry(int k) { return static_cast<uint32_t>(8 * k); }

// The toolkit keeps its context, config, buttons and page state in globals, so the fixture sets
// them all before each test and puts them back or clears them afterwards. Without that a page,
// flag or zone left by one test would change the next.
class DemoScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        kept_ctx_ = gvm_hmi_get_app_context();
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        settings_.skin = 1;
        ctx_.screen_width = 800;
        ctx_.screen_height = 480;
        gvm_hmi_set_app_context(&ctx_);
        // Runs after the context is installed and before any test enters a screen, because the
        // screens take their button corners from the layout table and their extents from the skin
        // images.
        put_demo_sizes(800, 480, false);
        gvm_hmi_config() = gvm_config{};
        // Read before the next line zeroes the flag; in the other order TearDown would restore 0
        // instead of the value found.
        kept_ready_ = gvm_3d_state().ready;
        gvm_3d_state().ready = 0;
        gvm_hmi_set_dpad_zone(0);
        gvm_hmi_reset_help_screens();
    }
    // The 3D flag and the context go back to the values SetUp found, while the config, pad zone,
    // help screens, current screen and buttons go to a neutral state. The context must be replaced
    // in any case: ctx_ is a member of the fixture, and the global pointer would dangle once the
    // fixture is destroyed.
    void TearDown() override {
        gvm_3d_state().ready = kept_ready_;
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_set_dpad_zone(0);
        gvm_hmi_reset_help_screens();
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_clear_buttons();
        gvm_hmi_set_app_context(kept_ctx_);
    }
    // Every image of the demo manifest at its size for the display's class,
    // its handle its record offset; then the display's table.
    static void put_demo_sizes(int w, int h, bool portrait) {
        // The ASSERT macros return from the function they stand in, which is why this helper
        // returns void.
        std::vector<packbuild::manifest_entry> m;
        std::string error;
        ASSERT_TRUE(packbuild::parse_manifest(packbuild::demo_manifest(), &m, &error)) << error;
        // The tests pass widths 800 and 240 only, giving classes 5 and 7. A test for another
        // display size has to extend this choice first.
        const int resolution_class = w == 800 ? 5 : 7;
        for (const packbuild::manifest_entry& e : m) {
            if (e.what != packbuild::entry_kind::image) continue;
            int iw = 0, ih = 0;
            // An image without a size for this class and orientation is skipped, so its skin
            // record keeps whatever it held before.
            if (!packbuild::size_for(e, resolution_class, portrait ? 2 : 1, &iw, &ih)) continue;
            // One manifest entry can describe a run of images that share a size. With e.at 20816
            // and a count of 2 the records at 20816 and 20824 are filled, which are entries 2602
            // and 2603.
            for (int i = 0; i < e.count; ++i) {
                const int at = e.at + 8 * i;
                gvm_hmi_put_skin_image(
                    at, {static_cast<int16_t>(iw), static_cast<int16_t>(ih), static_cast<uint32_t>(at)});
            }
        }
        // The table is given the skin values, so it runs after the loop has filled in the image
        // sizes.
        gvm_layout_input in;
        in.width = static_cast<int16_t>(w);
        in.height = static_cast<int16_t>(h);
        in.skin = gvm_hmi_skin_values();
        in.skin_size = GVM_SKIN_RECORD_SIZE;
        // The coding differs from the one size_for takes above: portrait is 0 here and 2 there,
        // landscape is 1 in both.
        in.orientation = portrait ? 0 : 1;
        const std::string name = std::to_string(w) + "x" + std::to_string(h);
        // The table is looked up by a name built from the size, such as 800x480, and 1 is the
        // result for a table that ran.
        ASSERT_EQ(gvm_hmi_run_layout_table(name.c_str(), in), 1) << name;
    }
    // Keeps the menu variant and the two flags in step: bit 0 of m is flag a and bit 1 is flag b,
    // so 1 sets a, 2 sets b, 3 sets both and 0 neither. A test that changes one of them alone
    // would describe a mixed mode.
    static void set_mode(int m, bool with_3d) {
        gvm_hmi_config().demo_menu_variant = m;
        gvm_hmi_config().demo_flag_a = m == 1 || m == 3 ? 1 : 0;
        gvm_hmi_config().demo_flag_b = m == 2 || m == 3 ? 1 : 0;
        gvm_3d_state().ready = with_3d ? 1 : 0;
    }
    // Aims at the middle of the button with integer division; the right and bottom edges are
    // inclusive, so a button from 40 to 79 is hit at 59.
    static gvm_input_event pen(int type, const gvm_button& b) {
        return {static_cast<uint16_t>(type), GVM_KEY_NONE, static_cast<int16_t>((b.left + b.right) / 2),
                static_cast<int16_t>((b.top + b.bottom) / 2)};
    }
    static gvm_input_event pen_at(int type, int x, int y) {
        return {static_cast<uint16_t>(type), GVM_KEY_NONE, static_cast<int16_t>(x), static_cast<int16_t>(y)};
    }
    // A tap: pen down and up on the centre of button i through `input`.
    template <typename Input>
    static int32_t tap(Input input, int i) {
        // Copied, not referenced, so that both events use the same rectangle even if handling the
        // pen-down changes the button records. The button must already be laid out, otherwise the
        // tap lands at the centre of an empty rectangle.
        const gvm_button b = *gvm_hmi_button(i);
        gvm_input_event down = pen(GVM_INPUT_PEN_DOWN, b), up = pen(GVM_INPUT_PEN_UP, b);
        // The result of the pen-down is dropped; a tap is judged by the screen id that the pen-up
        // returns.
        input(&down);
        return input(&up);
    }
    template <typename Input>
    static int32_t tap_at(Input input, int x, int y) {
        gvm_input_event down = pen_at(GVM_INPUT_PEN_DOWN, x, y), up = pen_at(GVM_INPUT_PEN_UP, x, y);
        input(&down);
        return input(&up);
    }
    template <typename Input>
    static int32_t key(Input input, int code) {
        // A key event carries its code in the second field and has no position, hence the two
        // zeros.
        gvm_input_event ev{GVM_INPUT_KEY, static_cast<uint16_t>(code), 0, 0};
        return input(&ev);
    }

    // ctx_ holds pointers to settings_ and nav_, so the three have to live together for the whole
    // test.
    gvm_settings settings_{};
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
    gvm_app_context* kept_ctx_ = nullptr;
    int16_t kept_ready_ = 0;
};

// ---------------------------------------------------------------- placer

TEST_F(DemoScreens, StandardButtonKindsTakeTheirSizeAndPictures) {
    // The columns run normal, pressed, focused, disabled, like the button's images array, but in
    // the skin the focused picture comes before the pressed one: kind 0 is 2602 normal, 2603
    // focused, 2604 pressed.
    struct row {
        int kind;
        int normal, pressed, focused, disabled;  // entries, 0 unset
    };
    // Kinds 1 to 3 have no disabled picture, and kind 7 is the blank tile that shows 2484 in all
    // four states.
    const row rows[] = {
        {0, 2602, 2604, 2603, 2605}, {1, 2626, 2628, 2627, 0}, {2, 324, 326, 325, 0},   {3, 320, 322, 321, 0},
        {4, 936, 938, 937, 939},     {5, 940, 942, 941, 943},  {6, 509, 511, 510, 512}, {7, 2484, 2484, 2484, 2484},
    };
    for (const row& r : rows) {
        // Cleared for each row, so that edges or images left by the previous kind cannot satisfy
        // the checks.
        gvm_hmi_clear_buttons();
        gvm_hmi_place_standard_button(3, 40, 50, r.kind);
        const gvm_button& b = *gvm_hmi_button(3);
        // The button takes its extent from the normal picture. Edges are inclusive: a face 60 wide
        // placed at 40 ends at 40 + 60 - 1 = 99.
        const gvm_skin_image face = gvm_hmi_skin_image(static_cast<int>(entry(r.normal)));
        // Stops here if the skin has no size for the picture, since the edge checks below would
        // then compare against an empty face.
        ASSERT_GT(face.width, 0) << "the demo skin sizes kind " << r.kind;
        EXPECT_EQ(b.left, 40);
        EXPECT_EQ(b.top, 50);
        EXPECT_EQ(b.right, 40 + face.width - 1) << r.kind;
        EXPECT_EQ(b.bottom, 50 + face.height - 1) << r.kind;
        EXPECT_EQ(b.enabled, 1);
        EXPECT_EQ(b.images[0], entry(r.normal)) << r.kind;
        EXPECT_EQ(b.images[1], entry(r.pressed)) << r.kind;
        EXPECT_EQ(b.images[2], entry(r.focused)) << r.kind;
        EXPECT_EQ(b.images[3], r.disabled ? entry(r.disabled) : 0u) << r.kind;
    }
    // Any other kind: the corner and the enabled byte only.
    for (int kind : {8, -1, 100}) {
        // The clear is what makes the zero checks below meaningful: a right edge and first image
        // still at 0 show that the placer left them alone.
        gvm_hmi_clear_buttons();
        gvm_hmi_place_standard_button(3, 40, 50, kind);
        const gvm_button& b = *gvm_hmi_button(3);
        EXPECT_EQ(b.left, 40);
        EXPECT_EQ(b.top, 50);
        EXPECT_EQ(b.enabled, 1);
        EXPECT_EQ(b.right, 0) << kind;
        EXPECT_EQ(b.images[0], 0u) << kind;
    }
}

// ---------------------------------------------------------------- hub

TEST_F(DemoScreens, HubKindsPagesAndActionsByModeAndThreeD) {
    // Short names for the target screens keep the table below readable, one row for each mode with
    // and without 3D.
    const int32_t hub = GVM_SCREEN_DEMO_HUB, guide = GVM_SCREEN_BUTTON_GUIDE, gestures = GVM_SCREEN_GESTURE_GUIDE;
    const int32_t junction = GVM_SCREEN_ROUTE_DEMO, drive = GVM_SCREEN_3D_DEMO, landmarks = GVM_SCREEN_LANDMARK_DEMO;
    // kinds[k] belongs to button 6 + k and next[i] to button 6 + i; kind -1 means that no tile is
    // placed.
    struct row {
        int m;
        bool with_3d;
        int kinds[8];
        int32_t next[6];  // buttons 6 to 11
    };
    // Tiles close up when a mode lacks one. In mode 3 with 3D, buttons 6, 8, 9, 10 and 11 lead to
    // gestures, junction, drive, landmarks and guide; in mode 1 the junction tile is gone, so
    // drive moves up to 8 and the guide to 10. Button 11 opens the guide in all four 3D rows, even
    // where its kind is the blank 7.
    const row rows[] = {
        {3, true, {0, 4, 1, 2, 3, 6, 7, 5}, {gestures, hub, junction, drive, landmarks, guide}},
        {1, true, {0, 4, 2, 3, 6, 7, 7, 5}, {gestures, hub, drive, landmarks, guide, guide}},
        {2, true, {1, 4, 2, 3, 6, 7, 7, 5}, {junction, hub, drive, landmarks, guide, guide}},
        {0, true, {2, 4, 3, 6, 7, 7, 7, 5}, {drive, hub, landmarks, guide, hub, guide}},
        {3, false, {0, 1, -1, -1, -1, -1, -1, -1}, {gestures, junction}},
        {1, false, {0, 7, -1, -1, -1, -1, -1, -1}, {gestures, hub}},
        {2, false, {1, 7, -1, -1, -1, -1, -1, -1}, {junction, hub}},
        {0, false, {7, 7, -1, -1, -1, -1, -1, -1}, {hub, hub}},
    };
    for (const row& r : rows) {
        const std::string what = "m " + std::to_string(r.m) + (r.with_3d ? " with 3D" : " without 3D");
        set_mode(r.m, r.with_3d);
        // Without 3D only buttons 6 and 7 hold tiles, so the zeros that fill the rest of next are
        // not compared.
        const int buttons = r.with_3d ? 6 : 2;
        for (int i = 0; i < buttons; ++i) {
            // Entered afresh for each button because an action can change the hub's own state;
            // button 7, for one, turns the page.
            gvm_hmi_demo_hub_enter_from(k_caller, 0);
            const gvm_demo_hub_view v = gvm_hmi_demo_hub_view();
            for (int k = 0; k < 8; ++k) EXPECT_EQ(v.kinds[k], r.kinds[k]) << what << " button " << 6 + k;
            EXPECT_EQ(v.has_3d, r.with_3d);
            if (!r.with_3d)
                for (int b = 8; b < 14; ++b) EXPECT_EQ(gvm_hmi_button(b)->right, 0) << what << ": 8 to 13 stay empty";
            const int32_t next = gvm_hmi_demo_hub_action(6 + i);
            EXPECT_EQ(next, r.next[i]) << what << " button " << 6 + i;
            // The guide opened from these tiles is the 3D one, section 5; sections 1 to 4 belong
            // to the hub's buttons 2 to 5.
            if (next == guide) {
                EXPECT_EQ(gvm_hmi_button_guide_view().section, 5) << what << " button " << 6 + i;
            }
            if (next == gestures) {
                EXPECT_EQ(gvm_hmi_illustrated_view(gestures).caller, hub) << what;
            }
        }
        // Button 7 with 3D turns to page 2, button 13 back to page 1.
        gvm_hmi_demo_hub_enter_from(k_caller, 0);
        // Both page turns return the hub's own id, so the page number in the view is what tells
        // them from a tile that does nothing. Button 12 has kind 7 in all four 3D rows.
        if (r.with_3d) {
            EXPECT_EQ(gvm_hmi_demo_hub_action(7), hub);
            EXPECT_EQ(gvm_hmi_demo_hub_view().page, 2) << what;
            EXPECT_EQ(gvm_hmi_demo_hub_view().focus, 0);
            EXPECT_EQ(gvm_hmi_demo_hub_action(13), hub);
            EXPECT_EQ(gvm_hmi_demo_hub_view().page, 1) << what;
            EXPECT_EQ(gvm_hmi_demo_hub_action(12), hub) << "the blank tile";
        }
    }
}

TEST_F(DemoScreens, HubGuidesBackMapAndKeys) {
    set_mode(3, true);
    gvm_hmi_demo_hub_enter_from(k_caller, 7);
    // Indexed from button 2. The first two are crossed: button 2 opens section 2 and button 3
    // opens section 1, while 4 and 5 open 3 and 4.
    const int sections[4] = {2, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        gvm_hmi_demo_hub_enter_from(k_caller, 7);
        EXPECT_EQ(gvm_hmi_demo_hub_action(2 + i), GVM_SCREEN_BUTTON_GUIDE);
        const gvm_button_guide_view g = gvm_hmi_button_guide_view();
        EXPECT_EQ(g.section, sections[i]);
        EXPECT_EQ(g.caller, GVM_SCREEN_DEMO_HUB);
    }
    gvm_hmi_demo_hub_enter_from(k_caller, 7);
    EXPECT_EQ(gvm_hmi_demo_hub_action(0), k_caller) << "back goes to the caller";
    EXPECT_EQ(gvm_hmi_demo_hub_action(1), GVM_SCREEN_MAIN_MAP);
    // Key 1 is back; key 0 runs the focused button (0 after the enter).
    gvm_hmi_demo_hub_enter_from(k_caller, 7);
    EXPECT_EQ(key(gvm_hmi_demo_hub_input, 1), k_caller);
    gvm_hmi_demo_hub_enter_from(k_caller, 7);
    EXPECT_EQ(gvm_hmi_demo_hub_view().focus, 0);
    // A tap runs the tile under the pen; a pen-up elsewhere runs nothing.
    gvm_hmi_demo_hub_draw(nullptr);
    EXPECT_EQ(tap(gvm_hmi_demo_hub_input, 3), GVM_SCREEN_BUTTON_GUIDE);
    gvm_hmi_demo_hub_enter_from(k_caller, 7);
    gvm_hmi_demo_hub_draw(nullptr);
    // Both events are built before either is sent, so they come from the same drawn layout. The
    // pen-down moves the focus to 3, and the release over 4 neither runs a tile nor moves the
    // focus on.
    gvm_input_event down = pen(GVM_INPUT_PEN_DOWN, *gvm_hmi_button(3));
    gvm_input_event up = pen(GVM_INPUT_PEN_UP, *gvm_hmi_button(4));
    gvm_hmi_demo_hub_input(&down);
    EXPECT_EQ(gvm_hmi_demo_hub_input(&up), GVM_SCREEN_DEMO_HUB);
    EXPECT_EQ(gvm_hmi_demo_hub_view().focus, 3);
}

TEST_F(DemoScreens, HubHintsFollowTheSwitches) {
    struct row {
        int a, b;
        bool with_3d;
        int button;
        const char16_t* hint;  // null: none
    };
    // For buttons 6 and up the hint follows the tile that the flags put there. Button 6 speaks of
    // the junction demo with only b set, of gestures whenever a is set, and of the 3D drive with
    // neither. Without 3D and without flags it is blank and has no hint, as do the page turn on 7
    // and the blank 10 of mode 0.
    const row rows[] = {
        {0, 0, true, 2, u"浏览界面按钮功能简介"},
        {0, 0, true, 5, u"常用界面按钮功能简介"},
        {0, 1, true, 6, u"实景路口图模拟导航演示"},
        {1, 0, true, 6, u"手势命令对应功能介绍"},
        {1, 1, true, 6, u"手势命令对应功能介绍"},
        {0, 0, true, 6, u"3D模拟导航演示"},
        {0, 0, false, 6, nullptr},
        {1, 1, false, 7, u"实景路口图模拟导航演示"},
        {1, 1, true, 7, nullptr},
        {1, 1, true, 8, u"实景路口图模拟导航演示"},
        {0, 0, true, 9, u"3D浏览界面按钮功能简介"},
        {1, 0, true, 10, u"3D浏览界面按钮功能简介"},
        {0, 0, true, 10, nullptr},
        {1, 1, true, 11, u"3D浏览界面按钮功能简介"},
        {0, 0, true, 0, nullptr},
    };
    for (const row& r : rows) {
        gvm_hmi_config().demo_flag_a = r.a;
        gvm_hmi_config().demo_flag_b = r.b;
        // Derives the same mode number as set_mode from the two flags, a plus twice b: a = 0 with
        // b = 1 gives 2.
        gvm_hmi_config().demo_menu_variant = r.a == 0 && r.b == 0 ? 0 : r.a == 1 && r.b == 0 ? 1 : r.a == 0 ? 2 : 3;
        gvm_3d_state().ready = r.with_3d ? 1 : 0;
        // Asked without entering the hub between rows, so the answer has to follow the switches as
        // they stand at the call.
        const char16_t* got = gvm_hmi_demo_hub_hint(r.button);
        if (!r.hint) {
            EXPECT_EQ(got, nullptr) << r.a << r.b << " button " << r.button;
        } else {
            // Must stop the test on null, because building a u16string from a null pointer is
            // undefined behaviour.
            ASSERT_NE(got, nullptr) << r.a << r.b << " button " << r.button;
            EXPECT_EQ(std::u16string(got), std::u16string(r.hint)) << r.a << r.b << " button " << r.button;
        }
    }
}

TEST_F(DemoScreens, HubModeZeroBlankTilesTenInertElevenOpensTheThreeDGuide) {
    set_mode(0, true);
    gvm_hmi_demo_hub_enter_from(k_caller, 0);
    EXPECT_EQ(gvm_hmi_demo_hub_action(7), GVM_SCREEN_DEMO_HUB);
    gvm_hmi_demo_hub_draw(nullptr);
    // Buttons 10 and 11 wear the same blank picture, yet the taps below differ: 10 stays on the
    // hub and 11 opens the guide. What a tile does therefore cannot be read from its picture.
    EXPECT_EQ(gvm_hmi_button(10)->images[0], entry(2484));
    EXPECT_EQ(gvm_hmi_button(11)->images[0], entry(2484));
    EXPECT_EQ(tap(gvm_hmi_demo_hub_input, 10), GVM_SCREEN_DEMO_HUB);
    EXPECT_EQ(tap(gvm_hmi_demo_hub_input, 11), GVM_SCREEN_BUTTON_GUIDE);
    EXPECT_EQ(gvm_hmi_button_guide_view().section, 5);
}

// ---------------------------------------------------------------- 3D help

TEST_F(DemoScreens, ButtonHelpWalksTheAreas) {
    const auto input = gvm_hmi_button_help_input;
    // The walk starts at area 1 with the focus on that area's own button, so the first tap already
    // moves on.
    gvm_hmi_button_help_enter_from(k_caller, 0);
    gvm_button_help_view v = gvm_hmi_button_help_view();
    EXPECT_EQ(v.focus, 1);
    EXPECT_EQ(v.area, 1);
    gvm_hmi_button_help_draw(nullptr);
    for (int k = 2; k <= 12; ++k) EXPECT_EQ(gvm_hmi_button(k)->enabled, 0) << "one area at a time";
    // Area 5 shows the picture of area 6.
    for (int k = 1; k < 5; ++k) {
        // Tapping the current area's button advances by one and stays on this screen. The draw
        // after it lays out the next area's button, which the next tap aims at; four rounds lead
        // from area 1 to 5.
        EXPECT_EQ(tap(input, k), GVM_SCREEN_3D_BUTTON_HELP);
        gvm_hmi_button_help_draw(nullptr);
    }
    EXPECT_EQ(gvm_hmi_button_help_view().area, 5);
    EXPECT_EQ(tap(input, 5), GVM_SCREEN_3D_BUTTON_HELP);
    gvm_hmi_button_help_draw(nullptr);
    v = gvm_hmi_button_help_view();
    EXPECT_EQ(v.area, 6);
    // The pictures lie in equal groups, one per area counted from 1, so area 6 starts five groups
    // after the first. Within the group + 0 is the plain picture and + 1 the focused one.
    const int area6 = GVM_3D_HELP_PICTURE_FIRST + 5 * GVM_3D_HELP_PICTURES_PER_AREA;
    EXPECT_EQ(v.shown_picture, area6 + 1) << "area 6 focused";
    // The back button focused by key leaves the area's picture, unpressed.
    for (int k : {2, 3, 4, 5, 6, 7, 8, 9}) {
        // Tries the direction keys in turn, each from where the last one left the focus, and stops
        // once back is focused. The test asks only that back can be reached, not which key does
        // it.
        key(input, k);
        if (gvm_hmi_button_help_view().focus == 0) break;
    }
    ASSERT_EQ(gvm_hmi_button_help_view().focus, 0) << "a key reaches back";
    gvm_hmi_button_help_draw(nullptr);
    v = gvm_hmi_button_help_view();
    // Moving the focus to back does not change the area: 6 stays current and only its picture
    // drops from focused to plain.
    EXPECT_EQ(v.area, 6);
    EXPECT_EQ(v.shown_picture, area6);
    EXPECT_EQ(gvm_hmi_button(6)->state, GVM_BUTTON_NORMAL);
    // Area 12 returns to the caller.
    gvm_hmi_button_help_enter_from(k_caller, 0);
    // Eleven taps lead from area 1 to area 12. A failure ends the test at once, as each tap
    // depends on the one before having advanced.
    for (int k = 1; k < 12; ++k) {
        gvm_hmi_button_help_draw(nullptr);
        ASSERT_EQ(tap(input, k), GVM_SCREEN_3D_BUTTON_HELP) << k;
    }
    gvm_hmi_button_help_draw(nullptr);
    EXPECT_EQ(tap(input, 12), k_caller);
}

// ---------------------------------------------------------------- guide

TEST_F(DemoScreens, GuideSectionsLayOutTheirButtonsAndPictures) {
    gvm_hmi_set_current_screen(GVM_SCREEN_BUTTON_GUIDE);
    struct row {
        int section, laid_out, count, first_picture;
    };
    // Sections 1 to 5 are laid out as asked; the values outside that range, 0, 6 and -3, fall back
    // to section 1 with its 19 buttons and picture 2126.
    const row rows[] = {{1, 1, 19, 2126}, {2, 2, 20, 2144}, {3, 3, 9, 2184}, {4, 4, 9, 2185},
                        {5, 5, 20, 791},  {0, 1, 19, 2126}, {6, 1, 19, 2126}, {-3, 1, 19, 2126}};
    for (const row& r : rows) {
        gvm_hmi_button_guide_enter_from(GVM_SCREEN_DEMO_HUB, r.section);
        const gvm_button_guide_view v = gvm_hmi_button_guide_view();
        EXPECT_EQ(v.section, r.laid_out) << r.section;
        EXPECT_EQ(v.count, r.count) << r.section;
        EXPECT_EQ(v.selected, 0);
        EXPECT_EQ(v.picture, r.first_picture) << r.section;
        // Every enabled hot spot lies on the screen with a size.
        for (int i = 0; i < v.count; ++i) {
            const gvm_button& b = *gvm_hmi_button(i);
            // Disabled spots are passed over because some of them are empty, with a right edge of
            // 0, and would fail the size check.
            if (!b.enabled) continue;
            EXPECT_GT(b.right, b.left) << "section " << r.laid_out << " button " << i;
            EXPECT_GE(b.left, 0) << "section " << r.laid_out << " button " << i;
            EXPECT_LE(b.right, 799) << "section " << r.laid_out << " button " << i;
            EXPECT_GE(b.top, 0) << "section " << r.laid_out << " button " << i;
            EXPECT_LE(b.bottom, 479) << "section " << r.laid_out << " button " << i;
        }
    }
}

TEST_F(DemoScreens, GuideMissesClearTheSelectionInSectionsOneTwoAndFive) {
    gvm_hmi_set_current_screen(GVM_SCREEN_BUTTON_GUIDE);
    const auto input = gvm_hmi_button_guide_input;
    // A point off every hot spot of the section.
    const auto off_spots = [](int count) {
        for (int y = 5; y < 480; y += 10)
            for (int x = 5; x < 800; x += 10) {
                bool inside = false;
                for (int i = 0; i < count; ++i) {
                    const gvm_button& b = *gvm_hmi_button(i);
                    inside = inside || (b.left <= x && x <= b.right && b.top <= y && y <= b.bottom);
                }
                if (!inside) return std::pair{x, y};
            }
        return std::pair{-1, -1};
    };
    // Section 3 keeps picture 2184 for a touch off the hot spots.
    gvm_hmi_button_guide_enter_from(GVM_SCREEN_DEMO_HUB, 3);
    auto [x3, y3] = off_spots(9);
    ASSERT_GE(x3, 0);
    EXPECT_EQ(tap_at(input, x3, y3), GVM_SCREEN_BUTTON_GUIDE);
    EXPECT_EQ(gvm_hmi_button_guide_view().selected, 0);
    EXPECT_EQ(gvm_hmi_button_guide_view().picture, 2184);
    // A hit after the miss shows that the section still responds: the picture changes from 2184 to
    // that of button 4.
    EXPECT_EQ(tap(input, 4), GVM_SCREEN_BUTTON_GUIDE);
    EXPECT_EQ(gvm_hmi_button_guide_view().picture, 2175);
    // Section 1: the overview 2143, then the confirm key selects back again.
    gvm_hmi_button_guide_enter_from(GVM_SCREEN_DEMO_HUB, 1);
    auto [x1, y1] = off_spots(19);
    ASSERT_GE(x1, 0);
    EXPECT_EQ(tap_at(input, x1, y1), GVM_SCREEN_BUTTON_GUIDE);
    // -1 stands for no selection, which is distinct from 0, the back button.
    EXPECT_EQ(gvm_hmi_button_guide_view().selected, -1);
    EXPECT_EQ(gvm_hmi_button_guide_view().picture, 2143);
    // With nothing selected, confirm only selects back and stays on the guide; it takes a second
    // confirm to leave.
    EXPECT_EQ(key(input, 0), GVM_SCREEN_BUTTON_GUIDE);
    EXPECT_EQ(gvm_hmi_button_guide_view().selected, 0);
    EXPECT_EQ(gvm_hmi_button(0)->state, GVM_BUTTON_FOCUSED);
    EXPECT_EQ(key(input, 0), GVM_SCREEN_DEMO_HUB) << "confirm on back goes back";
}

TEST_F(DemoScreens, GuideNeverReachesEmptyOrTopRightSpots) {
    gvm_hmi_set_current_screen(GVM_SCREEN_BUTTON_GUIDE);
    const auto input = gvm_hmi_button_guide_input;
    for (int section : {1, 2, 5}) {
        gvm_hmi_button_guide_enter_from(GVM_SCREEN_DEMO_HUB, section);
        // The top right spot is the second to last button: 17 of the 19 in section 1, 18 of the 20
        // in sections 2 and 5.
        const int top_right = section == 1 ? 17 : 18;
        const gvm_button& tr = *gvm_hmi_button(top_right);
        EXPECT_EQ(tr.enabled, 0) << section;
        EXPECT_EQ(tr.right, 799) << "at the top right corner";
        EXPECT_EQ(tr.top, 0);
        if (section != 1) {
            EXPECT_EQ(gvm_hmi_button(5)->enabled, 0) << "section " << section << " button 5 is empty";
            EXPECT_EQ(gvm_hmi_button(5)->right, 0);
        }
        // Aims at the middle of the disabled spot. The tap must neither leave the guide nor select
        // it, although the spot has a real rectangle.
        EXPECT_EQ(tap_at(input, (tr.left + tr.right) / 2, (tr.top + tr.bottom) / 2), GVM_SCREEN_BUTTON_GUIDE);
        EXPECT_NE(gvm_hmi_button_guide_view().selected, top_right);
        // Walk the keys from every button: neither is ever selected.
        for (int start = 0; start < gvm_hmi_button_guide_view().count; ++start) {
            if (!gvm_hmi_button(start)->enabled) continue;
            for (int k = 2; k <= 9; ++k) {
                // Entering again puts the selection back on button 0, so the steps of one key do
                // not start where the previous key ended.
                gvm_hmi_button_guide_enter_from(GVM_SCREEN_DEMO_HUB, section);
                // The selection is checked after every press, so passing over a forbidden spot on
                // the way counts as a failure too.
                for (int step = 0; step < 6; ++step) {
                    key(input, k);
                    const int s = gvm_hmi_button_guide_view().selected;
                    EXPECT_NE(s, top_right) << "section " << section << " key " << k;
                    if (section != 1) {
                        EXPECT_NE(s, 5) << "section " << section << " key " << k;
                    }
                }
            }
        }
    }
}

TEST_F(DemoScreens, GuideSectionFiveShowsThePadZones) {
    gvm_hmi_set_current_screen(GVM_SCREEN_BUTTON_GUIDE);
    const auto input = gvm_hmi_button_guide_input;
    gvm_hmi_button_guide_enter_from(GVM_SCREEN_DEMO_HUB, 5);
    // A copy, so the touch points below stay tied to this rectangle while the guide handles input.
    // The width check that follows ties the pad to the 240 columns the scan assumes.
    const gvm_button pad = *gvm_hmi_button(7);
    ASSERT_EQ(pad.right - pad.left + 1, 240);
    // A pad point of each zone, from the pad's own hit map.
    int zone_x[7] = {}, zone_y[7] = {};
    // Records the first point found for each zone, in pad coordinates. 0 means not found yet,
    // which works because rows and columns start at 1. Zone 3 is the one touched below, so its
    // point must exist.
    for (int row = 1; row < 119; ++row)
        for (int col = 1; col < 239; ++col) {
            const int z = gvm_hmi_dpad_hit_at(col, row);
            if (z >= 1 && z <= 6 && zone_x[z] == 0) zone_x[z] = col, zone_y[z] = row;
            if (z == 0 && zone_x[0] == 0) zone_x[0] = col, zone_y[0] = row;
        }
    ASSERT_NE(zone_x[3], 0);
    // The first touch selects the pad without reading the mask: the zone
    // touched last (none yet: the pad's own picture).
    EXPECT_EQ(tap_at(input, pad.left + zone_x[3], pad.top + zone_y[3]), GVM_SCREEN_BUTTON_GUIDE);
    EXPECT_EQ(gvm_hmi_button_guide_view().selected, 7);
    EXPECT_EQ(gvm_hmi_demo_page_uses_hit_mask(), 1);
    // 791 is also the picture shown on entering section 5, so it is the selection and the mask
    // flag that prove the first touch was taken.
    EXPECT_EQ(gvm_hmi_button_guide_view().picture, 791);
    // A second touch shows the touched zone's picture.
    EXPECT_EQ(tap_at(input, pad.left + zone_x[3], pad.top + zone_y[3]), GVM_SCREEN_BUTTON_GUIDE);
    // A zone's picture is 800 plus its number, here 803 for zone 3.
    EXPECT_EQ(gvm_hmi_button_guide_view().picture, 800 + 3);
    // Back through the mask: where it holds 0 at the back button's corner
    // the touch misses and clears the selection; the second touch goes back.
    const gvm_button back = *gvm_hmi_button(0);
    int bx = -1, by = -1;
    // With the pad selected the mask also decides touches on the back button, read relative to
    // that button's corner. The search therefore looks for a point inside back where the mask
    // holds 0; the test on bx in the outer loop ends it once the inner loop has found one.
    for (int y = back.top + 1; y < back.bottom && bx < 0; ++y)
        for (int x = back.left + 1; x < back.right; ++x)
            if (gvm_hmi_dpad_hit_at(x - back.left, y - back.top) == 0) {
                bx = x, by = y;
                break;
            }
    ASSERT_GE(bx, 0);
    EXPECT_EQ(tap_at(input, bx, by), GVM_SCREEN_BUTTON_GUIDE);
    EXPECT_EQ(gvm_hmi_button_guide_view().selected, -1);
    EXPECT_EQ(gvm_hmi_button_guide_view().picture, 807) << "the overview";
    EXPECT_EQ(gvm_hmi_demo_page_uses_hit_mask(), 0);
    // The same point now hits, because clearing the selection switched the mask off and the plain
    // rectangle counts again.
    EXPECT_EQ(tap_at(input, bx, by), GVM_SCREEN_DEMO_HUB);
}

// ---------------------------------------------------------------- pages

TEST_F(DemoScreens, GestureGuideSteppsThroughItsEightPages) {
    const int32_t id = GVM_SCREEN_GESTURE_GUIDE;
    const auto input = gvm_hmi_illustrated_input<GVM_SCREEN_GESTURE_GUIDE>;
    gvm_hmi_illustrated_enter_from<GVM_SCREEN_GESTURE_GUIDE>(GVM_SCREEN_DEMO_HUB, 0);
    gvm_hmi_illustrated_draw<GVM_SCREEN_GESTURE_GUIDE>(nullptr);
    gvm_illustrated_view v = gvm_hmi_illustrated_view(id);
    EXPECT_EQ(v.page, 1);
    EXPECT_EQ(v.selected, 2) << "back";
    EXPECT_EQ(v.picture, 2607);
    EXPECT_EQ(gvm_hmi_button(3)->state, GVM_BUTTON_DISABLED) << "previous";
    EXPECT_EQ(gvm_hmi_button(5)->images[0], entry(2616)) << "caption";
    EXPECT_EQ(gvm_hmi_button(0)->state, GVM_BUTTON_DISABLED) << "the picture is never hit";
    // Seven nexts by key (right to next, then confirm).
    gvm_input_event down = pen(GVM_INPUT_PEN_DOWN, *gvm_hmi_button(4));
    input(&down);
    for (int p = 2; p <= 8; ++p) {
        EXPECT_EQ(key(input, 0), id);
        gvm_hmi_illustrated_draw<GVM_SCREEN_GESTURE_GUIDE>(nullptr);
        EXPECT_EQ(gvm_hmi_illustrated_view(id).page, p);
    }
    v = gvm_hmi_illustrated_view(id);
    // Pages 1 and 8 show 2607 and 2614, one picture number per page, whereas the caption's entry
    // jumps from 2616 to 193 and cannot be computed from the page.
    EXPECT_EQ(v.picture, 2614);
    EXPECT_EQ(gvm_hmi_button(5)->images[0], entry(193));
    EXPECT_EQ(gvm_hmi_button(4)->state, GVM_BUTTON_DISABLED) << "next";
    // Next is disabled on the last page, so the selection moves to a button that still works, and
    // confirm then goes back to page 7.
    EXPECT_EQ(v.selected, 3) << "the selection moved to previous";
    EXPECT_EQ(key(input, 0), id);
    EXPECT_EQ(gvm_hmi_illustrated_view(id).page, 7);
    EXPECT_EQ(key(input, 1), GVM_SCREEN_DEMO_HUB) << "key 1 is back";
}

TEST_F(DemoScreens, TopicIndexCountsPerTableAndTopicPages) {
    const int32_t index = GVM_SCREEN_HELP_TOPICS, page = GVM_SCREEN_HELP_TOPIC_PAGE;
    const auto shown = [] {
        int n = 0;
        // enabled is 0 or 1, so the sum is the number of topics on the current page of the index.
        for (int b = 4; b < 12; ++b) n += gvm_hmi_button(b)->enabled;
        return n;
    };
    struct size_row {
        int w, h;
        bool portrait;
        int first, second;
    };
    // Both displays show eight topics in two pages, split 4 + 4 on the wide one and 6 + 2 on the
    // tall one. The counts come from the layout table, so sizes and table are put again for each
    // row.
    for (const size_row r : {size_row{800, 480, false, 4, 4}, size_row{240, 400, true, 6, 2}}) {
        put_demo_sizes(r.w, r.h, r.portrait);
        gvm_hmi_illustrated_enter_from<GVM_SCREEN_HELP_TOPICS>(k_caller, 0);
        gvm_hmi_illustrated_draw<GVM_SCREEN_HELP_TOPICS>(nullptr);
        EXPECT_EQ(shown(), r.first) << r.w << "x" << r.h;
        EXPECT_EQ(tap(gvm_hmi_illustrated_input<GVM_SCREEN_HELP_TOPICS>, 3), index);
        gvm_hmi_illustrated_draw<GVM_SCREEN_HELP_TOPICS>(nullptr);
        EXPECT_EQ(shown(), r.second) << r.w << "x" << r.h;
    }
    // The checks below expect the wide layout, which the last row has replaced.
    put_demo_sizes(800, 480, false);
    // Topic 1 has two pages; topics 2 to 8 one with both arrows disabled.
    for (int t = 1; t <= 8; ++t) {
        gvm_hmi_illustrated_enter_from<GVM_SCREEN_HELP_TOPIC_PAGE>(index, t);
        gvm_hmi_illustrated_draw<GVM_SCREEN_HELP_TOPIC_PAGE>(nullptr);
        const gvm_illustrated_view v = gvm_hmi_illustrated_view(page);
        EXPECT_EQ(gvm_hmi_button(2)->state, GVM_BUTTON_DISABLED) << t;
        // Compares two truths in one line: next is disabled exactly when the topic is not 1.
        EXPECT_EQ(gvm_hmi_button(3)->state == GVM_BUTTON_DISABLED, t != 1) << t;
        // Indexed by topic number, so slot 0 is only a filler.
        const int pictures[9] = {0, 2457, 2459, 2461, 2462, 2463, 2464, 2465, 2466};
        EXPECT_EQ(v.picture, pictures[t]) << t;
    }
    // Back from a topic resumes the index on its page.
    gvm_hmi_set_current_screen(index);
    gvm_hmi_illustrated_enter_from<GVM_SCREEN_HELP_TOPICS>(k_caller, 0);
    gvm_hmi_illustrated_draw<GVM_SCREEN_HELP_TOPICS>(nullptr);
    tap(gvm_hmi_illustrated_input<GVM_SCREEN_HELP_TOPICS>, 3);
    gvm_hmi_illustrated_draw<GVM_SCREEN_HELP_TOPICS>(nullptr);
    // The second page starts after the four topics of the first, and its button 9 opens topic 6.
    EXPECT_EQ(tap(gvm_hmi_illustrated_input<GVM_SCREEN_HELP_TOPICS>, 9), page);
    EXPECT_EQ(gvm_hmi_illustrated_view(page).param, 6);
    // The tap only yields the topic page's id and no screen loop runs here, so the test makes that
    // page current itself before sending it input.
    gvm_hmi_set_current_screen(page);
    EXPECT_EQ(tap(gvm_hmi_illustrated_input<GVM_SCREEN_HELP_TOPIC_PAGE>, 1), index);
    // The index was left on page 2 and must come back there, not on page 1 as after a fresh enter.
    EXPECT_EQ(gvm_hmi_illustrated_view(index).page, 2);
}

TEST_F(DemoScreens, PenUpAfterAPenDownOnNothingDoesNothing) {
    const int32_t id = GVM_SCREEN_HELP_SEQUENCE;
    const auto input = gvm_hmi_illustrated_input<GVM_SCREEN_HELP_SEQUENCE>;
    gvm_hmi_illustrated_enter_from<GVM_SCREEN_HELP_SEQUENCE>(k_caller, 0);
    gvm_hmi_illustrated_draw<GVM_SCREEN_HELP_SEQUENCE>(nullptr);
    const gvm_button back = *gvm_hmi_button(1);
    // The bottom right corner of the 800 x 480 screen, which lies off the buttons. The pen-up is
    // then sent to the middle of back.
    gvm_input_event down = pen_at(GVM_INPUT_PEN_DOWN, 799, 479);
    gvm_input_event up = pen(GVM_INPUT_PEN_UP, back);
    EXPECT_EQ(input(&down), id);
    EXPECT_EQ(input(&up), id) << "no back without a pen-down on it";
    EXPECT_EQ(gvm_hmi_illustrated_view(id).selected, 1);
    // A missed pen-down must not block what follows: a full tap on next still turns to page 2.
    EXPECT_EQ(tap(input, 3), id);
    EXPECT_EQ(gvm_hmi_illustrated_view(id).page, 2);
    EXPECT_EQ(gvm_hmi_illustrated_view(id).picture, 2423);
}

}  // namespace
