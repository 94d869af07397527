#pragma once
// The manifest of a pack: per record offset of the skin value record an
// image (its size per resolution class, its source a PNG file or a named
// generator) or a value, plus the pack picture and the two icon strips.
//
// One line per entry, fields key=value separated by blanks, '#' to the end
// of a line a comment:
//
//   image   at=OFFSET [count=N] (gen=NAME | png=FILE) size=SIZES
//           [names=A:B:STEP | names=X,Y,..] [order=text] [other=params..]
//   value   at=OFFSET (u32=V | i16=V)
//   picture (gen=NAME | png=FILE) size=SIZES
//   strip   n=1|2 (gen=NAME | png=FILE) size=SIZES
//
// SIZES: CLASS:WxH items separated by commas; CLASS a resolution class
// (1, 2, 3, 4, 5, 6, 7, 8, 11), '*' for every class not listed, a 'p' after
// the class ("5p") for its portrait skins.  A run of count images lies 8
// bytes apart from at; its names (the record offsets in decimal when not
// given) are handed to the generator and stamped into the pixels, and
// order=text stores the images in the text order of their names.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace packbuild {

struct manifest_size {
    int resolution_class = -1;  // -1 every class
    bool portrait = false;
    int width = 0, height = 0;
};

enum class entry_kind { image, value, picture, strip };

struct manifest_entry {
    entry_kind what = entry_kind::image;
    int line = 0;
    int at = 0;
    int count = 1;
    int strip = 0;
    std::string generator;
    std::string png;
    std::map<std::string, std::string> params;  // everything else, for the generator
    std::vector<std::string> names;             // one per image of the run, in stored order
    std::vector<manifest_size> sizes;
    int value_bytes = 0;  // 2 or 4
    int64_t value = 0;
};

bool parse_manifest(const std::string& text, std::vector<manifest_entry>* out, std::string* error);
// The entry's size on a resolution class for landscape (kind 1) or portrait
// (kind 2) skins; false when the manifest gives none.
bool size_for(const manifest_entry& e, int resolution_class, uint32_t kind, int* width, int* height);
// The manifest the demo kit is built from (lib/demo_manifest.cpp).
const std::string& demo_manifest();

}  // namespace packbuild
