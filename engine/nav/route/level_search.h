#pragma once
// One stage of a leg: a label-setting search (Dijkstra, or A* on the stages
// that use the estimate) over the connections of one network level, parcel
// by parcel inside the stage's window, from the entries of a source
// endpoint set to those of a target set.  Labels live in the node cache,
// borders are crossed through the blocks' border and split tables, and the
// labels of the reached targets go to the path extraction.
#include <cstdint>

#include "engine/mapdb/roads/road_net_view.h"
#include "engine/nav/route/landmarks.h"
#include "engine/nav/route/planner_records.h"

struct gvm_app_context;
struct gvm_rp_state;

// Result of the target test.
enum : int32_t {
    GVM_RP_NOT_TARGET = 0,        // expand the node
    GVM_RP_TARGET_DONE = 1,       // the stage is complete
    GVM_RP_TARGET_DONE_BACK = 2,  // complete, reached from the link's far end
    GVM_RP_TARGET_KEPT = 3,       // recorded; do not expand, go on
};

constexpr int32_t GVM_RP_CANCELLED = 26;

// The hooks of the route state, called only when installed (the shell
// installs none).
using gvm_rp_node_hook = void (*)(int32_t x, int32_t y, int32_t zero, uint8_t direction);
using gvm_rp_parcel_hook = void (*)(int16_t limit, int32_t loaded, int32_t nodes_plus_one,
                                    const gvm_rp_cache_entry* entry);
using gvm_rp_progress_hook = void (*)(int32_t code);
enum : int32_t { GVM_RP_HOOK_NODE = 0, GVM_RP_HOOK_PARCEL = 1, GVM_RP_HOOK_PROGRESS = 2 };

struct gvm_rp_search_params {
    uint32_t option;
    uint32_t avoid;
    uint32_t reserved;
    uint16_t estimate;
    uint8_t direction;  // 1 forward, 0 backward
    uint8_t level;
};

// The running stage: its block handle and cache slot, the sets it works
// between and the refusal flag of a loop arrival.
struct gvm_rp_search {
    gvm_app_context* ctx = nullptr;
    gvm_rp_state* st = nullptr;
    int16_t level = 1;
    uint32_t stage = 0;
    int16_t limit = 0;
    gvm_rp_search_params params{};
    gvm_rp_leg_request* leg = nullptr;
    gvm_rp_endpoint_set* target = nullptr;
    gvm_road_net_view view;
    int32_t slot = -1;        // cache slot of the open block
    uint32_t asked = 0;       // the parcel id the open block was asked for
    uint16_t refusal = 1;     // 1 until an arrival has been refused once
    int32_t first_loads = 0;  // parcels loaded for the first time in the stage
    gvm_rp_landmark_goal goal;  // the landmark bounds of a level-2 stage
    // Blocks of parcels the stage left for another, kept open: a search
    // across a few large parcels goes back and forth between them with
    // nearly every label it takes, and opening a block again costs more
    // than the label.  Closed with the stage.
    struct parked_view {
        gvm_road_net_view view;
        int32_t slot = -1;
        uint32_t asked = 0;
    };
    static constexpr int32_t k_parked = 4;
    parked_view parked[k_parked];
    int32_t next_park = 0;
    void close_all() {
        view.close();
        for (parked_view& v : parked) {
            v.view.close();
            v.slot = -1;
            v.asked = 0;
        }
    }
};

// The stage of the leg request's source stage code.  0 when its paths were
// extracted; 26 cancelled; GVM_RP_NO_ROUTE; GVM_RP_HEAP_FULL when the
// search ran dry after dropping labels; a load, seeding or extraction error.
int32_t gvm_rp_run_stage(gvm_app_context* ctx, int16_t level, gvm_rp_leg_request& leg, gvm_rp_endpoint_set* target);

int32_t gvm_rp_seed_stage(gvm_rp_search& s);
// The connection's label when it was opened for the first time, else 0.
int32_t gvm_rp_relax(gvm_rp_search& s, int32_t connection, int32_t pred, int32_t node, int32_t prev_node,
                     uint32_t extra);
// Relaxes every connection of the node, then crosses its border (no window check).
int32_t gvm_rp_expand_node(gvm_rp_search& s, int32_t node, int32_t prev_node, uint32_t extra);
int32_t gvm_rp_cross_border(gvm_rp_search& s, int32_t node, int32_t pred, uint32_t cost, bool window_check);
int32_t gvm_rp_test_target(gvm_rp_search& s, int32_t prev_node, int32_t node, int32_t label_index, uint32_t g);
int32_t gvm_rp_loop_arrival_allowed(gvm_rp_search& s, int32_t connection);

// 2 when the set is full, 1 when an entry lies at the node's position, else 0.
int32_t gvm_rp_target_set_state(gvm_app_context* ctx, const gvm_rp_endpoint_set& set, int32_t x, int32_t y);
int32_t gvm_rp_append_endpoint(gvm_rp_endpoint_set& set, uint32_t parcel, const gvm_road_net_view& net, int32_t node,
                               int32_t link, uint16_t connection, uint32_t cost);
int32_t gvm_rp_is_transfer_node(const gvm_road_net_view& net, int32_t node);
int32_t gvm_rp_find_node_at(const gvm_road_net_view& net, int32_t x, int32_t y, int32_t* out_node);
int32_t gvm_rp_find_arrival_connection(const gvm_road_net_view& net, int32_t node, uint16_t upper);
// The parcel across the node's border (split table on split sides), 0 none.
uint32_t gvm_rp_border_peer(const gvm_road_net_view& net, int32_t node, uint16_t* peer);
uint32_t gvm_rp_side_neighbour(const gvm_road_net_view& net, uint32_t side);

// Endpoint cost and state bits.
inline uint32_t gvm_rp_endpoint_cost(const gvm_rp_endpoint& e) { return e.cost_word & GVM_RP_ENDPOINT_COST_BITS; }
inline bool gvm_rp_endpoint_reached(const gvm_rp_endpoint& e) {
    return (e.cost_word >> GVM_RP_ENDPOINT_STATE_SHIFT) == GVM_RP_ENDPOINT_REACHED;
}
void gvm_rp_set_endpoint_cost(gvm_rp_endpoint& e, uint64_t cost);
void gvm_rp_mark_endpoint_reached(gvm_rp_endpoint& e);

// Calls the route state's progress hook when one is installed.
void gvm_rp_progress(gvm_rp_state* st, int32_t code);
