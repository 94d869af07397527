#pragma once
// The junction pictures of a data kit as PNG files: for every junction
// picture (junction and key) of the kit's map, by day and by night, from
// the 800 x 480 and the 480 x 272 image sets, the background with the arrow
// laid over it (the arrow's key colour left out); photographs go through
// the program's JPEG decoder.
#include <cstdint>
#include <string>

// Writes SET_PARCEL_NODE_KEY_(day|night).png into out and one line per
// junction picture into *log (parcel, node, keys, record, name, load
// times).  0, or -1 with the reason in *error.
int32_t maprender_junction_pictures(const std::string& kit, const std::string& out, std::string* log,
                                    std::string* error);
