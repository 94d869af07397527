#pragma once
// Inside the road-network builder: the links of one level across the whole
// network before they are numbered per parcel, and the steps its files share.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/mapbuild/lib/roads/road_network_builder.h"

namespace mapbuild_roads {

// Limits of the record fields the networks are stored in.
constexpr int32_t k_max_links = 32767;        // i16 link numbers, 15-bit upper link numbers
constexpr int32_t k_max_nodes = 32767;        // 15-bit node number in the node word
constexpr int32_t k_max_links_at_node = 31;   // 5-bit link count
constexpr int32_t k_max_bans_at_node = 31;    // 5-bit ban count
constexpr int32_t k_max_connections = 65535;  // 16-bit first connection index
constexpr int32_t k_max_bans = 16383;         // 14-bit first ban index
constexpr int32_t k_max_split_start = 65535;  // u16 start index of a side in the split border table
constexpr uint32_t k_max_length = 0x7FFFF;    // 19-bit length in metres
constexpr int32_t k_max_points = 32767;       // i16 point count

void le16(std::vector<uint8_t>& v, size_t at, uint32_t x);
void le32(std::vector<uint8_t>& v, size_t at, uint32_t x);

double segment_metres(const mapbuild_xy& a, const mapbuild_xy& b);
// Heading from a towards b, counter-clockwise from east, in 2-degree units.
int32_t heading(const mapbuild_xy& a, const mapbuild_xy& b);
// The same in 1/64 degree (0 .. 23039), as the link topology record keeps it.
int32_t heading64(const mapbuild_xy& a, const mapbuild_xy& b);
bool on_cell_edge(int32_t level, const mapbuild_xy& p);
// Where the segment a-b crosses level-1 cell edges (strictly between its
// ends), in order along it: the fraction of the way and the point, rounded
// as the links are cut there.
std::vector<std::pair<double, mapbuild_xy>> cell_edge_points(const mapbuild_xy& a, const mapbuild_xy& b);
// Whether one of those points is a cell's corner, where no border node can
// stand (a border node lies on one side of its parcel).
bool crosses_cell_corner(const mapbuild_xy& a, const mapbuild_xy& b);
// The side of the parcel's border that p lies on (0 north, 1 east, 2 south,
// 3 west); -1 off the border, -2 on a corner.
int32_t border_side(uint32_t parcel, const mapbuild_xy& p);

// A link of one level before it is numbered in its parcel.
struct glink {
    int32_t road = 0;
    std::vector<mapbuild_xy> points;
    uint32_t length_m = 0;
    int32_t heading_start = 0, heading_end = 0;      // 2-degree units
    int32_t heading64_start = 0, heading64_end = 0;  // 1/64 degree
    uint32_t cell = 0;                               // the cell of its level that holds it
    uint32_t parcel = 0;                             // where it is stored (a combined level-2 parcel for level 1 there)
    int32_t number = 0;                              // its number in that parcel
    int32_t up = -1;                                 // the containing link one level up
    std::vector<int32_t> parts;                      // the links of the level below
    std::vector<uint8_t> flips;                      // per part: 1 when the chain takes it against its digitisation
    const mapbuild_xy& first() const { return points.front(); }
    const mapbuild_xy& last() const { return points.back(); }
};

// Chains the links of the level below that may climb into links of level.
// A chain ends at a cell edge of the level, where not exactly two links of
// the level below meet, where the road or its one-way code changes, and
// before it would close on itself (road_network_chains.cpp).
void chain_links(const std::vector<mapbuild_road>& roads, std::vector<glink>& lower, const std::vector<bool>& climbs,
                 int32_t level, std::vector<glink>& upper);

// The links of levels 1, 2, 4 and 5.
struct levels {
    std::vector<glink> l1, l2, l4, l5;
};

// Chains the level-1 links into levels 2, 4 and 5 and lays out the stored
// parcels of net; the error, empty when built.
std::string build_levels(const std::vector<mapbuild_road>& roads, const mapbuild_road_options& options, levels& lv,
                         mapbuild_road_network& net);

}  // namespace mapbuild_roads
