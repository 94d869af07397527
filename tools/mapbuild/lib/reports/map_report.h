#pragma once
// Inspection of a map data set through the engine's own reader: header,
// sub-files, level directories, the parcel index, and every stored block
// read back, descrambled and inflated.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"

using mapbuild_block_fn = std::function<void(const mapbuild_block_place&, const std::vector<uint8_t>&)>;

// Prints the set in folder to out and hands every block read back to
// on_block (may be empty).  0, the open's error code, or the first error of
// a block read.
int32_t mapbuild_inspect(const std::string& folder, std::ostream& out, const mapbuild_block_fn& on_block);
