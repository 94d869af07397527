// The settings, help, search, address-book and history screens on the wide
// landscape tables: every field they read has a value on every table (or
// is kept with its reason), their elements lie on the screen with the demo
// skins in every variant, the search lists leave the keyboard's keys free
// in their narrow placement, the member screens' records follow the rows
// for all members, and a table run after another gives what it gives alone.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "tests/hmi/layout/layout_test_support.h"
#include "tools/layoutgen/lib/layout_model.h"

namespace {

constexpr const char* k_family_tables[] = {"480x240", "480x272", "640x480", "800x480"};
constexpr int k_family_classes[] = {11, 6, 4, 5};

bool screen_family(const std::string& family) {
    return family == "settings" || family == "help" || family == "search" || family == "addressbook" ||
           family == "history";
}

// The name a row for all members gives a member's slot ("Group#*.field").
std::string all_members_text(const gvm_layout_field_info& f) {
    if (!f.instance[0]) return layout_test::field_name(f);
    std::string s = std::string(f.group) + "#*." + f.field;
    if (f.index >= 0) s += "[" + std::to_string(f.index) + "]";
    if (f.part >= 0) s += f.part ? ".y" : ".x";
    return s;
}

// Fields a row keeps unassigned on every table, with its reason ("kept:").
std::set<std::string> kept_fields() {
    std::set<std::string> kept;
    std::istringstream in(layout_test::read_text(layout_test::tables_dir() + "wide.layout"));
    const std::regex row(R"(^(\S+)\s+-\s*\|\s*-\s*\|\s*-\s*\|\s*-\s*#\s*rule:\s*kept:.*)");
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, row)) kept.insert(m[1]);
    return kept;
}

struct families_run {
    gvm_layout_set set{};
    gvm_layout_apart apart{};
};

// A skin with the sizes of the search screens and the keyboard (a
// 480-wide layout's; the 640x480 and 800x480 keys are scaled alike).
std::vector<uint8_t> keyboard_skin(int width) {
    std::vector<uint8_t> record(25392, 0);
    auto image = [&record](int offset, int w, int h) {
        const int16_t v[2] = {static_cast<int16_t>(w), static_cast<int16_t>(h)};
        std::memcpy(&record[offset], v, 4);
    };
    const bool narrow = width == 480;
    image(11816, 60, narrow ? 40 : 65);
    image(11848, 60, narrow ? 40 : 65);
    image(12768, 80, narrow ? 30 : 40);
    image(12688, 300, narrow ? 28 : 44);
    image(11792, 30, narrow ? 30 : 50);
    image(11808, 240, narrow ? 100 : 250);
    for (int off : {11928, 11904, 11952, 11208, 16584, 19880, 17296}) image(off, 58, narrow ? 27 : 60);
    return record;
}

struct rect {
    int x, y, w, h;
    bool meets(const rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

}  // namespace

// Every declared field of the five families is assigned on each wide table
// (from the generated assigned maps), or kept at '-' by a row that says why.
TEST(WideFamilies, EveryReadFieldHasAValueOnEveryTable) {
    const std::set<std::string> kept = kept_fields();
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    std::map<std::string, int> per_family;
    for (const char* table : k_family_tables) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        std::vector<bool> assigned(count, false);
        for (size_t i = 0; i < t->assigned_count; ++i) assigned[t->assigned[i].field] = true;
        for (size_t f = 0; f < count; ++f) {
            if (!screen_family(fields[f].family)) continue;
            ++per_family[fields[f].family];
            const std::string name = layout_test::field_name(fields[f]);
            if (kept.count(name) || kept.count(all_members_text(fields[f]))) {
                EXPECT_FALSE(assigned[f]) << table << ": " << name << " is kept but assigned";
                continue;
            }
            EXPECT_TRUE(assigned[f]) << table << ": " << name << " has no value";
        }
    }
    for (const char* family : {"settings", "help", "search", "addressbook", "history"})
        EXPECT_GT(per_family[family], 0) << family << " declares no field";
    // What is kept: the sound settings' never-shown button, the fifth and
    // sixth marks and ticks of lists that show four rows.
    EXPECT_TRUE(kept.count("SoundSettingsLayout.hidden.x"));
    EXPECT_TRUE(kept.count("SelectListLayout#*.tick5_y"));
    EXPECT_FALSE(kept.count("SelectListLayout#*.tick4_y"));
}

// Every positioned element of the five families lies within W x H with the
// demo skins, in every variant the tables read.
TEST(WideFamilies, ElementsLieOnTheScreenInEveryVariant) {
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    const std::vector<uint32_t> colours(76, 0);
    for (size_t ti = 0; ti < 4; ++ti) {
        const gvm_layout_table_info* t = gvm_layout_find_table(k_family_tables[ti]);
        ASSERT_NE(t, nullptr);
        {
            const std::vector<uint8_t> record = layout_test::demo_record(k_family_classes[ti]);
            for (int variant = 0; variant < 16; ++variant) {
                gvm_layout_input in = layout_test::input_over(*t, record, colours);
                in.cfg36 = static_cast<int16_t>(variant & 1);
                in.traffic = static_cast<uint32_t>((variant >> 1) & 1);
                in.orientation = static_cast<int16_t>((variant >> 2) & 1);
                in.cfg87 = static_cast<int16_t>((variant >> 3) & 1);
                families_run r;
                t->run(in, r.set, r.apart);
                struct element {
                    int x = 0, y = 0, w = 0, h = 0, image = -1;
                    bool hx = false, hy = false;
                    std::string field;
                };
                std::map<std::string, element> elements;
                for (size_t i = 0; i < t->assigned_count; ++i) {
                    const gvm_layout_field_info& f = fields[t->assigned[i].field];
                    if (!screen_family(f.family) || f.role > GVM_LAYOUT_H) continue;
                    const std::string key = std::string(f.group) + "#" + f.instance + "." +
                                            (f.element[0] ? f.element : f.field) + "[" + std::to_string(f.index) + "]";
                    element& e = elements[key];
                    const int v = static_cast<int>(gvm_layout_field_value(r.set, r.apart, t->assigned[i].field));
                    if (f.role == GVM_LAYOUT_X) e.x = v, e.hx = true, e.field = layout_test::field_name(f);
                    if (f.role == GVM_LAYOUT_Y) e.y = v, e.hy = true;
                    if (f.role == GVM_LAYOUT_W) e.w = v;
                    if (f.role == GVM_LAYOUT_H) e.h = v;
                    if (f.image >= 0) e.image = f.image;
                }
                int checked = 0;
                for (const auto& [key, e] : elements) {
                    if (!e.hx || !e.hy) continue;
                    int w = e.w, h = e.h;
                    if (e.image >= 0) {
                        int16_t v[2];
                        std::memcpy(v, &record[static_cast<size_t>(e.image)], 4);
                        w = v[0], h = v[1];
                    }
                    ++checked;
                    EXPECT_TRUE(e.x >= 0 && e.y >= 0 && e.x + w - 1 < t->width && e.y + h - 1 < t->height)
                        << t->name << " field 36 = " << (variant & 1) << ", traffic " << ((variant >> 1) & 1)
                        << ", orientation " << ((variant >> 2) & 1) << ", field 87 " << ((variant >> 3) & 1) << ": "
                        << e.field << " (" << key << ") at (" << e.x << ", " << e.y << ") " << w << " x " << h;
                }
                EXPECT_GT(checked, 300) << t->name;
            }
        }
    }
}

// In the narrow placement a search list takes the half of the screen that
// the keyboard's candidate keys and function keys leave; it moves to the
// right half (x = W / 2) with the panel on the left.  Every placement stays
// on the screen.
TEST(WideFamilies, SearchListsBesideTheKeyboard) {
    const std::vector<uint32_t> colours(76, 0);
    for (const char* table : k_family_tables) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> record = keyboard_skin(t->width);
        for (int side : {0, 1}) {
            gvm_layout_input in = layout_test::input_over(*t, record, colours);
            in.cfg36 = static_cast<int16_t>(side);
            families_run r;
            t->run(in, r.set, r.apart);
            const auto& k = r.set.TextEntryLayout;
            std::vector<rect> keys;
            for (int i = 0; i < k.candidate_count; ++i)
                keys.push_back({k.candidate_x[i], k.candidate_y[i], k.candidate_width, k.candidate_height});
            for (int i = 0; i < 7; ++i)
                keys.push_back({k.function_key_x[i], k.function_key_y[i], 58, t->width == 480 ? 27 : 60});
            const gvm_layout_set::SearchListLayout_fields* lists[] = {
                &r.set.SearchListLayout_770016, &r.set.SearchListLayout_770017, &r.set.SearchListLayout_770018,
                &r.set.SearchListLayout_770121, &r.set.SearchListLayout_770300, &r.set.SearchListLayout_770104,
                &r.set.SearchListLayout_776655, &r.set.SearchListLayout_660003};
            const int pad = r.set.SearchEditLayout.list_pad_offset;
            EXPECT_EQ(pad, side ? t->width / 2 : 0) << table;
            for (const auto* l : lists) {
                const rect narrow{l->list_x + pad, l->list_y, l->narrow_list_width, l->narrow_list_height};
                const rect full{l->list_x, l->list_y, l->list_width, l->list_height};
                for (const rect& p : {narrow, full})
                    EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.w <= t->width && p.y + p.h <= t->height)
                        << table << " side " << side << ": list at (" << p.x << ", " << p.y << ") " << p.w << " x "
                        << p.h;
                EXPECT_GE(narrow.x, side ? t->width / 2 : 0) << table;
                // The list's rows and scroll bar lie inside its rectangle.
                EXPECT_EQ(l->narrow_rows, 5);
                EXPECT_LE(l->short_rows, l->full_rows);
                for (const rect& key : keys)
                    EXPECT_FALSE(narrow.meets(key))
                        << table << " side " << side << ": list at (" << narrow.x << ", " << narrow.y << ") "
                        << narrow.w << " x " << narrow.h << " meets the key at (" << key.x << ", " << key.y << ")";
            }
        }
    }
}

// A member screen's record equals what the rows give every member, but the
// fields of its own rows; a changed row for all members changes every
// member's record.
TEST(WideFamilies, MemberScreensFollowTheRowsForAllMembers) {
    namespace lg = gvm_layoutgen;
    const std::string groups_text = layout_test::read_text(layout_test::tables_dir() + "groups.layout");
    std::string tables_text = layout_test::read_text(layout_test::tables_dir() + "wide.layout");
    // The fields a member row assigns for one member alone.
    std::set<std::string> own;
    {
        std::istringstream in(tables_text);
        const std::regex member(R"(^((SearchListLayout|SelectListLayout)#(\d+)\.(\w+))\s.*)");
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_match(line, m, member))
                own.insert(std::string(m[2]) + "#" + std::string(m[3]) + "." + std::string(m[4]));
    }
    auto run_text = [&](const std::string& text, const char* table, std::vector<int64_t>& values, lg::program& prog) {
        lg::layout_error err;
        ASSERT_TRUE(lg::parse_groups(groups_text, "groups.layout", prog, err)) << err.text();
        ASSERT_TRUE(lg::parse_tables(text, "wide.layout", prog, err)) << err.text();
        std::vector<uint8_t> record = keyboard_skin(480);
        lg::eval_input ein;
        for (const lg::table_decl& t : prog.tables) {
            if (t.name != table) continue;
            ein.width = static_cast<int16_t>(t.name == "640x480" ? 640 : t.name == "800x480" ? 800 : 480);
            ein.height = static_cast<int16_t>(t.name == "480x240" ? 240 : t.name == "480x272" ? 272 : 480);
            ein.skin = record.data();
            ein.skin_size = record.size();
            lg::run_table(prog, t, ein, values);
        }
    };
    for (const char* table : k_family_tables) {
        lg::program prog;
        std::vector<int64_t> values;
        run_text(tables_text, table, values, prog);
        // slot name -> value; compare each member with the others field by field.
        std::map<std::string, std::map<std::string, int64_t>> by_field;  // "Group.field[i].p" -> member -> value
        for (size_t s = 0; s < prog.slots.size(); ++s) {
            const std::string name = lg::slot_name(prog, static_cast<int>(s));
            const size_t hash = name.find('#'), dot = name.find('.', hash);
            if (hash == std::string::npos) continue;
            const std::string group = name.substr(0, hash), member = name.substr(hash + 1, dot - hash - 1);
            if (group != "SearchListLayout" && group != "SelectListLayout") continue;
            std::string field = name.substr(dot + 1);
            const std::string bare = field.substr(0, field.find_first_of("[."));
            if (own.count(group + "#" + member + "." + bare)) continue;
            by_field[group + "." + field][member] = values[s];
        }
        size_t compared = 0;
        for (const auto& [field, members] : by_field) {
            if (field.rfind("SelectListLayout.list_", 0) == 0) continue;  // given per member
            for (const auto& [member, v] : members) {
                EXPECT_EQ(v, members.begin()->second) << table << " " << field << " of " << member;
                ++compared;
            }
        }
        EXPECT_GT(compared, 40u) << table;
    }
    // Changing the row for all members changes every member.
    const std::string from = "SearchListLayout#*.short_rows        2 | = | = | =";
    const size_t at = tables_text.find(from);
    ASSERT_NE(at, std::string::npos);
    tables_text.replace(at, from.size(), "SearchListLayout#*.short_rows        3 | = | = | =");
    lg::program prog;
    std::vector<int64_t> values;
    run_text(tables_text, "800x480", values, prog);
    int members = 0;
    for (size_t s = 0; s < prog.slots.size(); ++s) {
        const std::string name = lg::slot_name(prog, static_cast<int>(s));
        if (name.rfind("SearchListLayout#", 0) != 0 || name.find(".short_rows") == std::string::npos) continue;
        EXPECT_EQ(values[s], 3) << name;
        ++members;
    }
    EXPECT_EQ(members, 8);
}

// Any wide table run after any other of the eleven gives the five families
// the values it gives them run alone, but the fields it keeps.
TEST(WideFamilies, ATableAfterAnotherGivesWhatItGivesAlone) {
    const std::set<std::string> kept = kept_fields();
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    std::vector<uint8_t> record(25392, 0);
    uint32_t seed = 77;
    for (size_t off = 0; off + 4 <= record.size(); off += 8) {
        int16_t v[2];
        for (int16_t& x : v) {
            seed = seed * 1103515245u + 12345u;
            x = static_cast<int16_t>((seed >> 16) % 120);
        }
        std::memcpy(&record[off], v, 4);
    }
    std::vector<uint32_t> colours(76);
    for (int k = 0; k < 76; ++k) colours[k] = 0x00010000u * k + 0x100u + k;
    size_t ntables = 0;
    const gvm_layout_table_info* tables = gvm_layout_tables(&ntables);
    for (size_t ti = 0; ti < ntables; ++ti) {
        const char* first = tables[ti].name;
        for (const char* second : k_family_tables) {
            const gvm_layout_table_info* a = gvm_layout_find_table(first);
            const gvm_layout_table_info* b = gvm_layout_find_table(second);
            families_run alone, after;
            b->run(layout_test::input_over(*b, record, colours), alone.set, alone.apart);
            a->run(layout_test::input_over(*a, record, colours), after.set, after.apart);
            b->run(layout_test::input_over(*b, record, colours), after.set, after.apart);
            for (size_t f = 0; f < count; ++f) {
                if (!screen_family(fields[f].family) || kept.count(layout_test::field_name(fields[f])) ||
                    kept.count(all_members_text(fields[f])))
                    continue;
                ASSERT_EQ(gvm_layout_field_value(after.set, after.apart, f),
                          gvm_layout_field_value(alone.set, alone.apart, f))
                    << second << " after " << first << ": " << layout_test::field_name(fields[f]);
            }
        }
    }
}
