// The list control over the shared button array: layout rectangles, states,
// paging, button and key input, the bar's hit codes, the drawing of track,
// thumb and row texts on a real surface, and the press-and-hold loops of
// both bars driven by timed input on the headless clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "platform/platform.h"
#include "widget_surfaces.h"

using namespace widget_test;

namespace {

// A style of our own: arrows 30 x 30, rows 270 x 52, a 30-pixel bar.
gvm_list_geometry list_fixture_style() {
    gvm_list_geometry g{};
    g.arrow_width = 30;
    g.arrow_height = 30;
    for (uint32_t i = 0; i < 4; ++i) {
        g.up_images[i] = 0x100 + i;
        g.down_images[i] = 0x200 + i;
    }
    for (uint32_t i = 0; i < 3; ++i) {
        g.row_images[i] = 0x300 + i;
        g.marked_images[i] = 0x400 + i;
    }
    g.row_width = 270;
    g.row_height = 52;
    g.track_colour = 0x00C08040;
    g.track_width = 30;
    g.thumb_colour = 0x002040E0;
    g.thumb_width = 20;
    g.text_colour = 0x00FFFFFF;
    g.text_size = 1;
    return g;
}

struct rect16 {
    int l, t, r, b;
};
rect16 rect_of(int i) {
    const gvm_button* b = gvm_hmi_button(i);
    return {b->left, b->top, b->right, b->bottom};
}
int state_of(int i) { return gvm_hmi_button(i)->state; }

// A list of 5 rows at (0, 0), 300 x 260, laid out from button 4: the track
// is 200 pixels long (the down arrow at y 230).
struct list_case {
    gvm_list_geometry style = list_fixture_style();
    gvm_list list{};
    int b = 4;
    void make(int rows = 5, int count = 40, int height = 260) {
        gvm_hmi_list_build_styles();
        ASSERT_EQ(gvm_hmi_list_create_styled(&list, 0, 0, 300, height, 0, rows, &style), 0);
        EXPECT_EQ(gvm_hmi_list_layout(&list, b), b + rows + 2);
        gvm_hmi_list_set_count(&list, count);
    }
};

class ListControl : public testing::Test {
  protected:
    void SetUp() override {
        gvm_hmi_clear_buttons();
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    }
    void TearDown() override {
        gvm_hmi_clear_buttons();
        gvm_hmi_config() = gvm_config{};
    }
    list_case c;
};

TEST_F(ListControl, LayoutPlacesArrowsAndSpreadRows) {
    struct row {
        int rows, visible, span, side, up_off, down_off, height;
        rect16 up, down, row0, row_last;  // row_last: the last laid-out row
    };
    const row k_cases[] = {
        // Five rows spread over 300: 40 pixels spare, 10 between rows.
        {5, 5, 0, 0, 0, 0, 300, {270, 0, 299, 29}, {270, 270, 299, 299}, {0, 0, 269, 51}, {0, 248, 269, 299}},
        // Arrows on the left, rows on the right; offsets move the arrows.
        {5, 5, 0, 1, 4, -3, 300, {0, 4, 29, 33}, {0, 267, 29, 296}, {30, 0, 299, 51}, {30, 248, 299, 299}},
        // One row per page stands at the top.
        {1, 1, 0, 0, 0, 0, 300, {270, 0, 299, 29}, {270, 22, 299, 51}, {0, 0, 269, 51}, {0, 0, 269, 51}},
        // Three of five rows visible, spread over a row span of 176: 10
        // pixels between them (the hidden rows too); the down arrow follows
        // the third row.
        {5, 3, 176, 0, 0, 0, 300, {270, 0, 299, 29}, {270, 146, 299, 175}, {0, 0, 269, 51}, {0, 248, 269, 299}},
        // No row visible: the down arrow lines up with the first row.
        {5, 0, 0, 0, 0, 0, 260, {270, 0, 299, 29}, {270, 22, 299, 51}, {0, 0, 269, 51}, {0, 208, 269, 259}},
    };
    for (const row& k : k_cases) {
        SCOPED_TRACE(testing::Message() << "rows " << k.rows << " visible " << k.visible << " span " << k.span);
        gvm_hmi_clear_buttons();
        gvm_list l{};
        ASSERT_EQ(gvm_hmi_list_create_styled(&l, 0, 0, 300, k.height, k.side, k.rows, &c.style), 0);
        gvm_hmi_list_set_offsets(&l, 0, k.up_off, k.down_off);
        gvm_hmi_list_layout(&l, c.b);
        if (k.visible != k.rows) {
            EXPECT_EQ(gvm_hmi_list_set_rows(&l, k.visible, k.span), 1);
        }
        gvm_hmi_list_set_count(&l, 40);
        const rect16 got[4] = {rect_of(c.b), rect_of(c.b + 1), rect_of(c.b + 2), rect_of(c.b + 1 + k.rows)};
        const rect16 want[4] = {k.up, k.down, k.row0, k.row_last};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i].l, want[i].l) << i;
            EXPECT_EQ(got[i].t, want[i].t) << i;
            EXPECT_EQ(got[i].r, want[i].r) << i;
            EXPECT_EQ(got[i].b, want[i].b) << i;
        }
        for (int r = 0; r < k.rows; ++r) {
            const gvm_button* b = gvm_hmi_button(c.b + 2 + r);
            EXPECT_EQ(b->enabled, r < k.visible ? 1 : 0) << r;
            EXPECT_EQ(b->always_redraw, 1);
            EXPECT_EQ(b->images[0], c.style.row_images[0]);
        }
        EXPECT_EQ(gvm_hmi_button(c.b)->enabled, k.visible != 0 ? 1 : 0);
        EXPECT_EQ(gvm_hmi_button(c.b)->always_redraw, 1);
        EXPECT_EQ(gvm_hmi_button(c.b + 1)->images[0], c.style.down_images[0]);
    }
}

TEST_F(ListControl, CreationIsRefusedWithoutRowsOnceStylesExist) {
    gvm_hmi_list_build_styles();
    gvm_list l{};
    l.x = 77;
    EXPECT_EQ(gvm_hmi_list_create(&l, 0, 0, 100, 100, 0, 0), -1);
    EXPECT_EQ(l.rows_per_page, -1);
    EXPECT_EQ(l.x, 77) << "nothing else changes";
    EXPECT_EQ(gvm_hmi_list_create(&l, 1, 2, 100, 100, 0, 4), 0);
    EXPECT_EQ(l.geometry, gvm_hmi_list_default_style());
    EXPECT_EQ(l.visible_rows, 4);
    EXPECT_EQ(l.text_align, 3);
    EXPECT_EQ(gvm_hmi_list_set_rows(&l, 4, 0), 0) << "not below rows per page";
}

// The cases of paging, scrolling and input on one list of 5 rows.
TEST_F(ListControl, PagingScrollingAndInput) {
    c.make(5, 25);
    const int b = c.b;
    // Down at the last page does nothing but disable itself; up shows 15-19.
    c.list.first_visible = 20;
    gvm_hmi_list_update_states(&c.list);
    EXPECT_EQ(gvm_hmi_list_handle_button(&c.list, b + 1), 0);
    EXPECT_EQ(c.list.first_visible, 20);
    EXPECT_EQ(state_of(b + 1), GVM_BUTTON_DISABLED);
    EXPECT_EQ(gvm_hmi_list_handle_button(&c.list, b), 1);
    EXPECT_EQ(c.list.first_visible, 15);
    EXPECT_EQ(state_of(b + 1), GVM_BUTTON_NORMAL);
    // Scrolling to an item shows its page; 0 and items past the end do not.
    EXPECT_EQ(gvm_hmi_list_scroll_to_item(&c.list, 12), 1);
    EXPECT_EQ(c.list.first_visible, 10);
    EXPECT_EQ(gvm_hmi_list_scroll_to_item(&c.list, 0), 0);
    EXPECT_EQ(gvm_hmi_list_scroll_to_item_entry(&c.list, 25), 0);
    EXPECT_EQ(c.list.first_visible, 10);
    // Key 3 on the last visible row moves one item; the focus stays.
    int16_t focus = static_cast<int16_t>(b + 6);
    EXPECT_EQ(gvm_hmi_list_key_scroll(&c.list, &focus, 3, nullptr), 1);
    EXPECT_EQ(c.list.first_visible, 11);
    EXPECT_EQ(focus, b + 6);
    EXPECT_EQ(gvm_hmi_list_key_scroll(&c.list, &focus, 2, nullptr), 0) << "not on the first row";
    focus = static_cast<int16_t>(b + 2);
    EXPECT_EQ(gvm_hmi_list_key_scroll(&c.list, &focus, 2, nullptr), 1);
    EXPECT_EQ(c.list.first_visible, 10);
    // Rows past the count are disabled; set_top clamps.
    c.list.first_visible = 23;
    gvm_hmi_list_update_states(&c.list);
    EXPECT_EQ(state_of(b + 3), GVM_BUTTON_NORMAL);
    EXPECT_EQ(state_of(b + 4), GVM_BUTTON_DISABLED);
    gvm_hmi_list_set_top(&c.list, 99);
    EXPECT_EQ(c.list.first_visible, 24);
    gvm_hmi_list_set_top(&c.list, -5);
    EXPECT_EQ(c.list.first_visible, -1);
}

int32_t g_row_answer = 0;
int g_row_item = -1;
int32_t answer_row(int32_t item) {
    g_row_item = item;
    return g_row_answer;
}

TEST_F(ListControl, ARowPressKeepsStatesWhenItLeavesTheScreen) {
    c.make(5, 25);
    gvm_hmi_set_current_screen(770400);
    gvm_hmi_list_set_callbacks(&c.list, nullptr, answer_row, nullptr);
    c.list.first_visible = 5;
    for (const int32_t answer : {680100, 0, 770400}) {
        SCOPED_TRACE(answer);
        g_row_answer = answer;
        gvm_hmi_button(c.b + 3)->state = GVM_BUTTON_PRESSED;
        EXPECT_EQ(gvm_hmi_list_handle_button(&c.list, c.b + 3), 1);
        EXPECT_EQ(g_row_item, 6);
        EXPECT_EQ(c.list.last_pressed, static_cast<uint32_t>(answer));
        EXPECT_EQ(state_of(c.b + 3), answer == 680100 ? GVM_BUTTON_PRESSED : GVM_BUTTON_NORMAL);
    }
    EXPECT_EQ(gvm_hmi_list_handle_button(&c.list, c.b - 1), 0);
    EXPECT_EQ(c.list.last_pressed, 0u) << "any other button clears the answer";
    c.list.first_visible = 23;
    EXPECT_EQ(gvm_hmi_list_handle_button(&c.list, c.b + 4), 0) << "row 2 shows no item";
}

TEST_F(ListControl, SingleEventModePagesNothing) {
    c.make(5, 25);
    gvm_hmi_config().pen_down_is_tap = 1;
    gvm_hmi_button(c.b + 2)->state = GVM_BUTTON_FOCUSED;
    EXPECT_EQ(gvm_hmi_list_handle_button(&c.list, c.b + 1), 1);
    EXPECT_EQ(c.list.first_visible, 0);
    EXPECT_EQ(state_of(c.b + 2), GVM_BUTTON_NORMAL) << "the states are reworked";
    gvm_hmi_config().pen_down_is_tap = 0;
    EXPECT_EQ(gvm_hmi_list_handle_button(&c.list, c.b + 1), 1);
    EXPECT_EQ(c.list.first_visible, 5);
}

TEST_F(ListControl, ThumbOfALongListKeepsItsMinimumAtTheLastPage) {
    // A track of 100 pixels: five rows of 26 over 160, down arrow at 130.
    c.style.row_height = 26;
    c.make(5, 1000, 160);
    gvm_list_bar bar = gvm_hmi_list_bar(&c.list);
    ASSERT_EQ(bar.track_length, 100);
    EXPECT_EQ(bar.thumb_length, 6);
    EXPECT_EQ(bar.thumb_top, 30);
    c.list.first_visible = 995;
    bar = gvm_hmi_list_bar(&c.list);
    EXPECT_EQ(bar.thumb_bottom, gvm_hmi_button(c.b + 1)->top);
    EXPECT_EQ(bar.thumb_top, bar.thumb_bottom - 6);
}

TEST_F(ListControl, HitCodesOfTheListsBar) {
    c.make(5, 40);
    c.list.first_visible = 10;  // thumb 25 long from 30 + 50 = 80
    gvm_hmi_list_update_states(&c.list);
    const gvm_list_bar bar = gvm_hmi_list_bar(&c.list);
    ASSERT_EQ(bar.track_x, 270);
    ASSERT_EQ(bar.thumb_top, 80);
    ASSERT_EQ(bar.thumb_length, 25);
    struct at {
        int x, y, code;
    };
    const at k_hits[] = {{270, 100, -1}, {300, 100, -1}, {285, 0, -1},  {285, 260, -1}, {285, 50, 1},
                         {285, 110, 2},  {285, 10, 3},   {285, 250, 4}, {285, 90, 5},   {285, 80, 0}};
    for (const at& h : k_hits) {
        const gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>(h.x), static_cast<int16_t>(h.y)};
        EXPECT_EQ(gvm_hmi_list_scrollbar_hit(&ev, &c.list), h.code) << h.x << "," << h.y;
    }
    gvm_hmi_list_set_count(&c.list, 3);  // both arrows disabled
    const gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, 285, 100};
    EXPECT_EQ(gvm_hmi_list_scrollbar_hit(&ev, &c.list), -2);
}

TEST_F(ListControl, HitCodesOfTheFreeBar) {
    // Bar 10..30 wide, track 50..250, thumb 100..120, arrows 20 high.
    struct at {
        int x, y, top, bottom, code;
    };
    const at k_hits[] = {
        {10, 110, 100, 120, -1},
        {30, 110, 100, 120, -1},
        {20, 110, 100, 120, 0},
        {20, 80, 100, 120, 1},
        {20, 200, 100, 120, 2},
        {20, 40, 100, 120, 3},
        {20, 260, 100, 120, 4},
        {20, 280, 100, 120, -1},
        {20, 100, 100, 120, -1},
        // A thumb of 2 rows grows to 6 below its top; at the track's end it
        // grows upward.
        {20, 104, 100, 101, 0},
        {20, 246, 248, 249, 0},
    };
    for (const at& h : k_hits) {
        const gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>(h.x), static_cast<int16_t>(h.y)};
        EXPECT_EQ(gvm_hmi_scrollbar_hit_test(&ev, 10, 20, 50, 250, h.top, h.bottom, 20), h.code) << h.x << "," << h.y;
    }
}

// ---- drawing on a real surface ------------------------------------------------

class ListDrawing : public WidgetSurfaces {
  protected:
    void SetUp() override {
        WidgetSurfaces::SetUp();
        gvm_hmi_marquee_stop();
    }
    // The marquee measures its first wait from its last start: leave it as
    // a fresh program has it (started at time 0 of a new clock).
    void TearDown() override {
        WidgetSurfaces::TearDown();
        plat_config cfg;
        cfg.backend = "headless";
        ASSERT_EQ(plat_init(&cfg), 0);
        gvm_hmi_marquee_start();
        gvm_hmi_marquee_stop();
        plat_shutdown();
    }
    list_case c;
};

const char16_t* long_row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    // Writes past the 127 units a row takes: the control ends it there.
    const std::u16string t = u"Row " + std::u16string(1, char16_t(u'0' + item % 10)) + u" of a very long name indeed";
    std::fill(buffer, buffer + bytes / 2, u'W');
    std::copy(t.begin(), t.end(), buffer);
    return nullptr;
}
int32_t every_third(int32_t item) { return item % 3 == 0 ? 1 : 0; }

TEST_F(ListDrawing, TrackAndThumbInTheirColours) {
    c.style.row_height = 40;  // rows over 200: down arrow at 170
    c.make(5, 40, 200);
    c.list.first_visible = 20;
    gvm_hmi_list_set_callbacks(&c.list, nullptr, nullptr, every_third);
    gvm_hmi_list_draw(&c.list);
    const gvm_list_bar bar = gvm_hmi_list_bar(&c.list);
    ASSERT_EQ(bar.track_top, 30);
    ASSERT_EQ(bar.track_bottom, 169);
    // Track: filled inside, its outline at half brightness.
    const uint16_t track = c565(c.style.track_colour), edge = c565((c.style.track_colour >> 1) & 0x7F7F7F);
    EXPECT_EQ(px(bar.track_x + 2, bar.track_top + 3), track);
    EXPECT_EQ(px(bar.track_x, bar.track_top + 3), edge);
    // Thumb: 20 wide centred in the track, 140 x 5 / 40 = 17 long from 100.
    const uint16_t thumb = c565(c.style.thumb_colour);
    EXPECT_EQ(bar.thumb_x, 275);
    EXPECT_EQ(bar.thumb_top, 100);
    EXPECT_EQ(count(thumb, 276, 101, 293, 115), 18 * 15);
    EXPECT_EQ(px(bar.thumb_x + 5, 98), track);
    // Marked rows (items 21 and 24) take the marked images.
    EXPECT_EQ(gvm_hmi_button(c.b + 3)->images[0], c.style.marked_images[0]);
    EXPECT_EQ(gvm_hmi_button(c.b + 3)->images[2], c.style.marked_images[1]);
    EXPECT_EQ(gvm_hmi_button(c.b + 2)->images[0], c.style.row_images[0]);
    EXPECT_EQ(gvm_hmi_button(c.b + 6)->images[0], c.style.marked_images[0]);
    EXPECT_EQ(gvm_hmi_button(c.b + 5)->images[0], c.style.row_images[0]);
    // An empty list draws its track and no thumb.
    ground();
    gvm_hmi_list_set_count(&c.list, 0);
    gvm_hmi_list_draw(&c.list);
    EXPECT_EQ(count(thumb, 0, 0, k_w - 1, k_h - 1), 0);
    EXPECT_EQ(px(bar.track_x + 2, 100), track);
}

TEST_F(ListDrawing, FocusedRowScrollsExceptOnTheTrackLists) {
    c.style.row_height = 40;
    c.style.row_width = 120;
    c.make(5, 40, 200);
    gvm_hmi_list_set_callbacks(&c.list, long_row_text, nullptr, nullptr);
    for (const int32_t screen : {770400, 770602, 770603, 770621}) {
        SCOPED_TRACE(screen);
        gvm_hmi_marquee_stop();
        gvm_hmi_set_current_screen(screen);
        gvm_hmi_button(c.b + 3)->state = GVM_BUTTON_FOCUSED;
        ground();
        gvm_hmi_list_draw_texts(&c.list);
        plat_sleep(3500);
        gvm_hmi_list_draw_texts(&c.list);
        EXPECT_EQ(gvm_hmi_marquee_state().started, screen == 770400 ? 1 : 0);
        // Text stays inside its rows: nothing right of the row box.
        EXPECT_EQ(count(c565(c.style.text_colour), 120, 0, 269, k_h - 1), 0);
        EXPECT_GT(count(c565(c.style.text_colour), 0, 0, 119, 39), 0);
    }
}

// ---- the press-and-hold loops on the headless clock ----------------------------

intptr_t hold_proc(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) { return plat_def_window_proc(w, m, wp, lp); }

std::vector<std::pair<uint32_t, int>> g_redraws;  // time, first visible
gvm_list* g_hold_list = nullptr;
int16_t g_free_first = 0;
void note_redraw() { g_redraws.emplace_back(plat_tick_ms(), g_hold_list ? g_hold_list->first_visible : g_free_first); }

class ListHold : public ListControl {
  protected:
    void TearDown() override {
        if (started_) plat_shutdown();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        g_hold_list = nullptr;
        ListControl::TearDown();
    }
    // A headless run whose input is `script` (times from the press at 0).
    void start(const std::string& script) {
        auto* info = testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() / ("gvm-list-test-" + std::to_string(::getpid())) / info->name();
        std::filesystem::create_directories(root_ / "run");
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
        std::ofstream(root_ / "input.txt") << script << "600000 quit\n";
        plat_config cfg;
        cfg.backend = "headless";
        cfg.width = 320;
        cfg.height = 240;
        cfg.data_dir = root_.string();
        cfg.runtime_dir = (root_ / "run").string();
        cfg.script = (root_ / "input.txt").string();
        ASSERT_EQ(plat_init(&cfg), 0);
        started_ = true;
        ASSERT_NE(plat_create_window("L", "L", &hold_proc), nullptr);
        g_redraws.clear();
        g_hold_list = &c.list;
    }
    void hold_at(int x, int y, int16_t* focus = nullptr) {
        const gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>(x), static_cast<int16_t>(y)};
        gvm_button_list all{GVM_BUTTON_COUNT, gvm_hmi_button(0)};
        gvm_hmi_list_track_scrollbar(focus, &ev, &all, &c.list, note_redraw);
    }
    std::filesystem::path root_;
    bool started_ = false;
};

TEST_F(ListHold, HoldingTheTrackPagesEvery300msAfterTheDelay) {
    start("1550 up 285 220\n");
    c.make(5, 40);
    int16_t focus = static_cast<int16_t>(c.b + 3);
    gvm_hmi_button(c.b + 3)->state = GVM_BUTTON_FOCUSED;
    hold_at(285, 220, &focus);
    EXPECT_EQ(focus, -1) << "the row lost the focus to the bar";
    EXPECT_EQ(state_of(c.b + 3), GVM_BUTTON_NORMAL);
    const std::vector<std::pair<uint32_t, int>> want = {{600, 5}, {900, 10}, {1200, 15}, {1500, 20}};
    EXPECT_EQ(g_redraws, want);
    EXPECT_GE(plat_tick_ms(), 1550u);
    EXPECT_LT(plat_tick_ms(), 1900u);
}

TEST_F(ListHold, TheDelayComesFromTheConfiguration) {
    start("+2000 up 285 220\n");
    c.make(5, 100);
    gvm_hmi_config().pan_interval = 1000;
    hold_at(285, 220);
    ASSERT_FALSE(g_redraws.empty());
    EXPECT_EQ(g_redraws.front().first, 1400u);
}

TEST_F(ListHold, ATapPagesOnceAndATappedArrowTakesTheFocus) {
    start("100 up 285 220\n400 up 285 250\n");
    c.make(5, 40);
    hold_at(285, 220);
    EXPECT_EQ(c.list.first_visible, 5);
    ASSERT_EQ(g_redraws.size(), 1u);
    hold_at(285, 250);  // on the down arrow
    EXPECT_EQ(c.list.first_visible, 10);
    EXPECT_EQ(state_of(c.b + 1), GVM_BUTTON_FOCUSED);
}

TEST_F(ListHold, DraggingTheThumbOverTheTrackEndsAtTheLastPage) {
    start("700 move 285 240\n900 up 285 240\n");
    c.make(5, 40);
    hold_at(285, 40);  // on the thumb
    EXPECT_EQ(c.list.first_visible, 35);
    ASSERT_EQ(g_redraws.size(), 1u) << "a drag pages only at the release";
    EXPECT_EQ(state_of(c.b + 1), GVM_BUTTON_DISABLED);
    EXPECT_EQ(state_of(c.b), GVM_BUTTON_NORMAL);
}

TEST_F(ListHold, ThumbDragWithoutATrackMovesNothing) {
    // Down arrow pulled up onto the up arrow: the track has no length.
    start("900 up 285 80\n");
    c.make(5, 40);
    gvm_hmi_list_set_offsets(&c.list, 0, 0, -200);
    gvm_hmi_list_layout(&c.list, c.b);
    const gvm_list_bar bar = gvm_hmi_list_bar(&c.list);
    ASSERT_EQ(bar.track_length, 0);
    // The thumb (6 rows above the down arrow) over the disabled up arrow.
    const gvm_input_event on_thumb{GVM_INPUT_PEN_DOWN, 0, 285, static_cast<int16_t>(bar.thumb_top + 3)};
    ASSERT_EQ(gvm_hmi_list_scrollbar_hit(&on_thumb, &c.list), 5);
    hold_at(285, bar.thumb_top + 3);
    EXPECT_EQ(c.list.first_visible, 0);
}

TEST_F(ListHold, TheLoopEndsWhenTheProgramIsAskedToQuit) {
    start("2000 quit\n");
    c.make(5, 400);
    hold_at(285, 220);
    EXPECT_GE(plat_tick_ms(), 2000u);
    EXPECT_LT(plat_tick_ms(), 2400u);
    plat_msg m{};
    EXPECT_TRUE(plat_peek_message(&m, PLAT_WM_CLOSE, PLAT_WM_CLOSE, false)) << "the close is left for the loop";
}

TEST_F(ListHold, TheFreeBarPagesByItsStepAndTellsArrowUse) {
    g_hold_list = nullptr;
    // Bar 10..30, track 50..250, 100 items, 10 a page; thumb from the screen.
    int32_t top = 50, bottom = 70;
    struct step {
        std::string script;
        int x, y, first_before, first_after, used;
    };
    const step k_steps[] = {
        {"100 up 20 200\n", 20, 200, 0, 10, 0},                  // tap below the thumb
        {"100 up 20 40\n", 20, 40, 10, 0, 1},                    // tap the up arrow
        {"1000 up 20 260\n", 20, 260, 0, 20, 1},                 // hold the down arrow: 600, 900
        {"700 move 20 250\n900 up 20 250\n", 20, 60, 0, 90, 0},  // drag the thumb 190 pixels
        {"700 move 20 61\n900 up 20 61\n", 20, 60, 30, 30, 0},   // a drag of one pixel: no item
    };
    for (const step& s : k_steps) {
        SCOPED_TRACE(s.script);
        if (started_) plat_shutdown();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        start(s.script);
        g_hold_list = nullptr;
        g_free_first = static_cast<int16_t>(s.first_before);
        const gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>(s.x), static_cast<int16_t>(s.y)};
        EXPECT_EQ(gvm_hmi_track_scrollbar(nullptr, 0, &ev, 10, 20, 50, 250, &top, &bottom, 20, 10, 100, &g_free_first,
                                          note_redraw),
                  s.used);
        EXPECT_EQ(g_free_first, s.first_after);
    }
    // A track without length: a drag moves nothing.
    if (started_) plat_shutdown();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    start("700 move 20 90\n900 up 20 90\n");
    g_hold_list = nullptr;
    g_free_first = 30;
    int32_t t = 50, bb = 50;
    const gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, 20, 47};
    EXPECT_EQ(
        gvm_hmi_track_scrollbar(nullptr, 0, &ev, 10, 20, 50, 50, &t, &bb, 20, 10, 100, &g_free_first, note_redraw), 0);
    EXPECT_EQ(g_free_first, 30);
}

}  // namespace
