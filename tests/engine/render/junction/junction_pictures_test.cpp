// Junction pictures: listing a junction's keys, resolving a key into a
// junction picture record (the linked retry, the alternate set's rule, arrow
// variants, names, the default variant), loading its background and arrow,
// reading names, and what damaged tables and indexes give.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/base/byte_order.h"
#include "engine/render/junction/image_sets.h"
#include "engine/render/junction/junction_pictures.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tools/mapbuild/lib/pictures/picture_fixtures.h"

namespace {

using mapdb_test::map_set;

std::u16string text_of(const char16_t* t) { return std::u16string(t); }

struct fixture_set {
    mapbuild_picture_fixture f;
    map_set set;
    explicit fixture_set(const char* name, bool alternate = false, mapbuild_picture_fixture fx = {})
        : f(fx.parcel ? std::move(fx) : mapbuild_make_picture_fixture(alternate)), set(name, f.model) {
        EXPECT_EQ(set.open(), 0);
        EXPECT_EQ(gvm_md_open_image_file(800, 480), 0u);
    }
};

struct listed {
    uint32_t code;
    std::vector<uint32_t> keys;
};
listed list(uint32_t parcel, int32_t junction, int32_t capacity = 64) {
    std::vector<uint32_t> keys(static_cast<size_t>(capacity) + 1, 0xDEADBEEFu);
    int32_t count = capacity;
    listed l{gvm_md_list_junction_picture_keys(parcel, junction, &count, keys.data()), {}};
    EXPECT_EQ(keys[static_cast<size_t>(capacity)], 0xDEADBEEFu) << "nothing written past the capacity";
    l.keys.assign(keys.begin(), keys.begin() + count);
    return l;
}

gvm_md_junction_picture resolve(uint32_t parcel, int32_t junction, uint32_t key, uint32_t* code) {
    gvm_md_junction_picture r;
    std::memset(&r, 0xAB, sizeof r);
    *code = gvm_md_get_junction_picture(parcel, junction, key, &r);
    return r;
}

std::vector<uint8_t> load(const gvm_md_junction_picture& r, int32_t mode, int32_t kind, uint32_t* code,
                          gvm_md_image_descriptor* out = nullptr) {
    std::vector<uint8_t> buffer(4096);
    gvm_md_image_descriptor d{};
    d.buffer = buffer.data();
    d.buffer_size = static_cast<int32_t>(buffer.size());
    *code = gvm_md_load_junction_image(&r, mode, kind, &d);
    buffer.resize(*code == 0 ? d.unpacked_size : 0);
    if (out) *out = d;
    return buffer;
}

TEST(JunctionPictures, ListingKeys) {
    fixture_set s("jp_list");
    const uint32_t p = s.f.parcel;
    EXPECT_EQ(list(p, 1).code, 0u);
    EXPECT_EQ(list(p, 1).keys, (std::vector<uint32_t>{101, 102, 103}));
    struct row {
        const char* what;
        int32_t junction;
        int32_t capacity;
        uint32_t code;
        size_t listed;
    };
    const row rows[] = {
        {"17 entries", 2, 64, 204, 16},     {"array full", 1, 2, 208, 2}, {"array of 0", 1, 0, 208, 0},
        {"no pictures", 5, 64, 205, 0},     {"index 0", 0, 64, 210, 0},   {"index past the count", 7, 64, 210, 0},
        {"negative index", -1, 64, 210, 0},
    };
    for (const row& r : rows) {
        const listed l = list(p, r.junction, r.capacity);
        EXPECT_EQ(l.code, r.code) << r.what;
        EXPECT_EQ(l.keys.size(), r.listed) << r.what;
    }
    int32_t count = 4;
    uint32_t keys[4];
    EXPECT_EQ(gvm_md_list_junction_picture_keys(p + 1, 1, &count, keys), 205u) << "a parcel without a table";
    EXPECT_EQ(gvm_md_list_junction_picture_keys(p, 1, nullptr, keys), 210u);
}

TEST(JunctionPictures, ResolvingOnTheMainSet) {
    fixture_set s("jp_main");
    const uint32_t p = s.f.parcel;
    uint32_t code = 0;
    // A named entry: its own name, no variant bits.
    gvm_md_junction_picture r = resolve(p, 1, 101, &code);
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(r.record_index, 1u);
    EXPECT_EQ(r.picture_number, 1001u);
    EXPECT_EQ(r.key_count, 2);
    EXPECT_EQ(r.keys[0], 0);
    EXPECT_EQ(r.keys[1], 1);
    EXPECT_EQ(r.junction_byte, 3);
    EXPECT_EQ(r.arrow_variant_code, 1);
    EXPECT_EQ(r.name_id, 1u);
    EXPECT_EQ(text_of(r.name), u"甲路@A1");
    EXPECT_EQ(r.background_ids[0], 1u);
    EXPECT_EQ(r.background_ids[1], 2u);
    EXPECT_EQ(r.arrow_ids[0], 3u);
    EXPECT_EQ(r.arrow_ids[1], 4u);
    EXPECT_EQ(r.integrity1, 1 + GVM_MD_JP_INTEGRITY1);
    EXPECT_EQ(r.integrity2, 1 + GVM_MD_JP_INTEGRITY2);
    EXPECT_EQ(r.integrity3, 1 + GVM_MD_JP_INTEGRITY3);
    EXPECT_EQ(r.variant_bits_a, 0);
    EXPECT_EQ(r.variant_value, 0);
    for (int k = 2; k < 8; ++k) EXPECT_EQ(r.keys[k], 0) << "the rest of the record is zero";

    // An entry without a name takes the variant's name, bits and value; bits
    // 14-15 = 1 with value 0 give the default variant value (record 0's).
    r = resolve(p, 1, 102, &code);
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(r.name_id, 2u);
    EXPECT_EQ(text_of(r.name), u"乙路@出口*丙路@B2");
    EXPECT_EQ(r.variant_bits_a, 0x2);
    EXPECT_EQ(r.variant_bits_b, 0x10);
    EXPECT_EQ(r.variant_value, 77);
    EXPECT_EQ(r.arrow_ids[0], 5u);
    EXPECT_EQ(r.arrow_ids[1], 6u);

    // A code no variant has: no arrows, no name.
    r = resolve(p, 1, 103, &code);
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(r.arrow_ids[0], 0u);
    EXPECT_EQ(r.name_id, 0u);
    EXPECT_EQ(r.name[0], 0);

    // The linked retry: the day background of record 2 is missing, so the
    // junction is resolved from record 3 with the variant of record 2; the
    // picture number stays record 2's.
    r = resolve(p, 3, 301, &code);
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(r.record_index, 3u);
    EXPECT_EQ(r.picture_number, 1002u);
    EXPECT_EQ(r.integrity1, 3 + GVM_MD_JP_INTEGRITY1);
    EXPECT_EQ(r.integrity2, 3 + GVM_MD_JP_INTEGRITY2);
    EXPECT_EQ(r.background_ids[0], 7u);
    EXPECT_EQ(r.background_ids[1], 8u);
    EXPECT_EQ(r.name_id, 3u);
    EXPECT_EQ(text_of(r.name), u"丁路@C3");
    EXPECT_EQ(r.variant_bits_a, 0xA);
    EXPECT_EQ(r.variant_value, 0x1234);

    struct row {
        const char* what;
        int32_t junction;
        uint32_t key;
        uint32_t code;
    };
    const row rows[] = {
        {"the 16th entry", 2, 216, 0},
        {"the 17th entry", 2, 217, 204},
        {"key not found", 1, 999, 210},
        {"no entries", 5, 0, 210},
        {"index 0", 0, 101, 210},
        {"past the count", 9, 101, 210},
        {"record 6 on the main set", 6, 601, 0},
    };
    for (const row& c : rows) {
        resolve(p, c.junction, c.key, &code);
        EXPECT_EQ(code, c.code) << c.what;
    }
}

// With the alternate set open the linked record is always used, and a
// missing background gives 205 at once.
TEST(JunctionPictures, ResolvingOnTheAlternateSet) {
    fixture_set s("jp_alt", true);
    ASSERT_EQ(gvm_mdb_current_state()->image.alternate, 1);
    const uint32_t p = s.f.parcel;
    uint32_t code = 0;
    gvm_md_junction_picture r = resolve(p, 1, 101, &code);
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(r.record_index, 5u);
    EXPECT_EQ(r.picture_number, 1001u);
    EXPECT_EQ(r.background_ids[0], 9u);
    EXPECT_EQ(r.arrow_ids[0], 3u);
    r = resolve(p, 3, 301, &code);
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(r.record_index, 3u);
    EXPECT_EQ(r.variant_value, 0x1234);
    resolve(p, 6, 601, &code);
    EXPECT_EQ(code, 205u) << "record 7 misses its night background";
}

TEST(JunctionPictures, LoadingBackgroundsAndArrows) {
    fixture_set s("jp_load");
    const uint32_t p = s.f.parcel;
    uint32_t code = 0;
    const gvm_md_junction_picture r = resolve(p, 1, 102, &code);
    ASSERT_EQ(code, 0u);
    const auto& pics = s.f.pictures;
    gvm_md_image_descriptor d{};
    EXPECT_EQ(load(r, 0, GVM_MD_JP_BACKGROUND, &code, &d), pics[0].data);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(d.picture_number, 1001u);
    EXPECT_EQ(d.width, 24);
    EXPECT_EQ(load(r, 1, GVM_MD_JP_BACKGROUND, &code), pics[1].data);
    EXPECT_EQ(load(r, 0, GVM_MD_JP_ARROW, &code), pics[4].data);
    EXPECT_EQ(load(r, 1, GVM_MD_JP_ARROW, &code), pics[5].data);
    load(r, 5, GVM_MD_JP_BACKGROUND, &code);
    EXPECT_EQ(code, 205u) << "no such display mode";
    load(r, 0, 3, &code, &d);
    EXPECT_EQ(code, 210u) << "a kind other than 1 and 2";
    EXPECT_EQ(d.picture_number, 1001u);

    // The arrow of the day key is missing: the first arrow slot that loads
    // stands in.
    const gvm_md_junction_picture r4 = resolve(p, 4, 401, &code);
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(r4.arrow_ids[0], 0u);
    EXPECT_EQ(load(r4, 0, GVM_MD_JP_ARROW, &code), pics[5].data);
    EXPECT_EQ(code, 0u);

    // A copied record changed in its record index is refused; so is null.
    gvm_md_junction_picture copy = r;
    copy.record_index = 2;
    load(copy, 0, GVM_MD_JP_BACKGROUND, &code);
    EXPECT_EQ(code, 210u);
    gvm_md_picture_name name{};
    EXPECT_EQ(gvm_md_get_junction_picture_name(&copy, &name), 210u);
    copy = r;
    copy.integrity3 ^= 1;
    load(copy, 0, GVM_MD_JP_BACKGROUND, &code);
    EXPECT_EQ(code, 210u);
    EXPECT_EQ(gvm_md_load_junction_image(nullptr, 0, 1, &d), 210u);
    EXPECT_EQ(gvm_md_get_junction_picture_name(nullptr, &name), 210u);
}

// An index that lists only the night key, its records one night picture
// each: a day request finds no key, neither a slot past the listed keys nor
// another key's picture; the night request loads its pictures.
TEST(JunctionPictures, ADayRequestOnANightOnlyIndexFindsNoKey) {
    mapbuild_picture_fixture f = mapbuild_make_picture_fixture();
    f.index.keys = {1};
    const auto night_only = [](std::vector<mapbuild_key_picture>& pictures) {
        std::erase_if(pictures, [](const mapbuild_key_picture& p) { return p.key != 1; });
    };
    for (mapbuild_picture_record& r : f.index.records) {
        night_only(r.backgrounds);
        for (mapbuild_arrow_variant& v : r.variants) night_only(v.arrows);
    }
    mapbuild_refresh_picture_fixture(f);
    fixture_set s("jp_night_only", false, std::move(f));
    uint32_t code = 0;
    const gvm_md_junction_picture r = resolve(s.f.parcel, 1, 101, &code);
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(r.key_count, 1);
    EXPECT_EQ(r.keys[0], 1);
    for (const int32_t kind : {GVM_MD_JP_BACKGROUND, GVM_MD_JP_ARROW}) {
        SCOPED_TRACE(kind);
        load(r, 0, kind, &code);
        EXPECT_EQ(code, 205u) << "day";
        EXPECT_FALSE(load(r, 1, kind, &code).empty());
        EXPECT_EQ(code, 0u) << "night";
    }
}

TEST(JunctionPictures, PictureNames) {
    fixture_set s("jp_names");
    uint32_t code = 0;
    const gvm_md_junction_picture r = resolve(s.f.parcel, 1, 102, &code);
    ASSERT_EQ(code, 0u);
    gvm_md_picture_name n;
    std::memset(&n, 0x5A, sizeof n);
    ASSERT_EQ(gvm_md_get_junction_picture_name(&r, &n), 0u);
    EXPECT_EQ(text_of(n.text), u"乙路@出口*丙路@B2");
    EXPECT_EQ(n.name_id, 2u);
    EXPECT_EQ(n.aux, 6);
    EXPECT_EQ(n.zero, 0u);
    for (uint8_t b : n.rest) EXPECT_EQ(b, 0);
    ASSERT_EQ(gvm_md_read_picture_name(4, &n), 0u);
    EXPECT_EQ(n.text[0], 0) << "an entry without text";
    EXPECT_EQ(n.aux, 8);
    EXPECT_EQ(gvm_md_read_picture_name(0, &n), 210u);
    EXPECT_EQ(gvm_md_read_picture_name(1000, &n), 205u) << "an entry past the index";
}

// The names and texts of a long sign: at most 127 characters in the
// record, 254 bytes in a name record, both terminated.
TEST(JunctionPictures, LongNamesAreCut) {
    mapbuild_picture_fixture f = mapbuild_make_picture_fixture();
    const std::u16string long_name(300, u'路');
    f.index.names[2].text = long_name;
    f.junctions[0].entries[0].name = long_name;
    mapbuild_refresh_picture_fixture(f);
    fixture_set s("jp_long", false, f);
    uint32_t code = 0;
    gvm_md_junction_picture r = resolve(f.parcel, 1, 101, &code);
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(text_of(r.name), long_name.substr(0, 127));
    r = resolve(f.parcel, 1, 102, &code);
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(text_of(r.name), long_name.substr(0, 127));
    gvm_md_picture_name n{};
    ASSERT_EQ(gvm_md_read_picture_name(2, &n), 0u);
    EXPECT_EQ(text_of(n.text), long_name.substr(0, 127));
}

// Each table and index field pushed out of range gives its code, and
// nothing is read outside a buffer or a file (ASan).
TEST(JunctionPictures, DamagedTablesAndIndex) {
    using fixture_change = std::function<void(mapbuild_picture_fixture&)>;
    struct row {
        const char* what;
        fixture_change change;  // before the files are laid out
        int64_t index_at;       // then this u32 of the index (-1 none), as the layout says
        uint32_t value;
        int32_t junction;
        uint32_t key;
        uint32_t code;       // of resolving
        uint32_t list_code;  // of listing
    };
    const fixture_change none = [](mapbuild_picture_fixture&) {};
    const mapbuild_picture_fixture plain = mapbuild_make_picture_fixture();
    const int64_t header = 64;
    const int64_t record1 = plain.layout.picture_area + 20;
    const row rows[] = {
        {"first entry past the table", [](auto& f) { f.junctions[0].first_entry = 100000; }, -1, 0, 1, 101, 210, 210},
        {"first entry negative", [](auto& f) { f.junctions[0].first_entry = -1; }, -1, 0, 1, 101, 210, 205},
        {"entry count past the table", [](auto& f) { f.junctions[4].entry_count = 16; }, -1, 0, 6, 999, 210, 210},
        {"name offset past the block", [](auto& f) { f.junctions[0].entries[0].name_offset = 0x7FFFFFF0; }, -1, 0, 1,
         101, 0, 0},
        {"name offset odd", [](auto& f) { f.junctions[0].entries[0].name_offset = 1; }, -1, 0, 1, 101, 0, 0},
        {"record index 0", [](auto& f) { f.junctions[0].record = 0; }, -1, 0, 1, 101, 210, 0},
        {"record index past the index", [](auto& f) { f.junctions[0].record = 5000000; }, -1, 0, 1, 101, 205, 0},
        {"negative arrow code", [](auto& f) { f.junctions[0].entries[0].arrow_code = -1; }, -1, 0, 1, 101, 210, 0},
        {"linked record past the index", [](auto& f) { f.index.records[2].linked = 90000; }, -1, 0, 3, 301, 205, 0},
        {"key picture count 9", [](auto& f) { f.index.records[1].key_picture_count = 9; }, -1, 0, 1, 101, 205, 0},
        {"variant count 16: no variants", [](auto& f) { f.index.records[1].variant_count = 16; }, -1, 0, 1, 101, 0, 0},
        {"background list past the index", none, record1 + 8, 0x7FFFFF00, 1, 101, 205, 0},
        {"variant list past the index", none, record1 + 12, 0x7FFFFF00, 1, 101, 205, 0},
        {"key list of a variant past the index", none, plain.layout.picture_area + plain.layout.variant_lists[1] + 8,
         0x7FFFFF00, 1, 101, 205, 0},
        {"picture area past the index", none, header + 4 * GVM_IMG_HDR_PICTURE_AREA, 0x7FFFFF00, 1, 101, 205, 0},
        {"name area past the index", none, header + 4 * GVM_IMG_HDR_NAME_AREA, 0x7FFFFF00, 1, 102, 0, 0},
        {"name text past the index", none, plain.layout.name_area + 24 * 2 + 4, 0x7FFFFF00, 1, 102, 0, 0},
    };
    for (const row& c : rows) {
        mapbuild_picture_fixture f = mapbuild_make_picture_fixture();
        c.change(f);
        mapbuild_refresh_picture_fixture(f);
        if (c.index_at >= 0) gvm_put_u32(f.model.image_index.data() + c.index_at, c.value);
        map_set set("jp_damage", f.model);
        ASSERT_EQ(set.open(), 0) << c.what;
        // A picture area outside the index keeps the set from opening: its
        // default variant value cannot be read.
        if (gvm_md_open_image_file(800, 480) != 0) {
            EXPECT_EQ(c.code, 205u) << c.what;
            continue;
        }
        uint32_t code = 0;
        const gvm_md_junction_picture r = resolve(f.parcel, c.junction, c.key, &code);
        EXPECT_EQ(code, c.code) << c.what;
        if (code == 0) {
            EXPECT_EQ(r.name[127], 0) << c.what;
        }
        EXPECT_EQ(list(f.parcel, c.junction).code, c.list_code) << c.what;
    }
}

}  // namespace
