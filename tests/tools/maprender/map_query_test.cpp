// The frame command's point queries on a small demo city: the nearest road
// at the central crossing, the roads within 100 m, the distance to a saved
// route, and a clear error for a route file that is not one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/maprender/lib/map_query.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace {

namespace fs = std::filesystem;

// Runs maprender_query against one demo city that is written to disk once and shared by the tests
// through the static dir_. Suite set-up builds the model in memory and writes it out as map files,
// so a test passes the folder path and checks the return code and the text left in log or error.
// The route test adds its own route file to that same folder, and suite tear-down deletes the
// folder with everything in it.
class MapQuery : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* out = std::getenv("GVM_TEST_OUT");
        // The process id keeps test processes that run side by side out of each other's folder.
        dir_ = new fs::path(fs::path(out && *out ? out : fs::temp_directory_path().string()) /
                            ("map_query_" + std::to_string(::getpid())));
        fs::remove_all(*dir_);
        fs::create_directories(*dir_);
        mapbuild_model model;
        std::string error;
        ASSERT_EQ(mapbuild_demo_city_model(&model, &error, 3.0), 0) << error;
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write(model, dir_->string(), &report), 0);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }
    static fs::path* dir_;
};
fs::path* MapQuery::dir_ = nullptr;

TEST_F(MapQuery, TheCentralCrossing) {
    std::string log, error;
    ASSERT_EQ(maprender_query(dir_->string(), MAPBUILD_CITY_X, MAPBUILD_CITY_Y, "", &log, &error), 0) << error;
    EXPECT_NE(log.find("nearest road "), std::string::npos) << log;
    EXPECT_NE(log.find("斜街"), std::string::npos) << "the diagonal street starts at the crossing\n" << log;
    EXPECT_NE(log.find("roads within 100 m: "), std::string::npos) << log;
    // The check before this one is also met by a count of 0, so zero is ruled out here.
    EXPECT_EQ(log.find("roads within 100 m: 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("distance to route"), std::string::npos) << "no route asked for";
}

TEST_F(MapQuery, TheDistanceToASavedRoute) {
    // A one-item route 2 km north of the crossing, running east.
    const mapbuild_xy a = mapbuild_city_km(-1, 2), b = mapbuild_city_km(1, 2);
    tb_route route;
    tb_route_leg leg;
    leg.start_x = a.x;
    leg.start_y = a.y;
    leg.end_x = b.x;
    leg.end_y = b.y;
    tb_route_item item;
    item.link = 1;
    item.length = 2000;
    item.time = 100;
    item.x = b.x;
    item.y = b.y;
    item.parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, b.x, b.y));
    leg.items.push_back(item);
    route.legs.push_back(leg);
    const fs::path file = *dir_ / "route.brv";
    const std::vector<uint8_t> bytes = tb_write_route(route);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the query reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string log, error;
    ASSERT_EQ(maprender_query(dir_->string(), MAPBUILD_CITY_X, MAPBUILD_CITY_Y, file.string(), &log, &error), 0)
        << error;
    // The route keeps one y and passes both sides of the crossing's x, so the nearest point is due
    // north and the distance is the y difference alone. The trailing bracket stops a longer number
    // with the same first digits from matching.
    const std::string expected = "distance to route " + std::to_string(a.y - MAPBUILD_CITY_Y) + " (";
    EXPECT_NE(log.find(expected), std::string::npos) << log;

    // Opening for output truncates the file, so the valid route is gone and the map folder stays
    // as it was.
    std::ofstream(file, std::ios::binary) << "not a route";
    log.clear();
    EXPECT_EQ(maprender_query(dir_->string(), MAPBUILD_CITY_X, MAPBUILD_CITY_Y, file.string(), &log, &error), -1);
    EXPECT_NE(error.find("not a saved route"), std::string::npos) << error;
    EXPECT_EQ(maprender_query((*dir_ / "missing").string(), 0, 0, "", &log, &error), -1);
}

}  // namespace
