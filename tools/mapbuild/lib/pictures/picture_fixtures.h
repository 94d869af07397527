#pragma once
// Small data sets with junction pictures for the tests and the fuzzer: one
// parcel's junction picture table, an image index and an image set whose
// pictures are patterns of their id.
//
// Junctions of the table (node numbers):
//   1  record 1 (link flag 0, linked 5): keys 101 (ahead, named entry),
//      102 (exit, no name of its own: the variant's name entry; variant
//      bits 14-15 = 1 and value 0) and 103 (a code no variant has)
//   2  17 picture entries, keys 201 to 217
//   3  record 2 (link flag 1, linked 3) whose day background is missing:
//      resolved from record 3 on the main set
//   4  record 4 whose day arrow is missing (the arrow falls back)
//   5  no pictures
//   6  record 6 (link flag 1, linked 7): record 7 misses a background
// Records 5 and 7 are what the alternate set resolves to.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/pictures/image_index_builder.h"
#include "tools/mapbuild/lib/pictures/junction_tables.h"

struct mapbuild_picture_fixture {
    uint32_t parcel = 0;
    mapbuild_image_index index;
    mapbuild_image_index_layout layout;
    std::vector<mapbuild_picture_junction> junctions;
    std::vector<mapbuild_picture> pictures;  // picture id = index + 1
    uint32_t scramble_key = 0x3Cu;
    mapbuild_model model;  // the demo model with all of it; set 1 is 800 x 480
};

// The fixture; `alternate` writes the image set only as "NAVIIMG01S.BRV".
mapbuild_picture_fixture mapbuild_make_picture_fixture(bool alternate = false);
// Rebuilds the model's index, table and set from the fixture's parts (after
// a test changed them).
void mapbuild_refresh_picture_fixture(mapbuild_picture_fixture& f, bool alternate = false);

// A junction photograph stored as JPEG (storage 1), width x height: a sky
// over a grey road by `seed`, followed by comment segments (which decoders
// pass over) up to `bytes` in all: exactly `bytes` when that is at least 4
// more than the encoding, else the encoding alone.  Empty data when it
// cannot be encoded.  For the photographs of 512000 bytes and more that the
// program must never hand to its decoder.
mapbuild_picture mapbuild_sized_photo(int16_t width, int16_t height, size_t bytes, uint32_t seed = 0);
