#pragma once
// The resource pack and the bitmap cache file as the builder writes them
// (layouts in hmi/toolkit/packs/pack_format.h): an in-memory pack of layout
// bitmaps and values, written byte-exact, optionally damaged on purpose for
// the tests of the loader.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hmi/toolkit/packs/pack_format.h"

namespace packbuild {

struct image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width x height x 3: the layout bitmap
};

// One skin entry: its images and values by record offset (8..25384).
struct skin {
    uint32_t kind = GVM_SKIN_KIND_LANDSCAPE;
    uint32_t id = 0;
    std::map<int, image> images;
    std::map<int, std::vector<uint8_t>> values;  // little-endian bytes at the offset
};

struct icon_strip {
    int icon_width = 0, icon_height = 0;
    std::vector<image> icons;  // GVM_STRIP_ICONS of them, or none
};

struct pack {
    image picture;  // no picture table when empty
    std::array<icon_strip, 2> strips;
    std::vector<skin> skins;  // in the order of the skin table
    uint32_t image_flag = GVM_PACK_ZLIB;
    uint32_t picture_flag = GVM_PACK_ZLIB;
};

// Faults written on purpose, for the loader's tests.
enum class damage {
    none,
    bad_tag,             // format tag 200709012
    bad_image_flag,      // header +120 = 2
    bad_picture_flag,    // header +104 = 2
    bad_picture_length,  // the picture's record length 0
    long_picture,        // the picture's record length one past width x height x 3
    strips_over_room,    // picture and strips together one byte past their room
    short_strip,         // strip 1 three bytes short of its 133 icons
    bad_record,          // the record of the image at `damage_at` of every skin: length 0
    long_record,         // its length one past width x height x 3
    skin_table_outside,  // the skin table's count past the end of the file
};

struct write_options {
    damage fault = damage::none;
    int damage_at = 0;
    int compression_level = 9;
};

// The pack file's bytes; false with the reason.
bool write_pack(const pack& p, const write_options& o, std::vector<uint8_t>* out, std::string* error);

// The bitmap cache file for these skin ids (up to 4; each takes the last
// skin of the pack with that id and kind): the pre-unpacked images as the
// loader lays them out.
struct cache_entry {
    uint32_t id;
    uint32_t kind;
};
bool write_cache_file(const pack& p, const std::vector<cache_entry>& entries, std::vector<uint8_t>* out,
                      std::string* error);

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// Little-endian fields.
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v);
void put_i16(std::vector<uint8_t>& b, size_t at, int v);
uint32_t get_u32(const std::vector<uint8_t>& b, size_t at);

}  // namespace packbuild
