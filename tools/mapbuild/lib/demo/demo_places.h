#pragma once
// The demo city's places: its province, the city and seven districts that
// tile the 16 x 16 km city (one concave, one an enclave in a hole of
// another), the POI category tree with the kinds the search screens use,
// and the bus and metro stations of the city's point-data package.  Names
// are made of fixed parts, each with its initials and pinyin.
#include <cstdint>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/poi_index_builder.h"
#include "tools/mapbuild/lib/point_data_builder.h"

constexpr uint32_t MAPBUILD_CITY_PROVINCE = 990000;
constexpr uint32_t MAPBUILD_CITY_CODE = 990100;

std::vector<mapbuild_category> mapbuild_demo_city_districts();
std::vector<mapbuild_category> mapbuild_demo_categories();
// The county (level 3) of districts whose rings hold p (even-odd over every
// ring, so holes and their enclaves fall out), or null.
const mapbuild_category* mapbuild_demo_district_at(const std::vector<mapbuild_category>& districts, mapbuild_xy p);
// Bus stations along the avenues and collectors every 750 m, metro stations
// along two lines every 1.5 km, and two closed (missing) stations.
mapbuild_pt_set mapbuild_demo_city_stations();

// The search city: a small province-level city east of the demo city with
// two districts, its POI index (a few POIs the search tests type, kind 2407
// among them, and enough convenience stores for a full result list) and
// the point-data package of its stations.
constexpr uint32_t MAPBUILD_SEARCH_CITY = 30000;
constexpr uint32_t MAPBUILD_SEARCH_CITY_EAST = 30101;
constexpr uint32_t MAPBUILD_SEARCH_CITY_WEST = 30102;
constexpr double MAPBUILD_SEARCH_CITY_EAST_KM = 30;  // its west edge, km east of the demo city's centre
constexpr int MAPBUILD_SEARCH_CITY_STORES = 210;
std::vector<mapbuild_category> mapbuild_demo_search_city_districts();
std::vector<mapbuild_poi> mapbuild_demo_search_city_pois();
mapbuild_pt_package mapbuild_demo_search_city_stations();
