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
// A neighbourhood (level 4) below the district 990102.
constexpr uint32_t MAPBUILD_CITY_NEIGHBOURHOOD = 99010201;

std::vector<mapbuild_category> mapbuild_demo_city_districts();
std::vector<mapbuild_category> mapbuild_demo_categories();
// The county (level 3) of districts whose rings hold p (even-odd over every
// ring, so holes and their enclaves fall out), or null.
const mapbuild_category* mapbuild_demo_district_at(const std::vector<mapbuild_category>& districts, mapbuild_xy p);
// Bus stations along the avenues and collectors every 750 m, metro stations
// along two lines every 1.5 km, and two closed (missing) stations.
mapbuild_pt_set mapbuild_demo_city_stations();
// Car services at the city's south-east edge: one under the brand category
// itself, one of the brand 2919 and one of the kind grouped with it.
std::vector<mapbuild_poi> mapbuild_demo_city_car_services();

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
// The search city's POIs; with `venues` the venues of kinds 2501 and 2502
// (a second kit leaves them out).
std::vector<mapbuild_poi> mapbuild_demo_search_city_pois(bool venues = true);
// The POI index under district -1 that belongs to no single province: the
// search city's POIs and a few of the demo city's, with ASCII-named ones,
// every POI under the district code -1.
std::vector<mapbuild_poi> mapbuild_demo_general_pois();
constexpr uint32_t MAPBUILD_GENERAL_INDEX = 0xFFFFFFFFu;
constexpr const char* MAPBUILD_GENERAL_INDEX_FILE = "POI-1.BRV";
mapbuild_pt_package mapbuild_demo_search_city_stations();
