// The demo city's points at its centre: the POI layer at 1:20000 draws a few
// hundred POIs of more than twenty categories, and the point objects there
// reach the marker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/view/view_state.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/maprender/lib/maprender.h"

namespace {

// Builds the demo city's map set in a temporary folder, opens it and runs the POI layer and the
// point-object layer once each over the city centre. Both drawing routines of the context are
// replaced by counters, so the test measures calls and not pixels. The counters live in globals
// because the routines are plain functions that get no pointer to the test.
std::set<int32_t>* g_categories = nullptr;
int32_t g_icons = 0, g_markers = 0;

int count_icon(int32_t, int32_t, int32_t code, int32_t, int32_t) {
    ++g_icons;
    if (g_categories) g_categories->insert(code);
    return 1;
}
void count_marker(int32_t, int32_t, int16_t) { ++g_markers; }

TEST(CityPois, TheCentreAt20000) {
    const char* out = std::getenv("GVM_TEST_OUT");
    // The process id in the folder's name keeps test processes that run side by side apart.
    const auto dir = (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                     ("city_pois_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    mapbuild_report report;
    std::string error;
    ASSERT_EQ(mapbuild_write_city_set(dir.string(), &report, &error), 0) << error;
    // 64-bit words keep the buffer aligned; the size handed over below is the number of words
    // times 8.
    std::vector<uint64_t> buffer((gvm_mdb_fixed_size() + (8u << 20)) / 8);
    const std::string folder = dir.string();
    const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
    ASSERT_EQ(gvm_mdb_open(&mc), 0);
    {
        // The block ends the host's life before the map set is closed and its buffer released.
        maprender_host host(800, 480);
        ASSERT_TRUE(host.ok());
        gvm_app_context* ctx = host.context();
        ctx->draw_poi_icon = count_icon;
        ctx->draw_debug_marker = count_marker;
        // Mode 4 shows every category, so no list of chosen ones is needed.
        ctx->display->poi_mode = 4;
        std::set<int32_t> categories;
        g_categories = &categories;
        gvm_view_record view = host.view(MAPBUILD_CITY_X, MAPBUILD_CITY_Y, 20000, 0, 0, 0);
        std::array<uint32_t, GVM_MD_PARCEL_CAPACITY> parcels{};
        // The layers list parcels into this array, so it has to outlive both calls.
        view.parcel_list = parcels.data();
        EXPECT_EQ(gvm_md_draw_poi_layer(ctx, 1, &view, 2), 0);
        EXPECT_EQ(gvm_md_draw_point_objects(ctx, 1, &view, 2), 0);
        // The set is a local variable, so the global pointer is cleared before it goes.
        g_categories = nullptr;
        EXPECT_GE(g_icons, 200);
        EXPECT_GE(categories.size(), 20u);
        EXPECT_GE(g_markers, 1) << "the red-light camera at the central crossing";
    }
    gvm_mdb_close();
    gvm_mdb_release_buffer();
    std::filesystem::remove_all(dir);
}

}  // namespace
