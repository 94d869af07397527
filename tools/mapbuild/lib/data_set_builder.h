#pragma once
// Parcel data sets (the inflated content of one stored block) built from a
// model of layers and elements: line and area elements, point features,
// named points, road records with their point table and texts, POI records
// with their detail texts, typed point objects (layer kind 12, their names
// in the text area), and the extension of network and link topology sets.  Written with the builder's own byte writer.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"

struct mapbuild_spoint {
    uint16_t x;
    uint16_t y;
};

// One element; which fields count depends on the layer's kind.
struct mapbuild_element {
    uint32_t code = 0;                    // kinds 3, 4, 11: class or kind code; kind 12: the object's kind
    std::vector<mapbuild_spoint> points;  // kinds 1, 2, 5; kinds 3 and 4 take the first
    bool has_extra = false;               // kinds 1, 2: an extra value follows the points
    uint32_t extra = 0;                   // kinds 1, 2, 4; kind 11: the item after the address; kind 12: attributes
    std::u16string name;                  // kinds 4, 5, 11, 12 (kind 5: empty for none)
    std::u16string attr_text;             // kind 5: empty for none
    int16_t attr_index = 0;               // kind 5
    uint32_t flags = 0;                   // kind 5
    int32_t x = 0, y = 0;                 // kinds 11, 12: map position
    uint16_t value1 = 0, value2 = 0;      // kind 12: direction (0xFFFF any) and value
    uint32_t district = 0;                // kind 11
    std::string phone;                    // kind 11
    std::u16string address;               // kind 11
    bool has_item = false;                // kind 11
    std::string gbk_name;                 // kind 11: after the UTF-16 name; empty for none
    std::u16string extra1, extra2;        // kind 11: extra texts; empty for none
    std::vector<uint8_t> raw;             // kinds 6 to 10 (and 12 when not empty): the element's bytes
};

struct mapbuild_layer {
    uint32_t id = 0;
    uint16_t kind = 1;
    int16_t value = 0;
    uint32_t value2 = 0;
    std::vector<mapbuild_element> elements;
    // Kind 5: the layer's roads go after the other layers' in the record
    // table, so a layer drawn first can hold roads numbered after them.
    bool roads_last = false;
};

struct mapbuild_data_set {
    int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    std::vector<mapbuild_layer> layers;
    // The type's record table.  Roads of kind-5 layers always go into it (a
    // zero record 0, then the roads in layer order, those of layers marked
    // roads_last after the others); otherwise these records
    // (record 0 included) of record_size bytes, record_count of them counted.
    std::vector<uint8_t> records;
    int16_t record_count = 0;
    bool extension = false;
    std::array<std::vector<uint8_t>, 7>
        ext_tables;         // link/topology, node, connection, fourth, detail, border peer, split
    int16_t ext_count = 0;  // link count / topology record count
    uint16_t node_count = 0;
    std::array<uint16_t, 4> ext_values{};  // extension 32, 34, 36, 38
    std::array<uint16_t, 4> ext40{};
    std::array<uint32_t, 4> neighbour{};
    std::array<uint8_t, 4> side_split{};
    std::array<uint16_t, 4> split_start{};
    uint32_t stamp = 0;
    // Bytes at the start of the text area (offset 0 on; the caller keeps
    // offset 0 free of texts), before the roads' and POIs' texts.
    std::vector<uint8_t> text_bytes;
};

// Byte layout: header, extension, layer table, inline elements, record
// table, extension tables, point area, text area.  Throws nothing; sizes the
// formats cannot hold (layer table beyond 64 KB, text offsets beyond 32 KB)
// give an empty vector.
std::vector<uint8_t> mapbuild_data_set_bytes(const mapbuild_data_set& set);

// The stored point of a map point inside a rectangle (0xFFFF at the max).
mapbuild_spoint mapbuild_store_point(int32_t x, int32_t y, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y);

// Complete sample data sets of every kind for one parcel (data kinds 0 to 8,
// 18 for a link number map of `links` words), varied by seed, for tests and
// the demo kit.
mapbuild_data_set mapbuild_sample_data_set(uint32_t parcel, int32_t kind, uint32_t seed);
// A link number map: word 0 the count (the loader sets it), word v the new
// number of old link v.
std::vector<uint8_t> mapbuild_link_map(const std::vector<uint32_t>& new_numbers);

// A map model whose parcels carry complete data sets of every kind: the
// demo's level-2 cell and its eastern neighbour (split into level-1 cells
// for roads and POIs), with the levels above; and extra_parcels level-2
// parcels of background further east, their first set padded by about
// extra_bytes (cache pressure).
mapbuild_model mapbuild_complete_model(int32_t extra_parcels, int32_t extra_bytes = 0);
