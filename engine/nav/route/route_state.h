#pragma once
// The route state: the planned route (a header of up to 11 legs and, per
// leg, its chain of route items, one per road link), the route view that the
// renderer, guidance, the matcher and the screens read through the
// application context, and the one byte format in which a route is saved to
// files and memory buffers.
//
// Result codes: 0 done; -1 missing storage, no route or a record that fails
// its checks; 3 out of memory; GVM_RP_BUFFER_TOO_SMALL a buffer or the item
// capacity too small.
//
// Saved route format (little-endian): the 756-byte route header exactly as
// in memory, then per leg in leg order a u32 item count and its 24-byte
// items.  The u32 at offset 64 of each leg holds the index of the leg's first
// item in the route-item buffer (the handheld kept a pointer there); a load
// ignores it and rebuilds it.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/nav/route/planner_records.h"

struct gvm_app_context;

static_assert(std::endian::native == std::endian::little, "the route records are stored as they lie in memory");

enum : int32_t {
    GVM_RP_OK = 0,
    GVM_RP_FAILED = -1,
    GVM_RP_NO_MEMORY = 3,
    GVM_RP_BUFFER_TOO_SMALL = static_cast<int32_t>(0x80041102),
};

constexpr uint32_t GVM_RP_STATE_SIZE = 62548;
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

// The route state block (GVM_RP_STATE_SIZE bytes, allocated by the shell).
struct gvm_rp_state {
    uint8_t calculating;   // cleared when a calculation starts
    uint8_t initialised;   // 1 after gvm_rp_init
    uint8_t memory_class;  // 0, 1 or 2 by the route type
    uint8_t cancel;
    uint32_t reroute_mode;  // of the last calculation: 0 plain, 1 re-plan, 2 rejoin
    int16_t item_capacity;
    int16_t items_in_use;
    gvm_rp_item* items;  // item_capacity items from the engine memory pool
    gvm_rp_route_view view;
    uint16_t replan;             // 1 while a re-route plans from the car
    uint16_t endpoint_capacity;  // of the route type
    gvm_rp_planner planner;
    void* planner_hooks[3];  // the last is the route progress callback
    uint32_t planner_value;
    uint16_t start_on_car_link;  // the next calculation's first leg starts on the car's link
    uint16_t driving_side;       // 0 right-hand traffic, 1 left-hand, 3 no turn penalties
    uint16_t planner_values[2];
    uint32_t turn_penalty;
    uint32_t cost_scale;  // sixteenths
};
static_assert(sizeof(gvm_rp_state) <= GVM_RP_STATE_SIZE);

// The item capacity of an engine memory class (the context's memory mode).
constexpr int16_t gvm_rp_item_capacity_of(int16_t memory_mode) {
    return memory_mode <= 0 ? 2048 : (memory_mode == 1 ? 4096 : 8192);
}

uint32_t gvm_rp_state_size();
int32_t gvm_rp_init(gvm_app_context* ctx);
void gvm_rp_release(gvm_app_context* ctx);
void gvm_rp_set_route_type(int32_t type);
int32_t gvm_rp_set_driving_side(uint16_t value);
int32_t gvm_rp_mark_leg_passed(int32_t leg);
// The items of a header's legs; without a header, the items in use.
uint32_t gvm_rp_count_route_items(const gvm_rp_route_header* header);

// The route state of a context (null when missing), its route view, and
// whether a route is present.
gvm_rp_state* gvm_rp_state_of(gvm_app_context* ctx);
bool gvm_rp_route_present(const gvm_rp_state& st);
// The first item of a leg of the current route (the one accessor of the
// leg's item position).
gvm_rp_item* gvm_rp_leg_items(gvm_rp_state& st, uint32_t leg);

uint32_t gvm_rp_saved_size(gvm_app_context* ctx);
// to_file 0: target is a byte buffer of `size` bytes; else an open file.
int32_t gvm_rp_save_route(gvm_app_context* ctx, int32_t to_file, void* target, uint32_t size, uint32_t* written);
// kept_leg -1: the whole stored route; k >= 0: the current first leg and its
// items stay as leg k, the stored leg k is read and dropped.
int32_t gvm_rp_load_route(gvm_app_context* ctx, int32_t from_file, int32_t kept_leg, const void* source, uint32_t size,
                          uint32_t* read);
// Bytes written or read, 0 on failure.
uint32_t gvm_rp_save_route_to_file(std::FILE* file);
uint32_t gvm_rp_load_route_from_file(std::FILE* file);

int32_t gvm_rp_copy_route(gvm_app_context* ctx, gvm_rp_route_header* header, gvm_rp_item* items, uint32_t items_size);
int32_t gvm_rp_set_route(gvm_app_context* ctx, const gvm_rp_route_header* header, const gvm_rp_item* items);
