// Loading skins from packs the builder wrote: every image and value comes
// back as the builder made it, damaged packs fail with the right result and
// leave the pack open or closed as callers expect, and the bitmap cache
// file is used only when its entry fits the skin.
#include <cstring>

#include "pack_fixture.h"

namespace pack_test {
namespace {

using packbuild::damage;

// Scans to the end without stopping, so the last of several matching entries wins, the same choice
// the loader makes for duplicates. Gives null when nothing matches; the tests here dereference the
// result at once, so they ask only for entries their pack has.
const packbuild::skin* find_skin(const packbuild::pack& p, uint32_t id, uint32_t kind) {
    const packbuild::skin* found = nullptr;
    for (const packbuild::skin& s : p.skins)
        if (s.id == id && s.kind == kind) found = &s;
    return found;
}

// Every image of the builder's skin equals what the loader gives for its
// record offset, whether it was unpacked into the cache or stays in the pack.
void expect_images_equal(const packbuild::skin& s) {
    // A wrong size ends the check at once, since the bytes could not be compared. Wrong pixels are
    // only counted, and the sixth such image stops the loop so that one broken skin does not flood
    // the log.
    int mismatched = 0;
    for (const auto& [at, img] : s.images) {
        const gvm_skin_image i = gvm_hmi_skin_image(at);
        ASSERT_EQ(i.width, img.width) << at;
        ASSERT_EQ(i.height, img.height) << at;
        // The handle alone decides the source: a layout bitmap is already unpacked in memory, and
        // the rest must be unpacked from the pack.
        const int kind = gvm_hmi_is_layout_bitmap(i.handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK;
        const uint8_t* px = gvm_hmi_layout_bitmap_of(i.handle, i.width, i.height, kind, 1);
        if (!px || std::memcmp(px, img.pixels.data(), img.pixels.size()) != 0) {
            ADD_FAILURE() << "image " << at << " of skin " << s.id << " kind " << s.kind;
            if (++mismatched > 5) return;
        }
    }
}

TEST(ResolutionSuffix, LargerSideFirstAndBufferBounds) {
    char b[16];
    EXPECT_STREQ(gvm_hmi_format_resolution_suffix(480, 800, b, sizeof b), "_800x480_H");
    EXPECT_STREQ(gvm_hmi_format_resolution_suffix(800, 480, b, sizeof b), "_800x480_H");
    EXPECT_STREQ(gvm_hmi_format_resolution_suffix(240, 320, b, sizeof b), "_320x240_H");
    // "_800x480_H" has 10 characters and needs 11 bytes with its terminator, so 9 is too short and
    // the result is null, not a cut-off string.
    char nine[9];
    EXPECT_EQ(gvm_hmi_format_resolution_suffix(800, 480, nine, sizeof nine), nullptr);
    EXPECT_EQ(gvm_hmi_format_resolution_suffix(800, 480, nullptr, 16), nullptr);
}

// Loads eight skins in a row without closing the pack, so each load must also fully replace what
// the one before it left behind.
TEST_F(PackTest, EverySkinOfBothKindsRoundTrips) {
    write_pack(demo_pack());
    for (uint32_t kind : {GVM_SKIN_KIND_LANDSCAPE, GVM_SKIN_KIND_PORTRAIT})
        for (uint32_t id = 0; id < 4; ++id) {
            SCOPED_TRACE("skin " + std::to_string(id) + " kind " + std::to_string(kind));
            ASSERT_EQ(load(int(id), int(kind)), GVM_SKIN_LOADED);
            expect_images_equal(*find_skin(demo_pack(), id, kind));
            // Record bytes 0..7 are the default entry's first 8 bytes.
            const gvm_skin_image first = gvm_hmi_skin_image(0);
            // Offset 0 therefore shows the default skin's image from offset 8, whichever skin is
            // loaded. With skin 3 chosen, the stamp at 0 still names skin 0.
            const packbuild::image& default_first = find_skin(demo_pack(), 0, kind)->images.at(8);
            EXPECT_EQ(first.width, default_first.width);
            EXPECT_EQ(stamp_at(first.handle, 0).skin, 0);
            EXPECT_EQ(stamp_at(first.handle, 0).name, "0");
            if (id == 0) {
                // In skin 0 the copied bytes and their source sit in one record: bytes 0..7 must
                // equal bytes 8..15.
                EXPECT_EQ(std::memcmp(gvm_hmi_skin_values(), gvm_hmi_skin_values() + 8, 8), 0);
            }
        }
}

TEST_F(PackTest, PreunpackedImagesComeFromTheCache) {
    write_pack(demo_pack());
    ASSERT_EQ(load(2, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
    // Each offset in the list must give an in-memory handle; offset 8, checked after the loop, is
    // the contrast that stays in the pack.
    for (uint16_t at : GVM_PREUNPACKED_IMAGES)
        EXPECT_TRUE(gvm_hmi_is_layout_bitmap(gvm_hmi_skin_image(at).handle)) << at;
    EXPECT_FALSE(gvm_hmi_is_layout_bitmap(gvm_hmi_skin_image(8).handle));
    // The pack picture and the strips lie in front of the images.
    const gvm_skin_image pic = gvm_hmi_pack_picture();
    // Picture and strip icons have no record offset of their own, so their stamps carry special
    // offsets that tell them from skin images.
    EXPECT_EQ(
        stamp_of(gvm_hmi_layout_bitmap(pic.handle, size_t(pic.width) * pic.height * 3), pic.width, pic.height).offset,
        packbuild::STAMP_PICTURE);
    const gvm_skin_image icon = gvm_hmi_strip_icon_size(1);
    // Icon 99 of strip 1 must be stamped "99", which shows that the icon index leads to the right
    // place within the strip.
    const packbuild::stamp s99 =
        stamp_of(gvm_hmi_layout_bitmap(gvm_hmi_strip_icon(1, 99), size_t(icon.width) * icon.height * 3), icon.width,
                 icon.height);
    EXPECT_EQ(s99.offset, packbuild::STAMP_STRIP + 1);
    EXPECT_EQ(s99.name, "99");
    EXPECT_EQ(icon.width, 16);
    // An index without an icon gives handle 0.
    EXPECT_EQ(gvm_hmi_strip_icon(2, 133), 0u);
}

TEST_F(PackTest, ValuesAndALaterDuplicateEntry) {
    const std::string text =
        "image at=8 count=2 gen=placeholder size=*:12x10\n"
        "value at=25000 u32=3000000000\n"
        "value at=25008 i16=-7\n";
    std::vector<packbuild::manifest_entry> m;
    std::string error;
    ASSERT_TRUE(packbuild::parse_manifest(text, &m, &error)) << error;
    packbuild::build_options o;
    // With a single kind this builds three skins, so p.skins[2] is the second entry with id 1.
    o.skin_ids = {0, 1, 1};
    o.kinds = {GVM_SKIN_KIND_LANDSCAPE};
    packbuild::pack p;
    ASSERT_TRUE(packbuild::build_pack(m, o, &p, &error)) << error;
    // Only the later entry has this value, so reading 42 (0x2A, low byte first) proves that the
    // later duplicate was loaded.
    p.skins[2].values[25016] = {0x2A, 0, 0, 0};  // marks the later entry of skin 1
    write_pack(p);
    ASSERT_EQ(load(1, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
    // 3000000000 is above the largest signed 32-bit number, 2147483647, so a signed conversion on
    // the way would show.
    EXPECT_EQ(gvm_hmi_skin_u32(25000), 3000000000u);
    EXPECT_EQ(gvm_hmi_skin_i16(25008), -7);
    EXPECT_EQ(gvm_hmi_skin_u32(25016), 42u);
    EXPECT_EQ(gvm_hmi_skin_u32(25388), 0u);
    // Four bytes from 25390 would reach 25393, two beyond the read at 25388. The reader gives 0
    // instead of touching them.
    EXPECT_EQ(gvm_hmi_skin_u32(25390), 0u);  // past the record
    // A negative offset is refused in the same way, with an empty image.
    EXPECT_EQ(gvm_hmi_skin_image(-8).handle, 0u);
}

// One load of a pack with a single fault: the skin asked for, the result code expected and whether
// the pack stays open afterwards.
struct damaged_case {
    const char* name;
    damage fault;
    int skin;
    int result;
    bool open_after;
};

class DamagedPack : public PackTest, public testing::WithParamInterface<damaged_case> {};

// The platform and folder are new for each case, so the open state checked at the end comes from
// this load alone.
TEST_P(DamagedPack, ResultAndPackState) {
    const damaged_case& c = GetParam();
    packbuild::write_options o{.compression_level = 1};
    o.fault = c.fault;
    write_pack(demo_pack(), o);
    EXPECT_EQ(load(c.skin, GVM_SKIN_KIND_LANDSCAPE), c.result);
    EXPECT_EQ(gvm_hmi_resource_pack_is_open(), c.open_after ? 1 : 0);
}

// The rows follow one rule: a pack with a bad tag or without a needed entry is closed, while one
// whose entries were found but whose data is bad stays open. "no_chosen" damages nothing and asks
// for skin 9, which has no entry. "table_outside" asks for skin 1 but reports the default entry as
// missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPack,
    testing::Values(damaged_case{"bad_tag", damage::bad_tag, 1, GVM_SKIN_BAD_TAG, false},
                    damaged_case{"no_chosen", damage::none, 9, GVM_SKIN_NO_ENTRY, false},
                    damaged_case{"table_outside", damage::skin_table_outside, 1, GVM_SKIN_NO_DEFAULT, false},
                    damaged_case{"bad_image_flag", damage::bad_image_flag, 1, GVM_SKIN_BAD_DATA, true},
                    damaged_case{"bad_picture_flag", damage::bad_picture_flag, 1, GVM_SKIN_BAD_DATA, true},
                    damaged_case{"bad_picture_length", damage::bad_picture_length, 1, GVM_SKIN_BAD_DATA, true},
                    damaged_case{"long_picture", damage::long_picture, 1, GVM_SKIN_BAD_DATA, true},
                    damaged_case{"strips_over_room", damage::strips_over_room, 1, GVM_SKIN_BAD_DATA, true},
                    damaged_case{"short_strip", damage::short_strip, 1, GVM_SKIN_BAD_DATA, true},
                    damaged_case{"healthy", damage::none, 1, GVM_SKIN_LOADED, true}),
    [](const testing::TestParamInfo<damaged_case>& i) { return std::string(i.param.name); });

TEST_F(PackTest, MissingPackShowsTheMessage) {
    // SetUp leaves the pack folder empty, so this load finds no file. Capturing starts before the
    // load because the message goes to stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(1, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_NO_PACK);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("BrenvoraNaviMain.dll"), std::string::npos);
    EXPECT_EQ(gvm_hmi_resource_pack_is_open(), 0);
}

TEST_F(PackTest, NoDefaultEntryClosesThePack) {
    packbuild::pack p = demo_pack();
    // Only the portrait default goes. The landscape one stays, so the second load below can
    // succeed from the same file.
    std::erase_if(p.skins, [](const packbuild::skin& s) { return s.id == 0 && s.kind == GVM_SKIN_KIND_PORTRAIT; });
    write_pack(p);
    EXPECT_EQ(load(1, GVM_SKIN_KIND_PORTRAIT), GVM_SKIN_NO_DEFAULT);
    EXPECT_EQ(gvm_hmi_resource_pack_is_open(), 0);
    // The next load opens it again.
    EXPECT_EQ(load(1, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
}

// A bad record leaves only its own image empty, whether it is unpacked into
// the cache or drawn from the pack.
TEST_F(PackTest, OneBadRecordLeavesOnlyItsImageEmpty) {
    // Runs both kinds of record damage against both images, four packs in all.
    for (damage fault : {damage::bad_record, damage::long_record})
        for (int at : {4608, 13712}) {
            SCOPED_TRACE(at);
            // An open pack would otherwise carry over from the previous round; closing it makes
            // the load read the file just rewritten.
            gvm_hmi_close_resource_pack();
            packbuild::write_options o{.compression_level = 1};
            o.fault = fault;
            o.damage_at = at;
            write_pack(demo_pack(), o);
            // The load as a whole still succeeds: a bad record is not a reason to reject the skin.
            ASSERT_EQ(load(1, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
            const gvm_skin_image bad = gvm_hmi_skin_image(at);
            const int kind = gvm_hmi_is_layout_bitmap(bad.handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK;
            EXPECT_EQ(gvm_hmi_layout_bitmap_of(bad.handle, bad.width, bad.height, kind, 1), nullptr);
            // Image entries are 8 bytes apart, so at + 8 is the next image. Its stamp must name
            // its own offset, which shows that the damage did not shift or empty the neighbour.
            EXPECT_EQ(stamp_at(gvm_hmi_skin_image(at + 8).handle, at + 8).offset, at + 8);
        }
}

TEST_F(PackTest, ASmallerSkinKeepsTheCache) {
    packbuild::pack p = demo_pack();
    // Removed from skin 3 in both kinds, so its landscape and portrait entries stay alike.
    for (packbuild::skin& s : p.skins)
        if (s.id == 3) s.images.erase(5352);  // skin 3 needs less room
    write_pack(p);
    ASSERT_EQ(load(1, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
    // Taken with the larger skin loaded. Equal capacity afterwards shows that the cache was not
    // made smaller, and the lower fill that its content was laid out anew.
    const size_t capacity = gvm_hmi_layout_cache_capacity();
    const size_t fill = gvm_hmi_layout_cache_fill();
    ASSERT_EQ(load(3, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
    EXPECT_EQ(gvm_hmi_layout_cache_capacity(), capacity);
    EXPECT_LT(gvm_hmi_layout_cache_fill(), fill);
    // The erased image must read as empty, not as skin 1's image left in the cache.
    EXPECT_EQ(gvm_hmi_skin_image(5352).handle, 0u);
    expect_images_equal(*find_skin(p, 3, GVM_SKIN_KIND_LANDSCAPE));
}

TEST_F(PackTest, CacheFileHitTakesNothingFromThePack) {
    // Every record of image 4608 in the pack is damaged: only the cache
    // file can give it whole.
    packbuild::write_options o{.compression_level = 1};
    o.fault = damage::bad_record;
    o.damage_at = 4608;
    write_pack(demo_pack(), o);
    // Skin 1 is the second entry, so a hit also needs the search to go past the first.
    write_cache(demo_pack(), {{0, GVM_SKIN_KIND_LANDSCAPE}, {1, GVM_SKIN_KIND_LANDSCAPE}});
    const std::vector<uint8_t> before = read_bytes(GVM_BITMAP_CACHE_FILE_NAME);
    ASSERT_EQ(load(1, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
    EXPECT_TRUE(gvm_hmi_skin_from_cache_file());
    // Includes image 4608, whose pixels can match only if they came from the cache file.
    expect_images_equal(*find_skin(demo_pack(), 1, GVM_SKIN_KIND_LANDSCAPE));
    // A load only reads the cache file; its bytes must not change.
    EXPECT_EQ(read_bytes(GVM_BITMAP_CACHE_FILE_NAME), before);
}

TEST_F(PackTest, CacheFileMisses) {
    write_pack(demo_pack());
    write_cache(demo_pack(), {{0, GVM_SKIN_KIND_LANDSCAPE}, {1, GVM_SKIN_KIND_LANDSCAPE}});
    const std::vector<uint8_t> good = read_bytes(GVM_BITMAP_CACHE_FILE_NAME);
    // No entry for skin 2.
    ASSERT_EQ(load(2, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
    // A miss is not an error: the load succeeds and the images are unpacked from the pack instead.
    EXPECT_FALSE(gvm_hmi_skin_from_cache_file());
    expect_images_equal(*find_skin(demo_pack(), 2, GVM_SKIN_KIND_LANDSCAPE));
    // Skin 1 in portrait: the entry was written for landscape sizes.
    ASSERT_EQ(load(1, GVM_SKIN_KIND_PORTRAIT), GVM_SKIN_LOADED);
    EXPECT_FALSE(gvm_hmi_skin_from_cache_file());
    expect_images_equal(*find_skin(demo_pack(), 1, GVM_SKIN_KIND_PORTRAIT));
    // Neither miss may add an entry to the file or rewrite it.
    EXPECT_EQ(read_bytes(GVM_BITMAP_CACHE_FILE_NAME), good);

    struct hostile {
        const char* name;
        size_t at;  // a u32 of the file, relative to entry 1's size list when past the index
        uint32_t value;
    };
    // Entry 1, for skin 1, starts at byte 16: its count is at 20, its data field at 24 and the
    // position of its size list at 28, which is read here.
    const size_t list = packbuild::get_u32(good, 16 + 12);
    // Each case changes one u32 of a good file. The first and last alter the size list, at its
    // second and first value; the other two alter the index entry itself.
    for (const hostile& h :
         {hostile{"size not the image's", list + 4, 7}, hostile{"count past 111", 16 + 4, 112},
          hostile{"data past the cache", 16 + 8, 0x7FFFFFFF}, hostile{"sizes short of the data", list, 0}}) {
        SCOPED_TRACE(h.name);
        // Starts from the good bytes each time, so the faults do not add up.
        std::vector<uint8_t> bad = good;
        packbuild::put_u32(bad, h.at, h.value);
        write_bytes(GVM_BITMAP_CACHE_FILE_NAME, bad);
        gvm_hmi_close_resource_pack();  // the index is read once per open pack
        ASSERT_EQ(load(1, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
        // Each altered entry must be dropped as a whole, with every image then coming correctly
        // from the pack.
        EXPECT_FALSE(gvm_hmi_skin_from_cache_file());
        expect_images_equal(*find_skin(demo_pack(), 1, GVM_SKIN_KIND_LANDSCAPE));
    }
}

}  // namespace
}  // namespace pack_test

namespace pack_test {
namespace {

TEST_F(PackTest, BitmapBuffersFollowTheDisplay) {
    // SetUp allocated buffers of a given size; they go first so that the size chosen from the
    // display can be seen.
    gvm_hmi_free_bitmap_buffers();
    ASSERT_EQ(gvm_hmi_alloc_bitmap_buffers(), 1);
    EXPECT_EQ(gvm_hmi_bitmap_buffer_size(), size_t(k_screen_w) * k_screen_h * 3);
    // Both halves lie in one block, the packed one directly after the unpacked one.
    EXPECT_EQ(gvm_hmi_packed_half(), gvm_hmi_unpacked_half() + gvm_hmi_bitmap_buffer_size());
    gvm_hmi_free_bitmap_buffers();
    const int before = gvm_hmi_resolution_class();
    gvm_hmi_set_resolution_class(2);
    ASSERT_EQ(gvm_hmi_alloc_bitmap_buffers(), 1);
    // The context still says 800 x 480, yet class 2 gives 288000 bytes, a quarter of the 1152000
    // above, so here the class decides the size.
    EXPECT_EQ(gvm_hmi_bitmap_buffer_size(), 288000u);
    // The class outlives the test, so the earlier one is put back for the tests that follow.
    gvm_hmi_set_resolution_class(before);
}

}  // namespace
}  // namespace pack_test
