#pragma once
// The block layer: a caller-owned handle onto one block type of one parcel,
// backed by parcel data sets held (and referenced) in the block cache, and
// the walk over its layers and elements.
//
// Every open that returns 0 must be closed; the handle's pointers stay valid
// until then because the cache never moves referenced data.  The layer and
// element calls take no lock and touch only the handle and its data sets.
#include <cstdint>

#include "engine/mapdb/mdb_state.h"

// Block types (argument of gvm_mdb_open_block).
enum : uint32_t {
    GVM_BLOCK_BACKGROUND1 = 0,
    GVM_BLOCK_BACKGROUND2 = 1,
    GVM_BLOCK_ROADS = 2,
    GVM_BLOCK_POI = 3,
    GVM_BLOCK_NETWORK = 4,
    GVM_BLOCK_ROAD_NETWORK = 5,  // network, road geometry and link topology together
    GVM_BLOCK_EXPANSION = 6,
    GVM_BLOCK_POINT_OBJECTS = 7,
    GVM_BLOCK_PICTURES = 8,
    GVM_BLOCK_LINK_MAP = 9,
    GVM_BLOCK_MODEL_INDEX = 10,
    GVM_BLOCK_TRAFFIC1 = 12,
    GVM_BLOCK_TRAFFIC2 = 13,
};

// Data sets of this many bytes or fewer hold no data: the block layer opens
// them as absent and the cache's check passes them unread.
constexpr int32_t GVM_MDB_NO_DATA_SIZE = 72;

// Element kinds of a layer.
enum : uint16_t {
    GVM_ELEM_AREA = 1,
    GVM_ELEM_LINE = 2,
    GVM_ELEM_POINT = 3,
    GVM_ELEM_NAMED_POINT = 4,
    GVM_ELEM_ROAD = 5,
    GVM_ELEM_POI = 11,
    GVM_ELEM_NONE = 0xFFFF,
};

// In memory only; pointers are full width.  Cleared as a whole by the open.
struct gvm_mdb_block {
    uint32_t parcel_id;
    uint32_t type;
    uint8_t* data;  // type 5: the road geometry data set
    int32_t size;
    int32_t min_x, min_y, max_x, max_y;
    uint32_t x_scale, y_scale;
    int16_t layer_count;
    int16_t record_count;  // road count, link count
    uint16_t node_count;
    uint16_t ext32, ext34, ext38;
    uint32_t neighbour[4];
    uint16_t ext40[4];
    uint8_t* node_table;
    uint8_t* link_table;
    uint8_t* connection_table;
    uint8_t* fourth_table;
    uint8_t* border_table;
    uint16_t shift;
    uint8_t* point_area;
    uint8_t* text_area;
    uint8_t* road_table;
    uint16_t ext36;
    uint8_t* topology_table;
    uint8_t* link_detail_table;
    uint8_t* topology_text;
    uint8_t* expansion_heads;
    uint8_t* expansion_entries;
    uint8_t* split_table;
    uint8_t side_split[4];
    uint16_t split_start[4];
    int32_t picture_count;
    uint8_t* picture_table;
    uint8_t* picture_data;
    // The selected layer.
    uint32_t layer_id;
    uint16_t layer_kind;
    int16_t layer_value;
    uint32_t element_count;
    uint32_t layer_value2;
    uint32_t first_element;
    int32_t cursor;    // -1 before the first element
    uint8_t* element;  // the current element, or null
    int32_t model_count;
    uint8_t* model_table;
    // Types 4 and 5: the network set's node-text table and text area (map_keys.h).
    uint8_t* node_text_table;
    uint8_t* node_text_area;
};

// The stamp word (data set offset 48) of a data set whose link numbers have
// been rewritten through the patches' link number maps.
constexpr uint32_t GVM_MDB_REWRITE_STAMP = 0x77CEA539u;

int32_t gvm_mdb_open_block(uint32_t parcel_id, uint32_t type, gvm_mdb_block* block);
int32_t gvm_mdb_close_block(gvm_mdb_block* block);

void gvm_mdb_layer_count(const gvm_mdb_block* block, int32_t* count);
int32_t gvm_mdb_select_layer(int32_t index, gvm_mdb_block* block);
uint8_t* gvm_mdb_next_element(gvm_mdb_block* block);
void gvm_mdb_decode_point(const gvm_mdb_block* block, uint16_t sx, uint16_t sy, int32_t* x, int32_t* y);
int32_t gvm_mdb_element_points(const gvm_mdb_block* block, int32_t* count, int32_t* points);
const char16_t* gvm_mdb_element_name(const gvm_mdb_block* block);
const char16_t* gvm_mdb_element_attr_text(const gvm_mdb_block* block);
// The value of "RouteNo=" into buffer (length bytes in, bytes copied out).
int32_t gvm_mdb_element_route_no(const gvm_mdb_block* block, void* buffer, int32_t* length);
int32_t gvm_mdb_element_extra_value(const gvm_mdb_block* block);
// The current area or line element (kinds 1, 2): its point count, stored
// bounding box corners {x0, y0, x1, y1} and its stored points (u16 pairs,
// inside the element).  0, or -1 (count 0) without such an element.
struct gvm_mdb_shape {
    int32_t count;
    uint16_t box[4];
    const uint8_t* points;
};
int32_t gvm_mdb_element_shape(const gvm_mdb_block* block, gvm_mdb_shape* out);
// The current named point (kind 4): class, stored position and name; the
// name is null unless it is aligned and ends inside the element.  0, or -1
// without such an element.
struct gvm_mdb_named_point {
    uint32_t feature_class;
    uint16_t x;
    uint16_t y;
    const char16_t* name;
};
int32_t gvm_mdb_element_named_point(const gvm_mdb_block* block, gvm_mdb_named_point* out);
// The current POI (kind 11): class code, map position and name; the name is
// null unless it starts inside its detail text, is aligned and ends there.
// 0, or -1 without such an element.
struct gvm_mdb_poi_view {
    uint32_t class_code;
    int32_t x;
    int32_t y;
    const char16_t* name;
};
int32_t gvm_mdb_element_poi(const gvm_mdb_block* block, gvm_mdb_poi_view* out);
int32_t gvm_mdb_road_route_no(uint32_t parcel_id, int32_t road, void* buffer, int32_t* length);
int32_t gvm_mdb_link_branch_no(uint32_t parcel_id, int32_t link);
int32_t gvm_mdb_road_network_at_level(uint32_t parcel_id, int32_t* flag);

// Tagged values of attribute texts: "RouteNo=[G4]".  The value pointer and
// its byte length; null when the tag or its "[" is missing.
const char16_t* gvm_mdb_text_tag_value(const char16_t* text, const char* tag, int32_t* length);
int32_t gvm_mdb_branch_no_of_text(const char16_t* text);

// Bytes from one element to the next in a layer of the kind: 0 for kinds this
// layer does not step, -1 when the element cannot be sized within avail bytes.
int64_t gvm_mdb_element_step(uint16_t kind, const uint8_t* element, int64_t avail);
