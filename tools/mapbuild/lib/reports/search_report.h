#pragma once
// What `navi-mapbuild --search` prints: the keywords searched one after
// another in the POI index of the province under a point, as a user types
// them: for each the refinement mode, the hit count, the complete flag, the
// name blocks read and the first hits.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// keywords: UTF-8, terms separated by spaces (each term must be in the
// name).  scan: search the name blocks without the character index, so that
// both paths can be compared.  0, or an error code of the map database (then
// printed).
int32_t mapbuild_search_report(const std::string& folder, int32_t x, int32_t y,
                               const std::vector<std::string>& keywords, bool scan, std::ostream& out);
