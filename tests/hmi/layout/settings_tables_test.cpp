// The settings, GPS, about and start-up screens' groups on the portrait and
// small landscape tables: the cases of their tables over fixture skins,
// configuration field 87 on 480x234, and the places a screen read from
// another display's run before (the reminder, the resume question, the
// position-code line, the orientation page on 480x234, page 2 of the
// sound settings on 240x400), which now lie on the screen after a cold
// start with the demo kit's skins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "hmi/layout/layout_elements.h"
#include "tests/hmi/layout/layout_test_support.h"

namespace {

constexpr const char* k_st_seven[] = {"240x320", "240x400", "480x640", "320x240", "400x234", "400x240", "480x234"};

// The fixture skin with image entry K (at record offset 8K) set by number.
struct st_skin : layout_test::fixture_skin {
    st_skin& entry(int k, int w, int h) {
        image(8 * k, w, h);
        return *this;
    }
};

struct st_set {
    gvm_layout_set set{};
    gvm_layout_apart apart{};
};

st_set st_run(const char* table, const gvm_layout_input& in) {
    st_set s;
    const gvm_layout_table_info* t = gvm_layout_find_table(table);
    EXPECT_NE(t, nullptr) << table;
    if (t) t->run(in, s.set, s.apart);
    return s;
}

struct st_xy {
    int x, y;
    bool operator==(const st_xy&) const = default;
};
st_xy st(const gvm_layout_xy& p) { return {p.x, p.y}; }
std::ostream& operator<<(std::ostream& o, const st_xy& p) { return o << "(" << p.x << ", " << p.y << ")"; }

}  // namespace

// The tables' cases over a fixture skin.
TEST(SettingsTables, TheTablesCases) {
    st_skin skin;
    skin.entry(1176, 53, 30).entry(1180, 53, 30).entry(1200, 67, 30).entry(1204, 67, 30);
    skin.entry(1858, 40, 30).entry(1861, 40, 30).entry(2081, 200, 30).entry(2085, 200, 30).entry(2089, 200, 30);
    skin.entry(2093, 200, 30).entry(1208, 200, 30).entry(1212, 200, 30).entry(1216, 200, 30).entry(1220, 40, 30);
    skin.entry(1408, 160, 30).entry(1224, 40, 30).entry(2220, 480, 36).entry(1254, 300, 40);
    for (int k : {916, 920, 924, 952, 932, 936, 944, 948, 2044, 956, 2064, 928, 2048, 940, 960, 2484})
        skin.entry(k, 106, 80);
    // 240x320: route settings OK 30 high on the bottom edge; the options on
    // the row bottoms 89, 138, 186, 237, the marks on their labels.
    {
        const auto& r = st_run("240x320", skin.input("240x320")).set.RouteSettingsLayout;
        EXPECT_EQ(r.ok.y, 290);
        EXPECT_EQ(r.ok.y + 30 - 1, 319);
        const int bottoms[] = {89, 138, 186, 237};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(r.option_label[k].y + 30, bottoms[k]) << k;
            EXPECT_EQ(st(r.option_mark[k]), st(r.option_label[k])) << k;
        }
    }
    // 240x320: the display settings' rows rest on 89, 138, 186, 237 and 288;
    // page buttons, OK and cancel at x = 0, 67, 134 and 187 on the bottom edge.
    {
        const auto& d = st_run("240x320", skin.input("240x320")).set.DisplaySettingsLayout;
        EXPECT_EQ(d.clock_text.y + 30, 89);
        EXPECT_EQ(d.day_earlier.y + 30, 138);
        EXPECT_EQ(d.night_time.y + 30, 186);
        EXPECT_EQ(d.day_text.y + 30, 237);
        EXPECT_EQ(d.night_text.y + 30, 288);
        const st_xy bottom[] = {st(d.page_prev), st(d.page_next), st(d.ok), st(d.cancel)};
        const st_xy want[] = {{0, 290}, {67, 290}, {134, 290}, {187, 290}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(bottom[k], want[k]) << k;
        }
    }
    // 320x240: the settings menu's cells at x = 1, 107, 213 resting on 125 and
    // 210; page 1's next-page cell serves page 2's next-page button too.
    {
        const auto& m = st_run("320x240", skin.input("320x240")).set.SettingsMenuLayout;
        const st_xy page1[] = {st(m.home_display), st(m.home_route), st(m.home_sound),
                               st(m.home_dialect), st(m.home_style), st(m.home_page_1_next)};
        const st_xy want[] = {{1, 45}, {107, 45}, {213, 45}, {1, 130}, {107, 130}, {213, 130}};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(page1[k], want[k]) << k;
        }
        const st_xy page2[] = {st(m.home_navigation), st(m.home_search), st(m.home_speed_alert), st(m.home_voice_alert),
                               st(m.home_poi_display)};
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(page2[k], want[k]) << k;
        }
    }
    // The POI list: 6 rows with marks 4 and 5 on 240x400, 4 rows elsewhere.
    for (const char* table : k_st_seven) {
        const auto& p = st_run(table, skin.input(table)).set.PoiDisplayLayout;
        EXPECT_EQ(p.list_rows, std::strcmp(table, "240x400") ? 4 : 6) << table;
        if (!std::strcmp(table, "240x400")) {
            EXPECT_EQ(st(p.row_mark[4]), (st_xy{0, 218}));
            EXPECT_EQ(st(p.row_mark[5]), (st_xy{0, 261}));
        }
    }
}

// Field 87 on 480x234 moves exactly the tops of the sound settings' second
// voice row: 122 with the field 0, the heading's height + 5 otherwise.
TEST(SettingsTables, Field87MovesTheSecondVoiceRowOn480x234) {
    st_skin skin;
    skin.entry(2220, 480, 36).entry(1254, 300, 40).entry(1858, 40, 30);
    gvm_layout_input in = skin.input("480x234");
    const st_set off = st_run("480x234", in);
    in.cfg87 = 1;
    const st_set on = st_run("480x234", in);
    EXPECT_EQ(off.set.SoundSettingsLayout.voice_text[1].y, 122);
    EXPECT_EQ(off.set.SoundSettingsLayout.voice_mark[1].y, 122);
    EXPECT_EQ(on.set.SoundSettingsLayout.voice_text[1].y, 41);
    EXPECT_EQ(on.set.SoundSettingsLayout.voice_mark[1].y, 41);
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    std::vector<std::string> moved;
    for (size_t f = 0; f < count; ++f)
        if (gvm_layout_field_value(off.set, off.apart, f) != gvm_layout_field_value(on.set, on.apart, f))
            moved.push_back(layout_test::field_name(fields[f]));
    EXPECT_EQ(moved,
              (std::vector<std::string>{"SoundSettingsLayout.voice_text[1].y", "SoundSettingsLayout.voice_mark[1].y"}));
    // Every other table reads no field 87.
    for (const char* table : k_st_seven) {
        if (!std::strcmp(table, "480x234")) continue;
        gvm_layout_input i = skin.input(table);
        const st_set a = st_run(table, i);
        i.cfg87 = 1;
        const st_set b = st_run(table, i);
        for (size_t f = 0; f < count; ++f) {
            EXPECT_EQ(gvm_layout_field_value(a.set, a.apart, f), gvm_layout_field_value(b.set, b.apart, f))
                << table << ": " << layout_test::field_name(fields[f]);
        }
    }
}

// The about screen's line places: line i at `top` + the title bar + 15 +
// i times (H - 2 margins - line height - `top` - title bar) / 4.  On
// 240x320 they stand 37 apart from 95, the sixth on the screen; on 240x400
// (whose margins are ours) 50 apart from 95, the sixth above the bottom
// strip; the first five lie on the screen of every table.
TEST(SettingsTables, AboutLinePlaces) {
    struct st_about {
        const char* table;
        int first, step;
        bool above_strip;  // the sixth line ends above the bottom strip
    };
    for (const char* table : k_st_seven) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> record = layout_test::demo_record_of(*t);
        const std::vector<uint32_t> colours(76, 0);
        const st_set s = st_run(table, layout_test::input_over(*t, record, colours));
        const auto& a = s.set.AboutLayout;
        const int bar = s.set.TitleBarLayout.bar_height, H = t->height;
        const int step = (H - 2 * a.bottom_margin - a.line_height - a.top - bar) / 4;
        const int first = a.top + bar + 15;
        for (const st_about& c : {st_about{"240x320", 95, 37, false}, st_about{"240x400", 95, 50, true}})
            if (!std::strcmp(c.table, table)) {
                EXPECT_EQ(first, c.first) << table;
                EXPECT_EQ(step, c.step) << table;
                EXPECT_LE(first + 5 * step + a.line_height,
                          H - (c.above_strip ? s.set.BottomHintLayout.strip_height : 0))
                    << table;
            }
        for (int i = 0; i < 5; ++i) {
            EXPECT_GE(first + i * step, bar) << table << " line " << i;
            EXPECT_LE(first + i * step + a.line_height, H) << table << " line " << i;
            EXPECT_LE(a.line_x[i] + a.line_width, t->width) << table << " line " << i;
        }
    }
}

// What used to misfire after a cold start: a screen whose places no table
// of its display gave read another display's or (0, 0), under the title-bar
// buttons.  With the demo kit's skins on each table, the reminder's
// picture and buttons, the resume question, the position-code line, the
// orientation page and page 2 of the sound settings lie on the screen,
// away from the title-bar buttons, their buttons apart.
TEST(SettingsTables, ScreensWithoutGivenPlacesLieOnTheScreenAfterAColdStart) {
    struct st_case {
        const char* group;
        std::vector<const char*> elements;
        bool buttons_apart;  // besides a label and its mark
    };
    const st_case cases[] = {
        {"ReminderLayout", {"remind_later", "never_remind", "picture"}, false},
        {"PromptOptionsLayout", {"resume_label", "resume_tick", "route_mode_label", "overview_label"}, true},
        {"OrientationLayout",
         {"landscape_label", "portrait_label", "landscape_radio", "portrait_radio", "ok", "back"},
         true},
        {"SoundSettingsLayout",
         {"p2_text[0]", "p2_text[1]", "p2_text[2]", "p2_text[3]", "p2_mark[2]", "p2_mark[3]"},
         true},
    };
    for (const char* table : k_st_seven) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> record = layout_test::demo_record_of(*t);
        const std::vector<uint32_t> colours(76, 0);
        gvm_layout_input in = layout_test::input_over(*t, record, colours);
        const st_set s = st_run(table, in);  // from a set all zero, as at start-up
        const std::vector<gvm_layout_element> es = gvm_layout_elements(*t, s.set, s.apart, in);
        auto find = [&](const std::string& group, const std::string& name) -> const gvm_layout_element* {
            for (const gvm_layout_element& e : es)
                if (e.group == group && e.name == name) return &e;
            return nullptr;
        };
        const gvm_layout_element* title[] = {find("CommonMenuButtonsLayout", "map_button"),
                                             find("CommonMenuButtonsLayout", "back_button")};
        for (const st_case& c : cases) {
            std::vector<const gvm_layout_element*> placed;
            for (const char* name : c.elements) {
                const gvm_layout_element* e = find(c.group, name);
                ASSERT_NE(e, nullptr) << table << " " << c.group << "." << name;
                placed.push_back(e);
                EXPECT_TRUE(gvm_layout_element_on_screen(*e, t->width, t->height))
                    << table << " " << c.group << "." << name << " at (" << e->x << ", " << e->y << ") " << e->w
                    << " x " << e->h;
                for (const gvm_layout_element* b : title) {
                    ASSERT_NE(b, nullptr);
                    const bool apart =
                        e->x + e->w <= b->x || b->x + b->w <= e->x || e->y + e->h <= b->y || b->y + b->h <= e->y;
                    EXPECT_TRUE(apart) << table << " " << c.group << "." << name << " under " << b->name;
                }
            }
            if (!c.buttons_apart) continue;
            std::vector<gvm_layout_element> group;
            for (const gvm_layout_element* e : placed) group.push_back(*e);
            for (const gvm_layout_overlap& o : gvm_layout_overlaps(group)) {
                EXPECT_NE(o.why, nullptr)
                    << table << " " << c.group << ": " << group[o.a].name << " over " << group[o.b].name;
            }
        }
    }
}
