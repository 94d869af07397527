// The address-book, position-code, history, trip and track screens on the
// portrait (240x320, 240x400, 480x640) and small landscape (320x240,
// 400x234, 400x240, 480x234) tables: the tables' own cases over a fixture
// skin, the position code laid out on every one of them (ours on the
// portrait tables and 400x240) on the screen and apart with the demo kit's
// skins, and the member screens of a group with instances following the
// rows for all members but their own rows.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hmi/layout/layout.h"
#include "tests/hmi/layout/layout_test_support.h"

namespace {

constexpr const char* k_ab_seven[] = {"240x320", "240x400", "480x640", "320x240", "400x234", "400x240", "480x234"};

struct ab_run {
    gvm_layout_set set{};
    gvm_layout_apart apart{};
};

ab_run ab_table(const char* table, const layout_test::fixture_skin& skin) {
    ab_run r;
    const gvm_layout_table_info* t = gvm_layout_find_table(table);
    EXPECT_NE(t, nullptr) << table;
    if (t) t->run(skin.input(table), r.set, r.apart);
    return r;
}

// The field table's index of "Group#member.field" ("Group.field" without a
// member), -1 when there is none.
int ab_field(const std::string& name) {
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    for (size_t f = 0; f < count; ++f)
        if (layout_test::field_name(fields[f]) == name) return static_cast<int>(f);
    return -1;
}

bool ab_assigns(const gvm_layout_table_info& t, const std::string& name) {
    const int f = ab_field(name);
    EXPECT_GE(f, 0) << name;
    for (size_t i = 0; i < t.assigned_count; ++i)
        if (static_cast<int>(t.assigned[i].field) == f) return true;
    return false;
}

struct ab_rect {
    std::string name;
    int x, y, w, h;
};

std::ostream& operator<<(std::ostream& o, const ab_rect& r) {
    return o << r.name << " at (" << r.x << ", " << r.y << ") " << r.w << " x " << r.h;
}

// Every rectangle on the width x height screen and no two sharing a pixel.
void ab_expect_on_screen_and_apart(const std::vector<ab_rect>& rects, const gvm_layout_table_info& t,
                                   const char* what) {
    for (size_t i = 0; i < rects.size(); ++i) {
        const ab_rect& a = rects[i];
        EXPECT_TRUE(a.w > 0 && a.h > 0 && gvm_layout_on_screen(a.x, a.y, a.w, a.h, false, t.width, t.height))
            << t.name << " " << what << ": " << a;
        for (size_t j = i + 1; j < rects.size(); ++j) {
            const ab_rect& b = rects[j];
            const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << t.name << " " << what << ": " << a << " and " << b;
        }
    }
}

}  // namespace

// The tables' cases over a fixture skin whose image sizes differ, so that a
// cell that reads the wrong image shows.
TEST(AddressBookAndHistoryTables, TheTablesCases) {
    layout_test::fixture_skin skin;
    const auto entry = [&skin](int k, int w, int h) { skin.image(8 * k, w, h); };
    entry(633, 20, 24);
    entry(1066, 300, 27);
    entry(1861, 22, 25);
    entry(2283, 150, 31);
    entry(1104, 61, 29);
    entry(1100, 62, 28);
    entry(1092, 63, 27);
    entry(1096, 64, 26);
    entry(1126, 60, 33);
    entry(1134, 60, 34);

    // The row drawers start from text_x 0 on 240x400, 62 elsewhere.
    const std::map<std::string, int> text_x = {{"240x320", 62}, {"240x400", 0},  {"480x640", 62}, {"320x240", 62},
                                               {"400x234", 62}, {"400x240", 62}, {"480x234", 62}};
    // The extra x of 680700's candidate texts (240x400's is ours, 240x320's).
    const std::map<std::string, int> row_text_x = {{"240x320", 2},  {"240x400", 2}, {"480x640", 4}, {"320x240", 2},
                                                   {"400x234", 10}, {"400x240", 5}, {"480x234", 10}};
    for (const char* table : k_ab_seven) {
        const ab_run r = ab_table(table, skin);
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        const bool portrait = t->width < t->height;
        EXPECT_EQ(r.set.AddrRowLayout.text_x, text_x.at(table)) << table;
        EXPECT_EQ(r.set.SelectListLayout_680700.row_text_x, row_text_x.at(table)) << table;
        // The category palette: 4 rows of 6 icons on the portrait tables, 3
        // of 8 on the small ones; either way the editor's buttons end at 34.
        const auto& e = r.set.PointEditLayout;
        EXPECT_EQ(std::make_pair(static_cast<int>(e.icon_rows), static_cast<int>(e.icon_columns)),
                  portrait ? std::make_pair(4, 6) : std::make_pair(3, 8))
            << table;
        EXPECT_EQ(e.icon_first_button + e.icon_rows * e.icon_columns - 1, 34) << table;
        // Six candidates and six ticks a page on 240x400 only (the fields of
        // ticks 5 and 6 are assigned there alone), four elsewhere.
        const bool six = std::string(table) == "240x400";
        for (const char* member : {"680700", "770402", "770403", "770603"}) {
            const std::string group = std::string("SelectListLayout#") + member + ".";
            for (const char* field : {"tick5_x", "tick5_y", "tick6_x", "tick6_y"})
                EXPECT_EQ(ab_assigns(*t, group + field), six) << table << " " << group << field;
            EXPECT_TRUE(ab_assigns(*t, group + "tick4_y")) << table << " " << member;
            EXPECT_EQ(static_cast<int>(gvm_layout_field_value(r.set, r.apart, ab_field(group + "list_rows"))),
                      six ? 6 : 4)
                << table << " " << member;
        }
        for (const char* field : {"tick5_y", "tick6_y"})
            EXPECT_EQ(ab_assigns(*t, std::string("TrackImportLayout.") + field), six) << table;
        // The history and the track import: 7 and 6 rows a page on 240x400,
        // 5 and 4 on the other portrait tables, 4 on the small ones; the
        // history's rows 12 apart on 480x640 only.
        const std::map<std::string, std::pair<int, int>> rows = {
            {"240x320", {5, 4}}, {"240x400", {7, 6}}, {"480x640", {5, 4}}};
        const std::pair<int, int> page = portrait ? rows.at(table) : std::make_pair(4, 4);
        EXPECT_EQ(r.set.HistoryLayout.rows, page.first) << table;
        EXPECT_EQ(r.set.TrackImportLayout.rows, page.second) << table;
        if (portrait) {
            EXPECT_EQ(r.set.HistoryLayout.row_gap, std::string(table) == "480x640" ? 12 : 0) << table;
        }
    }
    // The wide tables give 680700's candidate texts 480x234's 10.
    for (const char* table : {"480x240", "480x272", "640x480", "800x480"})
        EXPECT_EQ(ab_table(table, skin).set.SelectListLayout_680700.row_text_x, 10) << table;

    // The group choice: 6 groups a page on 240x320, 8 on 240x400, 5 on
    // 480x640 with its rows 10 apart.
    const struct {
        const char* table;
        int rows, gap;
    } groups[] = {{"240x320", 6, 0}, {"240x400", 8, 0}, {"480x640", 5, 10}};
    for (const auto& g : groups) {
        const auto& c = ab_table(g.table, skin).set.GroupChoiceLayout;
        EXPECT_EQ(std::make_pair(static_cast<int>(c.rows), static_cast<int>(c.row_gap)), std::make_pair(g.rows, g.gap))
            << g.table;
    }

    const ab_run qvga = ab_table("320x240", skin);
    // The point editor's code pieces: 30 x 17 boxes at x = 50, 80, 110 on
    // the line 217, size code 9.
    {
        const auto& e = qvga.set.PointEditLayout;
        EXPECT_EQ(std::vector<int>({e.code1_x, e.code2_x, e.code3_x}), std::vector<int>({50, 80, 110}));
        EXPECT_EQ(std::vector<int>({e.code1_y, e.code2_y, e.code3_y}), std::vector<int>({217, 217, 217}));
        EXPECT_EQ(std::vector<int>({e.code_width, e.code_height, e.code_size}), std::vector<int>({30, 17, 9}));
    }
    // The keypad entry: its entry boxes at x = 30, 90, 150 on y = 65, find
    // at (210, 65).
    {
        const auto& p = qvga.set.PositionCodeLayout;
        EXPECT_EQ(std::vector<int>({p.entry_box1_x, p.entry_box2_x, p.entry_box3_x}), std::vector<int>({30, 90, 150}));
        EXPECT_EQ(std::vector<int>({p.entry_box1_y, p.entry_box2_y, p.entry_box3_y}), std::vector<int>({65, 65, 65}));
        EXPECT_EQ(std::make_pair(static_cast<int>(p.find_x), static_cast<int>(p.find_y)), std::make_pair(210, 65));
    }
    // The trip planner: point buttons at x = 90, the action column at
    // x = 240, both on the lines 83, 125, 167 and 209 less their heights.
    {
        const auto& p = qvga.set.TripPlanLayout;
        const int lines[] = {83, 125, 167, 209};
        const int points_x[] = {p.point1_x, p.point2_x, p.point3_x, p.point4_x};
        const int points_y[] = {p.point1_y, p.point2_y, p.point3_y, p.point4_y};
        const int column_x[] = {p.plan_x, p.delete_x, p.save_x, p.trips_x};
        const int column_bottom[] = {p.plan_y + 29, p.delete_y + 28, p.save_y + 27, p.trips_y + 26};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(points_x[i], 90) << "point " << i + 1;
            EXPECT_EQ(points_y[i] + 31, lines[i]) << "point " << i + 1;
            EXPECT_EQ(column_x[i], 240) << "action " << i;
            EXPECT_EQ(column_bottom[i], lines[i]) << "action " << i;
        }
    }
    // 240x320's track export sits higher than the other selection lists:
    // its list at 78 less the row height, its ticks on 78, 116, 154, 192.
    {
        const ab_run r = ab_table("240x320", skin);
        const auto& x = r.set.SelectListLayout_770603;
        EXPECT_EQ(x.list_y, 78 - 27);
        EXPECT_EQ(x.list_height, 4 * 27);
        EXPECT_EQ(std::vector<int>({x.tick1_y, x.tick2_y, x.tick3_y, x.tick4_y}),
                  std::vector<int>({78 - 25, 116 - 25, 154 - 25, 192 - 25}));
        EXPECT_EQ(std::make_pair(static_cast<int>(x.action_y), static_cast<int>(x.select_all_y)),
                  std::make_pair(260 - 33, 260 - 34));
        const auto& o = r.set.SelectListLayout_680700;
        EXPECT_EQ(o.list_y, 89 - 27);
        EXPECT_EQ(std::vector<int>({o.tick1_y, o.tick2_y, o.tick3_y, o.tick4_y}),
                  std::vector<int>({89 - 25, 129 - 25, 169 - 25, 209 - 25}));
        EXPECT_EQ(o.text_x, 62 + 22);
        EXPECT_EQ(x.text_x, 22);
    }
    // 240x400, which gives 770621 no row text offset: the tick's width, as
    // on 240x320.
    EXPECT_EQ(ab_table("240x400", skin).set.TrackImportLayout.row_text_x, 22);
}

// Both position code screens and the point editor's code pieces are laid
// out on all seven tables (ours on the portrait tables and 400x240), with
// the demo kit's skins: the keypad in four rows of columns, 36 character
// keys (l and o among them, which the screen lays out disabled), clear,
// delete, find, the entry boxes and the title-bar buttons of 891125 on the
// screen and apart; the code boxes and the enter-code button of 891126
// likewise; the three code pieces in the editor's bottom bar apart from its
// buttons.
TEST(AddressBookAndHistoryTables, ThePositionCodeLiesOnTheScreenAndApart) {
    for (const char* table : k_ab_seven) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> record = layout_test::demo_record_of(*t);
        const std::vector<uint32_t> colours(76, 0);
        ab_run r;
        t->run(layout_test::input_over(*t, record, colours), r.set, r.apart);
        const auto size = [&record](int offset) {
            int16_t v[2];
            std::memcpy(v, &record[static_cast<size_t>(offset)], 4);
            return std::make_pair(static_cast<int>(v[0]), static_cast<int>(v[1]));
        };
        const auto image_rect = [&size](const std::string& name, int x, int y, int offset) {
            const auto [w, h] = size(offset);
            return ab_rect{name, x, y, w, h};
        };
        const auto& p = r.set.PositionCodeLayout;
        const auto& corners = r.set.CommonMenuButtonsLayout;
        const ab_rect back = image_rect("back", corners.back_x, corners.back_y, 11848);
        const ab_rect map = image_rect("map", corners.map_x, corners.map_y, 11816);

        // 891125: the keys of a row share one y, the rows stand apart one
        // under the other, and key c of every row stands under digit c.
        std::vector<ab_rect> entry = {back, map};
        const int first[] = {0, 10, 20, 30, 36};
        for (int row = 0; row < 4; ++row)
            for (int k = first[row]; k < first[row + 1]; ++k) {
                const int column = k - first[row];
                EXPECT_EQ(p.key_y[k], p.key_y[first[row]]) << table << " key " << k;
                EXPECT_EQ(p.key_x[k], p.key_x[column]) << table << " key " << k;
                // Each key has its own image: the digits 525 to 552 in steps
                // of 3, z 437; the letters stand in their digit's column.
                const int image = k == 35 ? 3496 : 4200 + 24 * column;
                entry.push_back(image_rect("key " + std::to_string(k), p.key_x[k], p.key_y[k], image));
            }
        for (int row = 1; row < 4; ++row) EXPECT_GT(p.key_y[first[row]], p.key_y[first[row - 1]]) << table;
        EXPECT_EQ(p.clear_y, p.key_y[30]) << table;
        EXPECT_EQ(p.delete_y, p.key_y[30]) << table;
        entry.push_back(image_rect("clear", p.clear_x, p.clear_y, 6584));
        entry.push_back(image_rect("delete", p.delete_x, p.delete_y, 6608));
        entry.push_back(image_rect("find", p.find_x, p.find_y, 4112));
        entry.push_back(image_rect("entry box 1", p.entry_box1_x, p.entry_box1_y, 4104));
        entry.push_back(image_rect("entry box 2", p.entry_box2_x, p.entry_box2_y, 4104));
        entry.push_back(image_rect("entry box 3", p.entry_box3_x, p.entry_box3_y, 4104));
        EXPECT_EQ(entry.size(), 2u + 36u + 6u);
        ab_expect_on_screen_and_apart(entry, *t, "891125");

        // 891126.
        ab_expect_on_screen_and_apart({back, map, image_rect("code box 1", p.code_box1_x, p.code_box1_y, 4104),
                                       image_rect("code box 2", p.code_box2_x, p.code_box2_y, 4104),
                                       image_rect("code box 3", p.code_box3_x, p.code_box3_y, 4104),
                                       image_rect("enter code", p.enter_code_x, p.enter_code_y, 4144)},
                                      *t, "891126");

        // 680003's bottom bar.
        const auto& e = r.set.PointEditLayout;
        EXPECT_GT(e.code_size, 0) << table;
        ab_expect_on_screen_and_apart(
            {ab_rect{"code 1", e.code1_x, e.code1_y, e.code_width, e.code_height},
             ab_rect{"code 2", e.code2_x, e.code2_y, e.code_width, e.code_height},
             ab_rect{"code 3", e.code3_x, e.code3_y, e.code_width, e.code_height},
             image_rect("map view", e.map_view_x, e.map_view_y, 10456), image_rect("save", e.save_x, e.save_y, 15456)},
            *t, "680003");
        // The pieces stand in the bottom bar, under the editor's fields.
        EXPECT_GE(e.code1_y, e.text_field_y + size(16136).second) << table;
    }
}

namespace {

// The member rows of a table file ("Group#screen.field ..."): per table of
// the file, the "Group#screen.field" names whose cell there is not `-`.
std::map<std::string, std::set<std::string>> ab_member_rows(const std::string& file) {
    std::map<std::string, std::set<std::string>> own;
    std::istringstream in(layout_test::read_text(layout_test::tables_dir() + file));
    std::vector<std::string> tables;
    const std::regex member(R"(^(\w+#\d+\.\w+)(\[[0-9.]+\])?\s+(.*?)\s+#.*)");
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind("tables ", 0) == 0) {
            std::istringstream names(line.substr(7));
            for (std::string n; names >> n;)
                if (n != "|") tables.push_back(n);
            continue;
        }
        if (!std::regex_match(line, m, member)) continue;
        const std::string cells = m[3];
        size_t start = 0;
        for (const std::string& table : tables) {
            const size_t bar = cells.find('|', start);
            std::string cell = cells.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            if (cell != "-") own[table].insert(m[1]);
            start = bar == std::string::npos ? cells.size() : bar + 1;
        }
    }
    return own;
}

}  // namespace

// On the seven tables the record of every member screen of a group with
// instances (the selection lists, the search lists) equals the others field
// by field, but for the fields its own rows assign on that table.
TEST(AddressBookAndHistoryTables, MemberScreensFollowTheRowsForAllMembers) {
    std::map<std::string, std::set<std::string>> own = ab_member_rows("portrait.layout");
    for (auto& [table, names] : ab_member_rows("small.layout")) own[table].insert(names.begin(), names.end());
    EXPECT_TRUE(own["240x320"].count("SelectListLayout#770603.list_y"));
    EXPECT_FALSE(own["240x400"].count("SelectListLayout#770603.list_y"));
    layout_test::fixture_skin skin;
    uint32_t seed = 101;
    for (size_t at = 0; at + 4 <= skin.record.size(); at += 8) {
        seed = seed * 1103515245u + 12345u;
        skin.image(static_cast<int>(at), 20 + static_cast<int>(seed >> 20) % 200,
                   10 + static_cast<int>(seed >> 8) % 50);
    }
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    for (const char* table : k_ab_seven) {
        const ab_run r = ab_table(table, skin);
        // "Group.field[i].p" -> member -> value, the members' own fields left out.
        std::map<std::string, std::map<std::string, int64_t>> by_field;
        size_t members_own = 0;
        for (size_t f = 0; f < count; ++f) {
            if (!fields[f].instance[0]) continue;
            const std::string row = std::string(fields[f].group) + "#" + fields[f].instance + "." + fields[f].field;
            if (own[table].count(row)) {
                ++members_own;
                continue;
            }
            std::string name = layout_test::field_name(fields[f]);
            name.erase(name.find('#'), name.find('.') - name.find('#'));
            by_field[name][fields[f].instance] = gvm_layout_field_value(r.set, r.apart, f);
        }
        EXPECT_GT(members_own, 0u) << table;
        size_t compared = 0;
        for (const auto& [field, members] : by_field)
            for (const auto& [member, value] : members) {
                EXPECT_EQ(value, members.begin()->second) << table << " " << field << " of " << member;
                ++compared;
            }
        EXPECT_GT(compared, 100u) << table;
    }
}

// On all eleven tables, with the demo kit's skins: the address-book map
// screens' own keys (the tool bar, the fold key, back; 680004's
// use-this-position) stand on the screen, apart from each other and from
// what else the screen carries: the map buttons (volume, view mode, GPS, zoom
// bar, zoom in, zoom out, the position-code key) and on 770503 the point
// actions.  The zoom steps and display presets (shown only with their bars)
// and the direction pad (3D only) are left out.  And the point editor's
// three code pieces stand apart from its field labels, fields and buttons.
TEST(AddressBookAndHistoryTables, MapKeysAndCodePiecesStandApartOnEveryTable) {
    size_t count = 0;
    const gvm_layout_table_info* tables = gvm_layout_tables(&count);
    ASSERT_EQ(count, 11u);
    for (size_t i = 0; i < count; ++i) {
        const gvm_layout_table_info& t = tables[i];
        const std::vector<uint8_t> record = layout_test::demo_record_of(t);
        const std::vector<uint32_t> colours(76, 0);
        ab_run r;
        t.run(layout_test::input_over(t, record, colours), r.set, r.apart);
        const auto image_rect = [&record](const std::string& name, int x, int y, int offset) {
            int16_t v[2];
            std::memcpy(v, &record[static_cast<size_t>(offset)], 4);
            return ab_rect{name, x, y, v[0], v[1]};
        };
        // Each own key on the screen and apart from the other own keys and
        // from everything else the screen carries.
        const auto own_apart = [&t](const std::vector<ab_rect>& own, const std::vector<ab_rect>& others,
                                    const char* what) {
            ab_expect_on_screen_and_apart(own, t, what);
            for (const ab_rect& a : own)
                for (const ab_rect& b : others) {
                    const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                    EXPECT_TRUE(apart) << t.name << " " << what << ": " << a << " and " << b;
                }
        };
        const auto& b = r.set.MapButtonsLayout;
        const auto& v = r.set.Map3DButtonsLayout;
        std::vector<ab_rect> map_buttons = {image_rect("volume", b.volume_x, b.volume_y, 1808),
                                            image_rect("view mode", b.view_mode_x, b.view_mode_y, 11328),
                                            image_rect("gps", b.gps_x, b.gps_y, 18840),
                                            image_rect("zoom bar", b.zoom_bar_x, b.zoom_bar_y, 13496),
                                            image_rect("zoom in", b.zoom_in_x, b.zoom_in_y, 11400),
                                            image_rect("zoom out", b.zoom_out_x, b.zoom_out_y, 11432),
                                            image_rect("position code", v.button_x[4], v.button_y[4], 2480)};

        const auto& a = r.set.AddrPointMapLayout;
        std::vector<ab_rect> entry_others = map_buttons;
        const int actions[5] = {6744, 6776, 6808, 25248, 25280};
        for (int k = 15; k <= 19; ++k)
            entry_others.push_back(image_rect("action " + std::to_string(k), r.set.PointMapLayout.button_x[k],
                                              r.set.PointMapLayout.button_y[k], actions[k - 15]));
        own_apart({image_rect("main map", a.main_map_x, a.main_map_y, 6936),
                   image_rect("tool bar", a.search_x, a.search_y, 11504),
                   image_rect("nearby", a.nearby_x, a.nearby_y, 11536),
                   image_rect("route options", a.route_options_x, a.route_options_y, 6968),
                   image_rect("fold", a.toggle_x, a.toggle_y, 11280), image_rect("back", a.back_x, a.back_y, 11752)},
                  entry_others, "770503");

        const auto& e = r.set.PointEditMapLayout;
        own_apart({image_rect("main map", e.main_map_x, e.main_map_y, 6936),
                   image_rect("tool bar", e.search_x, e.search_y, 11504),
                   image_rect("nearby", e.nearby_x, e.nearby_y, 11536),
                   image_rect("route options", e.route_options_x, e.route_options_y, 6968),
                   image_rect("fold", e.toggle_x, e.toggle_y, 11280),
                   image_rect("use this position", e.set_here_x, e.set_here_y, 6840),
                   image_rect("back", e.back_x, e.back_y, 11752)},
                  map_buttons, "680004");

        const auto& c = r.set.PointEditLayout;
        ab_expect_on_screen_and_apart(
            {ab_rect{"code 1", c.code1_x, c.code1_y, c.code_width, c.code_height},
             ab_rect{"code 2", c.code2_x, c.code2_y, c.code_width, c.code_height},
             ab_rect{"code 3", c.code3_x, c.code3_y, c.code_width, c.code_height},
             image_rect("name label", c.name_label_x, c.name_label_y, 9376),
             image_rect("sound label", c.category_label_x, c.category_label_y, 9384),
             image_rect("text label", c.text_label_x, c.text_label_y, 9392),
             image_rect("name", c.name_field_x, c.name_field_y, 16136),
             image_rect("sound", c.category_field_x, c.category_field_y, 16136),
             image_rect("text", c.text_field_x, c.text_field_y, 16136),
             image_rect("map view", c.map_view_x, c.map_view_y, 10456), image_rect("save", c.save_x, c.save_y, 15456)},
            t, "680003");
    }
}
