#pragma once
// Records that route guidance hands to the map view, the screens and its
// junction views: types only (guidance lives in engine/nav, the map view
// beside it in engine/render; the shell wires the two at start-up).
#include <cstddef>
#include <cstdint>

// Text fields of guidance records: names in the map's text encoding (GBK
// bytes or UTF-16 units, as the map database answers).
constexpr int32_t GVM_RG_NAME_BYTES = 40;
constexpr int32_t GVM_RG_TEXT_BYTES = 256;

// The leading fields of one maneuver, as the screens and the voice output
// copy them out (332 bytes).  Maneuver types: 0 turn, 2 nibble-3 junction,
// 3 kind-1 entry, 4 entry, 5 exit, 6 class-3 facility, 7 arrival, 8 special
// item, 10 class-3 fork or special node, 11 empty slot.
struct gvm_rg_maneuver_summary {
    uint32_t type;
    uint32_t turn_class;  // 0 straight .. 6 slight left, 7 none
    // Bits 0-8 the sub-type; bits 9-15 the exit number and 16-22 the exit
    // count of a roundabout entry; bits 23-30 the fork picture code, bit 31
    // the fork picture flag.
    uint32_t sub_type;
    uint16_t active;   // 1: presented and announced
    uint16_t on_ring;  // 1: lies on the route-link ring, its ring indices valid
    int32_t x;         // the maneuver point, map units
    int32_t y;
    int32_t time;      // tenths of a second from the car (whole seconds once copied out)
    int32_t distance;  // metres from the car; negative inside a compound maneuver's region
    int32_t gap;       // metres from the previous active maneuver
    uint8_t next_road_name[GVM_RG_NAME_BYTES];
    uint8_t text[GVM_RG_TEXT_BYTES];  // sign text, facility name or node name
};
static_assert(sizeof(gvm_rg_maneuver_summary) == 332);
static_assert(offsetof(gvm_rg_maneuver_summary, turn_class) == 4);
static_assert(offsetof(gvm_rg_maneuver_summary, sub_type) == 8);
static_assert(offsetof(gvm_rg_maneuver_summary, active) == 12);
static_assert(offsetof(gvm_rg_maneuver_summary, on_ring) == 14);
static_assert(offsetof(gvm_rg_maneuver_summary, x) == 16);
static_assert(offsetof(gvm_rg_maneuver_summary, y) == 20);
static_assert(offsetof(gvm_rg_maneuver_summary, time) == 24);
static_assert(offsetof(gvm_rg_maneuver_summary, distance) == 28);
static_assert(offsetof(gvm_rg_maneuver_summary, gap) == 32);
static_assert(offsetof(gvm_rg_maneuver_summary, next_road_name) == 36);
static_assert(offsetof(gvm_rg_maneuver_summary, text) == 76);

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

// One level-1 link of the route ahead, in four words (accessors below).
struct gvm_rg_ring_entry {
    uint32_t parcel;
    uint32_t link_word;    // bits 0-15 link, bit 16 direction (1: end to start), bits 17-31 route item of the leg
    uint32_t length_word;  // bits 0-4 leg, 5-23 metres still to travel on the link, 24-31 speed km/h
    // Bits 0-3 link kind, 4 leg end, 5-7 link attribute bits, 8-11 road
    // class nibble, 12 class-3 flag, 13-31 the link's full length in metres.
    uint32_t kind_word;
};
static_assert(sizeof(gvm_rg_ring_entry) == 16);

constexpr uint32_t gvm_rg_ring_link(const gvm_rg_ring_entry& e) { return e.link_word & 0xFFFF; }
constexpr uint32_t gvm_rg_ring_direction(const gvm_rg_ring_entry& e) { return (e.link_word >> 16) & 1; }
constexpr uint32_t gvm_rg_ring_item(const gvm_rg_ring_entry& e) { return e.link_word >> 17; }
constexpr uint32_t gvm_rg_ring_leg(const gvm_rg_ring_entry& e) { return e.length_word & 0x1F; }
constexpr uint32_t gvm_rg_ring_length(const gvm_rg_ring_entry& e) { return (e.length_word >> 5) & 0x7FFFF; }
constexpr uint32_t gvm_rg_ring_speed(const gvm_rg_ring_entry& e) { return e.length_word >> 24; }
constexpr uint32_t gvm_rg_ring_kind(const gvm_rg_ring_entry& e) { return e.kind_word & 0xF; }
constexpr bool gvm_rg_ring_leg_end(const gvm_rg_ring_entry& e) { return (e.kind_word >> 4) & 1; }
constexpr uint32_t gvm_rg_ring_nibble(const gvm_rg_ring_entry& e) { return (e.kind_word >> 8) & 0xF; }
constexpr bool gvm_rg_ring_class3(const gvm_rg_ring_entry& e) { return (e.kind_word >> 12) & 1; }
constexpr uint32_t gvm_rg_ring_full_length(const gvm_rg_ring_entry& e) { return e.kind_word >> 13; }

// The fields of a ring entry, packed by gvm_rg_ring_pack.
struct gvm_rg_ring_fields {
    uint32_t parcel;
    uint32_t link;        // 0-65535
    uint32_t direction;   // 0 start to end, 1 end to start
    uint32_t item;        // route item of the leg, 0-32767
    uint32_t leg;         // 0-10
    uint32_t length;      // metres, 0-524287
    uint32_t speed;       // km/h, 0-255
    uint32_t kind;        // link kind, 0-15
    uint32_t attributes;  // the link attribute bits kept in bits 5-7
    uint32_t nibble;      // road class nibble, 0-15
    uint32_t class3;      // 0 or 1
};

// Word 3 starts as word 2 shifted left by 8 (so its full length equals the
// length) with its low 13 bits replaced by the kind, leg-end flag (clear),
// attribute bits, nibble and class-3 flag.
constexpr gvm_rg_ring_entry gvm_rg_ring_pack(const gvm_rg_ring_fields& f) {
    gvm_rg_ring_entry e{};
    e.parcel = f.parcel;
    e.link_word = (f.link & 0xFFFF) | (f.direction & 1) << 16 | (f.item & 0x7FFF) << 17;
    e.length_word = (f.leg & 0x1F) | (f.length & 0x7FFFF) << 5 | (f.speed & 0xFF) << 24;
    e.kind_word = (e.length_word << 8 & ~uint32_t{0x1FFF}) | (f.kind & 0xF) | (f.attributes & 7) << 5 |
                  (f.nibble & 0xF) << 8 | (f.class3 & 1) << 12;
    return e;
}
// The metres still to travel (word 2) and the full length (word 3).
constexpr void gvm_rg_ring_set_length(gvm_rg_ring_entry& e, uint32_t metres) {
    e.length_word = (e.length_word & ~(uint32_t{0x7FFFF} << 5)) | (metres & 0x7FFFF) << 5;
}
constexpr void gvm_rg_ring_set_full_length(gvm_rg_ring_entry& e, uint32_t metres) {
    e.kind_word = (e.kind_word & 0x1FFF) | (metres & 0x7FFFF) << 13;
}
constexpr void gvm_rg_ring_set_leg_end(gvm_rg_ring_entry& e, bool on) {
    e.kind_word = on ? e.kind_word | 0x10 : e.kind_word & ~uint32_t{0x10};
}
// Travel time of the metres still to travel, tenths of a second; 0 for a
// link of speed 0 (no time rather than a division by zero).
constexpr uint32_t gvm_rg_ring_time(const gvm_rg_ring_entry& e) {
    return gvm_rg_ring_speed(e) ? gvm_rg_ring_length(e) * 36 / gvm_rg_ring_speed(e) : 0;
}

// Speed bands of the simulated drive.
constexpr int32_t GVM_RG_DEMO_IDLE = -1;
