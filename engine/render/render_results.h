#pragma once
// Result codes the map view's files and pictures share with the shell (the
// junction views' own are in junction/junction_view.h).
#include <cstdint>

enum : int {
    GVM_MD_OK = 0,
    GVM_MD_ABSENT = 205,        // no such file or picture
    GVM_MD_BAD_ARGUMENT = 210,  // a size or value out of range
};
