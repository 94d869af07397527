#pragma once
// A small province for the keyword search, written by the map builder: ten
// chunks over three districts and four kinds, blocks of 8 records, names
// made of a place and a type word so that typing a keyword refines it; the
// POI patch tables beside it; helpers that run searches and read the hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/mapdb/search/keyword_search.h"
#include "tests/engine/mapdb/search/poi_fixture.h"

namespace kw_test {

constexpr uint32_t k_d1 = 110101, k_d2 = 110102, k_d3 = 110105;
constexpr uint32_t k_food = 1101, k_fuel = 1201, k_hotel = 1504, k_hospital = 1701;

inline const char16_t* place(size_t i) {
    static const char16_t* const places[] = {u"大华", u"人民", u"光明", u"大明", u"新华", u"东风", u"大同", u"和平"};
    return places[i % 8];
}
inline const char16_t* word(uint32_t kind) {
    switch (kind) {
        case k_food:
            return u"饭店";
        case k_fuel:
            return u"加油站";
        case k_hotel:
            return u"大酒店";
        default:
            return u"医院";
    }
}

struct chunk_plan {
    uint32_t district, kind;
    int32_t count;
};
// In file order (district, then kind): 14 blocks of at most 8 records.
inline std::vector<chunk_plan> plan() {
    return {{k_d1, k_food, 16}, {k_d1, k_fuel, 8},   {k_d1, k_hotel, 12},   {k_d1, k_hospital, 8},
            {k_d2, k_food, 8},  {k_d2, k_hotel, 16}, {k_d2, k_hospital, 8}, {k_d3, k_food, 8},
            {k_d3, k_fuel, 8},  {k_d3, k_hotel, 12}};
}

inline mapbuild_poi poi(uint32_t district, uint32_t kind, size_t i) {
    mapbuild_poi p;
    p.kind = kind;
    p.district = district;
    p.at = {poi_test::centre().x + static_cast<int32_t>(i) * 100, poi_test::centre().y + static_cast<int32_t>(kind)};
    p.name = std::u16string(place(i)) + word(kind);
    p.phone = "010-1234";
    return p;
}

inline std::vector<mapbuild_poi> province() {
    std::vector<mapbuild_poi> pois;
    for (const chunk_plan& c : plan())
        for (int32_t i = 0; i < c.count; ++i) pois.push_back(poi(c.district, c.kind, static_cast<size_t>(i)));
    return pois;
}

inline mapbuild_poi_index_options options() {
    mapbuild_poi_index_options o;
    o.block_records = 8;
    return o;
}

// What a test compares of a hit.
struct hit_view {
    uint32_t locator;
    uint32_t district;
    uint32_t kind;
    std::u16string name;
    bool operator==(const hit_view&) const = default;
};
inline void PrintTo(const hit_view& h, std::ostream* os) {
    *os << "{" << std::hex << h.locator << std::dec << " " << h.district << " " << h.kind << " "
        << poi_test::utf8(h.name) << "}";
}

inline std::vector<hit_view> hits() {
    std::vector<hit_view> out;
    const gvm_srch_poi_state* s = poi_test::open_index();
    for (int32_t i = 0; s && i < s->hit_count; ++i) {
        const gvm_srch_hit& h = s->hits[i];
        out.push_back({h.locator, h.district, h.kind, h.name});
    }
    return out;
}

inline int32_t run_search(const std::u16string& keyword, std::vector<uint32_t> areas = {},
                          std::vector<uint32_t> kinds = {}) {
    return gvm_srch_poi_keyword(keyword.c_str(), GVM_SRCH_KEYWORD_WIDE, static_cast<int32_t>(areas.size()),
                                areas.data(), static_cast<int32_t>(kinds.size()), kinds.data());
}

inline gvm_srch_query query(int32_t max_hits, uint8_t chars = 0) {
    gvm_srch_query q;
    q.district = 110100;
    q.max_hits = max_hits;
    q.char_index = chars;
    return q;
}

// The POIs of the model in file order (block, record), each with its hit
// locator, leaving out the chunks a patch replaces.
struct placed {
    const mapbuild_poi* poi;
    uint32_t locator;
};
inline std::vector<placed> file_order(const poi_test::poi_set& set,
                                      const std::vector<std::pair<uint32_t, uint32_t>>& replaced = {}) {
    std::vector<placed> out;
    for (size_t i = 0; i < set.pois.size(); ++i) {
        const mapbuild_poi_place& p = set.index.places[i];
        if (std::find(replaced.begin(), replaced.end(), std::pair{p.district, p.kind}) != replaced.end()) continue;
        out.push_back({&set.pois[i], gvm_srch_locator(GVM_SRCH_SOURCE_INDEX, 0, p.block, p.record)});
    }
    auto key = [](uint32_t l) { return ((l >> 8) & 0xFFFFu) << 8 | l >> 24; };
    std::sort(out.begin(), out.end(),
              [&](const placed& a, const placed& b) { return key(a.locator) < key(b.locator); });
    return out;
}

// The first `max` POIs in file order whose names hold the keyword, inside
// the areas (county codes) and kinds, as hits.
inline std::vector<hit_view> expected(const std::vector<placed>& order, const std::u16string& keyword,
                                      const std::vector<uint32_t>& areas, const std::vector<uint32_t>& kinds,
                                      size_t max) {
    std::vector<hit_view> out;
    for (const placed& p : order) {
        if (out.size() == max) break;
        if (!areas.empty() && std::find(areas.begin(), areas.end(), p.poi->district) == areas.end()) continue;
        if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), p.poi->kind) == kinds.end()) continue;
        if (p.poi->name.find(keyword) == std::u16string::npos) continue;
        out.push_back({p.locator, p.poi->district, p.poi->kind, p.poi->name});
    }
    return out;
}

}  // namespace kw_test
