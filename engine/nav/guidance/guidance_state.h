#pragma once
// The guidance state: the one fixed-size record guidance works in, the
// guidance module's state block (the shell allocates gvm_rg_state_size()
// bytes and keeps it in the application context).  Only guidance reads it.
//
// It holds the route-link ring with its header and leg progress records,
// the seven maneuver slots, the route totals, the facility warnings, the
// announcement schedules and queue, the itinerary cursor, the simulated
// drive and the three callbacks installed as options 300-302.
#include <cstddef>
#include <cstdint>

#include "engine/base/records/guidance_records.h"
#include "engine/base/records/prompt_item.h"
#include "engine/mapdb/places/point_objects.h"

// The size the shell allocates; part of the main parameter file's check
// value, so it never changes.
constexpr uint32_t GVM_RG_STATE_SIZE = 38440;

constexpr int32_t GVM_RG_RING_SIZE = 500;
constexpr int32_t GVM_RG_MAX_LEGS = 11;
constexpr int32_t GVM_RG_SLOTS = 7;
constexpr int32_t GVM_RG_MAX_SUBS = 4;
constexpr int32_t GVM_RG_FACILITIES = 100;
constexpr int32_t GVM_RG_QUEUE_SIZE = 32;
constexpr int32_t GVM_RG_ITINERARY_WINDOW = 24;

// Maneuver types, turn classes and the slots' roles.
enum : uint32_t {
    GVM_RG_TYPE_TURN = 0,
    GVM_RG_TYPE_NIBBLE3 = 2,
    GVM_RG_TYPE_KIND1_ENTRY = 3,
    GVM_RG_TYPE_ENTRY = 4,
    GVM_RG_TYPE_EXIT = 5,
    GVM_RG_TYPE_FACILITY = 6,
    GVM_RG_TYPE_ARRIVAL = 7,
    GVM_RG_TYPE_SPECIAL = 8,
    GVM_RG_TYPE_FORK = 10,
    GVM_RG_TYPE_EMPTY = 11,
};
enum : uint32_t { GVM_RG_TURN_STRAIGHT = 0, GVM_RG_TURN_NONE = 7 };
enum : int32_t {
    GVM_RG_SLOT_SEARCH = 3,      // where the last search stopped
    GVM_RG_SLOT_CAMERA = 4,      // camera or facility (type 8, sub-type 3)
    GVM_RG_SLOT_FOLLOW = 5,      // follow-road reminder (type 8, sub-type 4)
    GVM_RG_SLOT_NAME_CHANGE = 6  // road name change ahead (type 8, sub-type 2)
};

// A branch of a fork, or a compound maneuver's exit link.
struct gvm_rg_sign_entry {
    uint16_t link;
    uint8_t against;  // 1: the branch runs against the link's digitised direction
    uint32_t parcel;
};

// The fields that follow the summary in a maneuver and in each of its
// sub-maneuvers.
struct gvm_rg_maneuver_tail {
    uint8_t previous_road_name[GVM_RG_NAME_BYTES];
    uint32_t maneuver_code;  // 7 arrival or far item; type 2: 16-27; roundabout entry: 4
    int32_t pending_length;  // metres after the junction not yet in the distance
    int32_t pending_time;    // tenths of a second of those metres
    int16_t junction_index;  // ring index of the link entering the junction
    int16_t exit_index;      // ring index of the first link after the maneuver
    int16_t leg;
    int16_t start_index;    // ring index of the link the maneuver point lies on
    uint16_t close_branch;  // 1: the exit's turn class was decided against a close arm
};

struct gvm_rg_sub_maneuver {
    gvm_rg_maneuver_summary head;
    gvm_rg_maneuver_tail tail;
};

// One maneuver slot.  `head` is the summary the screens copy out.
struct gvm_rg_maneuver {
    gvm_rg_maneuver_summary head;
    uint32_t picture_parcel;  // compound maneuver: the junction picture's reference
    uint32_t picture_node;
    uint32_t picture_road_id;
    uint16_t picture_attr_low;
    int16_t picture_attr_high;
    int16_t compound_first_index;
    int16_t fork_picture_code;
    uint16_t sign_entry_count;
    int16_t sub_count;
    gvm_rg_sign_entry sign_entries[2];  // fork: left branch, right branch; compound: its exit link
    gvm_rg_sub_maneuver subs[GVM_RG_MAX_SUBS];
    gvm_rg_maneuver_tail tail;
};

// Where each leg lies in the ring.
struct gvm_rg_leg_progress {
    int32_t start_x, start_y;
    int32_t end_x, end_y;
    int16_t start_segment, end_segment;
    uint32_t span;  // bits 0-14 first ring index, 15-29 last, 30-31 1 once the leg's end is in the ring
    int32_t first_length;
    int32_t last_length;
};

// The route-link ring and its header.  scan_start (where the next search
// for a maneuver starts) is kept between the total time and the live count.
struct gvm_rg_ring {
    gvm_rg_ring_entry entries[GVM_RG_RING_SIZE];
    int16_t history_start;
    int16_t front;
    int16_t write;
    int32_t total_length;
    uint32_t total_time;
    int16_t scan_start;
    int16_t live_count;
    int32_t item_remainder;
    uint16_t leg_count;
    gvm_rg_leg_progress legs[GVM_RG_MAX_LEGS];
    // Entries behind the front still kept (0-500): tells a ring of free
    // slots from one whose every slot is history when the positions meet.
    int16_t history_count;
};

// The facility warnings ahead: the objects around the car and the one being
// warned of (slot 4 stands for it).
struct gvm_rg_facilities {
    gvm_point_object list[GVM_RG_FACILITIES];
    int16_t count;
    int32_t query_x, query_y, query_radius;
    gvm_point_object camera;
    int32_t camera_distance;  // 0x0FFFFFFF when none
    uint16_t pending;
};

// One announcement schedule: up to eight stages, nearest first.  Kept in
// memory only, so the distances are 32 bits wide: the follow-road
// reminder's stage lies 1000 x option 1 + 350 m ahead, past 32767 m for
// options of 33 km and more.
struct gvm_rg_schedule {
    int16_t key;  // road class
    int16_t count;
    int16_t spoken[8];  // 100 m units
    uint8_t stage[8];
    int32_t announce[8];  // metres
    int32_t trigger[8];
};

struct gvm_rg_phrase_bucket {
    int16_t from, to;
    uint32_t phrase;
};
struct gvm_rg_phrase_table {
    uint16_t key;  // distance unit code
    int16_t count;
    gvm_rg_phrase_bucket buckets[32];
};

struct gvm_rg_queue_entry {
    uint8_t slot;
    uint8_t chain;
    uint8_t suppressed;
    int32_t announce;
    int32_t trigger;
    uint8_t played;
    uint8_t spoken;
    uint8_t stage;
    uint8_t road_class;
    uint32_t kind;
};

// The prompt texts the composition writes.
struct gvm_rg_prompt_texts {
    uint8_t prompt_index;
    uint8_t sign_index;
    char16_t prompt[2][64];
    char16_t sign[2][2][128];
};

struct gvm_rg_itinerary_step {
    uint8_t name[GVM_RG_NAME_BYTES];
    uint16_t turn_code;
    uint16_t link_kind;
    int32_t x, y;
    int32_t time;
    int32_t distance;
    int32_t distance_from_previous;
    uint32_t kind;
    uint32_t turn_class;
    int32_t connector_length;
    int16_t first_leg, first_item;
    int16_t last_leg, last_item;
};

struct gvm_rg_itinerary_cursor {
    int32_t start_length;
    int32_t start_x, start_y;
    int16_t start_leg, start_item;
    uint8_t open;
    uint8_t from_route_start;
    int16_t first_index;
    int16_t count;
    gvm_rg_itinerary_step slots[GVM_RG_ITINERARY_WINDOW + 1];
};

struct gvm_rg_drive {
    int32_t speed_band;  // -1 idle
    uint16_t link;
    uint8_t direction;
    uint32_t parcel;
    int16_t leg;
    int16_t position;
    int16_t segment;
    uint16_t saved_heading;
    int32_t saved_x, saved_y;
    int32_t step_counter;
    uint16_t section;
    uint16_t advance;  // work value of the advance along the route
};

// Callbacks kept as options 300-302.  The facility filter answers 0 to
// leave an object out.
using gvm_rg_facility_filter_fn = int32_t (*)(const gvm_point_object* object);
// The camera alert builder: the prompt items for the camera record at an
// alert stage (1 the final announcement, 0 an earlier one, 2 a late one),
// at most capacity of them; the item count.
using gvm_rg_camera_alert_fn = int32_t (*)(const gvm_point_object* camera, int32_t stage, gvm_prompt_item* items,
                                           int32_t capacity);
// The road label of a link for spoken names: (parcel id, link index, UTF-16
// buffer, capacity in units) -> 0 with the label written, terminated, cut at
// the capacity.
using gvm_rg_road_label_fn = int (*)(uint32_t parcel, int32_t link, char16_t* out, int32_t capacity);

struct gvm_rg_state {
    gvm_rg_ring ring;
    gvm_rg_maneuver slots[GVM_RG_SLOTS];
    uint32_t route_total_length;
    uint32_t route_total_time;
    uint8_t current_road_name[GVM_RG_NAME_BYTES];
    uint16_t restart;
    uint16_t last_side;  // 0xFFFF after a reset
    int32_t last_car_x, last_car_y;
    int8_t found_count;
    int8_t valid_count;
    uint8_t warning_flags[2];  // passed, reported (facility warnings)
    uint32_t point_object_file_value;
    gvm_rg_facilities facilities;
    gvm_rg_prompt_texts texts;
    uint8_t speak_road_names;  // option 400
    uint32_t leg_remaining_length[GVM_RG_MAX_LEGS];
    uint32_t leg_remaining_time[GVM_RG_MAX_LEGS];
    gvm_rg_drive drive;
    uint16_t car_on_ring;
    uint16_t queue_count;
    uint16_t look_ahead;  // option 4, metres
    gvm_rg_schedule schedules[4];
    gvm_rg_phrase_table phrases[3];
    gvm_rg_queue_entry queue[GVM_RG_QUEUE_SIZE];
    gvm_rg_itinerary_cursor itinerary;
    intptr_t facility_filter;  // options 300-302: function addresses
    intptr_t camera_alert;
    intptr_t road_label;
};
static_assert(sizeof(gvm_rg_state) <= GVM_RG_STATE_SIZE, "the guidance state must fit its block");

// The guidance state of the context, null when there is none.
struct gvm_app_context;
gvm_rg_state* gvm_rg_state_of(gvm_app_context* ctx);
