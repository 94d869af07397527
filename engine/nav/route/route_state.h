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

#include "engine/base/records/route_records.h"
#include "engine/nav/route/planner_records.h"

struct gvm_app_context;

enum : int32_t {
    GVM_RP_OK = 0,
    GVM_RP_FAILED = -1,
    GVM_RP_NO_MEMORY = 3,
    GVM_RP_BUFFER_TOO_SMALL = static_cast<int32_t>(0x80041102),
};

constexpr uint32_t GVM_RP_STATE_SIZE = 62548;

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
    // The landmark table of the level-2 searches (engine pool, see
    // landmarks.h), the map-buffer serial it was made under, and the
    // weighting (+1) whose network did not fit under the serial noted.
    void* landmarks;
    uint32_t landmark_serial;
    uint32_t landmark_refused;
    uint32_t landmark_refused_serial;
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
// The items of a leg of any header whose legs index the state's item
// buffer (the current route or a copy of it); null when they do not lie
// inside the buffer.
const gvm_rp_item* gvm_rp_items_of_leg(const gvm_rp_state& st, const gvm_rp_leg& leg);
// The metres a leg drives: its items' lengths less what lies behind the
// start on the first and beyond the end on the last (start_length and
// end_length are the parts driven); 0 without items.
uint64_t gvm_rp_leg_driven_metres(const gvm_rp_state& st, const gvm_rp_leg& leg);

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
