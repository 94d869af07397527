#pragma once
// The saved-route writer: legs and route items from a text list, written in
// the saved route format (756-byte route header, then per leg a u32 item
// count and its 24-byte items) with a byte writer of its own.
//
// Text list, one record per line:
//   option N                       route option of the header
//   leg                            starts the next leg (at most 11)
//   request SX SY EX EY            the requested start and end
//   start X Y POINT                the start on the first link, its shape-point index
//   end X Y POINT                  the end on the last link
//   lengths START END              metres to the end of the first link, from the last link's beginning
//   node X Y                       the node where the first link begins
//   at-node START END              start and end flags
//   border N                       the first node's border index (16 bits)
//   state N                        leg state (0 open, 1 passed)
//   item LINK NODE CONNECTIONS LENGTH TIME DIRECTION LEVEL X Y PARCEL [LINKBITS NODEBITS]
// Fields are written as given within their bit widths, so a list can also
// describe a route the navigator must refuse (a level of 3, a length of 0).
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/trackbuild/lib/line_reader.h"

struct tb_route_item {
    uint16_t link = 0;
    uint16_t node = 0;
    uint32_t connections = 0;  // 0..31
    uint32_t length = 0;       // metres, 0..524287
    uint32_t time = 0;         // tenths of a second, 0..65535
    uint32_t direction = 0;    // 0 or 1
    uint32_t level = 1;        // 0..7
    int32_t x = 0;
    int32_t y = 0;
    uint32_t parcel = 0;
    uint32_t link_bits = 0;  // 0..31
    uint32_t node_bits = 0;  // 0..15
};

struct tb_route_leg {
    int32_t request_start_x = 0, request_start_y = 0, request_end_x = 0, request_end_y = 0;
    int32_t start_x = 0, start_y = 0, start_point = 0;
    int32_t end_x = 0, end_y = 0, end_point = 0;
    uint32_t start_length = 0, end_length = 0;
    int32_t node_x = 0, node_y = 0;
    uint16_t start_at_node = 0, end_at_node = 0;
    uint32_t border = 0;  // 0..65535
    uint32_t state = 0;   // 0..3
    std::vector<tb_route_item> items;
};

struct tb_route {
    uint32_t option = 1;
    std::vector<tb_route_leg> legs;  // at most 11
};

constexpr size_t TB_ROUTE_MAX_LEGS = 11;

bool tb_parse_route(std::string_view text, tb_route* route, tb_error* error);
// The saved route; each leg's item-position word holds the index of its
// first item, as the navigator writes it.
std::vector<uint8_t> tb_write_route(const tb_route& route);
// The two words of an item as stored.
uint32_t tb_item_length_word(const tb_route_item& item);
uint32_t tb_item_time_word(const tb_route_item& item);
