// The address book's entry and group operations over a book of the test's
// own: the duplicate rules (same name within 1000 units on both axes asks,
// farther refuses), the full book, the group of a new entry, the half-width
// names, deleting and clearing by group, the next group id, the built-in
// groups, and what the screens read of damaged records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"

namespace {

struct book_data {
    std::vector<gvm_user_point> points = std::vector<gvm_user_point>(GVM_ADDR_ENTRIES_MAX);
    int16_t count = 0;
    gvm_addr_group groups[GVM_ADDR_GROUPS_MAX] = {};
    int16_t group_count = 0;
    std::vector<uint32_t> saves;
};
book_data* g_book = nullptr;

gvm_user_point entry(const std::u16string& name, int32_t x, int32_t y, uint16_t group = 0) {
    gvm_user_point p{};
    p.x = x;
    p.y = y;
    gvm_hmi_addr_copy_name(p.name, name.c_str());
    p.group = group;
    return p;
}

std::u16string text(const char16_t* t) {
    std::u16string s;
    for (int i = 0; i < GVM_ADDR_NAME_UNITS && t[i]; ++i) s += t[i];
    return s;
}

class AddressBook : public ::testing::Test {
  protected:
    std::unique_ptr<book_data> data = std::make_unique<book_data>();
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> s = std::make_unique<gvm_settings>();
    gvm_app_context* hmi_before = nullptr;
    gvm_screen_hooks hooks_before{};

    void SetUp() override {
        g_book = data.get();
        hmi_before = gvm_hmi_get_app_context();
        hooks_before = gvm_hmi_screen_hooks();
        *ctx = {};
        *s = {};
        ctx->settings = s.get();
        ctx->screen_width = 800;
        ctx->screen_height = 480;
        gvm_hmi_set_app_context(ctx.get());
        gvm_layout_input in;
        in.width = 800;
        in.height = 480;
        in.skin = gvm_hmi_skin_values();
        in.skin_size = GVM_SKIN_RECORD_SIZE;
        ASSERT_EQ(gvm_hmi_run_layout_table("800x480", in), 1);
        gvm_screen_hooks h = hooks_before;
        h.save_params = [](uint32_t mask) {
            g_book->saves.push_back(mask);
            return 0;
        };
        h.address_store = [] {
            gvm_address_store a;
            a.points = reinterpret_cast<uint8_t*>(g_book->points.data());
            a.count = &g_book->count;
            a.groups = reinterpret_cast<uint8_t*>(g_book->groups);
            a.group_count = &g_book->group_count;
            return a;
        };
        gvm_hmi_set_screen_hooks(h);
        gvm_hmi_reset_address_book_state();
        for (const char16_t* name : {u"全部", u"住宿餐饮", u"休闲娱乐", u"购物旅游", u"生活服务", u"汽车服务",
                                     u"金融机构", u"其它"})
            add_group(name);
    }
    void TearDown() override {
        gvm_hmi_reset_address_book_state();
        gvm_hmi_set_screen_hooks(hooks_before);
        gvm_hmi_set_app_context(hmi_before);
        g_book = nullptr;
    }

    void add_group(const char16_t* name, int id = -1) {
        gvm_addr_group& g = data->groups[data->group_count];
        g = {};
        g.id = static_cast<uint32_t>(id >= 0 ? id : data->group_count);
        gvm_hmi_addr_copy_name(g.name, name);
        ++data->group_count;
    }
    void put(const gvm_user_point& p) { data->points[static_cast<size_t>(data->count++)] = p; }
    int32_t add(const gvm_user_point& p) {
        gvm_hmi_addr_state().edited = p;
        return gvm_hmi_add_addr_entry();
    }
    std::vector<std::u16string> names() const {
        std::vector<std::u16string> n;
        for (int i = 0; i < data->count; ++i) n.push_back(text(data->points[static_cast<size_t>(i)].name));
        return n;
    }
};

// Same name: within 1000 units on both axes (inclusive) the overwrite
// question for that entry; farther on either axis the name message, and
// nothing added.
TEST_F(AddressBook, SameNameAsksNearAndRefusesFar) {
    struct {
        int32_t dx, dy;
        bool asks;
    } cases[] = {{900, 0, true}, {0, -900, true}, {1000, 1000, true}, {1001, 0, false}, {1100, 0, false},
                 {0, 1100, false}};
    for (const auto& c : cases) {
        data->count = 0;
        put(entry(u"Other", 0, 0));
        put(entry(u"Home", 410600000, 81160000, 1));
        const int32_t next = add(entry(u"Home", 410600000 + c.dx, 81160000 + c.dy));
        EXPECT_EQ(data->count, 2) << c.dx << "," << c.dy;
        if (c.asks) {
            EXPECT_EQ(next, GVM_SCREEN_FOLLOWUP_DIALOG);
            EXPECT_EQ(gvm_hmi_message_request().ok_argument, 1);
            EXPECT_EQ(text(gvm_hmi_message_request().text), u"该地址簿位置已存在,需覆盖原地址?");
        } else {
            EXPECT_EQ(next, GVM_SCREEN_MESSAGE_BOX);
            EXPECT_EQ(text(gvm_hmi_message_request().text), u"该名称已经存在,请重新输入!");
        }
    }
    // Yes overwrites the entry with the new position and keeps its group.
    gvm_hmi_addr_state().edited = entry(u"Home", 410600900, 81160000);
    data->saves.clear();
    gvm_hmi_overwrite_addr_entry(1);
    EXPECT_EQ(data->points[1].x, 410600900);
    EXPECT_EQ(data->points[1].group, 1);
    EXPECT_EQ(gvm_hmi_addr_state().selected_entry, 1);
    EXPECT_EQ(data->saves, std::vector<uint32_t>{GVM_SAVE_ADDR_ENTRIES});
}

// An entry is appended into "其它" with its name's full-width punctuation
// made half-width; the map is asked to redraw and the entries saved.
TEST_F(AddressBook, AddAppendsIntoOtherWithHalfWidthPunctuation) {
    put(entry(u"A", 1, 1, 1));
    EXPECT_EQ(add(entry(u"北门（东），Ａ", 410600000, 81160000)), -1);
    ASSERT_EQ(data->count, 2);
    EXPECT_EQ(text(data->points[1].name), u"北门(东),A");
    EXPECT_EQ(data->points[1].group, 7);
    EXPECT_EQ(gvm_hmi_addr_state().selected_entry, 1);
    EXPECT_EQ(s->map_changed, 1);
    EXPECT_EQ(data->saves, std::vector<uint32_t>{GVM_SAVE_ADDR_ENTRIES});
}

// Without a group named "其它" a new entry goes into group 7, which is made
// under that name when the table lacks it (a group 7 of another name is
// kept).
TEST_F(AddressBook, NoOtherGroupFallsBackToGroupSeven) {
    data->group_count = 0;
    add_group(u"全部");
    add_group(u"住宿餐饮");
    EXPECT_EQ(add(entry(u"P", 5, 5)), -1);
    EXPECT_EQ(data->points[0].group, 7);
    ASSERT_EQ(data->group_count, 3);
    EXPECT_EQ(data->groups[2].id, 7u);
    EXPECT_EQ(text(data->groups[2].name), u"其它");
    EXPECT_EQ(data->saves, (std::vector<uint32_t>{GVM_SAVE_ADDR_GROUPS, GVM_SAVE_ADDR_ENTRIES}));

    data->group_count = 1;
    add_group(u"家人", 7);
    data->saves.clear();
    EXPECT_EQ(add(entry(u"Q", 9, 9)), -1);
    EXPECT_EQ(data->points[1].group, 7);
    EXPECT_EQ(data->group_count, 2);
    EXPECT_EQ(data->saves, std::vector<uint32_t>{GVM_SAVE_ADDR_ENTRIES});
}

TEST_F(AddressBook, AFullBookRefusesTheAdd) {
    for (int i = 0; i < GVM_ADDR_ENTRIES_MAX; ++i) put(entry(u"P" + std::u16string(1, char16_t(u'0' + i % 10)), i, i));
    EXPECT_EQ(add(entry(u"New", 1, 1)), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"地址簿已满，请先删除一些地址!");
    EXPECT_EQ(data->count, GVM_ADDR_ENTRIES_MAX);
    EXPECT_TRUE(data->saves.empty());
}

// Deleting a group removes its entries wherever they stand and saves both
// parts; a built-in group is never deleted.
TEST_F(AddressBook, DeletingAGroupRemovesItsEntriesEverywhere) {
    add_group(u"常去", 8);
    for (auto [name, group] : std::vector<std::pair<std::u16string, uint16_t>>{
             {u"a", 8}, {u"b", 1}, {u"c", 8}, {u"d", 8}, {u"e", 7}, {u"f", 8}})
        put(entry(name, 0, 0, group));
    gvm_hmi_select_addr_group(1);
    gvm_hmi_delete_addr_group();
    EXPECT_EQ(data->group_count, 9) << "住宿餐饮 is built in";
    EXPECT_EQ(data->count, 6);
    EXPECT_TRUE(data->saves.empty());

    gvm_hmi_select_addr_group(8);
    gvm_hmi_delete_addr_group();
    EXPECT_EQ(data->group_count, 8);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"b", u"e"}));
    EXPECT_EQ(data->saves, (std::vector<uint32_t>{GVM_SAVE_ADDR_GROUPS, GVM_SAVE_ADDR_ENTRIES}));
    EXPECT_EQ(s->map_changed, 1);
}

TEST_F(AddressBook, NextGroupIdFollowsTheLastRecord) {
    add_group(u"G8", 8);
    add_group(u"G9", 9);
    EXPECT_EQ(gvm_hmi_next_addr_group_id(), 10);
    gvm_hmi_select_addr_group(8);
    gvm_hmi_delete_addr_group();
    EXPECT_EQ(gvm_hmi_next_addr_group_id(), 10) << "groups 0..9 with 8 deleted";
    data->group_count = 0;
    EXPECT_EQ(gvm_hmi_next_addr_group_id(), 0);
}

TEST_F(AddressBook, BuiltInGroupsAreKnownByName) {
    add_group(u"常去", 8);
    add_group(u"其它", 9);
    for (int row = 0; row < 8; ++row) EXPECT_EQ(gvm_hmi_is_builtin_addr_group(row), 1) << row;
    EXPECT_EQ(gvm_hmi_is_builtin_addr_group(8), 0);
    EXPECT_EQ(gvm_hmi_is_builtin_addr_group(9), 1);
    EXPECT_EQ(gvm_hmi_is_builtin_addr_group(10), 0);
    EXPECT_EQ(gvm_hmi_find_other_group_id(), 7) << "the first of the name";
}

// Clearing the group "全部" empties the book; another group loses only its
// own entries and those of groups the table does not hold, which are
// listed under "其它".
TEST_F(AddressBook, ClearingAGroup) {
    for (auto [name, group] :
         std::vector<std::pair<std::u16string, uint16_t>>{{u"a", 7}, {u"b", 1}, {u"c", 15}, {u"d", 7}})
        put(entry(name, 0, 0, group));
    EXPECT_TRUE(gvm_hmi_addr_entry_in_group(data->points[2], 7)) << "an unknown group shows under 其它";
    EXPECT_FALSE(gvm_hmi_addr_entry_in_group(data->points[2], 1));
    gvm_hmi_clear_addr_group_entries(7);
    EXPECT_EQ(names(), std::vector<std::u16string>{u"b"});
    gvm_hmi_clear_addr_group_entries(0);
    EXPECT_EQ(data->count, 0);
    EXPECT_EQ(data->saves, (std::vector<uint32_t>{GVM_SAVE_ADDR_ENTRIES, GVM_SAVE_ADDR_ENTRIES}));
}

// Records as a damaged file may hold them: texts without a terminator are
// read within their fields; deleting the first and the last entry moves
// the others.
TEST_F(AddressBook, RecordsAreReadWithinTheirFields) {
    gvm_user_point p{};
    for (char16_t& c : p.name) c = u'x';
    for (char16_t& c : p.voice_text) c = u'y';
    put(p);
    put(entry(u"two", 1, 1));
    put(entry(u"three", 2, 2));
    gvm_user_point r;
    ASSERT_TRUE(gvm_hmi_addr_entry(0, &r));
    EXPECT_EQ(text(r.name), std::u16string(19, u'x'));
    EXPECT_EQ(r.voice_text[19], 0);
    EXPECT_FALSE(gvm_hmi_addr_entry(3, &r));
    EXPECT_FALSE(gvm_hmi_addr_entry(-1, &r));
    gvm_hmi_delete_addr_entry(2);
    gvm_hmi_delete_addr_entry(0);
    EXPECT_EQ(names(), std::vector<std::u16string>{u"two"});
    gvm_hmi_delete_addr_entry(5);
    EXPECT_EQ(data->count, 1);
}

// The sound table: 16 names (sound k's label is the table's entry k + 1),
// and any value outside them reads as sound 0, "无声", and is silent.
TEST_F(AddressBook, SoundNamesAndPhrases) {
    gvm_hmi_build_user_point_sound_table();
    // The labels as the UI texts of a loaded pack give them.
    auto& sounds = gvm_hmi_skin_tables().user_point_sound;
    gvm_hmi_addr_copy_name(sounds[1].label, u"无声");
    gvm_hmi_addr_copy_name(sounds[2].label, u"警告");
    gvm_hmi_addr_copy_name(sounds[16].label, u"播放当前地址");
    char16_t name[GVM_ADDR_NAME_UNITS];
    const std::pair<int, std::u16string> names_of[] = {
        {0, u"无声"}, {1, u"警告"}, {15, u"播放当前地址"}, {16, u"无声"}, {999, u"无声"}, {-3, u"无声"}};
    for (const auto& [k, expected] : names_of) {
        gvm_hmi_addr_sound_name(k, name);
        EXPECT_EQ(text(name), expected) << k;
    }
    EXPECT_EQ(gvm_hmi_addr_sound_phrase(0), -1);
    EXPECT_EQ(gvm_hmi_addr_sound_phrase(1), 1);
    EXPECT_EQ(gvm_hmi_addr_sound_phrase(15), 999);
    EXPECT_EQ(gvm_hmi_addr_sound_phrase(1000), -1);
}

}  // namespace

namespace {

// The list of a group counts its entries only; "其它" also lists the
// entries of groups the table does not hold.
TEST_F(AddressBook, ListRowsOfAGroup) {
    for (auto [name, group] : std::vector<std::pair<std::u16string, uint16_t>>{
             {u"a", 7}, {u"b", 1}, {u"c", 7}, {u"d", 1}, {u"e", 1}, {u"f", 12}})
        put(entry(name, 0, 0, group));
    gvm_hmi_set_current_screen(GVM_SCREEN_ADDR_LIST);
    const std::pair<int, int> rows_of[] = {{1, 3}, {7, 3}, {0, 6}, {2, 0}};
    for (const auto& [row, rows] : rows_of) {
        gvm_hmi_select_addr_group(row);
        gvm_hmi_addr_list_enter_from(GVM_SCREEN_ADDR_GROUPS, 0);
        EXPECT_EQ(gvm_hmi_places_view(GVM_SCREEN_ADDR_LIST).row_count, rows) << row;
        EXPECT_EQ(gvm_hmi_places_view(GVM_SCREEN_ADDR_LIST).selected_row, -1);
    }
}

}  // namespace
