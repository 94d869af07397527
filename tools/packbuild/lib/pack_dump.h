#pragma once
// --dump: loads a skin of a pack through the navigator's own loader (a
// headless platform rooted at the kit folder, the display of the pack's
// resolution folder) and writes every image of the skin value record and
// the skin image tables as PNG files.
#include <cstddef>
#include <string>

namespace packbuild {

struct dump_result {
    int load = -1;           // gvm_hmi_load_skin's result
    size_t cache_bytes = 0;  // bytes of the layout bitmap cache in use
    int images = 0;          // images of the record written
    bool from_cache_file = false;
};

// `pack_path` is a host path ".../RES_<w>x<h>_H/BrenvoraNaviMain.dll".
bool dump_pack(const std::string& pack_path, int skin, int kind, const std::string& out, dump_result* result,
               std::string* error);

}  // namespace packbuild
