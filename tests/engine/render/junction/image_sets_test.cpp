// The image sets: choosing the set by picture-area size, the main and the
// alternate file, the keys and default variant of the index, loading
// compressed and stored pictures, and what damaged files give.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/base/byte_order.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/map_keys.h"
#include "engine/render/junction/image_sets.h"
#include "tests/engine/render/junction/picture_fixture.h"

namespace {

using mapdb_test::le32;
using mapdb_test::map_set;
using picture_test::image_sets;
using picture_test::image_state;
using picture_test::model_with;
using picture_test::rgb565_picture;
using picture_test::stored_picture;

// Sets 1 (801 x 480) and 7 (480 x 272), two keys, three pictures in each.
image_sets two_sets() {
    image_sets s;
    s.index.sizes = {{1, 801, 480}, {7, 480, 272}};
    s.index.keys = {0x100, 0x201};
    s.index.records.resize(1);
    s.index.records[0].picture_number = 77;
    s.sets["NAVIIMG01.BRV"] = {{rgb565_picture(40, 30, 1), rgb565_picture(20, 10, 2), stored_picture(500, 3)}, 0x5A};
    s.sets["NAVIIMG07.BRV"] = {{rgb565_picture(16, 8, 4), stored_picture(300, 5), stored_picture(64, 6)}, 0};
    return s;
}

struct loaded {
    uint32_t code;
    gvm_md_image_descriptor d;
    std::vector<uint8_t> bytes;
};

loaded load(int32_t id, int32_t capacity = 1 << 16) {
    loaded l{};
    l.bytes.assign(static_cast<size_t>(capacity > 0 ? capacity : 0), 0xEE);
    l.d.buffer = capacity > 0 ? l.bytes.data() : nullptr;
    l.d.buffer_size = capacity;
    l.code = gvm_md_load_image(id, &l.d);
    if (l.code == 0) l.bytes.resize(l.d.unpacked_size);
    return l;
}

TEST(ImageSets, OpenBySizeAndTheShellsSecondSize) {
    map_set set("img_sizes", model_with(two_sets()));
    ASSERT_EQ(set.open(), 0);
    ASSERT_NE(image_state().index_file, nullptr);
    struct row {
        int32_t w, h;
        uint32_t code;
        int32_t set_id;
    };
    const row rows[] = {
        {800, 480, 205, -1}, {801, 480, 0, 1},   {480, 272, 0, 7},    {272, 480, 205, -1},
        {0, 480, 210, -1},   {800, -1, 210, -1}, {400, 240, 205, -1},
    };
    for (const row& r : rows) {
        EXPECT_EQ(gvm_md_open_image_file(r.w, r.h), r.code) << r.w << "x" << r.h;
        if (r.code != 210) {
            EXPECT_EQ(image_state().set_id, r.set_id) << r.w << "x" << r.h;
        }
        EXPECT_EQ(image_state().image_file != nullptr, r.code == 0) << r.w << "x" << r.h;
    }
    // The header, keys and default variant as read.
    EXPECT_EQ(gvm_md_open_image_file(801, 480), 0u);
    EXPECT_EQ(image_state().key_count, 2);
    EXPECT_EQ(image_state().keys[0], 0x100u);
    EXPECT_EQ(image_state().keys[1], 0x201u);
    EXPECT_EQ(image_state().default_variant, 77u);
    EXPECT_EQ(image_state().scramble_key, 0x5Au);
    EXPECT_EQ(image_state().alternate, 0);
    EXPECT_EQ(image_state().index_header[GVM_IMG_HDR_SIZE_COUNT], 2u);
}

// Set 7 opens from its main file, else from its alternate; a file the map
// file's table does not vouch for is refused.
TEST(ImageSets, MainThenAlternateFile) {
    struct row {
        const char* what;
        std::vector<std::string> files;  // image files of set 7 written and listed
        std::string unlisted;            // written but not in the file table
        std::string changed;             // listed, then changed on disk
        uint32_t code;
        uint16_t alternate;
    };
    const row rows[] = {
        {"main only", {"NAVIIMG07.BRV"}, "", "", 0, 0},
        {"alternate only", {"NAVIIMG07S.BRV"}, "", "", 0, 1},
        {"both", {"NAVIIMG07.BRV", "NAVIIMG07S.BRV"}, "", "", 0, 0},
        {"neither", {}, "", "", 205, 0},
        {"main unlisted", {"NAVIIMG07S.BRV"}, "NAVIIMG07.BRV", "", 0, 1},
        {"main changed", {"NAVIIMG07.BRV", "NAVIIMG07S.BRV"}, "", "NAVIIMG07.BRV", 0, 1},
        {"both changed", {"NAVIIMG07.BRV"}, "", "NAVIIMG07.BRV", 205, 0},
    };
    for (const row& r : rows) {
        image_sets s = two_sets();
        const auto pictures = s.sets["NAVIIMG07.BRV"];
        s.sets.clear();
        for (const auto& f : r.files) s.sets[f] = pictures;
        map_set set("img_alt", model_with(s));
        if (!r.unlisted.empty())
            mapdb_test::write_file(set.file(r.unlisted), mapbuild_image_set_bytes(pictures.first, 0));
        if (!r.changed.empty()) {
            auto bytes = mapdb_test::read_file(set.file(r.changed));
            bytes[0] ^= 0x40;  // the first bytes always count in the check value
            mapdb_test::write_file(set.file(r.changed), bytes);
        }
        ASSERT_EQ(set.open(), 0);
        EXPECT_EQ(gvm_md_open_image_file(480, 272), r.code) << r.what;
        if (r.code == 0) {
            EXPECT_EQ(image_state().alternate, r.alternate) << r.what;
            EXPECT_EQ(image_state().set_id, 7) << r.what;
            EXPECT_EQ(load(1).code, 0u) << r.what;
        }
    }
}

TEST(ImageSets, FileNames) {
    char name[16];
    gvm_md_image_file_name(3, name, 0);
    EXPECT_STREQ(name, "NAVIIMG03.BRV");
    gvm_md_image_file_name(7, name, 1);
    EXPECT_STREQ(name, "NAVIIMG07S.BRV");
    gvm_md_image_file_name(99, name, 0);
    EXPECT_STREQ(name, "NAVIIMG99.BRV");
    gvm_md_image_file_name(100, name, 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(mapbuild_image_set_name(3, false), "NAVIIMG03.BRV");
    EXPECT_EQ(mapbuild_image_set_name(12, true), "NAVIIMG12S.BRV");
}

// A header key count of 12 keeps 8 keys; a set id above 99 is passed over;
// no picture area gives the default variant 120.
TEST(ImageSets, IndexHeaderLimits) {
    image_sets s = two_sets();
    s.index.keys.clear();
    for (uint32_t k = 0; k < 12; ++k) s.index.keys.push_back(k);
    s.index.records.clear();
    s.index.sizes = {{100, 800, 480}, {256 + 1, 800, 480}, {1, 800, 480}};
    s.sets.erase("NAVIIMG07.BRV");
    map_set set("img_keys", model_with(s));
    ASSERT_EQ(set.open(), 0);
    ASSERT_EQ(gvm_md_open_image_file(800, 480), 0u);
    EXPECT_EQ(image_state().set_id, 1);
    EXPECT_EQ(image_state().key_count, 8);
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(image_state().keys[k], k);
    EXPECT_EQ(image_state().default_variant, GVM_IMG_DEFAULT_VARIANT);
}

// Every picture loads back byte-equal: compressed ones unpacked, stored ones
// with and without the set's scramble key.
TEST(ImageSets, PicturesLoadBackByteEqual) {
    const image_sets s = two_sets();
    map_set set("img_round", model_with(s));
    ASSERT_EQ(set.open(), 0);
    for (const auto& [w, h, name] : {std::tuple{801, 480, "NAVIIMG01.BRV"}, std::tuple{480, 272, "NAVIIMG07.BRV"}}) {
        ASSERT_EQ(gvm_md_open_image_file(w, h), 0u);
        const auto& pictures = s.sets.at(name).first;
        for (size_t i = 0; i < pictures.size(); ++i) {
            const mapbuild_picture& p = pictures[i];
            const loaded l = load(static_cast<int32_t>(i + 1));
            ASSERT_EQ(l.code, 0u) << name << " " << i + 1;
            EXPECT_EQ(l.bytes, p.data) << name << " " << i + 1;
            EXPECT_EQ(l.d.width, p.width);
            EXPECT_EQ(l.d.height, p.height);
            EXPECT_EQ(l.d.key_colour, p.key_colour);
            EXPECT_EQ(l.d.storage, p.storage);
            EXPECT_EQ(l.d.aux1, p.aux1);
            EXPECT_EQ(l.d.aux2, p.aux2);
            EXPECT_EQ(l.d.picture_number, 0xFFFFFFFFu);
        }
        EXPECT_EQ(load(1000000).code, 205u) << "a record past the file";
    }
    // The scrambled photograph is not stored as it is.
    const auto file = mapdb_test::read_file(set.file("NAVIIMG01.BRV"));
    const uint32_t at = gvm_get_u32(file.data() + 24 * 3 + 8);
    const auto& plain = s.sets.at("NAVIIMG01.BRV").first[2].data;
    EXPECT_NE(std::vector<uint8_t>(file.begin() + at, file.begin() + at + static_cast<long>(plain.size())), plain);
    std::vector<uint8_t> copy(file.begin() + at, file.begin() + at + static_cast<long>(plain.size()));
    gvm_md_descramble_image(0x5A, copy.data(), static_cast<int32_t>(copy.size()));
    EXPECT_EQ(copy, plain);
}

TEST(ImageSets, LoadArgumentsAndBuffers) {
    map_set set("img_args", model_with(two_sets()));
    ASSERT_EQ(set.open(), 0);
    EXPECT_EQ(load(1).code, 205u) << "no set open yet";
    ASSERT_EQ(gvm_md_open_image_file(801, 480), 0u);
    EXPECT_EQ(load(0).code, 210u);
    EXPECT_EQ(load(-3).code, 210u);
    EXPECT_EQ(gvm_md_load_image(1, nullptr), 210u);
    // One byte short: 208, and the descriptor still tells the size.
    const loaded short_one = load(1, 40 * 30 * 2 - 1);
    EXPECT_EQ(short_one.code, 208u);
    EXPECT_EQ(short_one.d.width, 40);
    EXPECT_EQ(short_one.d.height, 30);
    EXPECT_EQ(short_one.d.unpacked_size, 2400u);
    EXPECT_EQ(load(1, 0).code, 208u) << "no buffer";
    EXPECT_EQ(load(1, 2400).code, 0u) << "exactly the size";
    gvm_md_image_record r{};
    EXPECT_EQ(gvm_md_read_image_record(0, &r), 205u);
    EXPECT_EQ(gvm_md_read_image_record(2, &r), 0u);
    EXPECT_EQ(r.width, 20);
    EXPECT_EQ(r.unpacked_size, 400u);
    EXPECT_EQ(r.storage, 0);
}

// Each damaged record field gives its code, and nothing is read outside the
// file or the buffer (ASan).
TEST(ImageSets, DamagedRecords) {
    struct row {
        const char* what;
        int32_t id;
        size_t field;  // offset in the record
        uint32_t value;
        uint32_t code;
    };
    const row rows[] = {
        {"unpacked size 0", 1, 16, 0, 205},
        {"unpacked size negative", 1, 16, 0x80000000u, 205},
        {"stored size 0", 1, 12, 0, 205},
        {"compressed unpacks short", 1, 16, 2401, 209},
        {"compressed unpacks long", 1, 16, 2399, 209},
        {"data offset past the file", 1, 8, 0x7FFFFFF0u, 209},
        {"data offset wraps", 1, 8, 0xFFFFFFF0u, 209},
        {"stored size past the file", 1, 12, 0x00FFFF00u, 209},
        {"stored photograph longer than unpacked", 3, 12, (501u << 8) | 1, 209},
        {"stored photograph past the file", 3, 8, 0x7FFFFF00u, 209},
        {"compressed data not zlib", 1, 12, (8u << 8), 209},
    };
    for (const row& r : rows) {
        map_set set("img_damage", model_with(two_sets()));
        set.patch("NAVIIMG01.BRV", 24 * static_cast<size_t>(r.id) + r.field, le32(r.value));
        // The damaged file is what the file table lists.
        mapbuild_model m = set.model;
        m.image_files["NAVIIMG01.BRV"] = mapdb_test::read_file(set.file("NAVIIMG01.BRV"));
        ASSERT_EQ(mapbuild_write(m, set.folder, &set.report), 0);
        ASSERT_EQ(set.open(), 0);
        ASSERT_EQ(gvm_md_open_image_file(801, 480), 0u) << r.what;
        EXPECT_EQ(load(r.id).code, r.code) << r.what;
    }
}

// Damaged index offsets and counts: the set is not opened, and nothing is
// read outside the index.
// A header whose tables or counts do not fit the index refuses the index
// with its name and the table at fault (counts past the file read as the
// good file before, the first entries matching).
TEST(ImageSets, DamagedIndex) {
    struct row {
        const char* what;
        std::vector<std::pair<size_t, uint32_t>> words;  // absolute offsets in the index
        uint32_t code;
        const char* problem;  // "" when the index is not refused
    };
    const row rows[] = {
        {"size table past the file", {{64 + 8, 0x00100000}}, 205, "size table"},
        {"size table offset 0", {{64 + 8, 0}}, 205, ""},
        {"size count past the file", {{64 + 12, 1000000}}, 205, "size table (1000000 entries"},
        {"key table past the file", {{64 + 16, 0x7FFFFFF0}}, 205, "display-mode key table"},
        {"key count past the file", {{64 + 20, 7}}, 205, "display-mode key table (7 entries"},
        {"picture area past the file", {{64 + 24, 0x00100000}}, 205, "picture area (at 1048576)"},
        {"key count 0xffffffff", {{64 + 20, 0xFFFFFFFF}}, 205, "display-mode key table (4294967295 entries"},
        {"size and key counts 0xffffffff",
         {{64 + 12, 0xFFFFFFFF}, {64 + 20, 0xFFFFFFFF}},
         205,
         "size table (4294967295 entries"},
        {"key count 0", {{64 + 20, 0}}, 0, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        map_set set("img_index", model_with(two_sets()));
        mapbuild_model m = set.model;
        for (const auto& [at, value] : r.words) gvm_put_u32(m.image_index.data() + at, value);
        ASSERT_EQ(mapbuild_write(m, set.folder, &set.report), 0);
        ASSERT_EQ(set.open(), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(gvm_md_open_image_file(801, 480), r.code);
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string problem = gvm_md_image_index_problem();
        if (*r.problem) {
            EXPECT_NE(problem.find("NAVIPICT.BRV is damaged: its "), std::string::npos) << problem;
            EXPECT_NE(problem.find(r.problem), std::string::npos) << problem;
            EXPECT_NE(said.find(problem), std::string::npos) << said;
        } else {
            EXPECT_EQ(problem, "");
        }
    }
    // An index shorter than its header.
    map_set set("img_index_cut", model_with(two_sets()));
    mapbuild_model m = set.model;
    m.image_index.resize(80);
    ASSERT_EQ(mapbuild_write(m, set.folder, &set.report), 0);
    ASSERT_EQ(set.open(), 0);
    EXPECT_EQ(gvm_md_open_image_file(801, 480), 205u);
}

// Closing the data set closes the image set file; opening again for another
// size works; a set without image sets answers 205.
TEST(ImageSets, ClosedWithTheDataSet) {
    map_set set("img_close", model_with(two_sets()));
    ASSERT_EQ(set.open(), 0);
    ASSERT_EQ(gvm_md_open_image_file(801, 480), 0u);
    EXPECT_EQ(gvm_mdb_close(), 0);
    EXPECT_EQ(gvm_mdb_current_state()->image.image_file, nullptr);
    EXPECT_EQ(gvm_mdb_current_state()->image.index_file, nullptr);
    EXPECT_EQ(gvm_md_open_image_file(801, 480), 205u);
    EXPECT_EQ(load(1).code, 205u);
    ASSERT_EQ(set.open(), 0);
    ASSERT_EQ(gvm_md_open_image_file(480, 272), 0u);
    EXPECT_EQ(image_state().set_id, 7);
    EXPECT_EQ(load(1).code, 0u);

    map_set plain("img_none");
    ASSERT_EQ(plain.open(), 0);
    EXPECT_NE(image_state().index_file, nullptr);
    EXPECT_EQ(gvm_md_open_image_file(800, 480), 205u);
}

}  // namespace
