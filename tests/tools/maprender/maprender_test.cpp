// navi-maprender's pieces: the roads of a map data set land where the view
// records put them in all three projections, the grid lines lie a kilometre
// apart, and a run writes every frame (or says why it cannot).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/raster/surface.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/layers/frame_state.h"
#include "engine/render/view/view_state.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/maprender/lib/frame_report.h"
#include "tools/maprender/lib/maprender.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t k_background = 0xF79E;

fs::path fresh(const std::string& leaf) {
    const char* out = std::getenv("GVM_TEST_OUT");
    const fs::path p = fs::path(out && *out ? out : fs::temp_directory_path().string()) /
                       ("maprender_" + leaf + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// A small demo city (3 km each way) written once for the suite.
class MapRender : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(fresh("city"));
        mapbuild_model model;
        std::string error;
        ASSERT_EQ(mapbuild_demo_city_model(&model, &error, 3.0), 0) << error;
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write(model, dir_->string(), &report), 0);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(dir_ && fs::exists(*dir_ / "NAVIMAP.BRV"));
        buffer_.resize((gvm_mdb_fixed_size() + (size_t{4} << 20)) / 8);
        folder_ = fs::absolute(*dir_).string();
        const gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder_.c_str()};
        ASSERT_EQ(gvm_mdb_open(&ctx), 0);
    }
    void TearDown() override {
        gvm_mdb_close();
        gvm_mdb_release_buffer();
    }

    static fs::path* dir_;
    std::vector<uint64_t> buffer_;
    std::string folder_;
};
fs::path* MapRender::dir_ = nullptr;

TEST_F(MapRender, RoadsLandWhereTheViewPutsThem) {
    maprender_host host(800, 480);
    ASSERT_TRUE(host.ok());
    gvm_md_set_perspective(1, 50, 50, 0);
    std::vector<maprender_line> roads;
    std::string error;
    ASSERT_EQ(maprender_read_roads(MAPBUILD_CITY_X - 200000, MAPBUILD_CITY_Y - 200000, MAPBUILD_CITY_X + 200000,
                                   MAPBUILD_CITY_Y + 200000, &roads, &error),
              0)
        << error;
    ASSERT_GT(roads.size(), 10u);

    struct view_case {
        const char* name;
        int16_t angle;
        uint16_t perspective;
    };
    for (const view_case& t : {view_case{"north-up", 0, 0}, {"rotated 30", 30, 0}, {"perspective", 0, 1}}) {
        SCOPED_TRACE(t.name);
        const gvm_view_record v = host.view(MAPBUILD_CITY_X, MAPBUILD_CITY_Y, 20000, t.angle, t.perspective, 50);
        host.clear(2, k_background);
        EXPECT_GT(maprender_draw(v, roads, 2), 0);
        const uint16_t* px = gvm_gdi_get_surface_pixels(2);
        int checked = 0, painted = 0;
        // Vertices and points along each segment (lines stay lines in every
        // projection); a pixel counts when it or a neighbour is painted.
        const auto painted_near = [&](int32_t x, int32_t y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (px[(y + dy) * 800 + x + dx] != k_background) return true;
            return false;
        };
        for (const maprender_line& r : roads)
            for (size_t i = 2; i < r.points.size(); i += 2)
                for (int64_t q = 0; q < 4; ++q) {
                    const int64_t x = r.points[i - 2] + (r.points[i] - int64_t{r.points[i - 2]}) * q / 4;
                    const int64_t y = r.points[i - 1] + (r.points[i + 1] - int64_t{r.points[i - 1]}) * q / 4;
                    int32_t sx = 0, sy = 0;
                    if (gvm_md_project_point(&v, static_cast<int32_t>(x), static_cast<int32_t>(y), &sx, &sy) != 0)
                        continue;
                    if (sx < 2 || sy < 2 || sx > 797 || sy > 477) continue;
                    if (t.perspective && sy < v.top_row + 2) continue;
                    ++checked;
                    painted += painted_near(sx, sy);
                }
        EXPECT_GT(checked, 20);
        EXPECT_EQ(painted, checked) << "every visible vertex lies on a drawn road";
        if (HasFailure()) host.save(2, (fresh("fail") / (std::string(t.name) + ".png")).string());
    }
    gvm_md_set_perspective(0, 0, 50, 0);
}

// The perspective view at 1:20000 reads the far-detail level: the downtown
// blocks (merged there), not only the parks and the water, fill the city
// under its avenues; the flat view at 1:200000 reads the level below it.
TEST_F(MapRender, ThePerspectiveCityKeepsItsBlocks) {
    maprender_host host(800, 480);
    ASSERT_TRUE(host.ok());
    gvm_app_context* ctx = host.context();
    const auto areas_drawn = [ctx](int32_t scale, int16_t tilt) {
        maprender_frame(ctx, MAPBUILD_CITY_X, MAPBUILD_CITY_Y, scale, 0, tilt, 2);
        return gvm_md_view_state(ctx)->frame.stats[GVM_MD_STAT_AREAS].drawn;
    };
    const uint32_t flat = areas_drawn(200000, 0);
    const uint32_t perspective = areas_drawn(20000, 50);
    gvm_md_view_state(ctx)->perspective = 0;
    EXPECT_GT(flat, 60u);
    EXPECT_GT(perspective, 60u) << "parks, water and lines alone are a dozen or two";
    if (HasFailure()) host.save(2, (fresh("fail") / "perspective_20000.png").string());
}

// From 1:85501 the perspective view reads level 5, where downtown is one
// built-up area: the city's middle is not the bare ground around it.
TEST_F(MapRender, TheFarPerspectiveShowsTheCityCentre) {
    maprender_host host(800, 480);
    ASSERT_TRUE(host.ok());
    gvm_app_context* ctx = host.context();
    maprender_frame(ctx, MAPBUILD_CITY_X, MAPBUILD_CITY_Y, 200000, 0, 50, 2);
    const gvm_view_record v = gvm_md_view_state(ctx)->main_view;
    const uint16_t* px = gvm_gdi_get_surface_pixels(2);
    const uint16_t ground = px[470 * 800 + 10];  // the near corner, far from the city
    int checked = 0, covered = 0;
    for (const double x : {-1.6, -0.9, 0.9, 1.6})
        for (const double y : {-1.6, -0.9, 0.9, 1.6}) {
            const mapbuild_xy p = mapbuild_city_km(x, y);
            int32_t sx = 0, sy = 0;
            if (gvm_md_project_point(&v, p.x, p.y, &sx, &sy) != 0 || sx < 0 || sy < 0 || sx >= 800 || sy >= 480)
                continue;
            ++checked;
            covered += px[sy * 800 + sx] != ground;
        }
    gvm_md_view_state(ctx)->perspective = 0;
    EXPECT_EQ(checked, 16);
    EXPECT_GE(covered, 14) << "downtown's points lie on its built-up area, not on bare ground";
    if (HasFailure()) host.save(2, (fresh("fail") / "perspective_200000.png").string());
}

TEST_F(MapRender, GridLinesLieOneKilometreApart) {
    // The kilometre of the map's own builder.
    const mapbuild_xy o = mapbuild_city_km(0, 0), e = mapbuild_city_km(1, 0), n = mapbuild_city_km(0, 1);
    const std::vector<maprender_line> grid = maprender_grid(MAPBUILD_CITY_X, MAPBUILD_CITY_Y, 2);
    ASSERT_EQ(grid.size(), 10u) << "five lines each way";
    for (size_t i = 2; i < grid.size(); i += 2) {
        const auto& a = grid[i - 2].points;  // north-south lines, west to east
        const auto& b = grid[i].points;
        EXPECT_NEAR(b[0] - a[0], e.x - o.x, 2);
        EXPECT_EQ(b[1], a[1]);
        const auto& c = grid[i - 1].points;  // east-west lines, south to north
        const auto& d = grid[i + 1].points;
        EXPECT_NEAR(d[1] - c[1], n.y - o.y, 2);
        EXPECT_EQ(d[0], c[0]);
    }
    EXPECT_NEAR(grid[4].points[0], MAPBUILD_CITY_X, 1) << "the middle line runs through the centre";
    EXPECT_NEAR(grid[5].points[1], MAPBUILD_CITY_Y, 1);
}

TEST_F(MapRender, ARunWritesEveryFrame) {
    const fs::path out = fresh("frames");
    std::string log, error;
    ASSERT_EQ(maprender_run(*dir_, out.string(), &log, &error), 0) << error;
    std::vector<std::string> names;
    for (const char* mode : {"north_up", "rotated_30", "perspective"})
        for (const char* scale : {"5000", "20000", "200000"})
            for (const char* light : {"day", "night"})
                names.push_back(std::string(mode) + "_" + scale + "_" + light + ".png");
    for (int i = 0; i < 12; ++i) names.push_back("pan_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".png");
    for (const std::string& n : names) {
        ASSERT_TRUE(fs::exists(out / n)) << n;
        EXPECT_GT(fs::file_size(out / n), 1000u) << n;
    }
    // Each frame says how long each layer took and what it drew.
    for (const char* says : {"areas and lines", "roads", "drawn ", "blocks ", "lists cut "})
        EXPECT_NE(log.find(says), std::string::npos) << says << "\n" << log;
    EXPECT_EQ(log.find("result 0x8"), std::string::npos) << log;
    // The pan steps 48 pixels at a time over a render surface twice the
    // screen: one rendering, then copies until the window leaves it.
    EXPECT_NE(log.find("pan_00.png: rendered, 1 renderings so far"), std::string::npos) << log;
    for (int i = 1; i <= 8; ++i) {
        const std::string says = "pan_0" + std::to_string(i) + ".png: copied, 1 renderings so far";
        EXPECT_NE(log.find(says), std::string::npos) << says << "\n" << log;
    }
    EXPECT_NE(log.find("pan: 12 frames, 2 rendered, 10 copied"), std::string::npos) << log;
    // The label pass's own record of every frame (18 stills, 12 pans): no
    // drawn label leaves the screen, no two overlap.
    size_t checked = 0;
    for (size_t at = log.find("labels drawn "); at != std::string::npos; at = log.find("labels drawn ", at + 1)) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.find("; cut 0 overlaps 0"), std::string::npos) << line;
        ++checked;
    }
    EXPECT_EQ(checked, 30u) << log;
    fs::remove_all(out);
}

TEST_F(MapRender, ARunWithoutAMapSaysSo) {
    const fs::path empty = fresh("empty");
    std::string log, error;
    EXPECT_EQ(maprender_run(empty.string(), (empty / "out").string(), &log, &error), -1);
    EXPECT_NE(error.find("did not open"), std::string::npos) << error;
    fs::remove_all(empty);
}

}  // namespace
