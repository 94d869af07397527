// The search screens on the portrait (240x320, 240x400, 480x640) and small
// landscape (320x240, 400x234, 400x240, 480x234) tables: the tables' own
// cases over a fixture skin whose image sizes differ (so that a cell that
// reads the wrong image shows), the list placements the input panel's three
// answers select kept on the screen and clear of the input block with the
// demo kit's skins, and the member screens that share one record.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hmi/layout/layout.h"
#include "hmi/toolkit/input/keyboard.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "tests/hmi/layout/layout_test_support.h"

namespace {

constexpr const char* k_sr_seven[] = {"240x320", "240x400", "480x640", "320x240", "400x234", "400x240", "480x234"};

struct sr_run {
    gvm_layout_set set{};
    gvm_layout_apart apart{};
};

sr_run sr_table(const char* table, const layout_test::fixture_skin& skin, int cfg36 = 0) {
    sr_run r;
    const gvm_layout_table_info* t = gvm_layout_find_table(table);
    EXPECT_NE(t, nullptr) << table;
    if (!t) return r;
    gvm_layout_input in = skin.input(table);
    in.cfg36 = static_cast<int16_t>(cfg36);
    t->run(in, r.set, r.apart);
    return r;
}

using sr_list = gvm_layout_set::SearchListLayout_fields;

// The eight member records: 770121's serves 800006 too, 660003's 881107.
std::vector<std::pair<const char*, const sr_list*>> sr_members(const gvm_layout_set& s) {
    return {{"770016", &s.SearchListLayout_770016}, {"770017", &s.SearchListLayout_770017},
            {"770018", &s.SearchListLayout_770018}, {"770121", &s.SearchListLayout_770121},
            {"770300", &s.SearchListLayout_770300}, {"770104", &s.SearchListLayout_770104},
            {"776655", &s.SearchListLayout_776655}, {"660003", &s.SearchListLayout_660003}};
}

// Image entry K of the fixture skin.
struct sr_skin : layout_test::fixture_skin {
    sr_skin& entry(int k, int w, int h) {
        image(8 * k, w, h);
        return *this;
    }
};

sr_skin sr_fixture() {
    sr_skin s;
    s.entry(1481, 60, 38).entry(1477, 62, 39).entry(1596, 80, 33).entry(1592, 70, 31).entry(1586, 300, 30);
    s.entry(1681, 150, 26).entry(1058, 25, 24).entry(1146, 200, 27).entry(1854, 64, 32);
    s.entry(940, 100, 70).entry(936, 100, 71).entry(998, 110, 72).entry(1002, 111, 73).entry(1006, 112, 74);
    s.entry(1010, 113, 75).entry(1014, 114, 76).entry(1018, 115, 77).entry(1022, 116, 78).entry(1026, 117, 79);
    s.entry(1030, 118, 80).entry(1034, 119, 81).entry(986, 105, 82).entry(2227, 480, 36);
    s.entry(1168, 150, 22).entry(1830, 150, 23).entry(1834, 150, 24).entry(1838, 150, 25).entry(1842, 150, 26);
    s.entry(1846, 150, 27).entry(1858, 20, 21).entry(2218, 480, 40);
    s.entry(1376, 78, 30).entry(1380, 78, 31).entry(1384, 78, 32).entry(1388, 78, 33).entry(2467, 150, 28);
    s.entry(1066, 200, 35).entry(2209, 480, 37).entry(1392, 210, 140).entry(1176, 50, 30).entry(1180, 51, 31);
    return s;
}

}  // namespace

// The tables' cases over the fixture skin.
TEST(SearchTables, TheTablesCases) {
    const sr_skin skin = sr_fixture();
    // The lists below the edit box: as many rows of 1586's pitch as the
    // table gives, fewer in the narrow and the short placement; on the
    // portrait tables the narrow placement stays at list_x whatever field
    // 36 says.
    const struct {
        const char* table;
        int rows, narrow, short_rows;
    } rows[] = {{"240x320", 7, 2, 3}, {"240x400", 9, 4, 5}, {"480x640", 7, 3, 3}, {"320x240", 5, 5, 2},
                {"400x234", 5, 5, 2}, {"400x240", 5, 5, 2}, {"480x234", 5, 5, 2}};
    for (const auto& c : rows)
        for (int cfg36 : {0, 1}) {
            const sr_run r = sr_table(c.table, skin, cfg36);
            const auto& e = r.set.SearchEditLayout;
            for (const auto& [member, l] : sr_members(r.set)) {
                const std::string what = std::string(c.table) + " " + member + " field 36 = " + std::to_string(cfg36);
                EXPECT_EQ(l->list_rows, c.rows) << what;
                EXPECT_EQ(l->full_rows, c.rows) << what;
                EXPECT_EQ(l->narrow_rows, c.narrow) << what;
                EXPECT_EQ(l->short_rows, c.short_rows) << what;
                // 480x640 starts its lists under the map and scope buttons
                // (the skin's scope button as high as the edit box keeps
                // them apart, which the placement test holds) and adds 30
                // pixels under their rows.
                const bool large = std::string(c.table) == "480x640";
                if (!large) {
                    EXPECT_GE(l->list_y, e.edit_y + e.edit_height) << what;
                }
                const int extra = large ? 30 : 0;
                EXPECT_EQ(l->list_height, c.rows * 30 + extra) << what;
            }
            if (std::string(c.table) == "240x320" || std::string(c.table) == "240x400" ||
                std::string(c.table) == "480x640") {
                EXPECT_EQ(e.list_pad_offset, 0) << c.table << " field 36 = " << cfg36;
            }
        }
    // 240x320: the lists start under the 40-pixel title bar and the scope
    // button; 770016 alone lower on 240x400.
    EXPECT_EQ(sr_table("240x320", skin).set.SearchListLayout_770017.list_y, 40 + 33);
    EXPECT_EQ(sr_table("240x400", skin).set.SearchListLayout_770016.list_y, 70);
    EXPECT_EQ(sr_table("240x400", skin).set.SearchListLayout_770018.list_y, 40 + 33);

    // 320x240: with the pad on the left (field 36 = 1) the narrow list
    // stands in the right half, 160 wide with 5 rows; else at x = 0.
    for (int cfg36 : {0, 1, 2}) {
        const sr_run r = sr_table("320x240", skin, cfg36);
        for (const auto& [member, l] : sr_members(r.set)) {
            EXPECT_EQ(l->list_x + r.set.SearchEditLayout.list_pad_offset, cfg36 == 1 ? 160 : 0)
                << member << " field 36 = " << cfg36;
            EXPECT_EQ(l->narrow_list_width, 160) << member;
            EXPECT_EQ(l->narrow_rows, 5) << member;
        }
    }
    // 400x240's narrow list takes the widths of the arrow column and its
    // own row image, its height five of those rows.
    {
        const auto& l = sr_table("400x240", skin).set.SearchListLayout_770018;
        EXPECT_EQ(std::make_pair(static_cast<int>(l.narrow_list_width), static_cast<int>(l.narrow_list_height)),
                  std::make_pair(25 + 150, 5 * 26));
        EXPECT_EQ(l.list_width, 25 + 300);
    }

    // 800000's buttons: on the bottom edge of the 40-pixel title bar on
    // 240x320, at the top on 240x400 and 480x640.
    for (const char* table : {"240x320", "240x400", "480x640"}) {
        const auto& p = sr_table(table, skin).set.PointPoiListLayout;
        const bool small = std::string(table) == "240x320";
        EXPECT_EQ(p.back_y, small ? 40 - 38 : 0) << table;
        EXPECT_EQ(p.map_y, small ? 40 - 39 : 0) << table;
    }
    // 240x320: the nearby search's back and map on the title row's bottom
    // edge, the search menu's at the top.
    {
        const sr_run r = sr_table("240x320", skin);
        EXPECT_EQ(r.set.NearbySearchLayout.back_y + 38, 40);
        EXPECT_EQ(r.set.NearbySearchLayout.map_y + 39, 40);
        EXPECT_EQ(r.set.SearchMenuLayout.back_y, 0);
        EXPECT_EQ(r.set.SearchMenuLayout.map_y, 0);
    }
    // 400x240: the back and map buttons of every list screen end at y = 39.
    {
        const sr_run r = sr_table("400x240", skin);
        std::vector<std::pair<std::string, std::pair<int, int>>> title_rows = {
            {"station list", {r.set.StationListLayout.back_y, r.set.StationListLayout.map_y}},
            {"point list", {r.set.PointPoiListLayout.back_y, r.set.PointPoiListLayout.map_y}},
        };
        for (const auto& [member, l] : sr_members(r.set)) title_rows.push_back({member, {l->back_y, l->map_y}});
        for (const auto& [what, ys] : title_rows) {
            EXPECT_EQ(ys.first + 38 - 1, 39) << what << " back";
            EXPECT_EQ(ys.second + 39 - 1, 39) << what << " map";
        }
    }

    // The range labels and their ticks: same x on every table; the bottom
    // line shared on 240x320, the top on 240x400 and 480x640.
    const int option_h[] = {22, 23, 24, 25, 26, 27};
    for (const char* table : {"240x320", "240x400", "480x640"}) {
        const auto& g = sr_table(table, skin).set.SearchRangeLayout;
        const int ox[] = {g.option1_x, g.option2_x, g.option3_x, g.option4_x, g.option5_x, g.option6_x};
        const int oy[] = {g.option1_y, g.option2_y, g.option3_y, g.option4_y, g.option5_y, g.option6_y};
        const int tx[] = {g.tick1_x, g.tick2_x, g.tick3_x, g.tick4_x, g.tick5_x, g.tick6_x};
        const int ty[] = {g.tick1_y, g.tick2_y, g.tick3_y, g.tick4_y, g.tick5_y, g.tick6_y};
        const bool bottoms = std::string(table) == "240x320";
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(ox[i], tx[i]) << table << " option " << i + 1;
            if (bottoms) {
                EXPECT_EQ(oy[i] + option_h[i], ty[i] + 21) << table << " option " << i + 1;
            } else {
                EXPECT_EQ(oy[i], ty[i]) << table << " option " << i + 1;
            }
        }
    }

    // 320x240: the page switch of the search menu and of the nearby search
    // in the third column of the second row.
    {
        const sr_run r = sr_table("320x240", skin);
        const auto& m = r.set.SearchMenuLayout;
        const auto& n = r.set.NearbySearchLayout;
        for (const auto& [what, xy] :
             std::vector<std::pair<std::string, std::pair<int, int>>>{{"menu page 1", {m.page1_x, m.page1_y + 70}},
                                                                      {"menu page 2", {m.page2_x, m.page2_y + 71}},
                                                                      {"nearby page 1", {n.page1_x, n.page1_y + 70}},
                                                                      {"nearby page 2", {n.page2_x, n.page2_y + 71}}})
            EXPECT_EQ(xy, std::make_pair(213, 210)) << what;
    }

    // The favourite editor's address buttons stand on the label rows: by the
    // labels' own heights on 400x234, by 1066's on 400x240, by their own
    // image's on 320x240.
    {
        const auto& a = sr_table("400x234", skin).set.FavouriteEditLayout;
        EXPECT_EQ(std::vector<int>({a.set1_y, a.set2_y, a.set3_y, a.set4_y}),
                  std::vector<int>({a.label1_y, a.label2_y, a.label3_y, a.label4_y}));
        EXPECT_EQ(a.label4_y + 33, 197);
        const auto& b = sr_table("400x240", skin).set.FavouriteEditLayout;
        EXPECT_EQ(std::vector<int>({b.set1_y, b.set2_y, b.set3_y, b.set4_y}),
                  std::vector<int>({82 - 35, 122 - 35, 162 - 35, 202 - 35}));
        const auto& c = sr_table("320x240", skin).set.FavouriteEditLayout;
        EXPECT_EQ(std::vector<int>({c.set1_y, c.set2_y, c.set3_y, c.set4_y}),
                  std::vector<int>({83 - 28, 125 - 28, 167 - 28, 209 - 28}));
    }

    // 480x234: the detail popup centred, its rows 20 apart below the title.
    {
        const auto& d = sr_table("480x234", skin).set.PoiDetailLayout;
        EXPECT_EQ(std::make_pair(static_cast<int>(d.panel_x), static_cast<int>(d.panel_y)),
                  std::make_pair((480 - 210) / 2, (234 - 140) / 2 - 20));
        EXPECT_EQ(d.title_x, d.panel_x);
        const int ys[] = {d.row1_y, d.row2_y, d.row3_y, d.row4_y, d.row5_y};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(ys[i], d.panel_y + 40 + 20 * i) << "row " << i + 1;
    }
    // 480x234's grids follow the image sizes: the menu's columns by 986's
    // width from x = 1, its rows by 2227's and 986's heights.
    {
        const auto& m = sr_table("480x234", skin).set.SearchMenuLayout;
        EXPECT_EQ(std::vector<int>({m.category_x, m.road_x, m.history_x}), std::vector<int>({1, 106, 211}));
        EXPECT_EQ(std::vector<int>({m.category_y, m.district_y}), std::vector<int>({36, 36 + 82}));
    }

    // The venue page on 240x400 (ours): 240x320's column under the title bar.
    for (const char* table : {"240x320", "240x400"}) {
        const auto& p = sr_table(table, skin).set.PoiCategoryPageLayout;
        EXPECT_EQ(std::vector<int>({p.entry1_x, p.entry2_x, p.entry3_x, p.entry4_x}), std::vector<int>({0, 0, 0, 0}))
            << table;
        EXPECT_EQ(std::vector<int>({p.entry1_y, p.entry2_y, p.entry3_y, p.entry4_y}),
                  std::vector<int>({41, 83, 125, 167}))
            << table;
    }
}

namespace {

struct sr_rect {
    int x, y, w, h;
    bool meets(const sr_rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    bool within(int width, int height) const { return x >= 0 && y >= 0 && x + w <= width && y + h <= height; }
};

std::ostream& operator<<(std::ostream& o, const sr_rect& r) {
    return o << "(" << r.x << ", " << r.y << ") " << r.w << " x " << r.h;
}

}  // namespace

// The input panel's state callback answers with the keys-hidden flag and
// the input method: both 0 (the handwriting pad shown) select the narrow
// placement, a hidden keyboard the full rows, a shown key or stroke method
// the short rows.  In each, on the seven tables with the demo kit's skins
// and the pad on either side, the visible rows (at the list's row pitch
// from its top) with the arrow column, and the edit box every member hands
// to the input block (770016's centred and 30 wider) lie on the screen and
// clear of the block's enabled keys and of the writing area.
TEST(SearchTables, ListPlacementsKeepClearOfTheInputBlock) {
    for (const char* table : k_sr_seven) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> record = layout_test::demo_record_of(*t);
        for (size_t at = 0; at + 8 <= record.size(); at += 8) {
            int16_t size[2];
            std::memcpy(size, &record[at], 4);
            gvm_hmi_put_skin_image(static_cast<int>(at), {size[0], size[1], static_cast<uint32_t>(at) + 1});
        }
        std::vector<uint32_t> colours(76, 0);
        for (int cfg36 : {0, 1}) {
            gvm_layout_input in = layout_test::input_over(*t, record, colours);
            in.cfg36 = static_cast<int16_t>(cfg36);
            t->run(in, gvm_hmi_layout_set(), gvm_hmi_layout_apart());
            const gvm_layout_set& s = gvm_hmi_layout_set();
            const auto& e = s.SearchEditLayout;
            const auto& k = s.TextEntryLayout;
            for (const auto& [member, l] : sr_members(s)) {
                const bool centred = std::string(member) == "770016";
                const int edit_w = centred ? e.edit_width + 30 : e.edit_width;
                const sr_rect edit{centred ? (t->width - edit_w) / 2 : e.edit_x, e.edit_y, edit_w, e.edit_height};
                std::vector<gvm_button> buttons(GVM_BUTTON_COUNT);
                ASSERT_EQ(gvm_hmi_layout_keyboard_buttons(buttons.data(), 3, edit.x, edit.y, edit.w, edit.h),
                          3 + GVM_KEYBOARD_SLOTS);
                for (int hidden : {0, 1})
                    for (int method = 0; method < 4; ++method) {
                        gvm_hmi_set_keyboard_button_images(buttons.data(), hidden, method, 3);
                        const bool narrow = !hidden && method == 0;
                        const sr_rect place = narrow ? sr_rect{l->list_x + e.list_pad_offset, l->list_y,
                                                               l->narrow_list_width, l->narrow_list_height}
                                                     : sr_rect{l->list_x, l->list_y, l->list_width, l->list_height};
                        const int visible = narrow ? l->narrow_rows : hidden ? l->full_rows : l->short_rows;
                        ASSERT_GT(l->list_rows, 0) << table << " " << member;
                        EXPECT_LE(visible, l->list_rows) << table << " " << member;
                        const sr_rect shown{place.x, place.y, place.w, visible * place.h / l->list_rows};
                        const std::string what = std::string(table) + " " + member +
                                                 " field 36 = " + std::to_string(cfg36) + (hidden ? " hidden" : "") +
                                                 " method " + std::to_string(method);
                        EXPECT_TRUE(place.within(t->width, t->height)) << what << ": list at " << place;
                        EXPECT_TRUE(edit.within(t->width, t->height)) << what << ": edit box at " << edit;
                        std::vector<sr_rect> keys;
                        for (int slot = 0; slot < GVM_KEYBOARD_SLOTS; ++slot) {
                            const gvm_button& b = buttons[static_cast<size_t>(3 + slot)];
                            if (!b.enabled || slot == GVM_KB_FIELD || slot == GVM_KB_BACKGROUND) continue;
                            keys.push_back({b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1});
                        }
                        if (narrow) keys.push_back({k.panel_x, k.panel_y, k.panel_width, k.panel_height});
                        EXPECT_FALSE(shown.meets(edit)) << what << ": rows at " << shown << " meet the edit box";
                        for (const sr_rect& key : keys) {
                            EXPECT_FALSE(shown.meets(key)) << what << ": rows at " << shown << " meet " << key;
                            EXPECT_FALSE(edit.meets(key)) << what << ": edit box at " << edit << " meets " << key;
                        }
                    }
            }
        }
    }
    for (size_t at = 0; at + 8 <= 25392; at += 8) gvm_hmi_put_skin_image(static_cast<int>(at), {});
    gvm_hmi_layout_set() = gvm_layout_set{};
    gvm_hmi_layout_apart() = gvm_layout_apart{};
}

// The list screens' record has one instance per member: the city choice
// 770121 serves the district list 800006, the station search 660003 the
// category browse list 881107; every reader of the group is served.
TEST(SearchTables, MembersShareTheirRecords) {
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    std::set<std::string> instances;
    for (size_t f = 0; f < count; ++f)
        if (std::string(fields[f].group) == "SearchListLayout") instances.insert(fields[f].instance);
    EXPECT_EQ(instances,
              (std::set<std::string>{"770016", "770017", "770018", "770121", "770300", "770104", "776655", "660003"}));
    // A member's own rows change its record only: 660003's list starts at
    // x = 1 on 480x640 and 480x234, the others' at 0; 770104's texts take
    // their own colour word.
    const sr_skin skin = sr_fixture();
    for (const char* table : {"480x640", "480x234"}) {
        const sr_run r = sr_table(table, skin);
        for (const auto& [member, l] : sr_members(r.set))
            EXPECT_EQ(l->list_x, std::string(member) == "660003" ? 1 : 0) << table << " " << member;
    }
    const struct {
        const char* table;
        int word;
    } colours[] = {{"240x320", 73}, {"240x400", 25}, {"480x640", 73}, {"320x240", 73},
                   {"400x234", 73}, {"400x240", 73}, {"480x234", 25}};
    for (const auto& c : colours) {
        const sr_run r = sr_table(c.table, skin);
        for (const auto& [member, l] : sr_members(r.set))
            EXPECT_EQ(l->label_colour, skin.colours[std::string(member) == "770104" ? c.word : 23])
                << c.table << " " << member;
    }
}
