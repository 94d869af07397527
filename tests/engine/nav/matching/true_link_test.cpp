// The measure of the matching runs on a small road list the import writes:
// a car is on a true link when the link lies under the true position or,
// within 10 m of a junction, is any link of that junction.  The same
// junction north and south of the equator (the Campo Grande grid's
// latitude and its mirror): 8 m past the junction the link before it still
// counts, 20 m past it no longer does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/roads/road_network.h"
#include "tools/mapbuild/lib/roads/road_list.h"
#include "tools/nmea-replay/lib/map_run.h"

namespace {

std::filesystem::path true_link_folder(const std::string& name) {
    const char* out = std::getenv("GVM_TEST_OUT");
    const auto base = out ? std::filesystem::path(out) : std::filesystem::temp_directory_path();
    return base / ("true_link_" + name + "_" + std::to_string(::getpid()));
}

// Two links of one street meeting at a junction with a side street: west
// to east along the latitude, 100 m each, the side street 100 m north.
std::string true_link_junction_list(double lat) {
    const double lon = -54.6;
    const double step = 100.0 / 111320.0 / std::cos(lat * 3.14159265358979 / 180.0);  // 100 m east
    std::ostringstream s;
    s.precision(10);
    s << "node 1 " << lon << " " << lat << "\n"
      << "node 2 " << lon + step << " " << lat << "\n"
      << "node 3 " << lon + 2 * step << " " << lat << "\n"
      << "node 4 " << lon + step << " " << lat + 100.0 / 111320.0 << "\n"
      << "link 1 1 2 5 0 100 5 40 Rua A\n"
      << "link 2 2 3 5 0 100 5 40 Rua A\n"
      << "link 3 2 4 5 0 100 5 40 Rua B\n";
    return s.str();
}

// The link whose shape starts or ends nearest the point and runs through
// the other point: the link before the junction.
struct true_link_ref {
    uint32_t parcel = 0;
    int16_t link = -1;
};

true_link_ref true_link_through(int32_t x, int32_t y) {
    std::vector<gvm_mdb_link_ref> near(16);
    int32_t n = 0;
    if (gvm_mdb_links_near_point(x, y, 100, 16, &n, near.data()) != 0 || n < 1) return {};
    return {near[0].parcel, static_cast<int16_t>(near[0].link)};
}

}  // namespace

TEST(TrueLink, TenMetresOfAJunctionCountOnBothSidesOfTheEquator) {
    for (const double lat : {-20.45, 20.45}) {
        const std::string where = lat < 0 ? "south" : "north";
        const auto dir = true_link_folder(where);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const auto list = dir / "junction.roads";
        std::ofstream(list) << true_link_junction_list(lat);
        std::ostringstream out, err;
        ASSERT_EQ(mapbuild_import_road_list(list.string(), (dir / "map").string(), out, err), 0) << err.str();
        {
            gvm_map_run run((dir / "map").string(), 0);
            ASSERT_EQ(run.result(), 0) << where;
            const auto y = static_cast<int32_t>(std::lround(lat * 3600000.0));
            const auto x0 = static_cast<int32_t>(std::lround(-54.6 * 3600000.0));
            int32_t ux = 1, uy = 1;
            ASSERT_EQ(gvm_geo_units_per_meter(0, lat < 0 ? -y : y, &ux, &uy), 0);
            // 50 m along the first link: the car's link.
            const true_link_ref first = true_link_through(x0 + 50 * ux, y);
            ASSERT_GE(first.link, 0) << where;
            const int32_t junction_x = x0 + 100 * ux;
            struct row {
                int32_t metres_past;  // east of the junction, on the second link
                bool right;
            };
            for (const row r : {row{0, true}, row{8, true}, row{20, false}, row{50, false}})
                EXPECT_EQ(gvm_map_on_true_link(junction_x + r.metres_past * ux, y, first.parcel, first.link), r.right)
                    << where << ": the car on the first link, the truth " << r.metres_past << " m past the junction";
            EXPECT_TRUE(gvm_map_on_true_link(x0 + 50 * ux, y, first.parcel, first.link)) << where;
        }
        std::filesystem::remove_all(dir);
    }
}
