#pragma once
// Landmark bounds for the level-2 searches (A* with landmarks).
//
// For a few landmark nodes of the level-2 network the table holds the
// cheapest cost, on the weighting of the route option, between every node
// and each landmark.  The costs are taken with one-way codes, turn
// penalties, bans and link penalties left out, so each one is a lower bound
// of what the planner pays; the triangle inequality then bounds the cost
// left from a node to a stage's targets:
//   d(v, t) >= d(L, t) - d(L, v)   and   d(v, t) >= d(v, L) - d(L, t),
// far closer to the truth than the straight-line estimate, which stays the
// floor.  Both bounds are consistent, so a label is still closed with its
// cheapest cost and the routes are as cheap as before.
//
// Nothing is stored in the map: the table is made from the network blocks
// when the map is opened (`gvm_rp_prepare_landmarks`), and again at a
// calculation that asks for another weighting or starts on a part of the
// network the table does not reach.  It lives in the engine memory pool, at
// most a sixteenth of the map-data buffer and 1 MB: per level-2 node 4 bytes
// for its number and 2 bytes per landmark (costs in steps of a quantum that
// keeps the largest under 65535), per parcel 12 bytes.  A network too large
// for the budget keeps the straight-line estimate alone.
#include <cstdint>

struct gvm_app_context;
struct gvm_rp_search;

constexpr int32_t GVM_RP_LANDMARKS_MAX = 16;
constexpr int32_t GVM_RP_LANDMARKS_MIN = 4;
constexpr uint32_t GVM_RP_LANDMARK_BUDGET_MAX = 1u << 20;
constexpr uint32_t GVM_RP_LANDMARK_BUDGET_SHARE = 16;  // of the map-data buffer

// What the table of a context holds (all 0 without one).
struct gvm_rp_landmark_info {
    int32_t landmarks;
    int32_t parcels;
    uint32_t nodes;
    uint32_t bytes;
    uint32_t quantum;
    uint32_t weighting;  // cost row | time form << 3
};

// Makes the table for the open map and the weighting of the route option,
// over the level-2 network that the parcel at (x, y) reaches through its
// borders (with the parcels of an earlier table).  0 when a table is ready;
// -1 when none can be made (no level-2 network there, over the budget, no
// engine memory); an earlier table then stays.
int32_t gvm_rp_prepare_landmarks(gvm_app_context* ctx, uint32_t option, int32_t x, int32_t y);
gvm_rp_landmark_info gvm_rp_landmark_state(gvm_app_context* ctx);
void gvm_rp_free_landmarks(gvm_app_context* ctx);

// The bounds of one stage: per landmark the targets' figures, built from
// the stage's target set before the search.
struct gvm_rp_landmark_goal {
    const uint8_t* table = nullptr;  // null: the stage runs on the straight-line estimate
    int32_t count = 0;
    int64_t low[GVM_RP_LANDMARKS_MAX] = {};   // min over targets of d(L, t) + rest, less a quantum
    int64_t high[GVM_RP_LANDMARKS_MAX] = {};  // max over targets of d(L, t) - rest, plus a quantum
    bool used[GVM_RP_LANDMARKS_MAX] = {};
    uint32_t parcel = 0;              // the parcel of `numbers`
    const uint32_t* numbers = nullptr;  // its nodes' numbers in the table (node 1 first)
    int32_t node_count = 0;
};

// Sets the goal of a level-2 stage that runs with the estimate (stages 0
// and 4), towards the destination endpoints or the destination approach's
// transfer nodes with their costs to the destination; the stage's first
// parcel is open in the search's view.  Any other stage, or targets the
// table does not hold, leave it empty.
void gvm_rp_landmark_goal_for_stage(gvm_rp_search& s);
// The landmark bound from a node of the search's open block to the stage's
// targets; 0 without a goal or for a node the table does not hold.
uint32_t gvm_rp_landmark_estimate(gvm_rp_search& s, int32_t node);
