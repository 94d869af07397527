#pragma once
// How the road geometry sets are laid out for drawing: a layer per run of
// links of one render class (class id 100 x level + render kind, scale band
// mask from the road kinds' table in engine/render/style/road_kinds.h), in
// link order, so road table entry n stays link n; the layers are drawn in
// that order, so a road model lists its lesser roads first to have its
// major roads on top (the demo city lists its downtown streets first).  And the
// display-only road geometry of levels 3, 6 and 7, where no network is
// stored, in draw order.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

// Draw rank of a network kind: lesser roads first, so major roads are drawn
// over the streets they cross.
int32_t mapbuild_road_draw_rank(uint32_t network_kind);

// The road record's flags word: kind (label level), one-way code (line
// style), minor bits, road class, and the hidden value 1 in bits 12-15.
uint32_t mapbuild_road_flags(const mapbuild_road& r);

// Positions 0..n-1 of items ordered stably by the draw rank of their road's
// kind (road gives an item's road index).
std::vector<size_t> mapbuild_draw_order(const std::vector<mapbuild_road>& roads, const std::vector<int32_t>& road_of);

// The geometry layers of the links 1.. of a stored parcel on a level:
// consecutive links of one class share a layer.
std::vector<mapbuild_layer> mapbuild_road_layers(const std::vector<mapbuild_road>& roads,
                                                 const std::vector<mapbuild_net_link>& links, int32_t level,
                                                 const mapbuild_data_set& frame);

// The lesser roads of the network levels 4 and 5: the links of the level
// below (2 and 4) of the next kind below the level's network (collectors,
// avenues), by the level's parcel that holds them.  The perspective view reads these levels from
// 1:15201 on, where the city's streets (level 4) and avenues (level 5)
// still show.
using mapbuild_lesser_links = std::map<uint32_t, std::vector<const mapbuild_net_link*>>;
mapbuild_lesser_links mapbuild_lesser_road_links(const std::vector<mapbuild_road>& roads,
                                                 const mapbuild_road_network& net, int32_t level);
// Their display-only layers in a parcel's road geometry: drawn before the
// parcel's own links (so the links lie on top) and numbered after them, from
// `first` on, their roads last in the record table so road n stays link n.
std::vector<mapbuild_layer> mapbuild_lesser_road_layers(const std::vector<mapbuild_road>& roads,
                                                        const std::vector<const mapbuild_net_link*>& links,
                                                        int32_t level, const mapbuild_data_set& frame, int16_t first);

// What the road geometry sets above level 1 left out to fit their format
// (a dense country's names past the 15-bit text offsets).
struct mapbuild_road_set_fit {
    int64_t names = 0;      // roads shown without their name
    int64_t route_nos = 0;  // roads shown without their route number
    int64_t roads = 0;      // roads not shown at all (display-only sets)
};

// The bytes of a road geometry set above level 1; one that would exceed its
// format leaves out the names of its lesser roads first, rank by rank (the
// layers run from the least rank up), then their route numbers, then (with
// drop_roads, for display-only sets) the lesser roads themselves, until it
// fits.  What was left out is added to fit.  Empty when it cannot fit.
std::vector<uint8_t> mapbuild_fitted_road_set(mapbuild_data_set& set, bool drop_roads, mapbuild_road_set_fit& fit);

// Display-only road geometry on levels 3 (from the level-2 networks), 6 and
// 7 (from level 5): the roads whose band mask reaches those scales, as slot
// 0 of data class 1, fitted to their format (mapbuild_fitted_road_set); -1
// with the error when a set cannot be laid out.
int32_t mapbuild_add_display_roads(const std::vector<mapbuild_road>& roads, const mapbuild_road_network& net,
                                   mapbuild_model* model, std::string* error, mapbuild_road_set_fit* fit = nullptr);
