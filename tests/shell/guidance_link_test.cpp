// What guidance asks of the shell, through the hooks the program installs:
// the demo city's junction pictures reach guidance as the image sets hold
// them, and the end of a route marks the map and saves the route unless the
// car is driven by the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/render/junction/image_sets.h"
#include "engine/render/junction/junction_pictures.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tests/shell/params/param_fixture.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/pictures/city_pictures.h"

namespace {

TEST(GuidanceLink, JunctionPicturesReachGuidanceAsTheImageSetsHoldThem) {
    const std::filesystem::path dir = mapdb_test::fresh_folder("guidance_link_pictures");
    mapbuild_city_pictures pictures;
    mapbuild_report report;
    std::string error;
    ASSERT_EQ(mapbuild_write_city_set(dir.string(), &report, &error, nullptr, &pictures), 0) << error;
    std::vector<uint64_t> buffer((gvm_mdb_fixed_size() + (size_t{8} << 20)) / 8);
    const std::string folder = dir.string();
    const gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
    ASSERT_EQ(gvm_mdb_open(&ctx), 0);
    ASSERT_EQ(gvm_md_open_image_file(800, 480), 0u);
    ASSERT_FALSE(pictures.junctions.empty());
    for (const auto& j : pictures.junctions) {
        uint32_t keys[16]{};
        int32_t n = 16;
        ASSERT_EQ(gvm_rg_junction_picture_keys(j.parcel, static_cast<uint32_t>(j.node), &n, keys), 0);
        ASSERT_EQ(std::vector<uint32_t>(keys, keys + n), j.keys) << j.node;
        for (size_t k = 0; k < j.keys.size(); ++k) {
            // Guidance's buffers are plain bytes at any alignment.
            alignas(8) uint8_t record[361]{};
            alignas(8) uint8_t name[285]{};
            ASSERT_EQ(gvm_rg_junction_picture(j.parcel, static_cast<uint32_t>(j.node), j.keys[k], record + 1), 0);
            gvm_md_junction_picture direct{};
            ASSERT_EQ(gvm_md_get_junction_picture(j.parcel, j.node, j.keys[k], &direct), 0u);
            EXPECT_EQ(std::memcmp(record + 1, &direct, sizeof direct), 0);
            ASSERT_EQ(gvm_rg_junction_picture_name(record + 1, name + 1), 0);
            gvm_md_picture_name text{};
            std::memcpy(&text, name + 1, sizeof text);
            EXPECT_EQ(std::u16string(text.text), j.names[k]);
        }
    }
    // A node without pictures answers the engine's code; a record guidance
    // did not get from the picture call is refused as the engine refuses it.
    const uint32_t parcel = pictures.junctions.front().parcel;
    int32_t bare = 1;
    while (std::any_of(pictures.junctions.begin(), pictures.junctions.end(),
                       [&](const auto& j) { return j.parcel == parcel && j.node == bare; }))
        ++bare;
    uint32_t keys[16]{};
    int32_t n = 16;
    const uint32_t engine = gvm_md_list_junction_picture_keys(parcel, bare, &n, keys);
    EXPECT_NE(engine, 0u) << bare;
    n = 16;
    EXPECT_EQ(gvm_rg_junction_picture_keys(parcel, static_cast<uint32_t>(bare), &n, keys),
              static_cast<int32_t>(engine));
    uint8_t forged[360]{};
    uint8_t name[284]{};
    EXPECT_NE(gvm_rg_junction_picture_name(forged, name), 0);
    gvm_mdb_release_buffer();
    std::filesystem::remove_all(dir);
}

using RouteEnd = ParamFiles;

TEST_F(RouteEnd, MarksTheMapAndSavesTheRouteOnlyWhenTheReceiverDrives) {
    struct row {
        uint8_t simulation;
        bool saved;
    };
    for (const row r : {row{GVM_SIM_DRIVE, false}, row{GVM_SIM_REPLAY, false}, row{GVM_SIM_LIVE, true}}) {
        std::filesystem::remove_all(host("NaviParamsDH"));
        gvm_hmi_get_settings()->map_changed = 0;
        gvm_hmi_get_nav_state()->simulation = r.simulation;
        gvm_rg_mark_map_changed_and_save();
        EXPECT_EQ(gvm_hmi_get_settings()->map_changed, 1) << int{r.simulation};
        EXPECT_EQ(exists(k_main), r.saved) << int{r.simulation};
    }
    gvm_hmi_get_settings()->map_changed = 0;
    gvm_rg_mark_map_changed();
    EXPECT_EQ(gvm_hmi_get_settings()->map_changed, 1);
}

}  // namespace
