// The skin value record's 8-byte slots: a manifest declares each at most
// once (a run of images reaching into another image's slot is refused with
// its line), the demo manifest keeps to it, and the demo skins carry every
// picture the help and demonstration screens draw.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hmi/screens/help/help_images.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "tools/packbuild/lib/manifest.h"

namespace {

TEST(ManifestSlots, ARunReachingIntoAnotherImageIsRefused) {
    struct row {
        const char* text;
        bool ok;
    };
    // A slot is 8 bytes, so count=3 at 16 takes 16, 24 and 32. The next image may start at 40 but
    // not at 32, whichever of the two lines comes first. Three names make a run of three without a
    // count, so 24 is taken there, and a value may not share a slot with an image either.
    const row rows[] = {
        {"image at=16 count=3 gen=placeholder size=*:4x4\nimage at=40 gen=placeholder size=*:4x4\n", true},
        {"image at=16 count=3 gen=placeholder size=*:4x4\nimage at=32 gen=placeholder size=*:4x4\n", false},
        {"image at=32 gen=placeholder size=*:4x4\nimage at=16 count=3 gen=placeholder size=*:4x4\n", false},
        {"image at=16 gen=placeholder names=a,b,c size=*:4x4\nimage at=24 gen=placeholder size=*:4x4\n", false},
        {"image at=16 gen=placeholder size=*:4x4\nvalue at=16 u32=7\n", false},
    };
    for (const row& r : rows) {
        std::vector<packbuild::manifest_entry> m;
        std::string error;
        EXPECT_EQ(packbuild::parse_manifest(r.text, &m, &error), r.ok) << r.text;
        if (!r.ok) {
            EXPECT_NE(error.find("declared twice"), std::string::npos) << error;
            EXPECT_NE(error.find("2"), std::string::npos) << "names the second line: " << error;
        }
    }
}

TEST(ManifestSlots, DemoImagesShareNoSlotAndCarryTheHelpPictures) {
    std::vector<packbuild::manifest_entry> m;
    std::string error;
    ASSERT_TRUE(packbuild::parse_manifest(packbuild::demo_manifest(), &m, &error)) << error;
    // Byte offsets into the record, one for each picture of a run. The set serves the duplicate
    // check here and the lookup at the end.
    std::set<int> images;
    for (const packbuild::manifest_entry& e : m) {
        if (e.what != packbuild::entry_kind::image) continue;
        for (int i = 0; i < e.count; ++i) {
            const int at = e.at + 8 * i;
            // The whole slot must lie in the record: at + 8 may equal the record's size but not
            // pass it.
            EXPECT_LT(at + 8, static_cast<int>(GVM_SKIN_RECORD_SIZE) + 1) << "line " << e.line;
            // The second member is false when the offset is already in the set, so this finds an
            // overlap without relying on the parser's own check.
            EXPECT_TRUE(images.insert(at).second) << "slot " << at << " twice (line " << e.line << ")";
        }
    }
    // From here on the numbers are skin entries, not byte offsets; gvm_skin_entry turns each into
    // an offset for the lookup.
    std::vector<int> entries;
    // A negative entry is left out, as there is no picture to look for in that state.
    for (const gvm_standard_button_kind& k : GVM_STANDARD_BUTTON_KINDS)
        for (int e : {k.normal, k.pressed, k.focused, k.disabled})
            if (e >= 0) entries.push_back(e);
    for (int e = 2126; e <= 2161; ++e) entries.push_back(e);  // the guide's sections 1 and 2
    for (int e = 2172; e <= 2185; ++e) entries.push_back(e);  // sections 3 and 4
    for (int e : {785, 786, 791, 793, 794, 795, 796, 797, 798, 799, 801, 802, 803, 804, 805, 806, 807, 809, 810, 815, 816,
                  817, 818, 819, 820, 821, 822, 2424, 2425, 2426, 2427, GVM_GUIDE_BACK, GVM_GUIDE_BACK_FOCUSED,
                  GVM_GUIDE_BACK_PRESSED, GVM_GESTURE_CAPTION_LAST, GVM_HELP_SEQUENCE_TITLE, GVM_HELP_TOPICS_TITLE})
        entries.push_back(e);
    // The constant is the entry before the first page, so p counts from 1; the captions below do
    // the same.
    for (int p = 1; p <= 8; ++p) entries.push_back(GVM_GESTURE_PAGE_BEFORE_FIRST + p);
    for (int p = 1; p <= 7; ++p) entries.push_back(GVM_GESTURE_CAPTION_BEFORE_FIRST + p);
    for (int e : GVM_HELP_SEQUENCE_PAGES) entries.push_back(e);
    for (int e : GVM_HELP_TOPIC_PAGES) entries.push_back(e);
    for (int e : GVM_HELP_TOPIC_BUTTONS) entries.push_back(e);
    for (int k = 0; k < 12 * GVM_3D_HELP_PICTURES_PER_AREA; ++k) entries.push_back(GVM_3D_HELP_PICTURE_FIRST + k);
    // This constant is a byte offset, so it is divided by the 8 bytes of a slot to join the entry
    // numbers.
    entries.push_back(GVM_SKIN_DEMO_HUB_TITLE / 8);
    for (int e : entries) EXPECT_TRUE(images.count(gvm_skin_entry(e))) << "skin entry " << e << " has no image";
}

}  // namespace
