#pragma once
// Road kinds as the map data and the styles see them.  A road's kind is the
// low four bits of its attribute word; its render class code is hundreds x
// 100 + 51 + kind, the hundreds digit chosen by the scale group.  The map
// builder (tools/mapbuild) gives its road classes the kinds below, and the
// style-file builder (tools/stylebuild) names the classes with these names.
#include <array>
#include <cstdint>

constexpr int GVM_ROAD_KINDS = 16;
constexpr uint32_t GVM_ROAD_KIND_BASE = 51;  // class code of kind 0 under hundreds 0

constexpr uint32_t gvm_road_kind_class(uint32_t hundreds, uint32_t kind) {
    return hundreds * 100 + GVM_ROAD_KIND_BASE + kind;
}

// Names of kinds 0..15 (classes x51..x66).
constexpr std::array<const char*, GVM_ROAD_KINDS> GVM_ROAD_KIND_NAMES = {
    "expressway", "arterial", "collector", "secondary", "street", "minor",   "lane",    "service",
    "track",      "trunk",    "path",      "walkway",   "ramp",   "parkway", "highway", "motorway"};

// The map builder's road classes 0..3 (expressway, arterial, collector,
// local street) as road kinds: kinds below 4, 2 and 1 climb to the road
// network's levels 2, 4 and 5.
constexpr std::array<uint8_t, 4> GVM_ROAD_KIND_OF_CLASS = {0, 1, 2, 4};
