#pragma once
// Which roads climb to the upper levels of a road model whose kinds come from
// its road classes alone (as a road list's do).  Real road data does not
// keep its main roads in one piece: a secondary road ends at a tertiary one
// that leads to the next secondary road, and a level built from the classes
// falls apart into islands a route cannot pass between.  The climb makes
// each level hold the roads that long best routes use and joins its pieces
// wherever the level below joins them:
//
// 1. Level 2 takes every road on which a best route (the planner's default
//    cost) from a sampled junction runs at least `reach` weighted metres from
//    both of its ends, so a route that has left its start's neighbourhood
//    finds the level-2 network under it.
// 2. Between the nodes of the level-2 network, the best routes of up to
//    `around`: the roads they take off level 2 climb.  The planner
//    lifts a route's end that lies on a level-2 road onto level 2 and
//    searches level 2 alone from there, so level 2 must know the best way
//    from each of its nodes to the level-2 nodes around it.
// 3. On each of levels 2, 4 and 5, the pieces of the level inside one
//    connected piece of the level below are joined to its largest piece by
//    the best route from it and the best route back to it on the level
//    below; the roads of those routes climb.
//
// A road climbs by taking the highest kind of the level (3, 1 or 0) when
// its own kind is lower down; its class, and so its cost, stays.
#include <cstdint>
#include <vector>

#include "tools/mapbuild/lib/roads/road_network_builder.h"

struct mapbuild_climb_options {
    // Weighted metres a route runs beyond a road at both of its ends before
    // the road climbs to level 2; 0 leaves steps 1 and 2 out.
    uint32_t reach = 3000;
    // Junctions the best routes of step 1 start from, spread over the model.
    int32_t sources = 256;
    // Weighted metres of the best routes between level-2 nodes in step 2.
    uint32_t around = 1500;
};

struct mapbuild_climb_result {
    int32_t by_reach = 0;            // roads raised to level 2 by step 1
    int32_t around_level2 = 0;       // roads raised to level 2 by step 2
    int32_t joining[3] = {0, 0, 0};  // roads raised by step 3 on levels 2, 4 and 5
    int32_t pieces_before[3] = {0, 0, 0};
    int32_t pieces_after[3] = {0, 0, 0};
};

// Raises the kinds of the roads in place.
mapbuild_climb_result mapbuild_climb_roads(std::vector<mapbuild_road>& roads, const mapbuild_climb_options& options);
