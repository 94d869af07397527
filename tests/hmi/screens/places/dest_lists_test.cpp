// The destination lists over a book, frequent places, an exchange file and
// a history of the test's own: the import's answers to duplicates, the
// full book and the candidates left out; the history's buttons, deletion,
// paging keys and export lines; the frequent places' pick mode, route and
// editor; the destination list's filter and numbers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"
#include "tests/engine/mapdb/search/districts_fixture.h"

// The toolkit filter's book source (hmi/toolkit/input/keypad_dictionary.h,
// whose record constants the address book's header names as well).
struct gvm_address_book_view {
    // The book reaches the filter as raw bytes. The fixture casts its gvm_user_point array to this
    // pointer, so consecutive records must lie sizeof(gvm_user_point) apart.
    const uint8_t* records;
    // Records in use, not the capacity: the array behind it always has GVM_ADDR_ENTRIES_MAX slots.
    int count;
};
using gvm_address_book_source = gvm_address_book_view (*)();
// Declared by hand here, so the struct above must keep the same layout as the definition the
// toolkit is built with; a mismatch in its fields would not be caught at link time.
void gvm_hmi_set_address_book_source(gvm_address_book_source source);

namespace {

// Everything the screens read or write through the hooks. A test fills it before opening a screen
// and checks it afterwards, so one object serves as input and as record of the calls.
struct dest_data {
    // Sized to the full capacity at once and never grown, so the pointer handed out by the address
    // store stays valid while count moves.
    std::vector<gvm_user_point> points = std::vector<gvm_user_point>(GVM_ADDR_ENTRIES_MAX);
    int16_t count = 0;
    gvm_addr_group groups[GVM_ADDR_GROUPS_MAX] = {};
    int16_t group_count = 0;
    gvm_frequent_place places[GVM_FREQUENT_PLACES] = {};
    // The masks given to save_params, in call order. They stay until a test clears them.
    std::vector<uint32_t> saves;
    // The parts given to save_addr_params, in call order; an empty list proves that nothing was
    // saved.
    std::vector<int> addr_parts;
    // The exchange file as the shell hands it over.
    std::vector<gvm_user_point> file;
    // What import_skipped reports. It is set on its own and is not derived from the records in
    // file.
    uint32_t left_out = 0;
    int closed = 0;
};
// The hook lambdas capture nothing and find the running test's data through this pointer. It is
// set before the hooks go in and cleared after they come out.
dest_data* g_dest = nullptr;

// Fields not named here, icon and sound among them, stay zero. Group 1 is the second of the groups
// that SetUp adds.
gvm_user_point user_point(const std::u16string& name, int32_t x, int32_t y, uint16_t group = 1) {
    gvm_user_point p{};
    p.x = x;
    p.y = y;
    gvm_hmi_addr_copy_name(p.name, name.c_str());
    p.group = group;
    return p;
}

// Stops at the first zero or after n units, so an unterminated name cannot run on. Callers with
// other buffers pass their own limit: 80 for message texts, 19 for a history name.
std::u16string units(const char16_t* t, int n = GVM_ADDR_NAME_UNITS) {
    std::u16string s;
    for (int i = 0; i < n && t[i]; ++i) s += t[i];
    return s;
}

// Puts a whole application context of its own in place of the current one, and restores the
// context, hooks and configuration afterwards, so tests do not see each other's changes.
class DestLists : public ::testing::Test {
  protected:
    std::unique_ptr<dest_data> data = std::make_unique<dest_data>();
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> s = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_car_state> car = std::make_unique<gvm_car_state>();
    gvm_app_context* hmi_before = nullptr;
    gvm_screen_hooks hooks_before{};
    gvm_config config_before{};

    void SetUp() override {
        g_dest = data.get();
        // The three old values are taken before anything can fail. googletest runs TearDown even
        // after a fatal failure in SetUp, and it must then have something true to restore.
        hmi_before = gvm_hmi_get_app_context();
        hooks_before = gvm_hmi_screen_hooks();
        config_before = gvm_hmi_config();
        *ctx = {};
        *s = {};
        // These pointers are wired after the context was reset above; the other order would wipe
        // them.
        ctx->settings = s.get();
        ctx->car = car.get();
        ctx->screen_width = 800;
        ctx->screen_height = 480;
        gvm_hmi_set_app_context(ctx.get());
        // The screens' buttons take their places from the layout table, so the tests that count
        // rows or compare edges hold for 800 by 480 only.
        gvm_layout_input in;
        in.width = 800;
        in.height = 480;
        in.skin = gvm_hmi_skin_values();
        in.skin_size = GVM_SKIN_RECORD_SIZE;
        ASSERT_EQ(gvm_hmi_run_layout_table("800x480", in), 1);
        // Starts from the hooks in force, so those not replaced below keep their value.
        gvm_screen_hooks h = hooks_before;
        h.save_params = [](uint32_t mask) {
            g_dest->saves.push_back(mask);
            return 0;
        };
        // The counts go out as pointers: when an import appends an entry, the new number lands in
        // the test's own count.
        h.address_store = [] {
            gvm_address_store a;
            a.points = reinterpret_cast<uint8_t*>(g_dest->points.data());
            a.count = &g_dest->count;
            a.groups = reinterpret_cast<uint8_t*>(g_dest->groups);
            a.group_count = &g_dest->group_count;
            return a;
        };
        h.frequent_places = [] { return reinterpret_cast<uint8_t*>(g_dest->places); };
        h.save_addr_params = [](int part) {
            g_dest->addr_parts.push_back(part);
            return 0;
        };
        h.import_count = [] { return static_cast<uint32_t>(g_dest->file.size()); };
        h.import_skipped = [] { return g_dest->left_out; };
        // An index at or past the end gives null, the answer for a record that does not exist.
        h.import_record = [](uint32_t i) -> const uint8_t* {
            return i < g_dest->file.size() ? reinterpret_cast<const uint8_t*>(&g_dest->file[i]) : nullptr;
        };
        h.close_import = [] { ++g_dest->closed; };
        gvm_hmi_set_screen_hooks(h);
        // The second way to the same book. Both this source and the address store read g_dest, so
        // the list filter and the import work on the same entries.
        gvm_hmi_set_address_book_source([] {
            gvm_address_book_view v{};
            v.records = reinterpret_cast<const uint8_t*>(g_dest->points.data());
            v.count = g_dest->count;
            return v;
        });
        gvm_hmi_reset_address_book_state();
        // Eight groups with the ids 0 to 7. Tests rely on that: 7 is the last one that exists,
        // while 42 and 99 are not in the table.
        for (const char16_t* name : {u"全部", u"住宿餐饮", u"休闲娱乐", u"购物旅游", u"生活服务", u"汽车服务",
                                     u"金融机构", u"其它"})
            add_group(name);
        const char16_t* labels[GVM_FREQUENT_PLACES] = {u"家", u"单位", u"常用地点3", u"常用地点4"};
        for (int k = 0; k < GVM_FREQUENT_PLACES; ++k) gvm_hmi_addr_copy_name(data->places[k].label, labels[k]);
    }
    // The address book state is reset while the test's hooks are still in place, and g_dest is
    // cleared last, because the lambdas dereference it without a check.
    void TearDown() override {
        gvm_hmi_reset_address_book_state();
        gvm_hmi_set_address_book_source(nullptr);
        gvm_hmi_set_screen_hooks(hooks_before);
        // The accessor returns a reference, so this assignment undoes the export switch that some
        // tests change.
        gvm_hmi_config() = config_before;
        gvm_hmi_set_app_context(hmi_before);
        g_dest = nullptr;
    }

    // The id is the index at which the group is added, so the two are equal throughout the table.
    // The caller must stay below GVM_ADDR_GROUPS_MAX.
    void add_group(const char16_t* name) {
        gvm_addr_group& g = data->groups[data->group_count];
        g = {};
        g.id = static_cast<uint32_t>(data->group_count);
        gvm_hmi_addr_copy_name(g.name, name);
        ++data->group_count;
    }
    // Appends at count and then raises it; the caller must leave room below GVM_ADDR_ENTRIES_MAX.
    void put(const gvm_user_point& p) { data->points[static_cast<size_t>(data->count++)] = p; }
    std::vector<std::u16string> names() const {
        std::vector<std::u16string> n;
        for (int i = 0; i < data->count; ++i) n.push_back(units(data->points[static_cast<size_t>(i)].name));
        return n;
    }
    // Looks for a call with exactly this mask; a call that combined it with other bits would not
    // count.
    bool saved(uint32_t mask) const {
        for (uint32_t m : data->saves)
            if (m == mask) return true;
        return false;
    }
    // At most 18 units of the name are copied into a cleared entry. kind is one of the letters
    // 'S', 'G' and 'P' in these tests, and the export and deletion tests check that it travels
    // with its entry.
    void history(char kind, int32_t x, int32_t y, const std::u16string& name) {
        gvm_history_entry& e = s->history[s->history_count++];
        e = {};
        e.x = x;
        e.y = y;
        for (size_t i = 0; i < name.size() && i < 18; ++i) e.name[i] = name[i];
        e.kind = kind;
    }
    static int32_t screen() { return gvm_hmi_get_current_screen(); }
};

// ---- the import -------------------------------------------------------------------

class AddrImport : public DestLists {
  protected:
    // The current screen is set by hand first, because the entry function is called directly here
    // and not through a screen change. Calling it again starts a new import over whatever file
    // then holds.
    void open_file() {
        gvm_hmi_set_current_screen(GVM_SCREEN_ADDR_IMPORT);
        gvm_hmi_addr_import_enter_from(GVM_SCREEN_ADDR_GROUPS, 0);
    }
    int32_t run() { return gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_RUN); }
    // The four-choice dialog's answer, as it runs it, then the resume.
    int32_t answer(int choice) {
        // Runs the chosen callback with the request's own parameter, then resumes the import as if
        // the dialog had closed. The import goes on inside the resume, so the screen returned is
        // the dialog again if another duplicate turns up.
        const gvm_choice4_request& r = gvm_hmi_choice4_request();
        r.choices[choice](r.parameter);
        gvm_hmi_set_current_screen(GVM_SCREEN_ADDR_IMPORT);
        gvm_hmi_addr_import_resume(GVM_SCREEN_CHOICE4_DIALOG);
        return screen();
    }
};

TEST_F(AddrImport, TickedIntoAnEmptyBookInFileOrderEndingOnTheGroups) {
    // The second entry carries group 99, which is not among the ids 0 to 7, so it must land in the
    // group for others while its neighbours keep group 1.
    data->file = {user_point(u"甲", 1, 1), user_point(u"乙", 2, 2, 99), user_point(u"丙", 3, 3)};
    open_file();
    EXPECT_EQ(gvm_hmi_button(GVM_ADDR_IMPORT_RUN)->state, GVM_BUTTON_DISABLED) << "nothing ticked";
    gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_ALL);
    // The flag holds what the next press will do, not what the last one did: after everything has
    // been ticked it reads 0.
    EXPECT_EQ(gvm_hmi_addr_import_view().select_all, 0) << "the next press clears";
    EXPECT_EQ(run(), GVM_SCREEN_ADDR_GROUPS);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"甲", u"乙", u"丙"}));
    EXPECT_EQ(data->points[1].group, GVM_ADDR_OTHER_GROUP_ID) << "a group the table lacks";
    EXPECT_EQ(data->points[0].group, 1);
    EXPECT_TRUE(saved(GVM_SAVE_ADDR_ENTRIES));
    // Only a lower bound: the file must have been closed, however many times.
    EXPECT_GE(data->closed, 1);
}

// Each answer to the question on a duplicate, as a table: what the book
// holds after the file's three entries (two of them in the book already).
TEST_F(AddrImport, AnswersToADuplicate) {
    // One row gives the answers in the order of the questions and the book expected afterwards.
    // The x values tell an entry kept (1, 2) from one overwritten (10, 20), since the names are
    // the same either way.
    struct answer_case {
        const char* what;
        std::vector<int> answers;  // the choices' indices, in the order asked
        std::vector<std::u16string> book;
        std::vector<int32_t> xs;  // the x of each entry after
        int32_t last_screen;
    };
    // In the first row both duplicates are skipped, so x stays 1 and 2 and only 丙 is appended with
    // 30. Overwriting replaces in place, so the order holds and x becomes 10, 20, 30. In the last
    // row 甲 is skipped and the stop comes at 乙, so 丙 is never reached.
    const answer_case cases[] = {
        {"skip, then the next duplicate asks again", {1, 1}, {u"甲", u"乙", u"丙"}, {1, 2, 30}, 680500},
        {"overwrite, then the next asks", {0, 0}, {u"甲", u"乙", u"丙"}, {10, 20, 30}, 680500},
        {"overwrite all: one question", {2}, {u"甲", u"乙", u"丙"}, {10, 20, 30}, 680500},
        {"stop keeps what was imported and stays", {1, 3}, {u"甲", u"乙"}, {1, 2}, GVM_SCREEN_ADDR_IMPORT},
    };
    for (const answer_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A count of zero empties the book, since put writes from the start again. The saves are
        // cleared too, or the check at the end could be met by an earlier case.
        data->count = 0;
        data->saves.clear();
        put(user_point(u"甲", 1, 1));
        put(user_point(u"乙", 2, 2));
        data->file = {user_point(u"甲", 10, 10), user_point(u"乙", 20, 20), user_point(u"丙", 30, 30)};
        open_file();
        gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_ALL);
        int32_t next = run();
        // The loop ends when no question is open or the answers run out. Too few questions show as
        // a wrong asked, too many as a next that is still the dialog.
        size_t asked = 0;
        while (next == GVM_SCREEN_CHOICE4_DIALOG && asked < c.answers.size()) next = answer(c.answers[asked++]);
        EXPECT_EQ(asked, c.answers.size());
        EXPECT_EQ(next, c.last_screen);
        EXPECT_EQ(names(), c.book);
        std::vector<int32_t> xs;
        for (int i = 0; i < data->count; ++i) xs.push_back(data->points[static_cast<size_t>(i)].x);
        EXPECT_EQ(xs, c.xs);
        // Holds for the stop as well, although in that case no entry was added or changed.
        EXPECT_TRUE(saved(GVM_SAVE_ADDR_ENTRIES));
    }
}

TEST_F(AddrImport, TheQuestionNamesTheEntryInTheBook) {
    // The entry and the candidate share the name but not the coordinates, so the question must
    // come from the name.
    put(user_point(u"甲", 1, 1));
    data->file = {user_point(u"甲", 10, 10)};
    open_file();
    gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_ALL);
    ASSERT_EQ(run(), GVM_SCREEN_CHOICE4_DIALOG);
    EXPECT_EQ(units(gvm_hmi_choice4_request().text, 80), u"\"甲已经存在,是否覆盖?");
    EXPECT_EQ(gvm_hmi_addr_import_view().duplicate, 0);
}

TEST_F(AddrImport, AFullBookSavesThePartImported) {
    // Leaves exactly one slot free. Each name gets its own second character from 0x4E00 upwards,
    // so none equals 新一 or 新二 and no duplicate question gets in the way.
    for (int i = 0; i < GVM_ADDR_ENTRIES_MAX - 1; ++i) put(user_point(u"点" + std::u16string(1, char16_t(0x4E00 + i)), i, i));
    data->file = {user_point(u"新一", 1, 1), user_point(u"新二", 2, 2)};
    open_file();
    gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_ALL);
    // 新一 takes the last slot and 新二 finds the book full. The message ends the import, but the
    // entry already added stays and is saved.
    EXPECT_EQ(run(), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(data->count, GVM_ADDR_ENTRIES_MAX);
    EXPECT_EQ(units(data->points[GVM_ADDR_ENTRIES_MAX - 1].name), u"新一");
    EXPECT_TRUE(saved(GVM_SAVE_ADDR_ENTRIES));
    EXPECT_EQ(gvm_hmi_message_request().return_screen, static_cast<uint32_t>(GVM_SCREEN_ADDR_GROUPS));
    EXPECT_EQ(units(gvm_hmi_message_request().text, 80), u"地址簿列表已满!请删除部分地址后再导入!");
}

TEST_F(AddrImport, SelectAllAlternatesAndAnEmptyFileDisablesTheImport) {
    data->file = {user_point(u"甲", 1, 1), user_point(u"乙", 2, 2)};
    open_file();
    // Two presses in a row: the first ticks both candidates, the second clears both and so
    // disables the import again.
    gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_ALL);
    EXPECT_EQ(gvm_hmi_addr_import_view().ticks[1], 1);
    gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_ALL);
    EXPECT_EQ(gvm_hmi_addr_import_view().ticks[0], 0);
    EXPECT_EQ(gvm_hmi_addr_import_view().ticks[1], 0);
    EXPECT_EQ(gvm_hmi_button(GVM_ADDR_IMPORT_RUN)->state, GVM_BUTTON_DISABLED);
    EXPECT_EQ(run(), GVM_SCREEN_ADDR_IMPORT) << "nothing ticked: nothing happens";

    // The second half opens a file with no usable record. The press on select-all then has nothing
    // to tick, so the import button must stay disabled, while the number left out is still shown
    // by the view.
    data->file.clear();
    data->left_out = 1;  // one record with an unterminated name
    open_file();
    gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_ALL);
    EXPECT_EQ(gvm_hmi_button(GVM_ADDR_IMPORT_RUN)->state, GVM_BUTTON_DISABLED);
    EXPECT_EQ(gvm_hmi_addr_import_view().candidates, 0);
    EXPECT_EQ(gvm_hmi_addr_import_view().left_out, 1);
    EXPECT_EQ(data->count, 0);
}

TEST_F(AddrImport, CandidatesReadAsLoadedEntries) {
    gvm_user_point raw = user_point(u"甲", 1, 1);
    // Fills every unit, leaving no terminator. Reading the record must cut the name at its last
    // unit and set the icon 500 and the sound 77 to 0.
    std::fill(std::begin(raw.name), std::end(raw.name), u'名');
    raw.icon = 500;
    raw.sound = 77;
    data->file = {raw};
    open_file();
    gvm_user_point p;
    ASSERT_TRUE(gvm_hmi_addr_import_record(0, &p));
    EXPECT_EQ(p.name[GVM_ADDR_NAME_UNITS - 1], 0);
    EXPECT_EQ(p.icon, 0);
    EXPECT_EQ(p.sound, 0);
    // The file holds one record, so index 1 is the first that must be refused.
    EXPECT_FALSE(gvm_hmi_addr_import_record(1, &p));
    // Ids and indices are equal in this table, so 7 is right as either; -1 means no such group.
    EXPECT_EQ(gvm_hmi_addr_group_exists(7), 7);
    EXPECT_EQ(gvm_hmi_addr_group_exists(42), -1);
}

// ---- the history ---------------------------------------------------------------------

class History : public DestLists {
  protected:
    // Enters and draws once before a test looks at the buttons. Tests call it again after changing
    // the configuration or the count, because the view is worked out anew on entry.
    void open() {
        gvm_hmi_set_current_screen(GVM_SCREEN_HISTORY);
        gvm_hmi_history_enter_from(GVM_SCREEN_SEARCH_MENU, 0);
        gvm_hmi_history_draw(nullptr);
    }
    static uint8_t state(int b) { return gvm_hmi_button(b)->state; }
};

TEST_F(History, AnEmptyHistoryDisablesItsButtons) {
    gvm_hmi_config().history_export = 1;
    open();
    const gvm_history_view v = gvm_hmi_history_view();
    // int{...} brings the button constants to the type of the row numbers, as a braced list in a
    // range-for needs a single type. The first and the last row stand for all rows.
    for (int b : {int{GVM_HISTORY_DELETE}, int{GVM_HISTORY_CLEAR}, int{GVM_HISTORY_SHOW}, int{GVM_HISTORY_EXPORT},
                  v.first_row, v.first_row + v.rows - 1})
        EXPECT_EQ(state(b), GVM_BUTTON_DISABLED) << b;
    // buttons is one past the highest button number in use, not a number of visible buttons;
    // compare the value without the export button in the next test.
    EXPECT_EQ(v.buttons, GVM_HISTORY_EXPORT + 1);
    EXPECT_EQ(gvm_hmi_history_action(GVM_HISTORY_DELETE), GVM_SCREEN_HISTORY);
}

TEST_F(History, TheExportSwitchMakesTheButton) {
    history('G', 1, 1, u"甲");
    // Set before open, and the screen is opened again after the switch changes, since the buttons
    // are made for the setting found on entry.
    gvm_hmi_config().history_export = 0;
    open();
    const gvm_history_view v = gvm_hmi_history_view();
    EXPECT_EQ(v.buttons, v.first_row + v.rows) << "no export button";
    gvm_hmi_config().history_export = 1;
    open();
    EXPECT_EQ(gvm_hmi_history_view().buttons, GVM_HISTORY_EXPORT + 1);
    const gvm_button* ex = gvm_hmi_button(GVM_HISTORY_EXPORT);
    const gvm_button* del = gvm_hmi_button(GVM_HISTORY_DELETE);
    // The export button ends one pixel before the delete button begins.
    EXPECT_EQ(ex->right + 1, del->left) << "left of delete";
    EXPECT_EQ(ex->top, del->top);
}

TEST_F(History, DeletingTheLastEntryOnRowZeroOfTheLastPageMovesAPageUp) {
    // Nine entries on pages of four start at 0, 4 and 8, so entry 8 stands alone on row 0 of the
    // last page.
    for (int i = 0; i < 9; ++i) history('G', i, i, u"点" + std::u16string(1, char16_t(u'0' + i)));
    open();
    const int rows = gvm_hmi_history_view().rows;
    // An assertion and not an expectation, because all positions below are worked out for four
    // rows.
    ASSERT_EQ(rows, 4);
    gvm_hmi_history_action(GVM_HISTORY_PAGE_DOWN);
    gvm_hmi_history_action(GVM_HISTORY_PAGE_DOWN);
    ASSERT_EQ(gvm_hmi_history_view().first, 8);
    gvm_hmi_history_action(gvm_hmi_history_view().first_row);  // entry 8, row 0
    ASSERT_EQ(gvm_hmi_history_view().selected, 8);
    gvm_hmi_history_delete_entry(8);
    const gvm_history_view v = gvm_hmi_history_view();
    EXPECT_EQ(s->history_count, 8);
    // With eight entries left the page at 8 would be empty, so the view goes back to 4. The
    // selection takes the bottom row there: 4 + 3 = 7, the new last entry.
    EXPECT_EQ(v.first, 4);
    EXPECT_EQ(v.selected_row, 3);
    EXPECT_EQ(v.selected, 7);
    EXPECT_TRUE(saved(1));
    // With eight entries the valid indices end at 7, so the same call now does nothing.
    gvm_hmi_history_delete_entry(8);  // outside the list: ignored
    EXPECT_EQ(s->history_count, 8);
}

TEST_F(History, DeletingShiftsTheRestAndClearingEmpties) {
    history('S', 1, 1, u"起");
    history('G', 2, 2, u"终");
    history('P', 3, 3, u"经");
    open();
    // Removing index 0 moves the others down by one with all their fields: 终 comes to 0 and the
    // entry of kind 'P' to 1.
    gvm_hmi_history_delete_entry(0);
    EXPECT_EQ(s->history_count, 2);
    EXPECT_EQ(units(s->history[0].name, 19), u"终");
    EXPECT_EQ(s->history[1].kind, 'P');
    gvm_hmi_history_clear();
    EXPECT_EQ(s->history_count, 0);
    // -1 stands for no selection.
    EXPECT_EQ(gvm_hmi_history_view().selected, -1);
}

TEST_F(History, ADeletionNeverLeavesAnEmptyPage) {
    // Five entries make pages at 0 and 4. The one deleted is on the other page, yet the four left
    // fill a single page, so the view at 4 must return to 0.
    for (int i = 0; i < 5; ++i) history('G', i, i, u"点");
    open();
    gvm_hmi_history_action(GVM_HISTORY_PAGE_DOWN);
    ASSERT_EQ(gvm_hmi_history_view().first, 4);
    gvm_hmi_history_delete_entry(0);
    EXPECT_EQ(gvm_hmi_history_view().first, 0) << "the last page again";
}

TEST_F(History, KeysTwoAndThreeScrollAtTheEdgeRows) {
    for (int i = 0; i < 6; ++i) history('G', i, i, u"点");
    open();
    const gvm_history_view v = gvm_hmi_history_view();
    // The second field is the key: 3 moves down and 2 moves up.
    gvm_input_event down{GVM_INPUT_KEY, 3, 0, 0};
    gvm_input_event up{GVM_INPUT_KEY, 2, 0, 0};
    // Focus the bottom row, then down: the list moves by one entry.
    gvm_hmi_history_action(v.first_row + v.rows - 1);
    gvm_hmi_history_input(&down);
    EXPECT_EQ(gvm_hmi_history_view().first, 1);
    // The focus stays on the bottom row while the list moves under it, so pressing again would go
    // on scrolling.
    EXPECT_EQ(gvm_hmi_history_view().focus, v.first_row + v.rows - 1);
    // Puts the focus on the top row, the only place in this test where key 2 has to scroll: first
    // goes from 1 back to 0.
    gvm_hmi_history_action(v.first_row);
    gvm_hmi_history_input(&up);
    EXPECT_EQ(gvm_hmi_history_view().first, 0);
}

TEST_F(History, ACountBeyondTheTableIsHeldToIt) {
    // The count comes from the settings and may be out of range. The view holds it between 0 and
    // the 100 entries of the table: 300 reads as 100, -5 as 0.
    s->history_count = 300;
    open();
    EXPECT_EQ(gvm_hmi_history_view().count, 100);
    s->history_count = -5;
    open();
    EXPECT_EQ(gvm_hmi_history_view().count, 0);
}

TEST_F(History, ShowOnTheMapHandsTheHistoryToThePreview) {
    history('S', 10, 20, u"起");
    history('G', 30, 40, u"终");
    open();
    // The second row is entry 1 on the first page. The map is centred on that entry, but the
    // preview gets the whole history, hence a count of 2 with index 1.
    gvm_hmi_history_action(gvm_hmi_history_view().first_row + 1);
    EXPECT_EQ(gvm_hmi_history_action(GVM_HISTORY_SHOW), GVM_SCREEN_LIST_ITEM_PREVIEW);
    EXPECT_EQ(s->map_centre_x, 30);
    EXPECT_EQ(units(gvm_hmi_map_preview_point().name), u"终");
    EXPECT_EQ(gvm_hmi_preview_item_count(), 2);
    EXPECT_EQ(gvm_hmi_preview_item_index(), 1);
}

// The export's lines by the kind of point, over a district file of the
// test's own: a county of a city, a province's city without children, a
// province without cities, a point outside, an entry without a name.
class HistoryExport : public DestLists {
  protected:
    std::unique_ptr<district_test::district_set> set;
    std::filesystem::path root;
    // The base fixture goes first, then the district file, then the platform with its folders;
    // TearDown undoes them in reverse.
    void SetUp() override {
        DestLists::SetUp();
        using district_test::box;
        using district_test::district;
        // The boxes are in grid cells. Cells 0 to 20 across belong to 广州市 and its county, 20 to 40
        // to 深圳市, which has no county, and 40 to 60 to 海南, which has no city. Anything beyond 60
        // lies outside every district.
        set = std::make_unique<district_test::district_set>(
            "history_export", std::vector<mapbuild_category>{
                                  district(440000, 0, 1, u"广东", "GD", "guangdong", {box(0, 0, 40, 20)}),
                                  district(440100, 440000, 2, u"广州市", "GZS", "guangzhoushi", {box(0, 0, 20, 20)}),
                                  district(440300, 440000, 2, u"深圳市", "SZS", "shenzhenshi", {box(20, 0, 40, 20)}),
                                  district(440103, 440100, 3, u"中心区", "ZXQ", "zhongxinqu", {box(0, 0, 20, 20)}),
                                  district(460000, 0, 1, u"海南", "HN", "hainan", {box(40, 0, 60, 20)}),
                              });
        ASSERT_EQ(set->open_all(), 0);
        // The process id keeps test runs at the same time apart, and removing the folder first
        // clears what an aborted run with the same id left.
        root = std::filesystem::temp_directory_path() / ("gvm-history-export-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "run");
        plat_config c;
        c.backend = "headless";
        c.data_dir = root.string();
        c.runtime_dir = (root / "run").string();
        ASSERT_EQ(plat_init(&c), 0);
    }
    void TearDown() override {
        // The platform is shut down before its folder is deleted. The error_code form reports a
        // failed removal there and does not throw out of TearDown.
        plat_shutdown();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        set.reset();
        DestLists::TearDown();
    }
    // The middle of cell k across, half a cell from any box edge, so a point is never on a border:
    // mx(25) is 25.5 cells from X0, well within 20 to 40.
    static int32_t mx(int k) { return district_test::X0 + k * district_test::S + district_test::S / 2; }
    static int32_t my() { return district_test::Y0 + 5 * district_test::S; }
    // Read in binary mode, so that the line ends are compared byte for byte as "\r\n".
    std::string file() const {
        // The program folder, "\Storage Card", is the root of the mapped paths.
        std::ifstream f(root / GVM_HISTORY_EXPORT_FILE, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

TEST_F(HistoryExport, OneLinePerEntryByItsDistricts) {
    // One entry for each form of line. Cell 5 gives province, city and name; cell 25, in a city
    // without counties, only province and name. Cell 45 leaves the city field empty and passes the
    // comma in the name through unquoted. Cell 90 leaves both fields empty. Cell 6 has no name, so
    // the export puts its own words after three dots.
    history('S', mx(5), my(), u"公司");
    history('G', mx(25), my(), u"南山");
    history('P', mx(45), my(), u"海口,港");
    history('G', mx(90), my(), u"远郊");
    history('G', mx(6), my(), u"");
    ASSERT_EQ(gvm_hmi_history_export(), 0);
    // 广东 = B9E3 B6AB, 广州市 = B9E3 D6DD CAD0, 深圳市 = C9EE DBDA CAD0.
    const std::string expected = std::string("\xB9\xE3\xB6\xAB,\xB9\xE3\xD6\xDD\xCA\xD0,\xB9\xAB\xCB\xBE\r\n") +
                                 "\xB9\xE3\xB6\xAB,\xC4\xCF\xC9\xBD\r\n" +
                                 "\xBA\xA3\xC4\xCF,,\xBA\xA3\xBF\xDA,\xB8\xDB\r\n" + ",,\xD4\xB6\xBD\xBC\r\n" +
                                 "\xB9\xE3\xB6\xAB,\xB9\xE3\xD6\xDD\xCA\xD0,...\xB8\xBD\xBD\xFC\r\n";
    EXPECT_EQ(file(), expected);
}

TEST_F(HistoryExport, AnEmptyHistoryGivesAnEmptyFileAndAFailureKeepsTheOldOne) {
    ASSERT_EQ(gvm_hmi_history_export(), 0);
    EXPECT_EQ(file(), "");
    history('G', mx(90), my(), u"远郊");
    ASSERT_EQ(gvm_hmi_history_export(), 0);
    // Kept for comparison. The entry added below would change the export, so an unchanged file
    // proves that the failed attempt did not touch it.
    const std::string before = file();
    // The temporary file cannot be made: the export fails and the file
    // written before stays.
    std::filesystem::create_directories(root / (std::string(GVM_HISTORY_EXPORT_FILE) + ".tmp"));
    history('G', mx(91), my(), u"更远");
    EXPECT_EQ(gvm_hmi_history_export(), -1);
    EXPECT_EQ(file(), before);
    // The same failure once more, now through the button, where it has to reach the user as a
    // message.
    gvm_hmi_config().history_export = 1;
    gvm_hmi_set_current_screen(GVM_SCREEN_HISTORY);
    gvm_hmi_history_enter_from(GVM_SCREEN_SEARCH_MENU, 0);
    EXPECT_EQ(gvm_hmi_history_action(GVM_HISTORY_EXPORT), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(units(gvm_hmi_message_request().text, 80), u"历史记录导出失败");
}

// ---- the frequent places ---------------------------------------------------------------

class FavPlaces : public DestLists {
  protected:
    // Sets the point and the name but leaves the label that SetUp wrote.
    void set_place(int k, const std::u16string& name, int32_t x, int32_t y) {
        data->places[k].x = x;
        data->places[k].y = y;
        gvm_hmi_addr_copy_name(data->places[k].name, name.c_str());
    }
    // The pick flag is set before entering because the state of the slots depends on it.
    void open(int32_t caller, uint16_t pick) {
        gvm_hmi_pick_search_flag() = pick;
        gvm_hmi_set_current_screen(GVM_SCREEN_FAV_PLACES);
        gvm_hmi_fav_places_enter_from(caller, 0);
    }
};

TEST_F(FavPlaces, PickModeDisablesEmptySlotsAndTheEditor) {
    set_place(0, u"家园小区", 100, 200);
    open(GVM_SCREEN_SEARCH_MENU, 1);
    // Only slot 0 has been filled, so in pick mode it alone may be chosen, and the editor is
    // closed as well.
    EXPECT_NE(gvm_hmi_button(GVM_FAV_SLOT)->state, GVM_BUTTON_DISABLED);
    for (int k = 1; k < GVM_FREQUENT_PLACES; ++k)
        EXPECT_EQ(gvm_hmi_button(GVM_FAV_SLOT + k)->state, GVM_BUTTON_DISABLED) << k;
    EXPECT_EQ(gvm_hmi_button(GVM_FAV_EDIT)->state, GVM_BUTTON_DISABLED);
    EXPECT_EQ(gvm_hmi_fav_places_action(GVM_FAV_SLOT), GVM_SCREEN_LIST_ITEM_PREVIEW);
    EXPECT_EQ(units(gvm_hmi_map_preview_point().name), u"家园小区");
    // -1 because the point comes from a slot and not from a list with a position.
    EXPECT_EQ(gvm_hmi_preview_item_index(), -1);
    // Without pick mode the empty slots are enabled too; pressing one then leads to a message, as
    // the route test shows.
    open(836766, 0);
    for (int k = 0; k < GVM_FREQUENT_PLACES; ++k) EXPECT_NE(gvm_hmi_button(GVM_FAV_SLOT + k)->state, GVM_BUTTON_DISABLED);
    EXPECT_EQ(gvm_hmi_button(GVM_FAV_EDIT)->enabled, 1);
}

TEST_F(FavPlaces, ARouteToASlotStartsAtTheCar) {
    // The car's position differs from zero and from the slot's, so the start can only have come
    // from it.
    car->x = 7;
    car->y = 8;
    set_place(1, u"单位大楼", 300, 400);
    // Via points left from an earlier route; setting the new route must drop them.
    s->via_count = 2;
    s->via[0].set = 1;
    s->ask_route_mode = 1;
    open(836766, 0);
    EXPECT_EQ(gvm_hmi_fav_places_action(GVM_FAV_SLOT + 1), 99999905) << "the route mode asked first";
    EXPECT_EQ(s->dest.x, 0) << "nothing set before the mode is chosen";
    // Called directly here in place of answering the question about the route mode. It works on
    // the slot chosen by the press before, slot 1.
    gvm_hmi_fav_place_set_route();
    EXPECT_EQ(s->start.x, 7);
    EXPECT_EQ(s->start.set, 1);
    EXPECT_EQ(s->dest.x, 300);
    EXPECT_EQ(units(s->dest.name), u"单位大楼");
    EXPECT_EQ(s->via_count, 0);
    EXPECT_EQ(gvm_hmi_fav_places_view().chosen, 1);
    EXPECT_EQ(gvm_hmi_fav_places_action(GVM_FAV_SLOT + 2), GVM_SCREEN_MESSAGE_BOX) << "an empty slot";
    EXPECT_EQ(units(gvm_hmi_message_request().text, 80), u"请设置地址后再导航！");
    // The coordinates remain, so the slot still counts as a destination. Slot 1 is also still the
    // chosen one: the press on the empty slot 2 did not move the choice, or dest.x would not be
    // 300.
    set_place(1, u"", 300, 400);
    gvm_hmi_fav_place_set_route();
    EXPECT_EQ(s->dest.x, 300);
    EXPECT_NE(units(s->dest.name), u"单位大楼") << "a slot without a name takes the map's";
}

TEST_F(FavPlaces, TheEditorKeepsItsCopyUntilOk) {
    open(836766, 0);
    EXPECT_EQ(gvm_hmi_fav_places_action(GVM_FAV_EDIT), GVM_SCREEN_FAV_PLACE_EDIT);
    gvm_hmi_set_current_screen(GVM_SCREEN_FAV_PLACE_EDIT);
    EXPECT_EQ(gvm_hmi_fav_editor_action(GVM_FAV_EDIT_SET), GVM_SCREEN_NAME_SEARCH);
    EXPECT_EQ(gvm_hmi_fav_place_editing(), 1);
    EXPECT_EQ(gvm_hmi_pick_search_flag(), 0);
    // The preview's use-this-point writes the working copy.
    gvm_frequent_place& home = gvm_hmi_fav_editor_copy()[0];
    home.x = 55;
    gvm_hmi_addr_copy_name(home.name, u"新家");
    // The set button led to the name search, so the test returns to the editor before it cancels.
    gvm_hmi_set_current_screen(GVM_SCREEN_FAV_PLACE_EDIT);
    gvm_hmi_fav_editor_action(GVM_FAV_EDIT_CANCEL);
    EXPECT_EQ(data->places[0].name[0], 0) << "cancel leaves the slots";
    EXPECT_EQ(gvm_hmi_fav_place_editing(), 0);
    EXPECT_TRUE(data->addr_parts.empty());

    // Editing starts over after the cancel. Both fields are written again, so the result does not
    // depend on what the new copy holds.
    gvm_hmi_set_current_screen(GVM_SCREEN_FAV_PLACE_EDIT);
    gvm_hmi_fav_place_editor_enter_from(GVM_SCREEN_FAV_PLACES, 0);
    gvm_hmi_fav_editor_copy()[0].x = 55;
    gvm_hmi_addr_copy_name(gvm_hmi_fav_editor_copy()[0].name, u"新家");
    gvm_hmi_fav_editor_action(GVM_FAV_EDIT_OK);
    EXPECT_EQ(units(data->places[0].name), u"新家");
    EXPECT_EQ(data->places[0].x, 55);
    // Exactly one save, for the places part; comparing the whole list also rules out a second
    // call.
    EXPECT_EQ(data->addr_parts, std::vector<int>{GVM_ADDR_PART_PLACES});
}

// ---- the destination list ----------------------------------------------------------------

TEST_F(DestLists, TypingNarrowsAndTheGroupChoiceFilters) {
    // The numbers matter below: 玉兰 begins the names at 0 and 3, and those two are in the groups 1
    // and 7.
    put(user_point(u"玉兰酒店", 1, 1, 1));
    put(user_point(u"东湖公园", 2, 2, 2));
    put(user_point(u"海天餐厅", 3, 3, 1));
    put(user_point(u"玉兰花园", 4, 4, 7));
    gvm_hmi_set_current_screen(GVM_SCREEN_DEST_LIST);
    gvm_hmi_dest_list_enter_from(GVM_SCREEN_SEARCH_MENU, 0);
    EXPECT_EQ(gvm_hmi_dest_list_count(), 4);
    gvm_hmi_set_input_text(u"玉兰");
    ASSERT_EQ(gvm_hmi_dest_list_count(), 2);
    // The table maps a row of the narrowed list to its index in the book, so the second row gives
    // 3, and numbers shown from it do not change while typing.
    EXPECT_EQ(gvm_hmi_dest_list_index_table()[1], 3) << "the number in the whole book is 4";
    // Turns the group filter on for index 1 and resumes as if the group choice had closed. Text
    // and group apply together: of 玉兰酒店 and 玉兰花园 only the first is in group 1, so one remains.
    gvm_hmi_dest_list_all_groups() = 0;
    gvm_hmi_addr_state().current_group_index = 1;
    gvm_hmi_set_current_screen(GVM_SCREEN_DEST_LIST);
    gvm_hmi_dest_list_resume(GVM_SCREEN_GROUP_CHOICE);
    EXPECT_EQ(gvm_hmi_dest_list_count(), 1);
    EXPECT_EQ(units(gvm_hmi_dest_list_view().typed), u"玉兰") << "the text kept";
    // Both limits are lifted here, the group by the flag and the text by the empty input, and all
    // four entries return.
    gvm_hmi_dest_list_all_groups() = 1;
    gvm_hmi_set_input_text(u"");
    EXPECT_EQ(gvm_hmi_dest_list_count(), 4) << "deleting the text widens to the whole book";
}

}  // namespace
