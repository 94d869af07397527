// Pinyin-initial filtering of names, the address book, the district list
// and search result records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hmi/toolkit/input/keypad_dictionary.h"

namespace {

// Checks the name filter on single names, then the three lists that use it. A filter matches a run
// of neighbouring characters starting anywhere in the name, where a filter unit is either the
// character itself or the capital initial of one of its readings. The address book and district
// filters read names from a source set beforehand and leave a list of indexes, fetched entry by
// entry until the next run. The result filter keeps no list: it reorders the caller's records in
// place and returns how many passed.
TEST(NameFilter, Table) {
    struct row {
        const char16_t* name;
        const char16_t* filter;
        int passes;
    };
    // 重 has two readings, so 重庆 passes both CQ and ZQ, but CZ fails because 庆 has no reading in Z.
    // 北一京 fails BJ because the two characters are not neighbours. Latin letters match themselves
    // with case kept, so Ab passes where AB does not.
    const row rows[] = {
        {u"北京", u"BJ", 1},
        {u"背景", u"BJ", 1},
        {u"一北京", u"BJ", 1},
        {u"北京市", u"BJ", 1},
        {u"北", u"BJ", 0},
        {u"京", u"BJ", 0},
        {u"京北", u"BJ", 0},
        {u"北一京", u"BJ", 0},
        {u"重庆", u"CQ", 1},
        {u"重庆", u"ZQ", 1},
        {u"重庆", u"CZ", 0},
        {u"阿里", u"EL", 1},
        {u"北京", u"bj", 0},
        {u"北京", u"B", 1},
        {u"Ab北京", u"AB", 0},
        {u"Ab北京", u"Ab", 1},
        {u"A8出口", u"A8C", 1},
        {u"北京西站", u"西站", 1},
        {u"北京西站", u"东站", 0},
        {u"西站", u"北京西站", 0},
        {u"北京", u"", 1},
        {u"", u"", 1},
        {u"", u"B", 0},
        {u"一二三四五六七八九十百千万亿", u"WY", 1},
    };
    for (const row& r : rows) {
        EXPECT_EQ(gvm_hmi_match_name_filter(r.name, r.filter), r.passes)
            << std::string(reinterpret_cast<const char*>(r.filter), std::char_traits<char16_t>::length(r.filter) * 2);
    }
    // A null filter counts as empty and passes; a null name fails.
    EXPECT_EQ(gvm_hmi_match_name_filter(u"北京", nullptr), 1);
    EXPECT_EQ(gvm_hmi_match_name_filter(nullptr, u"BJ"), 0);
}

TEST(NameFilter, LongNamesMatchWholeAndFieldsBoundTheName) {
    // The match sits in units 301 and 302, so it is found only if the whole name is searched.
    std::u16string long_name(300, u'一');
    long_name += u"北京";
    EXPECT_EQ(gvm_hmi_match_name_filter(long_name.c_str(), u"BJ"), 1) << "initials past 200 characters";
    // With no terminator, the length argument alone ends the name.
    const char16_t unterminated[4] = {u'北', u'京', u'北', u'京'};
    EXPECT_EQ(gvm_hmi_match_name_field(unterminated, 1, u"BJ"), 0) << "only the field's first unit";
    // JB matches from the second unit, 京北.
    EXPECT_EQ(gvm_hmi_match_name_field(unterminated, 4, u"JB"), 1);
}

// User point records as the address-book files hold them.
std::vector<uint8_t> g_book;
int g_book_count = 0;

void add_user_point(const std::u16string& name, int16_t group) {
    // The filler is non-zero, so reading outside the fields set below meets junk instead of a
    // convenient terminator.
    std::vector<uint8_t> record(GVM_ADDR_RECORD_SIZE, 0xAB);
    std::memset(record.data() + GVM_ADDR_NAME_AT, 0, GVM_ADDR_NAME_UNITS * 2);
    // A name of 20 units fills the field and leaves no terminator; a longer one is cut.
    std::memcpy(record.data() + GVM_ADDR_NAME_AT, name.data(), std::min<size_t>(name.size(), GVM_ADDR_NAME_UNITS) * 2);
    std::memcpy(record.data() + GVM_ADDR_GROUP_AT, &group, 2);
    const char16_t after = u'国';  // the bytes after the name field read as GUO
    std::memcpy(record.data() + GVM_ADDR_NAME_AT + GVM_ADDR_NAME_UNITS * 2, &after, 2);
    g_book.insert(g_book.end(), record.begin(), record.end());
    ++g_book_count;
}

// Builds the view at the time of the call, because adding records can move the vector's storage.
gvm_address_book_view book() { return {g_book.data(), g_book_count}; }

class AddressBook : public ::testing::Test {
  protected:
    void SetUp() override {
        // The book is global, so records of the previous test would shift the indexes expected
        // here.
        g_book.clear();
        g_book_count = 0;
        add_user_point(u"北京饭店", 0);
        add_user_point(u"公司", 1);
        add_user_point(u"背景音乐厅", 1);
        add_user_point(u"家", 0);
        // 20 units filling the field, then the next field's bytes: never read.
        add_user_point(u"一一一一一一一一一一一一一一一一一一一北", 2);
        gvm_hmi_set_address_book_source(book);
    }
    // Keeps later tests from reading this book.
    void TearDown() override { gvm_hmi_set_address_book_source(nullptr); }
    // Reads the first count entries of the list left by the latest filter run. The call that makes
    // the list is the argument, so it has run before the loop starts.
    std::vector<int> listed(int count) {
        std::vector<int> out;
        for (int i = 0; i < count; ++i) out.push_back(gvm_hmi_address_filter_entry(i));
        return out;
    }
};

TEST_F(AddressBook, GroupsAndFilters) {
    EXPECT_EQ(listed(gvm_hmi_filter_address_book(-1, u"")), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(gvm_hmi_address_filter_group(), -1);
    EXPECT_EQ(listed(gvm_hmi_filter_address_book(1, nullptr)), (std::vector<int>{1, 2}));
    EXPECT_EQ(gvm_hmi_address_filter_group(), 1);
    // Records 0 and 2 start with 北京 and 背景; adding group 0 in the next check leaves just record 0.
    EXPECT_EQ(listed(gvm_hmi_filter_address_book(-1, u"BJ")), (std::vector<int>{0, 2}));
    EXPECT_EQ(listed(gvm_hmi_filter_address_book(0, u"BJ")), (std::vector<int>{0}));
    EXPECT_EQ(listed(gvm_hmi_filter_address_book(-1, u"公司")), (std::vector<int>{1}));
    EXPECT_EQ(listed(gvm_hmi_filter_address_book(2, u"YB")), (std::vector<int>{4}));
    // Record 4 ends in 北 at its last unit and 国 follows directly behind the field, so BG would
    // match if the search ran on.
    EXPECT_EQ(gvm_hmi_filter_address_book(-1, u"BG"), 0) << "the name stops at its 20 units";
}

TEST_F(AddressBook, FreeEntriesAndIndexesOutside) {
    ASSERT_EQ(gvm_hmi_filter_address_book(-1, u"BJ"), 2);
    EXPECT_EQ(gvm_hmi_address_filter_entry(2), -1) << "free entry";
    EXPECT_EQ(gvm_hmi_address_filter_entry(-1), -1);
    EXPECT_EQ(gvm_hmi_address_filter_entry(GVM_ADDR_FILTER_MAX), -1);
    gvm_hmi_set_address_book_source(nullptr);
    EXPECT_EQ(gvm_hmi_filter_address_book(-1, u""), 0) << "no address book";
    // Entry 0 held a record before this run, so a run without a book also empties the old list.
    EXPECT_EQ(gvm_hmi_address_filter_entry(0), -1);
}

TEST(DistrictFilter, NamesOfTheCallingScreen) {
    // Names sit in slots of fixed width; the zero fill terminates the short ones.
    std::vector<char16_t> names(3 * GVM_DISTRICT_NAME_UNITS, 0);
    std::u16string list[] = {u"北京市", u"南京市", u"宝鸡市"};
    for (size_t i = 0; i < 3; ++i)
        std::copy(list[i].begin(), list[i].end(), names.begin() + i * GVM_DISTRICT_NAME_UNITS);
    gvm_hmi_set_district_names(names.data(), 3);
    EXPECT_EQ(gvm_hmi_filter_districts(u""), 3);
    EXPECT_EQ(gvm_hmi_filter_districts(u"BJ"), 2);
    EXPECT_EQ(gvm_hmi_district_filter_entry(0), 0);
    // Entries hold positions in the full list: 宝鸡市 is second to pass but third in the list, hence
    // 2.
    EXPECT_EQ(gvm_hmi_district_filter_entry(1), 2);
    EXPECT_EQ(gvm_hmi_district_filter_entry(2), -1);
    EXPECT_EQ(gvm_hmi_district_filter_entry(GVM_DISTRICT_FILTER_MAX), -1);
    EXPECT_EQ(gvm_hmi_filter_districts(u"京市"), 2);
    // With null names the count of 5 is disregarded.
    gvm_hmi_set_district_names(nullptr, 5);
    EXPECT_EQ(gvm_hmi_filter_districts(u""), 0);
}

TEST(ResultFilter, PassingRecordsMoveToTheFrontInOrder) {
    std::vector<uint8_t> records(4 * GVM_RESULT_RECORD_SIZE, 0);
    const std::u16string names[] = {u"天安门", u"北京站", u"王府井", u"北京西站"};
    for (size_t i = 0; i < 4; ++i) {
        uint8_t* r = records.data() + i * GVM_RESULT_RECORD_SIZE;
        // Tags the record with its starting position, so the checks can tell which one moved.
        r[0] = static_cast<uint8_t>(i);
        std::memcpy(r + GVM_RESULT_NAME_AT, names[i].data(), names[i].size() * 2);
    }
    EXPECT_EQ(gvm_hmi_filter_result_records(u"", records.data(), 4), 4);
    EXPECT_EQ(gvm_hmi_filter_result_records(u"BJ", records.data(), 4), 2);
    EXPECT_EQ(records[0], 1);
    EXPECT_EQ(records[GVM_RESULT_RECORD_SIZE], 3);
    // Works on the order left by the run before: the first two records are now 北京站 and 北京西站, and
    // only the latter, tag 3, contains XZ.
    EXPECT_EQ(gvm_hmi_filter_result_records(u"XZ", records.data(), 2), 1);
    EXPECT_EQ(records[0], 3);
    EXPECT_EQ(gvm_hmi_filter_result_records(u"BJ", records.data(), 0), 0);
}

}  // namespace
