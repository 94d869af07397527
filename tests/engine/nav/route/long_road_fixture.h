#pragma once
// A known-answer network of long upper-level links for the expanded-link
// cache and the route drawing: expansions of hundreds of level-1 links, one
// bigger than the cache.
#include <vector>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tests/engine/nav/route/expansion_fixture.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

namespace expansion_test {

// Two two-way expressways (kind 0) in one level-5 cell, zig-zagging over
// level-1 row edges so that every stretch starts a level-1 link, and two-way
// roads of kind 1 crossing the first (each crossing ends a level-4 and a
// level-5 link).  The first runs the whole cell:
//   level-4 cell 0: stretches of 20000, crossings after 150, 250 and 330
//     stretches (level-4 links of about 177, 118 and 130 level-1 links);
//   from just past the level-4 cell edge, 950 stretches of 5000: one
//   level-4 link of about 990 level-1 links, which with the 35 of the
//   piece before the edge makes a level-5 link bigger than the cache;
//   then stretches of 20000 with a crossing every 24 (about 30 links each).
// The second, further north, runs without crossings from inside level-4
// cell 1 to inside cell 3: one level-5 link of three level-4 parts.
struct long_road {
    static constexpr const char* k_name = "long_road";
    // Every vertex and every crossing of the row edge lies 1250 from a
    // level-1 column edge, so no cut falls on a cell corner.
    static constexpr int32_t k_first = 21250;
    static constexpr int32_t k_sparse = 20000, k_dense = 5000;
    static constexpr int32_t k_dense_from = 359, k_dense_steps = 950;
    static constexpr int32_t k_level4_w = 7200000;
    int32_t x5 = 0, edge_y = 0;
    long_road() {
        const auto p5 = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(5, MAPBUILD_CITY_X, MAPBUILD_CITY_Y));
        int32_t y5 = 0;
        gvm_mdb_grid_parcel_rect(p5, &x5, &y5, nullptr, nullptr);
        edge_y = y5 + 300000 * 8 + 75000;  // a level-1 row edge inside a level-2 row
    }
    std::vector<mapbuild_xy> first_road() const {
        std::vector<mapbuild_xy> v;
        int32_t x = k_first;
        for (int32_t i = 0; x < 4 * k_level4_w - 20000; ++i) {
            v.push_back({x5 + x, edge_y + (i % 2 ? 3000 : -3000)});
            x += i >= k_dense_from && i < k_dense_from + k_dense_steps ? k_dense : k_sparse;
        }
        return v;
    }
    std::vector<mapbuild_xy> second_road() const {
        std::vector<mapbuild_xy> v;
        for (int32_t i = 0, x = 2 * k_level4_w - 1500000 + 1250; x < 3 * k_level4_w + 1500000; ++i, x += k_sparse)
            v.push_back({x5 + x, edge_y + 600000 + (i % 2 ? 3000 : -3000)});
        return v;
    }
    std::vector<mapbuild_road> roads() const {
        const std::vector<mapbuild_xy> v = first_road();
        std::vector<mapbuild_road> out = {expressway::road(v, 0, -1), expressway::road(second_road(), 0, -1)};
        std::vector<size_t> at = {150, 250, 330};
        for (size_t i = k_dense_from + k_dense_steps; i + 10 < v.size(); i += 24) at.push_back(i);
        for (const size_t i : at)
            out.push_back(expressway::road({{v[i].x, v[i].y - 40000}, v[i], {v[i].x, v[i].y + 40000}}, 1, -1));
        return out;
    }
    mapbuild_road_options options() const { return {}; }
};

}  // namespace expansion_test
