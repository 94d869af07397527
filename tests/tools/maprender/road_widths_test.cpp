// The demo kit's styles draw the road hierarchy: four parallel east-west
// roads, an expressway, an arterial, a collector and a local street, 100 m
// apart, drawn by the renderer with the kit's style files at 1:5000 and
// 1:20000; the width of each road is read from the frame's pixels down the
// screen's middle column.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/raster/surface.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/style/road_kinds.h"
#include "engine/render/style/style_files.h"
#include "engine/render/view/view_record.h"
#include "engine/render/view/view_state.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"
#include "tools/maprender/lib/frame_report.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/stylebuild/lib/demo_styles.h"

namespace {

namespace fs = std::filesystem;

// Measures roads in pixels after the whole chain has run: four roads become a network in map
// files, style files are written beside them, and a render host draws the frame on surface 2. The
// test projects the middle of a road to a screen row, samples the ground colour a little way off
// and counts the rows of other colours around that row. The fixture must open the map database on
// its own buffer before a frame is drawn, and closes it before that buffer is freed.
constexpr uint16_t k_width = 800, k_height = 480;
// North of the centre, km: expressway, arterial, collector, street.
constexpr double k_road_km[4] = {0.15, 0.05, -0.05, -0.15};

class RoadWidths : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* out = std::getenv("GVM_TEST_OUT");
        dir_ = fs::path(out && *out ? out : fs::temp_directory_path().string()) /
               ("road_widths_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        mapbuild_model model = mapbuild_demo_model();
        // The demo model's own contents of these classes go before the test roads are added. Other
        // roads crossing the middle column would spoil the measured widths.
        model.classes[0].parcels.clear();
        model.classes[1].parcels.clear();
        std::vector<mapbuild_road> roads;
        // cls is both the road class and the index into k_road_km, so the two must keep the same
        // order, from expressway at 0 to street at 3.
        for (uint8_t cls = 0; cls < 4; ++cls) {
            mapbuild_road r;
            r.points = {mapbuild_city_km(-1.5, k_road_km[cls]), mapbuild_city_km(1.5, k_road_km[cls])};
            r.road_class = cls;
            // The street is one of the downtown grid, which shows down to 1:20000.
            r.kind = cls == 3 ? 3 : GVM_ROAD_KIND_OF_CLASS[cls];
            r.speed = 50;
            roads.push_back(r);
        }
        std::string error;
        const mapbuild_road_network net = mapbuild_build_road_network(roads, {});
        ASSERT_EQ(mapbuild_add_road_network(roads, net, &model, &error), 0) << error;
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write(model, dir_.string(), &report), 0) << report.error;
        ASSERT_TRUE(
            stylebuild_write(stylebuild_demo(), (dir_ / "symbol.dll").string(), (dir_ / "render.dll").string(), &error))
            << error;
        // The size is in bytes, the fixed part plus 4 MiB, and is divided by 8 because the
        // elements are 64-bit words. The division rounds down, and the context below is given
        // size() * 8, so the stated size matches what the vector holds.
        buffer_.resize((gvm_mdb_fixed_size() + (size_t{4} << 20)) / 8);
        // The context takes a bare pointer to this text, so the string is a member and lives as
        // long as the fixture.
        folder_ = dir_.string();
        const gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder_.c_str()};
        ASSERT_EQ(gvm_mdb_open(&ctx), 0);
    }
    void TearDown() override {
        gvm_mdb_close();
        gvm_mdb_release_buffer();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::vector<uint64_t> buffer_;
    std::string folder_;
};

TEST_F(RoadWidths, EachClassIsWiderThanTheNextAtEveryStreetScale) {
    maprender_host host(k_width, k_height);
    ASSERT_TRUE(host.ok());
    FILE* symbol = std::fopen((dir_ / "symbol.dll").c_str(), "rb");
    FILE* render = std::fopen((dir_ / "render.dll").c_str(), "rb");
    ASSERT_TRUE(symbol && render);
    const int loaded = gvm_md_load_style_streams(host.context(), symbol, render);
    std::fclose(symbol);
    std::fclose(render);
    // Checked only after both files are closed, because a failed ASSERT leaves the function at
    // once.
    ASSERT_EQ(loaded, 0);
    const mapbuild_xy centre = mapbuild_city_km(0, 0);
    for (const int32_t scale : {5000, 20000}) {
        host.clear(2, 0);
        maprender_frame(host.context(), centre.x, centre.y, scale, 0, 0, 2);
        const uint16_t* px = gvm_gdi_get_surface_pixels(2);
        ASSERT_NE(px, nullptr);
        // Same centre, scale and angles as the frame just drawn, so the projected rows fit its
        // pixels.
        const gvm_view_record view = host.view(centre.x, centre.y, scale, 0, 0, 0);
        const auto at = [&](int y) { return px[static_cast<size_t>(y) * k_width + k_width / 2]; };
        int widths[4] = {};
        for (int r = 0; r < 4; ++r) {
            const mapbuild_xy p = mapbuild_city_km(0, k_road_km[r]);
            int sx = 0, sy = 0;
            ASSERT_EQ(gvm_md_project_point(&view, p.x, p.y, &sx, &sy), 0);
            // These limits keep the ground sample, 18 rows off the road, on the surface: sy = 21
            // reads row 3 at the lowest and sy = 459 reads row 477 at the highest.
            ASSERT_GT(sy, 20);
            ASSERT_LT(sy, k_height - 20);
            // The background colour a little way off the road, and the run
            // of other colours across the road's middle.
            const uint16_t ground = at(sy + (r < 2 ? 18 : -18));
            // A road that was not drawn would still measure at least one row, since the run starts
            // by counting its middle.
            ASSERT_NE(at(sy), ground) << "1:" << scale << ": road " << r << " drawn";
            int top = sy, bottom = sy;
            while (top > 0 && at(top - 1) != ground) --top;
            while (bottom + 1 < k_height && at(bottom + 1) != ground) ++bottom;
            // Both ends belong to the run: rows 238 to 242 give a width of 5.
            widths[r] = bottom - top + 1;
        }
        EXPECT_GT(widths[0], widths[1]) << "1:" << scale << ": expressway over arterial";
        EXPECT_GT(widths[1], widths[2]) << "1:" << scale << ": arterial over collector";
        EXPECT_GT(widths[2], widths[3]) << "1:" << scale << ": collector over street";
        EXPECT_GE(widths[3], 3) << "1:" << scale << ": the street shows with its outline";
        EXPECT_LE(widths[0], 20) << "1:" << scale << ": one road, not a block of colour";
    }
}

}  // namespace
