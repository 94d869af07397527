// Patch tables for the map data builder and the tests.
#include "tools/tablebuild/lib/patch_build.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>

#include "engine/mapdb/tables/table_store.h"
#include "tools/tablebuild/lib/table_build.h"

namespace tablebuild {

std::string patch_table_path(const std::string& folder, char sep, const std::string& set_name, int number,
                             char letter) {
    std::string name = set_name.size() == 16 ? set_name.substr(0, 3) + set_name[7] : set_name;
    char tail[8];
    std::snprintf(tail, sizeof tail, "_%02d%c", number % 100, letter);
    return folder + sep + "PATCHES" + sep + name + tail;
}

int write_patch_table(const std::string& folder, char sep, const std::string& set_name, int number, char letter,
                      const std::vector<patch_record>& records) {
    std::error_code ec;
    std::filesystem::create_directories(folder + sep + "PATCHES", ec);
    std::string path = patch_table_path(folder, sep, set_name, number, letter);
    layout lay;
    lay.fields = {{3}, {5}, {0}};  // key {parcel, kind}, stored data set, inflated size
    lay.key_field = 0;
    if (int rc = create_table(path, lay)) return rc;
    writer w;
    if (int rc = w.open(path)) return rc;
    for (const auto& r : records) {
        if (int rc = w.insert(key_words(r.parcel, r.second))) return rc;
        std::vector<uint8_t> stored = r.data;
        uLongf packed = compressBound(uLong(r.data.size()));
        std::vector<uint8_t> z(packed);
        // Stored plain unless compression makes it strictly smaller: equal
        // sizes are what tells a reader the data is plain.
        if (!r.data.empty() && compress2(z.data(), &packed, r.data.data(), uLong(r.data.size()), 9) == Z_OK &&
            packed < r.data.size())
            stored.assign(z.begin(), z.begin() + long(packed));
        if (int rc = w.put(1, stored)) return rc;
        if (int rc = w.put_u32(2, uint32_t(r.data.size()))) return rc;
    }
    return w.close();
}

}  // namespace tablebuild
