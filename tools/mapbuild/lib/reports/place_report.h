#pragma once
// What `navi-mapbuild --where` and `--districts` print: the district under a
// point with its parents, the point's position code both ways and the
// nearest stations of the city's point-data package; and listings of
// districts or categories.
#include <cstdint>
#include <ostream>
#include <string>

// 0, or an error code of the map database (then printed).
int32_t mapbuild_where_report(const std::string& folder, int32_t x, int32_t y, std::ostream& out);

// code: a district code, or -1 (provinces with data), -2 (all), -3 (without
// children); "C" before it lists categories (C-1 the top level, C-2 all,
// C-3 those without children, C and a code its children).  keyword: ASCII
// matches the GBK name and its forms, other text the UTF-16 name, and "^"
// before letters matches initial letters (ranked).  0, or the listing's
// result (then printed).
int32_t mapbuild_districts_report(const std::string& folder, const std::string& code, const std::string& keyword,
                                  std::ostream& out);
