#pragma once
// What `navi-mapbuild --poi` prints: the POI index of the province under a
// point (chunks, blocks, character index, patch tables), then name,
// telephone, address and extra texts of its first POIs as the index and the
// map's POI layer give them, and of the first patched POIs.
#include <cstdint>
#include <ostream>
#include <string>

// 0, or an error code of the map database (then printed).
int32_t mapbuild_poi_report(const std::string& folder, int32_t x, int32_t y, std::ostream& out);
