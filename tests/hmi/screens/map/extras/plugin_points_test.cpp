// The map plug-in points over the demo data set: the province of the car
// (or of the map cursor while the map does not follow it) holds 250 points
// of which 200 are kept, a cursor in a province the file does not list or
// outside every district loads none, and the damaged files (a count of
// 500, a province past the end, a short file) leave the feature off or
// drop the province.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "hmi/screens/map/extras/plugin_file.h"
#include "hmi/screens/map/extras/plugin_points.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/toolkit/app_context.h"
#include "platform/platform.h"
#include "tests/demo_city_folder.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_places.h"
#include "tools/mapbuild/lib/plugin_points_builder.h"

namespace fs = std::filesystem;

namespace {

const gvm_test::demo_city_folder& the_city() {
    static const gvm_test::demo_city_folder f("plugin_points_");
    return f;
}

class PluginPoints : public ::testing::Test {
  protected:
    std::vector<uint64_t> map_;
    gvm_settings settings_{};
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
    fs::path damaged_ = fs::temp_directory_path() / ("plugin_damaged_" + std::to_string(::getpid()));

    void SetUp() override {
        ASSERT_TRUE(the_city().written) << the_city().error;
        const std::string folder = the_city().path.string();
        map_.assign((gvm_mdb_fixed_size() + (16u << 20)) / 8, 0);
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(map_.data()), map_.size() * 8, folder.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        // The program's paths lie under the temporary folder that holds the
        // demo city's folder and the damaged files' one.
        fs::create_directories(damaged_ / "run");
        fs::permissions(damaged_ / "run", fs::perms::owner_all);
        plat_config c;
        c.backend = "headless";
        c.data_dir = the_city().path.parent_path().string();
        c.runtime_dir = (damaged_ / "run").string();
        ASSERT_EQ(plat_init(&c), 0);
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        ctx_.car = &nav_.car;
        data_folder(the_city().path);
        gvm_hmi_set_app_context(&ctx_);
        gvm_hmi_map_follows_car_flag() = 1;
        car_at(mapbuild_city_km(MAPBUILD_PLUGIN_CENTRE_KM[0], MAPBUILD_PLUGIN_CENTRE_KM[1]));
    }
    void TearDown() override {
        gvm_hmi_free_plugin_points();
        gvm_hmi_set_app_context(nullptr);
        gvm_mdb_close();
        gvm_mdb_release_buffer();
        plat_shutdown();
        std::error_code ec;
        fs::remove_all(damaged_, ec);
    }
    // The folder as the program names it: "\" and its name.
    void data_folder(const fs::path& f) {
        std::snprintf(ctx_.data_folder, sizeof ctx_.data_folder, "\\%s", f.filename().c_str());
    }
    void car_at(mapbuild_xy p) {
        nav_.car.x = p.x;
        nav_.car.y = p.y;
    }
    fs::path damaged(mapbuild_plugin_damage d) {
        std::string error;
        EXPECT_TRUE(mapbuild_write_plugin_file(damaged_.string(), mapbuild_damaged_plugin_file(d), &error)) << error;
        return damaged_;
    }
};

TEST_F(PluginPoints, TheProvinceOfTheCarOrTheCursor) {
    ASSERT_EQ(gvm_hmi_load_plugin_points(), 1);
    EXPECT_EQ(gvm_hmi_plugin_province(), static_cast<int32_t>(MAPBUILD_CITY_PROVINCE));
    EXPECT_EQ(gvm_hmi_plugin_loaded_count(), 200) << "250 in the file, the first 200 kept";
    // The map no longer follows the car: the cursor's province.  The
    // search city is a province-level city: its districts have no level-1
    // ancestor, so the cursor there finds no listed province.
    gvm_hmi_map_follows_car_flag() = 0;
    settings_.map_centre_x = nav_.car.x;
    settings_.map_centre_y = nav_.car.y;
    gvm_hmi_load_plugin_points();
    EXPECT_EQ(gvm_hmi_plugin_loaded_count(), 200);
    const mapbuild_xy east = mapbuild_city_km(MAPBUILD_SEARCH_CITY_EAST_KM + 14, 7.5);
    settings_.map_centre_x = east.x;
    settings_.map_centre_y = east.y;
    EXPECT_EQ(gvm_hmi_plugin_province(), 0);
    gvm_hmi_load_plugin_points();
    EXPECT_EQ(gvm_hmi_plugin_loaded_count(), 0);
    // Far from both: no district at all.
    const mapbuild_xy away = mapbuild_city_km(-300, 300);
    settings_.map_centre_x = away.x;
    settings_.map_centre_y = away.y;
    EXPECT_EQ(gvm_hmi_plugin_province(), -1);
    gvm_hmi_load_plugin_points();
    EXPECT_EQ(gvm_hmi_plugin_loaded_count(), 0);
}

TEST_F(PluginPoints, DamagedFiles) {
    struct row {
        mapbuild_plugin_damage damage;
        bool opens;
    };
    // A count past 200 or a short header leaves the feature off; the car's
    // province reaching past the end of the file is dropped.
    const row rows[] = {
        {mapbuild_plugin_damage::count_500, false},
        {mapbuild_plugin_damage::offset_past_end, true},
        {mapbuild_plugin_damage::short_file, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.damage));
        data_folder(damaged(r.damage));
        ASSERT_EQ(gvm_hmi_load_plugin_points(), 1);
        EXPECT_EQ(gvm_hmi_plugin_loaded_count(), 0);
        FILE* f = gvm_hmi_open_plugin_file();
        EXPECT_EQ(f != nullptr, r.opens);
        if (f) std::fclose(f);
    }
}

TEST_F(PluginPoints, NullArgumentsAndAMissingFile) {
    EXPECT_EQ(gvm_hmi_load_plugin_province(nullptr, nullptr, nullptr), -1);
    data_folder(damaged_ / "none");
    ASSERT_EQ(gvm_hmi_load_plugin_points(), 1);
    EXPECT_EQ(gvm_hmi_plugin_loaded_count(), 0);
}

}  // namespace
