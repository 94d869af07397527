// Routing on real road graphs: the OpenStreetMap road lists of the shared
// test data import (named roads found again at their own points), and every
// pair of a fixed sample that the Dijkstra oracle connects is routed by the
// planner.  Larger sweeps are navi-route's and the route planner
// benchmark's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/tools/real_roads.h"
#include "tools/cli_file.h"
#include "tools/mapbuild/lib/reports/road_report.h"
#include "tools/mapbuild/lib/roads/road_list.h"

namespace {

struct real_list {
    const char* name;
    int32_t min_km, max_km;
};

class RealGraphs : public ::testing::TestWithParam<real_list> {
  protected:
    void SetUp() override {
        list_ = real_roads_folder() / (std::string(GetParam().name) + ".roads");
        if (!std::filesystem::exists(list_))
            GTEST_SKIP() << "no road list at " << list_ << " (shared test data absent)";
        dir_ = real_roads_scratch(std::string("real_graphs_") + GetParam().name);
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::filesystem::path list_, dir_;
};

std::string real_graphs_utf8(const std::u16string& s) {
    std::string o;
    for (const char16_t c : s) {
        if (c < 0x80) {
            o += static_cast<char>(c);
        } else if (c < 0x800) {
            o += static_cast<char>(0xC0 | (c >> 6));
            o += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            o += static_cast<char>(0xE0 | (c >> 12));
            o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            o += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return o;
}

TEST_P(RealGraphs, ImportsAndRoutesEveryPairTheOracleConnects) {
    std::ostringstream out, err;
    ASSERT_EQ(mapbuild_import_road_list(list_.string(), dir_.string(), out, err), 0) << err.str();
    // A few named roads read back: the road nearest to a point in the middle
    // of one of their stretches carries their name.
    std::string list_text;
    ASSERT_EQ(gvm_cli_file_problem(list_.string(), &list_text), "");
    mapbuild_road_import list;
    ASSERT_TRUE(mapbuild_read_road_list(list_text, &list)) << list.error.text;
    std::vector<const mapbuild_road*> named;
    for (const mapbuild_road& r : list.roads)
        if (!r.name.empty() && r.oneway != 3 && r.road_class < 3) named.push_back(&r);
    ASSERT_GE(named.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const mapbuild_road& r = *named[i * named.size() / 5];
        const size_t k = (r.points.size() - 1) / 2;
        const int32_t x = static_cast<int32_t>((int64_t{r.points[k].x} + r.points[k + 1].x) / 2);
        const int32_t y = static_cast<int32_t>((int64_t{r.points[k].y} + r.points[k + 1].y) / 2);
        std::ostringstream report;
        EXPECT_EQ(mapbuild_road_report(dir_.string(), x, y, report), 0) << report.str();
        EXPECT_NE(report.str().find(real_graphs_utf8(r.name)), std::string::npos) << real_graphs_utf8(r.name) << "\n"
                                                                                  << report.str();
    }
    expect_routes_as_oracle(dir_.string(), GetParam().min_km, GetParam().max_km, 50, 0, 25);
}

INSTANTIATE_TEST_SUITE_P(Lists, RealGraphs,
                         ::testing::Values(real_list{"andorra", 3, 30}, real_list{"north-bayreuth", 2, 20},
                                           real_list{"krems", 2, 20}, real_list{"monaco", 1, 4},
                                           real_list{"campo-grande", 2, 20}),
                         [](const ::testing::TestParamInfo<real_list>& i) {
                             std::string n = i.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
