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

// How a road of each network kind (0..15) is drawn: its render kind (class
// code modulo 100, 51..66; the road layer's scale rules read it) and the
// scale band mask of its geometry layer (bit 0x0002 up to 1:2500 ... 0x8000
// above 1:50000000).  The map builder gives every road geometry layer the
// class 100 x level + render kind; the style tables carry a record for each
// render kind.  Kind 3 (the downtown street grid) climbs to level 2 and
// shows at 1:20000; kind 4 streets stay on level 1 and show from 1:10000.
struct gvm_road_render_kind {
    uint8_t kind;
    uint16_t band_mask;
};
constexpr std::array<gvm_road_render_kind, GVM_ROAD_KINDS> GVM_ROAD_RENDER_KINDS = {{
    {66, 0xFFFE},  // 0 expressway: every scale
    {60, 0x0FFE},  // 1 arterial: up to 1:5000000
    {63, 0x01FE},  // 2 collector: up to 1:500000
    {58, 0x003E},  // 3 street of the downtown grid: up to 1:50000
    {57, 0x001E},  // 4 local street: up to 1:20000
    {55, 0x000E},  // 5 alley: up to 1:10000
    {56, 0x000E},  // 6 lane
    {61, 0x000E},  // 7 service road
    {59, 0x00FE},  // 8
    {65, 0x07FE},  // 9
    {62, 0x000E},  // 10
    {64, 0x00FE},  // 11
    {51, 0x003E},  // 12
    {52, 0x003E},  // 13
    {53, 0x001E},  // 14
    {54, 0x001E},  // 15
}};

// Class id of a road geometry layer on a map level.
constexpr uint32_t gvm_road_layer_class(int32_t level, uint32_t network_kind) {
    return static_cast<uint32_t>(level) * 100 + GVM_ROAD_RENDER_KINDS[network_kind & 15].kind;
}
