#pragma once
// Road classes, turn angles and turn classes, and the road-arm record: the
// description of one road leaving a junction, followed through simple
// nodes while its links are short and alike (up to six links merged).
#include <cstdint>

#include "engine/base/records/guidance_records.h"
#include "engine/base/records/route_records.h"
#include "engine/mapdb/roads/road_records.h"

// Road classes: 1 below 80 km/h, 2 at 80 km/h or more, 3 a flagged link
// (the flag decides before the speed).
enum : uint32_t { GVM_RG_CLASS_ORDINARY = 1, GVM_RG_CLASS_FAST = 2, GVM_RG_CLASS_3 = 3 };
constexpr uint32_t GVM_RG_FAST_KMH = 80;

// Turn classes: 0 straight on, 1 slight right, 2 right, 3 sharp right,
// 4 sharp left, 5 left, 6 slight left, 7 none.
enum : uint32_t {
    GVM_RG_TURN_CLASS_STRAIGHT = 0,
    GVM_RG_TURN_CLASS_SLIGHT_RIGHT = 1,
    GVM_RG_TURN_CLASS_RIGHT = 2,
    GVM_RG_TURN_CLASS_SHARP_RIGHT = 3,
    GVM_RG_TURN_CLASS_SHARP_LEFT = 4,
    GVM_RG_TURN_CLASS_LEFT = 5,
    GVM_RG_TURN_CLASS_SLIGHT_LEFT = 6,
    GVM_RG_TURN_CLASS_NONE = 7,
};

constexpr int32_t GVM_RG_ARM_LINKS = 6;

// One merged link of a road arm.
struct gvm_rg_arm_link {
    uint32_t parcel;
    uint16_t link;
    uint16_t length_word;  // bits 0-14 metres (low 15 bits), bit 15 direction
    int16_t start_heading;
    int16_t end_heading;
};

struct gvm_rg_arm_node {
    uint32_t parcel;
    uint16_t node;
};

// The road-arm record.  Attribute words:
// A: bits 0-15 the first link's topology flags >> 16; 16-19 road class
//    nibble of the longest link; 20-23 the first link's attribute bits 4-7
//    (for a longer merged link, its shape-table kind); 24-27 and 28-31 bits
//    0-3 and 8-11 of the longest link's topology flags.
// B: bits 0-3 link kind; 4-22 total length, metres; 23-30 speed km/h of the
//    longest link (60 for 0); 31 class-3 flag of the first link.
// C: bits 0-2 the longest link's attribute bits 9-11; 3-4 the first link's
//    direction bits; 7 travel direction of the first link (1: end to start);
//    8-10 the longest link's word-3 bits 26-28; 11-16 the longest link's
//    position; 17-26 the first branch number met.
struct gvm_rg_road_arm {
    uint32_t word_a;
    uint32_t word_b;
    uint32_t word_c;
    uint32_t road_id;
    int16_t start_value, end_value;      // sign values at the start side and end side
    int16_t start_heading, end_heading;  // degrees, each pointing from its node into the arm
    int16_t turn_angle;                  // set by the junction analysis
    int16_t link_count;                  // 1..6
    gvm_rg_arm_link links[GVM_RG_ARM_LINKS];
    uint32_t basic_turn_class;    // set by the junction analysis
    uint32_t refined_turn_class;  // set by the junction analysis
    gvm_rg_arm_node start_node;
    gvm_rg_arm_node end_node;
};

// Fields of the arm's words.
constexpr uint32_t gvm_rg_arm_kind(const gvm_rg_road_arm& a) { return a.word_b & 0xF; }
constexpr uint32_t gvm_rg_arm_length(const gvm_rg_road_arm& a) { return (a.word_b >> 4) & 0x7FFFF; }
constexpr uint32_t gvm_rg_arm_speed(const gvm_rg_road_arm& a) { return (a.word_b >> 23) & 0xFF; }
constexpr bool gvm_rg_arm_class3(const gvm_rg_road_arm& a) { return a.word_b >> 31; }
constexpr uint32_t gvm_rg_arm_nibble(const gvm_rg_road_arm& a) { return (a.word_a >> 16) & 0xF; }
constexpr uint32_t gvm_rg_arm_direction(const gvm_rg_road_arm& a) { return (a.word_c >> 7) & 1; }
constexpr uint32_t gvm_rg_arm_longest(const gvm_rg_road_arm& a) { return (a.word_c >> 11) & 0x3F; }
constexpr uint32_t gvm_rg_arm_branch(const gvm_rg_road_arm& a) { return (a.word_c >> 17) & 0x3FF; }

uint32_t gvm_rg_road_class_of_speed(uint32_t speed);
uint32_t gvm_rg_road_class_of_item(const gvm_rp_item* item);
uint32_t gvm_rg_road_class_of_link(const gvm_mdb_link_attr* link);
uint32_t gvm_rg_road_class_of_ring_entry(const gvm_rg_ring_entry* entry);

// Turn angle 0..359 from the arriving link (its heading at the selected
// end, 0 the start node) to the leaving link; small positive angles turn
// left.
int32_t gvm_rg_turn_angle(const gvm_mdb_link_attr* in, uint16_t in_end, const gvm_mdb_link_attr* out, uint16_t out_end);
uint32_t gvm_rg_turn_class(int32_t angle);
void gvm_rg_turn_between_links(const gvm_mdb_link_attr* in, uint16_t in_end, const gvm_mdb_link_attr* out,
                               uint16_t out_end, uint16_t* angle, uint32_t* turn_class, uint16_t* side);

// The headings of a record of two or more links, once its chain has ended:
// the links in the first link's parcel set the growing side's heading;
// each further run of links in one parcel turns both headings towards its
// own by its share of the length (the shorter way round).
void gvm_rg_arm_recompute_headings(gvm_rg_road_arm* arm);

// Builds the road arm that starts with the link, travelled in the
// direction (0 from its start node), into the caller's cleared record.
// 0 built (also when the chain stopped early); -1 no record, a link index
// the network does not hold, a network without links; the block reader's
// error otherwise.  The far node of the last merged link goes to far.
int32_t gvm_rg_build_road_arm(gvm_rg_road_arm* arm, uint32_t parcel, int32_t link, uint16_t direction,
                              gvm_rg_arm_node* far = nullptr);
