// Routing on real road graphs: the OpenStreetMap road lists of the shared
// test data import (named roads found again at their own points), and every
// pair of a fixed sample that the Dijkstra oracle connects is routed by the
// planner.  Larger sweeps are navi-route's and the route planner
// benchmark's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "tools/cli_file.h"
#include "tools/mapbuild/lib/reports/road_report.h"
#include "tools/mapbuild/lib/roads/road_list.h"
#include "tools/routeplan/lib/route_batch.h"

namespace {

std::filesystem::path real_graphs_osm_folder() {
    const char* env = std::getenv("GVM_SHARED_DIR");
    return std::filesystem::path(env ? env : GVM_SHARED_DIR) / "testdata" / "osm";
}

struct real_list {
    const char* name;
    int32_t min_km, max_km;
};

class RealGraphs : public ::testing::TestWithParam<real_list> {
  protected:
    void SetUp() override {
        list_ = real_graphs_osm_folder() / (std::string(GetParam().name) + ".roads");
        if (!std::filesystem::exists(list_))
            GTEST_SKIP() << "no road list at " << list_ << " (shared test data absent)";
        const char* out = std::getenv("GVM_TEST_OUT");
        dir_ = (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
               ("real_graphs_" + std::to_string(::getpid()) + "_" + GetParam().name);
        std::filesystem::remove_all(dir_);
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
    routeplan_batch_options o;
    o.map = dir_.string();
    o.random = 50;
    o.min_km = GetParam().min_km;
    o.max_km = GetParam().max_km;
    o.seed = 1;
    o.oracle = true;
    std::ostringstream routes, progress;
    ASSERT_EQ(routeplan_batch(o, routes, progress), 0) << progress.str();
    const std::string text = routes.str();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("routed (\\d+)/(\\d+) \\(oracle (\\d+)\\)"))) << text;
    const int routed = std::stoi(m[1]), pairs = std::stoi(m[2]), connected = std::stoi(m[3]);
    EXPECT_EQ(pairs, 50);
    EXPECT_GE(connected, 25) << "most sample pairs lie on one network\n" << text;
    EXPECT_GE(routed, connected) << text;
    // No failure of a pair that the oracle connects.
    const std::regex refused("\\(oracle connects (\\d+)\\)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), refused); it != std::sregex_iterator(); ++it)
        EXPECT_EQ((*it)[1], "0") << text;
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
