/*
 * Checks the map data reader against files written by the builder, from single header bytes up to
 * whole stored blocks. The record, descrambling and text tests work on raw bytes with no data set
 * open. The DataFiles tests open a fresh set in SetUp and take the builder's report and model as
 * the expected values for what the reader returns. A test that alters the main file's header
 * closes the set, patches the file, opens it again and only then asks for the state. The lock test
 * replaces the clock, so its two seconds pass without real waiting.
 */
#include "engine/mapdb/dataset/data_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/mapdb/blocks/stored_block.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/mapdb_fixture.h"

namespace {

using mapdb_test::le16;
using mapdb_test::le32;
using mapdb_test::map_set;

TEST(MapRecords, BuilderOutputMatchesBytesWorkedOutByHand) {
    map_set set("bytes");
    const auto& m = set.report.files["NAVIMAP.BRV"];
    auto at = [&](size_t off, size_t n) {
        return std::vector<uint8_t>(m.begin() + static_cast<long>(off), m.begin() + static_cast<long>(off + n));
    };
    EXPECT_EQ(m[328], 3);
    EXPECT_EQ(m[322], 2);
    EXPECT_EQ(at(192, 5), (std::vector<uint8_t>{'D', 'E', 'M', 'O', 0}));
    // Two-byte characters with the low byte first, unlike the one-byte text at 192.
    EXPECT_EQ(at(128, 4), (std::vector<uint8_t>{'B', 0, 'R', 0}));
    EXPECT_EQ(at(366, 2), (std::vector<uint8_t>{6, 0}));
    // The file-table count, six entries; the checked-open test overwrites this same field.
    EXPECT_EQ(at(372, 4), (std::vector<uint8_t>{6, 0, 0, 0}));
    // Sub-file entry 1: id 2, then the name at byte 12; entry 3 the image index.
    EXPECT_EQ(at(416, 2), (std::vector<uint8_t>{2, 0}));
    // The string is read up to its first zero, so equality also proves that a zero follows the 12
    // letters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[416 + 12])), "NAVIROAD.BRV");
    EXPECT_EQ(at(480, 2), (std::vector<uint8_t>{6, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[480 + 12])), "NAVIPICT.BRV");
    // Descriptor 3 (junction pictures) in the main file; descriptor 14 the
    // file table right behind the header.
    EXPECT_EQ(at(1944, 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    // The second word is 0x00000800 = 2048, where the file table starts. Descriptors are 8 bytes
    // apart: 1944 + (14 - 3) x 8 = 2032.
    EXPECT_EQ(at(2032, 8), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x08, 0x00, 0x00}));
    // Road file: 6 levels; level 2 first, one group of 36 bytes at 256.
    const auto& r = set.report.files["NAVIROAD.BRV"];
    // Five little-endian words: 6 levels, then level 2, 1 group, offset 256 and size 36.
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 20),
              (std::vector<uint8_t>{6, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 36, 0, 0, 0}));
    // The group: key 44 (row 4, column 7 of the 9 x 6 groups), one page.
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 256, r.begin() + 260), (std::vector<uint8_t>{44, 0, 0, 0}));
    // Bytes 20 to 24 of the group record: 1 column and 1 row as 16-bit values, then 3 slots in a
    // single byte.
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 276, r.begin() + 281), (std::vector<uint8_t>{1, 0, 1, 0, 3}));
    const auto g = gvm_mdb_read_page_entry(&r[256]);
    // Keys count from 1 along the rows: 4 x 9 + 7 + 1 = 44.
    EXPECT_EQ(g.key, 44u);
    EXPECT_EQ(g.min_x, 7 * 144000000 - 648000000);
    EXPECT_EQ(g.min_y, 4 * 96000000 - 288000000);
    // Split slot of the east cell: sub-page size 392 with bit 31, then 392.
    const auto page = gvm_mdb_read_page_entry(&r[static_cast<size_t>(g.offset)]);
    // Cells are 450000 wide and counted from x = -648000000, so the demo position lies in column
    // 1067187240 / 450000 = 2371 and its eastern neighbour in 2372. Within a page of 32 columns
    // that is column 4.
    const int32_t col = (2371 + 1) % 32;
    // 431673120 / 300000 = 1438, which is row 30 of its page.
    const int32_t row = ((143673120 + 288000000) / 300000) % 32;
    // A page row is 8 leading bytes and 32 cells of 24 bytes, 776 in all. For row 30 and column 4
    // the slot lies 30 x 776 + 8 + 4 x 24 + 16 = 23400 bytes into the page.
    const size_t slot = static_cast<size_t>(page.offset) + static_cast<size_t>(row) * (8 + 32 * 24) + 8 +
                        static_cast<size_t>(col) * 24 + 16;
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + static_cast<long>(slot), r.begin() + static_cast<long>(slot + 8)),
              (std::vector<uint8_t>{0x88, 0x01, 0x00, 0x80, 0x88, 0x01, 0x00, 0x00}));
}

// The high bits are set on purpose: coordinates, columns, rows, slots and size must come out
// signed. Slots is one byte wide, since 0xFD followed by 0 would read as 253 in a 16-bit field.
// The decoder passes even INT32_MIN through as a size, so range checks are left to its callers.
TEST(MapRecords, DecodersReadLittleEndianFields) {
    uint8_t e[36] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0, 0, 0};
    e[20] = 30;
    e[22] = 0xFE;
    e[23] = 0xFF;
    e[24] = 0xFD;
    e[28] = 0x78;
    e[29] = 0x56;
    e[32] = 0x00;
    e[35] = 0x80;
    const auto p = gvm_mdb_read_page_entry(e);
    EXPECT_EQ(p.key, 0x04030201u);
    EXPECT_EQ(p.min_x, -1);
    EXPECT_EQ(p.min_y, 16);
    EXPECT_EQ(p.columns, 30);
    EXPECT_EQ(p.rows, -2);
    EXPECT_EQ(p.slots, -3);
    EXPECT_EQ(p.offset, 0x5678);
    EXPECT_EQ(p.size, INT32_MIN);
    uint8_t sub[32] = {7, 0, 0x34, 0x12, 9, 9, 9, 9, 0x10, 0x27, 0, 0};
    std::memcpy(sub + 12, "ABCDEFGHIJKLMNOPQRST", 20);  // no zero in the field
    const auto s = gvm_mdb_read_subfile_entry(sub);
    EXPECT_EQ(s.id, 7);
    EXPECT_EQ(s.check, 0x1234);
    EXPECT_EQ(s.size, 10000u);
    // The 20-byte name field is full, so the decoder has to add the terminating zero itself, in a
    // buffer of at least 21 characters.
    EXPECT_EQ(std::strlen(s.name), 20u);
}

TEST(MapRecords, ByteOrderConversionWidths) {
    // The conversions below are called directly because on a little-endian host the reader has no
    // need of them.
    EXPECT_EQ(gvm_mdb_byteswap_needed(), 0);
    // Longer than the 4096 characters the conversion handles at most: index 4095 is swapped and
    // 4096 is left alone, although no zero has been met yet.
    std::vector<char16_t> text(5001, u'\x0102');
    text[5000] = 0;
    gvm_mdb_swap_wstr(text.data());
    EXPECT_EQ(text[4095], u'\x0201');
    EXPECT_EQ(text[4096], u'\x0102');
    uint8_t dir[256] = {0, 0, 0, 1, 0, 2, 0, 0};
    // The big-endian count becomes 1 first and then sets how far to go: 4 bytes of count and 32
    // for the one entry.
    EXPECT_EQ(gvm_mdb_swap_level_dir(dir), 4 + 32);
    EXPECT_EQ(gvm_get_u16(dir + 4), 2);
    uint8_t rec[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The widths add up to the 8-byte record; one-byte fields keep their value but still move the
    // position on.
    const uint8_t widths[] = {2, 1, 1, 4};
    gvm_mdb_swap_fields(rec, widths);
    EXPECT_EQ(std::vector<uint8_t>(rec, rec + 8), (std::vector<uint8_t>{2, 1, 3, 4, 8, 7, 6, 5}));
}

// Starting from zeros shows the applied value itself. Mode 1 leaves v, low byte first, and mode 2
// its 32-bit negative 0x65CB086B. Modes 3 and 4 change one byte only: 3 gives v's lowest byte
// 0x95, 4 the negative of its highest, 0x100 - 0x9A = 0x66. Modes 0 and 5 leave the block as it
// is.
TEST(StoredBlock, DescramblingModesByHand) {
    struct c {
        int mode;
        std::vector<uint8_t> want;
    };
    // Length 8: step 3, so only word 0; v = (8 x 0x9E3779B1) ^ key = 0x9A34F795.
    const c cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1, {0x95, 0xF7, 0x34, 0x9A, 0, 0, 0, 0}},
        {2, {0x6B, 0x08, 0xCB, 0x65, 0, 0, 0, 0}},
        {3, {0x95, 0, 0, 0, 0, 0, 0, 0}},
        {4, {0x66, 0, 0, 0, 0, 0, 0, 0}},
        {5, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& t : cases) {
        std::vector<uint8_t> b(8, 0);
        gvm_mdb_descramble_block(b.data(), 8, t.mode);
        EXPECT_EQ(b, t.want) << t.mode;
    }
    // Shorter than one 32-bit word, so there is nothing to descramble.
    std::vector<uint8_t> tiny = {1, 2, 3};
    gvm_mdb_descramble_block(tiny.data(), 3, 1);
    EXPECT_EQ(tiny, (std::vector<uint8_t>{1, 2, 3}));
    // The builder's scrambling is undone exactly, for many lengths.
    for (int mode = 1; mode <= 4; ++mode) {
        // 5, 63 and 4099 are not multiples of 4, which tests the bytes left over after the last
        // whole word.
        for (size_t n : {4u, 5u, 63u, 64u, 1000u, 4099u}) {
            std::vector<uint8_t> plain(n);
            for (size_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 37 + 11);
            auto b = plain;
            mapbuild_scramble(b, mode);
            // Without this a scrambler that did nothing would pass the round trip.
            EXPECT_NE(b, plain) << mode << " " << n;
            gvm_mdb_descramble_block(b.data(), static_cast<int32_t>(n), mode);
            EXPECT_EQ(b, plain) << mode << " " << n;
        }
    }
}

// The state pointer belongs to the set opened in SetUp; a test that closes and reopens the set
// must fetch it again before using it.
class DataFiles : public ::testing::Test {
  protected:
    map_set set{"files"};
    gvm_mdb_state* s = nullptr;
    void SetUp() override {
        ASSERT_EQ(set.open(), 0);
        s = gvm_mdb_current_state();
    }
};

TEST_F(DataFiles, LetterCaseFormsOfNames) {
    const auto mixed = set.dir / "Maps";
    std::filesystem::create_directories(mixed);
    mapdb_test::write_file(mixed / "navimap.brv", {1});
    mapdb_test::write_file(mixed / "NAVIROAD.BRV", {2});
    mapdb_test::write_file(set.dir / "lower.brv", {3});
    // With the root moved to Maps, each requested spelling differs from the one on disk: one file
    // is stored in lower case, the other in capitals.
    std::strcpy(s->data_root, mixed.c_str());
    for (const char* name : {"NaviMap.BRV", "NaviRoad.brv"}) {
        gvm_mdb_file* f = gvm_mdb_open_data_file(s, name, "rb", 0);
        EXPECT_NE(f, nullptr) << name;
        gvm_mdb_close_file(f);
    }
    EXPECT_EQ(gvm_mdb_open_data_file(s, "NaviPoi.BRV", "rb", 0), nullptr);
    // The last argument 1 selects the second root. Maps holds no lower.brv, so a hit can only come
    // from there.
    std::strcpy(s->second_root, set.folder.c_str());
    gvm_mdb_file* f = gvm_mdb_open_data_file(s, "LOWER.BRV", "rb", 1);
    EXPECT_NE(f, nullptr);
    gvm_mdb_close_file(f);
    // Names never leave the root.
    for (const char* name : {"../files/lower.brv", "/etc/passwd", "..", ""})
        EXPECT_EQ(gvm_mdb_open_data_file(s, name, "rb", 1), nullptr) << name;
}

TEST_F(DataFiles, CheckValuesOfBuilderAndReaderAgree) {
    for (const auto& [name, bytes] : set.report.files) {
        gvm_mdb_file* f = gvm_mdb_open_data_file(s, name.c_str(), "rb", 0);
        ASSERT_NE(f, nullptr);
        uint32_t second = 0;
        int64_t size = 0;
        const uint32_t v = gvm_mdb_file_check_value(f, static_cast<int64_t>(bytes.size()), &second, &size);
        // The file table keeps 16 bits of the check value, so only the low half is compared.
        EXPECT_EQ(static_cast<uint16_t>(v), mapbuild_check_value(bytes)) << name;
        EXPECT_EQ(size, static_cast<int64_t>(bytes.size()));
        gvm_mdb_close_file(f);
    }
    // A file shorter than one window counts missing bytes as 0: the windows
    // end at 4 - 4k/7 = 1, 2, 2, 3, 3, 4, 4 for k = 6 .. 0, after the first 64.
    mapdb_test::write_file(set.dir / "TINY.BRV", {1, 2, 3, 250});
    gvm_mdb_file* f = gvm_mdb_open_data_file(s, "TINY.BRV", "rb", 0);
    // The bytes add up to 1, 3, 6 and 256 after one to four of them. The first window covers the
    // whole file, 256, and the other seven add the running sum at their ends, 787 in total.
    const uint32_t want = 256 + 1 + 3 + 3 + 6 + 6 + 256 + 256;
    EXPECT_EQ(gvm_mdb_file_check_value(f, 4, nullptr, nullptr), want);
    EXPECT_EQ(mapbuild_check_value({1, 2, 3, 250}), static_cast<uint16_t>(want));
    gvm_mdb_close_file(f);
}

TEST_F(DataFiles, CheckedOpenAcceptsOnlyFilesOfTheFileTable) {
    // Mode 2 demands a matching file-table entry, while mode 0, used on OTHER.BRV below, does
    // without one.
    gvm_mdb_file* f = gvm_mdb_open_checked_file(s, "NAVIROAD.BRV", "rb", 2);
    EXPECT_NE(f, nullptr);
    gvm_mdb_close_file(f);
    mapdb_test::write_file(set.dir / "OTHER.BRV", {1, 2, 3});
    EXPECT_EQ(gvm_mdb_open_checked_file(s, "OTHER.BRV", "rb", 2), nullptr);
    f = gvm_mdb_open_checked_file(s, "OTHER.BRV", "rb", 0);
    EXPECT_NE(f, nullptr);
    gvm_mdb_close_file(f);
    // A changed first byte changes the check value.
    auto road = set.report.files["NAVIROAD.BRV"];
    // The size stays the same, so only the check value can give the change away.
    road[0] ^= 1;
    mapdb_test::write_file(set.file("NAVIROAD.BRV"), road);
    EXPECT_EQ(gvm_mdb_open_checked_file(s, "NAVIROAD.BRV", "rb", 2), nullptr);
    // Recorded size 0 with the no-check value: accepted unread.  The file
    // table is at 2048; NAVIROAD is its second entry.
    gvm_mdb_close();
    // Entries are 32 bytes long, with the check value at byte 2 and the size at byte 8. NAVIROAD
    // still has its altered first byte on disk, so the open succeeds only if the contents are not
    // compared.
    set.patch("NAVIMAP.BRV", 2048 + 32 + 2, le16(GVM_MDB_NO_CHECK));
    set.patch("NAVIMAP.BRV", 2048 + 32 + 8, le32(0));
    ASSERT_EQ(set.open(), 0);
    s = gvm_mdb_current_state();
    f = gvm_mdb_open_checked_file(s, "NAVIROAD.BRV", "rb", 2);
    EXPECT_NE(f, nullptr);
    gvm_mdb_close_file(f);
    // A file-table count far past the file finds nothing and reads nothing out of bounds.
    gvm_mdb_close();
    set.patch("NAVIMAP.BRV", 372, le32(0x7FFFFFFF));
    ASSERT_EQ(set.open(), 0);
    EXPECT_EQ(gvm_mdb_open_checked_file(gvm_mdb_current_state(), "ZZZ.BRV", "rb", 2), nullptr);
}

// Reader calls return 1 for success and 0 for failure, whereas the block read at the end returns 0
// for success.
TEST_F(DataFiles, ReadThroughBufferWindows) {
    std::vector<uint8_t> bytes(20000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    mapdb_test::write_file(set.dir / "BIG.BRV", bytes);
    gvm_mdb_file* f = gvm_mdb_open_data_file(s, "BIG.BRV", "rb", 0);
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> buffer(8192);
    gvm_mdb_reader r{};
    EXPECT_EQ(gvm_mdb_reader_init(f, buffer.data(), 0, &r), 0);
    ASSERT_EQ(gvm_mdb_reader_init(f, buffer.data(), 8192, &r), 1);
    // Bytes 8150 to 8249 cross the 8192 boundary, so the window holds exactly the range asked for.
    // The next request, 8000 to 8099, fits within one buffer-sized block, and that whole block is
    // loaded from its start.
    ASSERT_EQ(gvm_mdb_reader_fill(&r, 8150, 100), 1);
    EXPECT_EQ(r.window_offset, 8150);
    EXPECT_EQ(r.window_length, 100);
    ASSERT_EQ(gvm_mdb_reader_fill(&r, 8000, 100), 1);
    EXPECT_EQ(r.window_offset, 0);
    EXPECT_EQ(r.window_length, 8192);
    buffer[8010] ^= 0xFF;  // a fill that reads nothing leaves this mark
    ASSERT_EQ(gvm_mdb_reader_fill(&r, 8010, 50), 1);
    EXPECT_EQ(buffer[8010], static_cast<uint8_t>(bytes[8010] ^ 0xFF));
    // One byte more than the buffer holds can never fit in a window.
    EXPECT_EQ(gvm_mdb_reader_fill(&r, 0, 8193), 0);
    EXPECT_EQ(gvm_mdb_reader_fill(&r, 19990, 20), 0);  // past the end
    std::vector<uint8_t> out(19000);
    // More than twice the buffer size, so the copy has to pass through several windows.
    ASSERT_EQ(gvm_mdb_reader_copy(out.data(), &r, 500, 19000), 1);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 500));
    const uint8_t* p = gvm_mdb_reader_pointer(&r, 12345, 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, bytes[12345]);
    // A stored block read through the buffer.
    const auto& b = set.report.blocks[3];
    gvm_mdb_file* bf = gvm_mdb_open_data_file(s, b.file.c_str(), "rb", 0);
    gvm_mdb_reader br{};
    // This reader takes over the memory that r was using, so r's window no longer matches its
    // contents and r must not be read from after this.
    gvm_mdb_reader_init(bf, buffer.data(), 512, &br);
    std::vector<uint8_t> scratch(static_cast<size_t>(b.stored)), data(static_cast<size_t>(b.data));
    EXPECT_EQ(gvm_mdb_read_block_buffered(s, &br, static_cast<int32_t>(b.offset), data.data(), b.data, scratch.data(),
                                          b.stored),
              0);
    // The model holds the data as it was before storing, so equality covers the complete way back
    // from stored to plain bytes.
    EXPECT_EQ(data,
              set.model.classes[static_cast<size_t>(b.data_class)].parcels.at(b.parcel)[static_cast<size_t>(b.slot)]);
    gvm_mdb_close_file(bf);
    gvm_mdb_close_file(f);
}

TEST(DataFileText, CaseAndCompare) {
    // 0xB0 opens a two-byte character whose second byte 0x41 equals the letter A. Lowering must
    // skip it, or the character would turn into another one; the z behind it is ordinary text and
    // does change.
    char t[] = "NaviMap\xB0\x41z.BRV";
    gvm_mdb_str_lower(t);
    EXPECT_STREQ(t, "navimap\xB0\x41z.brv");
    gvm_mdb_str_upper(t);
    EXPECT_STREQ(t, "NAVIMAP\xB0\x41Z.BRV");
    // A null string sorts before any other and equals another null. The last argument 1 makes
    // letter case count, 0 ignores it.
    EXPECT_EQ(gvm_mdb_str_compare(nullptr, "a", 1), -1);
    EXPECT_EQ(gvm_mdb_str_compare(nullptr, nullptr, 1), 0);
    EXPECT_EQ(gvm_mdb_str_compare("a", nullptr, 1), 1);
    EXPECT_EQ(gvm_mdb_str_compare("abc", "ABC", 0), 0);
    EXPECT_GT(gvm_mdb_str_compare("abc", "ABC", 1), 0);
    EXPECT_LT(gvm_mdb_str_compare("ab", "abc", 0), 0);
}

struct fake_clock {
    static inline uint32_t now = 0;
    static inline std::vector<uint32_t> waits;
    static uint32_t tick() { return now; }
    // Sleeping moves the clock on by itself; otherwise the waiting loop would never see its time
    // limit pass.
    static void sleep(uint32_t ms) {
        waits.push_back(ms);
        now += ms;
    }
};

TEST(DataSetLock, GivesUpAfterTwoSecondsOfWaiting) {
    gvm_mdb_set_lock_clock(fake_clock::tick, fake_clock::sleep);
    // make_unique zeroes the state, so the lock starts out free.
    auto state = std::make_unique<gvm_mdb_state>();
    EXPECT_EQ(gvm_mdb_lock(state.get()), 0);
    EXPECT_TRUE(fake_clock::waits.empty());
    EXPECT_EQ(state->lock_flag, 1);
    fake_clock::now = 1000;
    EXPECT_EQ(gvm_mdb_lock(state.get()), 212);
    uint32_t total = 0;
    for (uint32_t w : fake_clock::waits) {
        EXPECT_GE(w, 1u);
        EXPECT_LT(w, 200u);
        total += w;
    }
    EXPECT_GT(total, 2000u);
    // Without the last wait the total is still within the limit, so the lock gives up at the first
    // check beyond 2000 ms and not later.
    EXPECT_LE(total - fake_clock::waits.back(), 2000u);
    // The first wait comes from the clock: 903 % 200 = 103 ms.
    EXPECT_EQ(fake_clock::waits.front(), (1000u - 97u) % 200u);
    // One unlock is enough, because the attempt that timed out did not take the lock.
    EXPECT_EQ(gvm_mdb_unlock(state.get()), 0);
    EXPECT_EQ(gvm_mdb_lock(state.get()), 0);
    // The clock functions are set apart from the state object and would otherwise stay in place
    // after this test.
    gvm_mdb_set_lock_clock(nullptr, nullptr);
}

}  // namespace
