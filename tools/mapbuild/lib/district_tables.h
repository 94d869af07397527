#pragma once
// The category table ("NAVICODE.BRV") and the district file ("NAVIDIST.BRV"):
// one 124-byte record layout with a code table sorted by code.
//
//   header (52 bytes): record array offset at 4, record count N at 8, record
//     size 124 at 10, code table offset and size at 12 and 16, outside names
//     offset and size at 20 and 24, bounding-box table offset and size at 44
//     and 48 (district file only)
//   code table: N entries {u32 code; u32 position}, ascending by code
//   records: positions 0 (an empty root) to N, in model order
//   outside GBK names, each zero-ended (the record's length counts the zero)
//   district file: bounding boxes (28 bytes: code, min x, min y, max x,
//     max y, block offset, block size), deepest level first so that the
//     first district found at a point is the smallest; then the boundary
//     blocks (u16 0, i16 rings, u32 points, i16 points per ring from byte 8,
//     the closed rings' points from byte 40)
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"

// Largest boundary block the builder writes (the reader's buffer).
constexpr size_t MAPBUILD_BOUNDARY_MAX = 20480;

// Lays the records out; boundaries adds the bounding-box table and the
// boundary blocks.  false with the reason in error.
bool mapbuild_record_table(const std::vector<mapbuild_category>& records, bool boundaries, std::vector<uint8_t>* out,
                           std::string* error);

// The GBK text of a record: the Chinese name and its further forms.
std::string mapbuild_gbk_forms(const mapbuild_category& record);
