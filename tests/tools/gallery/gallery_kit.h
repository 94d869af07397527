#pragma once
// Small kits for the gallery's page tests: packs of the demo manifest's
// list images only (the whole demo pack takes long to build under the
// sanitizers), skins 0 and 1 of the kinds asked, per resolution folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hmi/toolkit/packs/pack_format.h"
#include "tools/packbuild/lib/manifest.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/packbuild/lib/pack_writer.h"

namespace gallery_test {

// folders: {resolution folder, resolution class}.
inline void write_list_packs(const std::filesystem::path& kit, const std::vector<std::pair<std::string, int>>& folders,
                             const std::vector<uint32_t>& kinds = {GVM_SKIN_KIND_LANDSCAPE}) {
    static const std::set<int> k_groups = {12624, 8464, 12688, 13448, 8528, 9168, 6192, 5448, 8960};
    std::vector<packbuild::manifest_entry> all, keep;
    std::string error;
    ASSERT_TRUE(packbuild::parse_manifest(packbuild::demo_manifest(), &all, &error)) << error;
    for (const packbuild::manifest_entry& e : all)
        if (e.what == packbuild::entry_kind::image && k_groups.count(e.at)) keep.push_back(e);
    ASSERT_EQ(keep.size(), k_groups.size());
    for (const auto& [folder, cls] : folders) {
        packbuild::build_options bo;
        bo.resolution_class = cls;
        bo.skin_ids = {0, 1};
        bo.kinds = kinds;
        packbuild::pack p;
        ASSERT_TRUE(packbuild::build_pack(keep, bo, &p, &error)) << error;
        std::vector<uint8_t> bytes;
        packbuild::write_options wo;
        wo.compression_level = 1;
        ASSERT_TRUE(packbuild::write_pack(p, wo, &bytes, &error)) << error;
        std::filesystem::create_directories(kit / folder);
        ASSERT_TRUE(packbuild::write_file((kit / folder / GVM_PACK_FILE_NAME).string(), bytes, &error)) << error;
    }
}

}  // namespace gallery_test
