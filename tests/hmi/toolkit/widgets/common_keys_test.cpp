// The common key commands with recording hooks: what each key asks of the
// screens above the toolkit, with which caller, and what it returns.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/common_keys.h"

namespace {

// Presses single keys through gvm_hmi_handle_common_key and compares the returned screen, the hook
// calls and the changed settings with expected values. The fixture puts its own hooks, settings
// and app context into the toolkit's globals for the length of a test, then restores what it
// found. Each recording hook appends a line of text to `calls`, reached through g_keys, so one
// string comparison covers which hooks ran, in what order and with which arguments. `hold` and
// `zoom_mode` go the other way: the test sets them and the hooks report them to the key handler.
struct key_calls {
    std::vector<std::string> calls;
    int hold = 0;
    int zoom_mode = 0;
};
// The hook lambdas capture nothing, so they find the running test's recorder here. It is set only
// between SetUp and TearDown; a recording hook run outside that span would dereference null.
key_calls* g_keys = nullptr;

void note_call(const std::string& s) { g_keys->calls.push_back(s); }
std::string pair_text(const char* name, int a, int b) {
    return std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}

// Empty because only its address counts: the pan hook compares it to show that the caller's redraw
// callback is passed on.
void recording_redraw() {}

gvm_common_key_hooks recording_hooks() {
    gvm_common_key_hooks h;
    h.main_menu_enter_from = [](int32_t c, int32_t p) { note_call(pair_text("main_menu", c, p)); };
    h.settings_menu_enter_from = [](int32_t c, int32_t p) { note_call(pair_text("settings_menu", c, p)); };
    h.name_search_enter_from = [](int32_t c, int32_t p) { note_call(pair_text("name_search", c, p)); };
    h.close_search_data = [](int mask) { note_call("close_search_data(" + std::to_string(mask) + ")"); };
    h.return_to_map = [](int32_t s) {
        note_call("return_to_map(" + std::to_string(s) + ")");
        return GVM_SCREEN_MAIN_MAP;
    };
    h.map_pan_loop = [](int32_t* x, int32_t* y, int d, gvm_redraw_callback redraw) {
        const gvm_settings* s = gvm_hmi_get_settings();
        // Compares addresses, not values: a pan given copies of the map centre would be logged as
        // ",?", since it could not move the real one.
        const bool centre = s && x == &gvm_hmi_get_settings()->map_centre_x && y == &s->map_centre_y;
        note_call("pan(" + std::to_string(d) + (centre ? ",centre" : ",?") +
                  (redraw == recording_redraw ? ",redraw)" : ",?)"));
    };
    h.zoom_step_by_key = [](int d) { note_call("zoom_step_by_key(" + std::to_string(d) + ")"); };
    h.step_map_scale = [](int d) {
        note_call("step_map_scale(" + std::to_string(d) + ")");
        return 1;
    };
    h.set_volume_bar_visible = [](int v) { note_call("volume_bar(" + std::to_string(v) + ")"); };
    h.volume_bar_touched = [](int a) { note_call("volume_touched(" + std::to_string(a) + ")"); };
    h.map_browse_hold = [] { return g_keys->hold; };
    h.zoom_key_mode = [] { return g_keys->zoom_mode; };
    return h;
}

class CommonKeys : public testing::Test {
  protected:
    void SetUp() override {
        // The globals are read before anything is replaced, otherwise TearDown would put the
        // test's own values back.
        saved_hooks_ = gvm_hmi_common_key_hooks();
        saved_ctx_ = gvm_hmi_get_app_context();
        saved_screen_ = gvm_hmi_get_current_screen();
        settings_ = std::make_unique<gvm_settings>();
        ctx_ = std::make_unique<gvm_app_context>();
        ctx_->settings = settings_.get();
        gvm_hmi_set_app_context(ctx_.get());
        g_keys = &calls_;
        gvm_hmi_set_common_key_hooks(recording_hooks());
    }
    void TearDown() override {
        gvm_hmi_set_common_key_hooks(saved_hooks_);
        // Must happen while ctx_ and settings_ still exist: the fixture's unique_ptrs free them
        // after TearDown, and the global would be left dangling.
        gvm_hmi_set_app_context(saved_ctx_);
        gvm_hmi_set_current_screen(saved_screen_);
        // Key 59 raises this flag; it is reset to 0 rather than restored, as SetUp does not save
        // it.
        gvm_hmi_set_full_redraw(0);
        g_keys = nullptr;
    }
    // The key pressed on `screen` (current) with parameter `param`.
    int32_t press(int32_t screen, int key, int32_t param = 3) {
        // Clears the log so that calls() shows one press only. `hold` and `zoom_mode` survive,
        // being inputs.
        calls_.calls.clear();
        gvm_hmi_set_current_screen(screen);
        return gvm_hmi_handle_common_key(screen, param, key, recording_redraw);
    }
    std::string calls() const {
        std::string s;
        for (const std::string& c : calls_.calls) s += (s.empty() ? "" : " ") + c;
        return s;
    }
    key_calls calls_;
    gvm_common_key_hooks saved_hooks_;
    gvm_app_context* saved_ctx_ = nullptr;
    int32_t saved_screen_ = GVM_SCREEN_NONE;
    std::unique_ptr<gvm_settings> settings_;
    std::unique_ptr<gvm_app_context> ctx_;
};

TEST_F(CommonKeys, EachKeyAsksTheScreensAbove) {
    struct row {
        int32_t screen;
        int key;
        int hold;
        int zoom_mode;
        int32_t next;
        const char* calls;
    };
    constexpr int32_t map = GVM_SCREEN_MAIN_MAP, browse = GVM_SCREEN_MAP_BROWSE, search = GVM_SCREEN_NAME_SEARCH;
    // Pan keys give the direction key + 239, so key 2 logs pan(241). On the search screen key 10
    // must close the search data before it enters the menu. With hold at 1 the browse screen
    // swallows keys 10, 14 and 54, but key 56 still opens the settings. A zoom mode of 1 or 2
    // sends keys 11 and 12 to step_map_scale. Key 54 on 770300 passes 650100 with parameter 0
    // instead of the pressed 3.
    const row rows[] = {
        {map, 2, 0, 0, map, "pan(241,centre,redraw)"},
        {770300, 9, 0, 0, 770300, "pan(248,centre,redraw)"},
        {map, 7, 1, 0, map, "pan(246,centre,redraw)"},
        {map, 10, 0, 0, 770000, "main_menu(650100,3)"},
        {search, 10, 0, 0, 770000, "close_search_data(5) main_menu(650100,3)"},
        {browse, 10, 1, 0, browse, ""},
        {map, 11, 0, 0, map, "zoom_step_by_key(1)"},
        {map, 12, 0, 0, map, "zoom_step_by_key(0)"},
        {map, 11, 0, 1, map, "step_map_scale(1)"},
        {map, 12, 0, 2, map, "step_map_scale(0)"},
        {770700, 14, 0, 0, map, "return_to_map(770700)"},
        {search, 14, 0, 0, map, "close_search_data(5) return_to_map(770016)"},
        {browse, 14, 1, 0, browse, ""},
        {map, 16, 0, 0, map, "volume_bar(1) volume_touched(1)"},
        {map, 57, 0, 0, map, "volume_bar(1) volume_touched(1)"},
        {map, 17, 0, 0, map, "volume_bar(1) volume_touched(0)"},
        {770300, 58, 0, 0, 770300, "volume_bar(1) volume_touched(0)"},
        {GVM_SCREEN_TRIP_PLANNING, 54, 0, 0, search, "name_search(770400,3)"},
        {GVM_SCREEN_POINT_MAP, 54, 0, 0, search, "name_search(660001,3)"},
        {770300, 54, 0, 0, search, "name_search(650100,0)"},
        {search, 54, 0, 0, search, ""},
        {browse, 54, 1, 0, browse, ""},
        {browse, 56, 0, 0, 770700, "settings_menu(650500,3)"},
        {browse, 56, 1, 0, 770700, "settings_menu(650500,3)"},
        {map, 56, 0, 0, 770700, "settings_menu(770000,0)"},
        {search, 56, 0, 0, 770700, "close_search_data(5) settings_menu(770000,0)"},
        {map, 13, 0, 0, map, ""},
        {map, 1, 0, 0, map, ""},
        {map, 60, 0, 0, map, ""},
    };
    for (const row& r : rows) {
        // Set before the press, because the hooks read both during the call.
        calls_.hold = r.hold;
        calls_.zoom_mode = r.zoom_mode;
        EXPECT_EQ(press(r.screen, r.key), r.next) << r.screen << " key " << r.key;
        EXPECT_EQ(calls(), r.calls) << r.screen << " key " << r.key;
    }
}

TEST_F(CommonKeys, ViewModeCyclesOnMapScreensWithTheScalesOfTheMode) {
    settings_->view_mode = GVM_VIEW_MODE_3D;
    // Starting from 0 shows that the 13 levels expected later were filled in by the key.
    ctx_->scale_level_count = 0;
    EXPECT_EQ(press(770300, 55), 770300);
    EXPECT_EQ(settings_->view_mode, GVM_VIEW_MODE_3D) << "not a map screen: nothing changes";
    EXPECT_EQ(ctx_->scale_level_count, 0);

    // The mode starts at 3D, so the first press already wraps to north-up; the repeated last entry
    // checks the wrap a second time.
    const uint16_t modes[] = {GVM_VIEW_MODE_NORTH_UP, GVM_VIEW_MODE_HEADING_UP, GVM_VIEW_MODE_3D,
                              GVM_VIEW_MODE_NORTH_UP};
    for (uint16_t want : modes) {
        EXPECT_EQ(press(GVM_SCREEN_MAIN_MAP, 55), GVM_SCREEN_MAIN_MAP);
        EXPECT_EQ(settings_->view_mode, want);
        EXPECT_EQ(ctx_->scale_level_count, 13);
        const uint32_t* scales = want == GVM_VIEW_MODE_3D ? GVM_MAP_SCALES_PERSPECTIVE : GVM_MAP_SCALES_FLAT;
        for (int i = 0; i < 13; ++i) EXPECT_EQ(ctx_->scale_table[i], scales[i]) << "mode " << want << " level " << i;
    }
    // The loop ends in north-up, so these literals pin both ends of the flat table, which
    // comparing against the constant alone would not do.
    EXPECT_EQ(ctx_->scale_table[0], 2500u);
    EXPECT_EQ(ctx_->scale_table[12], 102400000u);
}

TEST_F(CommonKeys, DayAndNightFlipWithAFullRedraw) {
    // Cleared first, so the 1 read below can only come from the key.
    gvm_hmi_set_full_redraw(0);
    settings_->night_mode = 0;
    EXPECT_EQ(press(770300, 59), 770300);
    EXPECT_EQ(settings_->night_mode, 1);
    EXPECT_EQ(gvm_hmi_is_full_redraw(), 1);
    press(770300, 59);
    EXPECT_EQ(settings_->night_mode, 0);
}

TEST_F(CommonKeys, WithoutHooksTheScreenStays) {
    gvm_hmi_set_common_key_hooks({});
    // Keys 2, 11, 12, 16 and 17 normally go through hooks and must cope with none. Key 55 has no
    // effect on this screen, and key 59 flips the night mode without leaving it.
    for (int key : {2, 11, 12, 16, 17, 55, 59}) EXPECT_EQ(press(770300, key), 770300) << key;
    // The enter hook returns nothing, so the next screen is the handler's own answer and stays the
    // same without the hook.
    EXPECT_EQ(press(770300, 10), GVM_SCREEN_MAIN_MENU);
}

}  // namespace
