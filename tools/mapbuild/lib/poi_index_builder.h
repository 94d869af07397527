#pragma once
// The POI index of a province ("POI%02d.BRV" in "POI_DATA") and the POI
// patch tables (classes B, D, F under "PATCHES"), written from a model of
// POIs with the builder's own byte writer.  The map's POI layers are
// written from the same model (mapbuild_poi_element).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/mapdb/search/poi_index_state.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/mapbuild/lib/map_builder.h"

struct mapbuild_poi {
    uint32_t kind = 0;
    mapbuild_xy at{};
    uint32_t district = 0;
    std::u16string name;     // at most 126 characters
    std::string phone;       // ASCII, at most 254 bytes; empty: none
    std::u16string address;  // empty: none
    std::u16string extra1;   // empty: none
    std::u16string extra2;
    bool has_item = false;  // a 4-byte value after the address
    uint32_t item = 0;
};

struct mapbuild_poi_index_options {
    std::u16string title = u"POI";
    int32_t scramble_mode = 0;
    bool char_index = true;
    int32_t block_records = GVM_SRCH_BLOCK_RECORDS_MAX;  // fewer makes smaller blocks
    int32_t part_size = GVM_SRCH_BLOCK_PART_SIZE;        // bytes; grows when blocks would run out
    // Groups plus postings one character's lists may hold (the group
    // capacity is kept whole): the default fits four lists into a 4 MB
    // map-data buffer; tests make it small to have frequent characters.
    int32_t list_room = 30000;
};

// Where a POI of the model went: its chunk's keys, block and record index.
struct mapbuild_poi_place {
    uint32_t district;
    uint32_t kind;
    uint16_t block;
    uint8_t record;
};

struct mapbuild_poi_index {
    std::vector<uint8_t> bytes;
    std::vector<mapbuild_poi_place> places;  // one per model POI, in model order
    int32_t chunks = 0;
    int32_t blocks = 0;
    int32_t part_size = 0;  // the part size the blocks were cut to
    int32_t group_capacity = 0;
    int32_t posting_capacity = 0;
};

// "POI" + the province (district code / 10000) in two digits + ".BRV".
std::string mapbuild_poi_file_name(uint32_t district);

// Lays out the index of the POIs (one province): chunks by district and
// kind in ascending order, blocks of at most block_records POIs (fewer when
// a block's unpacked names, details or extras would pass part_size, which
// doubles up to GVM_SRCH_BLOCK_PART_MAX while the blocks would outnumber
// 16-bit block numbers or a chunk's 16-bit block count), blocks compressed
// and scrambled, the chunk buffer's size terms, and the character index when
// asked.  0, or -1 with the reason in *error.
int32_t mapbuild_poi_index_bytes(const std::vector<mapbuild_poi>& pois, const mapbuild_poi_index_options& options,
                                 mapbuild_poi_index* out, std::string* error);

// The three parts of one block of POIs (all in the same chunk), numbered
// `block`: name records, POI records with their detail texts, extra texts.
struct mapbuild_poi_block {
    std::vector<uint8_t> names;
    std::vector<uint8_t> details;
    std::vector<uint8_t> extras;
};
mapbuild_poi_block mapbuild_poi_block_bytes(const std::vector<const mapbuild_poi*>& pois, uint32_t block);

// One record of a POI patch table: the POIs of {district, kind, block}.
// Block 0 marks the chunk {district, kind} as replaced by the table.
struct mapbuild_poi_patch {
    uint32_t district;
    uint32_t kind;
    uint32_t block;
    std::vector<mapbuild_poi> pois;
};
// Writes PATCHES/<set>_<nn><letter> (letter B, D or F); fields stored
// packed when `pack`, else plain.  0 or a table-store code.
int32_t mapbuild_write_poi_patch(const std::string& folder, char sep, const std::string& set_name, int32_t number,
                                 char letter, const std::vector<mapbuild_poi_patch>& records, bool pack);

// The map's POI element of a model POI (layer kind 11).
mapbuild_element mapbuild_poi_element(const mapbuild_poi& poi);

// The scale band of a POI kind's layer, which tells the renderer down to
// which scale the names of every-category display show: landmarks to
// 1:20000, everyday places to 1:10000, the rest to 1:5000.
int16_t mapbuild_poi_name_band(uint32_t kind);
// Puts the POIs into the map's POI layers: one data set per level-2 parcel,
// one layer per kind (its scale band by mapbuild_poi_name_band).  0, or -1
// with the reason in *error.
int32_t mapbuild_add_map_pois(const std::vector<mapbuild_poi>& pois, mapbuild_model* model, std::string* error);

// POIs for tests and benchmarks: `count` of them within `spread` map units
// of centre, in the districts city + 1 .. city + 5, named from fixed parts
// (a few with traditional characters), with and without telephone, address,
// extra texts and item.
std::vector<mapbuild_poi> mapbuild_sample_pois(int32_t count, uint32_t city, mapbuild_xy centre, int32_t spread,
                                               uint32_t seed);
