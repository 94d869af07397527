#pragma once
// The real road graphs of the shared test data (../shared/testdata/osm: the
// OpenStreetMap extracts and their road lists) for the tests that import
// and route them: where they lie, a scratch folder per test, and random
// routes planned on a written map against the oracle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "tools/routeplan/lib/route_batch.h"

inline std::filesystem::path real_roads_folder() {
    const char* env = std::getenv("GVM_SHARED_DIR");
    return std::filesystem::path(env ? env : GVM_SHARED_DIR) / "testdata" / "osm";
}

// A fresh folder for one test's maps (removed by the caller).
inline std::filesystem::path real_roads_scratch(const std::string& name) {
    const char* out = std::getenv("GVM_TEST_OUT");
    const auto dir = (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                     (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

// `pairs` random pairs of min-max km (seed 1) planned on the map with the
// oracle: every pair the oracle connects is routed, at least
// `share_within_3` percent of the routes cost at most 3 % more than its
// best, and at least `least_connected` pairs are connected.
inline void expect_routes_as_oracle(const std::string& map, int32_t min_km, int32_t max_km, int32_t pairs,
                                    double share_within_3, int32_t least_connected = 1) {
    routeplan_batch_options o;
    o.map = map;
    o.random = pairs;
    o.min_km = min_km;
    o.max_km = max_km;
    o.seed = 1;
    o.oracle = true;
    std::ostringstream routes, progress;
    ASSERT_EQ(routeplan_batch(o, routes, progress), 0) << progress.str();
    const std::string text = routes.str();
    SCOPED_TRACE(map + ", " + std::to_string(min_km) + "-" + std::to_string(max_km) + " km\n" + text);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("routed (\\d+)/(\\d+) \\(oracle (\\d+)\\)")));
    const int routed = std::stoi(m[1]), asked = std::stoi(m[2]), connected = std::stoi(m[3]);
    EXPECT_EQ(asked, pairs);
    EXPECT_GE(connected, least_connected) << "sample pairs on one network";
    EXPECT_GE(routed, connected);
    // No failure of a pair that the oracle connects.
    const std::regex refused("\\(oracle connects (\\d+)\\)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), refused); it != std::sregex_iterator(); ++it)
        EXPECT_EQ((*it)[1], "0");
    if (routed == 0) return;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("<=1\\.03 ([0-9.]+)%")));
    EXPECT_GE(std::stod(m[1]), share_within_3);
}
