// The import screen over exchange files the shell's export writer makes and
// its checked import opens, as the program wires them: the book's own
// entries back as duplicates, the full book into an empty one, a record the
// shell leaves out, a file announcing more records than it holds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/screens/screens.h"
#include "tests/shell/params/param_fixture.h"

namespace {

// Fixture for export and import round trips: the book is filled in memory, the export writer turns
// it into a file, and the import screen reads that file back.
class ExchangeImport : public ParamFiles {
  protected:
    gvm_screen_hooks hooks_before{};
    void SetUp() override {
        // An ASSERT in the base set-up returns from that function only. This wrapper makes the
        // failure end this set-up too, before hooks are installed.
        ASSERT_NO_FATAL_FAILURE(ParamFiles::SetUp());
        hooks_before = gvm_hmi_screen_hooks();
        gvm_hmi_install_layer_hooks();  // the shell's own hooks
        gvm_hmi_default_address_groups();
        gvm_hmi_reset_address_book_state();
    }
    void TearDown() override {
        gvm_hmi_set_screen_hooks(hooks_before);
        gvm_hmi_reset_address_book_state();
        ParamFiles::TearDown();
    }
    // n entries "点<n>" 3000 units apart, group 1.
    static void book(int n) {
        // Entries go straight into the raw store and the count is set last. Entry 9, for example,
        // gets x 410627000 and the name "点9".
        for (int i = 0; i < n; ++i) {
            gvm_user_point p{};
            p.x = 410600000 + 3000 * i;
            p.y = 81160000;
            const std::string digits = std::to_string(i);
            const std::u16string name = u"点" + std::u16string(digits.begin(), digits.end());
            gvm_hmi_addr_copy_name(p.name, name.c_str());
            p.group = 1;
            std::memcpy(gvm_hmi_user_points() + sizeof p * static_cast<size_t>(i), &p, sizeof p);
        }
        gvm_hmi_user_data().user_point_count = static_cast<int16_t>(n);
    }
    static gvm_user_point entry(int i) {
        gvm_user_point p;
        gvm_hmi_addr_entry(i, &p);
        return p;
    }
    static int32_t import_all() {
        // -1 stands for a file that did not open. Otherwise the result is the screen the run leads
        // to: the groups when it is done, the four-choice dialog when a duplicate needs an answer.
        if (gvm_hmi_screens_open_addrbook_import() != 0) return -1;
        gvm_hmi_set_current_screen(GVM_SCREEN_ADDR_IMPORT);
        gvm_hmi_addr_import_enter_from(GVM_SCREEN_ADDR_GROUPS, 0);
        gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_ALL);
        return gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_RUN);
    }
};

TEST_F(ExchangeImport, TheBooksOwnEntriesComeBackAsDuplicates) {
    book(10);
    ASSERT_EQ(gvm_hmi_write_addrbook_export(), GVM_PARAM_OK);
    for (int i = 0; i < 10; ++i) {
        gvm_user_point p = entry(i);
        // Only x changes and the name stays, so the entry still counts as a duplicate. An x back
        // at its old value proves the overwrite.
        p.x = 1;  // moved since the export
        gvm_hmi_put_addr_entry(i, p);
    }
    ASSERT_EQ(import_all(), GVM_SCREEN_CHOICE4_DIALOG) << "点0 is there already";
    const gvm_choice4_request& r = gvm_hmi_choice4_request();
    // The callback is called directly in place of a button press. The import continues only
    // through the resume below, which is told which dialog it comes back from.
    r.choices[2](r.parameter);  // overwrite all
    gvm_hmi_set_current_screen(GVM_SCREEN_ADDR_IMPORT);
    gvm_hmi_addr_import_resume(GVM_SCREEN_CHOICE4_DIALOG);
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_ADDR_GROUPS) << "no further question";
    // Still 10, so the entries were replaced and not appended.
    ASSERT_EQ(gvm_hmi_addr_entry_count(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(entry(i).x, 410600000 + 3000 * i) << i;
    EXPECT_TRUE(exists(k_addr)) << "the entries saved";
}

TEST_F(ExchangeImport, TheFullBookIntoAnEmptyOneWithoutAQuestion) {
    book(GVM_ADDR_ENTRIES_MAX);
    ASSERT_EQ(gvm_hmi_write_addrbook_export(), GVM_PARAM_OK);
    // With the count at 0 no entry can be a duplicate, so the run ends at the groups without a
    // dialog.
    gvm_hmi_user_data().user_point_count = 0;
    EXPECT_EQ(import_all(), GVM_SCREEN_ADDR_GROUPS);
    ASSERT_EQ(gvm_hmi_addr_entry_count(), GVM_ADDR_ENTRIES_MAX);
    EXPECT_EQ(entry(1999).x, 410600000 + 3000 * 1999);
    EXPECT_EQ(std::u16string(entry(1999).name), u"点1999");
}

TEST_F(ExchangeImport, ARecordTheShellLeavesOutIsCountedAndTheRestComeIn) {
    book(3);
    gvm_hmi_user_points()[1 * GVM_USER_POINT_SIZE + 46] = 'x';  // an unterminated name
    ASSERT_EQ(gvm_hmi_write_addrbook_export(), GVM_PARAM_OK);
    gvm_hmi_user_data().user_point_count = 0;
    EXPECT_EQ(import_all(), GVM_SCREEN_ADDR_GROUPS);
    EXPECT_EQ(gvm_hmi_addr_import_view().left_out, 1);
    ASSERT_EQ(gvm_hmi_addr_entry_count(), 2);
    // The entries close up: with record 1 left out, "点2" moves from index 2 to index 1.
    EXPECT_EQ(std::u16string(entry(1).name), u"点2");
}

TEST_F(ExchangeImport, AFileAnnouncingMoreThanItHoldsIsRefused) {
    book(3);
    ASSERT_EQ(gvm_hmi_write_addrbook_export(), GVM_PARAM_OK);
    const std::string path = host("AddrBook/AddrBook.brv");
    // One record's size is cut off the end while the announced count stays 3. The refusal comes at
    // opening, before the import screen is entered.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - GVM_USER_POINT_SIZE);
    EXPECT_NE(gvm_hmi_screens_open_addrbook_import(), 0);
}

}  // namespace
