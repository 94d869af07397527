#pragma once
// The demo city's background (data class 0): areas, lines, class-49 lines
// and name features, laid out in kilometres around the city's centre and
// stored on the parcel levels 2 to 7 (level-1 requests resolve to level 2),
// cut at each parcel's edges, thinned and simplified per level.
//
// Classes, as the built-in styles draw them:
//   areas  1 open ground, 2 built-up block, 3 park, 4 green, 5 reservoir,
//          6 sports ground, 7 campus, 8 lake, 9 river, 10 beach (pattern),
//          11 forest (pattern), 12 farmland (pattern)
//   lines  1 canal, 2 railway (style 20), 4 footpath, 5 district boundary
//          (style 1); class 49: tram and metro lines, their style class (2
//          or 3) as the extra value
//   names  71 districts, 72 neighbourhoods and buildings, 0 landmarks,
//          73 streets' quarters (no point class: point symbol 2)
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"

struct mapbuild_background_feature {
    uint16_t kind;                    // 1 area, 2 line, 4 name
    uint32_t cls;                     // class id (49: styled per element)
    int32_t extra;                    // class 49: the style class; -1 none
    uint16_t bands;                   // names: scale band mask
    int32_t top_level;                // stored on levels 2 .. top_level
    std::vector<mapbuild_xy> points;  // map units; areas closed
    std::u16string name;
    int32_t bottom_level = 2;  // and from this level on
};

// The features in map units (deterministic).
std::vector<mapbuild_background_feature> mapbuild_demo_background();

// Adds the features to class 0 of the model: per level and parcel one data
// set of each block type (areas and lines; names), replacing what the
// model held there.  0, or -1 with the reason in error.
int32_t mapbuild_add_background(const std::vector<mapbuild_background_feature>& features, mapbuild_model* model,
                                std::string* error);
