#pragma once
// Records of the road network inside the network, road geometry and link
// topology data sets, read field by field, and the answer records the map
// database fills for the planner, matching and guidance.
//
// The decoders take a pointer the caller has bounded (the block layer checks
// the tables against their data sets); they read exactly the record's bytes.
#include <cstdint>

#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/map_keys.h"

constexpr int32_t GVM_ROAD_RECORD_SIZE = 24;
constexpr int32_t GVM_LINK_ENTRY_SIZE = 12;
constexpr int32_t GVM_NODE_RECORD_SIZE = 16;
constexpr int32_t GVM_CONNECTION_SIZE = 8;
constexpr int32_t GVM_SPLIT_ENTRY_SIZE = 8;
constexpr int32_t GVM_TOPOLOGY_RECORD_SIZE = 24;
constexpr int32_t GVM_LINK_DETAIL_SIZE = 16;
constexpr int32_t GVM_EXPANSION_HEAD_SIZE = 8;
constexpr int32_t GVM_EXPANSION_ENTRY_SIZE = 8;
constexpr int32_t GVM_ROAD_NAME_UNITS = 20;

// Where the fields lie inside their records (bytes from the record's start).
enum : int32_t {
    GVM_ROAD_AT_LINK = 0,  // road record
    GVM_ROAD_AT_POINT_COUNT = 2,
    GVM_ROAD_AT_X1 = 4,
    GVM_ROAD_AT_Y1 = 6,
    GVM_ROAD_AT_X2 = 8,
    GVM_ROAD_AT_Y2 = 10,
    GVM_ROAD_AT_ATTR = 12,
    GVM_ROAD_AT_FIRST_POINT = 16,
    GVM_ROAD_AT_NAME = 20,
    GVM_ROAD_AT_ATTR_TEXT = 22,
    GVM_NODE_AT_X = 0,  // node record
    GVM_NODE_AT_Y = 4,
    GVM_NODE_AT_ATTR = 8,
    GVM_NODE_AT_FIRSTS = 12,  // first connection (bits 0-15), first ban (bits 16-29)
    GVM_CONNECTION_AT_OWN = 0,
    GVM_CONNECTION_AT_FAR_NODE = 2,
    GVM_CONNECTION_AT_END_FLAG = 4,
    GVM_CONNECTION_AT_LINK = 6,
    GVM_SPLIT_AT_NODE = 0,
    GVM_SPLIT_AT_PARCEL = 4,
    GVM_TOPOLOGY_AT_START_NODE = 0,
    GVM_TOPOLOGY_AT_END_NODE = 2,
    GVM_TOPOLOGY_AT_START_VALUE = 4,
    GVM_TOPOLOGY_AT_END_VALUE = 6,
    GVM_TOPOLOGY_AT_LEVEL2 = 8,
    GVM_TOPOLOGY_AT_DETAIL = 10,
    GVM_TOPOLOGY_AT_LEVEL4 = 12,
    GVM_TOPOLOGY_AT_LEVEL5 = 14,
    GVM_TOPOLOGY_AT_FLAGS = 16,
    GVM_TOPOLOGY_AT_ROAD_ID = 20,
    GVM_LINK_DETAIL_AT_TEXT = 0,  // bits 8-31 of the word
    GVM_LINK_DETAIL_AT_VALUE4 = 4,
    GVM_LINK_DETAIL_AT_VALUE6 = 6,
    GVM_LINK_DETAIL_AT_BRANCH = 8,
    GVM_EXPANSION_AT_COUNT = 0,  // expansion head
    GVM_EXPANSION_AT_FIRST = 4,
    GVM_EXPANSION_AT_LINK = 0,  // expansion entry
    GVM_EXPANSION_AT_END_FLAG = 3,
    GVM_EXPANSION_AT_PARCEL = 4,
};

struct gvm_road_record {
    int16_t link;
    int16_t point_count;
    uint16_t x1, y1, x2, y2;  // first corner (minimum), second corner (maximum), stored
    uint32_t attr;
    uint32_t first_point;  // in u16 units of the point area
    int16_t name_offset;   // -1: no name
    uint16_t attr_text;    // 0xFFFF: none
};
gvm_road_record gvm_read_road_record(const uint8_t* p24);

// Fields of the road attribute word.
constexpr uint32_t gvm_road_kind(uint32_t a) { return a & 0xF; }
constexpr uint32_t gvm_road_direction(uint32_t a) { return (a >> 4) & 3; }
constexpr uint32_t gvm_road_minor(uint32_t a) { return (a >> 6) & 3; }
constexpr uint32_t gvm_road_class(uint32_t a) { return (a >> 8) & 0xF; }

struct gvm_link_entry {
    uint32_t w0, w1, w2;
};
gvm_link_entry gvm_read_link_entry(const uint8_t* p12);
constexpr uint32_t gvm_link_upper(const gvm_link_entry& e) { return e.w0 >> 17; }
constexpr uint32_t gvm_link_value19(const gvm_link_entry& e) { return (e.w1 >> 5) & 0x7FFFF; }
constexpr uint32_t gvm_link_direction(const gvm_link_entry& e) { return e.w2 & 3; }
// Headings in degrees (stored in units of 2 degrees).
constexpr int32_t gvm_link_heading_start(const gvm_link_entry& e) {
    return static_cast<int32_t>((e.w2 >> 16) & 0xFF) * 2;
}
constexpr int32_t gvm_link_heading_end(const gvm_link_entry& e) { return static_cast<int32_t>(e.w2 >> 24) * 2; }

struct gvm_node_record {
    int32_t x, y;
    uint32_t attr;
    uint32_t first_connection;  // bits 0-15 of the fourth word
    uint32_t first_ban;         // bits 16-29 of the fourth word
};
gvm_node_record gvm_read_node_record(const uint8_t* p16);
constexpr uint32_t gvm_node_side(uint32_t attr) { return attr & 3; }
constexpr uint32_t gvm_node_kind(uint32_t attr) { return (attr >> 2) & 0xF; }
constexpr uint32_t gvm_node_link_count(uint32_t attr) { return (attr >> 6) & 0x1F; }
constexpr uint32_t gvm_node_ban_count(uint32_t attr) { return (attr >> 11) & 0x1F; }
constexpr bool gvm_node_is_border(uint32_t attr) { return (attr >> 16) & 1; }
constexpr uint32_t gvm_node_number(uint32_t attr) { return attr >> 17; }

struct gvm_connection {
    uint16_t far_node;
    uint16_t end_flag;  // bit 0: the connection leaves its node against the link's direction
    uint16_t link;
    uint16_t own;        // its own index (1-based)
    uint16_t near_node;  // the node it belongs to
};
gvm_connection gvm_read_connection(const uint8_t* p8);

// A banned turn (layout in map_keys.h).
struct gvm_turn_ban {
    uint16_t from_node, to_node;
    uint16_t from_link, to_link;
};
gvm_turn_ban gvm_read_turn_ban(const uint8_t* p8);

struct gvm_split_entry {
    int16_t node;
    uint32_t parcel;
};
gvm_split_entry gvm_read_split_entry(const uint8_t* p8);

struct gvm_topology_record {
    int16_t start_node, end_node;
    int16_t start_value, end_value;  // 1/64 units
    int16_t level2, detail, level4, level5;
    uint32_t flags;  // GVM_TOPOLOGY_HAS_SIGN_TEXT, GVM_TOPOLOGY_HAS_BRANCH
    uint32_t road_id;
};
// The link's detail record (its sign-table entry) holds a sign text, a
// branch number.
constexpr uint32_t GVM_TOPOLOGY_HAS_SIGN_TEXT = 0x1000;
constexpr uint32_t GVM_TOPOLOGY_HAS_BRANCH = 0x8000;
gvm_topology_record gvm_read_topology_record(const uint8_t* p24);

struct gvm_link_detail {
    uint32_t text_offset;  // bits 8-31 of the first word
    int16_t value4, value6;
    uint16_t branch;
};
gvm_link_detail gvm_read_link_detail(const uint8_t* p16);

struct gvm_expansion_head {
    uint32_t count, first;
};
gvm_expansion_head gvm_read_expansion_head(const uint8_t* p8);
struct gvm_expansion_entry {
    uint16_t link;
    uint8_t end_flag;
    uint32_t parcel;
};
gvm_expansion_entry gvm_read_expansion_entry(const uint8_t* p8);

// Answer records (in memory; the buffer pointer is full width).
struct gvm_mdb_link_ref {
    uint16_t link;
    uint8_t end_flag;   // 1: used from its end node towards its start node
    uint8_t direction;  // direction bits, 255 for appended entries
    uint32_t parcel;
};
static_assert(sizeof(gvm_mdb_link_ref) == 8);

struct gvm_mdb_road_link {
    uint32_t parcel;
    uint16_t link;
    uint16_t level2, level4, level5;
    uint16_t start_node, end_node;
    uint16_t point_count;
    uint32_t attr;
    uint32_t value19;
    int32_t x1, y1, x2, y2;
    int32_t* points;
    char16_t name[GVM_ROAD_NAME_UNITS];
};

struct gvm_mdb_link_attr {
    uint32_t parcel;
    uint32_t word_a, word_b, word_c;
    uint16_t start_node, end_node;
    int16_t start_value, end_value;
    uint16_t link;
    uint16_t level2, level4, level5;
    int16_t detail4, detail6;
    uint32_t road_id;
    int32_t x1, y1, x2, y2;
};

struct gvm_mdb_node_pos {
    uint32_t parcel;
    int32_t x, y;
    uint32_t attr;
};

// The packing rules of the answer records, apart so they can be checked alone.
uint32_t gvm_road_link_attr_word(uint32_t road_attr, uint32_t topology_flags);
uint32_t gvm_link_attr_word_a(const gvm_link_entry& e, uint32_t topology_flags);
uint32_t gvm_link_attr_word_b(const gvm_link_entry& e);
uint32_t gvm_link_attr_word_c(const gvm_link_entry& e, uint32_t topology_flags, int32_t point_count);
int16_t gvm_topology_whole_value(int16_t h);

// Link lists: 1 appended, 0 full.
int32_t gvm_mdb_link_list_append(int32_t capacity, gvm_mdb_link_ref* list, int32_t* count, uint32_t parcel,
                                 int32_t link, int32_t end_flag);
void gvm_mdb_link_list_reverse(gvm_mdb_link_ref* list, int32_t count);
