#pragma once
// External navigation commands for a data set, as a sending program writes
// them: "(TNC,002,MODE,<destination>,,0N,<via 1>,,<via 2>,,00,,,H)" with
// each position coded for the set in the folder (its map file's header and
// the program's caller value), and the request file "dest.brv" holding one.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"

// The command to a destination with up to two via points: 0, or -1 with
// the reason (no map file, more than two via points, a mode outside -1 .. 4).
int32_t mapbuild_nav_command(const std::string& folder, int32_t mode, mapbuild_xy destination,
                             const std::vector<mapbuild_xy>& vias, std::string* command, std::string* error);
// "dest.brv": the u32 length, then the command text.
std::vector<uint8_t> mapbuild_dest_file(const std::string& command);
