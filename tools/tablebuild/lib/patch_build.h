#pragma once
// Writing map patch tables: one table-store table per patch under
// "PATCHES" in the data folder, keyed {u32 parcel id, u32 data kind or class
// code}, with the stored data set (zlib-compressed when that is smaller) and
// its inflated size.
#include <cstdint>
#include <string>
#include <vector>

namespace tablebuild {

struct patch_record {
    uint32_t parcel;
    uint32_t second;            // data kind, 18 for a link number map, or a class split code
    std::vector<uint8_t> data;  // the data set; empty for "absent" or "not split"
};

// The table's name without extension: folder/PATCHES/<name>_<nn><letter>,
// a 16-character data-set name shortened to its first three characters and
// its eighth.
std::string patch_table_path(const std::string& folder, char sep, const std::string& set_name, int number, char letter);

// Creates the "PATCHES" folder when needed and writes the table with the
// records; 0 or a table-store code.
int write_patch_table(const std::string& folder, char sep, const std::string& set_name, int number, char letter,
                      const std::vector<patch_record>& records);

}  // namespace tablebuild
