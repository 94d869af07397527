/*
 * Builds demo map sets, looks up their blocks through the parcel index and compares what comes
 * back with the builder's own model and report. A test constructs a map_set, may change its files
 * on disk, and only then opens it; the lookups work on the state that gvm_mdb_current_state gives
 * after that. read_through_index is the shared path from a parcel and slot to inflated bytes, and
 * road_offsets finds the places in the road file that the damage cases overwrite. The inspection
 * tests need just the folder and skip the open.
 */
#include "engine/mapdb/dataset/parcel_index.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/mapdb/blocks/stored_block.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/mapdb_fixture.h"
#include "tools/mapbuild/lib/reports/map_report.h"

namespace {

using mapdb_test::le16;
using mapdb_test::le32;
using mapdb_test::map_set;

// Reads one block through the index as the loader will: the parcel's cell
// (level 1 through its split level-2 cell), the slot's offset behind the
// earlier slots, then read, descramble, inflate.
int32_t read_through_index(int32_t c, uint32_t parcel, int32_t slot, std::vector<uint8_t>* out) {
    gvm_mdb_state* s = gvm_mdb_current_state();
    gvm_mdb_cell_entry cell{};
    const int32_t r = gvm_mdb_grid_level_of_id(parcel) == 1 ? gvm_mdb_index_level1_cell(s, c, parcel, &cell)
                                                            : gvm_mdb_index_parcel_cell(s, c, parcel, &cell);
    if (r) return r;
    // Kept in 64 bits because the sizes come from the file: two earlier slots of 0x7FFFFFFF would
    // add 4294967294, more than an int32_t holds. Sizes of zero or below add nothing, so they
    // can't move the offset backwards.
    int64_t offset = cell.offset;
    for (int32_t k = 0; k < slot; ++k) offset += cell.stored[k] > 0 ? cell.stored[k] : 0;
    const int32_t S = cell.stored[slot];
    const int32_t D = cell.data[slot];
    // An empty slot is reported before any buffer is sized, so the casts to size_t below only see
    // positive values.
    if (S <= 0 || D <= 0) return GVM_MDB_ABSENT;
    // The cache would refuse sizes beyond its pool; so does this walk.
    if (S > (1 << 20) || D > (1 << 20)) return GVM_MDB_NO_MEMORY;
    std::vector<uint8_t> scratch(static_cast<size_t>(S));
    out->assign(static_cast<size_t>(D), 0);
    return gvm_mdb_read_block(s, s->class_files[static_cast<size_t>(c)], offset, out->data(), D, scratch.data(), S);
}

// Builds and opens a separate set for each scramble mode, so descrambling is checked along with
// the index. The expected bytes come from the model the builder was given, not from the written
// file.
TEST(ParcelIndex, EveryStoredBlockReadsBackByteExact) {
    for (int8_t mode : {0, 1, 2, 3, 4}) {
        mapbuild_model m = mapbuild_demo_model();
        m.scramble_mode = mode;
        map_set set("walk", m);
        ASSERT_EQ(set.open(), 0);
        // Guards the loop below: with an empty or short block list it would pass without testing
        // much.
        ASSERT_GT(set.report.blocks.size(), 40u);
        for (const auto& b : set.report.blocks) {
            std::vector<uint8_t> got;
            // The mode is widened to int for the message because a stream prints an int8_t as a
            // character.
            ASSERT_EQ(read_through_index(b.data_class, b.parcel, b.slot, &got), 0)
                << "mode " << int{mode} << " class " << b.data_class << " parcel " << b.parcel << " slot " << b.slot;
            const auto& want =
                m.classes[static_cast<size_t>(b.data_class)].parcels.at(b.parcel)[static_cast<size_t>(b.slot)];
            EXPECT_EQ(got, want) << "class " << b.data_class << " parcel " << b.parcel;
        }
    }
}

// The cell one column (450000 units) east of the demo's centre is split in class 1: its last slot
// describes a sub-page of level-1 cells instead of a block.
TEST(ParcelIndex, SplitCellGivesItsSubPageAndLevelOneCells) {
    map_set set("split");
    ASSERT_EQ(set.open(), 0);
    gvm_mdb_state* s = gvm_mdb_current_state();
    const auto east = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, 419187240 + 450000, 143673120));
    gvm_mdb_cell_entry cell{};
    ASSERT_EQ(gvm_mdb_index_parcel_cell(s, 1, east, &cell), 0);
    EXPECT_EQ(cell.split, 1);
    // A sub-page has 8 leading bytes and then 16 cells of 3 slots with 8 bytes each, 392 in all.
    // Stored and data size are equal here.
    EXPECT_EQ(cell.last_stored, 8 + 16 * 3 * 8);
    EXPECT_EQ(cell.last_data, 8 + 16 * 3 * 8);
    // The level-2 cell's own two slots are ordinary blocks.
    EXPECT_EQ(cell.data[0], 800);
    EXPECT_EQ(cell.data[1], 600);
    int32_t split = -1;
    // Splitting is decided per class: the same parcel is split in class 1 but not in class 0.
    EXPECT_EQ(gvm_mdb_index_split_flag(s, 0, east, &split), 0);
    EXPECT_EQ(split, 0);
    // A level-1 cell of the split cell without data answers with zero sizes;
    // one of the unsplit home cell is not stored at level 1.
    int32_t ex = 0, ey = 0;
    gvm_mdb_grid_parcel_rect(east, &ex, &ey, nullptr, nullptr);
    gvm_mdb_cell_entry sub{};
    // 112500 is a quarter of the 450000 width of a level-2 cell, so this is the second level-1
    // cell along x, inside the split cell. The lookup itself succeeds; only the sizes say there is
    // no data.
    ASSERT_EQ(gvm_mdb_index_level1_cell(s, 1, static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, ex + 112500, ey)), &sub),
              0);
    EXPECT_EQ(sub.stored[0], 0);
    EXPECT_EQ(
        gvm_mdb_index_level1_cell(s, 1, static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, 419187240, 143673120)), &sub),
        205);
    // Cell coordinates outside the page.
    EXPECT_EQ(gvm_mdb_index_cell(&s->classes[1], 32, 0, &sub), 210);
    // A page has 32 columns, numbered 0 to 31, so 32 is the first one too many and -1 the last one
    // too few. A refused lookup also leaves -1 as the offset in the entry.
    EXPECT_EQ(gvm_mdb_index_cell(&s->classes[1], 0, -1, &sub), 210);
    EXPECT_EQ(sub.offset, -1);
}

TEST(ParcelIndex, AbsentParcelsAndClasses) {
    map_set set("absent");
    ASSERT_EQ(set.open(), 0);
    gvm_mdb_state* s = gvm_mdb_current_state();
    gvm_mdb_cell_entry cell{};
    // Level 6 and 7 hold no junction pictures; a page far away is absent.
    EXPECT_EQ(gvm_mdb_index_parcel_cell(s, 4, 1, &cell), 205);
    EXPECT_EQ(gvm_mdb_index_parcel_cell(s, 0, static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, -600000000, 0)), &cell),
              205);
    EXPECT_EQ(gvm_mdb_index_parcel_cell(s, 0, static_cast<uint32_t>(gvm_mdb_grid_parcel_id(3, -600000000, 0)), &cell),
              205);
    // Cell 0, 0 is within the coordinate range, so the expected answer is 205 and not the 210
    // given for coordinates outside a page.
    EXPECT_EQ(gvm_mdb_index_cell(&s->classes[0], 0, 0, &cell), 205);
}

// Offsets in the demo's road file (class 1), read from its own directory.
struct road_index {
    uint32_t level2_list;  // offset of the level-2 group table
    uint32_t group_page_list;
    uint32_t page;          // the level-2 page
    uint32_t level3_entry;  // directory entry of level 3
    uint32_t split_slot;    // the last slot of the split level-2 cell
    uint32_t subpage;       // its sub-page
};

// Overwrites four bytes in place, low byte first. The caller must keep at + 4 within the vector,
// as nothing is checked here.
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    const auto b = le32(v);
    std::copy(b.begin(), b.end(), f.begin() + static_cast<long>(at));
}

// Follows the offsets stored in an undamaged road file: directory, group table, the first group's
// page list, then its first page. It must run on intact bytes, because every offset read is used
// as an index without a check.
road_index road_offsets(const std::vector<uint8_t>& f) {
    road_index r{};
    r.level2_list = gvm_get_u32(&f[4 + 8]);
    r.group_page_list = gvm_get_u32(&f[r.level2_list + 28]);
    r.page = gvm_get_u32(&f[r.group_page_list + 28]);
    r.level3_entry = 4 + 32;
    // The split cell east of the demo's centre, located in the page by hand.
    const auto east = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, 419187240 + 450000, 143673120));
    int32_t ex = 0, ey = 0;
    gvm_mdb_grid_parcel_rect(east, &ex, &ey, nullptr, nullptr);
    // The page list holds the page's corner, x at byte 4 and y at byte 8. Distance from it divided
    // by the cell size of 450000 by 300000 gives column and row.
    const int32_t column = (ex - gvm_get_i32(&f[r.group_page_list + 4])) / 450000;
    const int32_t row = (ey - gvm_get_i32(&f[r.group_page_list + 8])) / 300000;
    // A row takes 8 + 32 * 24 = 776 bytes: 8 leading bytes, then 32 cells of three 8-byte slots.
    // The final 16 skips two slots to reach the cell's third; for row 0, column 1 that is page +
    // 48.
    r.split_slot = r.page + static_cast<uint32_t>(row) * (8 + 32 * 24) + 8 + static_cast<uint32_t>(column) * 24 + 16;
    // Blocks of the row before the split cell's last slot, then the sub-page.
    uint32_t at = gvm_get_u32(&f[r.page + static_cast<uint32_t>(row) * (8 + 32 * 24) + 4]);
    // The sub-page lies behind the row's earlier blocks, so their stored sizes are added to the
    // row's base offset. In row 0, column 1 that means five slots, from page + 8 up to page + 48.
    // The mask drops the top bit, which marks a split and is not part of the size.
    for (uint32_t s = r.page + static_cast<uint32_t>(row) * (8 + 32 * 24) + 8; s < r.split_slot; s += 8)
        at += gvm_get_u32(&f[s]) & 0x7FFFFFFFu;
    r.subpage = at;
    return r;
}

// Damaged files: every case must fail with a code, never read or write out
// of bounds (the sanitizers watch), and never crash.
TEST(ParcelIndex, CorruptedFilesFailCleanly) {
    struct c {
        const char* what;
        // Runs on the files before the set is opened. Cases that change many fields edit the
        // report's copy and write it once; the others go through patch.
        std::function<void(map_set&, const road_index&)> damage;
        int32_t code;  // expected for the block walked, 0 = any failure
    };
    const c cases[] = {
        {"level-2 entry larger than the group table",
         [](map_set& s, const road_index&) { s.patch("NAVIROAD.BRV", 4 + 12, le32(1980)); }, 211},
        {"level entry above 13824 bytes",
         [](map_set& s, const road_index&) { s.patch("NAVIROAD.BRV", 4 + 12, le32(13825)); }, 205},
        {"level entry count beyond its size",
         [](map_set& s, const road_index&) { s.patch("NAVIROAD.BRV", 4 + 4, le16(2)); }, 211},
        {"directory count over 7", [](map_set& s, const road_index&) { s.patch("NAVIROAD.BRV", 0, le32(8)); }, 205},
        {"group page list over the list buffer",
         [](map_set& s, const road_index& r) { s.patch("NAVIROAD.BRV", r.level2_list + 20, le16(400)); }, 211},
        {"group page list past the file end",
         [](map_set& s, const road_index& r) { s.patch("NAVIROAD.BRV", r.level2_list + 28, le32(0x7FFFFF00)); }, 211},
        {"page bigger than the page buffer",
         [](map_set& s, const road_index& r) { s.patch("NAVIROAD.BRV", r.group_page_list + 32, le32(24833)); }, 205},
        {"page rows beyond its size",
         [](map_set& s, const road_index& r) { s.patch("NAVIROAD.BRV", r.group_page_list + 22, le16(33)); }, 211},
        {"four slots per cell",
         [](map_set& s, const road_index& r) { s.patch("NAVIROAD.BRV", r.group_page_list + 24, {4}); }, 211},
        {"page offset past the file end",
         [](map_set& s, const road_index& r) { s.patch("NAVIROAD.BRV", r.group_page_list + 28, le32(9000000)); }, 211},
        {"every row offset huge",
         [](map_set& s, const road_index& r) {
             auto f = s.report.files["NAVIROAD.BRV"];
             for (size_t row = 0; row < 32; ++row) put32(f, r.page + 4 + row * (8 + 32 * 24), 0xFFFFFFF0);
             mapdb_test::write_file(s.file("NAVIROAD.BRV"), f);
         },
         0},
        {"stored sizes huge",
         [](map_set& s, const road_index& r) {
             auto f = s.report.files["NAVIROAD.BRV"];
             for (size_t row = 0; row < 32; ++row)
                 for (size_t k = 0; k < 96; ++k) put32(f, r.page + 8 + row * (8 + 32 * 24) + 8 * k, 0x7FFFFFFF);
             mapdb_test::write_file(s.file("NAVIROAD.BRV"), f);
         },
         0},
        {"truncated road file",
         [](map_set& s, const road_index&) { std::filesystem::resize_file(s.file("NAVIROAD.BRV"), 600); }, 0},
        {"sub-page over 392 bytes",
         [](map_set& s, const road_index& r) {
             // The top bit stays set so that the slot still announces a sub-page; just its size,
             // 400 instead of 392, is wrong.
             s.patch("NAVIROAD.BRV", r.split_slot, le32(400u | 0x80000000u));
             s.patch("NAVIROAD.BRV", r.split_slot + 4, le32(400));
         },
         211},
        {"sub-page shorter than its cells",
         [](map_set& s, const road_index& r) { s.patch("NAVIROAD.BRV", r.split_slot + 4, le32(100)); }, 211},
        {"sub-page blocks past the file end",
         [](map_set& s, const road_index& r) { s.patch("NAVIROAD.BRV", r.subpage + 4, le32(0x10000000)); }, 202},
        {"sub-page sizes huge",
         [](map_set& s, const road_index& r) {
             auto f = s.report.files["NAVIROAD.BRV"];
             // 96 fields are 16 cells times 3 slots times 2 sizes, which fills the 384 bytes
             // behind the sub-page's first 8.
             for (size_t k = 0; k < 96; ++k) put32(f, r.subpage + 8 + 4 * k, 0x7FFFFFFF);
             mapdb_test::write_file(s.file("NAVIROAD.BRV"), f);
         },
         0},
        {"class 1 directory past the main file's end",
         [](map_set& s, const road_index&) { s.patch("NAVIMAP.BRV", 1928 + 4, le32(0x7FFFFFF0)); }, 205},
        {"class 1 in an unknown sub-file",
         [](map_set& s, const road_index&) { s.patch("NAVIMAP.BRV", 1928, le32(77)); }, 205},
        {"road file cut inside a block",
         [](map_set& s, const road_index&) {
             std::filesystem::resize_file(s.file("NAVIROAD.BRV"),
                                          std::filesystem::file_size(s.file("NAVIROAD.BRV")) - 100);
         },
         0},
    };
    for (const auto& t : cases) {
        map_set set("corrupt");
        const road_index r = road_offsets(set.report.files["NAVIROAD.BRV"]);
        t.damage(set, r);
        // Opening must succeed even with the damage in place; the error is expected later, when
        // class 1 is looked up or read.
        ASSERT_EQ(set.open(), 0) << t.what;
        int failures = 0;
        int32_t first = 0;
        for (const auto& b : set.report.blocks) {
            if (b.data_class != 1) continue;
            std::vector<uint8_t> got;
            const int32_t code = read_through_index(1, b.parcel, b.slot, &got);
            if (code != 0) {
                ++failures;
                // Remembers the first code from levels 1 and 2 only, since the damage to lists,
                // pages and the sub-page is placed in the level-2 part of the file.
                if (!first && gvm_mdb_grid_level_of_id(b.parcel) <= 2) first = code;
            } else {
                // A block that still reads must be byte exact, so damage can't pass as a success
                // with wrong data.
                EXPECT_EQ(got, set.model.classes[1].parcels.at(b.parcel)[static_cast<size_t>(b.slot)]) << t.what;
            }
        }
        // Fails if the damage hit nothing, which would otherwise make the case pass unnoticed.
        EXPECT_GT(failures, 0) << t.what;
        if (t.code) {
            EXPECT_EQ(first, t.code) << t.what;
        }
        std::ostringstream sink;
        // The result is ignored: the inspection only has to get through the damaged folder.
        mapbuild_inspect(set.folder, sink, {});
    }
}

// A page corner near the end of the i32 range: the inspection sums the cells'
// places wide and skips the cells off the grid instead of overflowing.
TEST(ParcelIndex, InspectionOfADamagedPageCornerStaysOnTheGrid) {
    // Bytes 4 and 8 are the corner's x and y. 0x7FFFF000 is 4095 below the i32 maximum, so adding
    // even one cell width would overflow 32 bits.
    for (const size_t field : {4u, 8u}) {
        map_set set("inspect_corner");
        const road_index r = road_offsets(set.report.files["NAVIROAD.BRV"]);
        set.patch("NAVIROAD.BRV", r.group_page_list + field, le32(0x7FFFF000));
        std::ostringstream out;
        mapbuild_inspect(set.folder, out, {});
        EXPECT_NE(out.str().find("lies outside the grid"), std::string::npos) << field << "\n" << out.str();
    }
}

TEST(ParcelIndex, DamagedStoredBlockGivesInflateError) {
    map_set set("inflate");
    const auto* b = &set.report.blocks.front();
    auto f = set.report.files[b->file];
    // Flips bits in the middle and leaves the first and last 8 stored bytes alone. The length and
    // the index stay valid, so the block is found and read in full, and the failure comes from
    // inflating it.
    for (int32_t i = 8; i < b->stored - 8; ++i) f[static_cast<size_t>(b->offset + i)] ^= 0x5A;
    mapdb_test::write_file(set.file(b->file), f);
    ASSERT_EQ(set.open(), 0);
    std::vector<uint8_t> got;
    EXPECT_EQ(read_through_index(b->data_class, b->parcel, b->slot, &got), 209);
    gvm_mdb_state* s = gvm_mdb_current_state();
    // Short reads of a block give 202.
    std::vector<uint8_t> scratch(100), dest(100);
    // The offset of 1 GiB lies far behind the end of the file, so the 100 bytes can't be read.
    EXPECT_EQ(gvm_mdb_read_block(s, s->map_file, 1 << 30, dest.data(), 100, scratch.data(), 100), 202);
}

TEST(ParcelIndex, InspectionPrintsEveryPart) {
    map_set set("inspect");
    std::ostringstream out;
    size_t blocks = 0;
    ASSERT_EQ(
        mapbuild_inspect(set.folder, out, [&](const mapbuild_block_place&, const std::vector<uint8_t>&) { ++blocks; }),
        0);
    // The callback runs once per block found, so equal counts show that the inspection reached as
    // many blocks as the builder wrote.
    EXPECT_EQ(blocks, set.report.blocks.size());
    const std::string text = out.str();
    for (const char* want : {"name: DEMO", "format version: 3", "2 NAVIROAD.BRV", "check ok", "level 2: 1 groups",
                             "group 44", "split", "sub parcel", "class 4 (junction pictures): 1 levels"})
        EXPECT_NE(text.find(want), std::string::npos) << want;
    EXPECT_EQ(text.find("check differs"), std::string::npos);
}

}  // namespace
