// The decoders of the road network's records.
#include "engine/mapdb/roads/road_records.h"

#include <algorithm>

// Decodes raw road-network records into plain structs by reading each field at its fixed byte
// offset, packs decoded fields into the attribute words of the answer records, and appends to or
// reverses lists of link references. The packers combine a decoded link entry or road attribute
// with the topology record's flags, so those records are read first. The list helpers work on an
// array and count that the caller owns.
gvm_road_record gvm_read_road_record(const uint8_t* p) {
    gvm_road_record r{};
    r.link = gvm_get_i16(p + GVM_ROAD_AT_LINK);
    r.point_count = gvm_get_i16(p + GVM_ROAD_AT_POINT_COUNT);
    r.x1 = gvm_get_u16(p + GVM_ROAD_AT_X1);
    r.y1 = gvm_get_u16(p + GVM_ROAD_AT_Y1);
    r.x2 = gvm_get_u16(p + GVM_ROAD_AT_X2);
    r.y2 = gvm_get_u16(p + GVM_ROAD_AT_Y2);
    r.attr = gvm_get_u32(p + GVM_ROAD_AT_ATTR);
    r.first_point = gvm_get_u32(p + GVM_ROAD_AT_FIRST_POINT);
    r.name_offset = gvm_get_i16(p + GVM_ROAD_AT_NAME);
    r.attr_text = gvm_get_u16(p + GVM_ROAD_AT_ATTR_TEXT);
    return r;
}

gvm_link_entry gvm_read_link_entry(const uint8_t* p) {
    return {gvm_get_u32(p), gvm_get_u32(p + 4), gvm_get_u32(p + 8)};
}

// The fourth word carries two indexes: 0x00050012 gives first connection 18 and first ban 5. Its
// top two bits are masked off and never reach the ban index.
gvm_node_record gvm_read_node_record(const uint8_t* p) {
    const uint32_t firsts = gvm_get_u32(p + GVM_NODE_AT_FIRSTS);
    return {gvm_get_i32(p + GVM_NODE_AT_X), gvm_get_i32(p + GVM_NODE_AT_Y), gvm_get_u32(p + GVM_NODE_AT_ATTR),
            firsts & 0xFFFF, (firsts >> 16) & 0x3FFF};
}

gvm_turn_ban gvm_read_turn_ban(const uint8_t* p) {
    return {gvm_get_u16(p + GVM_TURN_BAN_FROM_NODE), gvm_get_u16(p + GVM_TURN_BAN_TO_NODE),
            gvm_get_u16(p + GVM_TURN_BAN_FROM_LINK), gvm_get_u16(p + GVM_TURN_BAN_TO_LINK)};
}

// One 16-bit word holds the end flag in bit 0 and the near node above it, so 13 gives flag 1 and
// node 6. The initialisers follow the struct's field order, which differs from the byte order of
// the record.
gvm_connection gvm_read_connection(const uint8_t* p) {
    const uint16_t w = gvm_get_u16(p + GVM_CONNECTION_AT_END_FLAG);
    return {gvm_get_u16(p + GVM_CONNECTION_AT_FAR_NODE), static_cast<uint16_t>(w & 1),
            gvm_get_u16(p + GVM_CONNECTION_AT_LINK), gvm_get_u16(p + GVM_CONNECTION_AT_OWN),
            static_cast<uint16_t>(w >> 1)};
}

gvm_split_entry gvm_read_split_entry(const uint8_t* p) {
    return {gvm_get_i16(p + GVM_SPLIT_AT_NODE), gvm_get_u32(p + GVM_SPLIT_AT_PARCEL)};
}

gvm_topology_record gvm_read_topology_record(const uint8_t* p) {
    gvm_topology_record t{};
    t.start_node = gvm_get_i16(p + GVM_TOPOLOGY_AT_START_NODE);
    t.end_node = gvm_get_i16(p + GVM_TOPOLOGY_AT_END_NODE);
    t.start_value = gvm_get_i16(p + GVM_TOPOLOGY_AT_START_VALUE);
    t.end_value = gvm_get_i16(p + GVM_TOPOLOGY_AT_END_VALUE);
    t.level2 = gvm_get_i16(p + GVM_TOPOLOGY_AT_LEVEL2);
    t.detail = gvm_get_i16(p + GVM_TOPOLOGY_AT_DETAIL);
    t.level4 = gvm_get_i16(p + GVM_TOPOLOGY_AT_LEVEL4);
    t.level5 = gvm_get_i16(p + GVM_TOPOLOGY_AT_LEVEL5);
    t.flags = gvm_get_u32(p + GVM_TOPOLOGY_AT_FLAGS);
    t.road_id = gvm_get_u32(p + GVM_TOPOLOGY_AT_ROAD_ID);
    return t;
}

gvm_link_detail gvm_read_link_detail(const uint8_t* p) {
    return {gvm_get_u32(p + GVM_LINK_DETAIL_AT_TEXT) >> 8, gvm_get_i16(p + GVM_LINK_DETAIL_AT_VALUE4),
            gvm_get_i16(p + GVM_LINK_DETAIL_AT_VALUE6), gvm_get_u16(p + GVM_LINK_DETAIL_AT_BRANCH)};
}

gvm_expansion_head gvm_read_expansion_head(const uint8_t* p) {
    return {gvm_get_u32(p + GVM_EXPANSION_AT_COUNT), gvm_get_u32(p + GVM_EXPANSION_AT_FIRST)};
}

gvm_expansion_entry gvm_read_expansion_entry(const uint8_t* p) {
    return {gvm_get_u16(p + GVM_EXPANSION_AT_LINK), p[GVM_EXPANSION_AT_END_FLAG],
            gvm_get_u32(p + GVM_EXPANSION_AT_PARCEL)};
}

// The low 12 bits and bits 16-21 stay where they are, and the low four topology flags fill bits
// 12-15. The top byte is capped, so 50 becomes 38.
uint32_t gvm_road_link_attr_word(uint32_t a, uint32_t tf) {
    const uint32_t top = std::min<uint32_t>(a >> 24, 38);
    return (a & 0xFFF) | ((tf & 0xF) << 12) | (((a >> 16) & 0x3F) << 16) | (top << 24);
}

// Bit 8 of the result stays zero; the upper link number keeps its place in bits 17-31.
uint32_t gvm_link_attr_word_a(const gvm_link_entry& e, uint32_t tf) {
    return ((e.w0 >> 6) & 0xFF) | (((e.w0 >> 14) & 7) << 9) | ((tf & 0xF) << 12) | (((e.w1 >> 4) & 1) << 16) |
           ((e.w0 >> 17) << 17);
}

uint32_t gvm_link_attr_word_b(const gvm_link_entry& e) {
    uint32_t top = e.w1 >> 24;
    // A stored zero is replaced, so readers of this word never see a zero top byte.
    if (top == 0) top = 60;
    return (e.w1 & 0xF) | (gvm_link_value19(e) << 4) | (top << 24);
}

// The sign-text flag moves from bit 12 to bit 2 and flag bit 13 to bit 6. The point count is cut
// to 16 bits so that it cannot spill into bits 26-28.
uint32_t gvm_link_attr_word_c(const gvm_link_entry& e, uint32_t tf, int32_t point_count) {
    return (e.w2 & 3) | (((tf >> 12) & 1) << 2) | (((tf >> 13) & 1) << 6) |
           ((static_cast<uint32_t>(point_count) & 0xFFFF) << 10) | ((e.w0 & 7) << 26);
}

// Turns 1/64 units into whole ones by way of tenths: 100 gives 1000 / 64 = 15, then 20 / 10 = 2.
// The 5 is added whatever the sign, so -100 gives -1.
int16_t gvm_topology_whole_value(int16_t h) {
    // Both divisions truncate towards zero, as the stored values were made.
    return static_cast<int16_t>((h * 10 / 64 + 5) / 10);
}

int32_t gvm_mdb_link_list_append(int32_t capacity, gvm_mdb_link_ref* list, int32_t* count, uint32_t parcel,
                                 int32_t link, int32_t end_flag) {
    if (!list || !count) return 0;
    // A negative count is taken as an empty list, which keeps the index below from going under the
    // array.
    if (*count < 0) *count = 0;
    if (*count >= capacity) return 0;
    list[*count] = {static_cast<uint16_t>(link), static_cast<uint8_t>(end_flag), 255, parcel};
    ++*count;
    return 1;
}

// Walking a path backwards enters each link from its other end, so the flags must flip together
// with the order.
void gvm_mdb_link_list_reverse(gvm_mdb_link_ref* list, int32_t count) {
    if (!list || count <= 0) return;
    std::reverse(list, list + count);
    for (int32_t i = 0; i < count; ++i) list[i].end_flag = list[i].end_flag == 0 ? 1 : 0;
}
