// How the road geometry is laid out for drawing: one layer per render class
// with its scale band mask, road table entry n is link n on every level,
// the display-only levels 3, 6 and 7, and the dense downtown.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/render/style/road_kinds.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/roads/road_render_layers.h"

namespace {

struct city {
    std::vector<mapbuild_road> roads = mapbuild_demo_city();
    mapbuild_road_network net = mapbuild_build_road_network(roads, mapbuild_demo_city_options(roads));
};

const city& demo() {
    static const city c;
    return c;
}

mapbuild_data_set frame_of(uint32_t parcel) {
    mapbuild_data_set d;
    gvm_mdb_grid_parcel_rect(parcel, &d.min_x, &d.min_y, &d.max_x, &d.max_y);
    return d;
}

// Layers of a parcel: elements numbered 1.. in layer order (road table
// entry n is link n), each of its layer's class and band mask, neighbouring
// layers of different classes.
void expect_layers(const std::vector<mapbuild_layer>& layers, int32_t level, const std::string& where) {
    SCOPED_TRACE(where);
    int32_t next = 1;
    for (size_t i = 0; i < layers.size(); ++i) {
        const mapbuild_layer& l = layers[i];
        if (i > 0) {
            EXPECT_NE(layers[i - 1].id, l.id) << "a run split in two layers";
        }
        EXPECT_EQ(l.kind, 5);
        EXPECT_EQ(static_cast<int32_t>(l.id) / 100, level);
        EXPECT_NE(l.value, 0) << "a layer with band mask 0 is never drawn";
        for (const mapbuild_element& e : l.elements) {
            EXPECT_EQ(e.attr_index, next++) << "road table entry and link number differ";
            const uint32_t kind = e.flags & 0xF;
            EXPECT_EQ(gvm_road_layer_class(level, kind), l.id);
            EXPECT_EQ(static_cast<uint16_t>(l.value), GVM_ROAD_RENDER_KINDS[kind].band_mask);
        }
    }
}

TEST(RoadRenderLayers, LayersFollowTheLinksByClass) {
    const city& c = demo();
    ASSERT_TRUE(c.net.error.empty()) << c.net.error;
    std::set<int32_t> levels;
    for (const mapbuild_net_parcel& P : c.net.stored) {
        levels.insert(P.level);
        const auto layers = mapbuild_road_layers(c.roads, P.links, P.level, frame_of(P.parcel));
        size_t elements = 0;
        for (const auto& l : layers) elements += l.elements.size();
        EXPECT_EQ(elements + 1, P.links.size());
        expect_layers(layers, P.level, "parcel " + std::to_string(P.parcel));
    }
    EXPECT_EQ(levels, (std::set<int32_t>{1, 2, 4, 5}));
}

TEST(RoadRenderLayers, LevelsWithoutANetworkGetDisplayRoads) {
    const city& c = demo();
    mapbuild_model model;
    std::string error;
    ASSERT_EQ(mapbuild_add_display_roads(c.roads, c.net, &model, &error), 0) << error;
    std::map<int32_t, int32_t> per_level;
    for (const auto& [parcel, sets] : model.classes[1].parcels) {
        const int32_t level = gvm_mdb_grid_level_of_id(parcel);
        ++per_level[level];
        ASSERT_EQ(sets.size(), 3u);
        EXPECT_FALSE(sets[0].empty());
        EXPECT_TRUE(sets[1].empty() && sets[2].empty()) << "display roads carry no network";
    }
    EXPECT_GT(per_level[3], 0);
    EXPECT_GT(per_level[6], 0);
    EXPECT_GT(per_level[7], 0);
    EXPECT_EQ(per_level.size(), 3u) << "only levels 3, 6 and 7";
}

// The road rules of the renderer at 1:20000 (kind 58 and up, not 61) and the
// band mask decide what the centre of the city shows: the street grid.
TEST(RoadRenderLayers, TheDowntownDrawsHundredsOfRoadsAt20000) {
    const city& c = demo();
    const mapbuild_xy lo = mapbuild_city_km(-2.1, -1.3), hi = mapbuild_city_km(2.1, 1.3);
    int32_t shown = 0, alleys = 0, hidden = 0;
    for (const mapbuild_net_parcel& P : c.net.stored) {
        for (size_t k = 1; k < P.links.size(); ++k) {
            const mapbuild_road& r = c.roads[static_cast<size_t>(P.links[k].road)];
            const gvm_road_render_kind rk = GVM_ROAD_RENDER_KINDS[r.kind];
            if (P.level == 1 && rk.kind == 55) ++alleys;
            if (P.level == 1 && (mapbuild_road_flags(r) >> 12) == 1) ++hidden;
            if (P.level != 2 || rk.kind < 58 || rk.kind == 61 || !(rk.band_mask & 0x10)) continue;
            const mapbuild_xy p = P.links[k].points.front();
            if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y) ++shown;
        }
    }
    EXPECT_GE(shown, 300);
    EXPECT_GT(alleys, 10);
    EXPECT_GE(hidden, 1);
}

}  // namespace

namespace {

// A road set above level 1 whose names pass the 15-bit text offsets (a dense
// country's level-2 cell): the names of its lesser roads go first, those of
// the lesser class before the greater within a rank, and no road goes; a
// display-only set may drop its least rank's roads.
TEST(RoadRenderLayers, DenseSetsLeaveOutTheirLesserRoadsNamesToFit) {
    const uint32_t parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, MAPBUILD_CITY_X, MAPBUILD_CITY_Y));
    mapbuild_data_set set = frame_of(parcel);
    const auto layer = [&](uint32_t id, int32_t count, uint32_t road_class, int32_t first) {
        mapbuild_layer l{id, 5, 1, 0, {}};
        for (int32_t i = 0; i < count; ++i) {
            mapbuild_element e;
            e.points = {{100, 100}, {200, 200}};
            e.attr_index = static_cast<int16_t>(first + i);
            e.flags = road_class << 8;
            const std::string n = std::to_string(first + i);
            e.name = u"Road number " + std::u16string(n.begin(), n.end()) + u" of a long name";
            l.elements.push_back(std::move(e));
        }
        return l;
    };
    // The least rank first: streets (class 5) and collectors (class 3), then
    // the main roads.
    set.layers = {layer(203, 600, 5, 1), layer(203, 600, 3, 601), layer(201, 300, 1, 1201)};
    ASSERT_TRUE(mapbuild_data_set_bytes(set).empty()) << "the names pass the text offsets";
    mapbuild_road_set_fit fit;
    EXPECT_FALSE(mapbuild_fitted_road_set(set, false, fit).empty());
    EXPECT_GT(fit.names, 0);
    EXPECT_EQ(fit.roads, 0);
    int64_t cleared = 0;
    for (const mapbuild_layer& l : set.layers)
        for (const mapbuild_element& e : l.elements) {
            if (e.name.empty()) ++cleared;
            if (l.id == 201) {
                EXPECT_FALSE(e.name.empty()) << "the main roads keep their names";
            }
        }
    EXPECT_EQ(cleared, fit.names);
    EXPECT_TRUE(std::all_of(set.layers[0].elements.begin(), set.layers[0].elements.end(),
                            [](const mapbuild_element& e) { return e.name.empty(); }))
        << "the streets' names go before the collectors'";
    EXPECT_EQ(set.layers[0].elements.size() + set.layers[1].elements.size() + set.layers[2].elements.size(), 1500u);
}

}  // namespace
