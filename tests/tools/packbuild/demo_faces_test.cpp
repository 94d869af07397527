// The demo skin's faces where a screen draws over them: every face of the
// GPS button (both groups and the simulation face) keeps its label, the
// first letter, in the left half, so the satellite count the map draws
// from the button's middle on lies on a plain face, on every class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hmi/toolkit/skins/map_screen_images.h"
#include "tools/packbuild/lib/art.h"
#include "tools/packbuild/lib/manifest.h"

namespace {

// The face's pixels from column `from` on (3 bytes a pixel), the rows
// between a fifth and four fifths of the height (the count's text rows).
std::vector<uint8_t> right_part(const packbuild::art_request& r, int from) {
    std::vector<uint8_t> bitmap;
    std::string error;
    EXPECT_TRUE(packbuild::render_art(r, &bitmap, &error)) << error;
    std::vector<uint8_t> part;
    for (int y = r.height / 5; y < r.height * 4 / 5; ++y)
        for (int x = from; x < r.width - 3; ++x)
            for (int b = 0; b < 3; ++b)
                part.push_back(bitmap[static_cast<size_t>((y * r.width + x) * 3 + b)]);
    return part;
}

TEST(DemoFaces, TheGpsFacesLeaveTheSatelliteCountsPlaceFree) {
    std::vector<packbuild::manifest_entry> m;
    std::string error;
    ASSERT_TRUE(packbuild::parse_manifest(packbuild::demo_manifest(), &m, &error)) << error;
    int checked = 0;
    for (const packbuild::manifest_entry& e : m) {
        const bool gps = (e.at >= GVM_SKIN_GPS_GROUPS && e.at < GVM_SKIN_GPS_GROUPS + 2 * GVM_SKIN_GROUP_BYTES) ||
                         e.at == GVM_SKIN_GPS_SIMULATION;
        if (e.what != packbuild::entry_kind::image || !gps) continue;
        for (int cls : {1, 4, 5, 6, 11})
            for (int i = 0; i < e.count; ++i) {
                packbuild::art_request r;
                r.generator = e.generator;
                r.params = e.params;
                r.index = i;
                r.name = std::to_string(e.at + 8 * i);
                ASSERT_TRUE(packbuild::size_for(e, cls, 1, &r.width, &r.height));
                packbuild::art_request blank = r;
                blank.params.erase("label");
                blank.params["label"] = "";
                // The count's box starts 5 pixels left of the middle.
                const int from = r.width / 2 - 5;
                EXPECT_EQ(right_part(r, from), right_part(blank, from))
                    << "the face at " << e.at + 8 * i << " (" << e.params.at("label") << ") on class " << cls
                    << " draws its label where the satellite count goes";
                ++checked;
            }
    }
    EXPECT_EQ(checked, 5 * 9);
}

}  // namespace
