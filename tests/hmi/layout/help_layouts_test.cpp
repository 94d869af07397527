// The help and demonstration screens on the portrait (240x320, 240x400,
// 480x640) and small landscape (320x240, 400x234, 400x240, 480x234)
// tables: the values the tables were given, over fixture skins whose image
// sizes each case chooses; and, with the demo kit's skins on all eleven
// tables, the buttons each of these screens shows together: on the screen
// and apart, with the tiles of the sample-route, simulated-navigation and
// landmark pages (which these tables were not given) in the hub's cells.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hmi/layout/layout.h"
#include "tests/hmi/layout/layout_test_support.h"

namespace {

constexpr const char* k_help_portrait[] = {"240x320", "240x400", "480x640"};
constexpr const char* k_help_small[] = {"320x240", "400x234", "400x240", "480x234"};

struct help_run {
    gvm_layout_set set{};
    gvm_layout_apart apart{};
};

// A fixture skin: image entry K (record offset 8K) set by number.
struct help_skin : layout_test::fixture_skin {
    help_skin& entry(int k, int w, int h) {
        image(8 * k, w, h);
        return *this;
    }
};

help_run help_cold_run(const char* table, const gvm_layout_input& in) {
    help_run r;
    const gvm_layout_table_info* t = gvm_layout_find_table(table);
    EXPECT_NE(t, nullptr) << table;
    if (t) t->run(in, r.set, r.apart);
    return r;
}

std::pair<int, int> help_at(const gvm_layout_xy& p) { return {p.x, p.y}; }

}  // namespace

// The Parts' cases over the fixture skin: the hub's grid (240x320 rows
// resting on 124, 206 and 288 at x = 0 and 120; 240x400 tops 40, 150 and
// 260), the help topic index's pages, hot area 7 of 881103 and the
// illustrated pages' page buttons on the bottom edge.
TEST(HelpLayouts, GivenValuesOverFixtureSkins) {
    for (const auto& [w, h] : {std::pair{120, 80}, std::pair{110, 70}}) {
        help_skin skin;
        skin.entry(2114, w, h).entry(2118, w, h - 4).entry(2186, w, h).entry(2190, w, h).entry(2484, w, h + 2);
        {
            const auto& d = help_cold_run("240x320", skin.input("240x320")).set.DemoHubLayout;
            EXPECT_EQ(help_at(d.guide[0]), std::pair(0, 124 - h));
            EXPECT_EQ(help_at(d.guide[1]), std::pair(120, 124 - (h - 4)));
            // The Part rests guide 3 and 4 by the images of 1 and 2.
            EXPECT_EQ(help_at(d.guide[2]), std::pair(0, 206 - h));
            EXPECT_EQ(help_at(d.guide[3]), std::pair(120, 206 - (h - 4)));
            EXPECT_EQ(help_at(d.placed[0]), std::pair(0, 288 - (h + 2)));
            EXPECT_EQ(help_at(d.placed[1]), std::pair(120, 288 - (h + 2)));
        }
        {
            const auto& d = help_cold_run("240x400", skin.input("240x400")).set.DemoHubLayout;
            const gvm_layout_xy cells[] = {d.guide[0], d.guide[1], d.guide[2], d.guide[3], d.placed[0], d.placed[1]};
            for (int k = 0; k < 6; ++k) EXPECT_EQ(help_at(cells[k]), std::pair(120 * (k % 2), 40 + 110 * (k / 2))) << k;
        }
    }
    help_skin skin;
    skin.entry(2432, 200, 24).entry(1200, 60, 30).entry(1204, 60, 30).entry(1586, 240, 28).entry(1681, 240, 26);
    // 240x400 shows topics 1 to 6 on the index's first page (5 and 6 at
    // 258 and 310) and 7 and 8 at the places of 1 and 2; the other
    // portrait tables show four a page, 5 to 8 where 1 to 4 stand.
    {
        const auto& t = help_cold_run("240x400", skin.input("240x400")).set.HelpTopicIndexLayout;
        EXPECT_EQ(help_at(t.topic[4]), std::pair(0, 258));
        EXPECT_EQ(help_at(t.topic[5]), std::pair(0, 310));
        EXPECT_EQ(help_at(t.topic[6]), help_at(t.topic[0]));
        EXPECT_EQ(help_at(t.topic[7]), help_at(t.topic[1]));
    }
    for (const char* table : {"240x320", "480x640"}) {
        const auto& t = help_cold_run(table, skin.input(table)).set.HelpTopicIndexLayout;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(help_at(t.topic[4 + k]), help_at(t.topic[k])) << table << " " << k;
        EXPECT_LT(t.topic[0].y, t.topic[1].y) << table;
    }
    // Hot area 7 of 881103 (the screen puts its top b1681.h under its y):
    // its y rests on 89 on 240x320 and on 98, 95 and 96 on 320x240, 400x234
    // and 400x240; 480x234 puts it under the title bar and the scope row.
    for (int row : {28, 40}) {
        help_skin k = skin;
        k.entry(1586, 240, row).entry(1477, 60, 40).entry(1596, 80, 30);
        const std::pair<const char*, int> bottoms[] = {
            {"240x320", 89}, {"320x240", 98}, {"400x234", 95}, {"400x240", 96}};
        for (const auto& [table, bottom] : bottoms)
            EXPECT_EQ(help_cold_run(table, k.input(table)).set.ThreeDButtonHelpLayout.hot_area[6].y, bottom - row)
                << table;
        EXPECT_EQ(help_cold_run("480x234", k.input("480x234")).set.ThreeDButtonHelpLayout.hot_area[6].y, 70);
    }
    // The illustrated pages' previous and next buttons stand on the bottom
    // edge of every table of the two families.
    for (const char* const* tables : {k_help_portrait, k_help_small})
        for (size_t i = 0; i < (tables == k_help_portrait ? 3u : 4u); ++i) {
            const char* table = tables[i];
            const help_run r = help_cold_run(table, skin.input(table));
            const int height = r.set.DisplayLayout.height;
            for (const auto* g : {&r.set.IllustratedPagesLayout.page_prev, &r.set.IllustratedPagesLayout.page_next})
                EXPECT_EQ(g->y + 30, height) << table;
            EXPECT_GE(r.set.IllustratedPagesLayout.page_next.x, r.set.IllustratedPagesLayout.page_prev.x + 60) << table;
        }
}

namespace {

// The skin value record of the demo packs a table's display loads.
std::vector<uint8_t> help_demo_record(const gvm_layout_table_info& t) {
    static const std::map<std::string, int> k_classes = {
        {"480x240", 11}, {"480x272", 6}, {"640x480", 4}, {"800x480", 5}, {"240x320", 0}, {"240x400", 7},
        {"480x640", 4},  {"320x240", 0}, {"400x234", 2}, {"400x240", 7}, {"480x234", 3}};
    const auto c = k_classes.find(t.name);
    EXPECT_NE(c, k_classes.end()) << t.name;
    return layout_test::demo_record(c == k_classes.end() ? 0 : c->second,
                                    t.width < t.height ? GVM_SKIN_KIND_PORTRAIT : GVM_SKIN_KIND_LANDSCAPE);
}

struct help_button {
    std::string name;
    int x, y, w, h;
};

// A button of a group at its field's place with the size of skin image
// entry K of `record`.
help_button help_button_at(const std::string& name, const gvm_layout_xy& p, const std::vector<uint8_t>& record,
                           int entry) {
    int16_t size[2];
    std::memcpy(size, &record[8u * static_cast<size_t>(entry)], 4);
    return {name, p.x, p.y, size[0], size[1]};
}

// The buttons one screen (or one page of it) shows together.
struct help_screen {
    std::string name;
    std::vector<help_button> buttons;
};

std::vector<help_screen> help_screens(const gvm_layout_set& s, const std::vector<uint8_t>& r) {
    std::vector<help_screen> out;
    auto titles = [&](const gvm_layout_xy& left, const gvm_layout_xy& right) {
        return std::vector<help_button>{help_button_at("title_left", left, r, 1481),
                                        help_button_at("title_right", right, r, 1477)};
    };
    const auto& hub = s.DemoHubLayout;
    // The hub's pages one at a time: page 1 the four guides and the placed
    // buttons 6 and 7, page 2 (with 3D) buttons 8 to 13; a placed button
    // takes the size of its kind's image, here the blank tile's.
    {
        help_screen p1{"99999907 page 1", titles(hub.title_left, hub.title_right)};
        const int guides[] = {2114, 2118, 2186, 2190};
        for (int k = 0; k < 4; ++k)
            p1.buttons.push_back(help_button_at("guide[" + std::to_string(k) + "]", hub.guide[k], r, guides[k]));
        for (int k = 0; k < 2; ++k)
            p1.buttons.push_back(help_button_at("placed[" + std::to_string(k) + "]", hub.placed[k], r, 2484));
        out.push_back(p1);
        help_screen p2{"99999907 page 2", titles(hub.title_left, hub.title_right)};
        for (int k = 0; k < 6; ++k)
            p2.buttons.push_back(help_button_at("page_2[" + std::to_string(k) + "]", hub.page_2[k], r, 2484));
        out.push_back(p2);
    }
    {
        const auto& g = s.SampleRouteDemoLayout;
        help_screen sr{"881112", titles(g.title_left, g.title_right)};
        for (int k = 0; k < 5; ++k)
            sr.buttons.push_back(help_button_at("route[" + std::to_string(k) + "]", g.route[k], r, 2630 + 4 * k));
        sr.buttons.push_back(help_button_at("blank", g.blank, r, 2484));
        out.push_back(sr);
    }
    // The simulated-navigation and landmark pages: their own tiles, then the
    // blank tiles the hub's placer puts at page 2's cells.
    auto tiles = [&](const char* name, const gvm_layout_xy& left, const gvm_layout_xy& right, const gvm_layout_xy* own,
                     int count, int first_image, int step) {
        help_screen sc{name, titles(left, right)};
        for (int k = 0; k < count; ++k)
            sc.buttons.push_back(help_button_at("tile[" + std::to_string(k) + "]", own[k], r, first_image + step * k));
        for (int k = count; k < 6; ++k)
            sc.buttons.push_back(help_button_at("blank page_2[" + std::to_string(k) + "]", hub.page_2[k], r, 2484));
        out.push_back(sc);
    };
    const auto& sim = s.SimulatedDemoLayout;
    tiles("771630", sim.title_left, sim.title_right, sim.route, 4, 328, 4);
    const auto& menu = s.LandmarkDemoMenuLayout;
    tiles("771730", menu.title_left, menu.title_right, menu.landmark_page, 4, 344, 4);
    tiles("771830", s.LandmarkPageALayout.title_left, s.LandmarkPageALayout.title_right, s.LandmarkPageALayout.landmark,
          4, 442, 4);
    tiles("771930", s.LandmarkPageBLayout.title_left, s.LandmarkPageBLayout.title_right, s.LandmarkPageBLayout.landmark,
          4, 458, 4);
    tiles("772030", s.LandmarkPageCLayout.title_left, s.LandmarkPageCLayout.title_right, s.LandmarkPageCLayout.landmark,
          3, 474, 4);
    tiles("772130", s.LandmarkPageDLayout.title_left, s.LandmarkPageDLayout.title_right, s.LandmarkPageDLayout.landmark,
          4, 486, 4);
    // The help pages: 881104 with its picture, 881110 (its page picture at
    // (0, 0) is the screen's own), the index's pages one at a time (six
    // topics on the first page of a 400-high layout) and a topic page.
    // A help page's title-bar and page buttons, and its picture (image
    // `picture`) when its group has one.
    auto paged = [&](const std::string& name, const auto& g, int picture) {
        help_screen p{name, titles(g.title_left, g.title_right)};
        p.buttons.push_back(help_button_at("page_prev", g.page_prev, r, 1200));
        p.buttons.push_back(help_button_at("page_next", g.page_next, r, 1204));
        if constexpr (requires { g.illustration; })
            p.buttons.push_back(help_button_at("illustration", g.illustration, r, picture));
        return p;
    };
    out.push_back(paged("881104", s.IllustratedPagesLayout, 2422));
    out.push_back(paged("881106", s.HelpTopicPageLayout, 2457));
    const auto& index = s.HelpTopicIndexLayout;
    const int first_page = s.DisplayLayout.height == 400 ? 6 : 4;
    const int topics[] = {2432, 2436, 2439, 2442, 2445, 2448, 2451, 2454};
    for (int page = 0; page < 2; ++page) {
        help_screen p = paged("881105 page " + std::to_string(page + 1), index, 0);
        for (int k = page ? first_page : 0; k < (page ? 8 : first_page); ++k)
            p.buttons.push_back(help_button_at("topic[" + std::to_string(k) + "]", index.topic[k], r, topics[k]));
        out.push_back(p);
    }
    return out;
}

}  // namespace

// After a cold start on each of the eleven tables with the demo kit's
// skins, every button these screens show together lies on the screen and
// apart from the others: the tiles of 881112, 771630 and 771730 to 772130
// (the Parts leave them at (0, 0) on the portrait and small tables, and
// 800x480's sample-route places scaled lay under the title-bar buttons or
// past the edges), the hub's second page, the blank tiles of the landmark
// pages at page 2's cells, the help topics page by page.  The hot areas of
// 881103, one shown at a time over the picture of the 3D browse screen,
// and the button guide's hot spots, which copy other screens' buttons, are
// not among them.
TEST(HelpLayouts, ButtonsShownTogetherLieOnTheScreenApart) {
    size_t ntables = 0;
    const gvm_layout_table_info* tables = gvm_layout_tables(&ntables);
    ASSERT_EQ(ntables, 11u);
    for (size_t ti = 0; ti < ntables; ++ti) {
        const gvm_layout_table_info& t = tables[ti];
        const std::vector<uint8_t> record = help_demo_record(t);
        const std::vector<uint32_t> colours(76, 0);
        for (int cfg36 : {0, 1}) {
            gvm_layout_input in = layout_test::input_over(t, record, colours);
            in.cfg36 = static_cast<int16_t>(cfg36);
            help_run r;
            t.run(in, r.set, r.apart);
            const std::vector<help_screen> screens = help_screens(r.set, record);
            ASSERT_EQ(screens.size(), 13u);
            for (const help_screen& sc : screens) {
                for (const help_button& b : sc.buttons) {
                    EXPECT_GT(b.w * b.h, 0) << t.name << " " << sc.name << " " << b.name << ": no size";
                    EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= t.width && b.y + b.h <= t.height)
                        << t.name << " " << sc.name << " " << b.name << " at (" << b.x << ", " << b.y << ") " << b.w
                        << " x " << b.h;
                }
                for (size_t i = 0; i < sc.buttons.size(); ++i)
                    for (size_t j = i + 1; j < sc.buttons.size(); ++j) {
                        const help_button &a = sc.buttons[i], &b = sc.buttons[j];
                        const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                        EXPECT_TRUE(apart) << t.name << " " << sc.name << ": " << a.name << " at (" << a.x << ", "
                                           << a.y << ") " << a.w << " x " << a.h << " and " << b.name << " at (" << b.x
                                           << ", " << b.y << ") " << b.w << " x " << b.h;
                    }
            }
            // The hub's second page and the demonstration pages' tiles stand
            // in the six cells of the first page (881112 keeps 800x480's places
            // on 640x480 and 800x480, where they lie under no title bar).
            const auto& hub = r.set.DemoHubLayout;
            const gvm_layout_xy cells[] = {hub.guide[0], hub.guide[1],  hub.guide[2],
                                           hub.guide[3], hub.placed[0], hub.placed[1]};
            for (int k = 0; k < 6; ++k) {
                EXPECT_EQ(help_at(hub.page_2[k]), help_at(cells[k])) << t.name << " cell " << k;
                const gvm_layout_xy& route =
                    k < 5 ? r.set.SampleRouteDemoLayout.route[k] : r.set.SampleRouteDemoLayout.blank;
                if (t.height < 480) {
                    EXPECT_EQ(route.x, cells[k].x) << t.name << " 881112 tile " << k;
                }
            }
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(r.set.LandmarkPageALayout.landmark[k].x, cells[k].x) << t.name << " 771830 tile " << k;
            // Hot area 7 of 881103, b1681.h under its y, stays on the screen.
            const help_button area =
                help_button_at("hot_area[6]", r.set.ThreeDButtonHelpLayout.hot_area[6], record, 1586);
            int16_t row[2];
            std::memcpy(row, &record[8u * 1681], 4);
            EXPECT_GE(area.y + row[1], 0) << t.name;
            EXPECT_LE(area.y + row[1] + area.h, t.height) << t.name;
        }
    }
}

// The small tables' sample-route page: the title-bar buttons as given on
// 320x240, 400x234 and 480x234, the hub's on 400x240 (which sets none),
// and on 480x234 the tiles edge to edge under the title bar, each after
// the one before it in its row.
TEST(HelpLayouts, SampleRoutePageOnTheSmallTables) {
    help_skin skin;
    skin.entry(1481, 50, 40).entry(1477, 56, 40).entry(2253, 480, 38);
    for (int k = 0; k < 5; ++k) skin.entry(2630 + 4 * k, 150 + k, 80 + k);
    skin.entry(2484, 140, 70);
    for (const char* table : k_help_small) {
        const help_run r = help_cold_run(table, skin.input(table));
        const auto& g = r.set.SampleRouteDemoLayout;
        const auto& hub = r.set.DemoHubLayout;
        if (!std::strcmp(table, "400x240")) {
            EXPECT_EQ(help_at(g.title_left), help_at(hub.title_left));
            EXPECT_EQ(help_at(g.title_right), help_at(hub.title_right));
            EXPECT_EQ(help_at(g.title_right), std::pair(350, 0));
        } else {
            EXPECT_EQ(help_at(g.title_left), std::pair(0, 0)) << table;
            EXPECT_EQ(help_at(g.title_right), std::pair(r.set.DisplayLayout.width - 56, 0)) << table;
        }
    }
    const auto& g = help_cold_run("480x234", skin.input("480x234")).set.SampleRouteDemoLayout;
    EXPECT_EQ(help_at(g.route[0]), std::pair(0, 38));
    EXPECT_EQ(help_at(g.route[1]), std::pair(150, 38));
    EXPECT_EQ(help_at(g.route[2]), std::pair(301, 38));
    EXPECT_EQ(help_at(g.route[3]), std::pair(0, 38 + 80));
    EXPECT_EQ(help_at(g.route[4]), std::pair(153, 38 + 80));
    EXPECT_EQ(help_at(g.blank), std::pair(153 + 154, 38 + 80));
    // 320x240: the hub's columns, each tile resting on the row's bottom line.
    const auto& s = help_cold_run("320x240", skin.input("320x240")).set.SampleRouteDemoLayout;
    EXPECT_EQ(help_at(s.route[2]), std::pair(213, 125 - 82));
    EXPECT_EQ(help_at(s.blank), std::pair(213, 210 - 70));
}
