#pragma once
// Reading a map data set the import wrote: the set opened from its folder,
// and a census of its level-1 network over an area (links by link kind with
// their metres, banned turns) through the engine's readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "tools/mapbuild/lib/map_builder.h"

namespace mapbuild_test {

// A map data set opened from a folder, closed when it goes.
struct opened_set {
    std::vector<uint64_t> buffer;
    explicit opened_set(const std::string& folder) : buffer((gvm_mdb_fixed_size() + (2u << 20)) / 8 + 2) {
        gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
        EXPECT_EQ(gvm_mdb_open(&ctx), 0) << folder;
    }
    ~opened_set() { gvm_mdb_release_buffer(); }
    opened_set(const opened_set&) = delete;
    opened_set& operator=(const opened_set&) = delete;
};

struct level1_census {
    std::map<uint32_t, int64_t> links, metres;  // by link kind (link entry word 1 bits 0-3)
    int64_t bans = 0;
    int32_t parcels = 0;
};

// Every level-1 link of the open set within [lo, hi] once: the detail
// parcels of split level-2 cells and the combined level-2 parcels that the
// loader hands out for a level-1 request elsewhere.
inline level1_census census_level1(mapbuild_xy lo, mapbuild_xy hi) {
    level1_census c;
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(1, &w, &h);
    std::set<uint32_t> seen;
    for (int64_t x = lo.x; x <= int64_t{hi.x} + w; x += w)
        for (int64_t y = lo.y; y <= int64_t{hi.y} + h; y += h) {
            const int32_t id = gvm_mdb_grid_parcel_id(1, static_cast<int32_t>(x), static_cast<int32_t>(y));
            if (id < 0) continue;
            gvm_road_net_view v;
            if (v.open(static_cast<uint32_t>(id), GVM_BLOCK_NETWORK) != 0) continue;
            if (!seen.insert(v.b.parcel_id).second) continue;
            ++c.parcels;
            for (int32_t k = 1; k <= v.link_count(); ++k) {
                const gvm_link_entry e = v.link(k);
                ++c.links[e.w1 & 15];
                c.metres[e.w1 & 15] += gvm_link_value19(e);
            }
            for (int32_t n = 1; n <= v.node_count(); ++n) c.bans += gvm_node_ban_count(v.node(n).attr);
        }
    return c;
}

// The banned turns at the level-1 node at p of the open set, -1 when no
// node lies there.
inline int32_t bans_at(mapbuild_xy p) {
    const int32_t id = gvm_mdb_grid_parcel_id(1, p.x, p.y);
    gvm_road_net_view v;
    if (id < 0 || v.open(static_cast<uint32_t>(id), GVM_BLOCK_NETWORK) != 0) return -1;
    for (int32_t n = 1; n <= v.node_count(); ++n) {
        const gvm_node_record r = v.node(n);
        if (r.x == p.x && r.y == p.y) return static_cast<int32_t>(gvm_node_ban_count(r.attr));
    }
    return -1;
}

}  // namespace mapbuild_test
