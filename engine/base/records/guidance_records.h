#pragma once
// Records that route guidance hands to the map view and its junction views:
// types only (guidance lives in engine/nav, the map view beside it in
// engine/render; the shell wires the two at start-up).
#include <cstddef>
#include <cstdint>

// Maneuver types the map marks: 4 and 5 with their own flags, 7 never, 8 a
// compound maneuver, 10 a special one.
// The 332-byte summary of one maneuver slot that the map view reads.
struct gvm_rg_maneuver_summary {
    uint32_t type;
    uint32_t reserved4;
    uint32_t sub_type;  // type 8: low 9 bits; type 10: negative when marked; bit 31 picture flag, 23-30 its code
    int32_t x;          // the maneuver point, map units
    int32_t y;
    int32_t distance;  // metres to go, negative once passed
    uint8_t reserved24[308];
};
static_assert(sizeof(gvm_rg_maneuver_summary) == 332);
static_assert(offsetof(gvm_rg_maneuver_summary, sub_type) == 8);

// The road the car comes in on at the next maneuver.
struct gvm_rg_incoming_road {
    uint16_t node;
    uint32_t parcel;
    int32_t x;
    int32_t y;
    uint32_t link;
    int16_t leg;
    int16_t item;
    int32_t heading;  // degrees 0..359
};

// One entry of the ring of route links ahead.
struct gvm_rg_ring_entry {
    uint32_t parcel;
    uint32_t link_word;  // bits 0-15 link, bit 16 direction, bits 17-31 route item
    uint32_t leg_word;   // bits 0-4 leg
};
static_assert(sizeof(gvm_rg_ring_entry) == 12);

// A node as guidance and the road network exchange it.
struct gvm_rg_node {
    uint32_t parcel;
    int32_t x;
    int32_t y;
    uint32_t attributes;  // bit 16 border node, bits 17-31 node number
};

// Speed bands of the simulated drive.
constexpr int32_t GVM_RG_DEMO_IDLE = -1;
