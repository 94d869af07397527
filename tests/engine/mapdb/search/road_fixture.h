#pragma once
// A map data set with the road and crossing index of province 11
// ("POI_DATA/RDCRS11.BRV", listed in the file table), written by the map
// builder from a small model: three districts of roads named from a place
// and a road word (so that typing refines), blocks of 4 roads, each road
// crossing some of its district's others, one road with many crossings and
// one crossing with a long name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mapdb/search/crossing_index.h"
#include "engine/mapdb/search/keyword_search.h"
#include "tests/engine/mapdb/search/poi_fixture.h"
#include "tools/mapbuild/lib/crossing_index_builder.h"

namespace road_test {

constexpr uint32_t k_d1 = 110101, k_d2 = 110102, k_d3 = 110105;
constexpr char16_t k_long_name[] = u"很长很长很长很长很长很长很长很长很长很长的一条路名字还在继续写下去直到够长为止";

inline const char16_t* place(size_t i) {
    static const char16_t* const places[] = {u"大华", u"人民", u"光明", u"大明", u"新华", u"东风", u"大同", u"和平"};
    return places[i % 8];
}
inline const char16_t* word(size_t i) {
    static const char16_t* const words[] = {u"路", u"大街", u"街"};
    return words[i % 3];
}

// Roads of a district in the order the index keeps them (by name).
inline std::vector<mapbuild_indexed_road> district_roads(uint32_t district, size_t count, int32_t base_x) {
    std::vector<mapbuild_indexed_road> roads;
    for (size_t i = 0; i < count; ++i) {
        mapbuild_indexed_road r;
        r.district = district;
        r.name = std::u16string(place(i)) + word(i / 8 + district % 3);
        r.at = {base_x + static_cast<int32_t>(i) * 1000, 143673120 + static_cast<int32_t>(district % 100) * 1000};
        roads.push_back(r);
    }
    std::sort(roads.begin(), roads.end(),
              [](const mapbuild_indexed_road& a, const mapbuild_indexed_road& b) { return a.name < b.name; });
    // Road k crosses the k % 4 roads after it.
    for (size_t k = 0; k < roads.size(); ++k)
        for (size_t j = 1; j <= k % 4; ++j) {
            const mapbuild_indexed_road& o = roads[(k + j) % roads.size()];
            roads[k].crossings.push_back({{roads[k].at.x + static_cast<int32_t>(j) * 10, o.at.y}, o.name});
        }
    return roads;
}

inline std::vector<mapbuild_indexed_road> province() {
    std::vector<mapbuild_indexed_road> all;
    for (const auto& [d, n] : {std::pair{k_d1, size_t{12}}, {k_d2, size_t{8}}, {k_d3, size_t{10}}}) {
        auto roads = district_roads(d, n, poi_test::centre().x);
        all.insert(all.end(), roads.begin(), roads.end());
    }
    // The first road of D3 meets many: every road of the province, and one long name.
    mapbuild_indexed_road& busy = all[20];
    busy.crossings.clear();
    for (size_t i = 0; i < all.size(); ++i)
        if (i != 20) busy.crossings.push_back({{busy.at.x, busy.at.y + static_cast<int32_t>(i)}, all[i].name});
    busy.crossings.push_back({{busy.at.x, busy.at.y - 1}, k_long_name});
    return all;
}

inline mapbuild_crossing_index_options options() {
    mapbuild_crossing_index_options o;
    o.block_roads = 4;
    return o;
}

struct road_set : mapdb_test::map_set {
    mapbuild_crossing_index index;
    std::string poi_folder;

    explicit road_set(const std::string& name, const std::vector<mapbuild_indexed_road>& roads = province(),
                      bool with_pois = false)
        : road_set(name, build(roads, with_pois)) {}

    int32_t open_all() {
        gvm_mdb_release_buffer();
        buffer.assign((gvm_mdb_fixed_size() + (4u << 20)) / 8, 0);
        const int32_t r = open();
        if (r != GVM_MDB_OK) return r;
        gvm_mdb_context extra = context();
        extra.data_folder = poi_folder.c_str();
        return gvm_mdb_open_extra_data(&extra);
    }
    std::string index_path() const { return poi_folder + "/" + mapbuild_crossing_file_name(poi_test::k_city); }

  private:
    struct built {
        mapbuild_model model;
        mapbuild_crossing_index index;
    };
    static built build(const std::vector<mapbuild_indexed_road>& roads, bool with_pois) {
        built b{mapbuild_demo_model(), {}};
        std::string error;
        mapbuild_crossing_index_options o = options();
        o.scramble_mode = b.model.scramble_mode;
        EXPECT_EQ(mapbuild_crossing_index_bytes(roads, o, &b.index, &error), 0) << error;
        b.model.province_files[mapbuild_crossing_file_name(poi_test::k_city)] = b.index.bytes;
        if (with_pois) {
            mapbuild_poi_index pois;
            mapbuild_poi_index_options po;
            po.scramble_mode = b.model.scramble_mode;
            EXPECT_EQ(mapbuild_poi_index_bytes(mapbuild_sample_pois(50, poi_test::k_city, poi_test::centre(), 1000, 3),
                                               po, &pois, &error),
                      0);
            b.model.province_files[mapbuild_poi_file_name(poi_test::k_city)] = pois.bytes;
        }
        return b;
    }
    road_set(const std::string& name, built b)
        : map_set(name, std::move(b.model)), index(std::move(b.index)), poi_folder(folder + "/POI_DATA") {}
};

inline gvm_srch_query query(int32_t max_hits) {
    gvm_srch_query q;
    q.district = poi_test::k_city;
    q.max_hits = max_hits;
    return q;
}

inline int32_t run_search(const std::u16string& keyword, std::vector<uint32_t> areas = {}) {
    return gvm_srch_road_keyword(keyword.c_str(), GVM_SRCH_KEYWORD_WIDE, static_cast<int32_t>(areas.size()),
                                 areas.data());
}

}  // namespace road_test
