#pragma once
// The image index of a map data set (the sub-file of entry 3 of the
// sub-file table) and the image set files "NAVIIMG%02d.BRV", written with
// the builder's own byte writer.
//
// Index layout as written: 64 bytes of tag, the ten header words at 64, the
// size table, the display-mode key table, the picture area (20-byte picture
// index records from record 0, then their key-picture and arrow-variant
// lists, offsets relative to the area) and the name area (24-byte name
// entries from entry 0, then their UTF-16 texts, offsets relative to the
// area).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The file name the builder gives the image index.
constexpr const char* MAPBUILD_IMAGE_INDEX_NAME = "NAVIPICT.BRV";

struct mapbuild_image_size {
    uint32_t set_id;
    uint32_t width;
    uint32_t height;
};

struct mapbuild_key_picture {
    uint32_t picture_id;
    uint32_t key;
};

struct mapbuild_arrow_variant {
    uint8_t code = 0;
    uint8_t bits = 0;  // bits 8-15 of the entry's first word
    uint16_t value = 0;
    uint32_t name_id = 0;
    std::vector<mapbuild_key_picture> arrows;  // one per display-mode key
};

struct mapbuild_picture_record {
    uint32_t picture_number = 0;  // record 0: the default variant value
    uint8_t link_flag = 0;
    std::vector<mapbuild_key_picture> backgrounds;  // one per display-mode key
    std::vector<mapbuild_arrow_variant> variants;
    uint32_t linked = 0;
    // Stored counts when not -1 (fixtures that claim more than they list).
    int32_t key_picture_count = -1;
    int32_t variant_count = -1;
};

struct mapbuild_picture_name {
    std::u16string text;  // empty: no text (offset 0)
    uint16_t aux = 0;
};

struct mapbuild_image_index {
    std::array<uint32_t, 4> kept{};  // header words 0, 1, 7 and 9
    std::vector<mapbuild_image_size> sizes;
    std::vector<uint32_t> keys;  // key values; their low byte is the display mode
    // Record 0 carries the default variant value in its picture number; an
    // empty list writes no picture area (offset 0).
    std::vector<mapbuild_picture_record> records;
    std::vector<mapbuild_picture_name> names;  // entry 0 is not used
    int32_t key_count = -1;                    // stored key count when not -1
};

// Where the writer put the index's parts (absolute offsets in the file).
struct mapbuild_image_index_layout {
    uint32_t size_table = 0;
    uint32_t key_table = 0;
    uint32_t picture_area = 0;
    uint32_t name_area = 0;
    std::vector<uint32_t> background_lists;  // per record, relative to the picture area
    std::vector<uint32_t> variant_lists;     // per record, relative to the picture area
    std::vector<uint32_t> name_texts;        // per name entry, relative to the name area (0 none)
};

std::vector<uint8_t> mapbuild_image_index_bytes(const mapbuild_image_index& index,
                                                mapbuild_image_index_layout* layout = nullptr);

// One picture of an image set.  Storage 0 stores `data` zlib-compressed;
// any other storage byte stores it as it is, scrambled with the set's key
// when that is not 0.
struct mapbuild_picture {
    int16_t width = 0;
    int16_t height = 0;
    uint32_t key_colour = 0;
    uint8_t storage = 0;
    std::vector<uint8_t> data;
    int16_t aux1 = 0;
    int16_t aux2 = 0;
};

// An image set file: record 0 (the picture count at 0, the scramble key at
// 16), then record i for pictures[i - 1], then the data of each in order.
std::vector<uint8_t> mapbuild_image_set_bytes(const std::vector<mapbuild_picture>& pictures, uint32_t scramble_key);
// The builder's scrambling of stored picture data (map_keys.h).
void mapbuild_scramble_picture(std::vector<uint8_t>& data, uint32_t key);
// "NAVIIMG%02d.BRV" or "NAVIIMG%02dS.BRV".
std::string mapbuild_image_set_name(uint32_t set_id, bool alternate);
