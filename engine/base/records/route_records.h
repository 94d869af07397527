#pragma once
// The planned route as every reader sees it: a header of up to 11 legs and,
// per leg, its chain of route items (one per road link, in travel order).
// Route planning owns the instances; the renderer, guidance, the matcher
// and the screens read them.  Types only.  The layout is also the saved
// route's byte format: packed, little-endian, sizes and offsets pinned below.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the route records are stored as they lie in memory");

constexpr uint32_t GVM_RP_MAX_LEGS = 11;
constexpr uint32_t GVM_RP_HEADER_SIZE = 756;
constexpr uint32_t GVM_RP_VIEW_SIZE = 760;
constexpr uint32_t GVM_RP_ITEM_SIZE = 24;

#pragma pack(push, 1)
// One leg: from a start (a via point or the route's start) to its end.
struct gvm_rp_leg {
    int32_t request_start_x;
    int32_t request_start_y;
    int32_t request_end_x;
    int32_t request_end_y;
    int32_t start_x;  // the requested start projected onto the first link
    int32_t start_y;
    int32_t start_point;  // shape-point index of the start on the first link
    int32_t end_x;        // the end on the last link
    int32_t end_y;
    int32_t end_point;
    uint32_t start_length;  // metres from the start to the end of the first link
    uint32_t end_length;    // metres from the beginning of the last link to the end
    int32_t node_x;         // the node where the first link begins
    int32_t node_y;
    uint16_t start_at_node;  // non-zero: the start was taken at a node of the first link
    uint16_t end_at_node;
    uint32_t packed;      // GVM_RP_LEG_* fields
    uint32_t first_item;  // index of the leg's first item (gvm_rp_leg_items)
};

struct gvm_rp_route_header {
    uint32_t leg_count;     // 1..11 while a route is present
    uint32_t route_option;  // of the request that produced the route
    gvm_rp_leg legs[GVM_RP_MAX_LEGS];
};

// What the application context points at (size GVM_RP_VIEW_SIZE).
struct gvm_rp_route_view {
    uint32_t present;  // low 16 bits 1 while a route is present
    gvm_rp_route_header header;
};

// One road link of the route, in travel order.
struct gvm_rp_item {
    uint16_t link;         // link index within its parcel
    uint16_t node;         // node index of the item's node
    uint32_t length_word;  // bits 0-4 connection count, 5-23 length in metres
    uint32_t time_word;    // GVM_RP_ITEM_* fields
    int32_t x;             // the item's node
    int32_t y;
    uint32_t parcel;  // parcel id of the link
};
#pragma pack(pop)

static_assert(sizeof(gvm_rp_leg) == 68);
static_assert(offsetof(gvm_rp_leg, start_point) == 24);
static_assert(offsetof(gvm_rp_leg, end_point) == 36);
static_assert(offsetof(gvm_rp_leg, start_length) == 40);
static_assert(offsetof(gvm_rp_leg, node_x) == 48);
static_assert(offsetof(gvm_rp_leg, start_at_node) == 56);
static_assert(offsetof(gvm_rp_leg, end_at_node) == 58);
static_assert(offsetof(gvm_rp_leg, packed) == 60);
static_assert(offsetof(gvm_rp_leg, first_item) == 64);
static_assert(sizeof(gvm_rp_route_header) == GVM_RP_HEADER_SIZE);
static_assert(offsetof(gvm_rp_route_header, legs) == 8);
static_assert(sizeof(gvm_rp_route_view) == GVM_RP_VIEW_SIZE);
static_assert(sizeof(gvm_rp_item) == GVM_RP_ITEM_SIZE);
static_assert(offsetof(gvm_rp_item, length_word) == 4);
static_assert(offsetof(gvm_rp_item, time_word) == 8);
static_assert(offsetof(gvm_rp_item, x) == 12);
static_assert(offsetof(gvm_rp_item, parcel) == 20);

// The leg's packed word: bits 0-15 the border index of its first node, 16-17
// the leg state, 18-31 the number of its items.
constexpr uint32_t GVM_RP_LEG_NODE_BITS = 0xFFFF;
constexpr uint32_t GVM_RP_LEG_STATE_SHIFT = 16;
constexpr uint32_t GVM_RP_LEG_STATE_BITS = 3u << 16;
constexpr uint32_t GVM_RP_LEG_PASSED = 1;
constexpr uint32_t GVM_RP_LEG_COUNT_SHIFT = 18;

// The item's time word: bits 0-15 travel time in tenths of a second, bit 16
// the travel direction on the link, 19-21 the road-network level, 22-26 link
// attribute bits, 27-30 node attribute bits.
constexpr uint32_t GVM_RP_ITEM_TIME_BITS = 0xFFFF;
constexpr uint32_t GVM_RP_ITEM_DIRECTION = 1u << 16;
constexpr uint32_t GVM_RP_ITEM_LEVEL_SHIFT = 19;
constexpr uint32_t GVM_RP_ITEM_LEVEL_BITS = 7u << 19;
// A valid item has a length of at least 1 m.
constexpr uint32_t GVM_RP_ITEM_MIN_LENGTH_WORD = 32;

inline uint32_t gvm_rp_leg_item_count(const gvm_rp_leg& leg) { return leg.packed >> GVM_RP_LEG_COUNT_SHIFT; }
inline uint32_t gvm_rp_leg_state(const gvm_rp_leg& leg) {
    return (leg.packed & GVM_RP_LEG_STATE_BITS) >> GVM_RP_LEG_STATE_SHIFT;
}
inline void gvm_rp_set_leg_item_count(gvm_rp_leg& leg, uint32_t count) {
    leg.packed = (leg.packed & ((1u << GVM_RP_LEG_COUNT_SHIFT) - 1)) | (count << GVM_RP_LEG_COUNT_SHIFT);
}
inline uint32_t gvm_rp_item_length(const gvm_rp_item& item) { return (item.length_word >> 5) & 0x7FFFF; }
inline uint32_t gvm_rp_item_connections(const gvm_rp_item& item) { return item.length_word & 0x1F; }
inline uint32_t gvm_rp_item_time(const gvm_rp_item& item) { return item.time_word & GVM_RP_ITEM_TIME_BITS; }
inline uint32_t gvm_rp_item_level(const gvm_rp_item& item) {
    return (item.time_word & GVM_RP_ITEM_LEVEL_BITS) >> GVM_RP_ITEM_LEVEL_SHIFT;
}
