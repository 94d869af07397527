#pragma once
// From a manifest to a pack: every declared image drawn (or read from its
// PNG) at its size for the resolution class, stamped with its name, for
// each skin id and orientation kind; values copied; the pack picture and
// the two icon strips.  Also the demo packs of every resolution folder.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/packbuild/lib/manifest.h"
#include "tools/packbuild/lib/pack_writer.h"

namespace packbuild {

struct build_options {
    int resolution_class = 5;
    std::vector<uint32_t> skin_ids = {0, 1, 2, 3};
    std::vector<uint32_t> kinds = {GVM_SKIN_KIND_LANDSCAPE, GVM_SKIN_KIND_PORTRAIT};
    std::string source_folder;  // where png= names are found
    bool fixture = false;       // the skin images in their fixture colours (art.h)
};

bool build_pack(const std::vector<manifest_entry>& manifest, const build_options& o, pack* out, std::string* error);

// The image a manifest entry declares for image k of its run (k = 0 for a
// picture), as the pack holds it (with `fixture`, a skin image in its
// fixture colour); false with the reason.
bool build_image(const manifest_entry& e, int k, int resolution_class, uint32_t skin_id, uint32_t kind,
                 const std::string& source_folder, image* out, std::string* error, bool fixture = false);

// The resolution class whose packs go into a resolution folder ("RES_800x480_H"
// serves 800x480 and 480x800), and the folders of the kit.
struct resolution_folder {
    std::string name;
    int resolution_class;
};
std::vector<resolution_folder> resolution_folders();

// Writes BrenvoraNaviMain.dll (and GuiBitmap.dll of skins 0..3, landscape,
// when `with_cache`) from the demo manifest into every resolution folder
// under `out`, or only into the folders `only` names when it names any; one
// line per file in `written`.  With `fixture` the skin images are in their
// fixture colours.
bool write_demo_packs(const std::string& out, bool with_cache, std::vector<std::string>* written, std::string* error,
                      const std::vector<std::string>& only = {}, bool fixture = false);

}  // namespace packbuild
